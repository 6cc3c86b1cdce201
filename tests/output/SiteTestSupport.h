#pragma once

#include "ExportTestHome.h"

#include "database/CollectionDatabase.h"
#include "database/RecordIDList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace kes::test {

enum class Engine { SQLite, PostgreSQL };
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

// A collection of 23 exported records (and one more that is not exported) on either engine,
// with their picture files, for the site generator:
//   0 .. 22  small JPEG files (60 x 40) titled "Title <n>", except
//   2        titled "Comma, "quoted"" and a second line; keywords "sea", "apple,pie"
//   1        keyword "sea"; 3 keyword "Sun"
//   3        a 650 x 600 JPEG the record turns by 90 degrees
//   4        a GIF (50 x 30)
//   5, 6     movies, both named "clip.avi", in two folders, with stored thumbnails
//   7        a file that does not exist
//   8        an 800 x 700 PNG
//   0        the description "<b>bold</b>"
// Record 24 (not exported) carries the keyword "hidden". The collection is named "My <Birds>"
// and its information reads "About" and "us" on two lines. Field1 is labelled "Title".
class SiteTest : public ExportTestHome, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // An export object set for a static site at <home>/www/site/default.htm with our templates.
    std::unique_ptr<CHTMLExport> NewExport();
    QString Site(const QString& relative = QString()) const { return m_home.filePath("www/site/") + relative; }
    QString Source(const QString& relative) const { return m_home.filePath("src/") + relative; }
    static QByteArray Read(const QString& path);
    static void Write(const QString& path, const QByteArray& bytes);
    QStringList Boxes() const { return QStringList(m_boxes.begin(), m_boxes.end()); }
    void Exec(const QString& sql);
    QStringList SiteFiles() const;  // every file below the site folder, relative, sorted

    std::unique_ptr<CCollectionDatabase> m_db;
    CRecordIDList m_list;
    int m_nCaptionColumn = -1;      // Field1's column in the main record set
};

}  // namespace kes::test
