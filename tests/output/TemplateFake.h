#pragma once

#include "output/HTMLTemplateEmitter.h"

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A collection in memory for the template language: columns TAGS, Title ("Title"), Place
// (labelled "Where") and Notes (no label), and one entry per exported record.
namespace kes::test {

struct FakeRecord {
    QStringList fields;        // by column, TAGS first
    QStringList keywords;
    int width = 0, height = 0; // 0: unknown
    TemplateRecordFile file;
    QString description;
};

class FakeTemplateData : public CTemplateData {
public:
    bool Position(int index) override
    {
        if (index < 0 || index >= int(records.size()))
            return false;
        current = index;
        return true;
    }
    int ColumnCount() const override { return int(names.size()); }
    QString ColumnName(int c) const override { return names.value(c); }
    QString ColumnLabel(int c) const override { return labels.value(c); }
    int FindColumn(const QString& name) const override { return int(names.indexOf(name)); }
    int FindColumnByLabel(const QString& label) const override
    {
        const int at = int(labels.indexOf(label));
        if (at >= 0 && !label.isEmpty())
            return at;
        return label == QLatin1String("Long text") ? int(names.size()) : -1;  // a long-text label
    }
    QString FieldText(int c) const override { return Current().fields.value(c); }
    QStringList RecordKeywords() override { return Current().keywords; }
    bool ImageSize(int& w, int& h) override
    {
        w = Current().width;
        h = Current().height;
        return w > 0;
    }
    TemplateRecordFile RecordFile() override { return Current().file; }
    QString Description() override { return Current().description; }
    QString CollectionName() override { return collectionName; }
    QString CollectionInfo() override { return collectionInfo; }
    bool PumpMessages() override { return stopAfterPumps >= 0 && ++pumps > stopAfterPumps; }
    void MissingLabel(const QString& name) override { missingLabels << name; }

    const FakeRecord& Current() const
    {
        static const FakeRecord none;
        return current >= 0 && current < int(records.size()) ? records[current] : none;
    }

    QStringList names{QStringLiteral("TAGS"), QStringLiteral("Title"), QStringLiteral("Place"), QStringLiteral("Notes")};
    QStringList labels{QString(), QStringLiteral("Title"), QStringLiteral("Where"), QString()};
    std::vector<FakeRecord> records;
    int current = -1;
    QString collectionName = QStringLiteral("Birds & <Bees>");
    QString collectionInfo = QStringLiteral("line 1\nline 2");
    int stopAfterPumps = -1;  // PumpMessages says stop after this many calls; -1 never
    int pumps = 0;
    QStringList missingLabels;
};

// n records: titles "T0", "T1", ..., places "P0", ..., images 400 x 300, keywords as given.
inline void FillRecords(FakeTemplateData& data, int n)
{
    data.records.clear();
    for (int i = 0; i < n; ++i) {
        FakeRecord r;
        r.fields = QStringList{QStringLiteral("-1"), QStringLiteral("T%1").arg(i), QStringLiteral("P%1").arg(i), QString()};
        r.width = 400;
        r.height = 300;
        r.file.known = true;
        r.file.path = QStringLiteral("/pics/p%1.jpg").arg(i);
        r.file.jpeg = true;
        r.description = QStringLiteral("about %1").arg(i);
        data.records.push_back(r);
    }
}

// An emitter over the fake, with the state of a site of n records in a w x h table.
class FakeEmitter : public CHTMLTemplateEmitter {
public:
    FakeEmitter(int n = 5, int w = 2, int h = 2)
    {
        FillRecords(data, n);
        m_pData = &data;
        m_nTableWidth = w;
        m_nTableHeight = h;
        m_nRecordCount = n;
        m_nImagesPerPage = w * h;
        m_nPageCount = (n + m_nImagesPerPage - 1) / m_nImagesPerPage;
        m_strDestinationPath = QStringLiteral("/var/www/html/site/default.htm");
        m_strSitePath = QStringLiteral("/site/default.htm");
    }
    // Parses the text in the dialect given and emits it in the pass; the output with LF ends.
    QString Run(const QString& text, int pass, bool current = true, bool* result = nullptr)
    {
        CHTMLTemplate tpl;
        tpl.m_bCurrent = current;
        CTemplateLines lines(text.toUtf8());
        QString line;
        tpl.Parse(lines, line, tpl.m_root, QString());
        m_nPass = pass;
        BeginOutput(nullptr);
        const bool ok = EmitTemplate(tpl, nullptr);
        if (result)
            *result = ok;
        return QString::fromUtf8(m_output).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    FakeTemplateData data;
};

}  // namespace kes::test
