// The collection document's built-in slide show command.

#include "SlideShowFrame.h"

#include "document/KesDoc.h"

void CKesDoc::OnSlideShow()
{
    // The frame reports an empty list itself.
    CSlideShowFrame show(this);
    show.Run();
}
