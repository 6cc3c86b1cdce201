/*
 * Passes an operation's progress on to the main frame and holds the wait cursor from Begin to End.
 * Without a main frame the bar calls do nothing, and destruction ends a progress that is still
 * open.
 */
#include "StatusProgress.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"

namespace {

void ShowProgress(long current, long total, bool show, const QString& text)
{
    if (CMainFrame* main = theApp.GetMainFrame())
        main->SetProgress(current, total, show, text);
}

}  // namespace

CStatusProgress::~CStatusProgress()
{
    if (m_pWait)
        End();
}

void CStatusProgress::Begin(int total, const QString& text)
{
    m_nTotal = total;
    m_nCurrent = 0;
    m_strText = text;
    if (!m_pWait)
        m_pWait = std::make_unique<platform::framework::WaitCursor>();
    ShowProgress(0, total, true, text);
}

void CStatusProgress::Step(int n)
{
    // With a total of 8, a count of 10 gives 10 + 5 = 15.
    if (n > m_nTotal)
        m_nTotal = n + n / 2;
    m_nCurrent = n;
    ShowProgress(n, m_nTotal, true, m_strText);
    platform::framework::WaitCursor::Restore();
}

void CStatusProgress::End()
{
    ShowProgress(0, m_nTotal, false, QString());
    m_pWait.reset();
}
