// libFuzzer entry for the CSV text: values made of the input are written as one line and must
// read back equal; the input itself, read as a CSV file, must end with every value within its
// limit.

#include "document/BufferedFile.h"
#include "document/CsvFormat.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString Scratch()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("fuzz.csv"));
}

bool Put(const QByteArray& bytes)
{
    QFile file(Scratch());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    // Values are the input split at 0xFF bytes.
    const QList<QByteArray> values = input.split('\xFF');
    QBuffer line;
    line.open(QIODevice::WriteOnly);
    for (const QByteArray& v : values) {
        WriteCsvField(line, v);
        line.putChar(',');
    }
    line.write("\r\n");
    if (!Put(line.data()))
        return 0;
    CBufferedFile in(64);
    if (!in.Open(Scratch()))
        return 0;
    qint64 remaining = in.Size();
    for (const QByteArray& v : values) {
        QByteArray read;
        ReadCsvField(in, remaining, read);
        SkipCsvSeparator(in, remaining);
        if (read != v)
            std::abort();
    }
    SkipCsvLine(in, remaining);
    if (remaining != 0)
        std::abort();

    // The input as a file of lines of three values, each kept to 16 bytes.
    if (!Put(input) || !in.Open(Scratch()))
        return 0;
    remaining = in.Size();
    CCsvTextDecoder decoder;
    decoder.Examine(in);
    while (remaining > 0) {
        const qint64 before = remaining;
        for (int c = 0; c < 3; ++c) {
            QByteArray value;
            ReadCsvField(in, remaining, value, 16);
            if (value.size() > 16)
                std::abort();
            decoder.Decode(value);
            SkipCsvSeparator(in, remaining);
        }
        SkipCsvLine(in, remaining);
        if (remaining >= before || remaining != in.Remaining())
            std::abort();
    }
    return 0;
}
