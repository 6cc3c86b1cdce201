#pragma once

#include "platform/framework/Dialog.h"

class CMavEngine;

// The card's target medium (template 212): the output drive, 1200 KB, 1440 KB or a custom size.
class CMavMediaDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 212;

    explicit CMavMediaDlg(QWidget* parent = nullptr);

    // Shows the dialog for the engine's medium; on OK writes the medium, the custom size and
    // the size limit into the engine.
    int Run(CMavEngine& engine);
    // The size limit in KB a medium gives: 0 (the drive's free space is read later), 1200,
    // 1440 or the custom size.
    static int LimitOfMedium(int medium, int customSize);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;

    int m_nMedia = 0;       // 0..3
    int m_nCustomSize = 0;  // KB, for the medium 3

private:
    void UpdateEnabling();
};
