// The preferences sheet, the start-up window (welcome or splash), the About window and the
// language of the next start.

#include "KesApp.h"

#include "AboutDlg.h"
#include "LanguageDlg.h"
#include "MainFrm.h"
#include "SystemPropSheet.h"

#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/Beep.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/Ids.h"
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace platform::framework;

namespace {
const QString kSettings = QStringLiteral("Settings");

// Both limits are compared with the time since m_dwStartupTick, not since the window appeared, so
// a slow start shortens the time the window is seen.
constexpr qint64 kWelcomeTimeoutMs = 7000;
constexpr qint64 kSplashTimeoutMs = 4000;
constexpr int kStartupWakeMs = 250;  // idle passes while the start-up window waits for its time
}  // namespace

// ---- preferences ----------------------------------------------------------------------------

void CKesApp::OnPreferences()
{
    if (IsBusy()) {
        Beep();
        return;
    }
    // The settings as they stand before the sheet runs. Comparing them with the members afterwards
    // shows what has to be redrawn.
    const bool darkBackground = m_bDarkBackground;
    const bool time = m_bTime;
    const bool scaleFont = m_bScaleFont;
    const bool thumbLabels = m_bThumbLabels;
    const int thumbSize = m_nThumbSize;
    const int acquireThumbSize = m_nAcquireThumbSize;
    const bool dontScaleThumbUp = m_bDontScaleThumbUp;

    CSystemPropSheet sheet(m_pMainWnd);
    const bool ok = sheet.DoModal() == IDOK;
    // Restored defaults stay after Cancel: what shows them must follow as after OK.
    if (!ok && !sheet.DefaultsRestored())
        return;

    // SetColors goes first because UpdateClientBackground reads the colour members of the
    // application.
    const bool darkChanged = darkBackground != m_bDarkBackground;
    if (darkChanged) {
        SetColors();
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateClientBackground();
        if (m_pMainWnd)
            m_pMainWnd->update();
    }
    // The acquire size is left out on purpose of this test: a change to it alone sends no hint to
    // the views.
    if (darkChanged || thumbLabels != m_bThumbLabels || thumbSize != m_nThumbSize || scaleFont != m_bScaleFont ||
        dontScaleThumbUp != m_bDontScaleThumbUp || time != m_bTime) {
        // A copy: a view may close its collection while it handles the hint.
        const std::list<Document*> docs = m_docList;
        for (Document* doc : docs) {
            // Only the pointer is compared here. A document that closed during an earlier round is
            // no longer in m_docList and must not be touched through the copy.
            if (std::find(m_docList.begin(), m_docList.end(), doc) == m_docList.end())
                continue;
            CRangeHint hint(HINT_DROP_BITMAPS, HINT_ALL, HINT_ALL);
            if (auto* collection = dynamic_cast<CKesDoc*>(doc))
                collection->NotifyViews(nullptr, 0, &hint);
        }
    }
    // Warns only if a size changed in this run of the sheet and the two now differ. With both at
    // 96, setting one to 128 warns; setting both to 128 does not, and an older difference left as
    // it was is not reported again.
    if (m_bWarnings && (acquireThumbSize != m_nAcquireThumbSize || thumbSize != m_nThumbSize) &&
        m_nAcquireThumbSize != m_nThumbSize)
        MessageBox(m_pMainWnd, LoadKesString(IDS_THUMB_SIZES_DIFFER), LoadKesString(IDS_THUMB_SIZES_CAPTION), MB_OK);
    ApplyMediaSettings();
}

// ---- start-up window ------------------------------------------------------------------------

void CKesApp::ShowStartupWindow(bool commandLineGiven)
{
    if (!m_pMainWnd || commandLineGiven || m_nCmdShow == 2 || m_pMainWnd->isMinimized())
        return;
    m_pMainWnd->repaint();
    const bool welcome = GetProfileInt(kSettings, QLatin1String(KES_SHOW_WELCOME), 1) != 0;
    auto* wnd = new CAboutDlg(welcome, m_pMainWnd);
    // The box mirrors the stored setting, inverted. CloseStartupWindow stores the box's state even
    // after a timeout, so a wrong start value here would change the setting without the user
    // touching it.
    wnd->m_bDontShowAgain = welcome ? 0 : 1;
    if (!wnd->CreateModeless(m_pMainWnd)) {
        delete wnd;
        return;
    }
    wnd->repaint();
    // The idle handler closes the window when its time is up; this wakes the loop for it.
    auto* wake = new QTimer(wnd);
    // Nothing is connected to the timer; its events alone wake the loop. As a child of the window
    // it ends with it.
    wake->start(kStartupWakeMs);
    // Set last, so that CheckStartupWindow never finds a window whose creation failed.
    m_pStartupWnd = wnd;
}

// Returns true when this call closed the window. The time limit is tested before the choice, so a
// choice first seen after the limit is dropped. In welcome mode 7000 ms still keeps the window and
// 7001 ms closes it.
bool CKesApp::CheckStartupWindow()
{
    if (!m_pStartupWnd)
        return false;
    const qint64 limit = m_pStartupWnd->IsWelcomeMode() ? kWelcomeTimeoutMs : kSplashTimeoutMs;
    if (TickCount() - m_dwStartupTick > limit) {
        CloseStartupWindow();
        return true;
    }
    const int choice = m_pStartupWnd->m_nWelcomeChoice;
    if (choice == CAboutDlg::CHOICE_NONE)
        return false;
    // Closed before the choice runs, because opening a collection or showing a message can run an
    // event loop of its own. A nested check then finds m_pStartupWnd null and cannot run the same
    // choice twice.
    CloseStartupWindow();
    RunWelcomeChoice(choice);
    return true;
}

void CKesApp::CloseStartupWindow()
{
    if (!m_pStartupWnd)
        return;
    CAboutDlg* wnd = m_pStartupWnd;
    // Cleared before anything else is done with the window, so a further call returns at once.
    m_pStartupWnd = nullptr;
    WriteProfileInt(kSettings, QLatin1String(KES_SHOW_WELCOME), wnd->IsDlgButtonChecked(CAboutDlg::IDC_DONT_SHOW) == 1 ? 0 : 1);
    // The window may be the receiver of the event being filtered: it goes once that is done.
    wnd->hide();
    wnd->deleteLater();
}

QString CKesApp::SampleCollectionPath()
{
    return ResourceManager::Instance().ResourceFolder() + QStringLiteral("/samples/sample.kes");
}

QString CKesApp::ReadMePath()
{
    return ResourceManager::Instance().ResourceFolder() + QStringLiteral("/README.md");
}

// Tells whether the choice was carried out; failures of the sample and the read-me are reported
// here. The web choice returns true once OnWebSite was called, even if the address did not open,
// since that method shows its own message.
bool CKesApp::RunWelcomeChoice(int choice)
{
    switch (choice) {
    case CAboutDlg::CHOICE_SAMPLE: {
        const QString path = SampleCollectionPath();
        if (QFileInfo(path).isFile() && OpenDocumentFile(path))
            return true;
        MessageBox(m_pMainWnd, FormatMessageText(LoadKesString(IDS_SAMPLE_FAILED), path), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    case CAboutDlg::CHOICE_README: {
        const QString path = ReadMePath();
        if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        MessageBox(m_pMainWnd, FormatMessageText(LoadKesString(IDS_README_FAILED), path), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    case CAboutDlg::CHOICE_WEB:
        if (CMainFrame* frame = GetMainFrame()) {
            frame->OnWebSite();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- About window and language --------------------------------------------------------------

void CKesApp::OnAppAbout()
{
    CAboutDlg dlg(false, m_pMainWnd);
    dlg.m_bModal = 1;
    // The box is the inverse of the setting: a stored 1, or no entry, leaves it clear, and ticking
    // it stores 0. The value is written back however the dialog was closed.
    dlg.m_bDontShowAgain = GetProfileInt(kSettings, QLatin1String(KES_SHOW_WELCOME), 1) ? 0 : 1;
    dlg.DoModal();
    WriteProfileInt(kSettings, QLatin1String(KES_SHOW_WELCOME), dlg.m_bDontShowAgain ? 0 : 1);
}

void CKesApp::OnLanguage()
{
    CLanguageDlg dlg(m_pMainWnd);
    dlg.m_nLanguage = m_nLanguage;
    if (dlg.DoModal() != IDOK || dlg.m_nLanguage < 0)
        return;
    const int chosen = dlg.m_nLanguage;
    if (chosen == m_nLanguage)
        return;
    // The bundle is only loaded at the next start: make sure now that it will load then.
    ResourceManager& resources = ResourceManager::Instance();
    // The loaded bundle is not kept; the call only tests it. On failure neither m_nLanguage nor
    // the profile changes, so the next start keeps the present language.
    if (!LanguageBundle::LoadFile(ResourceManager::BundlePath(chosen, resources.ResourceFolder()))) {
        const QString name = dlg.m_strLanguageName.isEmpty() ? ResourceManager::LanguageName(chosen) : dlg.m_strLanguageName;
        MessageBox(m_pMainWnd, FormatMessageText(LoadKesString(IDS_LANGUAGE_MISSING), name),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    MessageBoxId(IDS_LANGUAGE_NEXT_START, MB_OK | MB_ICONINFORMATION);
    // The member changes at once, though the texts do not. Opening the dialog again therefore
    // starts at the pending language, and going back to the earlier one counts as a change and is
    // stored too.
    m_nLanguage = chosen;
    WriteProfileInt(QStringLiteral("Locale"), QStringLiteral("Language"), chosen);
}
