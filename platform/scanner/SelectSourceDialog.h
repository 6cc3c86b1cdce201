#pragma once

#include "SaneDevice.h"

#include "platform/framework/Dialog.h"

namespace platform::scanner {

// The source manager's choice of a source (template 2610): the scanners SANE found, the
// current default selected. OK (or a double click) chooses the selected one.
class SelectSourceDialog : public framework::Dialog {
    Q_OBJECT
public:
    enum { IDD = 2610 };
    enum Control {
        IDC_SOURCE_LIST = 1001,   // list: one line per device
        IDC_SOURCE_NONE = 1002,   // label shown when there is none
    };

    SelectSourceDialog(const std::vector<DeviceInfo>& devices, int current, QWidget* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    int Chosen() const { return m_nChosen; }  // index into the devices; -1 when none

    // A device as the list shows it.
    static QString DeviceTitle(const DeviceInfo& device);

private:
    std::vector<DeviceInfo> m_devices;
    int m_nChosen;
};

}  // namespace platform::scanner
