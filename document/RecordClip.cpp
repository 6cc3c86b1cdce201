/*
 * Converts a record's texts to and from one flat byte block. Encoding writes the long texts and
 * then the fields as uniform entries, so only the count after the marker tells them apart.
 * Decoding collects all entries into one list and splits it by that count once the walk has
 * succeeded.
 */
#include "document/RecordClip.h"

#include <QtEndian>

namespace {

void PutU32(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void PutEntry(QByteArray& out, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // A zero inside the text would end it early when read: the text ends there.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    // The length includes the terminating zero: "ab" gives length 3. A text of 65243 bytes would
    // give 65244, the marker, so it is written as 65245 with two zeros.
    std::uint32_t length = std::uint32_t(bytes.size()) + 1;
    const bool pad = length == CLIP_RECORD_MARKER;
    if (pad)
        ++length;
    PutU32(out, length);
    out.append(bytes);
    out.append(pad ? 2 : 1, '\0');
}

}  // namespace

QByteArray EncodeClipRecord(const ClipRecord& record)
{
    QByteArray out;
    for (const QString& text : record.longTexts)
        PutEntry(out, text);
    for (const QString& text : record.fields)
        PutEntry(out, text);
    PutU32(out, CLIP_RECORD_MARKER);
    PutU32(out, std::uint32_t(record.longTexts.size()));
    out.append(kClipRecordSlack, '\0');
    return out;
}

bool DecodeClipRecord(QByteArrayView block, ClipRecord& out)
{
    // Cleared first and filled only at the end, so each early return leaves it empty.
    out = ClipRecord();
    const qsizetype size = block.size();
    QStringList entries;
    qsizetype pos = 0;
    std::uint32_t longTexts = 1;
    bool marked = false;
    while (size - pos >= 4) {
        const std::uint32_t length = qFromLittleEndian<std::uint32_t>(block.data() + pos);
        pos += 4;
        if (length == CLIP_RECORD_MARKER) {
            if (size - pos < 4)
                return false;
            longTexts = qFromLittleEndian<std::uint32_t>(block.data() + pos);
            marked = true;
            break;
        }
        // Compared in 64 bits, so a huge length cannot turn negative and pass. A length of 0 is
        // accepted as an empty text.
        if (length > std::uint64_t(size - pos))
            return false;
        QByteArrayView text = block.sliced(pos, qsizetype(length));
        if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
            text = text.first(nul);
        entries << QString::fromUtf8(text);
        pos += qsizetype(length);
    }
    if (!marked && pos != size)
        return false;  // a few bytes left that are no entry
    // Five entries with a count of 2 give two long texts and three fields; a count of 9 makes all
    // five long texts.
    const qsizetype count = std::min<qsizetype>(qsizetype(longTexts), entries.size());
    out.longTexts = entries.mid(0, count);
    out.fields = entries.mid(count);
    return true;
}
