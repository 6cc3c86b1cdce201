#pragma once

#include <QWidget>

#include <cstdint>

class CKesDoc;
class DIB;

// A square window showing one image at "ThumbSize", the base of the record windows' thumbnail.
class CThumbWnd : public QWidget {
    Q_OBJECT
public:
    explicit CThumbWnd(QWidget* parent = nullptr) : QWidget(parent) {}

    // Side "ThumbSize" + 8. With resizeParent the parent becomes that square first and the
    // window fills its client area less 2 pixels a side; otherwise it fills the parent less 2
    // pixels a side (inset), or is the square centred in the parent.
    virtual bool Create(QWidget* parent, bool resizeParent, bool inset);
    // 0 when an image is there, 1 or 2 for the placeholder to show instead.
    virtual int LoadImage() = 0;
    virtual DIB* GetImage(QImage* bitmap) = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The thumbnail of one record of a document; double clicks go on to the target window.
class CRecordThumbWnd : public CThumbWnd {
    Q_OBJECT
public:
    using CThumbWnd::CThumbWnd;

    int LoadImage() override;
    DIB* GetImage(QImage* bitmap) override;
    // A square of min("ThumbSize", parent width, parent height) centred in the parent.
    void CenterInParent();

    CKesDoc* m_pDoc = nullptr;        // the record's document
    std::int32_t m_nRecordID = 0;     // the record shown; 0 none
    QWidget* m_pTarget = nullptr;     // receives the double clicks, or null

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Bitmaps of the placeholder: no picture at all, a picture that cannot be shown.
inline constexpr unsigned IDB_THUMB_NONE = 177;
inline constexpr unsigned IDB_THUMB_UNAVAILABLE = 138;
