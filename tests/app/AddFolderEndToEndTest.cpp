// A folder dropped on the main window, end to end: the program starts on a private home, a
// new collection is made the way the user makes one (File New, its file and layout dialogs),
// a folder of pictures, a movie, a sound and a damaged file is dropped, the Acquire dialog is
// confirmed and the failure prompt answered; then the collection's tables are read.

#include "AppTestHome.h"

#include "tests/media/MediaTestSupport.h"
#include "tests/platform/media/MovieFixture.h"

#include "app/MainFrm.h"
#include "database/DirectQuery.h"
#include "database/KeywordOperations.h"
#include "database/ThumbSet.h"
#include "document/ContinueDlg.h"
#include "document/KesDoc.h"
#include "platform/framework/Dialog.h"
#include "platform/imaging/Imaging.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <map>

using namespace kes::test;
using platform::framework::Dialog;

namespace {

constexpr unsigned kAcquireTemplate = 1648;
constexpr unsigned kLayoutTemplate = 156;
constexpr unsigned kFrameGrabTemplate = 167;

class AddFolderEndToEndTest : public AppTestHome {
protected:
    // Answers every modal dialog that comes up by its template (file dialogs by `fileName`),
    // counting them; one nobody expects is cancelled and fails the test.
    void AnswerDialogs()
    {
        auto* timer = new QTimer(theApp.m_pMainWnd);
        QObject::connect(timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == m_pAnswered)
                return;
            m_pAnswered = modal;
            QTimer::singleShot(0, modal, [this, modal] {
                m_pAnswered = nullptr;
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    ++m_seen[0];
                    // Typed into the name box, as a user does.
                    files->setDirectory(QFileInfo(m_strCollection).path());
                    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(QFileInfo(m_strCollection).fileName());
                    static_cast<QDialog*>(files)->accept();  // the dialog's own accept: it takes the typed name
                    return;
                }
                auto* dlg = dynamic_cast<Dialog*>(modal);
                if (!dlg || !m_actions.count(dlg->TemplateId())) {
                    ADD_FAILURE() << "unexpected dialog " << qPrintable(modal->windowTitle());
                    if (dlg)
                        dlg->EndDialog(platform::framework::IDCANCEL);
                    return;
                }
                ++m_seen[dlg->TemplateId()];
                m_actions[dlg->TemplateId()](*dlg);
            });
        });
        timer->start(10);
    }
    static void Click(Dialog& dlg, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
        ASSERT_TRUE(button) << id;
        button->click();
    }

    QString m_strCollection;
    QWidget* m_pAnswered = nullptr;
    std::map<unsigned, std::function<void(Dialog&)>> m_actions;
    std::map<unsigned, int> m_seen;  // dialogs answered, by template (0: file dialogs)
};

}  // namespace

TEST_F(AddFolderEndToEndTest, DroppedFolderBecomesRecords)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.GetMainFrame();
    ASSERT_TRUE(frame);
    theApp.m_bDoFastAcquire = false;
    theApp.m_bCompressThumbs = true;

    // The files: pictures in three formats (one with camera tags), a movie, a sound, one
    // damaged picture, and a text file the default extensions leave out.
    const QString folder = m_home.filePath("Holiday");
    ASSERT_TRUE(QDir().mkpath(folder + "/Beach"));
    const QString camera = folder + "/camera.jpg";
    ASSERT_TRUE(WriteBytes(camera, JpegWithExif(Picture(320, 240), CameraTiff("2004:05:06 07:08:09"))));
    ASSERT_TRUE(WriteImage(folder + "/drawing.png", Picture(100, 200), platform::imaging::kFormatPng));
    ASSERT_TRUE(WriteImage(folder + "/Beach/sand.bmp", Picture(64, 64), platform::imaging::kFormatBmp));
    ASSERT_TRUE(WriteStandardMovie(folder + "/clip.avi"));
    ASSERT_TRUE(WriteTestWav(folder + "/tone.wav", 300));
    const QString broken = folder + "/broken.jpg";
    ASSERT_TRUE(WriteBytes(broken, QByteArray("\xFF\xD8\xFF\xE0 broken", 11)));
    ASSERT_TRUE(WriteBytes(folder + "/notes.txt", "left out"));

    // A new collection, the user's way.
    m_strCollection = m_home.filePath("trip.kes");
    QStringList prompts;
    m_actions[kLayoutTemplate] = [](Dialog& dlg) { Click(dlg, platform::framework::IDOK); };
    m_actions[kAcquireTemplate] = [](Dialog& dlg) {
        dlg.CheckDlgButton(1173, 1);  // folder names as keywords
        Click(dlg, 1307);
    };
    m_actions[CContinueDlg::IDD] = [&prompts](Dialog& dlg) {
        prompts << dlg.GetDlgItemText(CContinueDlg::IDC_MESSAGE);
        Click(dlg, platform::framework::IDOK);  // skip the file
    };
    m_actions[kFrameGrabTemplate] = [](Dialog& dlg) { dlg.OnOK(); };  // the movie's first picture
    AnswerDialogs();
    theApp.OnFileNew();
    ASSERT_EQ(theApp.m_docList.size(), 1u) << (m_boxes.empty() ? std::string() : m_boxes.back().toStdString());
    auto* doc = dynamic_cast<CKesDoc*>(theApp.m_docList.front());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetPathName(), m_strCollection) << doc->GetPathName().toStdString() << " / " << m_strCollection.toStdString();
    EXPECT_EQ(m_seen[0], 1);

    frame->OnDropFiles({folder});
    EXPECT_EQ(m_seen[kAcquireTemplate], 1);
    EXPECT_EQ(m_seen[CContinueDlg::IDD], 1);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(broken + "\n")) << prompts[0].toStdString();
    EXPECT_FALSE(theApp.IsBusy());
    EXPECT_EQ(theApp.m_nModalDepth, 0);

    // The records, one per file that could be added.
    CCollectionDatabase* db = doc->GetRootDatabase();
    std::vector<std::int32_t> ids;
    ASSERT_TRUE(QueryIdentifiers(db, "SELECT ID FROM KesData ORDER BY ID", &ids));
    ASSERT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(doc->m_mainSet.GetCount(), 5);
    CKesSet& set = doc->m_mainSet;
    std::map<QString, std::int32_t> byName;
    for (std::int32_t id : ids) {
        ASSERT_TRUE(set.MoveToID(id));
        const QString name = set.GetFieldText(set.FindSystemColumn(SYSFIELD_FILENAME));
        byName[name] = id;
        QString location, volume;
        ASSERT_TRUE(set.ReadPath(id, location, volume));
        EXPECT_EQ(location.section('/', -1), name);
        EXPECT_TRUE(location.startsWith(folder + "/")) << location.toStdString();
        EXPECT_FALSE(set.GetFieldText(set.FindSystemColumn(SYSFIELD_FILESIZE)).isEmpty());

        // Every thumbnail is stored, as JPEG (the thumbnails are compressed) or as a bitmap.
        CThumbSet thumb(db, id, true);
        ASSERT_TRUE(thumb.IsOpen() && !thumb.IsEOF()) << name.toStdString();
        const QByteArray head = thumb.m_THUMBDATA.left(2);
        EXPECT_TRUE(head == QByteArray("\xFF\xD8", 2) || head == "BM") << name.toStdString();
        EXPECT_TRUE(doc->GetThumbnail(id, true)) << name.toStdString();
    }
    // Folders come after the files of their parent; the damaged file made no record.
    EXPECT_EQ(byName.count("broken.jpg"), 0u);
    EXPECT_EQ(byName.count("notes.txt"), 0u);
    EXPECT_EQ(byName["sand.bmp"], 5);

    auto tags = [&](const char* name) {
        std::int32_t v = 0;
        EXPECT_TRUE(QueryNumber(db, QStringLiteral("SELECT TAGS FROM KesData WHERE ID = %1").arg(byName[name]), &v));
        return v;
    };
    for (const char* name : {"camera.jpg", "drawing.png", "sand.bmp", "tone.wav"})
        EXPECT_NE(tags(name) & TAGS_BIT9, 0) << name;
    ASSERT_TRUE(set.MoveToID(byName["drawing.png"]));
    EXPECT_EQ(set.GetFieldText(set.FindSystemColumn(SYSFIELD_IMAGEWIDTH)), "100");
    EXPECT_EQ(set.GetFieldText(set.FindSystemColumn(SYSFIELD_IMAGEHEIGHT)), "200");
    EXPECT_EQ(set.GetFieldText(set.FindSystemColumn(SYSFIELD_FILETYPE)), "PNG");

    // Keywords: the camera's values, and the folder names of every file.
    QString keywords;
    GetRecordKeywords(set, keywords, byName["camera.jpg"]);
    for (const char* k : {"F/8", "1/125", "NORMAL", "Holiday"})
        EXPECT_TRUE(keywords.split('\t').contains(k)) << k << " in " << keywords.toStdString();
    GetRecordKeywords(set, keywords, byName["sand.bmp"]);
    EXPECT_TRUE(keywords.split('\t').contains("Beach")) << keywords.toStdString();
    QString description;
    ASSERT_TRUE(set.ReadLongText(byName["camera.jpg"], 0, description));
    EXPECT_EQ(description, "2004:05:06 07:08:09");

    theApp.CloseAllDocuments(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    theApp.ExitInstance();
}
