#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// The "KES_KEYWORDS" clipboard text: keyword texts in UTF-8, each followed by one LF.
//
// The data comes from outside the program (any program can put it on the clipboard), so
// reading is bounded by the data's size alone: a NUL ends the text early (the data of older
// writers is zero-terminated) but is never needed. A CR right before an LF is dropped, and
// bytes that are not UTF-8 read as replacement characters.

// The text up to the next LF (not included, a CR before it dropped); `text` moves past the LF.
// At the end of the data the text is empty and `text` stays empty.
QByteArrayView NextLine(QByteArrayView& text);

// The keywords of the data: its lines, up to the first empty line or the end.
QStringList ReadKeywordLines(QByteArrayView data);

// The data for these keywords: each text and an LF.
QByteArray KeywordLinesData(const QStringList& keywords);
