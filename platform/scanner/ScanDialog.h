#pragma once

#include "platform/framework/Dialog.h"

#include <functional>

namespace platform::scanner {

class SaneDevice;

// The user interface of an enabled source (template 2611): the device's name, its mode and
// resolution, Scan and Close. It is modeless; it never scans itself but tells the source
// manager what the user asked for: Scan sets the chosen options and announces a transfer,
// Close (or Esc) hides it and asks the application to close the source. While a page is
// read it is disabled and says so.
class ScanDialog : public framework::Dialog {
    Q_OBJECT
public:
    enum { IDD = 2611 };
    enum Control {
        IDC_SCAN_DEVICE = 1001,       // label: the device
        IDC_SCAN_MODE = 1002,         // combo: the modes
        IDC_SCAN_RESOLUTION = 1003,   // combo: the resolutions
        IDC_SCAN_STATUS = 1004,       // label: scanning, or why the options were refused
    };

    // `notify` receives MSG_XFERREADY or MSG_CLOSEDSREQ.
    ScanDialog(SaneDevice& device, const QString& deviceTitle, QWidget* parent,
               std::function<void(uint16_t)> notify);

    bool OnInitDialog() override;
    void OnOK() override;      // Scan
    void OnCancel() override;  // Close

    void SetScanning(bool scanning);

private:
    void FillOptions();

    SaneDevice& m_device;
    QString m_strTitle;                        // what the device label shows
    std::function<void(uint16_t)> m_notify;
    std::vector<int> m_resolutions;            // the resolution combo's values, in order
};

}  // namespace platform::scanner
