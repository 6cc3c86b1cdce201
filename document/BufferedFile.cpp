/*
 * Reads a file through one block of memory; Refill loads the next block when GetByte or Read has
 * used up the present one. Seek only changes the stored position, and the file itself is
 * positioned just before it is read. Reads at least as large as the buffer bypass it once it is
 * used up, and leave it empty.
 */
#include "BufferedFile.h"

#include <algorithm>
#include <cstring>

// At least 16 bytes, because Refill may give one of them to the byte it keeps and still needs room
// for new data.
CBufferedFile::CBufferedFile(std::size_t bufferSize) : m_buffer(std::max<std::size_t>(bufferSize, 16)) {}

bool CBufferedFile::Open(const QString& path)
{
    Close();
    m_file.setFileName(path);
    // Unbuffered: this object is the buffer, and a seek never reads ahead.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    m_nSize = m_file.size();
    return true;
}

void CBufferedFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
    m_nSize = 0;
    m_nBufferStart = 0;
    m_nBufferPos = m_nBufferFill = 0;
    m_bFailed = false;
}

bool CBufferedFile::Seek(qint64 pos)
{
    if (!m_file.isOpen() || pos < 0 || pos > m_nSize)
        return false;
    if (pos >= m_nBufferStart && pos <= m_nBufferStart + qint64(m_nBufferFill)) {
        m_nBufferPos = std::size_t(pos - m_nBufferStart);
        return true;
    }
    m_nBufferStart = pos;
    m_nBufferPos = m_nBufferFill = 0;
    return true;
}

void CBufferedFile::GiveBack()
{
    // Does nothing at the start of the buffer, as after a seek out of the block or a large direct
    // read.
    if (m_nBufferPos > 0)
        --m_nBufferPos;
}

bool CBufferedFile::Refill()
{
    const qint64 next = Pos();
    if (!m_file.isOpen() || next >= m_nSize)
        return false;
    // The byte before the new block stays in the buffer, so that it can be given back.
    const bool keep = m_nBufferFill > 0 && m_nBufferPos == m_nBufferFill;
    std::size_t start = 0;
    if (keep) {
        m_buffer[0] = m_buffer[m_nBufferFill - 1];
        start = 1;
    }
    if (!m_file.seek(next)) {
        m_bFailed = true;
        m_nBufferStart = m_nSize;
        m_nBufferPos = m_nBufferFill = 0;
        return false;
    }
    // With a 16-byte buffer and a 40-byte file the first call reads 16 bytes at 0; the second
    // keeps byte 15 and reads 15 bytes at 16, so m_nBufferStart becomes 15 and m_nBufferPos 1.
    const qint64 want = std::min<qint64>(qint64(m_buffer.size() - start), m_nSize - next);
    const qint64 got = m_file.read(m_buffer.data() + start, want);
    // Getting nothing before m_nSize is an error too, as when the file has become shorter since it
    // was opened.
    if (got <= 0) {
        m_bFailed = true;
        m_nBufferStart = m_nSize;
        m_nBufferPos = m_nBufferFill = 0;
        return false;
    }
    m_nBufferStart = next - qint64(start);
    m_nBufferPos = start;
    m_nBufferFill = start + std::size_t(got);
    return true;
}

qint64 CBufferedFile::Read(void* data, qint64 count)
{
    char* out = static_cast<char*>(data);
    qint64 done = 0;
    while (done < count) {
        if (m_nBufferPos == m_nBufferFill) {
            // A large read goes straight to the caller.
            if (count - done >= qint64(m_buffer.size())) {
                const qint64 next = Pos();
                const qint64 want = std::min(count - done, m_nSize - next);
                if (want <= 0 || !m_file.seek(next))
                    break;
                const qint64 got = m_file.read(out + done, want);
                if (got <= 0) {
                    m_bFailed = true;
                    m_nBufferStart = m_nSize;
                    m_nBufferPos = m_nBufferFill = 0;
                    break;
                }
                // The read may return less than asked for; the loop then goes on from the new
                // position.
                done += got;
                m_nBufferStart = next + got;
                m_nBufferPos = m_nBufferFill = 0;
                continue;
            }
            if (!Refill())
                break;
        }
        const std::size_t n = std::min<std::size_t>(m_nBufferFill - m_nBufferPos, std::size_t(count - done));
        std::memcpy(out + done, m_buffer.data() + m_nBufferPos, n);
        m_nBufferPos += n;
        done += qint64(n);
    }
    return done;
}
