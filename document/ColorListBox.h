#pragma once

#include <QListWidget>
#include <QString>

#include <array>

// A list whose item texts carry colour markers: "&" and a digit switch the colour of what
// follows ("&0" the normal text colour, "&1" pure green, "&2" pure red; "&3" to "&9" hide what
// follows); a marker itself is not shown. Items are drawn in the system's fixed-pitch font, one
// line each, all of one height.
class CColorListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CColorListBox(QWidget* parent = nullptr);

    // The text split into three layers of equal length, one per colour: each shown character
    // sits in the layer of its colour and a blank in the other two, so that the layers drawn
    // over each other give the line. At most 255 characters of the text are read.
    static std::array<QString, 3> SplitLayers(const QString& text);
    // The item's size: the height of "ABC" in the list's font, 500 wide.
    QSize MeasureItem() const;
};
