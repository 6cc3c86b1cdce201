/*
 * Takes ODBC connect strings apart at their ';' to pull out one item, to build an installer list,
 * or to show the string without its passwords.
 */
#include "ConnectString.h"

#include <QStringList>

bool ExtractConnectItem(QString& connect, const QString& key, QString* value)
{
    if (connect.isEmpty() || key.isEmpty() || key.size() > connect.size())
        return false;
    if (!connect.endsWith(QLatin1Char(';')))
        connect += QLatin1Char(';');
    // Goes from one item start to the next, so a key inside a value is not matched. In
    // "DSN=a;UID=b;" the key "UID=" matches at 6, gives "b" and leaves "DSN=a;".
    qsizetype at = 0;
    while (at >= 0 && at < connect.size()) {
        if (QStringView(connect).mid(at).startsWith(key)) {
            const qsizetype end = connect.indexOf(QLatin1Char(';'), at + key.size());
            if (value)
                *value = connect.mid(at + key.size(), end - at - key.size());
            connect.remove(at, end + 1 - at);
            return true;
        }
        at = connect.indexOf(QLatin1Char(';'), at);
        if (at >= 0)
            ++at;
    }
    return false;
}

QByteArray MakeAttributeList(const QString& attributes)
{
    QByteArray list = attributes.toUtf8();
    list.replace(';', '\0');
    // An empty text gets both its NULs too, one here and one below.
    if (!list.endsWith('\0'))
        list.append('\0');
    list.append('\0');
    return list;
}

bool IsSecretConnectKey(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
        || k.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
}

QString RemoveSecretItems(const QString& connect)
{
    const QStringList items = connect.split(QLatin1Char(';'));
    QStringList kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && IsSecretConnectKey(item.left(eq)))
            continue;
        // The empty piece behind a closing ';' is no item; the ';' itself is put back after the
        // join.
        if (item.isEmpty() && i == items.size() - 1)
            continue;
        kept << item;
    }
    QString out = kept.join(QLatin1Char(';'));
    if (connect.endsWith(QLatin1Char(';')) && !out.isEmpty())
        out += QLatin1Char(';');
    return out;
}

QString ConnectStringForMessage(const QString& connect)
{
    QString text = RemoveSecretItems(connect);
    // Otherwise the message would end in a blank line.
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    text.replace(QLatin1Char(';'), QLatin1String("\n  "));
    return text;
}
