// The site generator of the web export: folders, pages, server templates, data files, images
// and dependent files for a list of records.

#include "HTMLExport.h"

#include "StatusProgress.h"

#include "app/KesAppBase.h"
#include "database/CollectionDatabase.h"
#include "database/CollectionSchema.h"
#include "database/Info.h"
#include "database/K2D.h"
#include "database/KesSet.h"
#include "database/KeywordOperations.h"
#include "database/Keywords.h"
#include "database/RecordIDList.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MediaFile.h"
#include "platform/framework/MessageBox.h"
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <unistd.h>

#include <algorithm>

namespace fw = platform::framework;
using platform::odbc::OpenType;

namespace {

constexpr int kDescriptionBuffer = 64900;

QString CopyFailedText(const QString& source, const QString& destination)
{
    return QStringLiteral("Failed to copy file \"%1\" to \"%2\".\nCheck if destination is read-only.")
        .arg(source, destination);
}

// Site files are plain writes: a site is written anew in whole, and waiting for the disk on
// each of thousands of files would cost more than the pictures themselves.
bool WritePlainFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncating at the open means that a failed write leaves no earlier content behind. The flush
    // below is needed because QFile buffers: a full disk may show only there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    return file.flush() && file.error() == QFileDevice::NoError;
}

bool CopyReplacing(const QString& source, const QString& destination)
{
    // When both paths lead to one file, opening the destination would truncate the source, so the
    // copy counts as done. canonicalFilePath is empty for a missing file, so two missing files
    // compare equal; the exists test keeps that case from passing as success.
    const QFileInfo from(source);
    if (from.canonicalFilePath() == QFileInfo(destination).canonicalFilePath() && from.exists())
        return true;
    QFile in(source);
    QFile out(destination);
    // The source is opened first, so a source that cannot be read leaves an existing destination
    // untouched.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The kernel copies between the files when it can; else the bytes pass through here.
    const int inFd = in.handle();
    const int outFd = out.handle();
    qint64 left = in.size();
    while (left > 0) {
        // With null offsets the kernel moves both descriptors' own positions forward, so each
        // round goes on where the last one ended. It may copy less than asked, hence the loop; an
        // error or a zero ends it and leaves the rest to the code below.
        const ssize_t n = ::copy_file_range(inFd, nullptr, outFd, nullptr, std::size_t(left), 0);
        if (n <= 0)
            break;
        left -= n;
    }
    if (left > 0) {
        // The bytes already copied are kept. If the kernel managed 4 MB of 10, left is 6 MB and
        // both files are set to offset 4 MB before the reading begins.
        if (!in.seek(in.size() - left) || !out.seek(in.size() - left))
            return false;
        while (left > 0) {
            const QByteArray block = in.read(std::min<qint64>(left, 1 << 20));
            if (block.isEmpty() || out.write(block) != block.size())
                return false;
            left -= block.size();
        }
    }
    return out.flush() && out.error() == QFileDevice::NoError && out.size() == in.size();
}

bool SaveJpeg(DIB& image, const QString& path, int quality)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !image.SaveToFile(file, IMG_FORMAT_JPEG, quality))
        return false;
    return file.flush() && file.error() == QFileDevice::NoError;
}

// The collection as the template language reads it: the main record set positioned on one
// exported record at a time.
class CKesSetTemplateData : public CTemplateData {
public:
    // The set and the id list are held by reference and must outlive this object; GenerateSite
    // therefore releases it before the record set.
    CKesSetTemplateData(CKesSet& set, const std::vector<std::int32_t>& ids, CCollectionDatabase* db, CKesDoc* doc)
        : m_set(set), m_ids(ids), m_pDatabase(db), m_pDoc(doc)
    {
    }

    // Moves the record set even when the index is the current one, so a caller can use it to get
    // back to the record after other calls on the set. Only a new index drops the cached file
    // facts. The index is kept even when the move fails, and then the result is false.
    bool Position(int index) override
    {
        if (index < 0 || index >= int(m_ids.size()))
            return false;
        if (index != m_nIndex) {
            m_nIndex = index;
            m_bFileRead = false;
        }
        try {
            return m_set.MoveToID(m_ids[index]);
        } catch (...) {
            return false;
        }
    }
    int ColumnCount() const override { return m_set.GetColumnCount(); }
    QString ColumnName(int column) const override
    {
        const CColumnInfo* c = m_set.Column(column);
        return c ? c->m_strName : QString();
    }
    QString ColumnLabel(int column) const override
    {
        const CColumnInfo* c = m_set.Column(column);
        return c ? c->m_strLabel : QString();
    }
    int FindColumn(const QString& name) const override { return m_set.FindColumn(name); }
    int FindColumnByLabel(const QString& label) const override { return m_set.FindColumnByLabel(label); }
    QString FieldText(int column) const override { return m_set.GetFieldText(column); }
    QStringList RecordKeywords() override
    {
        QStringList keywords;
        if (m_nIndex < 0)
            return keywords;
        try {
            // Keywords gathered before an exception are kept, so a database error shortens the
            // list and does not stop the export.
            EnumRecordKeywords(m_set, m_ids[m_nIndex], [&keywords](const QString& k) { keywords << k; });
        } catch (...) {
        }
        return keywords;
    }
    bool ImageSize(int& width, int& height) override
    {
        int bits = 0;
        return m_nIndex >= 0 && m_set.GetImageSize(m_ids[m_nIndex], width, height, bits, m_pDoc, 0);
    }
    TemplateRecordFile RecordFile() override
    {
        // The facts are worked out once per record, since finding the type may mean opening the
        // file. The flag is set before the lookup, so a failed lookup is not repeated until
        // Position goes to another index.
        if (m_bFileRead || m_nIndex < 0)
            return m_file;
        m_bFileRead = true;
        m_file = TemplateRecordFile();
        const std::int32_t id = m_ids[m_nIndex];
        QString volume;
        try {
            if (!m_set.ReadPath(id, m_file.path, volume))
                return m_file;
        } catch (...) {
            return m_file;
        }
        // This says that the database gave a path, not that the file exists; PrepareImage tests
        // that separately.
        m_file.known = true;
        KesApp().ResolveVolumePath(m_file.path, volume, m_pDoc);
        m_file.media = IsVideoFile(m_file.path) || IsSoundFile(m_file.path);
        if (!m_file.media) {
            // GIF is tested first and excludes JPEG, so at most one of the two flags is set. For
            // video and sound both stay false.
            m_file.gif = CHTMLExport::IsGifFile(m_file.path);
            m_file.jpeg = !m_file.gif && CHTMLExport::IsJpegFile(m_file.path);
            // The file's own EXIF turn is known once it is loaded (CHTMLExport::PrepareImage).
            m_file.turned = m_set.GetRotation(id) != 0;
        }
        return m_file;
    }
    QString Description() override
    {
        // The buffer starts as zeros because the text is taken up to the first zero byte, which
        // ends any description shorter than the buffer.
        std::vector<char> buffer(kDescriptionBuffer, 0);
        try {
            if (!m_set.ReadDescription(buffer.data(), kDescriptionBuffer))
                return QString();
        } catch (...) {
            return QString();
        }
        return QString::fromUtf8(buffer.data());
    }
    QString CollectionName() override { return InfoText(KIND_COLLECTION_NAME, m_strName, m_bNameRead); }
    QString CollectionInfo() override { return InfoText(KIND_COLLECTION_INFO, m_strInfo, m_bInfoRead); }
    bool PumpMessages() override { return KesApp().PumpMessages(); }
    void MissingLabel(const QString& name) override { fw::MessageBoxId(IDS_HTML_NO_FIELD_LABEL, fw::MB_OK, name); }

    std::int32_t CurrentID() const { return m_nIndex >= 0 ? m_ids[m_nIndex] : -1; }

private:
    QString InfoText(int kind, QString& cache, bool& read)
    {
        // Each text is asked for at most once per export. The flag is set before the query, so a
        // missing row or a database error gives an empty text from then on without another query.
        if (read)
            return cache;
        read = true;
        try {
            CInfo info(m_pDatabase);
            if (info.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(kind),
                          platform::odbc::kReadOnly) &&
                !info.IsEOF())
                cache = info.GetTextValue();
        } catch (...) {
            cache.clear();
        }
        return cache;
    }

    CKesSet& m_set;
    const std::vector<std::int32_t>& m_ids;
    CCollectionDatabase* m_pDatabase;
    CKesDoc* m_pDoc;
    int m_nIndex = -1;
    bool m_bFileRead = false;
    TemplateRecordFile m_file;
    QString m_strName, m_strInfo;
    bool m_bNameRead = false, m_bInfoRead = false;
};

}  // namespace

// ---- small helpers ------------------------------------------------------------------------------

bool CHTMLExport::CreateFolderTree(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // The folder is looked up again after mkpath, so success means that a directory really stands
    // at the path.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool CHTMLExport::FileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

QString CHTMLExport::CsvQuote(const QString& value)
{
    // A value without comma, quote or line break goes out as it is. Otherwise it is wrapped in
    // quotes and inner quotes are doubled: 5" disk, big becomes "5"" disk, big".
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r')) &&
        !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool CHTMLExport::IsGifFile(const QString& path)
{
    // Five characters are the shortest name with something before ".gif". A matching extension
    // settles the answer without opening the file; other names are decided by the format that the
    // imaging library finds in the file.
    if (path.size() < 5)
        return false;
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return true;
    platform::imaging::FileInformation info;
    const bool gif = platform::imaging::FileInfo(path, info) == 0 && info.format == IMG_FORMAT_GIF;
    // Probing a file that is no picture can leave errors on the library's stack; clearing them
    // keeps them out of later reports.
    platform::imaging::ClearErrors();
    return gif;
}

bool CHTMLExport::IsJpegFile(const QString& path)
{
    if (path.size() < 5)
        return false;
    if (path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return true;
    platform::imaging::FileInformation info;
    const bool jpeg = platform::imaging::FileInfo(path, info) == 0 && info.format == IMG_FORMAT_JPEG;
    platform::imaging::ClearErrors();
    return jpeg;
}

// Turns a file path into the path below the web root. With root "/var/www/html/" the file
// "/var/www/html/album/index.htm" becomes "/album/index.htm". The character after the root must be
// a slash, so "/var/www/html2/index.htm" stays whole, as does any path outside the root. A root of
// "/" or an empty one removes nothing.
QString CHTMLExport::SitePath(const QString& destination, const QString& webRoot)
{
    QString root = webRoot;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QString path = destination;
    if (!root.isEmpty() && root != QLatin1String("/") && path.size() > root.size() &&
        path.startsWith(root, Qt::CaseInsensitive) && path[root.size()] == QLatin1Char('/'))
        path = path.mid(root.size());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Names come from template text, so a name that could lead out of the template folder gives an
// empty path, which CopyDependents treats as a failure. Only whole parts count: "img/../x.gif" is
// refused, "a..b.gif" is not.
QString CHTMLExport::DependentSource(const QString& templateFolder, const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)) || name.endsWith(QLatin1Char('/')))
        return QString();
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return QString();
    }
    return templateFolder + name;
}

// A plain search from the front: a repeated id gives its first position, an unknown one -1.
int CHTMLExport::IndexOfRecord(std::int32_t id) const
{
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == id)
            return int(i);
    }
    return -1;
}

void CHTMLExport::ReportStepFailure(bool ok, unsigned stringId, const QString& text)
{
    if (ok)
        return;
    QString message = fw::LoadResourceString(stringId);
    if (!text.isEmpty())
        message += QLatin1Char('\n') + text;
    fw::MessageBox(nullptr, message);
}

void CHTMLExport::StepProgress(CStatusProgress* progress, int current)
{
    if (progress)
        progress->Step(current);
}

bool CHTMLExport::LoadTemplate(CHTMLTemplate& tpl, const QString& path)
{
    if (tpl.Load(path))
        return true;
    fw::MessageBox(nullptr, QStringLiteral("Template file not found: \"%1\"").arg(path));
    ReportStepFailure(false, IDS_HTML_TEMPLATE_FAILED, path);
    return false;
}

// ---- pages --------------------------------------------------------------------------------------

bool CHTMLExport::OpenPage(const QString& path, unsigned failureId)
{
    // One file member serves every page, so a page still open is finished before the name changes.
    // A failureId of 0 keeps a failed open silent, for callers that report it themselves.
    ClosePage();
    m_outFile.setFileName(path);
    if (!m_outFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (failureId)
            ReportStepFailure(false, failureId, path);
        return false;
    }
    BeginOutput(&m_outFile);
    return true;
}

bool CHTMLExport::ClosePage()
{
    if (!m_outFile.isOpen())
        return true;
    // Each step stands on the left of its "&& ok", so the flush, the error test and the close all
    // run even after an earlier one failed. With nothing open the result is true, which lets
    // GenerateSite call this at its end in any case.
    bool ok = EndOutput();
    ok = m_outFile.flush() && ok;
    ok = m_outFile.error() == QFileDevice::NoError && ok;
    m_outFile.close();
    return ok;
}

bool CHTMLExport::EmitPage(const QString& path, const CHTMLTemplate& tpl, CStatusProgress* progress, unsigned createId,
                           unsigned emitId)
{
    // OpenPage has already told of its failure under createId, so nothing is added here.
    if (!OpenPage(path, createId))
        return false;
    bool ok = EmitTemplate(tpl, progress);
    const bool written = ClosePage();
    ok = written && ok;
    // A page that could not be written is always told; a stop by the user is not.
    if (!ok && (emitId || !written))
        ReportStepFailure(false, emitId ? emitId : IDS_HTML_EMIT_FAILED, path);
    return ok;
}

bool CHTMLExport::WriteDataFile(const QString& path, const QByteArray& bytes)
{
    return WritePlainFile(path, bytes);
}

bool CHTMLExport::WriteFullImagePage(int index, const CHTMLTemplate& tpl)
{
    // The template is filled from these members, so they must be set before EmitPage. Each record
    // counts as a page of its own here, which is why the page count is the record count.
    m_nPass = PASS_RECORD_PAGES;
    m_nCurrentRecord = index;
    m_nPageCount = m_nRecordCount;
    m_nCurrentPage = index;
    if (m_pTemplateData)
        m_pTemplateData->Position(index);
    return EmitPage(m_strSiteFolder + QStringLiteral("fi/") + Hex8(index) + QStringLiteral(".htm"), tpl, nullptr, 0,
                    0);
}

// ---- data files ---------------------------------------------------------------------------------

bool CHTMLExport::WriteKeywordsFile(const QString& path)
{
    // Writes one line per keyword, followed by the positions of its records in the exported list,
    // not their database ids. The other site files are named by the same positions. Everything is
    // collected in m_keywordList first, so a stop by the user writes no file.
    m_keywordList.clear();
    bool ok = true;
    try {
        CKeywords keywords(m_pDatabase, 0);
        if (!keywords.IsOpen())
            return false;
        // Maps a database id to its place in the list, so that each link row is matched without a
        // search through all records.
        QHash<std::int32_t, int> positions;
        for (std::size_t i = 0; i < m_ids.size(); ++i)
            positions.insert(m_ids[i], int(i));
        // Rows are counted first so that the bar has a total.
        int total = 0;
        for (keywords.MoveFirst(); !keywords.IsEOF(); keywords.MoveNext())
            ++total;
        CStatusProgress progress;
        progress.Begin(total, QStringLiteral("Generating keyword list..."));
        // This entry takes in every record, so the list is empty only when there are no records;
        // then no file is written and the result is still true.
        for (std::size_t i = 0; i < m_ids.size(); ++i)
            AddKeywordRecord(QStringLiteral("--all images--"), long(i));
        int done = 0;
        for (keywords.MoveFirst(); !keywords.IsEOF(); keywords.MoveNext()) {
            const QString keyword = keywords.m_KEYWORD;
            try {
                // Each keyword has its own query on the link table. An exception loses that
                // keyword only, because the inner catch lets the loop go on.
                CK2D links(m_pDatabase, 0, keywords.m_KID);
                if (links.IsOpen()) {
                    std::vector<int> found;
                    for (links.MoveFirst(); !links.IsEOF(); links.MoveNext()) {
                        const auto at = positions.constFind(links.m_ID);
                        if (at != positions.constEnd())
                            found.push_back(at.value());
                    }
                    // Links arrive in the order of the query; sorting puts the positions in the
                    // order of the site. Links to records outside the export were dropped by the
                    // lookup above.
                    std::sort(found.begin(), found.end());
                    for (int position : found)
                        AddKeywordRecord(keyword, position);
                }
            } catch (...) {
            }
            progress.Step(++done);
            if (KesApp().PumpMessages()) {
                ok = false;
                break;
            }
        }
        progress.End();
    } catch (...) {
        ok = false;
    }
    if (!ok || m_keywordList.empty())
        return ok;
    QByteArray text;
    for (const KeywordEntry& entry : m_keywordList) {
        // Each value ends in a comma, the last one too, so a keyword on records 0 and 3 gives
        // "Sea,0,3,".
        text += CsvQuote(entry.keyword).toUtf8() + ',';
        for (long position : entry.positions)
            text += QByteArray::number(qlonglong(position)) + ',';
        text += '\n';
    }
    return WriteDataFile(path, text);
}

bool CHTMLExport::WriteRecordsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const int columns = m_pSet->GetColumnCount();
    // Eight fixed columns come first, and labels begins with eight commas so that both header
    // lines stay aligned. A change to the fixed columns must be made here, in the commas and in
    // the row code below.
    QByteArray names("__FullImageName,__ThumbImageName,__RecordInfoName,__LongTextName,__ThumbWidth,__ThumbHeight,"
                     "__ImageWidth,__ImageHeight,");
    QByteArray labels(",,,,,,,,");
    // Column 0 is left out, here and in the rows, so both loops must start at the same number.
    for (int c = 1; c < columns; ++c) {
        const CColumnInfo* info = m_pSet->Column(c);
        names += CsvQuote(info->m_strName).toUtf8() + ',';
        // A label equal to the column's name is left empty; the comma is added in either case to
        // keep the column's place.
        if (info->m_strLabel != info->m_strName)
            labels += CsvQuote(info->m_strLabel).toUtf8();
        labels += ',';
    }
    file.write(names + '\n' + labels + '\n');
    CStatusProgress progress;
    progress.Begin(m_nRecordCount, QStringLiteral("Exporting database..."));
    bool ok = true;
    for (int i = 0; i < m_nRecordCount; ++i) {
        m_nCurrentRecord = i;
        m_pTemplateData->Position(i);
        const TemplateRecordFile source = m_pTemplateData->RecordFile();
        // A record without a known path still gets a file name, so that its row has the same
        // columns as the others.
        QString line = (source.known ? FullImageFileName(i, source) : Hex8(i) + QStringLiteral(".jpg")) +
                       QLatin1Char(',');
        line += Hex8(i) + QStringLiteral(".jpg,") + Hex8(i) + QStringLiteral(".htm,") + Hex8(i) + QStringLiteral(".txt,");
        int iw = 0, ih = 0, tw = 0, th = 0, bits = 0;
        const bool known = m_pSet->GetImageSize(m_ids[i], iw, ih, bits, m_pDoc, 0);
        int w = 0, h = 0;
        FitSize(known, iw, ih, m_nThumbWidth, m_nThumbHeight, true, tw, th);
        FitSize(known, iw, ih, m_nTargetWidth, m_nTargetHeight, false, w, h);
        // The order follows the header: thumbnail width and height, then image width and height,
        // each fitted into its box from the settings.
        line += QStringLiteral("%1,%2,%3,%4,").arg(tw).arg(th).arg(w).arg(h);
        // The calls above used the same record set. Going back to record i makes sure that the
        // field texts below are its own.
        m_pTemplateData->Position(i);
        for (int c = 1; c < columns; ++c)
            line += CsvQuote(m_pSet->GetFieldText(c)) + QLatin1Char(',');
        // Keywords follow the last named column, one value each, so rows differ in length and may
        // be longer than the header.
        for (const QString& keyword : m_pTemplateData->RecordKeywords())
            line += CsvQuote(keyword) + QLatin1Char(',');
        file.write(line.toUtf8() + '\n');
        progress.Step(i + 1);
        if (KesApp().PumpMessages()) {
            ok = false;
            break;
        }
    }
    progress.End();
    // The flush stands first, so the buffered rows reach the file even when the user stopped the
    // loop; the result is false all the same.
    return file.flush() && file.error() == QFileDevice::NoError && ok;
}

bool CHTMLExport::WriteLongTexts()
{
    CStatusProgress progress;
    progress.Begin(m_nRecordCount, QStringLiteral("Exporting Image Descriptions..."));
    for (int i = 0; i < m_nRecordCount; ++i) {
        m_pTemplateData->Position(i);
        const QString path = m_strSiteFolder + QStringLiteral("lt/") + Hex8(i) + QStringLiteral(".txt");
        // Each record gets a file, with no text in it if there is no description. The text is
        // escaped because it is meant to stand inside a page.
        if (!WriteDataFile(path, HtmlEscape(m_pTemplateData->Description()).toUtf8())) {
            ReportStepFailure(false, IDS_HTML_TEXT_CREATE_FAILED, path);
            return false;
        }
        progress.Step(i + 1);
    }
    return true;
}

// ---- dependents ---------------------------------------------------------------------------------

bool CHTMLExport::CopyDependents(const QStringList& names, const QStringList& destinations)
{
    // Sources are looked for beside the thumbnail template, also when the names come from the
    // search or record template. For "/t/thumbs.htm" the folder is "/t/".
    const QString folder = m_strThumbTemplateFile.left(m_strThumbTemplateFile.lastIndexOf(QLatin1Char('/')) + 1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString source = DependentSource(folder, names[i]);
        // Names and destinations belong together by index; a missing or empty destination means
        // the site folder. Code that appends a name with its own destination must keep both lists
        // in step.
        QString target = i < destinations.size() && !destinations[i].isEmpty() ? WithSlash(destinations[i])
                                                                                : m_strSiteFolder;
        // Only the last part of the name is kept, so "img/back.gif" arrives as "back.gif" directly
        // in the target folder.
        target += names[i].mid(names[i].lastIndexOf(QLatin1Char('/')) + 1);
        if (source.isEmpty() || !CopyReplacing(source, target)) {
            if (!source.isEmpty())
                fw::MessageBox(nullptr, CopyFailedText(source, target));
            return false;
        }
    }
    return true;
}

bool CHTMLExport::CopyTemplateDependents(const QStringList& names)
{
    return CopyDependents(names, QStringList());
}

// ---- images -------------------------------------------------------------------------------------

bool CHTMLExport::PrepareImage(int index, const CHTMLTemplate* fullImageTemplate)
{
    // Makes the thumbnail, the full image and its page for one record. True also covers a record
    // that gets no pictures, so one missing or unreadable file does not end the export; false does
    // end it.
    const std::int32_t id = m_ids[index];
    m_pTemplateData->Position(index);
    TemplateRecordFile file = m_pTemplateData->RecordFile();
    if (!file.known || !QFileInfo::exists(file.path))
        return true;  // a record without its file gets no pictures
    const QString fullImageName = FullImageFileName(index, file);
    // Decides between copying the file and writing a new JPEG. Video and sound are copied. A JPEG
    // or GIF is copied if the record has no rotation and its recompress setting is off; a rotated
    // one, or a picture of another type, is loaded and saved again.
    bool copyUnchanged = file.media || (!file.turned && ((file.jpeg && !m_bRecompressJPG) ||
                                                         (file.gif && !m_bRecompressGIF)));

    // The picture is loaded once, at the smallest size that serves both the thumbnail and the
    // full image: the decoder scales a JPEG down while it reads it.
    DIB picture;
    int shownWidth = 0, shownHeight = 0, bits = 0;
    const bool measured = !file.media && m_pSet->GetImageSize(id, shownWidth, shownHeight, bits, m_pDoc, 0) &&
                          shownWidth > 0 && shownHeight > 0;
    bool loadedForFull = false;
    auto load = [&](bool forFull) {
        int w = 0, h = 0;
        // Without a size from the database no load size is asked for, and the picture comes in at
        // full size.
        if (measured) {
            FitSize(true, shownWidth, shownHeight, forFull ? m_nTargetWidth : m_nThumbWidth,
                    forFull ? m_nTargetHeight : m_nThumbHeight, false, w, h);
            // Square, so that it holds whichever way the file's own orientation turns it.
            if (w < shownWidth || h < shownHeight)
                platform::imaging::SetWantedLoadSize(std::max(w, h), std::max(w, h));
        }
        const bool ok = picture.Load(file.path, NormaliseAngle(m_pSet->GetRotation(id)));
        // The wanted size is a setting of the library, not of this picture, so it is reset at
        // once; otherwise it would carry over to later loads.
        platform::imaging::SetWantedLoadSize(0, 0);
        loadedForFull = forFull;
        return ok;
    };
    // A file that is only copied, with no thumbnail needed, is not decoded at all.
    if (!file.media && (m_bThumbnailsUsed || (m_bImagesUsed && !copyUnchanged))) {
        // The full-image size is asked for only if the full image is written from this picture; if
        // the file is to be copied, the smaller thumbnail size is enough.
        if (!load(m_bImagesUsed && !copyUnchanged))
            return true;  // a file that does not load gets no pictures either
        // A picture its EXIF orientation turns is recompressed too: a copy would show unturned.
        if (picture.m_exifRotation != 0 && copyUnchanged) {
            copyUnchanged = false;
            // The first load may have been sized for a thumbnail, too small for a full image that
            // now has to be recompressed, so the file is loaded again at the larger size.
            if (m_bImagesUsed && !loadedForFull && !load(true))
                return true;
        }
        if (!measured) {
            shownWidth = picture.GetWidth();
            shownHeight = picture.GetHeight();
        } else if (shownWidth != shownHeight &&
                   (picture.GetWidth() > picture.GetHeight()) != (shownWidth > shownHeight)) {
            std::swap(shownWidth, shownHeight);  // turned by the file, which the record did not know
        }
    }
    // Fits from the shown size, not from the loaded one, which may already be reduced. A picture
    // that is small enough is left alone and counts as success; nothing is enlarged here.
    auto shrinkTo = [&](DIB& image, int boxWidth, int boxHeight) {
        int w = 0, h = 0;
        FitSize(true, shownWidth, shownHeight, boxWidth, boxHeight, false, w, h);
        if (w < image.GetWidth() || h < image.GetHeight())
            return image.Shrink(w, h);
        return true;
    };

    // A full image to recompress is fitted first; the thumbnail then comes from the smaller picture.
    const bool recompress = m_bImagesUsed && !copyUnchanged;
    bool fitted = true;
    // A failed shrink is only remembered here and is checked when the full image is saved.
    if (recompress)
        fitted = shrinkTo(picture, m_nTargetWidth, m_nTargetHeight);

    if (m_bThumbnailsUsed) {
        const QString target = m_strSiteFolder + QStringLiteral("ti/") + Hex8(index) + QStringLiteral(".jpg");
        DIB thumbnail;
        bool ok = false;
        // Video and sound have no loaded picture, so the thumbnail kept in the database is used.
        // Other files shrink a copy, because the original is still needed for the full image.
        if (file.media)
            ok = m_pSet->ReadThumbnail(id, thumbnail);
        else
            ok = thumbnail.CopyFrom(&picture) && shrinkTo(thumbnail, m_nThumbWidth, m_nThumbHeight);
        if (!ok || !SaveJpeg(thumbnail, target, m_nThumbCompressRatio)) {
            fw::MessageBox(nullptr, CopyFailedText(file.path, target));
            return false;
        }
    }
    if (!m_bImagesUsed)
        return true;
    const QString target = m_strSiteFolder + QStringLiteral("fi/") + fullImageName;
    bool ok = false;
    if (copyUnchanged)
        ok = CopyReplacing(file.path, target);
    else
        ok = fitted && SaveJpeg(picture, target, m_nCompressRatio);
    // The page follows only after its image was written. Video and sound get no page, and a null
    // template means that none is wanted.
    if (ok && !file.media && fullImageTemplate)
        ok = WriteFullImagePage(index, *fullImageTemplate);
    if (!ok)
        fw::MessageBox(nullptr, CopyFailedText(file.path, target));
    return ok;
}

bool CHTMLExport::PrepareImages()
{
    CStatusProgress progress;
    progress.Begin(m_nRecordCount, QStringLiteral("Preparing Images..."));
    // Pages written during this loop go into "fi/", one level below the other pages. The flag must
    // be false again on every way out, so a new return needs the reset too.
    m_bSubfolder = true;
    bool ok = true;
    CHTMLTemplate fullImage;
    // Only a static site gets a page for each full image; with the search program, WriteSearchSite
    // has written the single template "fi.htx" instead.
    const bool pages = !m_bSearchEngine && m_bImagesUsed;
    if (pages)
        ok = LoadTemplate(fullImage, m_strFITemplateFile);
    for (int i = 0; ok && i < m_nRecordCount; ++i) {
        ok = PrepareImage(i, pages ? &fullImage : nullptr);
        if (KesApp().PumpMessages()) {
            m_bSubfolder = false;
            return false;
        }
        progress.Step(i + 1);
    }
    m_bSubfolder = false;
    return ok;
}

// ---- the whole site -----------------------------------------------------------------------------

// The search program's site: its data files, the search page, the server templates, the long
// texts, the collection's information and the keyword letter pages.
bool CHTMLExport::WriteSearchSite(const CHTMLTemplate& thumbs, CHTMLTemplate& search)
{
    const QString& s = m_strSiteFolder;
    const QString& d = m_strDestinationPath;
    bool ok = WriteKeywordsFile(s + QStringLiteral("keywords.csv"));
    ReportStepFailure(ok, IDS_HTML_KEYWORDS_FAILED, s + QStringLiteral("keywords.csv"));
    if (ok) {
        ok = WriteRecordsFile(s + QStringLiteral("records.csv"));
        ReportStepFailure(ok, IDS_HTML_RECORDS_FAILED, s + QStringLiteral("records.csv"));
    }
    CStatusProgress progress;
    if (ok) {
        progress.Begin(1, QStringLiteral("Updating Search Engine template..."));
        ok = LoadTemplate(search, m_strSearchPageTemplate);
        if (ok) {
            // The search program travels as a dependent of this template: GenerateSite copies it
            // at the end from the template folder to m_strCGIPath. The name and its destination
            // are appended together so that they pair up.
            search.m_dependents << m_strCGI;
            search.m_destinations << m_strCGIPath;
            m_pData->Position(0);
            m_nCurrentRecord = 0;
            // The start page is written with no letter set; the loop further down sets one for
            // each of its pages.
            m_cKeywordLetter = QChar();
            m_nPass = PASS_KEYWORD_PAGES;
            ok = EmitPage(d, search, nullptr, IDS_HTML_PAGE_CREATE_FAILED, IDS_HTML_EMIT_FAILED);
        }
    }
    if (ok) {
        progress.Begin(1, QStringLiteral("Updating Thumbnail template..."));
        m_nPass = PASS_SERVER_TEMPLATES;
        ok = EmitPage(s + QStringLiteral("template.htx"), thumbs, nullptr, IDS_HTML_PAGE_CREATE_FAILED,
                      IDS_HTML_EMIT_FAILED);
    }
    if (ok) {
        progress.Begin(1, QStringLiteral("Updating Full Image template..."));
        CHTMLTemplate full;
        ok = LoadTemplate(full, m_strFITemplateFile);
        m_nPass = PASS_SERVER_TEMPLATES;
        if (ok)
            ok = EmitPage(s + QStringLiteral("fi.htx"), full, nullptr, IDS_HTML_EMIT_FAILED, IDS_HTML_EMIT_FAILED);
    }
    progress.End();
    if (ok)
        ok = WriteLongTexts();
    if (ok) {
        const QString path = s + QStringLiteral("cinfo.txt");
        ok = WriteDataFile(path, HtmlEscape(m_pData->CollectionInfo()).toUtf8());
        ReportStepFailure(ok, IDS_HTML_TEXT_CREATE_FAILED, path);
    }
    // Writes 26 pages, keyA.htm to keyZ.htm, from the search template. For them the three keyword
    // settings are switched to the list alone, because the template output follows them.
    if (ok && m_bKeywordTable) {
        const int line = m_bKeywordLine;
        const int listBox = m_bKeywordList;
        m_bKeywordTable = m_bKeywordLine = 0;
        m_bKeywordList = 1;
        m_pData->Position(0);
        m_nCurrentRecord = 0;
        m_nPass = PASS_KEYWORD_PAGES;
        for (char letter = 'A'; ok && letter <= 'Z'; ++letter) {
            m_cKeywordLetter = QLatin1Char(letter);
            ok = EmitPage(s + QStringLiteral("key") + QLatin1Char(letter) + QStringLiteral(".htm"), search, nullptr,
                          IDS_HTML_TEXT_CREATE_FAILED, IDS_HTML_EMIT_FAILED);
        }
        m_cKeywordLetter = QChar();
        // The settings are put back after a failed page as well, since the loop ends without a
        // return. The table flag can be set to 1 directly: this branch runs only when it is on,
        // and ClampSettings keeps flags at 0 or 1.
        m_bKeywordLine = line;
        m_bKeywordList = listBox;
        m_bKeywordTable = 1;
    }
    // GenerateSite starts both flags at false. Setting them here makes PrepareImages produce
    // thumbnails and full images, whatever the templates written above contain.
    m_bThumbnailsUsed = m_bImagesUsed = true;
    return ok;
}

// The thumbnail pages of a static site: one file per page, or every page in the start page.
bool CHTMLExport::WriteThumbnailPages(const CHTMLTemplate& thumbs)
{
    bool ok = true;
    CStatusProgress progress;
    progress.Begin(m_nRecordCount, QStringLiteral("Generating HTML Page..."));
    m_nPass = PASS_THUMBNAILS;
    if (m_bSeparatePages) {
        // With 45 records and 20 per page, the pages start at records 0, 20 and 40. The product is
        // taken in long long so that the comparison itself cannot overflow. Without records no
        // page is written here, while the single-page branch still writes its start page.
        for (int p = 0; ok && p < m_nPageCount && (long long)p * m_nImagesPerPage < m_nRecordCount; ++p) {
            QString path, name;
            PageFileName(p, path, name);
            m_nCurrentPage = p;
            // Page number, first record and data position must agree before EmitPage, which fills
            // the template from them.
            m_nPageStart = m_nCurrentRecord = p * m_nImagesPerPage;
            m_pData->Position(m_nCurrentRecord);
            // The last argument of 0 lets a stop by the user end the export without a message; a
            // page that could not be written is still reported.
            ok = EmitPage(path, thumbs, &progress, IDS_HTML_PAGE_CREATE_FAILED, 0);
        }
    } else {
        m_nCurrentPage = m_nPageStart = m_nCurrentRecord = 0;
        m_pData->Position(0);
        ok = EmitPage(m_strDestinationPath, thumbs, &progress, IDS_HTML_PAGE_CREATE_FAILED, IDS_HTML_EMIT_FAILED);
    }
    progress.End();
    return ok;
}

// The record pages: one page per record on a static site, the search program's template else.
bool CHTMLExport::WriteRecordPages(CHTMLTemplate& record)
{
    const QString& s = m_strSiteFolder;
    bool ok = true;
    if (m_bSearchEngine) {
        CStatusProgress progress;
        progress.Begin(1, QStringLiteral("Updating Info Sheet template..."));
        ok = LoadTemplate(record, m_strRITemplateFile);
        m_nPass = PASS_SERVER_TEMPLATES;
        if (ok)
            ok = EmitPage(s + QStringLiteral("ri.htx"), record, nullptr, IDS_HTML_TEXT_CREATE_FAILED,
                          IDS_HTML_EMIT_FAILED);
    } else {
        CStatusProgress progress;
        progress.Begin(m_nRecordCount, QStringLiteral("Generating Record Information Pages..."));
        ok = LoadTemplate(record, m_strRITemplateFile);
        // This replaces the number of thumbnail pages, so the record pages must be written after
        // the thumbnail pages, which use the earlier value.
        m_nPageCount = m_nRecordCount;
        m_nPass = PASS_RECORD_PAGES;
        for (int i = 0; ok && i < m_nRecordCount; ++i) {
            m_nCurrentRecord = m_nCurrentPage = i;
            m_pData->Position(i);
            ok = EmitPage(s + Hex8(i) + QStringLiteral(".htm"), record, nullptr, IDS_HTML_TEXT_CREATE_FAILED,
                          IDS_HTML_RECORD_PAGE_FAILED);
            // A stop by the user ends the loop as a failure without a message of its own.
            if (ok && KesApp().PumpMessages())
                ok = false;
            progress.Step(i + 1);
        }
    }
    return ok;
}

bool CHTMLExport::GenerateSite(CCollectionDatabase* pDatabase, const CRecordIDList& list)
{
    m_pDatabase = pDatabase;
    // The place of an id in this list is the record's number throughout the export: file names,
    // keyword positions and template data all use it, so the list must not change until the end.
    m_ids = list.Values();
    m_nRecordCount = int(m_ids.size());
    // The object can export more than once, so page state, usage flags and collected lists are
    // cleared before each run.
    m_nCurrentPage = m_nCurrentRecord = m_nPageStart = m_nRowStart = 0;
    m_bThumbnailsUsed = m_bImagesUsed = false;
    m_labelsReported.clear();
    m_keywordList.clear();
    ClampSettings();

    // Outside input decides where files go: the start page must be an absolute page file, the
    // programs plain names.
    const QString& d = m_strDestinationPath;
    // The start page fixes the folder for all other output. "album/index.htm" is refused as
    // relative, "/srv/a/../index.htm" for its parent step, and "/srv/index.txt" for its extension.
    if (!d.startsWith(QLatin1Char('/')) || d.contains(QLatin1String("/../")) ||
        !(d.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) || d.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) ||
        !IsPlainFileName(d.mid(d.lastIndexOf(QLatin1Char('/')) + 1))) {
        fw::MessageBoxId(IDS_HTML_BAD_START_PAGE, fw::MB_OK, d);
        return false;
    }
    if (!IsPlainFileName(m_strCGI) || !IsPlainFileName(m_strMCGI)) {
        fw::MessageBoxId(IDS_HTML_BAD_PROGRAM_NAME, fw::MB_OK);
        return false;
    }
    // For "/srv/album/index.htm" this is "/srv/album/", with the slash, so names are simply
    // appended to it.
    m_strSiteFolder = d.left(d.lastIndexOf(QLatin1Char('/')) + 1);
    m_strSitePath = SitePath(d, m_strWebRoot);
    const QString& s = m_strSiteFolder;

    // The folders.
    if (!CreateFolderTree(s) || !CreateFolderTree(s + QStringLiteral("ti")) || !CreateFolderTree(s + QStringLiteral("fi")) ||
        !CreateFolderTree(s + QStringLiteral("lt"))) {
        fw::MessageBox(nullptr, QStringLiteral("Cannot create:\n") + s + QStringLiteral("  or\n") + s +
                                    QStringLiteral("ti  or\n") + s + QStringLiteral("fi  or\n") + s + QStringLiteral("lt"));
        return false;
    }
    // An earlier site in the folder.
    if (FileExists(s + QStringLiteral("kesweb.ini")) &&
        fw::MessageBoxId(IDS_HTML_OVERWRITE_SITE, fw::MB_OKCANCEL | fw::MB_ICONQUESTION) == fw::IDCANCEL)
        return false;

    // The thumbnail template, whose table wins unless the settings are told to.
    CHTMLTemplate thumbs;
    bool ok = LoadTemplate(thumbs, m_strThumbTemplateFile);
    // A template that gives no size leaves the setting as it is. Its numbers come from a file, so
    // the limits are applied again before the page count is worked out.
    if (ok && !m_bOverwriteTableDimensions) {
        if (thumbs.m_nTableWidth > 0)
            m_nTableWidth = thumbs.m_nTableWidth;
        if (thumbs.m_nTableHeight > 0)
            m_nTableHeight = thumbs.m_nTableHeight;
        ClampSettings();
    }
    // A site with a card also needs the card-enabled search program and its two answer pages.
    if (ok && m_bMavletMaker) {
        // Three names and three destinations in the same order: the program goes to its own
        // folder, the two pages beside the start page.
        thumbs.m_dependents << m_strMCGI << QStringLiteral("reply.htm") << QStringLiteral("mistake.htm");
        thumbs.m_destinations << m_strCGIPath << s << s;
    }
    m_nImagesPerPage = m_nTableWidth * m_nTableHeight;
    // Rounds up: 45 records in a 5 x 4 table give (45 + 19) / 20 = 3 pages, and 0 records give 0.
    // ClampSettings has made the divisor at least 1, even if the template did not load.
    m_nPageCount = (m_nRecordCount + m_nImagesPerPage - 1) / m_nImagesPerPage;

    // One record set serves the whole export.
    if (ok) {
        // The query has no filter, so the set can be moved to any record of the list; it is opened
        // read-only as a snapshot.
        m_pSet = std::make_unique<CKesSet>(m_pDatabase);
        bool opened = false;
        try {
            opened = m_pSet->Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"), platform::odbc::kReadOnly);
        } catch (...) {
            opened = false;
        }
        if (!opened) {
            ReportStepFailure(false, IDS_HTML_RECORDSET_FAILED);
            ok = false;
        }
    }
    if (ok) {
        m_pTemplateData = std::make_unique<CKesSetTemplateData>(*m_pSet, m_ids, m_pDatabase, m_pDoc);
        m_pData = m_pTemplateData.get();
    }

    // Both templates live here because their dependents are copied after the pages are done. One
    // that was not loaded has empty lists, and copying those succeeds at once.
    CHTMLTemplate search;
    CHTMLTemplate record;
    if (ok)
        ok = m_bSearchEngine ? WriteSearchSite(thumbs, search) : WriteThumbnailPages(thumbs);
    if (ok && m_nLinkType == 2)
        ok = WriteRecordPages(record);
    // The pictures.
    if (ok) {
        // PrepareImage reads the two usage flags, which start as false, so the pictures come after
        // the pages.
        ok = PrepareImages();
        ReportStepFailure(ok, IDS_HTML_IMAGES_FAILED);
    }
    // The card: always the site's own "mavlet.exe", never the card path kept for the card
    // command.
    if (ok && m_bMavletMaker) {
        CRecordIDList ids(list);
        ok = m_mavEngine.MakeCard(*m_pSet, ids, 0, false, s + QStringLiteral("mavlet.exe")) &&
             CreateFolderTree(s + QStringLiteral("pool"));
    }
    // The site's information for the search program.
    if (ok) {
        // A caption number without a column behind it gives an empty caption line.
        const CColumnInfo* caption = m_pSet->Column(m_nHorizontalCaption);
        QByteArray ini;
        ini += "Caption = " + (caption ? caption->m_strLabel : QString()).toUtf8() + "\r\n";
        ini += "Collection Name = " + m_pData->CollectionName().toUtf8() + "\r\n";
        // These are the sizes after the template had its say, the same ones that the page count
        // was based on.
        ini += "Table Width = " + QByteArray::number(m_nTableWidth) + "\r\n";
        ini += "Table Height = " + QByteArray::number(m_nTableHeight) + "\r\n";
        ini += "Script Name = " + m_strCGI.toUtf8() + "\r\n";
        ini += "Mavlet Script Name = " + m_strMCGI.toUtf8() + "\r\n";
        // This file is also what a later export looks for to recognise an existing site. It is
        // written after the pictures, so an export stopped before this point does not create it.
        ok = WriteDataFile(s + QStringLiteral("kesweb.ini"), ini);
    }
    // The files the templates name.
    if (ok) {
        // The first failure stops the copying, and lists later in this chain are then not tried.
        ok = CopyDependents(thumbs.m_dependents, thumbs.m_destinations) && CopyTemplateDependents(record.m_dependents) &&
             CopyDependents(search.m_dependents, search.m_destinations);
        if (!ok) {
            QString names;
            for (const QString& n : search.m_dependents + record.m_dependents)
                names += n + QLatin1Char('\n');
            ReportStepFailure(false, IDS_HTML_DEPENDENTS_FAILED, names);
        }
    }
    // Nothing stays open.
    ClosePage();
    // The order matters: the template data refers to the record set, so it goes first, and
    // m_pData, which points to the same object, is cleared before it.
    m_pData = nullptr;
    m_pTemplateData.reset();
    m_pSet.reset();
    return ok;
}
