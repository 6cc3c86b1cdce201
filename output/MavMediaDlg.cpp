/*
 * Lets the user edit a copy of the engine's medium and custom size in a modal dialog. Run fills
 * the members, DoDataExchange passes them to and from the controls, and only OK stores them,
 * together with the limit derived from them.
 */
#include "MavMediaDlg.h"

#include "MavEngine.h"

#include "platform/framework/DataExchange.h"

#include <climits>

namespace fw = platform::framework;

namespace {
constexpr int IDC_MEDIUM_FIRST = 1242;
constexpr int IDC_MEDIUM_CUSTOM = 1245;
constexpr int IDC_CUSTOM_SIZE = 1246;
}  // namespace

CMavMediaDlg::CMavMediaDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommandRange(IDC_MEDIUM_FIRST, IDC_MEDIUM_CUSTOM, [this](unsigned) { UpdateEnabling(); });
}

int CMavMediaDlg::LimitOfMedium(int medium, int customSize)
{
    switch (medium) {
    case 1: return 1200;
    case 2: return 1440;
    case 3: return customSize;
    default: return 0;
    }
}

int CMavMediaDlg::Run(CMavEngine& engine)
{
    // A medium outside 0 to 3 becomes 0, so the radio group always starts on one of its four
    // buttons.
    m_nMedia = engine.m_nMedia >= 0 && engine.m_nMedia <= 3 ? engine.m_nMedia : 0;
    m_nCustomSize = engine.m_nCustomSize;
    const int result = DoModal();
    if (result == fw::IDOK) {
        engine.m_nCustomSize = m_nCustomSize;
        engine.m_nMedia = m_nMedia;
        engine.m_nSize = LimitOfMedium(m_nMedia, m_nCustomSize);
    }
    return result;
}

bool CMavMediaDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Reads the state of the radio buttons, so it follows the base class's initialisation.
    UpdateEnabling();
    return true;
}

void CMavMediaDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Radio(dx, IDC_MEDIUM_FIRST, m_nMedia);
    fw::DDX_Text(dx, IDC_CUSTOM_SIZE, m_nCustomSize);
    fw::DDV_MinMaxInt(dx, m_nCustomSize, 0, INT_MAX);
}

void CMavMediaDlg::UpdateEnabling()
{
    EnableDlgItem(IDC_CUSTOM_SIZE, IsDlgButtonChecked(IDC_MEDIUM_CUSTOM) != 0);
}
