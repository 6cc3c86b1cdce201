/*
 * Moves the batch conversion settings between the program's profile and a BatchConvertSettings
 * object, and turns the choices into codes for the converter. Load limits each stored list choice
 * to its list and clears ticks that contradict another choice, so the results can serve as
 * indexes. Save writes the values back under the same names. Compressions, FormatCode and
 * UsesJpegQuality share one numbering of the subtypes and have to be changed together.
 */
#include "BatchConvertSettings.h"

#include "app/KesApp.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString Name(const char* latin1) { return QString::fromLatin1(latin1); }

// A stored choice outside its list counts as the default.
int Choice(int value, int count, int def) { return value >= 0 && value < count ? value : def; }

}  // namespace

QString DefaultMultimediaFolder()
{
    return QDir::homePath() + QStringLiteral("/Multimedia Files");
}

BatchConvertSettings BatchConvertSettings::Load(const QString& defaultSuffix)
{
    const CKesApp& app = theApp;
    const QString section = Name(SECTION);
    const auto number = [&](const char* name, int def) { return app.GetProfileInt(section, Name(name), def); };
    const auto text = [&](const char* name, const QString& def) { return app.GetProfileString(section, Name(name), def); };
    BatchConvertSettings s;
    s.folder = text("Folder", DefaultMultimediaFolder());
    s.jpegQuality = text("JpegCompression", s.jpegQuality);
    s.width = text("Width", s.width);
    s.height = text("Height", s.height);
    s.threshold = text("Threshold", s.threshold);
    s.angle = text("Angle", s.angle);
    s.applyThreshold = number("ApplyThreshold", 0) ? 1 : 0;
    s.updateCollection = number("UpdateCollection", 0) ? 1 : 0;
    s.updateThumbs = s.updateCollection && number("UpdateThumbs", 0) ? 1 : 0;
    s.type = Choice(number("Type", 2), TYPES, 2);
    s.resize = Choice(number("Resize", 0), 5, 0);
    s.extension = Choice(number("Extension", 0), 3, 0);
    s.colors = Choice(number("Colors", 0), 10, 0);
    s.rotation = Choice(number("Rotation", 0), 5, 0);
    s.upsize = number("Upsize", 0) ? 1 : 0;
    s.promote = s.colors != 6 && number("Promote", 0) ? 1 : 0;
    // The suffix stored without a type number stands in for each type that has none of its own.
    const QString present = text("ExtensionSuffix", defaultSuffix);
    for (int t = 0; t < TYPES; ++t) {
        const int count = int(Compressions(t).size());
        // The limit depends on the type: a stored 3 is kept for type 2 with its five entries but
        // becomes 0 for type 0, which has two.
        s.subtype[t] = Choice(app.GetProfileInt(section, QStringLiteral("Subtype%1").arg(t), 0), count, 0);
        s.suffix[t] = app.GetProfileString(section, QStringLiteral("ExtensionSuffix%1").arg(t), present);
    }
    // The present type's own values are those last used with it.
    s.subtype[s.type] = Choice(number("Subtype", s.subtype[s.type]), int(Compressions(s.type).size()), 0);
    s.suffix[s.type] = present;
    return s;
}

void BatchConvertSettings::Save() const
{
    CKesApp& app = theApp;
    const QString section = Name(SECTION);
    const auto number = [&](const char* name, int v) { app.WriteProfileInt(section, Name(name), v); };
    const auto text = [&](const char* name, const QString& v) { app.WriteProfileString(section, Name(name), v); };
    text("Folder", folder);
    text("JpegCompression", jpegQuality);
    text("Width", width);
    text("Height", height);
    text("Threshold", threshold);
    text("Angle", angle);
    number("ApplyThreshold", applyThreshold);
    number("UpdateCollection", updateCollection);
    number("UpdateThumbs", updateThumbs);
    number("Type", type);
    // The present type's pair is written twice, here without a number and below with one. Load
    // prefers the plain pair for the present type, so both have to come from the same arrays.
    number("Subtype", subtype[type]);
    text("ExtensionSuffix", suffix[type]);
    number("Resize", resize);
    number("Extension", extension);
    number("Colors", colors);
    number("Rotation", rotation);
    number("Upsize", upsize);
    number("Promote", promote);
    for (int t = 0; t < TYPES; ++t) {
        app.WriteProfileInt(section, QStringLiteral("Subtype%1").arg(t), subtype[t]);
        app.WriteProfileString(section, QStringLiteral("ExtensionSuffix%1").arg(t), suffix[t]);
    }
}

QStringList BatchConvertSettings::Compressions(int type)
{
    // The position in a list is the subtype that is stored and passed to FormatCode, so moving or
    // inserting an entry changes the meaning of saved settings.
    switch (type) {
    case 0: return {QStringLiteral("Uncompressed"), QStringLiteral("RLE Compressed")};
    case 2:
        return {QStringLiteral("Uncompressed"), QStringLiteral("Compressed"), QStringLiteral("JPEG Compressed (non-standard)"),
                QStringLiteral("BitPack Compressed (b&w only)"), QStringLiteral("Huffman Compressed (b&w only)")};
    default: return {QStringLiteral("None")};
    }
}

QString BatchConvertSettings::DefaultExtension(int type)
{
    static const char* const kExtensions[TYPES] = {"bmp", "jpg", "tif", "pct"};
    return Name(kExtensions[Choice(type, TYPES, 2)]);
}

int BatchConvertSettings::FormatCode(int type, int subtype)
{
    switch (type) {
    case 0: return subtype == 1 ? 0x70002 : 2;
    case 1: return 21;
    case 2: {
        // One code for each entry of the type 2 list, in the same order. Entry 2 gives 0x60028:
        // option 6 in the high half and format 0x28, which is 40, in the low half.
        static const int kTiff[] = {40, 0x80028, 0x60028, 0x10028, 0x20028};
        return kTiff[Choice(subtype, 5, 0)];
    }
    default: return 30;
    }
}

bool BatchConvertSettings::UsesJpegQuality(int type, int subtype)
{
    return type == 1 || (type == 2 && subtype == 2);
}

bool CreateFolderPath(const QString& path)
{
    // An empty path would otherwise turn into the current folder through absolutePath and be
    // reported as present.
    if (path.isEmpty())
        return false;
    // A relative path is taken from the current folder and ".." parts are resolved, so the loop
    // can build the path up from the root: "/a/b" is tried as "/a", then as "/a/b".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Each missing folder from the left; a part that exists as something else fails.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        const QFileInfo info(prefix);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkdir(prefix))
            return false;
    }
    // For "/" there are no parts, the loop does nothing and this test alone decides.
    return QFileInfo(clean).isDir();
}
