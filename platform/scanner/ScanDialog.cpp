/*
 * Shows an open device's mode and resolution in two combo boxes and writes the user's picks back
 * to it on OK. The device holds the true values: the combos are filled from it at the start and
 * filled again after a refusal. What the user asked for leaves only as a message number through
 * the callback. The rows of the resolution combo run parallel to m_resolutions, so a row number
 * found in one indexes the other.
 */
#include "ScanDialog.h"

#include "SaneDevice.h"
#include "Protocol.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/ResourceManager.h"

#include <QComboBox>

namespace platform::scanner {

namespace {
constexpr unsigned IDS_SCAN_RESOLUTION = 32612;  // "%d dpi"
constexpr unsigned IDS_SCAN_SCANNING = 32613;    // "Scanning..."
}  // namespace

ScanDialog::ScanDialog(SaneDevice& device, const QString& deviceTitle, QWidget* parent,
                       std::function<void(uint16_t)> notify)
    : Dialog(IDD, parent), m_device(device), m_strTitle(deviceTitle), m_notify(std::move(notify))
{
}

bool ScanDialog::OnInitDialog()
{
    SetDlgItemText(IDC_SCAN_DEVICE, m_strTitle);
    SetDlgItemText(IDC_SCAN_STATUS, QString());
    FillOptions();
    return true;
}

void ScanDialog::FillOptions()
{
    if (auto* mode = Controls().ControlAs<QComboBox>(IDC_SCAN_MODE)) {
        mode->clear();
        const QStringList modes = m_device.Modes();
        mode->addItems(modes);
        // A mode missing from the list gives -1, which leaves nothing selected, and OnOK then does
        // not touch the mode.
        mode->setCurrentIndex(static_cast<int>(modes.indexOf(m_device.Mode())));
        mode->setEnabled(!modes.isEmpty());
    }
    if (auto* res = Controls().ControlAs<QComboBox>(IDC_SCAN_RESOLUTION)) {
        res->clear();
        m_resolutions = m_device.Resolutions();
        const QString format = framework::ResourceManager::Instance().String(IDS_SCAN_RESOLUTION);
        const int current = m_device.Resolution();
        for (size_t i = 0; i < m_resolutions.size(); ++i) {
            res->addItem(format.isEmpty() ? QString::number(m_resolutions[i])
                                          : framework::FormatMessageText(format, m_resolutions[i]));
            // Qt selects row 0 when the first item goes into an empty combo, so a current value
            // that matches no entry leaves row 0 showing.
            if (m_resolutions[i] == current)
                res->setCurrentIndex(static_cast<int>(i));
        }
        res->setEnabled(!m_resolutions.empty());
    }
}

void ScanDialog::OnOK()
{
    QString error;
    bool ok = true;
    auto* mode = Controls().ControlAs<QComboBox>(IDC_SCAN_MODE);
    // The mode is set first and only if it differs from the device's; once it is refused the
    // resolution is not tried.
    if (mode && mode->isEnabled() && mode->currentIndex() >= 0 && mode->currentText() != m_device.Mode())
        ok = m_device.SetMode(mode->currentText(), &error);
    auto* res = Controls().ControlAs<QComboBox>(IDC_SCAN_RESOLUTION);
    if (ok && res && res->isEnabled() && res->currentIndex() >= 0 &&
        res->currentIndex() < static_cast<int>(m_resolutions.size())) {
        const int dpi = m_resolutions[static_cast<size_t>(res->currentIndex())];
        if (dpi != m_device.Resolution())
            ok = m_device.SetResolution(dpi, &error);
    }
    if (!ok) {
        // A refused option leaves the dialog up with the device's own values shown again.
        FillOptions();
        // The text is set after the refill so that the reason stands beside the values it left in
        // force.
        SetDlgItemText(IDC_SCAN_STATUS, error);
        return;
    }
    SetDlgItemText(IDC_SCAN_STATUS, QString());
    if (m_notify)
        m_notify(MSG_XFERREADY);
}

void ScanDialog::OnCancel()
{
    // The dialog is hidden, not destroyed: the source manager deletes it when the source is
    // disabled.
    hide();
    if (m_notify)
        m_notify(MSG_CLOSEDSREQ);
}

void ScanDialog::SetScanning(bool scanning)
{
    setEnabled(!scanning);
    SetDlgItemText(IDC_SCAN_STATUS, scanning ? framework::ResourceManager::Instance().String(IDS_SCAN_SCANNING) : QString());
}

}  // namespace platform::scanner
