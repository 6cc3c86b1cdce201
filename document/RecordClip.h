#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdint>

// The "KES_RECORD" clipboard block: one record's long texts and visible field values.
//
// Little-endian: entries of a 32-bit length L followed by L bytes (the text in UTF-8 and its
// terminating zero), first one per long text of the source collection (the description first),
// then one per visible user field; then the end marker CLIP_RECORD_MARKER and the number of
// long-text entries; then kClipRecordSlack zero bytes. A text whose entry would have exactly the
// marker as its length gets one more zero byte, so that no entry is ever taken for the marker.
//
// The block comes from outside the program (any program can put data of that name on the
// clipboard), so the reader trusts nothing: every length is checked against what is left of
// the block, the walk stops at the marker, the long-text count is bounded by the entries
// there are, and a text ends at its first zero byte or at its entry's end. A block without a
// marker has one long text. An entry that runs past the block refuses the whole block.
inline constexpr std::uint32_t CLIP_RECORD_MARKER = 0xFEDC;
inline constexpr int kClipRecordSlack = 4096;

struct ClipRecord {
    QStringList longTexts;  // in table order, the description first
    QStringList fields;     // the visible user fields in column order
    bool operator==(const ClipRecord&) const = default;
};

QByteArray EncodeClipRecord(const ClipRecord& record);
// False (and `out` empty) for a damaged block.
bool DecodeClipRecord(QByteArrayView block, ClipRecord& out);
