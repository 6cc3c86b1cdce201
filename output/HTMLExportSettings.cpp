/*
 * Holds the values of one web export and moves them to and from named text files in the template
 * folder. Saving, loading and deleting first check the name with IsPlainFileName and then build
 * the path from m_strTemplatePath. ProfileText and LoadProfileText are the two halves of one
 * format: four text lines, one line of numbers, then five more text lines. Both reach the numbers
 * through ProfileNumber, whose table fixes their order on that line. A load that reaches the
 * number line ends in ClampSettings, which brings the values into their ranges. The template path
 * and the overwrite flag are not stored in a profile.
 */
#include "HTMLExportSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <climits>

namespace {

// The lines of a text, each without its "\n" or "\r\n"; a final line end adds no empty line.
QStringList TextLines(const QByteArray& text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype stop = end;
        // The test against start matters for an empty line: there stop - 1 would be the previous
        // line's end, or -1 at the start of the text.
        if (stop > start && text.at(stop - 1) == '\r')
            --stop;
        lines << QString::fromUtf8(text.constData() + start, stop - start);
        // For a last line without "\n" this is one past the size, which ends the loop; "a\r\nb"
        // gives "a" and "b".
        start = end + 1;
    }
    return lines;
}

// Up to `max` decimal numbers separated by blanks, as the C library's scanning reads them:
// reading stops at the first text that is no number. Values beyond int are held at its ends.
int ParseNumbers(const QString& line, int* out, int max)
{
    const QByteArray bytes = line.toLatin1();
    qsizetype i = 0;
    int n = 0;
    while (n < max) {
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+'))
            negative = bytes[i++] == '-';
        // A sign with no digit directly after it ends the reading, so "5 - 3" yields only 5.
        if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9')
            break;
        long long value = 0;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
            // The cap of 2^40 keeps value * 10 from overflowing on a long run of digits, yet is
            // still beyond int, so the clamp below turns it into INT_MAX or INT_MIN.
            value = std::min<long long>(value * 10 + (bytes[i] - '0'), 1LL << 40);
            ++i;
        }
        if (negative)
            value = -value;
        out[n++] = int(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }
    return n;
}

}  // namespace

CHTMLExportSettings::CHTMLExportSettings()
    : m_strTemplatePath(DefaultTemplatePath()),
      m_strWebRoot(QString::fromLatin1(kDefaultWebRoot)),
      m_strCGI(QString::fromLatin1(kDefaultCGI)),
      m_strMCGI(QString::fromLatin1(kDefaultMCGI)),
      m_strCGIPath(QString::fromLatin1(kDefaultCGIPath))
{
}

QString CHTMLExportSettings::DefaultTemplatePath()
{
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("kestrela/Templates/");
}

QString CHTMLExportSettings::WithSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool CHTMLExportSettings::IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void CHTMLExportSettings::CopySettingsFrom(const CHTMLExportSettings& s)
{
    m_strTemplatePath = s.m_strTemplatePath;
    m_strDestinationPath = s.m_strDestinationPath;
    m_strThumbTemplateFile = s.m_strThumbTemplateFile;
    m_strRITemplateFile = s.m_strRITemplateFile;
    m_strSearchPageTemplate = s.m_strSearchPageTemplate;
    m_strFITemplateFile = s.m_strFITemplateFile;
    // ProfileNumber returns a writable pointer and so is not const; the cast is used only to read
    // from s. The overwrite flag is not in that table and needs its own line below.
    for (int i = 0; i < kProfileNumbers; ++i)
        *ProfileNumber(i) = *const_cast<CHTMLExportSettings&>(s).ProfileNumber(i);
    m_bOverwriteTableDimensions = s.m_bOverwriteTableDimensions;
    m_strWebRoot = s.m_strWebRoot;
    m_strCGI = s.m_strCGI;
    m_strMCGI = s.m_strMCGI;
    m_strCGIPath = s.m_strCGIPath;
}

int* CHTMLExportSettings::ProfileNumber(int index)
{
    // The order here is the file format. Shorter number lines are prefixes of it: 11 numbers end
    // at m_bLaunchBrowser, 14 at m_nThumbCompressRatio, 20 at m_bRecompressGIF. A new value can
    // only go at the end, or stored profiles would be read into the wrong settings.
    int* const numbers[kProfileNumbers] = {
        &m_nThumbWidth,   &m_nThumbHeight,      &m_nTableWidth,   &m_nTableHeight,   &m_nVerticalCaption,
        &m_nHorizontalCaption, &m_nTargetWidth, &m_nTargetHeight, &m_nLinkType,      &m_bMavletMaker,
        &m_bLaunchBrowser, &m_nCompressRatio,   &m_bRecompressJPG, &m_nThumbCompressRatio, &m_bSearchEngine,
        &m_bKeywordLine,  &m_bKeywordList,      &m_bKeywordTable, &m_bFitToScreen,   &m_bRecompressGIF,
        &m_bSeparatePages,
    };
    return index >= 0 && index < kProfileNumbers ? numbers[index] : nullptr;
}

void CHTMLExportSettings::ClampSettings()
{
    // The lower bound of 1 for both table sizes matters most: GenerateSite divides by their
    // product to get the page count.
    m_nTableWidth = std::clamp(m_nTableWidth, 1, 256);
    m_nTableHeight = std::clamp(m_nTableHeight, 1, 1024);
    m_nThumbWidth = std::clamp(m_nThumbWidth, 8, 2048);
    m_nThumbHeight = std::clamp(m_nThumbHeight, 8, 2048);
    m_nTargetWidth = std::clamp(m_nTargetWidth, 320, 32767);
    m_nTargetHeight = std::clamp(m_nTargetHeight, 200, 32767);
    m_nThumbCompressRatio = std::clamp(m_nThumbCompressRatio, 25, 100);
    m_nCompressRatio = std::clamp(m_nCompressRatio, 25, 100);
    // An unknown link type becomes 0, no link, and not the nearest valid one: 7 gives 0, not 2.
    if (m_nLinkType < 0 || m_nLinkType > 2)
        m_nLinkType = 0;
    m_nVerticalCaption = std::max(m_nVerticalCaption, 0);
    m_nHorizontalCaption = std::max(m_nHorizontalCaption, 0);
    for (int* flag : {&m_bMavletMaker, &m_bSearchEngine, &m_bSeparatePages, &m_bFitToScreen, &m_bRecompressJPG,
                      &m_bRecompressGIF, &m_bOverwriteTableDimensions, &m_bLaunchBrowser, &m_bKeywordLine,
                      &m_bKeywordList, &m_bKeywordTable})
        *flag = *flag != 0 ? 1 : 0;
    m_strTemplatePath = WithSlash(m_strTemplatePath);
    m_strCGIPath = WithSlash(m_strCGIPath);
}

// ---- profiles -----------------------------------------------------------------------------------

QString CHTMLExportSettings::ProfilePath(const QString& name) const
{
    return m_strTemplatePath + name + QStringLiteral(".hts");
}

QByteArray CHTMLExportSettings::ProfileText() const
{
    auto* self = const_cast<CHTMLExportSettings*>(this);
    QByteArray numbers;
    for (int i = 0; i < kProfileNumbers; ++i) {
        if (i)
            numbers += ' ';
        numbers += QByteArray::number(*self->ProfileNumber(i));
    }
    QByteArray text;
    // LoadProfileText reads by position, so this order must match its two pointer tables, with the
    // numbers as the fifth line.
    for (const QByteArray& line :
         {m_strWebRoot.toUtf8(), m_strDestinationPath.toUtf8(), m_strThumbTemplateFile.toUtf8(),
          m_strRITemplateFile.toUtf8(), numbers, m_strSearchPageTemplate.toUtf8(), m_strCGI.toUtf8(),
          m_strMCGI.toUtf8(), m_strCGIPath.toUtf8(), m_strFITemplateFile.toUtf8()})
        text += line + "\r\n";
    return text;
}

bool CHTMLExportSettings::SaveProfile(const QString& name)
{
    if (!IsPlainFileName(name))
        return false;
    // The result is not looked at, because a folder that could not be made shows when the file
    // fails to open.
    QDir().mkpath(m_strTemplatePath);
    // QSaveFile writes to a temporary file and replaces the profile only in commit, which also
    // fails after a failed write, so the old profile survives an error.
    QSaveFile file(ProfilePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ProfileText());
    return file.commit();
}

bool CHTMLExportSettings::LoadProfile(const QString& name)
{
    if (!IsPlainFileName(name))
        return false;
    QFile file(ProfilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A profile is ten short lines; anything far longer is not one.
    const QByteArray text = file.read(1 << 20);
    return LoadProfileText(text);
}

bool CHTMLExportSettings::LoadProfileText(const QByteArray& text)
{
    const QStringList lines = TextLines(text);
    QString* const first[] = {&m_strWebRoot, &m_strDestinationPath, &m_strThumbTemplateFile, &m_strRITemplateFile};
    for (int i = 0; i < 4; ++i) {
        // The texts are assigned as they are read, so a false result does not mean that the
        // settings are unchanged.
        if (i >= lines.size())
            return false;
        *first[i] = lines[i];
    }
    if (lines.size() < 5)
        return false;
    QString* const rest[] = {&m_strSearchPageTemplate, &m_strCGI, &m_strMCGI, &m_strCGIPath, &m_strFITemplateFile};
    // Lines missing at the end become empty texts, and the three program settings then fall back
    // to their defaults below.
    for (int i = 0; i < 5; ++i)
        *rest[i] = 5 + i < lines.size() ? lines[5 + i] : QString();
    if (m_strCGI.isEmpty())
        m_strCGI = QString::fromLatin1(kDefaultCGI);
    if (m_strMCGI.isEmpty())
        m_strMCGI = QString::fromLatin1(kDefaultMCGI);
    if (m_strCGIPath.isEmpty())
        m_strCGIPath = QString::fromLatin1(kDefaultCGIPath);

    int values[kProfileNumbers];
    const int n = ParseNumbers(lines[4], values, kProfileNumbers);
    for (int i = 0; i < n; ++i)
        *ProfileNumber(i) = values[i];
    bool ok = true;
    // Each level fills in what a shorter number line lacks. With 20 numbers only m_bSeparatePages
    // is set; with 14 the search and keyword flags are set too; with 11 also the qualities. Any
    // other count, say 17, takes the same path as 11, overwriting some numbers just read, and
    // returns false, though the settings are still clamped.
    if (n != 21) {
        m_bSeparatePages = 1;
        if (n != 20) {
            m_bKeywordTable = 0;
            m_bSearchEngine = 0;
            m_bFitToScreen = 0;
            m_bKeywordLine = 0;
            m_bKeywordList = 1;
            if (n != 14) {
                m_nCompressRatio = 95;
                m_bRecompressJPG = 0;
                m_nThumbCompressRatio = 95;
                m_bRecompressGIF = 0;
                ok = n == 11;
            }
        }
    }
    ClampSettings();
    return ok;
}

bool CHTMLExportSettings::DeleteProfile(const QString& name)
{
    return IsPlainFileName(name) && QFile::remove(ProfilePath(name));
}

int CHTMLExportSettings::ListProfiles()
{
    m_profileNames.clear();
    const QDir folder(m_strTemplatePath);
    for (const QFileInfo& entry :
         folder.entryInfoList({QStringLiteral("*.hts")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = entry.fileName();
        // Only the last extension is cut, so "a.b.hts" is listed as "a.b", the name that
        // ProfilePath turns back into the same file.
        m_profileNames << name.left(name.lastIndexOf(QLatin1Char('.')));
    }
    return int(m_profileNames.size());
}
