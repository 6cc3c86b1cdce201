#include "FileConversion.h"

#include "KesDoc.h"

#include "app/KesApp.h"
#include "media/DIB.h"
#include "media/ImageError.h"
#include "platform/imaging/Imaging.h"

#include <QDir>

#include <algorithm>

namespace img = platform::imaging;

namespace {

constexpr const char* kSection = "BatchConversion";

int Number(const char* entry, int def, int low, int high)
{
    return std::clamp(theApp.GetProfileInt(QString::fromLatin1(kSection), QString::fromLatin1(entry), def), low, high);
}

// The dialog keeps its edit boxes' texts: a text that is no number counts as the default.
int TextNumber(const char* entry, int def, int low, int high)
{
    bool ok = false;
    const int value = theApp.GetProfileString(QString::fromLatin1(kSection), QString::fromLatin1(entry),
                                              QString::number(def))
                          .trimmed()
                          .toInt(&ok);
    return std::clamp(ok ? value : def, low, high);
}

QString Text(const char* entry, const QString& def)
{
    return theApp.GetProfileString(QString::fromLatin1(kSection), QString::fromLatin1(entry), def);
}

}  // namespace

BatchConversionSettings ReadBatchConversionSettings()
{
    static constexpr int kTiffFormats[] = {img::kFormatTiff, img::kFormatTiffLzw, img::kFormatTiffJpeg,
                                           img::kFormatTiffPackBits, img::kFormatTiffHuffman};
    static constexpr const char* kExtensions[] = {"bmp", "jpg", "tif", "pct"};
    BatchConversionSettings s;
    const int type = Number("Type", 2, 0, 3);
    const int subtype = Number("Subtype", 0, 0, type == 0 ? 1 : type == 2 ? 4 : 0);
    switch (type) {
    case 0: s.nFormat = subtype == 1 ? img::kFormatBmpRle : img::kFormatBmp; break;
    case 1: s.nFormat = img::kFormatJpeg; break;
    case 2: s.nFormat = kTiffFormats[subtype]; break;
    default: s.nFormat = img::kFormatPict; break;
    }
    s.nJpegQuality = TextNumber("JpegCompression", 95, 15, 100);
    s.nWidth = TextNumber("Width", 640, 1, 8192);
    s.nHeight = TextNumber("Height", 480, 1, 8192);
    s.nThresholdKB = Number("ApplyThreshold", 0, 0, 1) ? TextNumber("Threshold", 100, 1, 16384) : 0;
    const int rotation = Number("Rotation", 0, 0, 4);
    s.nRotation = rotation == 4 ? TextNumber("Angle", 0, 0, 359) : rotation * 90;
    s.nResizeMode = Number("Resize", 0, 0, 4);
    s.bResizeAlways = Number("Upsize", 0, 0, 1) == 0;
    s.nColors = Number("Colors", 0, 0, 9);
    s.bConvertAlways = Number("Promote", 0, 0, 1) == 0;
    s.nExtensionMode = Number("Extension", 0, 0, 2);
    s.strSuffix = Text("ExtensionSuffix", QString::fromLatin1(kExtensions[type]));
    s.bUpdateCollection = Number("UpdateCollection", 0, 0, 1) != 0;
    s.bUpdateThumbs = s.bUpdateCollection && Number("UpdateThumbs", 0, 0, 1) != 0;
    s.strFolder = Text("Folder", QDir::homePath() + QStringLiteral("/Multimedia Files"));
    return s;
}

QString ConversionTargetPath(const BatchConversionSettings& settings, const QString& source)
{
    QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && settings.nExtensionMode == 0)
        name.truncate(dot);
    if (settings.nExtensionMode == 0 || settings.nExtensionMode == 1)
        name += QLatin1Char('.') + settings.strSuffix;
    return JoinPath(settings.strFolder, name);
}

bool ConversionSize(const BatchConversionSettings& s, int width, int height, int& newWidth, int& newHeight)
{
    newWidth = width;
    newHeight = height;
    if (s.nResizeMode < 1 || s.nResizeMode > 4 || width < 1 || height < 1)
        return false;
    // To the width (or the height) only that side is compared: the other setting is not in use.
    const bool tooWide = width > s.nWidth, tooTall = height > s.nHeight;
    const bool over = s.nResizeMode == 2 ? tooWide : s.nResizeMode == 3 ? tooTall : tooWide || tooTall;
    if (!s.bResizeAlways && !over)
        return false;
    switch (s.nResizeMode) {
    case 1: {
        // Fitted into the box keeping proportions, as DIB::Resize does it.
        const double m = std::max(double(width) / s.nWidth, double(height) / s.nHeight);
        if (m > 1) {
            newWidth = std::max(1, int(width / m));
            newHeight = std::max(1, int(height / m));
        }
        break;
    }
    case 2:
        newWidth = s.nWidth;
        newHeight = std::max(1, int(qint64(height) * s.nWidth / width));
        break;
    case 3:
        newWidth = std::max(1, int(qint64(width) * s.nHeight / height));
        newHeight = s.nHeight;
        break;
    default:
        newWidth = s.nWidth;
        newHeight = s.nHeight;
        break;
    }
    return true;
}

bool ConversionChangesColors(const BatchConversionSettings& s, int bitsPerPixel)
{
    if (s.nColors == 0)
        return false;
    if (s.bConvertAlways || s.nColors == 6)
        return true;
    if (s.nColors >= 2 && s.nColors <= 5)
        return bitsPerPixel > 8;
    return bitsPerPixel > 2;
}

bool ConvertImageFile(const BatchConversionSettings& settings, const QString& source, const QString& target,
                      QString& error)
{
    error.clear();
    DIB image;
    // Quarter turns come with the load (after the camera's own turn); a free angle follows it.
    const int angle = settings.nRotation % 360;
    if (!image.Load(source, angle % 90 == 0 ? angle : 0))
        return false;
    if (angle % 90 != 0 && !image.TurnFree(angle)) {
        error = g_imageErrorText;
        return false;
    }
    int width = 0, height = 0;
    if (ConversionSize(settings, image.GetWidth(), image.GetHeight(), width, height) &&
        !(settings.nResizeMode == 1 ? image.Resize(settings.nWidth, settings.nHeight, true)
                                    : image.Resize(width, height, false))) {
        error = g_imageErrorText;
        return false;
    }
    if (ConversionChangesColors(settings, image.GetBitsPerPixel()) && !image.ConvertColors(settings.nColors)) {
        error = g_imageErrorText;
        return false;
    }
    if (!image.SaveAs(target, settings.nJpegQuality, settings.nFormat)) {
        error = g_imageErrorText;
        return false;
    }
    return true;
}
