/*
 * Lists the devices it was given and remembers which row the user accepted. It works on its own
 * copy of the list, so row n on screen is entry n of that copy. The chosen index starts as the
 * caller's default and changes only when OK is accepted, so after a cancel it still holds the
 * default and the caller must look at the result of DoModal first.
 */
#include "SelectSourceDialog.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/ResourceManager.h"

#include <QListWidget>

namespace platform::scanner {

namespace {
constexpr unsigned IDS_SOURCE_TITLE = 32611;  // "%s %s (%s)": vendor, model, device name
}  // namespace

SelectSourceDialog::SelectSourceDialog(const std::vector<DeviceInfo>& devices, int current, QWidget* parent)
    : Dialog(IDD, parent), m_devices(devices), m_nChosen(current)
{
}

QString SelectSourceDialog::DeviceTitle(const DeviceInfo& device)
{
    const QString format = framework::ResourceManager::Instance().String(IDS_SOURCE_TITLE);
    if (format.isEmpty())
        return device.name;
    return framework::FormatMessageText(format, device.vendor, device.model, device.name);
}

bool SelectSourceDialog::OnInitDialog()
{
    auto* list = Controls().ControlAs<QListWidget>(IDC_SOURCE_LIST);
    if (list) {
        list->clear();
        for (const DeviceInfo& d : m_devices)
            list->addItem(DeviceTitle(d));
        // A default of -1 or one past the end falls back to the first row.
        if (m_nChosen >= 0 && m_nChosen < list->count())
            list->setCurrentRow(m_nChosen);
        else if (list->count() > 0)
            list->setCurrentRow(0);
        // A double click takes the same path as the button, including its row check.
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    }
    ShowDlgItem(IDC_SOURCE_NONE, m_devices.empty());
    EnableDlgItem(framework::IDOK, !m_devices.empty());
    return true;
}

void SelectSourceDialog::OnOK()
{
    auto* list = Controls().ControlAs<QListWidget>(IDC_SOURCE_LIST);
    const int row = list ? list->currentRow() : -1;
    // Without a valid row the dialog simply stays open.
    if (row < 0 || row >= static_cast<int>(m_devices.size()))
        return;
    m_nChosen = row;
    EndDialog(framework::IDOK);
}

}  // namespace platform::scanner
