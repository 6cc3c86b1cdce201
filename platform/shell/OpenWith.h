#pragma once

#include <QString>

#include <functional>

namespace platform::shell {

// Opening a file with the program the desktop chose for its type.
//
// A file's type comes from its content and name (QMimeDatabase); its program from the
// freedesktop associations (the desktop's default application for the type). Nothing that
// runs code of its own is ever opened: programs, libraries, scripts and desktop entries, and
// Windows programs, whatever their extension.

// The file's MIME type name.
QString FileMimeType(const QString& path);
// True for a file that would run code when opened: a ".exe" (any case), a runnable ELF file
// or script, or a type of programs, scripts or desktop entries.
bool RunsCode(const QString& path);
// The desktop's default application for a MIME type, by its name; empty when there is none.
QString DefaultApplicationFor(const QString& mimeType);
// Tests give their own associations.
void SetDefaultApplicationLookup(std::function<QString(const QString& mimeType)> lookup);

}  // namespace platform::shell
