#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>

namespace kes::test {

// Points SANE at a private configuration that knows only its "test" backend, with fixed
// options, for as long as it lives. Make it before SANE is initialised. With the defaults the
// devices test:0 and test:1 scan a 100 x 50 pixel 8-bit gray page (2 x 1 inch at 50 dpi).
// SANE takes the configuration folder's name only once a process, so every configuration of a
// process is written into one folder, which lives as long as the process; the next
// initialisation reads the files of the configuration made last.
class SaneTestConfig {
public:
    explicit SaneTestConfig(const QByteArray& extraOptions = {})
    {
        m_old = qgetenv("SANE_CONFIG_DIR");
        m_bHadOld = qEnvironmentVariableIsSet("SANE_CONFIG_DIR");
        Write("dll.conf", "test\n");
        Write("test.conf",
              "number_of_devices 2\n"
              "mode Gray\n"
              "depth 8\n"
              "resolution 50.0\n"
              "test-picture \"Solid black\"\n"
              "tl_x 0.0\n"
              "tl_y 0.0\n"
              "br_x 50.9\n"
              "br_y 25.5\n" + extraOptions);
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(Folder().path()));
    }
    ~SaneTestConfig()
    {
        if (m_bHadOld)
            qputenv("SANE_CONFIG_DIR", m_old);
        else
            qunsetenv("SANE_CONFIG_DIR");
    }
    SaneTestConfig(const SaneTestConfig&) = delete;
    SaneTestConfig& operator=(const SaneTestConfig&) = delete;

    bool IsValid() const { return Folder().isValid() && m_bWritten; }

private:
    static QTemporaryDir& Folder()
    {
        static QTemporaryDir folder;
        return folder;
    }
    void Write(const char* name, const QByteArray& text)
    {
        QFile f(Folder().filePath(QString::fromLatin1(name)));
        m_bWritten = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && m_bWritten;
    }

    QByteArray m_old;
    bool m_bHadOld = false;
    bool m_bWritten = true;
};

// The fields of a packed bitmap's information header that the tests look at.
struct DibHeader {
    int32_t width = 0, height = 0;
    uint16_t bitCount = 0;
    uint32_t colours = 0, imageSize = 0;
};

inline DibHeader ReadDibHeader(const QByteArray& dib)
{
    DibHeader h;
    if (dib.size() < 40)
        return h;
    const char* p = dib.constData();
    h.width = qFromLittleEndian<int32_t>(p + 4);
    h.height = qFromLittleEndian<int32_t>(p + 8);
    h.bitCount = qFromLittleEndian<uint16_t>(p + 14);
    h.imageSize = qFromLittleEndian<uint32_t>(p + 20);
    h.colours = qFromLittleEndian<uint32_t>(p + 32);
    return h;
}

}  // namespace kes::test
