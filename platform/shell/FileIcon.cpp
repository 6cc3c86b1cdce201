#include "platform/shell/FileIcon.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QPixmap>

namespace platform::shell {

namespace {

const QString kExecutableType = QStringLiteral("application/x-executable");

// The extension of a file name: the text from its last '.', empty when there is none or the
// only dot starts the name.
QString ExtensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot) : QString();
}

QMimeType TypeOf(const QString& path, bool program)
{
    const QMimeDatabase db;
    const QString name = QFileInfo(path).fileName();
    if (!ExtensionOf(name).isEmpty()) {
        const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (!byName.isDefault() || !program)
            return byName;
    }
    if (!program)
        return QMimeType();
    // A program without a telling name: what its first bytes say, else a plain executable.
    const QMimeType byContent = db.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return byContent.isValid() && !byContent.isDefault() ? byContent : db.mimeTypeForName(kExecutableType);
}

QIcon IconOf(const QMimeType& type, bool program)
{
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    if (program) {
        const QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        if (!icon.isNull())
            return icon;
    }
    // Without an icon theme (a bare session, or none installed) the desktop's own generic
    // file icon still stands for every known type.
    return QFileIconProvider().icon(QAbstractFileIconProvider::File);
}

}  // namespace

QImage FileTypeIcon(const QString& path, bool program, int size)
{
    if (size < 1)
        return QImage();
    const QMimeType type = TypeOf(path, program);
    if (!type.isValid() || type.isDefault())
        return QImage();
    const QIcon icon = IconOf(type, program);
    if (icon.isNull())
        return QImage();
    const QPixmap picture = icon.pixmap(QSize(size, size));
    if (picture.isNull())
        return QImage();

    // Icons are drawn over transparency; a thumbnail has no transparency, so they sit on white.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QImage drawn = picture.toImage();
    const QSize shown = drawn.size().scaled(size, size, Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((size - shown.width()) / 2, (size - shown.height()) / 2), shown), drawn);
    painter.end();
    return image;
}

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !(info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(4);
    return start == QByteArrayLiteral("\x7F" "ELF") || start.startsWith("#!");
}

}  // namespace platform::shell
