// The print-options command of CKesApp.

#include "KesApp.h"

#include "views/PrintOptionsDlg.h"

#include "platform/framework/Ids.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <optional>

namespace {
const QString kSettings = QString::fromLatin1(CKesAppBase::SETTINGS_SECTION);
}  // namespace

// Fills the dialog from the profile and the two count members, and on OK writes the same keys
// back. Any other result leaves both the members and the store as they were.
void CKesApp::OnPrintOptions()
{
    if (IsBusy())
        return;
    CPrintOptionsDlg dlg(m_pMainWnd);
    // Ranges and styles are read from the store at each opening instead of from members of this
    // object; a missing key gives 0, while CollateList starts at 1.
    dlg.m_nThumbRange = GetProfileInt(kSettings, QStringLiteral("ThumbPrintRange"), 0);
    dlg.m_nListRange = GetProfileInt(kSettings, QStringLiteral("ListPrintRange"), 0);
    dlg.m_nThumbStyle = GetProfileInt(kSettings, QStringLiteral("ThumbPrintStyle"), 0);
    dlg.m_nListStyle = GetProfileInt(kSettings, QStringLiteral("ListPrintStyle"), 0);
    dlg.m_bCollate = GetProfileInt(kSettings, QStringLiteral("CollateList"), 1) ? 1 : 0;
    // The store holds the opposite of the dialog's flag: ThumbPrintDontAsk 1 gives m_bAskThumbs 0,
    // and a missing key reads as 0, so asking is on. The writes below must invert it again.
    dlg.m_bAskThumbs = GetProfileInt(kSettings, QStringLiteral("ThumbPrintDontAsk"), 0) ? 0 : 1;
    dlg.m_bAskLists = GetProfileInt(kSettings, QStringLiteral("ListPrintDontAsk"), 0) ? 0 : 1;
    dlg.m_nThumbsAcross = m_nPrintThumbsW;
    dlg.m_nThumbsDown = m_nPrintThumbsH;
    if (dlg.DoModal() != platform::framework::IDOK)
        return;
    // The counts are members read at print time and written back with the other settings at
    // exit; they are stored now as well, so that a crash does not lose them.
    std::optional<platform::registry::Store::Batch> batch;
    // Without a profile the optional stays empty; otherwise the batch lives until the function
    // returns, so it spans every write below.
    if (m_profile)
        batch.emplace(m_profile->User());
    m_nPrintThumbsW = dlg.m_nThumbsAcross;
    m_nPrintThumbsH = dlg.m_nThumbsDown;
    WriteProfileInt(kSettings, QStringLiteral("PrintThumbsW"), m_nPrintThumbsW);
    WriteProfileInt(kSettings, QStringLiteral("PrintThumbsH"), m_nPrintThumbsH);
    WriteProfileInt(kSettings, QStringLiteral("ThumbPrintRange"), dlg.m_nThumbRange);
    WriteProfileInt(kSettings, QStringLiteral("ListPrintRange"), dlg.m_nListRange);
    WriteProfileInt(kSettings, QStringLiteral("ThumbPrintStyle"), dlg.m_nThumbStyle);
    WriteProfileInt(kSettings, QStringLiteral("ListPrintStyle"), dlg.m_nListStyle);
    WriteProfileInt(kSettings, QStringLiteral("CollateList"), dlg.m_bCollate ? 1 : 0);
    WriteProfileInt(kSettings, QStringLiteral("ThumbPrintDontAsk"), dlg.m_bAskThumbs ? 0 : 1);
    WriteProfileInt(kSettings, QStringLiteral("ListPrintDontAsk"), dlg.m_bAskLists ? 0 : 1);
}
