// The collection document's launchers of the web-site export and the image card export. A
// portfolio exports its own records, read from its collection's database.

#include "HTMLDlg.h"
#include "HTMLExport.h"
#include "MavDlg.h"
#include "MavEngine.h"

#include "app/KesApp.h"
#include "database/RecordIDList.h"
#include "document/KesDoc.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QDesktopServices>
#include <QUrl>

#include <optional>

using namespace platform::framework;

namespace {

constexpr unsigned IDS_SITE_FAILED = 140;
constexpr unsigned IDS_SITE_MADE = 141;
constexpr unsigned IDS_NOTHING_TO_EXPORT_HERE = 151;

}  // namespace

// An empty selection stands for the whole main set, so the caller gets no ids only when there is
// nothing to export. Positions are walked in set order: with positions 5 and 2 selected, the id at
// 2 comes first.
CRecordIDList CKesDoc::ExportRecordIds()
{
    CRecordIDList ids;
    const bool all = m_selection.Count() == 0;
    for (int p = 0; p < m_mainSet.GetCount(); ++p)
        if (all || m_selection.Contains(p))
            ids.Add(m_mainSet.GetIDAt(p));
    return ids;
}

void CKesDoc::OnWebExport()
{
    // The ids come from this document, the database from the master when there is one, because a
    // portfolio has no records of its own outside its collection.
    CKesDoc* exportDoc = m_pMaster ? m_pMaster : this;
    CRecordIDList ids;
    {
        // The block ends the wait cursor before a message box or the wizard can open.
        WaitCursor wait;
        ids = ExportRecordIds();
    }
    if (ids.GetCount() == 0) {
        MessageBoxId(IDS_NOTHING_TO_EXPORT_HERE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CHTMLExport exporter(this);
    CCollectionDatabase* db = exportDoc->GetRootDatabase();
    // A function set in the script takes the place of the wizard or the generator below; an unset
    // one leaves the built-in step to run.
    const ExportScript& script = GetExportScript();
    int result = 0;
    {
        CModalDepthScope modal;
        result = script.wizard ? script.wizard(exporter, db, ids) : CHTMLDlg::RunWizard(exporter, db, ids, theApp.m_pMainWnd);
    }
    // Only a result of 1 goes on to write the site; other results leave without a message.
    if (result != 1)
        return;
    if (QWidget* main = theApp.m_pMainWnd)
        main->update();
    bool made = false;
    {
        WaitCursor wait;
        made = script.generate ? script.generate(exporter, db, ids) : exporter.GenerateSite(db, ids);
    }
    if (!made) {
        MessageBoxId(IDS_SITE_FAILED, MB_OK | MB_ICONSTOP);
        return;
    }
    if (exporter.m_bLaunchBrowser)
        QDesktopServices::openUrl(QUrl::fromLocalFile(exporter.m_strDestinationPath));
    else
        MessageBoxId(IDS_SITE_MADE, MB_OK | MB_ICONINFORMATION);
}

void CKesDoc::OnCardExport()
{
    CKesDoc* exportDoc = m_pMaster ? m_pMaster : this;
    // Held in an optional so that the cursor can be dropped early, before the message box.
    std::optional<WaitCursor> wait(std::in_place);
    CRecordIDList ids = ExportRecordIds();
    if (ids.GetCount() == 0) {
        wait.reset();
        MessageBoxId(IDS_NOTHING_TO_EXPORT_HERE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The engine loads its settings here and stores them when it goes out of scope, so edits last
    // although the dialog's result is ignored.
    CMavEngine engine(this);
    CCollectionDatabase* db = exportDoc->GetRootDatabase();
    CModalDepthScope modal;
    const ExportScript& script = GetExportScript();
    if (script.card)
        script.card(engine, db, ids, true);
    else
        CMavDlg::Run(engine, db, ids, true, QString(), theApp.m_pMainWnd);
}
