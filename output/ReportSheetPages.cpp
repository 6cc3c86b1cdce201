/*
 * Implements the layout, fonts and templates pages of the report settings sheet. On the first two,
 * OnInitPage fills and connects the controls, RefreshControls shows the bound variables, and the
 * handlers write a user's change through the pointers before calling NotifyChanged. The templates
 * page loads, saves and deletes named settings through the sheet's m_template and sets its buttons
 * from the typed name and the sheet's m_bChanged. Where setting a control from code would run a
 * handler again, a QSignalBlocker holds its signals back.
 */
#include "ReportSheetPages.h"

#include "ReportFieldsPage.h"

#include "app/EditCtrl.h"
#include "app/KesApp.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The first entry beginning with `text`; -1 when none.
int FindPrefix(const QComboBox* combo, const QString& text)
{
    // The order of the entries decides: in the list 1 to 10 the text "1" gives row 0, because "1"
    // stands before "10". The comparison is case-sensitive, and an empty text matches the first
    // entry.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(text))
            return i;
    return -1;
}

// Watches an edit's loss of focus.
class FocusOutFilter : public QObject {
public:
    FocusOutFilter(QObject* parent, std::function<void()> onFocusOut) : QObject(parent), m_onFocusOut(std::move(onFocusOut)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onFocusOut();
        // The filter sees the event before the edit does; false passes it on, so the edit still
        // handles its own loss of focus.
        return false;
    }

private:
    std::function<void()> m_onFocusOut;
};

}  // namespace

// ---- layout page ------------------------------------------------------------------------------

CReportLayoutPage::CReportLayoutPage() : CReportPage(302) {}

int CReportLayoutPage::ReadInches(const QString& text)
{
    double value = 0;
    const QByteArray bytes = text.toLatin1();
    // sscanf takes the leading number and ignores what follows: "8.5 in" gives 8500, "-1.25" gives
    // 1250. Empty text, "abc", "inf" and "nan" give 0.
    if (std::sscanf(bytes.constData(), "%lf", &value) != 1 || !std::isfinite(value))
        return 0;
    const double thousandths = std::round(std::fabs(value) * 1000.0);
    // Limited before the cast, since converting a double beyond the int range is undefined. "1e9"
    // thus gives 2147483647.
    return thousandths >= 2147483647.0 ? 2147483647 : int(thousandths);
}

CReportLayoutPage::MeasureResult CReportLayoutPage::ApplyMeasure(int typed, int bound, int minimum, bool fits)
{
    // Tested first, so a value that does not fit leaves the bound one alone and reports nothing,
    // whatever the minimum.
    if (!fits)
        return {bound, false};
    // Reported even if the minimum was already stored: 500 typed with a minimum of 750 gives {750,
    // true}. Any other value is reported only when it differs from the bound one.
    if (typed < minimum)
        return {minimum, true};
    return {typed, typed != bound};
}

int CReportLayoutPage::ReadLines(const QString& text)
{
    bool ok = false;
    const int lines = text.trimmed().toInt(&ok);
    // "0", "-3", "abc" and a number too big for an int all give 1. There is no upper limit: "12"
    // gives 12, though the list ends at 10.
    return ok ? std::max(1, lines) : 1;
}

CEditCtrl* CReportLayoutPage::Edit(int id) const
{
    return ControlAs<CEditCtrl>(id);
}

void CReportLayoutPage::OnInitPage()
{
    const struct {
        int id, maxLength;
    } edits[] = {{IDC_PAPER_WIDTH, 6}, {IDC_LEFT_MARGIN, 5}, {IDC_COLUMN_WIDTH, 5}, {IDC_TOP_MARGIN, 0}};
    for (const auto& e : edits) {
        auto* edit = new CEditCtrl;
        // An edit that could not take over the dialog control is still owned here and must be
        // deleted; the other measures go on working.
        if (!edit->SubclassDlgItem(e.id, Controls())) {
            delete edit;
            continue;
        }
        edit->m_nEditMode = EDIT_NUMBER;
        // A length of 0 in the table stands for no particular limit; 32767 is QLineEdit's own
        // default.
        edit->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
        // Copied because the lambda outlives the local table that e refers to. The filter is a
        // child of the edit and is deleted with it.
        const int id = e.id;
        edit->installEventFilter(new FocusOutFilter(edit, [this, id] { OnMeasureEdited(id); }));
    }
    if (auto* lines = ControlAs<QComboBox>(IDC_LINES)) {
        lines->clear();
        for (int i = 1; i <= 10; ++i)
            lines->addItem(QString::number(i));
        // A pick may also raise editTextChanged. Whichever handler runs second finds the value
        // already stored and does not notify again.
        connect(lines, &QComboBox::activated, this, [this, lines](int index) { OnLinesChanged(lines->itemText(index), true); });
        connect(lines, &QComboBox::editTextChanged, this, [this](const QString& text) { OnLinesChanged(text, false); });
    }
    RefreshControls();
}

void CReportLayoutPage::RefreshControls()
{
    const struct {
        int id;
        int* value;
    } edits[] = {{IDC_PAPER_WIDTH, m_pPaperWidth}, {IDC_LEFT_MARGIN, m_pLeftMargin}, {IDC_TOP_MARGIN, m_pTopMargin},
                 {IDC_COLUMN_WIDTH, m_pColumnWidth}};
    // Thousandths become inches with three decimals, 8500 shows as "8.500", and ReadInches rounds
    // that text back to the same 8500.
    for (const auto& e : edits)
        if (CEditCtrl* edit = Edit(e.id); edit && e.value)
            edit->setText(QString::asprintf("%.3f", *e.value * 0.001));
    if (auto* lines = ControlAs<QComboBox>(IDC_LINES); lines && m_pLines) {
        const QSignalBlocker block(lines);
        const QString text = QString::asprintf("%d", *m_pLines);
        const int index = FindPrefix(lines, text);
        // A count outside the list gives index -1, which empties the edit field, so the text is
        // set afterwards. Blocked signals keep OnLinesChanged from taking the empty text for a new
        // value.
        lines->setCurrentIndex(index);
        lines->setEditText(text);
    }
}

void CReportLayoutPage::CommitFocus()
{
    // An edit that still has the focus commits its value first.
    if (QWidget* lines = GetDlgItem(IDC_LINES))
        lines->setFocus(Qt::OtherFocusReason);
    // Moving the focus has normally run OnMeasureEdited through the filter already. This catches
    // an edit that kept the focus, for instance when the lines control does not exist.
    for (int id : {IDC_PAPER_WIDTH, IDC_LEFT_MARGIN, IDC_COLUMN_WIDTH, IDC_TOP_MARGIN})
        if (CEditCtrl* edit = Edit(id); edit && edit->hasFocus())
            OnMeasureEdited(id);
}

void CReportLayoutPage::OnMeasureEdited(int id)
{
    CEditCtrl* edit = Edit(id);
    int* bound = id == IDC_PAPER_WIDTH ? m_pPaperWidth : id == IDC_LEFT_MARGIN ? m_pLeftMargin
                 : id == IDC_COLUMN_WIDTH                  ? m_pColumnWidth
                                                             : m_pTopMargin;
    // The fit test below needs paper width, left margin and column width together, so all three
    // must be bound even when the top margin is edited.
    if (!edit || !bound || !m_pPaperWidth || !m_pLeftMargin || !m_pColumnWidth)
        return;
    const int minimum = id == IDC_PAPER_WIDTH ? kMinPaperWidth : id == IDC_LEFT_MARGIN ? kMinLeftMargin
                        : id == IDC_COLUMN_WIDTH                  ? kMinColumnWidth
                                                                    : 0;
    int typed = ReadInches(edit->text());
    bool refresh = false;
    if (id == IDC_PAPER_WIDTH && typed > kMaxPaperWidth) {
        typed = kMaxPaperWidth;
        refresh = true;
    }
    // The fit is tested with the value that would be stored, not the raw input: a column width of
    // "0.5" reads as 500 and is tested as 750. The two measures not being edited come from the
    // stored settings.
    const int candidate = std::max(typed, minimum);
    const int paper = id == IDC_PAPER_WIDTH ? candidate : *m_pPaperWidth;
    const int left = id == IDC_LEFT_MARGIN ? candidate : *m_pLeftMargin;
    const int column = id == IDC_COLUMN_WIDTH ? candidate : *m_pColumnWidth;
    // A value the store would refuse at the next opening (and then replace every setting by
    // the defaults) is not taken: the field shows the stored value again.
    const bool fits = CReportTemplate::ColumnsFit(paper, left, column);
    const MeasureResult r = ApplyMeasure(typed, *bound, minimum, fits);
    // Reloads when the stored value is not what was typed. This is separate from reporting: a
    // paper width above the maximum, with the maximum already stored, corrects the text but tells
    // the view nothing.
    refresh = refresh || !fits || typed < minimum;
    *bound = r.value;
    if (refresh)
        RefreshControls();
    if (r.report)
        NotifyChanged();
}

void CReportLayoutPage::OnLinesChanged(const QString& text, bool selected)
{
    if (!m_pLines)
        return;
    const int lines = ReadLines(text);
    if (!selected)
        if (auto* combo = ControlAs<QComboBox>(IDC_LINES)) {
            // Selects the row that matches the typed text, or none. setCurrentIndex rewrites the
            // edit field, so the typed text is saved and put back; an emptied field stays empty
            // while 1 is stored, and the user can go on typing.
            const int exact = combo->findText(text, Qt::MatchExactly);
            const QSignalBlocker block(combo);
            const QString typed = combo->currentText();
            combo->setCurrentIndex(exact);
            combo->setEditText(typed);
        }
    if (lines == *m_pLines)
        return;
    *m_pLines = lines;
    NotifyChanged();
}

// ---- fonts page -------------------------------------------------------------------------------

CReportFontsPage::CReportFontsPage() : CReportPage(303) {}

void CReportFontsPage::OnInitPage()
{
    const struct {
        int id;
        std::initializer_list<int> sizes;
    } lists[] = {{IDC_TITLE_SIZE, {12, 14, 16, 18, 20, 22, 24}},
                 {IDC_COL_SIZE, {8, 10, 12, 14, 16, 18}},
                 {IDC_DATA_SIZE, {8, 10, 12, 14, 16, 18}},
                 {IDC_HF_SIZE, {6, 8, 10, 12}}};
    for (const auto& l : lists)
        if (auto* combo = ControlAs<QComboBox>(l.id)) {
            // Cleared first so that a second initialisation does not double the entries.
            combo->clear();
            for (int size : l.sizes)
                combo->addItem(QString::number(size));
            const int id = l.id;
            // activated comes from a user's choice and not from setCurrentIndex, so
            // RefreshControls needs no signal blocker on this page.
            connect(combo, &QComboBox::activated, this, [this, id] { OnSizeChosen(id); });
        }
    if (auto* face = ControlAs<QComboBox>(IDC_FACE)) {
        // The faces fontconfig offers: the ones the report prints with, printer or none.
        face->clear();
        face->addItems(QFontDatabase::families());
        connect(face, &QComboBox::activated, this, [this] { OnFaceChosen(); });
    }
    RefreshControls();
}

void CReportFontsPage::RefreshControls()
{
    const struct {
        int id;
        int* value;
    } sizes[] = {{IDC_TITLE_SIZE, m_pTitleSize}, {IDC_COL_SIZE, m_pColSize}, {IDC_DATA_SIZE, m_pDataSize}, {IDC_HF_SIZE, m_pHFSize}};
    // A size missing from the list, such as 11, leaves the box without a selection; the bound
    // value stays until the user picks another.
    for (const auto& s : sizes)
        if (auto* combo = ControlAs<QComboBox>(s.id); combo && s.value)
            combo->setCurrentIndex(FindPrefix(combo, QString::asprintf("%d", *s.value)));
    if (auto* face = ControlAs<QComboBox>(IDC_FACE); face && m_pFont) {
        int index = FindPrefix(face, *m_pFont);
        // A face the system lacks (a template from elsewhere) is still shown.
        if (index < 0 && !m_pFont->isEmpty()) {
            face->insertItem(0, *m_pFont);
            index = 0;
        }
        face->setCurrentIndex(index);
    }
}

void CReportFontsPage::OnSizeChosen(int id)
{
    auto* combo = ControlAs<QComboBox>(id);
    int* bound = id == IDC_TITLE_SIZE ? m_pTitleSize : id == IDC_COL_SIZE ? m_pColSize : id == IDC_DATA_SIZE ? m_pDataSize : m_pHFSize;
    // Without a selection the text could be empty, and toInt would store a size of 0.
    if (!combo || !bound || combo->currentIndex() < 0)
        return;
    *bound = combo->currentText().toInt();
    NotifyChanged();
}

void CReportFontsPage::OnFaceChosen()
{
    auto* face = ControlAs<QComboBox>(IDC_FACE);
    if (!face || !m_pFont || face->currentIndex() < 0)
        return;
    *m_pFont = face->currentText();
    NotifyChanged();
}

// ---- templates page ---------------------------------------------------------------------------

CReportTemplatesPage::CReportTemplatesPage() : CReportPage(304) {}

QComboBox* CReportTemplatesPage::Combo() const
{
    return ControlAs<QComboBox>(IDC_NAME);
}

int CReportTemplatesPage::FindName(const QString& name) const
{
    QComboBox* combo = Combo();
    // Without a combo box the loop does not run and the name counts as not found. Case is ignored,
    // so "Monthly" and "monthly" are the same template to the buttons and the list.
    for (int i = 0; combo && i < combo->count(); ++i)
        if (combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void CReportTemplatesPage::OnInitPage()
{
    QComboBox* combo = Combo();
    if (!combo)
        return;
    {
        const QSignalBlocker block(combo);
        combo->clear();
        if (ReportSheet())
            ReportSheet()->m_template.EnumTemplates(combo);
        // QComboBox selects the first entry by itself when an empty list is filled. Clearing index
        // and text keeps that template from looking loaded.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    EnableButton(IDC_SAVE, false);
    EnableButton(IDC_DELETE, false);
    connect(combo, &QComboBox::activated, this, [this](int index) { OnSelectTemplate(index); });
    connect(combo, &QComboBox::editTextChanged, this, [this] { UpdateTemplateButtons(); });
    OnCommand(IDC_SAVE, [this] { OnSaveTemplate(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteTemplate(); });
}

void CReportTemplatesPage::EnableButton(int id, bool on)
{
    if (QWidget* button = GetDlgItem(id))
        button->setEnabled(on);
}

void CReportTemplatesPage::RefreshControls()
{
    if (QComboBox* combo = Combo()) {
        const QSignalBlocker block(combo);
        // Puts back the name last recorded and drops one typed but not used. As the signal is
        // blocked, the buttons are updated by hand below.
        combo->setEditText(m_strCurrent);
    }
    UpdateTemplateButtons();
}

bool CReportTemplatesPage::OnSetActive()
{
    // Unlike the base, reloads on each activation: edits on the other pages set the sheet's
    // m_bChanged, which Save depends on, without marking this page stale.
    RefreshControls();
    m_bRefresh = false;
    return true;
}

void CReportTemplatesPage::UpdateTemplateButtons()
{
    QComboBox* combo = Combo();
    auto* save = ControlAs<QPushButton>(IDC_SAVE);
    if (!combo || !save)
        return;
    const QString text = combo->currentText();
    // An unknown name can be saved as new unless it is empty, but not deleted. A known one can be
    // deleted, and saved again only if the settings have changed.
    if (FindName(text) < 0) {
        EnableButton(IDC_DELETE, false);
        save->setEnabled(!text.isEmpty());
        save->setText(LoadKesString(IDS_REPORT_SAVE_NEW));
        return;
    }
    EnableButton(IDC_DELETE, true);
    save->setText(LoadKesString(IDS_REPORT_SAVE_EXISTING));
    save->setEnabled(ReportSheet() && ReportSheet()->m_bChanged);
}

void CReportTemplatesPage::OnSelectTemplate(int index)
{
    QComboBox* combo = Combo();
    if (!combo || index < 0 || !ReportSheet())
        return;
    const QString name = combo->itemText(index);
    // Replaces the report variables and marks the other four pages stale, so they show the loaded
    // values when next activated.
    ReportSheet()->LoadNamedTemplate(name);
    NotifyChanged();
    // Cleared after NotifyChanged, which sets it, and before UpdateTemplateButtons, which reads
    // it; the settings now equal the loaded template.
    ReportSheet()->m_bChanged = false;
    UpdateTemplateButtons();
    m_strCurrent = name;
    EnableButton(IDC_DELETE, true);
    EnableButton(IDC_SAVE, false);
}

void CReportTemplatesPage::OnSaveTemplate()
{
    QComboBox* combo = Combo();
    if (!combo || !ReportSheet())
        return;
    const QString name = combo->currentText();
    // Any result but 1 counts as a failure and leaves list, buttons and the changed flag
    // untouched.
    if (ReportSheet()->m_template.SaveTemplate(name) != 1)
        return;
    // A name already listed, in any case, gets no second entry. For a new one the blocked signals
    // keep UpdateTemplateButtons from running while m_bChanged still has its old value.
    if (FindName(name) < 0) {
        const QSignalBlocker block(combo);
        combo->addItem(name);
        combo->setEditText(name);
        m_strCurrent = name;
    }
    EnableButton(IDC_SAVE, false);
    EnableButton(IDC_DELETE, true);
    ReportSheet()->m_bChanged = false;
    // Saving tidies the column list.
    ReportSheet()->m_pFieldsPage->m_bRefresh = true;
}

void CReportTemplatesPage::OnDeleteTemplate()
{
    QComboBox* combo = Combo();
    if (!combo || !ReportSheet())
        return;
    const QString name = combo->currentText();
    // 0 means that nothing was deleted, so the entry stays in the list.
    if (ReportSheet()->m_template.DeleteTemplate(name) == 0)
        return;
    // Held to the end of the method: the edits below would otherwise run UpdateTemplateButtons
    // halfway through, so the buttons are set directly.
    const QSignalBlocker block(combo);
    if (const int index = FindName(name); index >= 0)
        combo->removeItem(index);
    m_strCurrent.clear();
    // Removing the current row makes QComboBox choose a neighbour; this drops that choice so that
    // no other template appears selected.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    EnableButton(IDC_SAVE, false);
    EnableButton(IDC_DELETE, false);
    ReportSheet()->m_bChanged = false;
}
