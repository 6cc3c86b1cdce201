/*
 * Reads and writes the record's clipboard data and remembers which formats are present. The
 * functions reach the clipboard through Clipboard(), whose first successful call connects the
 * handler that empties the cache on a change. Format queries use that cache, while reading the
 * block asks the clipboard itself.
 */
#include "RecordClipboard.h"

#include "app/KesApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>

namespace {

// Answers for the clipboard's present contents; emptied whenever they change.
QHash<QString, bool> g_formats;
// Keeps the handler from being connected again on each call.
bool g_watching = false;

QClipboard* Clipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && !g_watching) {
        QObject::connect(clipboard, &QClipboard::dataChanged, [] { g_formats.clear(); });
        g_watching = true;
    }
    return clipboard;
}

}  // namespace

bool ClipboardHasFormat(const QString& mimeType)
{
    // Fetched before the cache is consulted, so no answer is stored without the change handler in
    // place.
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    if (const auto it = g_formats.constFind(mimeType); it != g_formats.cend())
        return *it;
    const QMimeData* mime = clipboard->mimeData();
    const bool has = mime && mime->hasFormat(mimeType);
    g_formats.insert(mimeType, has);
    return has;
}

void PutRecordOnClipboard(const QByteArray& block)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return;
    // The other formats are copied first because setMimeData replaces the old data; the clipboard
    // then owns the new object.
    auto* mime = new QMimeData;
    if (const QMimeData* old = clipboard->mimeData())
        for (const QString& format : old->formats())
            if (format != theApp.m_cfRecord)
                mime->setData(format, old->data(format));
    mime->setData(theApp.m_cfRecord, block);
    clipboard->setMimeData(mime);
    // Cleared here too, so the next query does not depend on when the change signal arrives.
    g_formats.clear();
}

bool IsRecordOnClipboard()
{
    return ClipboardHasFormat(theApp.m_cfRecord);
}

// On false the caller's block is left untouched; on true it holds the raw bytes, not yet decoded.
bool ReadClipboardRecord(QByteArray* block)
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime || !mime->hasFormat(theApp.m_cfRecord))
        return false;
    *block = mime->data(theApp.m_cfRecord);
    return true;
}
