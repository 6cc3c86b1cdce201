/*
 * Edits the labels and hidden flags of a document's columns through a few dialog rows that scroll
 * over all of them. The edits live in m_labels and m_hidden, where entry k belongs to column k +
 * 1; m_nPos is the entry shown in the first row. CollectRows takes the rows into these copies and
 * FillRows shows them, so a scroll has to collect, move m_nPos and fill, in that order. OnOK
 * checks the input and then writes the copies to the document's set.
 */
#include "FieldLabelsDlg.h"

#include "KesDoc.h"

#include "platform/framework/MessageBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

using namespace platform::framework;

namespace {

// The caption field box: offers the labels as typed whenever it drops down.
class CaptionComboBox : public QComboBox {
public:
    std::function<void()> m_onDropDown;
    void showPopup() override
    {
        if (m_onDropDown)
            m_onDropDown();
        QComboBox::showPopup();
    }
};

}  // namespace

// The label boxes have no consecutive numbers, so they are looked up here by row; the descriptions
// and hide boxes are reached as first number plus row.
const int CFieldLabelsDlg::kLabelIds[kRows] = {1008, 1007, 1009, 1010, 1011, 1275, 1013, 1277};

// ---- CLabelEdit ---------------------------------------------------------------------------------

CLabelEdit::CLabelEdit(QWidget* parent) : CEditCtrl(parent) {}

bool CLabelEdit::OnKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down: case Qt::Key_Up: case Qt::Key_PageUp: case Qt::Key_PageDown:
        // A key event can stand for several repeats, and the handler is called once for each. A
        // count below one still acts once.
        for (int remaining = std::max(event->count(), 1); remaining > 0; --remaining)
            if (m_onKey)
                m_onKey(event->key(), remaining);
        return true;
    default:
        return CEditCtrl::OnKeyDown(event);
    }
}

// ---- CFieldLabelsDlg ----------------------------------------------------------------------------

CFieldLabelsDlg::CFieldLabelsDlg(QWidget* parent) : Dialog(IDD, parent) {}

// Null for a row out of range or without its box, so callers test the result.
CLabelEdit* CFieldLabelsDlg::LabelBox(int row) const
{
    return row >= 0 && row < kRows ? Controls().ControlAs<CLabelEdit>(kLabelIds[row]) : nullptr;
}

QComboBox* CFieldLabelsDlg::CaptionBox() const
{
    return Controls().ControlAs<QComboBox>(IDC_CAPTION_FIELD);
}

int CFieldLabelsDlg::ScrollMaximum() const
{
    return std::max(m_nFields - kRows, 0);
}

bool CFieldLabelsDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    if (!m_pDoc)
        return true;
    CKesSet& set = m_pDoc->m_mainSet;

    for (int row = 0; row < kRows; ++row) {
        auto* box = new CLabelEdit;
        // A row whose box cannot be attached goes without one; its label then keeps the value
        // loaded from the column.
        if (!box->SubclassDlgItem(kLabelIds[row], Controls())) {
            delete box;
            continue;
        }
        box->setMaxLength(kLabelLength);
        box->m_onKey = [this](int key, int) { OnLabelKey(key); };
        connect(box, &QLineEdit::textEdited, this, [this, row] { OnLabelChanged(row); });
    }
    auto* combo = new CaptionComboBox;
    // The rows are collected first, so the list shows what is typed at that moment.
    combo->m_onDropDown = [this] {
        CollectRows();
        FillCaptionBox();
    };
    Controls().ReplaceControl(IDC_CAPTION_FIELD, combo);
    m_pScroll = new QScrollBar(Qt::Vertical);
    if (!Controls().ReplaceControl(IDC_SCROLL, m_pScroll))
        m_pScroll = nullptr;

    m_labels.clear();
    m_hidden.clear();
    // Column 0 is left out: it is not offered for editing and does not count as a field.
    m_nFields = std::max(set.GetColumnCount() - 1, 0);
    for (int k = 1; k <= m_nFields; ++k) {
        m_labels << set.Column(k)->m_strLabel;
        m_hidden << std::uint16_t(set.Column(k)->m_bHidden ? 1 : 0);
    }
    if (m_pScroll) {
        m_pScroll->setVisible(m_nFields >= kRows);
        m_pScroll->setRange(0, ScrollMaximum());
        m_pScroll->setSingleStep(1);
        m_pScroll->setPageStep(kPage);
        // The range and value are set before the signal is connected, so they do not call ScrollTo
        // during setup.
        m_pScroll->setValue(0);
        connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });
    }
    // This also fills the caption box, which has to hold its items before one can be selected
    // below.
    FillRows();
    const int c = set.m_nThumbLabelColumn;
    // m_nThumbLabelColumn is a column number and the box counts from zero: column 3 selects item
    // 2. A number outside the list selects nothing.
    if (c >= 1 && combo->count() >= c)
        combo->setCurrentIndex(c - 1);
    else
        combo->setCurrentIndex(-1);

    // The long text's caption, which is kept as its first label: "Description" when none is
    // given, at once.
    if (set.m_strLongTextCaption.isEmpty())
        set.m_strLongTextCaption = QLatin1String(kDefaultLongTextCaption);
    if (auto* edit = Controls().ControlAs<QLineEdit>(IDC_LONG_TEXT_CAPTION)) {
        edit->setMaxLength(kLabelLength);
        edit->setText(set.m_strLongTextCaption.left(kLabelLength));
    }
    return true;
}

void CFieldLabelsDlg::FillRows()
{
    if (!m_pDoc)
        return;
    CKesSet& set = m_pDoc->m_mainSet;
    // While this is set OnLabelChanged returns at once, so filling a box is not taken for typing.
    m_bLoading = true;
    for (int row = 0; row < kRows; ++row) {
        const bool shown = row < RowCount();
        ShowDlgItem(IDC_FIRST_DESCRIPTION + row, shown);
        ShowDlgItem(kLabelIds[row], shown);
        ShowDlgItem(IDC_FIRST_HIDE + row, shown);
        if (!shown)
            continue;
        // With m_nPos 4, row 2 shows entry 6, which is column 7.
        const int field = m_nPos + row;
        const CColumnInfo* c = set.Column(field + 1);
        QString description = c->m_strName + QLatin1Char(' ') + c->m_strTypeName;
        // Only the character types show a size.
        if (c->m_nSqlType == CKesSet::TYPE_CHAR || c->m_nSqlType == CKesSet::TYPE_VARCHAR)
            description += QStringLiteral("(%1)").arg(c->m_nDisplaySize);
        SetDlgItemText(IDC_FIRST_DESCRIPTION + row, description);
        if (CLabelEdit* box = LabelBox(row))
            box->setText(m_labels[field].left(kLabelLength));
        CheckDlgButton(IDC_FIRST_HIDE + row, m_hidden[field] ? 1 : 0);
    }
    m_bLoading = false;
    FillCaptionBox();
}

void CFieldLabelsDlg::FillCaptionBox()
{
    QComboBox* combo = CaptionBox();
    if (!combo)
        return;
    // Clearing the box loses its selection, so the index is kept and set again. The entries stay
    // in column order, so the same index still means the same field.
    const int selected = combo->currentIndex();
    combo->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(m_labels);
        combo->setCurrentIndex(selected);
    }
    combo->setUpdatesEnabled(true);
    combo->update();
}

// Has to run while m_nPos still matches what the rows show; after a move it would store the texts
// under other fields.
void CFieldLabelsDlg::CollectRows()
{
    for (int row = 0; row < RowCount(); ++row) {
        if (const CLabelEdit* box = LabelBox(row))
            m_labels[m_nPos + row] = box->text();
        m_hidden[m_nPos + row] = IsDlgButtonChecked(IDC_FIRST_HIDE + row) ? 1 : 0;
    }
}

int CFieldLabelsDlg::FocusedRow() const
{
    for (int row = 0; row < kRows; ++row)
        if (const CLabelEdit* box = LabelBox(row); box && box->hasFocus())
            return row;
    return -1;
}

void CFieldLabelsDlg::OnLabelChanged(int row)
{
    if (m_bLoading || row >= RowCount())
        return;
    const CLabelEdit* box = LabelBox(row);
    if (!box)
        return;
    const int field = m_nPos + row;
    m_labels[field] = box->text();
    m_hidden[field] = IsDlgButtonChecked(IDC_FIRST_HIDE + row) ? 1 : 0;
    QComboBox* combo = CaptionBox();
    // Only the selected entry is visible while the box is closed, so it alone is updated at once.
    // The others are renewed when the list drops down.
    if (combo && combo->currentIndex() == field) {
        combo->setUpdatesEnabled(false);
        combo->setItemText(field, m_labels[field]);
        combo->setUpdatesEnabled(true);
        combo->update();
    }
}

void CFieldLabelsDlg::ScrollTo(int position)
{
    position = std::clamp(position, 0, ScrollMaximum());
    // A repeated position ends here without refilling the rows.
    if (position == m_nPos)
        return;
    CollectRows();
    m_nPos = position;
    if (m_pScroll && m_pScroll->value() != position) {
        // Without the blocker the scroll bar's signal would call ScrollTo again before the rows
        // are filled.
        const QSignalBlocker block(m_pScroll);
        m_pScroll->setValue(position);
    }
    FillRows();
}

void CFieldLabelsDlg::OnLabelKey(int key)
{
    // With fewer than 16 fields the keys do nothing.
    if (ScrollMaximum() < kRows)
        return;
    // -1 when no label box has the focus: Down then goes to row 0, while Up scrolls.
    const int row = FocusedRow();
    int position = m_nPos;
    switch (key) {
    case Qt::Key_PageUp: position -= kPage; break;
    case Qt::Key_PageDown: position += kPage; break;
    // Inside the rows the arrows move the focus; at the first or last row they scroll by one field
    // and the focus stays.
    case Qt::Key_Up:
        if (row >= 1) {
            LabelBox(row - 1)->setFocus();
            return;
        }
        --position;
        break;
    case Qt::Key_Down:
        if (row < kRows - 1) {
            LabelBox(row + 1)->setFocus();
            return;
        }
        ++position;
        break;
    default:
        return;
    }
    // The position may lie outside the range here; ScrollTo clamps it.
    ScrollTo(position);
}

void CFieldLabelsDlg::OnOK()
{
    if (!m_pDoc) {
        EndDialog(IDOK);
        return;
    }
    CKesSet& set = m_pDoc->m_mainSet;
    try {
        // The rows on screen may hold hide marks not yet in m_hidden, so they are collected before
        // the check.
        CollectRows();
        // At least one field has to stay visible. Both checks come before the first write, so a
        // refused input leaves the set as it was and the dialog open.
        if (std::none_of(m_hidden.begin(), m_hidden.end(), [](std::uint16_t h) { return h != 1; })) {
            MessageBoxId(IDS_ALL_FIELDS_HIDDEN, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        const QString caption = GetDlgItemText(IDC_LONG_TEXT_CAPTION);
        if (caption.isEmpty()) {
            MessageBoxId(IDS_LONG_TEXT_CAPTION_EMPTY, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // The second condition keeps the column number valid if the set now has fewer columns than
        // when the dialog was filled.
        for (int k = 0; k < m_nFields && k + 1 < set.GetColumnCount(); ++k) {
            set.Column(k + 1)->m_strLabel = m_labels[k];
            set.Column(k + 1)->m_bHidden = m_hidden[k] != 0;
        }
        // Without a selection the column chosen earlier stays.
        if (const QComboBox* combo = CaptionBox(); combo && combo->currentIndex() >= 0)
            set.m_nThumbLabelColumn = combo->currentIndex() + 1;
        set.m_strLongTextCaption = caption;
        // The caption is stored as the first long text's label.
        if (!set.m_strLongTextLabels.isEmpty())
            set.m_strLongTextLabels[0] = caption;
    } catch (const std::exception& e) {
        MessageBox(this, QString::fromLocal8Bit(e.what()), QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}
