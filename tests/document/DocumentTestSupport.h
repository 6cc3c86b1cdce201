#pragma once

#include "document/KesDoc.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

class CMainFrame;

namespace platform::framework {
class ChildFrame;
class DocTemplate;
}

// What the document tests share: a private ODBC configuration (the two drivers and the user's
// data sources in temporary files), the English strings, message boxes answered and recorded,
// a scripted data-source chooser, and a document template of CKesDoc whose views record every
// hint they receive in one shared log.
namespace kes::test {

enum class Engine { SQLite, PostgreSQL };
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

// A view that writes "<document title>:<hint kind>" to the shared log for each hint.
class RecordingView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    static QStringList& Log();
};

// A view that keeps the kind and first record of every hint but selection changes.
class RecordHintView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    int Count(int kind) const;  // the hints of that kind
    std::vector<std::pair<int, int>> hints;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills a document's connection for an engine: the data source "Orn Access" on SQLite, or
    // "Kes Server" with the test server's items on PostgreSQL (both made by the document).
    void PrepareConnection(CKesDoc& doc, Engine engine);
    // A new collection made through a document and closed again; its collection file's path.
    QString CreateCollection(Engine engine, const QString& name = QStringLiteral("coll"));
    // Opens a collection or portfolio path through the application (its template).
    CKesDoc* Open(const QString& path);
    // Runs a statement on a collection's connection.
    static void Exec(CKesDoc* doc, const QString& sql);
    // The identifiers a query on a collection's connection gives, in its order; the test fails
    // when the query does not run.
    static std::vector<std::int32_t> QueryIds(CKesDoc* doc, const QString& sql);
    // The texts of the boxes shown so far.
    QStringList BoxTexts() const;
    // Makes m_pMainFrame theApp's main window with a new frame of `doc` (from s_pTemplate) as
    // its active window, the frame's view counted among the thumbnail windows so that the
    // document's selection counts. The frame, or null when the main window is not made or the
    // frame is not the active one. TearDown takes the main window down after the documents.
    platform::framework::ChildFrame* ActivateListWindow(CKesDoc* doc);
    // A RecordHintView among `doc`'s views until TearDown.
    RecordHintView& WatchRecordHints(CKesDoc* doc);

    QTemporaryDir m_dir;
    QString m_strPostgresDatabase;              // the test's own database on the server, made on first use
    std::vector<platform::framework::MessageBoxRequest> m_boxes;
    int m_nAnswer = platform::framework::IDOK;  // what every box answers
    QStringList m_chooserAnswers;               // names the chooser gives, in order; then Cancel
    int m_nChooserCalls = 0;
    CMainFrame* m_pMainFrame = nullptr;         // made by ActivateListWindow
    std::vector<std::pair<CKesDoc*, std::unique_ptr<RecordHintView>>> m_hintViews;  // by WatchRecordHints
    static platform::framework::DocTemplate* s_pTemplate;
};

}  // namespace kes::test
