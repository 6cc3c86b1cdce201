#pragma once

#include <QString>

class QWidget;

namespace platform::framework {

class DialogBuilder;

// The framework's prompts that data exchange shows when a value is refused. Their texts
// come from the language bundle (printf formats); English texts stand in when it has none.
inline constexpr unsigned AFX_IDP_PARSE_INT = 0xF110;          // "Please enter an integer."
inline constexpr unsigned AFX_IDP_PARSE_REAL = 0xF111;         // "Please enter a number."
inline constexpr unsigned AFX_IDP_PARSE_INT_RANGE = 0xF112;    // "... between %d and %d."
inline constexpr unsigned AFX_IDP_PARSE_STRING_SIZE = 0xF114;  // "... no more than %d characters."
inline constexpr unsigned AFX_IDP_PARSE_UINT = 0xF117;         // "Please enter a positive integer."

// One exchange between a template's controls and the members of the code behind them. With
// m_bSaveAndValidate the controls are read and checked (the user pressed OK); without it
// they are filled. The first value refused shows its message, takes the focus to its control
// and ends the exchange: every DDX_/DDV_ call after it does nothing and Failed() is true.
class DataExchange {
public:
    DataExchange(const DialogBuilder& controls, bool saveAndValidate);

    const bool m_bSaveAndValidate;

    // The control of an id, remembered as the one a following DDV_ check speaks of. Null
    // (with a warning) when the template has no such control.
    QWidget* PrepareCtrl(int id);
    QWidget* LastControl() const { return m_pLastControl; }

    // Refuses the value of the last prepared control with `message`.
    void Fail(const QString& message);
    bool Failed() const { return m_bFailed; }

    const DialogBuilder& Controls() const { return m_controls; }

private:
    const DialogBuilder& m_controls;
    QWidget* m_pLastControl = nullptr;
    bool m_bFailed = false;
};

// Text of an edit, label, button or combo box. Numbers are read and written in the C locale;
// a text that is not a number of the member's type is refused.
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_Text(DataExchange& dx, int id, int& value);
void DDX_Text(DataExchange& dx, int id, unsigned& value);
void DDX_Text(DataExchange& dx, int id, long& value);
void DDX_Text(DataExchange& dx, int id, double& value);
// Check box state: 0 clear, 1 checked, 2 indeterminate.
void DDX_Check(DataExchange& dx, int id, int& value);
// Index of the checked button in the radio group that starts at `firstId`, -1 for none.
void DDX_Radio(DataExchange& dx, int firstId, int& value);
// Combo box: the index of the chosen item (-1 none), or its text. Filling by text chooses
// the item with that text (ignoring case), else the first that begins with it; an editable
// combo box then shows the text exactly as given.
void DDX_CBIndex(DataExchange& dx, int id, int& value);
void DDX_CBString(DataExchange& dx, int id, QString& value);
// List box: index of the selected item (of the current one in a list of several), -1 none.
void DDX_LBIndex(DataExchange& dx, int id, int& value);
void DDX_Slider(DataExchange& dx, int id, int& value);

// Checks of the value just exchanged (when saving).
void DDV_MinMaxInt(DataExchange& dx, int value, int min, int max);
// When filling, also limits the length the edit control takes.
void DDV_MaxChars(DataExchange& dx, const QString& value, int maxChars);

}  // namespace platform::framework
