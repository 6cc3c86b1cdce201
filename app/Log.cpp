/*
 * Formats one text as printf does and appends it to the log as UTF-8, opening and closing the file
 * in each call, so that no open handle is kept between calls.
 */
#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdarg>
#include <cstdio>

QString LogFilePath()
{
    // A relative XDG_STATE_HOME is not valid and counts as unset.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kestrela/~kes30~.log");
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);

    const QString path = LogFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    // Access is narrowed to the owner only if this call made the folder; an existing one keeps its
    // permissions.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;  // a log that cannot be written is skipped
    file.write(text.toUtf8());
    file.flush();
}
