// Exchange files: the import in four passes, its command, and the conversion of old
// collections through the outside converter.

#include "KesDoc.h"

#include "BufferedFile.h"
#include "ExchangeFile.h"
#include "ExchangeImport.h"
#include "FieldMapDlg.h"
#include "RangeHint.h"
#include "SearchFiles.h"
#include "WaitFileDlg.h"

#include "app/DateTimeValue.h"
#include "app/KesApp.h"
#include "app/Log.h"
#include "database/Info.h"
#include "database/KeywordOperations.h"
#include "database/RecordOperations.h"
#include "media/DIB.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

using namespace platform::framework;
using platform::odbc::Error;

namespace {

// The names the mapping shows for the offered positions 0 to 11 and 13 to 20.
constexpr const char* kOfferedNames[KST_OFFERED_FIELDS] = {
    "VolumeName", "VolumeTime", "FileName", "FileType", "FileCreator", "FileSize", "FileCreTime",
    "FileModTime", "Height", "Width", "ImageWidth", "ImageHeight", "RecCreTime", "Field1",
    "Field2", "Field3", "Field4", "Field5", "Field6", "Field7"};
constexpr int kProgressEvery = 16;  // records between two progress updates of the keyword pass

QString g_converterPath;  // tests: the converter to run instead of the one beside the program

// The source number of a field position, -1 for a position that is not offered.
int SourceOfPosition(int position)
{
    if (position < KST_FIELD_THUMBNAIL)
        return position;
    // Closes the gap left by the thumbnail, so that the result indexes kOfferedNames: position 11
    // stays 11, 13 becomes 12 and 20 becomes 19.
    if (position > KST_FIELD_THUMBNAIL && position <= KST_FIELD_LAST_OFFERED)
        return position - 1;
    return -1;
}

// Imports one exchange file by reading the same records in up to four passes, so that no more than
// one record's data is held at a time. The first pass collects and creates the keywords, the
// second makes the records, the third adds paths, descriptions and thumbnails, and the fourth
// links the keywords. m_keywords passes from the first to the fourth, and m_created from the
// second to the two after it. An object serves for a single Run.
class CExchangeImport {
public:
    CExchangeImport(CKesDoc* document, CKesDoc* root) : m_pDoc(document), m_pRoot(root), m_set(root->m_mainSet) {}

    bool Run(const QString& path, bool importInfo, ExchangeImportCounts& stayed);

private:
    // What a record's chunks are wanted for: called with the position and the data read.
    using ChunkHandler = std::function<void(int position, const char* data, std::int32_t length)>;
    // Reads the chunks of one record, passing over those not `wanted`. The reader's result.
    int ReadRecord(const std::function<bool(int position)>& wanted, const ChunkHandler& handle);
    // Skips one record.
    int SkipRecord() { return ReadRecord([](int) { return false; }, {}); }
    // After each record: Esc asks whether to stop. True when the pass is to end.
    bool Stopped();
    bool Rewind();
    // A later pass over the records this import made: from the first record of the file
    // again, each record that made one read by `each` (with its identifier and how many such
    // records the pass has reached), the others skipped. `each` returns false to end the pass
    // early; false then, and when the file cannot be read on.
    bool ForEachCreatedRecord(const std::function<bool(std::int32_t id, size_t reached)>& each);
    void Progress(long current, long total, unsigned text) { CKesDoc::ShowProgress(current, total, true, LoadResourceString(text)); }
    void Notify(int kind, std::int32_t first, std::int32_t last)
    {
        CRangeHint hint(kind, first, last);
        m_pRoot->NotifyViews(nullptr, 0, &hint);
    }

    bool ReadKeywords();
    bool ImportRecords();
    bool ImportFileData();
    bool LinkKeywords();
    bool ImportCollectionInfo();
    // A thumbnail's bytes into the record; false when it was loaded but could not be stored.
    bool StoreThumbnail(std::int32_t id, const char* data, qsizetype length);

    CKesDoc* m_pDoc;
    CKesDoc* m_pRoot;
    CKesSet& m_set;
    CBufferedFile m_file;
    bool m_bMac = false;
    std::int32_t m_nFields = 0;
    std::int32_t m_nRecords = 0;
    std::int32_t m_nMaxSize = 0;          // the largest field size of the definitions
    qint64 m_nFirstChunk = 0;
    std::vector<int> m_destinationOf;     // by source number: the set column of its first pair, -1
    QMap<QString, std::int32_t> m_keywords;  // keyword text -> KID
    qint64 m_nKeywordCount = 0;           // keyword occurrences of the file
    // Kept in ascending order of the file's records; ForEachCreatedRecord depends on that.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_created;  // (record of the file, identifier)
    // One byte larger than the largest field. Each chunk read overwrites the one before, so a
    // handler must copy what it wants to keep.
    std::vector<char> m_buffer;
    // Once set it makes Rewind fail, so no further pass can begin.
    bool m_bStop = false;
    // Counts the records that came through the third pass without an error, including those that
    // had no file data.
    int m_nWithFileData = 0;
    // Counted in the same way for the fourth pass, so a record without keywords is included.
    int m_nWithKeywords = 0;
};

int CExchangeImport::ReadRecord(const std::function<bool(int position)>& wanted, const ChunkHandler& handle)
{
    for (int position = 0; position < m_nFields; ++position) {
        const bool want = wanted(position);
        // Goes in as the room in the buffer and comes back as the length of the chunk, so it is
        // set anew for each one.
        std::int32_t length = m_nMaxSize;
        // An unwanted chunk still has to be passed through this call, because the next chunk is
        // found by reading on from this one.
        const int result = ReadExchangeChunk(m_buffer.data(), length, m_file, !want);
        if (result != KST_READ_OK)
            return result;
        if (want)
            handle(position, m_buffer.data(), length);
    }
    return KST_READ_OK;
}

bool CExchangeImport::Stopped()
{
    if (m_bStop)
        return true;
    if (!KesApp().PumpMessages())
        return false;
    // Set before the question because ConfirmImportStop resets it on No. Afterwards the member
    // holds the user's answer.
    m_bStop = true;
    return ConfirmImportStop(m_bStop);
}

bool CExchangeImport::Rewind()
{
    return !m_bStop && m_file.Seek(m_nFirstChunk);
}

bool CExchangeImport::Run(const QString& path, bool importInfo, ExchangeImportCounts& stayed)
{
    if (!m_file.Open(path))
        return false;
    ExchangeHeader header;
    ExchangeTable table;
    // Negative counts are ruled out before they are multiplied. A table of 21 fields and 1000
    // records must leave room for 21 definitions and 21000 chunk headers.
    if (ReadExchangeHeader(m_file, header) != KST_READ_OK || ReadExchangeTable(m_file, table) != KST_READ_OK
        || table.nFields < 0 || table.nRecords < 0
        // Every definition is a block and every chunk has its header: counts that the file
        // cannot hold are refused before anything is read for them.
        || qint64(table.nFields) * KST_BLOCK_SIZE > m_file.Remaining()
        || qint64(table.nFields) * table.nRecords * KST_CHUNK_HEADER_SIZE > m_file.Remaining() - qint64(table.nFields) * KST_BLOCK_SIZE) {
        MessageBoxId(IDS_NOT_EXCHANGE_FILE, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_bMac = header.bMacText;
    m_nFields = table.nFields;
    m_nRecords = table.nRecords;

    std::vector<std::unique_ptr<CColumnInfo>> sources;
    for (int position = 0; position < m_nFields; ++position) {
        ExchangeFieldDef def;
        ReadExchangeFieldDef(m_file, def);  // an unreadable definition is offered as text of no size
        // Taken over all definitions, including those not offered, since every chunk is read with
        // this one limit.
        m_nMaxSize = std::max(m_nMaxSize, def.nMaxSize);
        const int source = SourceOfPosition(position);
        if (source < 0)
            continue;
        auto column = std::make_unique<CColumnInfo>();
        column->m_strName = column->m_strLabel = QLatin1String(kOfferedNames[source]);
        column->m_nSqlType = def.nSqlType;
        column->m_nDisplaySize = def.nMaxSize;
        column->m_bSystem = true;
        sources.push_back(std::move(column));
    }

    // Every column but the record word may take a field.
    std::vector<const CColumnInfo*> sourceList, destinationList;
    std::vector<int> destinationColumns;
    for (const auto& s : sources)
        sourceList.push_back(s.get());
    // Builds two lists in step: what the dialog shows, and the set column behind each entry. If
    // TAGS is column 0, entry 0 is column 1, so the dialog's numbers have to be translated back.
    for (int c = 0; c < m_set.GetColumnCount(); ++c) {
        if (m_set.Column(c)->m_strName.compare(QLatin1String("TAGS"), Qt::CaseInsensitive) == 0)
            continue;
        destinationList.push_back(m_set.Column(c));
        destinationColumns.push_back(c);
    }
    std::vector<std::uint32_t> pairs;
    // Cancelling ends the run before anything is stored, and the counts stay as they were.
    if (!RunFieldMapDialog(sourceList, destinationList, &pairs, theApp.m_pMainWnd, true))
        return false;
    // sourceList points into these objects, so it must not be used from here on.
    sources.clear();
    m_destinationOf.assign(KST_OFFERED_FIELDS, -1);
    for (const std::uint32_t pair : pairs) {
        // The low byte is the source and the upper half the entry in the destination list:
        // 0x00030005 pairs source 5 with entry 3. The sources were added in ascending order
        // without a gap, so the dialog's index is the source number itself.
        const int source = int(pair & 0xFF);
        const int destination = int(pair >> 16);
        // The first pair of a source wins, and numbers outside either list are passed over.
        if (source < KST_OFFERED_FIELDS && m_destinationOf[size_t(source)] < 0 && destination < int(destinationColumns.size()))
            m_destinationOf[size_t(source)] = destinationColumns[size_t(destination)];
    }

    WaitCursor wait;
    CModalDepthScope modal;
    // The definitions end here and the chunks of the first record begin. Rewind returns to this
    // place for each pass.
    m_nFirstChunk = m_file.Pos();
    try {
        // A field size too large to allocate ends the import here, before any record is made.
        m_buffer.assign(size_t(m_nMaxSize) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The order matters, since each pass uses what earlier ones left. The first failure skips the
    // rest but does not undo what is already stored.
    bool ok = ReadKeywords() && ImportRecords() && ImportFileData() && LinkKeywords();
    CKesDoc::ShowProgress(-1, m_set.GetCount(), false);
    if (ok && importInfo)
        ok = ImportCollectionInfo();
    // Filled in after a failure as well, so that the caller can tell the user what stayed.
    stayed.records = int(m_created.size());
    stayed.withFileData = m_nWithFileData;
    stayed.withKeywords = m_nWithKeywords;
    return ok;
}

bool CExchangeImport::ReadKeywords()
{
    if (!Rewind())
        return false;
    for (std::int32_t r = 0; r < m_nRecords; ++r) {
        // Record 640 of 1000 gives 64 percent.
        if (r % kProgressEvery == 0)
            Progress(long(qint64(r) * 100 / std::max<std::int32_t>(m_nRecords, 1)), 100, IDS_IMPORTING_KEYWORDS);
        try {
            const int result = ReadRecord([](int p) { return p == KST_FIELD_KEYWORDS; },
                                          [this](int, const char* data, std::int32_t length) {
                                              for (const QString& k : SplitExchangeKeywords(ExchangeText(data, length, m_bMac))) {
                                                  // The map merges equal keywords, with 0 standing for
                                                  // no identifier yet, while the count takes each
                                                  // occurrence. A keyword found in two records makes
                                                  // one entry and adds two to the count, which the
                                                  // last pass uses as its total.
                                                  m_keywords.insert(k, 0);
                                                  ++m_nKeywordCount;
                                              }
                                          });
            if (result != KST_READ_OK)
                return false;
        } catch (const std::exception& e) {
            LogPrintf("Exchange import, keywords of record %d: %s\n", int(r), e.what());
            return false;
        }
        if (Stopped())
            return false;
    }
    // When the keywords cannot be created the user is asked whether to stop: Yes ends the import,
    // No tries again. A file without keywords skips the loop.
    while (!m_keywords.isEmpty() && !CreateKeywords(m_set, m_keywords)) {
        bool stop = true;
        if (ConfirmImportStop(stop)) {
            m_bStop = true;
            return false;
        }
    }
    Notify(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
    return true;
}

bool CExchangeImport::ImportRecords()
{
    if (!Rewind())
        return false;
    bool failed = false;
    std::int32_t lastId = 0;
    std::vector<QString> values(KST_OFFERED_FIELDS);
    std::vector<bool> present(KST_OFFERED_FIELDS);
    const QDateTime started = QDateTime::currentDateTime();
    for (std::int32_t r = 0; r < m_nRecords; ++r) {
        // `values` still holds the texts of the record before, so `present` has to be cleared and
        // tested for each record.
        std::fill(present.begin(), present.end(), false);
        // The record is read whole before it is made: a damaged one leaves nothing behind.
        const int result = ReadRecord(
            [this](int p) {
                const int s = SourceOfPosition(p);
                return s >= 0 && m_destinationOf[size_t(s)] >= 0;
            },
            [&](int p, const char* data, std::int32_t length) {
                const int s = SourceOfPosition(p);
                values[size_t(s)] = ExchangeText(data, length, m_bMac);
                present[size_t(s)] = true;
            });
        if (result != KST_READ_OK)
            return false;

        // The highest identifier is read for the first record and again after one that could not
        // be stored; in between the count runs on. If 40 is the highest, the records get 41, 42
        // and so on.
        if ((lastId == 0 && !LoadMaxID(m_set)) || !BeginNewRecord(m_set, std::max(m_set.m_lMaxID, lastId) + 1))
            return false;  // a record that cannot be made ends the pass as failed
        // Has to match the expression passed to BeginNewRecord, because this number is what gets
        // announced and kept in m_created.
        const std::int32_t id = std::max(m_set.m_lMaxID, lastId) + 1;
        bool stored = false;
        try {
            for (int s = 0; s < KST_OFFERED_FIELDS; ++s) {
                if (!present[size_t(s)])
                    continue;
                const int column = m_destinationOf[size_t(s)];
                if (m_set.IsDateColumn(column)) {
                    CDateTimeValue date;
                    // A date that cannot be parsed is replaced by the time the pass began, the
                    // same for all such values of the import.
                    if (ParseExchangeDate(values[size_t(s)], date))
                        m_set.SetFieldDateValue(column, date);
                    else
                        m_set.SetFieldDate(column, started);
                } else {
                    m_set.SetFieldText(column, values[size_t(s)]);
                }
            }
            stored = m_set.Update();
        } catch (const std::exception& e) {
            LogPrintf("Exchange import, record %d: %s\n", int(r), e.what());
            // Drops the half-made record and reads the set again, so that the next record can be
            // tried.
            if (m_set.IsEditing())
                m_set.CancelUpdate();
            ReopenKeepingVisible(m_set);
        }
        if (stored) {
            lastId = id;
            m_set.m_lMaxID = id;
            m_created.emplace_back(r, id);
            // The record is already stored, so failing to list it is logged and not treated as a
            // failed import.
            if (!m_set.AppendNewIDs({id}) && !ReopenKeepingVisible(m_set, {id}))
                LogPrintf("Imported record %d is not in the list of %s\n", int(id), qUtf8Printable(m_pRoot->GetTitle()));
            m_pRoot->RecordArrived(id);
        } else {
            // The identifier may have been taken meanwhile: the next record reads it again.
            lastId = 0;
            // The pass goes on with the next record but reports failure at its end. The records
            // made stay, and the passes for file data and keywords are not run.
            failed = true;
        }
        Progress(r + 1, m_nRecords, IDS_IMPORTING_RECORDS);
        if (Stopped())
            return false;
    }
    // The records were made in the collection; an import started from a portfolio also appends
    // them to that portfolio. The root is the same, so nothing is copied.
    if (m_pDoc != m_pRoot && !m_created.empty()) {
        std::vector<std::int32_t> ids;
        for (const auto& [record, id] : m_created)
            ids.push_back(id);
        m_pDoc->AddIdsToPortfolio(m_pRoot, ids, false);
    }
    return !failed;
}

bool CExchangeImport::StoreThumbnail(std::int32_t id, const char* data, qsizetype length)
{
    const int box = KesApp().m_nAcquireThumbSize;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    DIB image;
    bool loaded = false;
    bool asStored = true;  // the bytes that were loaded are the file's
    if (!m_bMac) {
        // The box limits the picture to the thumbnail size set in the application.
        loaded = image.LoadThumbnailFromMemory(bytes, size_t(length), box, box);
    } else {
        char tag[4];
        // In a Mac file the last four bytes name the picture format, so 5000 bytes are 4996 of
        // picture and the tag. The caller must pass at least four.
        std::memcpy(tag, data + length - 4, 4);
        qsizetype size = length - 4;
        ExtractJpegFromPict(tag, bytes, size);
        // Tested after the call above and not before, so that a JPEG taken out of a PICT is loaded
        // as a JPEG.
        if (std::memcmp(tag, "jpeg", 4) == 0) {
            loaded = image.LoadThumbnailFromMemory(bytes, size_t(size), box, box);
        } else {
            // A PICT picture wants the 512-byte header of its file form; it is read from a
            // private temporary file, removed when it goes.
            asStored = false;
            QTemporaryFile picture(QDir::tempPath() + QStringLiteral("/kestrela-XXXXXX.pct"));
            QByteArray file(512, '\0');
            file.append(reinterpret_cast<const char*>(bytes), size);
            if (picture.open() && picture.write(file) == file.size() && picture.flush()) {
                // Closed so that the loader can open it by name; QTemporaryFile keeps the file on
                // disk until the object is destroyed.
                picture.close();
                loaded = image.LoadThumbnail(picture.fileName(), box, box);
            }
        }
        // The JFIF test and the raw store below must see the picture without its tag.
        length = size;
    }
    if (!loaded)
        return true;  // no picture: the record keeps none
    // JPEG data that loaded is stored byte for byte, which avoids compressing it a second time. A
    // PICT does not qualify, since what was loaded is not in the form that was stored.
    if (asStored && ContainsJfif(bytes, length))
        return m_pRoot->StoreAndCacheThumbnailRaw(id, bytes, size_t(length), nullptr);
    const int capacity = image.GetSaveBufferSize();
    if (capacity <= 0)
        return false;
    // Other pictures are encoded anew, into a buffer of the size the image asks for. A result of
    // zero or less is a failure to save.
    std::vector<unsigned char> saved(static_cast<size_t>(capacity));
    const int n = image.SaveToMemory(saved.data(), saved.size());
    return n > 0 && m_pRoot->StoreAndCacheThumbnail(id, saved.data(), size_t(n), nullptr);
}

bool CExchangeImport::ForEachCreatedRecord(const std::function<bool(std::int32_t id, size_t reached)>& each)
{
    if (!Rewind())
        return false;
    size_t next = 0;
    for (std::int32_t r = 0; r < m_nRecords && next < m_created.size(); ++r) {
        // With created records 0 and 2, record 0 goes to `each`, record 1 is skipped and record 2
        // goes to `each`; then the loop ends without reading further.
        if (m_created[next].first != r) {
            if (SkipRecord() != KST_READ_OK)
                return false;
            continue;
        }
        const std::int32_t id = m_created[next++].second;
        // `each` has to read exactly one whole record, since nothing here moves the file on for
        // it. `next` is already advanced, so the first call gets 1, which suits a progress
        // display.
        if (!each(id, next))
            return false;
    }
    return true;
}

bool CExchangeImport::ImportFileData()
{
    bool failed = false;
    const bool read = ForEachCreatedRecord([&](std::int32_t id, size_t next) {
        QString volume, location, description;
        QByteArray thumbnail;
        const int result = ReadRecord(
            [](int p) {
                return p == KST_FIELD_VOLUME || p == KST_FIELD_THUMBNAIL || p == KST_FIELD_DESCRIPTION || p == KST_FIELD_PATH;
            },
            [&](int p, const char* data, std::int32_t length) {
                if (p == KST_FIELD_THUMBNAIL)
                    thumbnail = QByteArray(data, length);
                else if (p == KST_FIELD_VOLUME)
                    volume = ExchangeText(data, length, m_bMac);
                else if (p == KST_FIELD_DESCRIPTION)
                    description = ExchangeText(data, length, m_bMac);
                else
                    location = ExchangeText(data, length, m_bMac);
            });
        if (result != KST_READ_OK)
            return false;  // the next record's place in the file is not known
        bool ok = true;
        try {
            if (m_bMac) {
                volume = ConvertMacPathSeparators(volume, false);
                location = ConvertMacPathSeparators(location, true);
            }
            if (!description.isEmpty()) {
                const QByteArray text = description.toUtf8();
                // The length includes the closing zero byte that QByteArray keeps behind its data,
                // so "abc" is written with length 4.
                ok = m_set.WriteDescription(id, text.constData(), int(text.size()) + 1);
            }
            if (ok && (!location.isEmpty() || !volume.isEmpty()))
                ok = m_set.WritePath(id, location, volume.left(31));
            // Anything up to that size counts as no picture. The first step that fails skips the
            // later ones, while what was already written for the record stays.
            if (ok && thumbnail.size() > KST_NO_THUMBNAIL_SIZE)
                ok = StoreThumbnail(id, thumbnail.constData(), thumbnail.size());
        } catch (const std::exception& e) {
            LogPrintf("Exchange import, file data of record %d: %s\n", int(id), e.what());
            ok = false;
        }
        if (ok) {
            ++m_nWithFileData;
            Notify(HINT_RECORD_ADDED, id, id);
            Notify(HINT_MAKE_CURRENT, id, id);
        } else {
            // A record that could not be stored does not end the pass, because it was read whole
            // and the next one can be found. The pass still reports failure at its end.
            failed = true;
        }
        Progress(long(next), long(m_created.size()), IDS_IMPORTING_FILE_DATA);
        return !Stopped();
    });
    return read && !failed;
}

bool CExchangeImport::LinkKeywords()
{
    bool failed = false;
    qint64 done = 0;
    const bool read = ForEachCreatedRecord([&](std::int32_t id, size_t) {
        std::vector<std::int32_t> kids;
        const int result = ReadRecord([](int p) { return p == KST_FIELD_KEYWORDS; },
                                      [&](int, const char* data, std::int32_t length) {
                                          for (const QString& k : SplitExchangeKeywords(ExchangeText(data, length, m_bMac))) {
                                              // Counts occurrences in the same way as the first
                                              // pass, so the progress reaches its total when the
                                              // whole file has been read.
                                              ++done;
                                              // A keyword that is not in the map yields 0, as does
                                              // one that was given no identifier; neither is
                                              // linked.
                                              const std::int32_t kid = m_keywords.value(k);
                                              if (kid > 0)
                                                  kids.push_back(kid);
                                          }
                                      });
        if (result != KST_READ_OK)
            return false;
        bool ok = true;
        try {
            // A record without keywords succeeds without a database call.
            ok = kids.empty() || AddKeywordsToRecord(m_set, id, kids);
        } catch (const std::exception& e) {
            LogPrintf("Exchange import, keywords of record %d: %s\n", int(id), e.what());
            ok = false;
        }
        if (ok) {
            ++m_nWithKeywords;
            Notify(HINT_RECORD_KEYWORDS_CHANGED, id, id);
        } else {
            failed = true;
        }
        // Both values are limited because long has 32 bits on some platforms. The total is at
        // least 1, so a file without keywords does not give a total of zero.
        Progress(long(std::min<qint64>(done, 1 << 30)), long(std::clamp<qint64>(m_nKeywordCount, 1, 1 << 30)), IDS_IMPORTING_KEYWORD_LINKS);
        return !Stopped();
    });
    if (!read)
        return false;
    // Sent once for the whole pass, even when some records failed, since others may have been
    // linked.
    Notify(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
    return !failed;
}

bool CExchangeImport::ImportCollectionInfo()
{
    ExchangeTable table;
    // The information is a second table right behind the records. This is reached after all four
    // passes succeeded, when each record was made and read again, so the file stands at the end of
    // the first table.
    if (ReadExchangeTable(m_file, table) != KST_READ_OK || table.nRecords != 1 || table.nFields != 1
        || table.name != kCollectionInfoTable)
        return true;  // no collection information in this file
    ExchangeFieldDef def;
    if (ReadExchangeFieldDef(m_file, def) != KST_READ_OK)
        return false;
    std::vector<char> buffer;
    try {
        buffer.assign(size_t(def.nMaxSize) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int32_t length = def.nMaxSize;
    // A chunk of one byte or less carries no text. Such a chunk, or one that cannot be read,
    // leaves the collection's information as it is and does not fail the import.
    if (ReadExchangeChunk(buffer.data(), length, m_file, false) != KST_READ_OK || length <= 1)
        return true;
    const QString text = ExchangeText(buffer.data(), length, m_bMac);
    try {
        CInfo info(m_pRoot->GetRootDatabase());
        info.Open(platform::odbc::OpenType::Snapshot,
                  QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(KIND_COLLECTION_INFO));
        info.StoreKindText(KIND_COLLECTION_INFO, text);
        info.Close();
    } catch (const std::exception& e) {
        LogPrintf("Exchange import, collection information: %s\n", e.what());
        return false;
    }
    return true;
}

}  // namespace

// Returns true on Yes and leaves `stop` alone; on No it returns false and sets `stop` to false.
// Callers therefore pass in a variable that is already true.
bool ConfirmImportStop(bool& stop)
{
    if (MessageBox(theApp.m_pMainWnd, LoadResourceString(IDS_STOP_IMPORT), LoadResourceString(IDS_STOP_IMPORT_CAPTION),
                   MB_YESNO | MB_ICONQUESTION) == IDYES)
        return true;
    stop = false;
    return false;
}

// `stayed` may be null. It is filled in after a failed run too, but left untouched when there is
// no root document or its set is closed.
bool ImportExchangeFile(CKesDoc* document, const QString& path, bool importInfo, ExchangeImportCounts* stayed)
{
    CKesDoc* root = document ? document->GetRootDocument() : nullptr;
    if (!root || !root->m_mainSet.IsOpen())
        return false;
    ExchangeImportCounts counts;
    CExchangeImport import(document, root);
    const bool ok = import.Run(path, importInfo, counts);
    if (stayed)
        *stayed = counts;
    return ok;
}

// ---- the commands --------------------------------------------------------------------------------

void CKesDoc::RegisterExchangeCommands()
{
    OnCommand(ID_IMPORT_EXCHANGE_FILE, [this] { OnImportExchangeFile(); });
    OnUpdateCommand(ID_IMPORT_EXCHANGE_FILE, [this](CmdUI& ui) { ui.Enable(CanImportExchangeFile()); });
}

bool CKesDoc::CanImportExchangeFile()
{
    return !theApp.IsBusy() && m_mainSet.IsOpen() && m_mainSet.CanUpdate();
}

void CKesDoc::OnImportExchangeFile()
{
    if (!CanImportExchangeFile())
        return;
    const QString path = ChooseSearchFile(theApp.m_pMainWnd, false, QStringLiteral("kst"), QStringLiteral("*.kst"),
                                          LoadResourceString(IDS_EXCHANGE_FILE_FILTER));
    if (path.isEmpty())
        return;
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->repaint();
    ImportKst(path);
    // Called whatever the result, since a failed import can still have added records.
    ShowNewList();
}

bool CKesDoc::ImportKst(const QString& path)
{
    ExchangeImportCounts stayed;
    if (ImportExchangeFile(this, path, true, &stayed))
        return true;
    QString text = LoadResourceString(IDS_IMPORT_KST_FAILED);
    // What stayed is mentioned only if records were made, because earlier failures leave none of
    // them.
    if (stayed.records > 0)
        text += FormatString(IDS_EXCHANGE_WHAT_STAYED, stayed.records, stayed.withFileData, stayed.withKeywords);
    MessageBox(theApp.m_pMainWnd, text, QString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// ---- old collections -------------------------------------------------------------------------------

QString CKesDoc::OldFormatConverterPath()
{
    if (!g_converterPath.isEmpty())
        return g_converterPath;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("exporter.exe"));
}

void CKesDoc::SetOldFormatConverterPath(const QString& path)
{
    g_converterPath = path;
}

// `path` comes in as the old collection and is changed to the new one on success alone. The result
// is true once the new collection is open.
bool CKesDoc::ConvertOldCollection(QString& path)
{
    const QString converter = OldFormatConverterPath();
    const QFileInfo converterInfo(converter);
    if (!converterInfo.isFile() || !converterInfo.isExecutable()) {
        MessageBoxId(IDS_OLD_COLLECTION_UNAVAILABLE, MB_OK | MB_ICONEXCLAMATION, path);
        return false;
    }
    QWidget* main = theApp.m_pMainWnd;
    if (MessageBox(main,
                   QStringLiteral("In order tp convert from old format all open collections will be closed.\nDo you want to create a new database from ")
                       + path + QStringLiteral(" file?"),
                   QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Closing a document can change m_docList, so the loop walks a copy of it.
    const std::vector<platform::framework::Document*> open(theApp.m_docList.begin(), theApp.m_docList.end());
    for (platform::framework::Document* other : open)
        if (other != this)
            other->OnCloseDocument();

    // The copy and the exchange file live in a private folder that goes with everything in it.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/kestrela-convert-XXXXXX"));
    // An empty name marks a work folder that could not be created; the test below then reports it
    // like a failed copy.
    const QString copy = work.isValid() ? work.filePath(QStringLiteral("~~~ex~~~.col")) : QString();
    {
        WaitCursor wait;
        // The converter is given a copy, so it does not work on the user's own file.
        if (copy.isEmpty() || !QFile::copy(path, copy)) {
            MessageBox(main, QStringLiteral("Failed to create a new database from ") + path, QString(), MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    const QString exchange = copy.left(copy.size() - 4) + QStringLiteral(".kst");
    // Four characters are cut off, a dot and a three-letter extension: old.col becomes old.kes.
    // The path must end in such an extension.
    const QString collection = path.left(path.size() - 4) + QStringLiteral(".kes");
    const QString database = collection.left(collection.size() - 4) + QLatin1String(kDatabaseFileExtension);
    // Files of the new collection's names are replaced only after the user said so, each named.
    for (const QString& existing : {collection, database}) {
        // Asked before the converter starts, so that a No costs no waiting. The files themselves
        // are removed only after the conversion has succeeded.
        if (QFileInfo::exists(existing)
            && MessageBox(main, existing + QStringLiteral(" already exists.\nDo you want to overwrite it?"), QString(),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }

    // The converter runs with its arguments as a list, no shell in between.
    QProcess process;
    process.setProgram(converter);
    process.setArguments({copy, QStringLiteral("/export"), exchange});
    // The converter's output goes straight to this program's own, so no pipe has to be emptied
    // while it runs.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted()) {
        MessageBox(main, QStringLiteral("Cannot execute EXPORTER.EXE"), QString(), MB_OK | MB_ICONSTOP);
        return false;
    }
    CWaitFileDlg wait(main);
    wait.m_strPath = exchange;
    wait.m_pProcess = &process;
    const int answer = wait.DoModal();
    if (answer != IDOK) {
        process.kill();
        // Waits for the killed process to end, so that it no longer holds files in the work folder
        // when that is removed and is not running when its QProcess is destroyed.
        process.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, so that is tested first. The file is
    // tested too, since a code of zero alone does not show that it was written.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo(exchange).isFile()) {
        MessageBox(main, QStringLiteral("Failed to create a new database from ") + path, QString(), MB_OK | MB_ICONSTOP);
        return false;
    }
    for (const QString& existing : {database, collection}) {
        QFile::remove(existing);
        // Existence is tested instead of the result of remove, which is also false for a file that
        // was not there.
        if (QFileInfo::exists(existing)) {
            MessageBox(main, QStringLiteral("Cannot overwrite file ") + existing, QString(), MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // The new collection has to be open first, because the import needs an open record set to
    // write to.
    if (!OpenNewDatabase(collection))
        return false;
    ImportKst(exchange);  // its failure is told there; the new collection stays
    path = collection;
    return true;
}
