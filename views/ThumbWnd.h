#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>

class CKesDoc;
class DIB;

// A small square window that shows one thumbnail at "ThumbSize", centred on the scheme's frame
// colour (button face in the light scheme). What it shows comes from its subclass: GetImage,
// or when there is none, LoadImage's answer chooses a placeholder picture (1: bitmap 177,
// 2: bitmap 138, 0: nothing more).
class CThumbWnd : public QWidget {
    Q_OBJECT
public:
    explicit CThumbWnd(QWidget* parent = nullptr);

    // Side ThumbSize + 8. With resizeParent the parent becomes that square first and the
    // window fills its client area less 2 pixels a side; otherwise it fills the parent less
    // 2 pixels (inset), or is that square centred in the parent. Always true.
    virtual bool Create(QWidget* parent, bool resizeParent, bool inset);
    virtual int LoadImage() = 0;
    virtual DIB* GetImage() = 0;

    static constexpr int kControlId = 0xFFFF;  // the child's control identifier
    static constexpr unsigned IDB_NO_IMAGE = 177, IDB_NO_RECORD = 138;

    QRect m_rectCreate;  // the rectangle it was created with

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The thumbnail of one record of a document; a double click goes on to the target window as a
// double click at the same screen point. The owner sets all three members.
class CRecordThumbWnd : public CThumbWnd {
    Q_OBJECT
public:
    using CThumbWnd::CThumbWnd;

    int LoadImage() override;  // 0 when the record has an image, else 2
    DIB* GetImage() override;  // the document's cached thumbnail; null without document or record
    // A square of min(ThumbSize, parent width, parent height) centred in the parent.
    void CenterInParent();

    CKesDoc* m_pDoc = nullptr;          // the document; null: nothing loads yet
    std::int32_t m_nRecordID = 0;       // 0 when none
    QWidget* m_pTarget = nullptr;       // receives the double clicks; may be null

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
