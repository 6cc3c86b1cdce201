#pragma once

#include <QString>

#include <array>

// The batch conversion settings as stored in "BatchConversion", without a window: reading them
// (every stored value brought into range), writing them, and the values the converter takes.
struct BatchConvertSettings {
    static constexpr const char* SECTION = "BatchConversion";
    static constexpr int TYPES = 4;  // 0 BMP, 1 JPEG, 2 TIFF, 3 PICT

    QString folder;
    QString jpegQuality = QStringLiteral("95");  // the edit boxes' texts
    QString width = QStringLiteral("640");
    QString height = QStringLiteral("480");
    QString threshold = QStringLiteral("100");
    QString angle = QStringLiteral("0");
    int applyThreshold = 0;
    int updateCollection = 0;
    int updateThumbs = 0;
    int type = 2;
    int resize = 0;       // 0 none, 1 fit, 2 to the width, 3 to the height, 4 exactly
    int extension = 0;    // naming: 0 replace the extension, 1 append the suffix, 2 keep the name
    int colors = 0;       // DIB::ConvertColors type 0..9
    int rotation = 0;     // 0..3 quarter turns, 4 the free angle
    int upsize = 0;
    int promote = 0;
    // Per type: the compression choice and the suffix last used with it.
    std::array<int, TYPES> subtype{};
    std::array<QString, TYPES> suffix;

    // The stored settings; `defaultSuffix` is the suffix when none is stored.
    static BatchConvertSettings Load(const QString& defaultSuffix);
    void Save() const;

    // The compression choices of a type, and its default extension.
    static QStringList Compressions(int type);
    static QString DefaultExtension(int type);
    // The imaging library's format code with the compression option in the high 16 bits.
    static int FormatCode(int type, int subtype);
    // Whether the JPEG quality is used: JPEG, or TIFF with JPEG compression.
    static bool UsesJpegQuality(int type, int subtype);
};

// The proposed target folder: "Multimedia Files" in the user's home folder.
QString DefaultMultimediaFolder();

// Creates a folder with every missing parent; true when it exists as a folder at the end.
bool CreateFolderPath(const QString& path);
