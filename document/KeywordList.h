#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Keyword list files: plain text, one keyword per line, written in UTF-8 with CR LF. A file is
// read as UTF-8 when it is valid UTF-8, else as Windows-1252 (as older lists were written).
//
// Cleaning a keyword read from a list or pasted: blanks before it are skipped, it is cut to
// 64 characters (never inside a character), trailing white space goes, and every '|' becomes
// '!' (the bar separates keywords elsewhere); an empty keyword is dropped.

// The keyword cleaned; empty when nothing is left.
QString CleanKeyword(const QString& text);
// The keywords of a list file's text: each ends at a tab, CR or LF.
QStringList KeywordListKeywords(const QString& text);
// The text of a list file's bytes.
QString KeywordListText(QByteArrayView bytes);
// The bytes of a list file of these keywords.
QByteArray KeywordListData(const QStringList& keywords);
