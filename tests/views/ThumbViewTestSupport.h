#pragma once

class CKesDoc;
class CThumbView;

namespace platform::framework {
class DocTemplate;
}

// What the thumbnail view tests share.
namespace kes::test {

// A frame of `doc` made by `tmpl` (whose views are thumbnail views), shown and sized so that
// its view's client area holds columns x rows whole cells; its view, or null when the frame or
// the view is not made.
CThumbView* ShowThumbView(platform::framework::DocTemplate& tmpl, CKesDoc* doc, int columns, int rows);

}  // namespace kes::test
