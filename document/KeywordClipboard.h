#pragma once

#include <QStringList>

// The keywords on the clipboard in the program's own format ("KES_KEYWORDS", see
// KeywordLines.h), which also goes on as plain text.

// Puts the keywords on the clipboard; nothing for an empty list.
void CopyKeywordsToClipboard(const QStringList& keywords);
// True when the clipboard holds "KES_KEYWORDS" data.
bool AreKeywordsOnClipboard();
// The keywords of the clipboard's "KES_KEYWORDS" data (ReadKeywordLines); false without it.
bool ReadClipboardKeywords(QStringList* keywords);
