/*
 * Runs the dialog in which a field design is put together, stored under a name and turned into a
 * table layout. The design itself is m_design; the list box mirrors it row for row and is refilled
 * after a field is added, taken out or moved. Setting a control from code fires the same Qt
 * signals as the user does, so m_bFilling is raised around such changes and the handlers needed
 * are then called by hand. m_bModified decides whether the user is asked to save before another
 * design is loaded or the dialog closes. OnOK builds the layout first, then offers to save, and
 * closes last.
 */
#include "FieldDesignDlg.h"

#include "platform/framework/Beep.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>

using namespace platform::framework;

// The profile may be null: designs can then be built but not stored. A control that is missing or
// of another class gives a null pointer from qobject_cast, which is why the members are tested
// before use.
CFieldDesignDlg::CFieldDesignDlg(platform::registry::Profile* profile, QWidget* parent)
    : Dialog(IDD, parent), m_pProfile(profile)
{
    m_pDesignName = qobject_cast<QComboBox*>(GetDlgItem(IDC_DESIGN_NAME));
    m_pName = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FIELD_NAME));
    m_pType = qobject_cast<QComboBox*>(GetDlgItem(IDC_FIELD_TYPE));
    m_pSize = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FIELD_SIZE));
    m_pIndexed = qobject_cast<QCheckBox*>(GetDlgItem(IDC_INDEXED));
    m_pFields = qobject_cast<QListWidget*>(GetDlgItem(IDC_FIELDS));

    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_TAKE_OUT, [this] { OnTakeOut(); });
    OnCommand(IDC_MOVE_UP, [this] { OnMoveUp(); });
    OnCommand(IDC_MOVE_DOWN, [this] { OnMoveDown(); });
    OnCommand(IDC_INDEXED, [this] { OnIndexedClicked(); });
    OnCommand(IDC_SAVE, [this] { SaveTemplate(); });
    OnCommand(IDC_DELETE, [this] { DeleteTemplate(); });
    if (m_pName) {
        // Letters and digits only: what every engine takes in a name.
        m_pName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), m_pName));
        // One character more than is kept can be typed; CheckEntry and OnAdd both cut the name to
        // 31.
        m_pName->setMaxLength(FIELD_NAME_MAX_LENGTH + 1);
        connect(m_pName, &QLineEdit::textChanged, this, [this] { if (!m_bFilling) CheckEntry(); });
    }
    if (m_pSize)
        connect(m_pSize, &QLineEdit::textChanged, this, [this] { if (!m_bFilling) CheckEntry(); });
    if (m_pType)
        connect(m_pType, &QComboBox::currentIndexChanged, this, [this] { if (!m_bFilling) OnTypeChange(); });
    if (m_pFields)
        connect(m_pFields, &QListWidget::currentRowChanged, this, [this] { if (!m_bFilling) OnListSelection(); });
    if (m_pDesignName) {
        // Needs no m_bFilling test, as activated is emitted only for a choice by the user, not for
        // setCurrentIndex.
        connect(m_pDesignName, &QComboBox::activated, this, [this](int index) { OnTemplateChosen(index); });
        connect(m_pDesignName, &QComboBox::editTextChanged, this, [this] { if (!m_bFilling) CheckEntry(); });
        // textEdited reports typing only, not setEditText. So m_strShownName still holds the
        // earlier name when a choice from the list has already replaced the text; OnTemplateChosen
        // needs it.
        if (QLineEdit* edit = m_pDesignName->lineEdit())
            connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_strShownName = text; });
    }
}

bool CFieldDesignDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Keeps the default entries from running CheckEntry before the dialog is set up.
    m_bFilling = true;
    if (m_pType)
        m_pType->setCurrentIndex(FIELD_TYPE_TEXT);
    SetDlgItemText(IDC_FIELD_NAME, LoadResourceString(IDS_FIRST_FIELD_NAME));
    SetDlgItemText(IDC_FIELD_SIZE, QStringLiteral("80"));
    CheckDlgButton(IDC_INDEXED, 1);
    m_bFilling = false;
    m_nIndexed = 0;
    // These need a field, and the design starts empty.
    for (int id : {int(IDOK), IDC_TAKE_OUT, IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_SAVE})
        EnableDlgItem(id, false);
    FillTemplateList();
    SetDlgItemText(IDC_INDEX_COUNT, FormatString(IDS_INDEXED_FIELD_COUNT, m_nIndexed));
    if (m_pName) {
        m_pName->setFocus();
        m_pName->selectAll();
    }
    return false;
}

// The position of an entry in the type box is its FIELD_TYPE_ value, so the entries must stand in
// the order of those constants.
QStringList CFieldDesignDlg::TypeTexts() const
{
    QStringList texts;
    if (m_pType)
        for (int i = 0; i < m_pType->count(); ++i)
            texts << m_pType->itemText(i);
    return texts;
}

// The row equals the field's index in m_design because RefillList adds the lines in design order;
// -1 means no field is selected.
int CFieldDesignDlg::SelectedField() const
{
    return m_pFields ? m_pFields->currentRow() : -1;
}

void CFieldDesignDlg::SelectField(int index)
{
    if (!m_pFields)
        return;
    // The earlier state is put back rather than false, because the call may come from code that is
    // itself filling. Without the guard, the row change would run OnListSelection, which
    // overwrites the name being typed.
    const bool filling = m_bFilling;
    m_bFilling = true;
    m_pFields->setCurrentRow(index);
    if (index < 0)
        m_pFields->clearSelection();
    m_bFilling = filling;
}

// A select of -1, as after the last field has gone, leaves nothing selected.
void CFieldDesignDlg::RefillList(int select)
{
    if (!m_pFields)
        return;
    const bool filling = m_bFilling;
    m_bFilling = true;
    m_pFields->setUpdatesEnabled(false);
    m_pFields->clear();
    const QStringList texts = TypeTexts();
    for (int i = 0; i < m_design.GetCount(); ++i)
        m_pFields->addItem(m_design.ListLine(i, texts));
    m_pFields->setUpdatesEnabled(true);
    m_bFilling = filling;
    SelectField(select);
}

// ---- the entry checks ---------------------------------------------------------------------------

void CFieldDesignDlg::CheckEntry()
{
    // Compared in its final form: typing "date" finds an existing "_Date_".
    const QString name = CFieldDesign::CheckedName(GetDlgItemText(IDC_FIELD_NAME));
    const int count = m_design.GetCount();
    const int same = m_design.Find(name);
    bool acceptable = !name.isEmpty() && same < 0;
    // Shows the field that already has this name, or clears the selection when there is none.
    SelectField(same);
    if (m_pType && m_pType->currentIndex() == FIELD_TYPE_TEXT) {
        // An empty size or one that is not a number leaves ok false, so the entry is not
        // acceptable.
        bool ok = false;
        const int size = GetDlgItemText(IDC_FIELD_SIZE).toInt(&ok);
        // A text column of size 0 cannot be created on every engine.
        acceptable = acceptable && ok && size >= 1 && size <= FIELD_TEXT_MAX_SIZE;
    }
    EnableDlgItem(IDC_ADD, count < FIELD_DESIGN_MAX_FIELDS);
    if (count >= FIELD_DESIGN_MAX_FIELDS)
        acceptable = false;
    // An entry that could be added as a new field is no field of the design yet, so there is
    // nothing to take out.
    EnableDlgItem(IDC_TAKE_OUT, !acceptable);
    EnableDlgItem(IDC_SAVE, !GetDlgItemText(IDC_DESIGN_NAME).isEmpty() && count > 0);
    m_nIndexed = m_design.CountIndexed();
    SetDlgItemText(IDC_INDEX_COUNT, FormatString(IDS_INDEXED_FIELD_COUNT, m_nIndexed));
    // Only while the name is being typed; otherwise the move buttons are left as OnListSelection
    // set them.
    if (m_pName && m_pName->hasFocus()) {
        EnableDlgItem(IDC_MOVE_DOWN, !acceptable);
        EnableDlgItem(IDC_MOVE_UP, !acceptable);
        // A new name gets the indexed box ticked again while fewer than ten fields are indexed.
        if (m_nIndexed < FIELD_INDEX_HINT && same < 0)
            CheckDlgButton(IDC_INDEXED, 1);
    }
    EnableDlgItem(IDOK, count > 0);
}

void CFieldDesignDlg::OnTypeChange()
{
    // Size belongs to text alone, and a yes/no field is never indexed. CheckEntry follows because
    // the size counts toward an acceptable entry for text only.
    const int type = m_pType ? m_pType->currentIndex() : FIELD_TYPE_TEXT;
    EnableDlgItem(IDC_FIELD_SIZE, type == FIELD_TYPE_TEXT);
    EnableDlgItem(IDC_INDEXED, type != FIELD_TYPE_BIT);
    CheckEntry();
}

// ---- adding, taking out, moving -----------------------------------------------------------------

void CFieldDesignDlg::OnAdd()
{
    // Tests the design before the new field is added: 62 text fields of 255 come to 16120, so the
    // next one asks. The flag is set before the answer is known and is shared with LoadTemplate,
    // so one warning is given in all; after a No, the next Add goes ahead.
    if (m_design.m_nRowSize > FIELD_ROW_WARN_ADD && !m_bWarned) {
        m_bWarned = true;
        if (MessageBoxId(IDS_ROW_TOO_LARGE_ADD, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    QString name = GetDlgItemText(IDC_FIELD_NAME).left(FIELD_NAME_MAX_LENGTH);
    if (name.isEmpty() || m_design.GetCount() >= FIELD_DESIGN_MAX_FIELDS)
        return;
    // The name is made what it will be before it is compared: two fields that both become
    // "_date_" would make the table fail.
    bool wrapped = false;
    const QString checked = CFieldDesign::CheckedName(name, &wrapped);
    // A name already in the design adds nothing; the code then goes on to propose the next name.
    if (m_design.Find(checked) < 0) {
        if (wrapped)
            MessageBoxId(IDS_RESERVED_FIELD_NAME, MB_OK | MB_ICONINFORMATION, name);
        // No choice in the box is -1 and is taken as text.
        const int type = m_pType ? std::max(0, m_pType->currentIndex()) : FIELD_TYPE_TEXT;
        const int size = type == FIELD_TYPE_TEXT ? GetDlgItemText(IDC_FIELD_SIZE).toInt() : 0;
        const bool indexed = type != FIELD_TYPE_BIT && IsDlgButtonChecked(IDC_INDEXED);
        m_design.Append(checked, type, size, indexed);
        m_nIndexed = m_design.CountIndexed();
        RefillList(m_design.GetCount() - 1);
        m_bFilling = true;
        SetDlgItemText(IDC_FIELD_NAME, QString());
        m_bFilling = false;
        // The whole design is checked, with any reason shown to the user. On failure the new field
        // is taken out again and TakeOut puts its values back into the entry boxes, so a text size
        // of 0 can be corrected there.
        if (!BuildColumnsSql()) {
            TakeOut(m_design.GetCount() - 1);
            return;
        }
    }
    ProposeNextName();
    m_bModified = true;
    if (m_nIndexed < FIELD_INDEX_HINT)
        CheckDlgButton(IDC_INDEXED, 1);
    EnableDlgItem(IDOK, true);
    CheckEntry();
    // CheckEntry has just moved the selection to match the proposed name, so the last field is
    // selected again after it.
    SelectField(m_design.GetCount() - 1);
}

void CFieldDesignDlg::ProposeNextName()
{
    // The guard holds back CheckEntry, so callers bring the buttons up to date themselves. The
    // text is selected so that typing replaces the proposal.
    m_bFilling = true;
    SetDlgItemText(IDC_FIELD_NAME, m_design.ProposeName(LoadResourceString(IDS_PROPOSED_FIELD_NAME)));
    m_bFilling = false;
    if (m_pName) {
        m_pName->selectAll();
        m_pName->setFocus();
    }
}

void CFieldDesignDlg::TakeOut(int index)
{
    if (index < 0 || index >= m_design.GetCount())
        return;
    // The field's values go to the entry boxes before RemoveAt, after which this index belongs to
    // the next field or to none.
    m_bFilling = true;
    SetDlgItemText(IDC_FIELD_NAME, m_design.m_names[index]);
    if (m_pName)
        m_pName->setCursorPosition(int(m_pName->text().size()));
    if (m_pType)
        m_pType->setCurrentIndex(m_design.m_types[index]);
    CheckDlgButton(IDC_INDEXED, m_design.m_indexed[index] ? 1 : 0);
    if (m_design.m_types[index] == FIELD_TYPE_TEXT)
        SetDlgItemText(IDC_FIELD_SIZE, QString::number(m_design.m_sizes[index]));
    m_bFilling = false;
    m_design.RemoveAt(index);
    // Selects the field that moved into the gap, or the new last one: taking out index 2 of three
    // selects 1, and taking out the only field gives -1.
    RefillList(std::min(index, m_design.GetCount() - 1));
    m_bModified = true;
    // The type was set under the guard, so OnTypeChange did not run and the size box is switched
    // here.
    EnableDlgItem(IDC_FIELD_SIZE, m_pType && m_pType->currentIndex() == FIELD_TYPE_TEXT);
    // The name is now that of the removed field, so CheckEntry clears the selection unless another
    // field has it. OnListSelection then turns the move and take-out buttons off and leaves the
    // entry boxes alone, ready for the field to be added again.
    CheckEntry();
    OnListSelection();
}

void CFieldDesignDlg::OnTakeOut()
{
    TakeOut(SelectedField());
}

void CFieldDesignDlg::OnMoveUp()
{
    const int index = SelectedField();
    // Covers both no selection and the first field.
    if (index < 1)
        return;
    m_design.Swap(index, index - 1);
    RefillList(index - 1);
    m_bModified = true;
    // RefillList selects under the guard, so the buttons are updated by an explicit call; the
    // selection has followed the field.
    OnListSelection();
}

void CFieldDesignDlg::OnMoveDown()
{
    const int index = SelectedField();
    if (index < 0 || index + 1 >= m_design.GetCount())
        return;
    m_design.Swap(index, index + 1);
    RefillList(index + 1);
    m_bModified = true;
    OnListSelection();
}

void CFieldDesignDlg::OnIndexedClicked()
{
    // With no field selected the box is merely part of the next entry, which OnAdd reads.
    const int index = SelectedField();
    if (index < 0)
        return;
    m_design.SetIndexed(index, IsDlgButtonChecked(IDC_INDEXED));
    // Rewrites the one line in place, which keeps the selection.
    if (m_pFields && m_pFields->item(index))
        m_pFields->item(index)->setText(m_design.ListLine(index, TypeTexts()));
    m_nIndexed = m_design.CountIndexed();
    SetDlgItemText(IDC_INDEX_COUNT, FormatString(IDS_INDEXED_FIELD_COUNT, m_nIndexed));
    m_bModified = true;
}

void CFieldDesignDlg::OnListSelection()
{
    const int count = m_design.GetCount();
    const int index = SelectedField();
    EnableDlgItem(IDOK, count > 0);
    EnableDlgItem(IDC_MOVE_UP, count > 1 && index > 0);
    EnableDlgItem(IDC_MOVE_DOWN, count > 1 && index >= 0 && index < count - 1);
    EnableDlgItem(IDC_TAKE_OUT, index >= 0);
    // Without a selection the entry boxes keep what the user typed.
    if (index < 0 || index >= count)
        return;
    // Only the indexed box and the name follow the selection. The guard keeps the new text from
    // starting CheckEntry, which would set the buttons anew.
    m_bFilling = true;
    CheckDlgButton(IDC_INDEXED, m_design.m_indexed[index] ? 1 : 0);
    SetDlgItemText(IDC_FIELD_NAME, m_design.m_names[index]);
    m_bFilling = false;
}

// ---- stored designs -----------------------------------------------------------------------------

void CFieldDesignDlg::FillTemplateList()
{
    // Entry i of the box must be m_stored[i], as OnTemplateChosen uses the position in one as the
    // index in the other. Both are therefore always filled together.
    m_stored = m_pProfile ? CFieldDesign::ReadStoredDesigns(*m_pProfile) : std::vector<StoredDesign>();
    if (!m_pDesignName)
        return;
    // clear() would also lose the name in the edit field, so it is kept and put back.
    const QString text = m_pDesignName->currentText();
    m_bFilling = true;
    m_pDesignName->clear();
    for (const StoredDesign& d : m_stored)
        m_pDesignName->addItem(d.name);
    m_pDesignName->setCurrentIndex(-1);
    m_pDesignName->setEditText(text);
    m_bFilling = false;
    EnableDlgItem(IDC_SAVE, m_pProfile && !text.isEmpty() && m_design.GetCount() > 0);
    EnableDlgItem(IDC_DELETE, m_pProfile != nullptr);
}

void CFieldDesignDlg::OnTemplateChosen(int index)
{
    if (index < 0 || index >= int(m_stored.size()))
        return;
    // Copied, because FillTemplateList below replaces m_stored.
    const QString chosen = m_stored[size_t(index)].name;
    EnableDlgItem(IDC_SAVE, !chosen.isEmpty() && m_design.GetCount() > 0);
    // A changed design is saved under the name shown before this choice, so that the chosen
    // stored design is not overwritten.
    if (m_bModified && m_design.GetCount() > 0
        && MessageBoxId(IDS_SAVE_MODIFIED_DESIGN, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        const QString previous = m_strShownName.isEmpty() ? QLatin1String(DBTEMPLATE_UNNAMED) : m_strShownName;
        // Save refuses a name with a quote; such a name is passed over here without a message.
        if (!previous.contains(QLatin1Char('\'')))
            SaveDesign(previous);
    }
    m_bFilling = true;
    if (m_pDesignName)
        m_pDesignName->setEditText(chosen);
    m_bFilling = false;
    m_strShownName = chosen;
    // The save above may have added or replaced a design, so the list is read again and the chosen
    // one is looked up by name, not by its old index.
    FillTemplateList();
    for (size_t i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i].name.compare(chosen, Qt::CaseInsensitive) == 0) {
            m_bFilling = true;
            if (m_pDesignName)
                m_pDesignName->setCurrentIndex(int(i));
            m_bFilling = false;
            LoadTemplate(int(i));
            break;
        }
    }
    // Must follow LoadTemplate, which sets the flag; a design just loaded has no changes to save.
    m_bModified = false;
}

void CFieldDesignDlg::LoadTemplate(int index)
{
    if (index < 0 || index >= int(m_stored.size()))
        return;
    {
        // The inner block ends the wait cursor before the warning below can open.
        WaitCursor wait;
        m_design.LoadFieldsPart(m_stored[size_t(index)].fields);
        RefillList(m_design.GetCount() - 1);
    }
    m_nIndexed = m_design.CountIndexed();
    EnableDlgItem(IDC_ADD, m_design.GetCount() < FIELD_DESIGN_MAX_FIELDS);
    m_bModified = true;
    ProposeNextName();
    // When the design has fields, this puts the name of the last one in the name box in place of
    // the proposal; an empty design keeps the proposal.
    OnListSelection();
    SetDlgItemText(IDC_INDEX_COUNT, FormatString(IDS_INDEXED_FIELD_COUNT, m_nIndexed));
    // Far lower than the limit for adding: 19 text fields of 80 come to 1615 and warn, 18 come to
    // 1530 and do not.
    if (m_design.m_nRowSize > FIELD_ROW_WARN_LOAD && !m_bWarned) {
        m_bWarned = true;
        MessageBoxId(IDS_ROW_TOO_LARGE_LOAD, MB_OK | MB_ICONINFORMATION);
    }
}

// The flag is cleared only after a successful write, so a failed save leaves the design marked as
// changed and it is offered again.
bool CFieldDesignDlg::SaveDesign(const QString& name)
{
    if (!m_pProfile)
        return false;
    if (!m_design.Save(*m_pProfile, name)) {
        MessageBoxId(IDS_DESIGN_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION, name);
        return false;
    }
    m_bModified = false;
    return true;
}

void CFieldDesignDlg::SaveTemplate()
{
    QString name = GetDlgItemText(IDC_DESIGN_NAME);
    if (name.contains(QLatin1Char('\''))) {
        MessageBoxId(IDS_DESIGN_NAME_QUOTE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (name.isEmpty())
        name = QLatin1String(DBTEMPLATE_UNNAMED);
    m_strDesignName = name;
    if (m_design.GetCount() == 0 || !m_pProfile) {
        Beep();
        if (m_pDesignName)
            m_pDesignName->setFocus();
        return;
    }
    // Read again only on success, so that a new name appears in the list.
    if (SaveDesign(name))
        FillTemplateList();
}

void CFieldDesignDlg::DeleteTemplate()
{
    const QString name = GetDlgItemText(IDC_DESIGN_NAME);
    if (name.contains(QLatin1Char('\''))) {
        MessageBoxId(IDS_DESIGN_NAME_QUOTE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_pProfile)
        return;
    // Looked up by the text in the box, ignoring case, not by the list position. An unknown name
    // ends here without a question.
    const int slot = CFieldDesign::FindStoredSlot(*m_pProfile, name);
    if (slot < 0 || MessageBoxId(IDS_DELETE_DESIGN, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!CFieldDesign::DeleteStored(*m_pProfile, slot)) {
        MessageBoxId(IDS_DESIGN_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION, name);
        return;
    }
    m_bFilling = true;
    SetDlgItemText(IDC_DESIGN_NAME, QString());
    m_bFilling = false;
    // With no name shown, a later save on choosing another design goes under DBTEMPLATE_UNNAMED.
    m_strShownName.clear();
    FillTemplateList();
    CheckEntry();
    // The design in the dialog may no longer be stored anywhere, so OnOK offers to save it.
    m_bModified = true;
}

// ---- the result ---------------------------------------------------------------------------------

bool CFieldDesignDlg::BuildColumnsSql()
{
    QString reason;
    FieldLayout layout;
    if (!m_design.BuildColumnsSql(&layout, &reason)) {
        MessageBox(this, LoadResourceString(IDS_BUILD_COLUMNS_FAILED) + reason, QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Set only on success, so a failed build keeps the last good layout. The design name is
    // replaced too, which is why OnOK fills it in afterwards.
    m_layout = layout;
    return true;
}

void CFieldDesignDlg::OnOK()
{
    // A design that cannot be built keeps the dialog open.
    if (!BuildColumnsSql())
        return;
    const QString shown = GetDlgItemText(IDC_DESIGN_NAME);
    m_strDesignName = shown.isEmpty() ? QLatin1String(DBTEMPLATE_UNNAMED) : shown;
    if (m_bModified && m_design.GetCount() > 0 && m_pProfile && !m_strDesignName.contains(QLatin1Char('\''))) {
        // Without a name the design is stored unasked under DBTEMPLATE_UNNAMED; with one the user
        // decides. The dialog closes with IDOK even when this save fails, since the layout is
        // already built.
        if (shown.isEmpty() || MessageBoxId(IDS_SAVE_MODIFIED_DESIGN, MB_YESNO | MB_ICONQUESTION) == IDYES)
            SaveDesign(m_strDesignName);
    }
    m_layout.designName = m_strDesignName;
    EndDialog(IDOK);
}
