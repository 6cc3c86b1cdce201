/*
 * Routes key presses of a line edit through two overridable hooks, restricts typing by mode, and
 * checks the content when the focus leaves. keyPressEvent asks OnKeyDown first, turns a plain
 * character or Backspace into an OnChar call and leaves other keys to QLineEdit. In number mode a
 * typed character never reaches QLineEdit: FilterNumber computes the whole new text and
 * FilterNumberChar puts it into the control. The mode is a public field without a setter, so it is
 * read afresh at each use.
 */
#include "EditCtrl.h"

#include "DateTimeValue.h"

#include "platform/framework/Beep.h"
#include "platform/framework/DialogBuilder.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

using namespace platform::framework;

// ---- CWinEdit -------------------------------------------------------------------------------

CWinEdit::CWinEdit(QWidget* parent) : QLineEdit(parent) {}

bool CWinEdit::SubclassDlgItem(int id, DialogBuilder& controls)
{
    auto* old = controls.ControlAs<QLineEdit>(id);
    if (!old || old == this)
        return false;
    setText(old->text());
    setMaxLength(old->maxLength());
    setReadOnly(old->isReadOnly());
    setEchoMode(old->echoMode());
    setValidator(old->validator());
    return controls.ReplaceControl(id, this) == this;
}

bool CWinEdit::OnKeyDown(QKeyEvent*)
{
    return false;
}

void CWinEdit::OnChar(QChar, QKeyEvent* event)
{
    DefaultKeyHandling(event);
}

void CWinEdit::DefaultKeyHandling(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
}

void CWinEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown(event)) {
        event->accept();
        return;
    }
    QChar ch;
    // Backspace is recognised by its key code because its text is not printable. Delete, the
    // arrows and other keys without a printable character leave ch null and bypass OnChar.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        ch = QChar(8);
    else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && event->text().size() == 1 &&
             event->text()[0].isPrint())
        ch = event->text()[0];
    if (ch.isNull()) {
        DefaultKeyHandling(event);
        return;
    }
    OnChar(ch, event);
    // Accepted even when OnChar dropped the character, so the press does not travel on to the
    // parent widget.
    event->accept();
}

// ---- CEditCtrl ------------------------------------------------------------------------------

CEditCtrl::CEditCtrl(QWidget* parent) : CWinEdit(parent) {}

CEditCtrl::NumberEdit CEditCtrl::FilterNumber(const QString& text, int selStart, int selEnd, QChar ch, int maxLength)
{
    NumberEdit r;
    // Handled before the cut-off further down: "!" typed between the digits of "12" changes
    // nothing, whereas a letter there leaves "1".
    if (ch == QLatin1Char('!') || ch == QLatin1Char('"') || ch == QLatin1Char('&') || ch == QLatin1Char('('))
        return r;
    selStart = std::clamp(selStart, 0, static_cast<int>(text.size()));
    selEnd = std::clamp(selEnd, selStart, static_cast<int>(text.size()));
    const QString left = text.left(selStart);
    const QString right = text.mid(selEnd);

    if (ch == QChar(8)) {
        if (selStart == selEnd && selStart == 0)
            return r;
        r.result = NumberEdit::Changed;
        if (selStart == selEnd) {
            // With "123" and the caret at 2 this gives "13" and caret 1. Deletions return before
            // the number and length checks.
            r.text = text.left(selStart - 1) + right;
            r.caret = selStart - 1;
        } else {
            r.text = left + right;
            r.caret = selStart;
        }
        return r;
    }

    // Leading blanks, one sign, then a digit or a point; a sign alone is the start of a number.
    const QString would = left + ch + right;
    int i = 0;
    while (i < would.size() && would[i] == QLatin1Char(' '))
        ++i;
    bool sign = false;
    if (i < would.size() && (would[i] == QLatin1Char('+') || would[i] == QLatin1Char('-'))) {
        sign = true;
        ++i;
    }
    // At the end of the text only a sign passes, so "-" is accepted while blanks alone are
    // rejected.
    if (i == would.size() ? !sign : !(would[i].isDigit() && would[i].unicode() < 128) && would[i] != QLatin1Char('.')) {
        r.result = NumberEdit::Rejected;
        r.text = text;
        return r;
    }
    // From there on digits and one point; the text ends before anything else.
    if (i < would.size()) {
        bool point = would[i] == QLatin1Char('.');
        for (++i; i < would.size(); ++i) {
            const QChar c = would[i];
            if (c.isDigit() && c.unicode() < 128)
                continue;
            if (c == QLatin1Char('.') && !point) {
                point = true;
                continue;
            }
            break;
        }
    }
    // Everything from the first misfit on is dropped, the old tail included: a point typed after
    // the 1 of "12.5" makes "1.2.5", which becomes "1.2".
    const QString result = would.left(i);
    if (maxLength > 0 && result.size() > maxLength) {
        r.result = NumberEdit::TooLong;
        return r;
    }
    r.result = NumberEdit::Changed;
    r.text = result;
    // Normally just behind the typed character; capped because the cut may have removed it, as
    // with "x" after "12", where 3 becomes 2.
    r.caret = std::min(static_cast<int>(left.size()) + 1, static_cast<int>(result.size()));
    return r;
}

void CEditCtrl::FilterNumberChar(QChar ch)
{
    m_strLastText = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    const NumberEdit r = FilterNumber(m_strLastText, start, end, ch, m_nMaxLength);
    switch (r.result) {
    case NumberEdit::Unchanged:
        return;
    case NumberEdit::TooLong:
        Beep();
        return;
    case NumberEdit::Rejected:
        setText(m_strLastText);
        // setText moves the caret to the end and drops the selection, so both are put back from
        // the positions read earlier.
        if (end > start)
            setSelection(start, end - start);
        else
            setCursorPosition(start);
        return;
    case NumberEdit::Changed:
        m_strLastText = r.text;
        setText(r.text);
        setCursorPosition(r.caret);
        // setText clears the modified flag and emits only textChanged, so the marks of a user edit
        // are set by hand.
        setModified(true);
        emit textEdited(r.text);
        return;
    }
}

bool CEditCtrl::OnKeyDown(QKeyEvent* event)
{
    if (m_nEditMode != EDIT_NOTYPING)
        return false;
    const int key = event->key();
    // Modifiers are not looked at, so Shift+Insert and Shift+Delete are swallowed too.
    return key == Qt::Key_Backspace || key == Qt::Key_Insert || key == Qt::Key_Delete;
}

void CEditCtrl::OnChar(QChar ch, QKeyEvent* event)
{
    switch (m_nEditMode) {
    case EDIT_NOTYPING:
        return;
    case EDIT_ALNUM:
        // Backspace arrives here as character 8 and would be lost without its own test.
        if (ch.isLetterOrNumber() || ch == QChar(8))
            DefaultKeyHandling(event);
        return;
    case EDIT_NUMBER:
        FilterNumberChar(ch);
        return;
    default:
        DefaultKeyHandling(event);
        return;
    }
}

bool CEditCtrl::IsValidText(int mode, const QString& text)
{
    switch (mode) {
    case EDIT_NUMBER: {
        // What "%ld" reads: blanks, an optional sign, at least one digit.
        if (text.isEmpty())
            return true;
        int i = 0;
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        // Only the start counts: "12abc" passes, while "-" and ".5" fail although the typing
        // filter lets them stand.
        return i < text.size() && text[i].isDigit() && text[i].unicode() < 128;
    }
    case EDIT_DATE:
        return text.trimmed().isEmpty() || CDateTimeValue::IsValidDateText(text);
    default:
        return true;
    }
}

bool CEditCtrl::Validate()
{
    try {
        return IsValidText(m_nEditMode, text());
    } catch (...) {
        return false;
    }
}

void CEditCtrl::OnKillFocus(QFocusEvent* event)
{
    // Focus changes while the message is up or the focus is being fetched back must not start a
    // second check.
    if (m_bInCheck)
        return;
    // Leaving the window or opening a menu is no end of the entry; neither is a Cancel button
    // or the focus going nowhere (the window closes).
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // Qt has already switched to the new focus widget when it delivers the focus-out event.
    const QWidget* next = QApplication::focusWidget();
    if (!next || next == this)
        return;
    // The id alone does not exempt a control; it must also be a button.
    if (qobject_cast<const QAbstractButton*>(next) && DialogBuilder::ControlIdOf(next) == IDCANCEL)
        return;
    if (Validate())
        return;

    m_bInCheck = true;
    Beep();
    MessageBox(this, ResourceManager::Instance().String(IDS_ENTRY_NOT_VALID), QString(), MB_OK);
    setFocus(Qt::OtherFocusReason);
    m_bInCheck = false;
}

void CEditCtrl::SyncReadOnly()
{
    // A control that is already read-only is not flagged, so it stays read-only when the mode
    // changes later. setReadOnly sends an event that runs this function again; the nested call
    // settles because the state has already changed by then.
    if (m_nEditMode == EDIT_NOTYPING && !isReadOnly()) {
        setReadOnly(true);
        m_bMadeReadOnly = true;
    } else if (m_nEditMode != EDIT_NOTYPING && m_bMadeReadOnly) {
        setReadOnly(false);
        m_bMadeReadOnly = false;
    }
}

bool CEditCtrl::event(QEvent* event)
{
    // Runs before the event is handled, so a key or paste arriving right after a mode change meets
    // the matching read-only state.
    SyncReadOnly();
    return CWinEdit::event(event);
}

void CEditCtrl::focusOutEvent(QFocusEvent* event)
{
    CWinEdit::focusOutEvent(event);
    OnKillFocus(event);
}
