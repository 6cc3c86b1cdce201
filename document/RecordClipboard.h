#pragma once

#include <QByteArray>
#include <QString>

// The record on the clipboard in the program's own format ("KES_RECORD", see RecordClip.h),
// and whether the clipboard holds data of one of the program's formats.
//
// Whether a format is there is asked of the clipboard once per change of its contents: the
// enable rules of the paste commands ask at every idle pass.

// True when the clipboard holds data of that MIME type (cached until the clipboard changes).
bool ClipboardHasFormat(const QString& mimeType);
// Adds the block as "KES_RECORD" to what the clipboard holds: data of other formats stays.
void PutRecordOnClipboard(const QByteArray& block);
bool IsRecordOnClipboard();
// The clipboard's "KES_RECORD" block; false without one.
bool ReadClipboardRecord(QByteArray* block);
