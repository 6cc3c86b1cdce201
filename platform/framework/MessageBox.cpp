#include "MessageBox.h"

#include "LanguageBundle.h"
#include "ResourceManager.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace platform::framework {

namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

QString& Caption()
{
    static QString caption;
    return caption;
}

struct BoxButton {
    QMessageBox::StandardButton standard;
    int id;
};

std::vector<BoxButton> ButtonsOf(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int ShowBox(const MessageBoxRequest& request)
{
    QWidget* parent = request.parent ? request.parent : QApplication::activeWindow();
    QMessageBox box(IconOf(request.type), request.caption, request.text, QMessageBox::NoButton, parent);
    const std::vector<BoxButton> buttons = ButtonsOf(request.type);
    std::vector<QPushButton*> made;
    for (const BoxButton& b : buttons) {
        QPushButton* button = box.addButton(b.standard);
        const unsigned textId = kStdButtonTextBase + static_cast<unsigned>(b.id);
        if (ResourceManager::Instance().HasString(textId))
            button->setText(ResourceManager::Instance().String(textId));
        made.push_back(button);
    }
    const size_t defaultIndex = (request.type & MB_DEFMASK) >> 8;
    box.setDefaultButton(made[defaultIndex < made.size() ? defaultIndex : 0]);
    // Esc answers Cancel where there is one, OK in a box with OK alone, and nothing else.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(made[i]);
    if (request.type & MB_SYSTEMMODAL) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    box.exec();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].id;
    return IDCANCEL;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    Handler() = std::move(handler);
}

void SetMessageBoxCaption(const QString& caption)
{
    Caption() = caption;
}

QString MessageBoxCaption()
{
    if (!Caption().isEmpty())
        return Caption();
    const QString title = ResourceManager::Instance().String(AFX_IDS_APP_TITLE);
    return title.isEmpty() ? QStringLiteral("Kestrela 4") : title;
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type)
{
    const MessageBoxRequest request{parent, text, caption.isEmpty() ? MessageBoxCaption() : caption, type};
    if (const MessageBoxHandler& handler = Handler())
        return handler(request);
    return ShowBox(request);
}

int MessageBoxIdArgs(unsigned stringId, unsigned type, std::span<const FormatArg> args)
{
    ResourceManager& resources = ResourceManager::Instance();
    if (!resources.HasString(stringId)) {
        // Without the language's strings the box still tells which message it was.
        qWarning("message box: string %u is missing from the current resources", stringId);
        return MessageBox(nullptr, QStringLiteral("Message %1").arg(stringId), QString(), type);
    }
    return MessageBox(nullptr, FormatWithArgs(resources.String(stringId), args), QString(), type);
}

}  // namespace platform::framework
