// File New and File Open: refused while an operation runs, and started in the collections
// folder, which follows the collection last opened or made.

#include "AppTestHome.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/Ids.h"
#include "platform/framework/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace platform::framework;

namespace {

// A collection document that takes any file and joins the open-collection list, remembering
// the folder that was current when it was asked for a new collection.
class ListedDoc : public Document {
public:
    ~ListedDoc() override { theApp.m_docList.remove(this); }
    bool OnNewDocument() override
    {
        s_currentAtNew = QDir::currentPath();
        SetPathName(s_newPath);
        theApp.m_docList.push_back(this);
        return true;
    }
    bool OnOpenDocument(const QString&) override
    {
        theApp.m_docList.push_back(this);
        return true;
    }
    static inline QString s_newPath;       // where a new collection goes
    static inline QString s_currentAtNew;  // the current folder when one was asked for
};

class FileCommandsTest : public AppTestHome {
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        m_start = QDir::currentPath();
        ASSERT_TRUE(QDir(m_home.path()).mkpath("home"));
        qputenv("HOME", m_home.filePath("home").toUtf8());
    }
    void TearDown() override
    {
        QDir::setCurrent(m_start);
        AppTestHome::TearDown();
    }
    QString Folder(const QString& name)
    {
        const QString path = QFileInfo(m_home.path()).canonicalFilePath() + '/' + name;
        QDir().mkpath(path);
        return path;
    }
    // Every modal dialog that comes up is recorded and then given to `answer` (cancelled when
    // there is none).
    void WatchDialogs(std::function<void(QDialog*)> answer = {})
    {
        auto* timer = new QTimer(&m_owner);
        QObject::connect(timer, &QTimer::timeout, [this, answer] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible() || modal == m_pAnswering)
                return;
            m_pAnswering = modal;
            ++m_nDialogs;
            QTimer::singleShot(0, modal, [modal, answer] {
                if (answer)
                    answer(modal);
                else
                    modal->reject();
            });
        });
        timer->start(10);
    }

    QString m_start;
    QObject m_owner;
    QPointer<QDialog> m_pAnswering;  // the dialog being answered
    int m_nDialogs = 0;              // dialogs that came up
};

TEST_F(FileCommandsTest, NewAndOpenAreRefusedWithABeepWhileAnOperationRuns)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.GetMainFrame();
    WatchDialogs();
    frame->SetProgress(0, 10, true);
    const int beeps = BeepCount();
    for (unsigned id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE}) {
        const CmdUI ui = UpdateCommand(*frame, id, nullptr);
        EXPECT_TRUE(ui.m_bEnableChanged && !ui.m_bEnabled) << id;
    }
    // A tool-bar button updated before the operation began can still be clicked.
    ExecuteCommand(*frame, ID_FILE_NEW);
    ExecuteCommand(*frame, ID_FILE_OPEN);
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_EQ(m_nDialogs, 0);
    EXPECT_TRUE(theApp.m_docList.empty());

    frame->SetProgress(-1, 10, false);
    for (unsigned id : {ID_FILE_NEW, ID_FILE_OPEN})
        EXPECT_TRUE(UpdateCommand(*frame, id, nullptr).m_bEnabled) << id;
    theApp.ExitInstance();
}

TEST_F(FileCommandsTest, DialogsStartInTheCollectionsFolderWhichFollowsTheLastCollection)
{
    // Only the listing template: no main window, so nothing is busy.
    theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), true);
    theApp.AddDocTemplate(std::make_unique<DocTemplate>(
        13, [] { return new ListedDoc; }, [] { return new ChildFrame; }, [] { return new View; }));
    const QString stored = Folder("stored");
    const QString other = Folder("other");
    StoreText("Settings", "CollectionsFolder", stored);

    // File New: the new collection's folder is asked for from the stored folder, and the new
    // collection's folder is stored.
    ListedDoc::s_newPath = other + "/made.kes";
    theApp.OnFileNew();
    EXPECT_EQ(ListedDoc::s_currentAtNew, stored);
    EXPECT_EQ(StoredText("Settings", "CollectionsFolder"), other);
    EXPECT_EQ(QDir::currentPath(), m_start);  // the current folder comes back

    // File Open starts there; the opened collection's folder is stored in its turn.
    const QString third = Folder("third");
    QFile(third + "/c.kes").open(QIODevice::WriteOnly);
    QString startedIn;
    WatchDialogs([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(files);
        startedIn = files->directory().absolutePath();
        // Typed into the name box, as a user does.
        files->setDirectory(third);
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText("c.kes");
        static_cast<QDialog*>(files)->accept();  // the dialog's own accept: it takes the typed name
    });
    theApp.OnFileOpen();
    EXPECT_EQ(startedIn, other);
    EXPECT_EQ(theApp.m_docList.size(), 2u);
    EXPECT_EQ(StoredText("Settings", "CollectionsFolder"), third);

    // The next dialog starts in the stored folder, not where the last one ended; opening a
    // collection that is open already adds none, so the folder stays.
    StoreText("Settings", "CollectionsFolder", stored);
    theApp.OnFileOpen();
    EXPECT_EQ(startedIn, stored);
    EXPECT_EQ(theApp.m_docList.size(), 2u);
    EXPECT_EQ(StoredText("Settings", "CollectionsFolder"), stored);
    theApp.CloseAllDocuments(false);
}

TEST_F(FileCommandsTest, WithoutAStoredFolderTheDocumentsFolderIsTaken)
{
    theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), true);
    const QString home = QFileInfo(m_home.filePath("home")).canonicalFilePath();
    theApp.GoToCollectionsFolder();
    EXPECT_EQ(QDir::currentPath(), home);  // no documents folder: the home folder
    ASSERT_TRUE(QDir(home).mkpath("Documents"));
    theApp.GoToCollectionsFolder();
    EXPECT_EQ(QDir::currentPath(), home + "/Documents");
    // A stored folder that is gone leaves the current folder as it is.
    StoreText("Settings", "CollectionsFolder", home + "/gone");
    theApp.GoToCollectionsFolder();
    EXPECT_EQ(QDir::currentPath(), home + "/Documents");
}

TEST(CollectionsFolder, IsTheFolderOfTheCollectionFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/photos/2001/trip.kes", "/photos/2001"},
        {"/trip.kes", "/"},
        {"trip.kes", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(CKesApp::CollectionsFolderOf(QString::fromUtf8(path)), QString::fromUtf8(folder)) << path;
}

}  // namespace
