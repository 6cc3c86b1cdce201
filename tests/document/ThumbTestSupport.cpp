/*
 * Fills a collection with records whose thumbnails can be told apart by colour. Each row is
 * inserted by SQL first, its JPEG is then written to it through the main set, and the set is
 * reopened at the end.
 */
#include "ThumbTestSupport.h"

#include "document/KesDoc.h"

#include <QBuffer>
#include <QImage>

namespace kes::test {

QColor ThumbColour(int id)
{
    // Neighbouring records lie 47 degrees apart, wrapping at 360: record 8 gets 376 - 360 = 16.
    return QColor::fromHsv((id * 47) % 360, 255, 230);
}

bool AddThumbRecords(CKesDoc* doc, int count, const std::function<QSize(int)>& size,
                     const std::function<QString(int)>& name)
{
    CCollectionDatabase* db = doc->GetRootDatabase();
    for (int id = 1; id <= count; ++id) {
        const QString file = name ? name(id) : QStringLiteral("r%1.jpg").arg(id);
        if (!db->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, FileName) VALUES (%1, -1, '%2')").arg(id).arg(file)))
            return false;
        const QSize s = size(id);
        // The row stays, giving a record without a thumbnail.
        if (s.isEmpty())
            continue;
        QImage image(s, QImage::Format_RGB32);
        image.fill(ThumbColour(id));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 95) || !doc->m_mainSet.WriteThumbnail(id, bytes.constData(), bytes.size()))
            return false;
    }
    if (doc->m_mainSet.IsOpen())
        doc->m_mainSet.Close();
    return doc->m_mainSet.Open();
}

}  // namespace kes::test
