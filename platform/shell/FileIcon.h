#pragma once

#include <QImage>
#include <QString>

namespace platform::shell {

// The picture that stands for a file of its type, as the desktop shows it: the icon of the
// file's MIME type from the icon theme (its own icon, else its generic one), else the
// desktop's generic file icon, drawn at `size` x `size` pixels on white.
//
// A file's type comes from its name's extension (the text from the last '.', not the first
// character), never from its content, so a missing or unreadable file has a type too. With
// `program` the file is taken for a program: a name without extension is allowed and its
// type comes from its content, a generic executable when that tells nothing.
//
// A null image when the name has no extension (and `program` is off), when the extension
// names no known type, or when no icon can be drawn.
QImage FileTypeIcon(const QString& path, bool program, int size = 32);

// True for a program: a regular file (a link is followed) that its owner, group or others may
// run and that is an ELF binary or a script ("#!" first). Memory cards and other file systems
// without permissions mark every file runnable, so the bit alone says nothing.
bool IsExecutableFile(const QString& path);

}  // namespace platform::shell
