#pragma once

#include "FormatMessage.h"
#include "Ids.h"

#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace platform::framework {

// One message box as it would be shown.
struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString text;
    QString caption;
    unsigned type = MB_OK;  // MB_* buttons, icon, default button and modality
};

// When set, every message box goes to the handler instead of the screen, and its answer
// (IDOK .. IDNO) is the box's result. Tests set one so that no box ever waits for a user.
// An empty handler shows real boxes again.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// The caption of boxes that name none. Until set: string 0xE000 of the current resources,
// or "Kestrela 4" when that is absent.
void SetMessageBoxCaption(const QString& caption);
QString MessageBoxCaption();

// Shows a message box and returns the button chosen (IDOK .. IDNO). The button set, icon,
// default button and modality come from the MB_* bits of `type`; button texts come from the
// strings 0xEF00 + id of the language bundle when it has them. A null parent means the
// active window.
int MessageBox(QWidget* parent, const QString& text, const QString& caption = QString(), unsigned type = MB_OK);

// The box of a message by string id: the string of the current resources is the printf
// format for `args` (see FormatWithArgs: a format that does not fit its arguments is shown as
// it stands).
int MessageBoxIdArgs(unsigned stringId, unsigned type, std::span<const FormatArg> args);
template <class... Args>
int MessageBoxId(unsigned stringId, unsigned type = MB_OK, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return MessageBoxIdArgs(stringId, type, list);
}

}  // namespace platform::framework
