#pragma once

#include <QLineEdit>

class QFocusEvent;
class QKeyEvent;

namespace platform::framework {
class DialogBuilder;
}  // namespace platform::framework

// Edit modes of CEditCtrl (any other value behaves like EDIT_ANY).
inline constexpr int EDIT_ANY = 0;       // free typing, no check
inline constexpr int EDIT_NOTYPING = 1;  // read-only: nothing typed, pasted, cut or deleted
inline constexpr int EDIT_NUMBER = 2;    // a number is typed; checked to start with an integer
inline constexpr int EDIT_DATE = 4;      // free typing; checked to be blanks or a valid date
inline constexpr int EDIT_ALNUM = 5;     // only letters and digits are typed

// The message of an entry that is not valid.
inline constexpr unsigned IDS_ENTRY_NOT_VALID = 130;

// The program's plain edit control (also known as CWinEdit): a line edit whose key input
// passes two hooks first, as the edit controls of the program's dialogs and forms expect.
// OnKeyDown sees every key press and may swallow it; a press that types a character (or
// Backspace, character 8) then goes to OnChar, whose default lets the edit handle it.
// Presses with Ctrl or Meta (copy, paste, undo, ...) are never characters.
class CWinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CWinEdit(QWidget* parent = nullptr);

    // Puts this control in the place of edit `id` of a built dialog or form, taking over its
    // text, length limit, read-only state and echo mode. False (and nothing changes) when
    // there is no such edit.
    bool SubclassDlgItem(int id, platform::framework::DialogBuilder& controls);

protected:
    // True when the key was handled and the edit must not see it.
    virtual bool OnKeyDown(QKeyEvent* event);
    virtual void OnChar(QChar ch, QKeyEvent* event);
    // The edit's own handling of a key press.
    void DefaultKeyHandling(QKeyEvent* event);

    void keyPressEvent(QKeyEvent* event) override;
};

// An edit control that filters typing by its mode, can limit the length of a number, and
// checks its content when it loses the keyboard focus (message 130, and the focus comes back).
//
// The users set m_nEditMode and m_nMaxLength directly after construction. In EDIT_NOTYPING
// the control is kept read-only while that mode is set, so selecting and copying work and
// nothing changes the text but the program. Pasted text is not filtered in any other mode;
// only the focus-loss check applies to it. The check is skipped when the focus goes to a
// Cancel button, to another window or to a menu (the edit's own context menu included).
class CEditCtrl : public CWinEdit {
    Q_OBJECT
public:
    explicit CEditCtrl(QWidget* parent = nullptr);

    // What the number filter makes of one typed character.
    struct NumberEdit {
        enum Result { Unchanged, Rejected, TooLong, Changed };
        Result result = Unchanged;
        QString text;  // the new text (Changed) or the text to restore (Rejected)
        int caret = 0; // where the caret goes when Changed
    };
    // The number filter on a text with selection [selStart, selEnd), without a window.
    static NumberEdit FilterNumber(const QString& text, int selStart, int selEnd, QChar ch, int maxLength);

    // The focus-loss check of the current mode. A failure inside counts as invalid.
    bool Validate();
    static bool IsValidText(int mode, const QString& text);

    int m_nEditMode = EDIT_ANY;  // one of the EDIT_ modes
    QString m_strLastText;       // the text last accepted by the number filter
    int m_nMaxLength = 0;        // longest number text; 0 no limit (number mode only)

protected:
    bool OnKeyDown(QKeyEvent* event) override;
    void OnChar(QChar ch, QKeyEvent* event) override;
    void FilterNumberChar(QChar ch);
    virtual void OnKillFocus(QFocusEvent* event);

    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SyncReadOnly();

    bool m_bMadeReadOnly = false;  // read-only because of EDIT_NOTYPING, not by the user
    bool m_bInCheck = false;       // the focus-loss check is showing its message
};
