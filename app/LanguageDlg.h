#pragma once

#include "platform/framework/Dialog.h"

// Chooses the language of the program for the next start (template 817): combo box 1682 lists
// the languages 0 to 4 in order (English, French, German, Italian, Spanish).
class CLanguageDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 817;
    static constexpr int IDC_LANGUAGE = 1682;

    explicit CLanguageDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::framework::DataExchange& dx) override;

    int m_nLanguage = 0;          // the chosen language number, in and out
    QString m_strLanguageName;    // out: the chosen entry as the list shows it
};

// The language changes at the next start.
inline constexpr unsigned IDS_LANGUAGE_NEXT_START = 30444;
