#include "WaitFileDlg.h"

#include <QProcess>
#include <QTimer>

using namespace platform::framework;

CWaitFileDlg::CWaitFileDlg(QWidget* parent) : Dialog(IDD, parent) {}

CWaitFileDlg::~CWaitFileDlg() = default;

bool CWaitFileDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CWaitFileDlg::OnTimer);
    m_pTimer->start(100);
    return true;
}

void CWaitFileDlg::OnTimer()
{
    // A file that exists may still be being written: only the converter's end says it is whole.
    if (!m_pProcess || m_pProcess->state() == QProcess::NotRunning) {
        m_pTimer->stop();
        EndDialog(IDOK);
    }
}
