/*
 * Tells movies, sounds and pictures apart by file extension and reports a file's width, height,
 * depth and format name. GetMediaFileInfo tests for a movie first, then a sound, and hands
 * everything else to the imaging library, whose answer ImageFactsFromInfo turns into the four
 * results. When the library fails, CPictureFile may still supply them. Format codes from either
 * source become text through kFormatNames, so both must number formats as that table does.
 */
#include "media/MediaFile.h"

#include "media/ImageError.h"
#include "media/MediaSettings.h"
#include "media/PictureFile.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/Imaging.h"
#include "platform/media/VideoProbe.h"

#include <iterator>

namespace {

// Upper case and without a dot, because Extension() returns them in that form.
const char* const kMovieExtensions[] = {"AVI", "MOV", "MPG", "RNR"};

// These keep their dot, unlike the movie list: IsImageExtension compares from the dot onwards.
const char* const kImageExtensions[] = {
    ".BMP", ".BRK", ".CAL", ".RAS", ".CLP", ".CUT", ".DIB", ".DCX", ".EPI", ".GIF", ".ICO", ".IFF",
    ".IMG", ".ICA", ".JPG", ".JPEG", ".MAC", ".DCA", ".MSP", ".PBM", ".PCD", ".PCX", ".PGM", ".PCT",
    ".PNG", ".PNM", ".PPM", ".PSD", ".RLE", ".SGI", ".TGA", ".TIF", ".TIFF", ".WMF", ".WPG", ".XBM",
    ".XPM", ".XWD",
};

// Stored in collections (FileType): never change a name.
const char* const kFormatNames[60] = {
    "UNKNOWN", "1 BIT CCITT", "BMP RLE or Uncompressed", "BROOK TROUT", "CALS RASTER",
    "WINDOWS CLIPBOARD", "CIF-IOCA", "DR. HALO", "DCX", "DIB", "EPS", "CCITT G3", "CCITT G4", "GEM",
    "GIF", "GX2", "IOCA", "ICON", "IFF", "IGF", "IMT", "JPEG", "KOFAX", "LV", "MAC Paint",
    "MS PAINT", "MO:DCA", "NCR", "PBM", "PHOTO CD", "PICT", "PC PAINTBRUSH", "PGM", "PNG", "PNM",
    "PPM", "PHOTOSHOP", "RAST", "SGI", "TARGA", "TIFF", "ASCII", "WPG", "XBM", "WMF", "XPM", "XRX",
    "XWD", "DICOM", "AFX", "FPX", "PROGRESSIVE JPEG", "AVI", "G32D", "BILEVEL ABIC", "ABIC", "PDF",
    "JBIG", "RAW", "IMR",
};

QString Extension(const QString& path)
{
    // The dot is sought in the whole path, so "/a.b/clip" yields "B/CLIP", which matches no movie
    // or sound extension.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toUpper();
}

QString String(unsigned id)
{
    return platform::framework::ResourceManager::Instance().String(id);
}

}  // namespace

bool IsVideoFile(const QString& path)
{
    const QString ext = Extension(path);
    if (ext.isEmpty())
        return false;
    for (const char* movie : kMovieExtensions)
        if (ext == QLatin1String(movie))
            return true;
    return false;
}

bool IsSoundFile(const QString& path)
{
    return Extension(path) == QLatin1String("WAV");
}

bool IsImageExtension(const QString& path)
{
    // The file name's own extension: a folder named "x.png-files" makes no picture of what it
    // holds, and a name whose only dot starts it has none.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString ext = name.mid(dot).toUpper();
    for (const char* image : kImageExtensions)
        if (ext == QLatin1String(image))
            return true;
    return false;
}

QString FormatName(int code)
{
    // A code outside the table gives an empty text instead of an index past its 60 entries.
    return code >= 0 && code < int(std::size(kFormatNames)) ? QString::fromLatin1(kFormatNames[code]) : QString();
}

void PhotoCdSize(int pcdPage, int& width, int& height)
{
    static const int kSizes[6][2] = {{192, 128}, {384, 256}, {768, 512}, {1536, 1024}, {3072, 2048}, {6144, 4096}};
    // A page outside 0..5 falls back to entry 2, 768 x 512, which is also the default of
    // MediaSettings::pcdPage.
    const int i = pcdPage >= 0 && pcdPage <= 5 ? pcdPage : 2;
    width = kSizes[i][0];
    height = kSizes[i][1];
}

bool ProbeVideoSize(const QString& path, int& width, int& height, int& bitsPerPixel, QString& formatName)
{
    // Set before the probe, so a movie that cannot be measured keeps them. A successful probe
    // replaces only the size; the depth stays 24.
    width = 100;
    height = 100;
    bitsPerPixel = 24;
    formatName = String(IDS_MOVIE_FORMAT_NAME);
    platform::media::VideoFacts facts;
    if (platform::media::ProbeVideo(path, facts)) {
        width = facts.width;
        height = facts.height;
    }
    return true;
}

bool GetMediaFileInfo(const QString& path, int& width, int& height, int& bitsPerPixel, QString& formatName)
{
    if (IsVideoFile(path))
        return ProbeVideoSize(path, width, height, bitsPerPixel, formatName);
    if (IsSoundFile(path)) {
        // A sound has no picture, so zeros are its regular answer and the result is still true.
        width = height = bitsPerPixel = 0;
        formatName = String(IDS_SOUND_FORMAT_NAME);
        return true;
    }
    platform::imaging::FileInformation info;
    // Any result but 0 counts as a failure of the library.
    if (platform::imaging::FileInfo(path, info) != 0) {
        // The second reader gets its turn only if this returns true; otherwise the four results
        // stay as the caller passed them.
        if (!ReadImageErrorStack())
            return false;
        // This path reads and decodes the whole picture just to learn its facts; the object and
        // its pixels go when the function returns.
        CPictureFile picture;
        if (!picture.Load(path))
            return false;
        width = picture.m_bitmap.width();
        height = picture.m_bitmap.height();
        // At most 24, since CPictureFile::Load caps the depth.
        bitsPerPixel = picture.m_header.biBitCount;
        formatName = FormatName(picture.m_nFormat);
        return true;
    }
    return ImageFactsFromInfo(info, width, height, bitsPerPixel, formatName);
}

bool ImageFactsFromInfo(const platform::imaging::FileInformation& info, int& width, int& height, int& bitsPerPixel,
                        QString& formatName)
{
    // A code of 60 or more leaves formatName as the caller passed it; a negative one passes this
    // test and gives an empty text.
    if (info.format < int(std::size(kFormatNames)))
        formatName = FormatName(info.format);
    // The size of a Photo CD picture follows the resolution setting, not the header: with pcdPage
    // 3 it is 1536 x 1024.
    if (info.format == IMG_FORMAT_PHOTOCD) {
        PhotoCdSize(GetMediaSettings().pcdPage, width, height);
        bitsPerPixel = 24;
        return true;
    }
    width = info.header.biWidth;
    height = info.header.biHeight;
    bitsPerPixel = info.header.biBitCount;
    return true;
}
