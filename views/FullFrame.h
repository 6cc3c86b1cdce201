#pragma once

#include "platform/framework/ChildFrame.h"

class CFullView;

// The frame of a full-image view. Its caption is "Source File:  ", the view's caption text and
// the zoom as "numerator:denominator". Minimised it shows the view's 40 x 40 miniature as its
// icon; restored from there it gives the view the zoom-in and then the zoom-out tool command.
class CFullFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    CFullFrame();

    CFullView* GetFullView() const;
    void OnUpdateFrameTitle() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_bWasMinimized = false;
};
