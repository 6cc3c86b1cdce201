// The picture of a file's type: known types get an icon even without an icon theme, names that
// tell no type get none, and programs are recognised by their mode and their first bytes.

#include "platform/shell/FileIcon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using platform::shell::FileTypeIcon;
using platform::shell::IsExecutableFile;

namespace {

QString MakeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes, bool executable = false)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

bool IsWhiteCorner(const QImage& image)
{
    return image.pixelColor(0, 0) == QColor(Qt::white);
}

}  // namespace

TEST(FileIconTest, KnownTypesHaveAnIconOfTheAskedSize)
{
    QTemporaryDir dir;
    // The type comes from the name alone: a file that does not exist has one too.
    for (const char* name : {"notes.txt", "NOTES.TXT", "page.html", "missing.pdf", "setup.exe", ".hidden.txt"}) {
        const QImage icon = FileTypeIcon(dir.filePath(QString::fromLatin1(name)), false, 32);
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.size(), QSize(32, 32)) << name;
        EXPECT_FALSE(icon.hasAlphaChannel()) << name;
        EXPECT_TRUE(IsWhiteCorner(icon)) << name;  // drawn on white, nothing transparent left
    }
    EXPECT_EQ(FileTypeIcon(dir.filePath("notes.txt"), false, 48).size(), QSize(48, 48));
    EXPECT_TRUE(FileTypeIcon(dir.filePath("notes.txt"), false, 0).isNull());
}

TEST(FileIconTest, NamesThatTellNoTypeHaveNone)
{
    QTemporaryDir dir;
    const QString readme = MakeFile(dir, "README", "read me\n");
    for (const QString& path : {readme, dir.filePath(".profile"), dir.filePath("data.zzqqx"), dir.filePath("folder.")})
        EXPECT_TRUE(FileTypeIcon(path, false).isNull()) << path.toStdString();
}

TEST(FileIconTest, ProgramsByModeWithOrWithoutExtension)
{
    QTemporaryDir dir;
    const QString tool = MakeFile(dir, "tool", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(64, '\0'), true);
    const QString script = MakeFile(dir, "run.zzqqx", "#!/bin/sh\necho hi\n", true);
    const QString plain = MakeFile(dir, "plain", "just text\n");
    EXPECT_TRUE(IsExecutableFile(tool));
    EXPECT_TRUE(IsExecutableFile(script));
    EXPECT_FALSE(IsExecutableFile(plain));
    // A memory card marks every file runnable: a picture or a text is still no program, nor
    // an ELF file or a script that may not be run.
    const QString cardPicture = MakeFile(dir, "DSC_0001.NEF", QByteArray("MM\0*\0\0\0\x08", 8), true);
    const QString cardText = MakeFile(dir, "NOTES", "#not a script\n", true);
    const QString empty = MakeFile(dir, "EMPTY", QByteArray(), true);
    const QString lockedElf = MakeFile(dir, "elf", QByteArray("\x7f" "ELF\x02\x01\x01", 7));
    for (const QString& path : {cardPicture, cardText, empty, lockedElf})
        EXPECT_FALSE(IsExecutableFile(path)) << path.toStdString();
    EXPECT_FALSE(IsExecutableFile(dir.path()));            // a folder is no program
    EXPECT_FALSE(IsExecutableFile(dir.filePath("none")));  // nor a missing file

    // A program needs no extension; an unknown extension of a program is no obstacle either.
    EXPECT_FALSE(FileTypeIcon(tool, true).isNull());
    EXPECT_FALSE(FileTypeIcon(script, true).isNull());
    EXPECT_TRUE(FileTypeIcon(tool, false).isNull());
}
