/*
 * Prepares and takes down the application state the document tests run in. The ODBC sandbox is
 * made during static initialisation; SetUp then installs the message box and chooser hooks, which
 * write into the running fixture, and TearDown removes them once the documents are closed.
 * CreateCollection fills a new document's connection through PrepareConnection, makes the
 * collection and closes it, and Open loads the resulting path through the application. The
 * document template and the hint log are shared by all tests of the process, while boxes, answers
 * and the PostgreSQL database name belong to one test.
 */
#include "DocumentTestSupport.h"

#include "tests/support/OdbcSandbox.h"

#include "database/DirectQuery.h"
#include "document/RangeHint.h"
#include "tests/support/PostgresServer.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/ResourceManager.h"
#include "platform/odbc/Statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>

#include <algorithm>

namespace kes::test {

namespace {

// Drivers and data sources in temporary files, set up before anything asks the driver manager.
[[maybe_unused]] const bool g_sandboxReady = (OdbcSandboxUserIni(), true);

}  // namespace

platform::framework::DocTemplate* DocumentTest::s_pTemplate = nullptr;

// The text becomes part of the test's name, where googletest accepts only letters, digits and
// underscores.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// An update without a range hint is logged too, with kind -1.
void RecordingView::OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint)
{
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    Log() << QStringLiteral("%1:%2").arg(GetDocument() ? GetDocument()->GetTitle() : QStringLiteral("?")).arg(hint ? hint->kind : -1);
}

QStringList& RecordingView::Log()
{
    static QStringList log;
    return log;
}

void RecordHintView::OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint)
{
    if (const auto* h = dynamic_cast<const CRangeHint*>(pHint); h && h->kind != HINT_SELECTION_CHANGED)
        hints.emplace_back(h->kind, h->first);
}

int RecordHintView::Count(int kind) const
{
    return int(std::count_if(hints.begin(), hints.end(), [&](const auto& h) { return h.first == kind; }));
}

void DocumentTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    // The answer is read when a box appears, so a test can change m_nAnswer between two steps.
    platform::framework::SetMessageBoxHandler([this](const platform::framework::MessageBoxRequest& r) {
        m_boxes.push_back(r);
        return m_nAnswer;
    });
    // Cancelled calls are counted as well, since the counter rises before the list of answers is
    // checked.
    CKesDoc::SetDataSourceChooser([this](QString* name) {
        ++m_nChooserCalls;
        if (m_chooserAnswers.isEmpty())
            return false;
        *name = m_chooserAnswers.takeFirst();
        return true;
    });
    // The application keeps the template after the test, so it is added once and later fixtures
    // reuse it.
    if (!s_pTemplate) {
        s_pTemplate = theApp.AddDocTemplate(std::make_unique<platform::framework::DocTemplate>(
            13, [] { return new CKesDoc; }, [] { return new platform::framework::ChildFrame; },
            [] { return new RecordingView; }));
    }
    theApp.m_workDir = m_dir.path();
    RecordingView::Log().clear();
}

void DocumentTest::TearDown()
{
    // The views go while their documents still exist; a watched document must therefore stay open
    // until here.
    for (auto& [doc, view] : m_hintViews)
        doc->RemoveView(view.get());
    m_hintViews.clear();
    if (m_pMainFrame)
        theApp.m_thumbViews.clear();
    // Every document goes before the application object does.
    theApp.CloseAllDocuments(false);
    // No event loop runs between tests, so deferred deletions are delivered by hand, while the
    // hooks are still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CKesDoc::SetDataSourceChooser({});
    platform::framework::SetMessageBoxHandler({});
    if (m_pMainFrame) {
        theApp.m_pMainWnd = nullptr;
        delete m_pMainFrame;
        m_pMainFrame = nullptr;
    }
}

RecordHintView& DocumentTest::WatchRecordHints(CKesDoc* doc)
{
    // The view is held by pointer, so the returned reference stays valid when the vector grows.
    m_hintViews.emplace_back(doc, std::make_unique<RecordHintView>());
    doc->AddView(m_hintViews.back().second.get());
    return *m_hintViews.back().second;
}

platform::framework::ChildFrame* DocumentTest::ActivateListWindow(CKesDoc* doc)
{
    // Stored before the checks, so that TearDown also deletes a main window whose loading failed.
    m_pMainFrame = new CMainFrame;
    if (!m_pMainFrame->LoadFrame(IDR_MAINFRAME) || !m_pMainFrame->OnCreate())
        return nullptr;
    theApp.m_pMainWnd = m_pMainFrame;
    auto* frame = s_pTemplate->CreateNewFrame(doc);
    if (!frame)
        return nullptr;
    s_pTemplate->InitialUpdateFrame(frame, doc);
    // Subwindows are listed in order of creation, so the last one is the frame just made.
    m_pMainFrame->MdiArea()->setActiveSubWindow(m_pMainFrame->MdiArea()->subWindowList().last());
    if (m_pMainFrame->MDIGetActive() != frame)
        return nullptr;
    theApp.m_thumbViews.push_back(frame->GetActiveView());
    return frame;
}

void DocumentTest::PrepareConnection(CKesDoc& doc, Engine engine)
{
    if (engine == Engine::SQLite) {
        doc.m_db.m_strDataSource = QStringLiteral("Orn Access");
        doc.m_db.m_strDriver = QStringLiteral("SQLite3");
        return;
    }
    QString error;
    PostgresServer* server = PostgresServer::Shared(&error);
    ASSERT_TRUE(server) << error.toStdString();
    doc.m_db.m_strDataSource = QStringLiteral("Kes Server");
    doc.m_db.m_strDriver = QStringLiteral("PostgreSQL Unicode");
    // Collections made in the same test share one database; the name is asked for only once.
    if (m_strPostgresDatabase.isEmpty())
        m_strPostgresDatabase = server->NewDatabase(&error);
    ASSERT_FALSE(m_strPostgresDatabase.isEmpty()) << error.toStdString();
    QString items = server->ConnectItems(QStringLiteral("postgres"), m_strPostgresDatabase);
    // The driver is already named in m_strDriver, so its item is taken out of the connect string.
    items.remove(QStringLiteral("DRIVER={PostgreSQL Unicode};"));
    doc.m_db.m_strConnectAttributes = items;
}

QString DocumentTest::CreateCollection(Engine engine, const QString& name)
{
    const QString path = m_dir.filePath(name + QStringLiteral(".kes"));
    auto* doc = new CKesDoc;
    s_pTemplate->AddDocument(doc);
    PrepareConnection(*doc, engine);
    const bool made = doc->OpenNewDatabase(path);
    EXPECT_TRUE(made) << CCollectionDatabase::LastError().toStdString();
    // A made document is disposed of by closing it; one that failed is deleted here. The path is
    // returned in both cases.
    if (made)
        doc->OnCloseDocument();
    else
        delete doc;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return path;
}

CKesDoc* DocumentTest::Open(const QString& path)
{
    // Null when the path does not open or gives another kind of document.
    return dynamic_cast<CKesDoc*>(theApp.OpenDocumentFile(path));
}

void DocumentTest::Exec(CKesDoc* doc, const QString& sql)
{
    ASSERT_TRUE(doc->GetRootDatabase()->Execute(sql)) << sql.toStdString() << ": " << CCollectionDatabase::LastError().toStdString();
}

std::vector<std::int32_t> DocumentTest::QueryIds(CKesDoc* doc, const QString& sql)
{
    std::vector<std::int32_t> ids;
    EXPECT_TRUE(QueryIdentifiers(doc->GetRootDatabase(), sql, &ids)) << sql.toStdString();
    return ids;
}

QStringList DocumentTest::BoxTexts() const
{
    QStringList texts;
    for (const auto& b : m_boxes)
        texts << b.text;
    return texts;
}

}  // namespace kes::test
