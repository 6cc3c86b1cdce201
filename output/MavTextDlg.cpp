/*
 * Edits a copy of the engine's card text, colours and font, and hands it back only on OK. The text
 * travels through the data exchange, while colours and font change in the members as soon as their
 * choosers are accepted. ChooseColor and ChooseFont are virtual, so a subclass can supply choices
 * without Qt's dialogs.
 */
#include "MavTextDlg.h"

#include "platform/framework/DataExchange.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPlainTextEdit>

namespace fw = platform::framework;

namespace {
constexpr int IDC_TEXT = 1268;
constexpr int IDC_FONT = 1240;
constexpr int IDC_BACK_COLOR = 1241;
}  // namespace

CMavTextDlg::CMavTextDlg(QWidget* parent) : Dialog(IDD, parent)
{
    OnCommand(IDC_BACK_COLOR, [this] { OnBackColor(); });
    OnCommand(IDC_FONT, [this] { OnFont(); });
}

QColor CMavTextDlg::ToColor(std::uint32_t c)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. FromColor packs
    // the same order, and alpha is dropped.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::uint32_t CMavTextDlg::FromColor(const QColor& color)
{
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16;
}

int CMavTextDlg::Run(CMavEngine& engine)
{
    m_strText = engine.m_strText;
    m_font = engine.m_font;
    m_crText = engine.m_crText;
    m_crBack = engine.m_crBack;
    const int result = DoModal();
    if (result == fw::IDOK) {
        engine.m_strText = m_strText;
        engine.m_crText = m_crText;
        engine.m_crBack = m_crBack;
        engine.m_font = m_font;
    }
    return result;
}

bool CMavTextDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    ApplyFont();
    if (QWidget* edit = GetDlgItem(IDC_TEXT))
        edit->setFocus();
    return false;
}

void CMavTextDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DDX_Text(dx, IDC_TEXT, m_strText);
}

void CMavTextDlg::ApplyFont()
{
    if (QWidget* edit = GetDlgItem(IDC_TEXT))
        edit->setFont(m_font.ToQFont());
}

bool CMavTextDlg::ChooseColor(QColor& color)
{
    const QColor chosen = QColorDialog::getColor(color, this);
    // QColorDialog reports a cancel as an invalid colour; the caller's colour then stays as it
    // was.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

bool CMavTextDlg::ChooseFont(QFont& font, QColor& color)
{
    // Qt's font dialog offers no colour: the text colour is chosen right after the font.
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this);
    if (!ok)
        return false;
    font = chosen;
    // The result is ignored on purpose of the return value: once a font is accepted, cancelling
    // the colour just keeps the old one.
    ChooseColor(color);
    return true;
}

void CMavTextDlg::OnBackColor()
{
    QColor color = ToColor(m_crBack);
    if (ChooseColor(color))
        m_crBack = FromColor(color);
}

void CMavTextDlg::OnFont()
{
    UpdateData(true);
    QFont font = m_font.ToQFont();
    QColor color = ToColor(m_crText);
    if (!ChooseFont(font, color))
        return;
    m_font = CMavFont::FromQFont(font);
    m_crText = FromColor(color);
    // Only the font is shown in the edit control; the chosen colours stay in the members until Run
    // copies them.
    ApplyFont();
}
