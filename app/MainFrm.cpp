#include "MainFrm.h"

#include "KesApp.h"

#include "platform/framework/Beep.h"
#include "platform/framework/Document.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

using namespace platform::framework;

CMainFrame::CMainFrame() : m_pStatusText(new QLabel(this)), m_pProgress(new QProgressBar(this))
{
    setObjectName(QString::fromLatin1(KES_MAIN_WINDOW_CLASS));
    m_strTitle = theApp.m_strAppTitle;
    statusBar()->addWidget(m_pStatusText, 1);
    statusBar()->addPermanentWidget(m_pProgress);
    m_pProgress->hide();
    m_pStatusText->setText(LoadKesString(AFX_IDS_IDLEMESSAGE));
    resize(1024, 720);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::InitialShowWindow(int cmdShow)
{
    OnUpdateFrameTitle();
    switch (cmdShow) {
    case 2:
        showMinimized();
        break;
    case 3:
        showMaximized();
        break;
    default:
        show();
        break;
    }
}

bool CMainFrame::IsProgressShown() const
{
    return !m_pProgress->isHidden();
}

bool CMainFrame::OnClose()
{
    if (theApp.IsBusy()) {
        Beep();
        return false;
    }
    theApp.m_bClosing = true;
    for (Document* doc : theApp.OpenDocuments()) {
        if (!doc->SaveModified()) {
            theApp.m_bClosing = false;
            return false;
        }
    }
    // The close goes ahead: only now is the run recorded as ended cleanly.
    theApp.SaveOpenCollections();
    return MainFrame::OnClose();
}
