/*
 * Puts keywords on the clipboard and reads them back. Copying stores the same UTF-8 lines under
 * theApp.m_cfKeywords and as plain text; reading accepts only the former, so ordinary text is not
 * mistaken for keywords.
 */
#include "KeywordClipboard.h"

#include "KeywordLines.h"
#include "RecordClipboard.h"

#include "app/KesApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void CopyKeywordsToClipboard(const QStringList& keywords)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (keywords.isEmpty() || !clipboard)
        return;
    const QByteArray data = KeywordLinesData(keywords);
    auto* mime = new QMimeData;
    mime->setData(theApp.m_cfKeywords, data);
    mime->setText(QString::fromUtf8(data));
    // The clipboard takes ownership of mime, so it is not deleted here.
    clipboard->setMimeData(mime);
}

bool AreKeywordsOnClipboard()
{
    return ClipboardHasFormat(theApp.m_cfKeywords);
}

bool ReadClipboardKeywords(QStringList* keywords)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime || !mime->hasFormat(theApp.m_cfKeywords))
        return false;
    *keywords = ReadKeywordLines(mime->data(theApp.m_cfKeywords));
    return true;
}
