#pragma once

#include <QString>

class CKesDoc;

// Imports the exchange file at `path` into the document's collection (a portfolio document's
// records are appended to it too) in four passes over the records: keywords, records with the
// fields the user maps, thumbnails with locations and descriptions, keyword links; with
// `importInfo` also the trailing collection information. True when every pass completed; what
// the passes wrote stays when a later one fails. The counts of what stayed go to *stayed when
// given: records, records with their thumbnails and locations, records with their keywords.
struct ExchangeImportCounts {
    int records = 0;
    int withFileData = 0;
    int withKeywords = 0;
};
bool ImportExchangeFile(CKesDoc* document, const QString& path, bool importInfo, ExchangeImportCounts* stayed = nullptr);

// After Esc: asks whether to stop (message 30280, caption 30279). Yes: true; No clears `stop`.
bool ConfirmImportStop(bool& stop);
