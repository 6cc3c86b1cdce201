#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

class QProcess;
class QTimer;

// The wait for the old-format converter (template 267): ends with IDOK once the converter has
// ended, and the exchange file it writes is then whole; Cancel ends it with IDCANCEL. It looks
// every 100 ms.
class CWaitFileDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 267;

    explicit CWaitFileDlg(QWidget* parent = nullptr);
    ~CWaitFileDlg() override;

    bool OnInitDialog() override;

    QString m_strPath;             // the file the converter writes
    QProcess* m_pProcess = nullptr;  // the converter, not owned

private:
    void OnTimer();

    QTimer* m_pTimer = nullptr;
};
