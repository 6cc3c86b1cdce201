#pragma once

#include <QByteArray>
#include <QString>

// Connect strings: items of the form key=value, each ended by ';'.

// Finds the item that begins with `key` (which includes its '=', compared case-sensitively) at
// the start of an item, gives its value, and removes the whole item with its ';' from the
// string (a ';' is added at the end first when missing). False when the string is empty, the
// key is empty or longer than the string, or no item begins with it.
bool ExtractConnectItem(QString& connect, const QString& key, QString* value = nullptr);

// The items as the ODBC installer takes them: each ';' becomes a NUL, and the list ends with
// two NULs whatever its length.
QByteArray MakeAttributeList(const QString& attributes);

// True for the keys that carry a password (PWD, PASSWORD), in any case.
bool IsSecretConnectKey(const QString& key);
// The string without its password items.
QString RemoveSecretItems(const QString& connect);
// The string laid out for a message, one item per line after two blanks, password items left out.
QString ConnectStringForMessage(const QString& connect);
