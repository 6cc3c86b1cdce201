#pragma once

#include "tests/document/DocumentTestSupport.h"

#include "app/KesApp.h"

class CKesDoc;
class CThumbView;

namespace platform::framework {
class DocTemplate;
}

// What the thumbnail view tests share.
namespace kes::test {

// A document test of thumbnail views: the program's settings opened from a configuration
// folder in the test's folder, and thumbnails of 64 pixels with their labels. The colours are
// the test's to set once it has chosen its own settings.
class ThumbViewSettingsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), true);
        theApp.m_nThumbSize = 64;
        theApp.m_bThumbLabels = true;
    }
};

// A frame of `doc` made by `tmpl` (whose views are thumbnail views), shown and sized so that
// its view's client area holds columns x rows whole cells; its view, or null when the frame or
// the view is not made.
CThumbView* ShowThumbView(platform::framework::DocTemplate& tmpl, CKesDoc* doc, int columns, int rows);

}  // namespace kes::test
