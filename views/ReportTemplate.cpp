/*
 * Moves the settings of a row report between variables owned by someone else and sections of the
 * program's profile. Loading corrects an impossible paper width and falls back to a full set of
 * defaults when the columns cannot fit; saving tidies the column list and writes everything as one
 * batch. Named templates go through the same Load and Save, with a directory of numbered slots
 * kept beside them. The pointers and the document have to be bound first, since the operations on
 * the variables do nothing without them.
 */
#include "ReportTemplate.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"

#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <QComboBox>

#include <algorithm>
#include <optional>

namespace {

// Groups the writes of one operation into one write of the settings file.
using Batch = std::optional<platform::registry::Store::Batch>;

// Without a profile the batch stays empty, and Commit then answers false, so the caller reports 0.
void BeginBatch(Batch& batch)
{
    if (theApp.m_profile)
        batch.emplace(theApp.m_profile->User());
}

bool Commit(Batch& batch)
{
    return batch && batch->Commit();
}

QString Section(const char* name)
{
    return QString::fromLatin1(name);
}

}  // namespace

CReportTemplate::CReportTemplate() = default;

// The guard for every dereference below. BindTo does not set m_pDoc, so an owner must also set the
// document before this turns true.
bool CReportTemplate::IsBound() const
{
    return m_pTitle && m_pHeader && m_pFooter && m_pFont && m_pHeaderLoc && m_pFooterLoc && m_pTitleSize && m_pColSize
        && m_pHFSize && m_pDataSize && m_pPaperWidth && m_pLeftMargin && m_pTopMargin && m_pLines && m_pColumnWidth
        && m_pDoc && m_pColumns;
}

QFont CReportTemplate::ReportFont(const QString& face, int points)
{
    QFont font(face.isEmpty() ? QString::fromLatin1(kDefaultFont) : face);
    // 12 points become 12 * 1000 / 72 = 166 units. The lower bound of 1 is there because Qt takes
    // no pixel size of zero or less.
    font.setPixelSize(std::max(1, points * 1000 / 72));
    return font;
}

bool CReportTemplate::ColumnsFit(int paperWidth, int leftMargin, int columnWidth)
{
    // The defaults need (1200 + 500) * 2 + 10 = 3410 of 8500 and pass. A column width of 3750
    // needs 8510 and fails.
    return qint64(paperWidth) >= (qint64(columnWidth) + leftMargin) * 2 + 10;
}

QString CReportTemplate::SlotName(int slot)
{
    return QString::asprintf("KESTEMPL%03d", slot);
}

int CReportTemplate::FieldCount() const
{
    return m_pDoc ? m_pDoc->m_mainSet.GetColumnCount() : 0;
}

void CReportTemplate::AllFields()
{
    m_pColumns->clear();
    // Field 0 is left out, here and in ParseColumnList. Without a document the count is 0 and the
    // list stays empty.
    for (int i = 1; i < FieldCount(); ++i)
        m_pColumns->push_back(i);
}

std::vector<int> CReportTemplate::ParseColumnList(const QString& text, int fieldCount)
{
    std::vector<int> columns;
    // An empty or one-character text stands for every field. A longer text without a usable entry
    // gives an empty list instead.
    if (text.size() < 2) {
        for (int i = 1; i < fieldCount; ++i)
            columns.push_back(i);
        return columns;
    }
    for (const QStringView item : QStringView(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Read in base 10, so the padded "0003" comes back as 3 and "-001" as the page break.
        const int value = item.trimmed().toInt(&ok);
        if (ok && value >= kPageBreak && value <= 0x7FFF)
            columns.push_back(value);
    }
    return columns;
}

QString CReportTemplate::FormatColumnList(const std::vector<int>& columns)
{
    QString text;
    for (int column : columns)
        text += QString::asprintf(",%04d", column);
    return text;
}

void CReportTemplate::TidyColumnList(std::vector<int>& columns)
{
    // For example -1, 3, -1, -1, 5, -1 becomes 3, -1, 5: the loop drops leading and repeated
    // breaks, the second loop the trailing ones.
    std::vector<int> tidy;
    for (int column : columns) {
        if (column == kPageBreak && (tidy.empty() || tidy.back() == kPageBreak))
            continue;
        tidy.push_back(column);
    }
    while (!tidy.empty() && tidy.back() == kPageBreak)
        tidy.pop_back();
    columns = std::move(tidy);
}

int CReportTemplate::Load(const QString& key)
{
    if (!IsBound())
        return -1;
    const auto text = [&](const char* name, const char* def) {
        return theApp.GetProfileString(key, QString::fromLatin1(name), QString::fromLatin1(def));
    };
    const auto number = [&](const char* name, int def) { return theApp.GetProfileInt(key, QString::fromLatin1(name), def); };
    *m_pTitle = text("_TITLE", kDefaultTitle);
    *m_pHeader = text("_HEADER", kDefaultHeader);
    *m_pHeaderLoc = number("_HEADER_LOC", kDefaultHeaderLoc);
    *m_pFooter = text("_FOOTER", kDefaultFooter);
    *m_pFooterLoc = number("_FOOTER_LOC", kDefaultFooterLoc);
    *m_pFont = text("_FONT", kDefaultFont);
    *m_pTitleSize = number("_TITLESIZE", kDefaultTitleSize);
    *m_pColSize = number("_COLSIZE", kDefaultColSize);
    *m_pDataSize = number("_DATSIZE", kDefaultDataSize);
    *m_pHFSize = number("_HFSIZE", kDefaultHFSize);
    *m_pPaperWidth = number("_PAPERSIZE", kDefaultPaperWidth);
    *m_pTopMargin = number("_TMARGIN", kDefaultTopMargin);
    *m_pLeftMargin = number("_LMARGIN", kDefaultLeftMargin);
    *m_pLines = number("_LINES", kDefaultLines);
    *m_pColumnWidth = number("_COLW", kDefaultColumnWidth);
    // Corrected before the fit test, which would otherwise judge the columns against a width that
    // is not going to be used.
    if (*m_pPaperWidth < kMinPaperWidth || *m_pPaperWidth > kMaxPaperWidth)
        *m_pPaperWidth = kDefaultPaperWidth;
    // Columns that cannot fit the paper: the whole set of defaults.
    if (!ColumnsFit(*m_pPaperWidth, *m_pLeftMargin, *m_pColumnWidth)) {
        m_pColumns->clear();
        // SetDefaults lists every field of the document, not the twelve of kDefaultFields, and its
        // 2 becomes the answer of Load.
        return SetDefaults();
    }
    *m_pColumns = ParseColumnList(text("_FIELDS", kDefaultFields), FieldCount());
    return 1;
}

int CReportTemplate::Save(const QString& key)
{
    if (!IsBound())
        return -1;
    Batch batch;
    BeginBatch(batch);
    const auto text = [&](const char* name, const QString& value) {
        theApp.WriteProfileString(key, QString::fromLatin1(name), value);
    };
    const auto number = [&](const char* name, int value) { theApp.WriteProfileInt(key, QString::fromLatin1(name), value); };
    text("_TITLE", *m_pTitle);
    text("_HEADER", *m_pHeader);
    number("_HEADER_LOC", *m_pHeaderLoc);
    text("_FOOTER", *m_pFooter);
    number("_FOOTER_LOC", *m_pFooterLoc);
    text("_FONT", *m_pFont);
    number("_TITLESIZE", *m_pTitleSize);
    number("_COLSIZE", *m_pColSize);
    number("_DATSIZE", *m_pDataSize);
    number("_HFSIZE", *m_pHFSize);
    number("_PAPERSIZE", *m_pPaperWidth);
    number("_TMARGIN", *m_pTopMargin);
    number("_LMARGIN", *m_pLeftMargin);
    number("_LINES", *m_pLines);
    number("_COLW", *m_pColumnWidth);
    TidyColumnList(*m_pColumns);
    text("_FIELDS", FormatColumnList(*m_pColumns));
    return Commit(batch) ? 1 : 0;
}

int CReportTemplate::LoadLast()
{
    if (!IsBound())
        return -1;
    // The title is the only thing that tells collections apart here, so two documents with the
    // same title share their last settings.
    return Load(QString::fromLatin1(kLastSettingsPrefix) + m_pDoc->GetTitle());
}

int CReportTemplate::SaveLast()
{
    if (!IsBound())
        return -1;
    return Save(QString::fromLatin1(kLastSettingsPrefix) + m_pDoc->GetTitle());
}

int CReportTemplate::LoadTemplate(const QString& name)
{
    if (!IsBound())
        return -1;
    return Load(QString::fromLatin1(kTemplatePrefix) + name);
}

bool CReportTemplate::IsValidTemplateName(const QString& name)
{
    // Key names compare ignoring case: "KES_REPORT_" + "templates" is the directory itself.
    return !name.isEmpty() && (QString::fromLatin1(kTemplatePrefix) + name).compare(Section(kDirectoryKey), Qt::CaseInsensitive) != 0;
}

int CReportTemplate::SaveTemplate(const QString& name)
{
    if (!IsBound())
        return -1;
    if (!IsValidTemplateName(name))
        return 0;
    const QString directory = Section(kDirectoryKey);
    // The search goes on past a free slot because the name may be stored further down. With "A",
    // an empty slot and "B", saving "b" reuses slot 2, while saving "C" takes slot 1.
    int slot = -1, freeSlot = -1;
    for (int i = 0; i < kSlots; ++i) {
        const QString stored = theApp.GetProfileString(directory, SlotName(i), QString());
        if (stored.isEmpty()) {
            if (freeSlot < 0)
                freeSlot = i;
            continue;
        }
        if (stored.compare(name, Qt::CaseInsensitive) == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        slot = freeSlot;
    if (slot < 0)
        return 0;
    Batch batch;
    BeginBatch(batch);
    // Written for a reused slot too, so the directory takes over the spelling of the latest save.
    theApp.WriteProfileString(directory, SlotName(slot), name);
    // Save opens a batch of its own inside this one; the answer comes from the outer commit alone.
    Save(QString::fromLatin1(kTemplatePrefix) + name);
    return Commit(batch) ? 1 : 0;
}

int CReportTemplate::DeleteTemplate(const QString& name)
{
    if (!IsBound())
        return -1;
    if (!IsValidTemplateName(name))
        return 0;
    const QString directory = Section(kDirectoryKey);
    for (int i = 0; i < kSlots; ++i) {
        const QString stored = theApp.GetProfileString(directory, SlotName(i), QString());
        if (stored.isEmpty() || stored.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Built from the stored spelling, not from the caller's, which may differ in case.
        const QString key = QString::fromLatin1(kTemplatePrefix) + stored;
        Batch batch;
    BeginBatch(batch);
        // A slot whose key is gone already is freed all the same.
        const bool present = theApp.m_profile && theApp.m_profile->User().KeyExists({key});
        // The key goes before its slot is emptied: if it cannot be deleted, the directory still
        // names the template.
        if (present && !theApp.DeleteProfileKey(key))
            return 0;
        // An emptied slot stays in place and no other slot moves; SaveTemplate can fill it again
        // later.
        theApp.WriteProfileString(directory, SlotName(i), QString());
        return Commit(batch) ? 1 : 0;
    }
    return 0;
}

QStringList CReportTemplate::TemplateNames()
{
    const QString directory = Section(kDirectoryKey);
    QStringList names;
    for (int i = 0; i < kSlots; ++i) {
        const QString stored = theApp.GetProfileString(directory, SlotName(i), QString());
        if (!stored.isEmpty())
            names << stored;
    }
    return names;
}

int CReportTemplate::EnumTemplates(QComboBox* combo)
{
    if (!IsBound())
        return -1;
    const QStringList names = TemplateNames();
    // Names are added after whatever the box already holds. A null box just gets the count.
    if (combo)
        combo->addItems(names);
    return int(names.size());
}

int CReportTemplate::SetDefaults()
{
    if (!IsBound())
        return -1;
    *m_pTitle = QString::fromLatin1(kDefaultTitle);
    *m_pHeader = QString::fromLatin1(kDefaultHeader);
    *m_pFooter = QString::fromLatin1(kDefaultFooter);
    *m_pFont = QString::fromLatin1(kDefaultFont);
    *m_pHeaderLoc = kDefaultHeaderLoc;
    *m_pFooterLoc = kDefaultFooterLoc;
    *m_pTitleSize = kDefaultTitleSize;
    *m_pColSize = kDefaultColSize;
    *m_pHFSize = kDefaultHFSize;
    *m_pDataSize = kDefaultDataSize;
    *m_pPaperWidth = kDefaultPaperWidth;
    *m_pLeftMargin = kDefaultLeftMargin;
    *m_pTopMargin = kDefaultTopMargin;
    *m_pLines = kDefaultLines;
    *m_pColumnWidth = kDefaultColumnWidth;
    AllFields();
    return 2;
}
