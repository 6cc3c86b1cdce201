#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/FormatMessage.h"

#include <QString>

#include <array>

// A yes/no question about one item of a batch that can be answered once for all the items left
// (template 276). One object serves one batch: after "Yes to all" or "No to all" it answers every
// later question the same way without showing anything.
class CConfirmAllDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 276;
    static constexpr int IDC_MESSAGE = 1346;
    static constexpr int IDC_YES_TO_ALL = 1377;
    static constexpr int IDC_NO_TO_ALL = 1378;

    explicit CConfirmAllDlg(QWidget* parent = nullptr);

    // IDYES or IDNO (or the cancel result when the dialog is closed otherwise). The message is
    // `format` (a message text of the program, never data) with the arguments, formatted by the
    // checked formatter; the caption is the given one or the application's title.
    template <class... Args>
    int Ask(const QString& format, const QString& caption, const Args&... args)
    {
        const std::array<platform::framework::FormatArg, sizeof...(Args)> list{platform::framework::FormatArg(args)...};
        return AskFormatted(platform::framework::FormatWithArgs(format, list), caption);
    }
    // The same with the format taken from the program's strings.
    template <class... Args>
    int AskId(unsigned formatId, const QString& caption, const Args&... args)
    {
        return Ask(platform::framework::LoadResourceString(formatId), caption, args...);
    }
    int AskFormatted(const QString& message, const QString& caption);

    bool OnInitDialog() override;

    bool m_bYesToAll = false;
    bool m_bNoToAll = false;
    QString m_strMessage = QStringLiteral("Please call DoModal(szFormat, szTitle,...)");
    QString m_strCaption = QStringLiteral("Use it another way");
};
