// The Info Sheet form: its controls, loading, laying out, collecting and saving one record.

#include "RecView.h"

#include "RecFrame.h"
#include "SheetEdits.h"
#include "RecordThumbWnd.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "app/MainFrm.h"
#include "database/KeywordOperations.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/Beep.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

using namespace platform::framework;

std::function<int(CRecView*, int)> CRecView::s_askRecordNumber;

namespace {

// Puts `widget` in the place of template control `id`, or makes it a plain child of the form
// when the template lacks it.
template <class T>
T* TakeControl(DialogBuilder& controls, int id, T* widget)
{
    // Without the template control the widget is deleted and null comes back, so the caller must
    // not use its own pointer again and makes a child of the form instead.
    if (controls.Control(id)) {
        controls.ReplaceControl(id, widget);
        return widget;
    }
    delete widget;
    return nullptr;
}

QString RecordSql(std::int32_t id)
{
    return QString::asprintf("SELECT * FROM KesData WHERE ID = %ld", long(id));
}

}  // namespace

CRecView::CRecView() : FormView(IDD_INFO_SHEET)
{
    DialogBuilder& controls = Controls();
    m_pKeywordEntry = TakeControl(controls, IDC_KEYWORD_ENTRY, new CKeywordEntryEdit(this));
    if (!m_pKeywordEntry)
        m_pKeywordEntry = new CKeywordEntryEdit(this, this);
    m_pScrollBar = TakeControl(controls, IDC_FIELD_SCROLL, new QScrollBar(Qt::Vertical));
    if (!m_pScrollBar)
        m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pKeywordList = controls.ControlAs<QListWidget>(IDC_KEYWORD_LIST);
    if (!m_pKeywordList)
        m_pKeywordList = new QListWidget(this);
    m_pThumbStatic = controls.Control(IDC_SHEET_THUMB_FRAME);
    if (!m_pThumbStatic)
        m_pThumbStatic = new QFrame(this);
    // The form places every control itself (Layout).
    DetachLayout();
    m_pKeywordList->setSortingEnabled(true);
    m_pKeywordList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pScrollBar->hide();
    m_pScrollBar->setTracking(true);
    connect(m_pScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) { OnVScroll(action); });

    connect(m_pKeywordEntry, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The first keyword that begins with the typed text, ignoring case; none: no selection.
        m_bSelecting = true;
        // The row is selected under m_bSelecting, because the handler below would otherwise
        // replace the typed text: after "bi" the entry would jump to the whole keyword "birds".
        m_pKeywordList->clearSelection();
        m_pKeywordList->setCurrentRow(-1);
        if (!text.isEmpty())
            for (int i = 0; i < m_pKeywordList->count(); ++i)
                if (m_pKeywordList->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                    m_pKeywordList->setCurrentRow(i);
                    break;
                }
        m_bSelecting = false;
    });
    connect(m_pKeywordList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_bSelecting || row < 0)
            return;
        // setText does not emit textEdited, so a click in the list does not start the search
        // above.
        m_pKeywordEntry->setText(m_pKeywordList->item(row)->text());
    });

    setAcceptDrops(true);
    RegisterCommands();
    // GoToRecord walks this list to find a sheet that already shows a record; the destructor takes
    // the entry out again, so no pointer to a destroyed sheet stays behind.
    theApp.m_infoSheetViews.push_back(this);
}

CRecView::~CRecView()
{
    theApp.m_infoSheetViews.remove(this);
}

CKesDoc* CRecView::GetDocument() const
{
    return dynamic_cast<CKesDoc*>(FormView::GetDocument());
}

CRecFrame* CRecView::GetRecFrame() const
{
    return dynamic_cast<CRecFrame*>(GetParentFrame());
}

int CRecView::GetRecordIndex() const
{
    CKesDoc* doc = GetDocument();
    return doc && m_nRecordID > 0 ? doc->m_mainSet.FindID(m_nRecordID) : -1;
}

bool CRecView::CanUpdate() const
{
    CKesDoc* doc = GetDocument();
    return doc && doc->m_mainSet.IsOpen() && doc->m_mainSet.CanUpdate();
}

// Tells whether the window may go: true after a save that succeeded or had nothing to do, and also
// when the record can no longer be reached. Clearing m_bSave in that case makes a later
// SaveRecord, such as the one from CRecFrame::OnDestroy, return at once instead of reporting the
// same loss again.
bool CRecView::SaveRecordWindow()
{
    if (SaveRecord())
        return true;
    // A record that is gone cannot take the edits (the user was told once); anything else keeps
    // the window open with the user's values.
    if (m_bRecordGone)
        m_bSave = false;
    return m_bRecordGone;
}

// ---- opening ------------------------------------------------------------------------------------

void CRecView::OnInitialUpdate()
{
    // Builds the sheet with blank fields and leaves their contents to the first paint. The
    // controls come first, then the row table, then the blank load, because Layout returns at once
    // while there are no edits or rows. An exception on the way closes the frame.
    WaitCursor wait;
    CKesDoc* doc = GetDocument();
    ChildFrame* frame = GetParentFrame();
    if (!doc) {
        if (frame)
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    m_nRecordID = doc->m_nWindowRecord;
    FormView::OnInitialUpdate();
    try {
        CreateFieldControls();
        m_pThumbWnd->m_nRecordID = m_nRecordID;
        BuildFieldRows();
        LoadRecord(true);
        if (!m_edits.empty())
            m_edits.front()->setFocus();
        Layout(std::max(width(), 1), std::max(height(), 1), true);
        if (CRecFrame* rec = GetRecFrame())
            rec->m_nRecordID = m_nRecordID;
        m_bDeferredLoad = true;
        if (!theApp.m_bDarkBackground || theApp.m_nColorDepth < 15)
            m_brBackground = QBrush(palette().color(QPalette::Window));
        if (theApp.m_bDarkBackground)
            theApp.ApplyCtlColorsToChildren(this);
        if (!m_edits.empty())
            m_crEditText = m_edits.front()->palette().color(QPalette::Text);
        FillRows();
    } catch (...) {
        LogPrintf("Info Sheet of record %ld not opened\n", long(m_nRecordID));
        if (frame)
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
}

// Makes one label and one edit for each column, but they stand for rows on the screen, not for
// columns: edit i shows whatever field FillRows assigns to visible row i. A second call does
// nothing.
void CRecView::CreateFieldControls()
{
    CKesDoc* doc = GetDocument();
    if (!doc || !m_edits.empty())
        return;
    const int n = doc->m_mainSet.GetColumnCount();
    for (int i = 0; i < n; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(IDC_FIELD_LABEL + i));
        label->hide();
        auto* edit = new CSheetFieldEdit(this, this);
        edit->setObjectName(QString::number(IDC_FIELD_EDIT + i));
        edit->m_nEditMode = EDIT_ANY;
        edit->setFrame(true);
        edit->hide();
        m_labels.push_back(label);
        m_edits.push_back(edit);
    }
    m_pLongText = new CLongTextEdit(this);
    m_pLongText->setObjectName(QString::number(IDC_LONG_TEXT));
    m_pLongText->SetEditMode(CanUpdate() ? EDIT_ANY : EDIT_NOTYPING);
    m_pThumbWnd = new CRecordThumbWnd(m_pThumbStatic);
    m_pThumbWnd->Create(m_pThumbStatic, true, false);
    m_pThumbWnd->m_pTarget = this;
}

void CRecView::BuildFieldRows()
{
    m_fieldRows.clear();
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    const CKesSet& set = doc->m_mainSet;
    // Row numbers are positions in this table and field numbers are columns of the main set. With
    // columns 0 to 4 and column 2 hidden, the table is 1, 3, 4, so row 1 is field 3. Column 0 is
    // left out.
    for (int i = 1; i < set.GetColumnCount(); ++i)
        if (const CColumnInfo* column = set.Column(i); column && !column->m_bHidden)
            m_fieldRows.push_back(i);
    m_nScrollMax = std::max(0, std::min(m_nScrollMax, int(m_fieldRows.size()) - 1));
    m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nScrollMax);
}

// Drives the opening in steps: a paint with m_bDeferredLoad set queues the load, and the paint
// that follows the load gives the thumbnail window its document. The load itself runs from the
// event loop, not inside the paint event.
void CRecView::paintEvent(QPaintEvent* event)
{
    if (m_bDeferredLoad) {
        // Once the window is on the screen; the flag stays until the record is read.
        QTimer::singleShot(0, this, [this] { CompleteDeferredLoad(); });
    } else if (m_bSecondPaint) {
        m_bSecondPaint = false;
        if (m_pThumbWnd) {
            m_pThumbWnd->m_pDoc = GetDocument();
            m_pThumbWnd->update();
        }
    }
    if (m_brBackground.style() != Qt::NoBrush) {
        QPainter dc(this);
        dc.fillRect(rect(), m_brBackground);
    }
    FormView::paintEvent(event);
}

void CRecView::CompleteDeferredLoad()
{
    // Several paints may each have queued a call before the first one runs; the flag lets one of
    // them load.
    if (!m_bDeferredLoad)
        return;
    LoadRecord(false);
    m_bDeferredLoad = false;
    m_bSecondPaint = true;
    update();
}

// ---- loading ------------------------------------------------------------------------------------

void CRecView::LoadRecord(bool blank)
{
    // Reads the record into m_fieldTexts and shows it, or with blank set shows empty texts. The
    // marks of changed fields are dropped first, so a caller with edits to keep must call
    // SaveRecord beforehand.
    CKesDoc* doc = GetDocument();
    if (!doc || m_nRecordID < 1)
        return;
    if (!blank)
        m_bDeferredLoad = false;
    m_bFieldsChanged = false;
    m_changedFields.clear();
    m_bOverwriteAll = false;
    m_bRecordGone = false;
    CKesSet& main = doc->m_mainSet;
    try {
        CKesSet snapshot(doc->GetRootDatabase());
        const bool opened = snapshot.Open(platform::odbc::OpenType::Snapshot, RecordSql(m_nRecordID), platform::odbc::kReadOnly) &&
                            snapshot.MoveToID(m_nRecordID);
        if (!blank && !main.MoveToID(m_nRecordID))
            return;
        // OnUpdate compares this stamp to tell whether the record was changed since it was read.
        const int stamp = opened ? snapshot.FindColumn(QStringLiteral("RecModTime")) : -1;
        m_strModStamp = stamp >= 0 ? snapshot.GetFieldText(stamp) : QString();
        BuildFieldRows();
        m_fieldTexts = QStringList();
        // One entry per column, hidden ones included, so that a field number can index the list
        // directly.
        for (int i = 0; i < main.GetColumnCount(); ++i)
            m_fieldTexts.append(QString());
        if (!blank && opened)
            for (int field : m_fieldRows) {
                // Looked up by name, since the position of a column in the snapshot need not be
                // its number in the main set.
                const int column = snapshot.FindColumn(main.Column(field)->m_strName);
                if (column >= 0)
                    m_fieldTexts[field] = snapshot.GetFieldText(column);
            }
        // The state to compare with at saving: a field typed in and typed back is not written.
        m_loadedTexts = m_fieldTexts;
        if (!blank && m_pLongText) {
            // The whole text, in characters: nothing is cut, whatever its length.
            QString text;
            if (!snapshot.ReadLongText(m_nRecordID, 0, text))
                text.clear();
            m_pLongText->setPlainText(text);
            m_pLongText->SetModified(false);
        }
        m_pKeywordEntry->clear();
        FillRows();
        if (!blank) {
            FillRecordKeywordList(main, m_pKeywordList, m_nRecordID);
            main.MoveToID(m_nRecordID);
        }
        if (snapshot.IsOpen())
            snapshot.Close();
    } catch (const std::exception& e) {
        LogPrintf("Info Sheet: record %ld not read: %s\n", long(m_nRecordID), e.what());
    } catch (...) {
        LogPrintf("Info Sheet: record %ld not read\n", long(m_nRecordID));
    }
}

void CRecView::ApplyFieldColours(CSheetFieldEdit* edit)
{
    // An edit is used for different fields as the rows scroll, so the colour is set in both
    // directions. Without the second branch a box that had shown a read-only field would keep its
    // blue or cyan text for the next field.
    QPalette colours = edit->palette();
    if (edit->m_nEditMode == EDIT_NOTYPING)
        colours.setColor(QPalette::Text, theApp.m_bDarkBackground ? QColor(128, 255, 255) : QColor(0, 0, 255));
    else if (m_crEditText.isValid())
        colours.setColor(QPalette::Text, m_crEditText);
    edit->setPalette(colours);
}

// Overwrites the visible edits from m_fieldTexts. What the user typed must have gone there before,
// by KeepRowTexts or CollectEdits, or it is lost.
void CRecView::FillRows()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    const CKesSet& set = doc->m_mainSet;
    const bool writable = CanUpdate();
    for (int i = 0; i < m_nVisibleRows && i < int(m_edits.size()); ++i) {
        const int row = m_nScrollPos + i;
        if (row >= m_fieldRows.size())
            break;
        const int field = m_fieldRows[row];
        const CColumnInfo* column = set.Column(field);
        m_labels[size_t(i)]->setText(column && !column->m_strLabel.isEmpty() ? column->m_strLabel : column ? column->m_strName : QString());
        CSheetFieldEdit* edit = m_edits[size_t(i)];
        int mode = EDIT_ANY;
        // The order matters: a system column that is also a date or a number must stay read-only.
        if (!writable || set.IsSystemColumn(field))
            mode = EDIT_NOTYPING;
        else if (set.IsDateColumn(field))
            mode = EDIT_DATE;
        else if (set.IsNumericColumn(field))
            mode = EDIT_NUMBER;
        edit->m_nEditMode = mode;
        const QString& text = field < m_fieldTexts.size() ? m_fieldTexts[field] : QString();
        // The limit binds typing; a longer stored value is shown whole.
        edit->setMaxLength(std::max<int>(kSheetTextLimit, int(text.size())));
        // Set after the limit, because QLineEdit cuts a text that is longer than its maximum
        // length.
        edit->setText(text);
        edit->setReadOnly(mode == EDIT_NOTYPING);
        edit->setCursorPosition(0);
        edit->setModified(false);
        ApplyFieldColours(edit);
    }
}

bool CRecView::ShowRows(int first)
{
    // The visible values are checked and kept before the boxes are given other fields; one that is
    // not valid stops the scroll.
    if (!CollectEdits())
        return false;
    m_nScrollPos = std::clamp(first, 0, m_nScrollMax);
    FillRows();
    m_pScrollBar->setValue(m_nScrollPos);
    update();
    return true;
}

void CRecView::OnVScroll(int action)
{
    // One row of the old page stays in view: with 5 visible rows a page step moves 4.
    const int page = std::max(m_nVisibleRows - 1, 1);
    int target = m_nScrollPos;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: target -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: target += 1; break;
    case QAbstractSlider::SliderPageStepSub: target -= page; break;
    case QAbstractSlider::SliderPageStepAdd: target += page; break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = m_nScrollMax; break;
    case QAbstractSlider::SliderMove: target = m_pScrollBar->sliderPosition(); break;
    default: return;
    }
    target = std::clamp(target, 0, m_nScrollMax);
    if (target != m_nScrollPos)
        ShowRows(target);  // refused while a value is not valid: the rows stay
    // The bar applies its own step after this; the box then goes where the rows are.
    QTimer::singleShot(0, this, [this] { m_pScrollBar->setValue(m_nScrollPos); });
}

// ---- layout -------------------------------------------------------------------------------------

void CRecView::resizeEvent(QResizeEvent* event)
{
    FormView::resizeEvent(event);
    if (!isMinimized() && width() > 0)
        Layout(width(), height(), false);
}

// Places everything by hand for a client area of cx by cy. The thumbnail side s sets the frame:
// fields at the top left, the thumbnail at the top right, the long text and the keywords below.
// Row count, scroll range and label width follow from s, the font and the field table, and
// FillRows then puts the texts into the rows. With noRedraw the caller's updates setting is left
// alone.
void CRecView::Layout(int cx, int cy, bool noRedraw)
{
    CKesDoc* doc = GetDocument();
    if (!doc || m_fieldRows.isEmpty() || !m_pScrollBar || m_edits.empty())
        return;
    if (cx == m_nLastCx && cy == m_nLastCy)
        return;
    m_nLastCx = cx;
    m_nLastCy = cy;
    // Hiding or disabling a box takes its focus away, so the focus is given back at the end if the
    // box is still in use.
    QWidget* focused = focusWidget();
    if (!noRedraw)
        setUpdatesEnabled(false);
    // What the visible rows hold is kept before rows move.
    KeepRowTexts();

    int s = theApp.m_nThumbSize + 8;
    // With a thumbnail size of 96 and a sheet of 400 by 300, s is 104, as min(100, 150) is
    // smaller. Then x is 288 and w is 272, and the long text and the keyword list both end at 292,
    // 8 pixels above the bottom.
    s = std::max(s, std::min(cx / 4, cy / 2));
    const int x = cx - s - 8;
    const int w = cx - s - 24;
    m_pLongText->setGeometry(8, s + 40, std::max(1, w), std::max(1, cy - s - 48));
    m_pKeywordEntry->setGeometry(x, s + 40, s, m_pKeywordEntry->sizeHint().height());
    m_pKeywordList->setGeometry(x, s + 64, s, std::max(1, cy - s - 72));

    const QFont* scaled = theApp.m_bScaleFont ? theApp.GetFontForSize(cx, cy) : nullptr;
    const QFont font = scaled ? *scaled : theApp.m_fontUI;
    if (font != m_font) {
        m_font = font;
        for (QWidget* w2 : {static_cast<QWidget*>(m_pThumbStatic), static_cast<QWidget*>(m_pLongText),
                            static_cast<QWidget*>(m_pKeywordList), static_cast<QWidget*>(m_pKeywordEntry)})
            w2->setFont(m_font);
        for (size_t i = 0; i < m_edits.size(); ++i) {
            m_labels[i]->setFont(m_font);
            m_edits[i]->setFont(m_font);
        }
    }
    const QFontMetrics metrics(m_font);
    const int th = metrics.height();
    const int r = th + 10;
    const int rows = int(m_fieldRows.size());
    // Adding 1 after the minimum lets a row start that s alone would not hold in full: with s =
    // 104 and r = 24 the quotient is 4, so 5 rows show. The other two terms keep the count within
    // the table and the edits.
    m_nVisibleRows = std::min({s / r, rows - 1, int(m_edits.size()) - 1}) + 1;

    int labelWidth = w / 4;
    const CKesSet& set = doc->m_mainSet;
    // A label gets at least a quarter of w and at most half of it. With w = 272 a widest caption
    // of 150 asks for 158 and gets 136. The caption of column 1 is not measured.
    for (int field : m_fieldRows)
        if (field >= 2)
            if (const CColumnInfo* column = set.Column(field))
                labelWidth = std::max(labelWidth, metrics.horizontalAdvance(column->m_strLabel.isEmpty() ? column->m_strName : column->m_strLabel) + 8);
    labelWidth = std::min(labelWidth, std::max(w / 2, 1));

    const int barWidth = m_pScrollBar->sizeHint().width();
    const bool bar = m_nVisibleRows < rows;
    if (bar) {
        m_nScrollMax = rows - m_nVisibleRows;
        m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nScrollMax);
        m_pScrollBar->setRange(0, m_nScrollMax);
        m_pScrollBar->setPageStep(std::max(1, m_nVisibleRows - 1));
        m_pScrollBar->setValue(m_nScrollPos);
        m_pScrollBar->setGeometry(x - barWidth - 8, 8, barWidth, r * m_nVisibleRows);
        m_pScrollBar->show();
    } else {
        m_nScrollMax = m_nScrollPos = 0;
        m_pScrollBar->setRange(0, 0);
        m_pScrollBar->hide();
    }
    for (int i = 0; i < int(m_edits.size()); ++i) {
        QLabel* label = m_labels[size_t(i)];
        CSheetFieldEdit* edit = m_edits[size_t(i)];
        if (i < m_nVisibleRows) {
            const int y = 8 + i * r;
            label->setGeometry(8, y + 3, labelWidth - 2, th);
            edit->setGeometry(labelWidth + 8, y, w - labelWidth - (bar ? barWidth + 8 : 8), th + 8);
            label->setEnabled(true);
            edit->setEnabled(true);
            label->show();
            edit->show();
        } else {
            label->setEnabled(false);
            edit->setEnabled(false);
            label->setGeometry(-2, -2, 1, 1);
            edit->setGeometry(-2, -2, 1, 1);
            label->hide();
            edit->hide();
        }
    }
    FillRows();

    // Centres the thumbnail on the block of rows: 5 rows of 24 with th = 14 reach from 8 to 126,
    // and t = 15 puts a side of 104 in their middle, at 67.
    int t = ((m_nVisibleRows - 1) * r + th - s + 8) / 2 + 8;
    if (t <= 0)
        t = 8;
    m_pThumbStatic->setGeometry(x, t, s, s);
    if (m_pThumbWnd)
        m_pThumbWnd->CenterInParent();
    if (!noRedraw) {
        setUpdatesEnabled(true);
        update();
    }
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->setFocus();
}

// ---- collecting and saving ----------------------------------------------------------------------

bool CRecView::CollectEdits()
{
    // Brings what was typed into m_fieldTexts, or returns false with the focus on a value that is
    // not valid. The visible boxes are checked before KeepRowTexts takes them, then the changed
    // fields out of sight are checked from their kept texts.
    const auto refuse = [this](CSheetFieldEdit* edit) {
        Beep();
        edit->setFocus();
        edit->selectAll();
        MessageBoxId(IDS_ENTRY_NOT_VALID, MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    const int shown = std::min<int>(m_nVisibleRows, int(m_edits.size()));
    for (int i = 0; i < shown && m_nScrollPos + i < m_fieldRows.size(); ++i)
        if (!m_edits[size_t(i)]->Validate())
            return refuse(m_edits[size_t(i)]);
    KeepRowTexts();
    // A changed value that a resize moved out of sight is checked too: it is brought back into
    // view when it is not valid.
    CKesDoc* doc = GetDocument();
    if (!doc || shown < 1)
        return true;
    for (int row = 0; row < m_fieldRows.size(); ++row) {
        const int field = m_fieldRows[row];
        if (!m_changedFields.contains(field) || (row >= m_nScrollPos && row < m_nScrollPos + shown))
            continue;
        const CKesSet& set = doc->m_mainSet;
        const int mode = set.IsDateColumn(field) ? EDIT_DATE : set.IsNumericColumn(field) ? EDIT_NUMBER : EDIT_ANY;
        if (CEditCtrl::IsValidText(mode, m_fieldTexts[field]))
            continue;
        // With 20 rows, 5 visible and row 17 at fault, the position becomes 15 and the box is
        // number 2. FillRows must run before the refusal, so that the box shows this field.
        m_nScrollPos = std::clamp(row, 0, m_nScrollMax);
        FillRows();
        m_pScrollBar->setValue(m_nScrollPos);
        return refuse(m_edits[size_t(row - m_nScrollPos)]);
    }
    return true;
}

// Decides whether SaveRecord looks at the fields. The user's own edits are enough; without them,
// and with m_bWatchOtherUsersChanges set, the form is compared with the stored record and the user
// is asked whether the form should replace what differs. Yes sets m_bOverwriteAll; No is the
// default answer.
bool CRecView::FieldsNeedSave()
{
    if (!CollectEdits() || m_bFieldsChanged)
        return true;
    if (!theApp.m_bWatchOtherUsersChanges)
        return false;
    CKesDoc* doc = GetDocument();
    if (!doc || !doc->m_mainSet.MoveToID(m_nRecordID)) {
        Beep();
        return false;
    }
    CKesSet stored(doc->GetRootDatabase());
    bool differs = false;
    // Starts from the loaded texts, so a field whose stored value cannot be read is not taken for
    // a difference when SaveRecord compares.
    m_storedTexts = m_loadedTexts;
    try {
        if (stored.Open(platform::odbc::OpenType::Snapshot, RecordSql(m_nRecordID), platform::odbc::kReadOnly) &&
            stored.MoveToID(m_nRecordID))
            for (int field : m_fieldRows) {
                const int column = stored.FindColumn(doc->m_mainSet.Column(field)->m_strName);
                if (column < 0)
                    continue;
                m_storedTexts[field] = stored.GetFieldText(column);
                if (m_storedTexts[field] != m_fieldTexts[field])
                    differs = true;
            }
    } catch (...) {
    }
    if (!differs)
        return false;
    const int answer = MessageBox(this, LoadResourceString(IDS_FIELDS_CHANGED_ELSEWHERE), LoadResourceString(IDS_INFO_SHEET_CAPTION),
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES)
        return false;
    m_bOverwriteAll = true;
    return true;
}

bool CRecView::LongTextNeedsSave()
{
    if (!m_pLongText)
        return false;
    if (m_pLongText->IsModified())
        return true;
    CKesDoc* doc = GetDocument();
    if (!theApp.m_bWatchOtherUsersChanges || !doc)
        return false;
    QString stored;
    doc->m_mainSet.ReadLongText(m_nRecordID, 0, stored);
    if (stored == m_pLongText->toPlainText())
        return false;
    return MessageBox(this, LoadResourceString(IDS_LONG_TEXT_CHANGED_ELSEWHERE), LoadResourceString(IDS_INFO_SHEET_CAPTION),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A changed row marks its field as one to write.
void CRecView::KeepRowTexts()
{
    for (int i = 0; i < m_nVisibleRows && i < int(m_edits.size()) && m_nScrollPos + i < m_fieldRows.size(); ++i) {
        CSheetFieldEdit* edit = m_edits[size_t(i)];
        const int field = m_fieldRows[m_nScrollPos + i];
        // The text is kept whether modified or not. The box's modified flag is cleared once
        // m_changedFields has the field, because the box may show another field next.
        m_fieldTexts[field] = edit->text();
        if (edit->isModified()) {
            m_bFieldsChanged = true;
            m_changedFields.insert(field);
            edit->setModified(false);
        }
    }
}

void CRecView::ReportSaveFailure(const QString& reason)
{
    LogPrintf("Record %ld not saved: %s\n", long(m_nRecordID), qUtf8Printable(reason));
    MessageBox(this, FormatString(IDS_RECORD_NOT_SAVED, reason), LoadResourceString(IDS_INFO_SHEET_CAPTION), MB_OK | MB_ICONEXCLAMATION);
}

// Writes the edits to the record. True means the caller may move on, which includes a sheet with
// nothing to write; false means that there is no document or that the form still holds something
// that could not be written. Checks and questions come first, then the fields in one update, then
// the long text. Success makes the form the new state to compare with and tells the other views.
bool CRecView::SaveRecord()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return false;
    // Before its first paint the sheet holds nothing the user could have changed.
    if (!m_bSave || m_nRecordID < 1 || m_bDeferredLoad)
        return true;
    m_bRecordGone = false;
    CKesSet& main = doc->m_mainSet;
    try {
        main.CheckForChanges();
    } catch (...) {
    }
    if (!CollectEdits())
        return false;
    const bool pending = m_bFieldsChanged || (m_pLongText && m_pLongText->IsModified());
    if (!main.IsOpen() || !main.MoveToID(m_nRecordID)) {
        // Nothing to keep is no failure; edits with nowhere to go are reported.
        m_bRecordGone = true;
        if (!pending)
            return true;
        ReportSaveFailure(LoadResourceString(IDS_RECORD_GONE));
        return false;
    }
    // Both questions are put before the first write, so the answers are known when it starts.
    const bool f = FieldsNeedSave();
    const bool t = LongTextNeedsSave();
    bool ok = true;
    bool fieldChanged = false;
    QString reason;
    // Only what the user changed, unless the user chose to write the form as it stands over
    // another user's change.
    QVector<int> writes;
    if (f)
        for (int field : m_fieldRows) {
            const QString& text = m_fieldTexts[field];
            // Loaded "Rome", changed and typed back to "Rome": marked, but not written.
            // Overwriting instead compares with the stored text: a form with 5 over a stored 7
            // writes 5, though the user did not touch the field.
            const bool wanted = m_bOverwriteAll ? text != m_storedTexts.value(field)
                                                : m_changedFields.contains(field) && text != m_loadedTexts.value(field);
            if (wanted && !main.IsSystemColumn(field))
                writes.append(field);
        }
    // One write to the record; a failure clears ok, with its reason when it gives one.
    const auto attempt = [&](const auto& write) {
        try {
            write();
        } catch (const std::exception& e) {
            ok = false;
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            ok = false;
        }
    };
    if (!writes.isEmpty())
        attempt([&] {
            // A refused value throws, which skips Update, and the cleanup below cancels the edit.
            // The chosen fields thus go in with one Update or not at all.
            main.Edit();
            for (int field : writes)
                if (!main.SetFieldText(field, m_fieldTexts[field]))
                    throw std::runtime_error(qPrintable(main.LastError().isEmpty() ? QStringLiteral("value refused") : main.LastError()));
            fieldChanged = true;
            main.TouchModTime();
            main.Update();
        });
    if (t && ok) {
        if (!main.WriteLongText(m_nRecordID, 0, m_pLongText->toPlainText())) {
            ok = false;
            reason = main.LastError();
        } else if (!fieldChanged) {
            // A save of the long text alone must move the modification time too; with fields
            // written, the update above has done it.
            attempt([&] {
                main.Edit();
                main.TouchModTime();
                main.Update();
            });
        }
    }
    if (!ok) {
        // The form keeps the user's values, so that nothing typed is lost.
        try {
            if (main.IsEditing())
                main.CancelUpdate();
        } catch (...) {
        }
        // Consent to overwrite lasts for one attempt. The marks of changed fields stay, so the
        // next save tries them again.
        m_bOverwriteAll = false;
        ReportSaveFailure(reason);
        return false;
    }
    if (m_pLongText)
        m_pLongText->SetModified(false);
    m_bFieldsChanged = false;
    m_bOverwriteAll = false;
    m_changedFields.clear();
    m_loadedTexts = m_fieldTexts;
    if (fieldChanged || t) {
        // Reads back the new stamp; with the old one, this sheet would take its own save for
        // another user's at the next HINT_DATABASE_CHANGED.
        if (const int stamp = main.FindColumn(QStringLiteral("RecModTime")); stamp >= 0 && main.MoveToID(m_nRecordID))
            m_strModStamp = main.GetFieldText(stamp);
        SendHint(HINT_RECORD_CHANGED);
    }
    return true;
}

void CRecView::SendHint(std::int32_t kind)
{
    if (CKesDoc* doc = GetDocument()) {
        CRangeHint hint(kind, m_nRecordID, m_nRecordID);
        doc->NotifyViews(this, 0, &hint);
    }
}

void CRecView::Repaint()
{
    update();
    if (m_pThumbWnd)
        m_pThumbWnd->update();
}

// ---- moving and hints ---------------------------------------------------------------------------

void CRecView::GoToRecord(std::int32_t id)
{
    // Switches the sheet to another record without saving, so the caller saves first. When another
    // sheet of the same document shows the record already, that one is brought forward and this
    // one closes.
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    for (QWidget* w : theApp.m_infoSheetViews) {
        auto* other = dynamic_cast<CRecView*>(w);
        if (!other || other == this || other->GetDocument() != doc || other->m_nRecordID != id)
            continue;
        if (ChildFrame* frame = other->GetParentFrame()) {
            frame->ActivateFrame();
            frame->SetActiveView(other);
        }
        if (ChildFrame* own = GetParentFrame())
            own->close();
        // Ends the walk too: a destroyed sheet removes itself from the list being walked.
        return;
    }
    if (!doc->m_mainSet.MoveToID(id))
        return;
    m_nRecordID = id;
    if (CRecFrame* frame = GetRecFrame()) {
        frame->m_nRecordID = id;
        frame->OnUpdateFrameTitle();
    }
    if (m_pThumbWnd) {
        m_pThumbWnd->m_nRecordID = id;
        m_pThumbWnd->update();
    }
    LoadRecord(false);
    doc->m_selection.SetCurrent(doc->m_mainSet.FindID(id));
}

void CRecView::OnUpdate(View* pSender, LPARAM lHint, Object* pHint)
{
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    CKesDoc* doc = GetDocument();
    if (!hint || !doc) {
        View::OnUpdate(pSender, lHint, pHint);
        return;
    }
    const bool mine = hint->first == m_nRecordID;
    const auto reload = [this](bool relayout) {
        // Saving comes first because LoadRecord drops the edits; a failed save leaves the form as
        // typed.
        if (!SaveRecord())
            return;
        LoadRecord(false);
        if (relayout) {
            m_nLastCx = m_nLastCy = 0;
            Layout(width(), height(), false);
        }
        Repaint();
    };
    ChildFrame* frame = GetParentFrame();
    switch (hint->kind) {
    case HINT_DATABASE_CHANGED: {
        CKesSet& main = doc->m_mainSet;
        if (!main.MoveToID(m_nRecordID)) {
            if (frame)
                QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
            break;
        }
        const int stamp = main.FindColumn(QStringLiteral("RecModTime"));
        // An equal stamp is taken to mean that the fields are as they were read, so typed values
        // can stay and the keywords alone are refreshed. The same goes for a set without the stamp
        // column.
        if (stamp >= 0 && main.GetFieldText(stamp) != m_strModStamp)
            reload(true);
        else
            FillRecordKeywordList(main, m_pKeywordList, m_nRecordID);
        break;
    }
    case HINT_RECORD_DELETED:
        if (mine) {
            // There is no record left to write to, so the save at closing is switched off.
            m_bSave = false;
            if (frame)
                QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        }
        break;
    case HINT_DROP_BITMAPS:
        m_nLastCx = m_nLastCy = 0;
        Layout(width(), height(), false);
        break;
    case HINT_SHOW_RECORD:
        // The shown record is saved first; a failed save stays on it.
        if (hint->last != m_nRecordID && SaveRecord())
            GoToRecord(hint->last);
        break;
    case HINT_FIELD_LAYOUT_CHANGED:
        reload(true);
        break;
    case HINT_RECORD_KEYWORDS_CHANGED:
        if (pSender != this && (mine || hint->first == 0))
            reload(false);
        break;
    case HINT_RECORD_CHANGED:
    case HINT_RECORD_THUMB_CHANGED:
        // SaveRecord itself sends HINT_RECORD_CHANGED; the sender test keeps the sheet from
        // reloading after its own save.
        if (pSender != this && mine)
            reload(false);
        break;
    default:
        break;
    }
}

void CRecView::OnActivateView(bool activate, View*, View*)
{
    if (theApp.IsBusy())
        return;
    CKesDoc* doc = GetDocument();
    CMainFrame* main = theApp.GetMainFrame();
    if (!doc)
        return;
    if (activate) {
        const int position = GetRecordIndex();
        doc->m_selection.SetCurrent(position);
        // The position counts from 0 and is -1 without a record ID, so position 4 of 120 is passed
        // as 5 and a missing one as 0.
        if (main)
            main->SetProgress(position + 1, doc->m_mainSet.GetCount(), false);
    } else if (main) {
        main->SetProgress(-1, -1, false);
    }
}
