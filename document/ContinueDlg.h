#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

// The prompt after a file could not be added (template 128): the reason in the read-only text
// 1292 (hidden when there is none) and the choice to skip the file, stop the batch, try the
// file again, or skip it and every later failure of the batch without asking again.
class CContinueDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 128;
    static constexpr int IDC_MESSAGE = 1292;
    static constexpr int IDC_RETRY = 1012;
    static constexpr int IDC_SKIP_ALL = 1276;

    // The answers of Ask.
    static constexpr int SKIP = 1;
    static constexpr int STOP = 2;
    static constexpr int RETRY = 4;

    explicit CContinueDlg(QWidget* parent = nullptr);

    // Shows the prompt with `message` and gives SKIP, STOP or RETRY; once the for-all choice
    // was made, SKIP at once without showing anything. The application's modal-depth counter
    // is raised while the prompt is up.
    int Ask(const QString& message);

    bool OnInitDialog() override;

    QString m_strMessage;    // the text shown
    bool m_bForAll = false;  // skip every later failure without asking
};
