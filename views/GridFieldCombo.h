#pragma once

#include <QComboBox>

class CHeaderBar;

// The drop-down list of field labels over one column of a header bar. A choice, a cancel and
// a loss of the focus are handed to the header, which hides the list.
class CGridFieldCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int IDC = 1001;  // its control identifier

    CGridFieldCombo(CHeaderBar* header, int column);

    int Column() const { return m_nColumn; }
    // The open list's height in pixels.
    void SetListHeight(int pixels);
    void SetColours(const QColor& background, const QColor& text);

    void hidePopup() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Close(bool chosen, int index);

    CHeaderBar* m_pHeader;  // the header that opened it
    int m_nColumn;          // the column being edited
    bool m_bDone = false;   // a choice or a cancel was handed on
};
