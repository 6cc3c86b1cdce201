// GLib's headers come before Qt's: Qt defines "signals" as a word of its own.
#include <gio/gio.h>

#include "platform/shell/OpenWith.h"
#include "platform/shell/FileIcon.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace platform::shell {

namespace {

// When set, it answers in place of the desktop's associations; an empty function brings those
// back.
std::function<QString(const QString&)> g_lookup;

// Types whose files run code when opened.
constexpr const char* kCodeTypes[] = {
    "application/x-executable",   "application/x-pie-executable", "application/x-sharedlib",
    "application/x-shellscript",  "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",   "application/x-msi",            "application/vnd.microsoft.portable-executable",
    "application/x-appimage",     "application/x-java-archive",   "application/x-perl",
    "text/x-python",              "text/x-python3",               "application/x-ruby",
    "application/x-csh",          "application/x-m4",             "text/x-tcl",
    "application/x-batch",        "application/x-ms-shortcut",    "application/javascript",
    "text/javascript",            "application/x-executable-script",
};

}  // namespace

QString FileMimeType(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path).name();
}

// The cheap name test comes first, then the permission bits with the first bytes, then the type
// lookups. One hit is enough.
bool RunsCode(const QString& path)
{
    // Looks anywhere in the name, not just at its end, so "setup.exe.txt" counts too.
    if (QFileInfo(path).fileName().contains(QLatin1String(".exe"), Qt::CaseInsensitive))
        return true;
    if (IsExecutableFile(path))
        return true;
    // A file "beach.jpg" that begins with "#!/bin/sh" gets a picture type from its name, while the
    // content lookup sees a shell script. The inherits test also accepts types derived from a
    // listed one, so subtypes need no entry of their own.
    const QMimeDatabase db;
    // By content and by name: a script named like a picture is still a script.
    for (const QMimeType& type : {db.mimeTypeForFile(path), db.mimeTypeForFile(path, QMimeDatabase::MatchContent)})
        for (const char* code : kCodeTypes)
            if (type.inherits(QLatin1String(code)))
                return true;
    return false;
}

QString DefaultApplicationFor(const QString& mimeType)
{
    if (g_lookup)
        return g_lookup(mimeType);
    const QByteArray type = mimeType.toUtf8();
    // FALSE also accepts applications that cannot take URIs. The returned object is a reference
    // this function owns.
    GAppInfo* info = g_app_info_get_default_for_type(type.constData(), FALSE);
    if (!info)
        return QString();
    // The name belongs to info, so it is copied into a QString before the reference is dropped. An
    // empty name gives way to the executable's.
    const char* name = g_app_info_get_name(info);
    QString out = QString::fromUtf8(name ? name : "");
    if (out.isEmpty())
        if (const char* exe = g_app_info_get_executable(info))
            out = QString::fromUtf8(exe);
    g_object_unref(info);
    return out;
}

void SetDefaultApplicationLookup(std::function<QString(const QString& mimeType)> lookup)
{
    g_lookup = std::move(lookup);
}

}  // namespace platform::shell
