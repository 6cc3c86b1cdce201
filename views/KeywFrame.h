#pragma once

#include "platform/framework/ChildFrame.h"

#include <QRect>
#include <QSize>

class CKeywordsView;

// The frame of a keywords view. Frames are made at a size from "ThumbSize", cascaded from one
// position that every new frame moves on; the form then gives the frame its own size.
class CKeywFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    CKeywFrame();

    // Size and place at creation, inside the main window's client area; once, before the
    // form first sizes the frame.
    void PreCreateWindow();
    void OnUpdateFrameTitle() override;

    CKeywordsView* GetKeywordsView() const;

    // The rectangle of a new frame: the size from the thumbnail size at (x, y), a position
    // below 0 replaced by the cascade position (which moves on by 16 modulo 64 for every
    // frame), shrunk to the minimum size and pulled in when it would leave the available area.
    static QRect CreationRect(int thumbSize, QPoint requested, QSize available);
    // The smallest size the user can give the frame.
    static QSize MinTrackSize(int thumbSize);

    static int s_nCascadeX, s_nCascadeY;  // where the next frame without a position goes

    bool m_bPlaced = false;  // PreCreateWindow has run
};

// The title's beginning; the record's caption follows.
inline constexpr const char* KES_KEYWORDS_TITLE = "Keywords:  ";
