/*
 * Converts one image file according to the batch settings, with helpers that work out the target
 * path, the new size and whether the colours change. ConvertImageFile loads and turns the image,
 * resizes it, converts its colours and saves it last, so a failure in an earlier step returns
 * before anything is saved. The helpers only calculate and leave the image alone.
 */
#include "FileConversion.h"

#include "KesDoc.h"

#include "media/DIB.h"
#include "media/ImageError.h"
#include "platform/imaging/Imaging.h"

#include <algorithm>

namespace img = platform::imaging;

QString ConversionTargetPath(const BatchConversionSettings& settings, const QString& source)
{
    QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is not taken as an extension. For b.tif and the suffix jpg, mode 0
    // gives b.jpg, mode 1 gives b.tif.jpg, and other modes keep b.tif.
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
        // The product is formed in 64 bits so that large sides do not overflow, and a very flat
        // image keeps at least one row.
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
    // For these settings an image of 8 bits per pixel or less is left as it is, unless
    // bConvertAlways is set.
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
    // A rotation of 450 becomes 90 and is done by the load; 45 loads unturned and goes to
    // TurnFree. A failed load returns with an empty error text.
    if (!image.Load(source, angle % 90 == 0 ? angle : 0))
        return false;
    if (angle % 90 != 0 && !image.TurnFree(angle)) {
        error = g_imageErrorText;
        return false;
    }
    int width = 0, height = 0;
    // The size is taken after turning, since a quarter turn swaps width and height. Mode 1 hands
    // Resize the box itself, the other modes the calculated size.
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
