#pragma once

#include "platform/framework/ChildFrame.h"

// The frame of a thumbnail view. Fitting itself to whole cells (WM_KES_FIT_FRAME), its
// placement and its commands come with the view's interaction.
class CThumbFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    CThumbFrame();
};
