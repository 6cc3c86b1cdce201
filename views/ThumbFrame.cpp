#include "ThumbFrame.h"

#include "app/KesMessages.h"

CThumbFrame::CThumbFrame()
{
    // Taken, so that the view's requests do not travel further; the fitting itself joins later.
    OnMessage(WM_KES_FIT_FRAME, [](platform::framework::WPARAM, platform::framework::LPARAM) -> platform::framework::LRESULT { return 0; });
}
