#pragma once

#include <QString>

// What one batch conversion does: the values the batch conversion settings dialog hands over.
struct BatchConversionSettings {
    int nFormat = 40;            // imaging format code, compression option in the high 16 bits
    int nJpegQuality = 95;       // 15..100
    int nThresholdKB = 0;        // files below this size are skipped; 0: none are
    int nRotation = 0;           // clockwise degrees 0..359 (quarter turns or a free angle)
    int nResizeMode = 0;         // 0 none, 1 fit, 2 to the width, 3 to the height, 4 exactly
    int nWidth = 640;            // 1..8192
    int nHeight = 480;           // 1..8192
    bool bResizeAlways = true;   // also enlarge images smaller than the box
    int nColors = 0;             // DIB::ConvertColors type, 0 none
    bool bConvertAlways = true;  // convert colours even when the depth would not drop
    int nExtensionMode = 0;      // 0 replace the extension by the suffix, 1 append it, 2 keep the name
    QString strSuffix;           // the new extension, without the dot
    bool bUpdateCollection = false;  // the records follow the converted files
    bool bUpdateThumbs = false;      // and their thumbnails are made again (with the above only)
    QString strFolder;           // target folder; empty: nothing is converted
};

// The target of a source file: the folder joined with the source's file name, its extension
// replaced by or followed by the suffix as the extension mode says.
QString ConversionTargetPath(const BatchConversionSettings& settings, const QString& source);

// The size an image of width x height is resized to; false when it keeps its size. Only the
// sides the mode uses are compared with the box unless the resize-always flag is set.
bool ConversionSize(const BatchConversionSettings& settings, int width, int height, int& newWidth, int& newHeight);

// Whether the colour conversion applies to an image of that depth.
bool ConversionChangesColors(const BatchConversionSettings& settings, int bitsPerPixel);

// Loads the source turned by the rotation setting, resizes, converts colours and saves the
// target (written beside it and renamed over it once complete). False with the reason in
// `error` (empty when the source could not be read as an image).
bool ConvertImageFile(const BatchConversionSettings& settings, const QString& source, const QString& target,
                      QString& error);
