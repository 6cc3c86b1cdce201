#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

// A file read through a buffer of its own, for the exchange readers (CSV, exchange files): byte
// by byte with one byte of give-back, in blocks, and by seeking, which skips data without
// reading it. Reads never go past the end the file had when it was opened.
//
// Invariants: m_nBufferStart is the file offset of m_buffer[0]; 0 <= m_nBufferPos <=
// m_nBufferFill; the logical position is m_nBufferStart + m_nBufferPos. A failed read leaves
// the position at the end, so every later read reports the end too.
class CBufferedFile {
public:
    explicit CBufferedFile(std::size_t bufferSize = 61440);

    bool Open(const QString& path);  // for reading; false when it cannot be opened
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }

    qint64 Size() const { return m_nSize; }
    qint64 Pos() const { return m_nBufferStart + qint64(m_nBufferPos); }
    qint64 Remaining() const { return m_nSize - Pos(); }
    bool Seek(qint64 pos);           // false (position unchanged) outside 0..Size()

    // The next byte (0..255), or -1 at the end or on a read error.
    int GetByte()
    {
        if (m_nBufferPos < m_nBufferFill)
            return static_cast<unsigned char>(m_buffer[m_nBufferPos++]);
        return Refill() ? static_cast<unsigned char>(m_buffer[m_nBufferPos++]) : -1;
    }
    // Gives the byte read last back; one byte only, right after GetByte.
    void GiveBack();
    // Up to `count` bytes; the number read (short at the end or on an error).
    qint64 Read(void* data, qint64 count);
    bool Failed() const { return m_bFailed; }  // a read error happened

private:
    bool Refill();

    QFile m_file;
    std::vector<char> m_buffer;
    qint64 m_nSize = 0;          // the file's length when it was opened
    qint64 m_nBufferStart = 0;   // file offset of the buffer's first byte
    std::size_t m_nBufferPos = 0;   // next byte of the buffer
    std::size_t m_nBufferFill = 0;  // bytes of the buffer that hold file data
    bool m_bFailed = false;
};
