/*
 * Builds a frame for a document and adjusts its outer size until the view inside measures the
 * requested number of whole cells.
 */
#include "tests/views/ThumbViewTestSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "views/ThumbView.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>

namespace kes::test {

CThumbView* ShowThumbView(platform::framework::DocTemplate& tmpl, CKesDoc* doc, int columns, int rows)
{
    auto* frame = tmpl.CreateNewFrame(doc);
    if (!frame)
        return nullptr;
    tmpl.InitialUpdateFrame(frame, doc, true);
    auto* view = dynamic_cast<CThumbView*>(frame->GetActiveView());
    if (!view)
        return nullptr;
    frame->show();
    const QSize client(columns * theApp.GetThumbCellWidth(), rows * theApp.GetThumbCellHeight());
    for (int i = 0; i < 3 && QSize(view->ClientWidth(), view->ClientHeight()) != client; ++i) {
        // Borders and bars have no known size here, so the frame grows by the measured shortfall;
        // posted layout events run before the next measurement.
        frame->resize(frame->size() + client - QSize(view->ClientWidth(), view->ClientHeight()));
        QCoreApplication::sendPostedEvents();
    }
    return view;
}

}  // namespace kes::test
