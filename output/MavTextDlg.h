#pragma once

#include "MavEngine.h"

#include "platform/framework/Dialog.h"

#include <QColor>
#include <QFont>

// The card text with its colours and font (template 211).
class CMavTextDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 211;

    explicit CMavTextDlg(QWidget* parent = nullptr);

    // Shows the dialog on a copy of the engine's text, colours and font; OK writes them back.
    int Run(CMavEngine& engine);

    static QColor ToColor(std::uint32_t colorRef);     // a stored RGB colour value (0x00BBGGRR)
    static std::uint32_t FromColor(const QColor& color);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;

    QString m_strText;
    CMavFont m_font;
    std::uint32_t m_crText = 0;
    std::uint32_t m_crBack = 0;

protected:
    // The colour and font choices; false when the user cancelled.
    virtual bool ChooseColor(QColor& color);
    virtual bool ChooseFont(QFont& font, QColor& color);

private:
    void OnBackColor();
    void OnFont();
    void ApplyFont();
};
