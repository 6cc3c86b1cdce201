/*
 * Gives the search tests a collection with known contents on the engine each test is run for.
 * SetUp writes the records and keywords with plain SQL, then opens the record set over them, adds
 * the descriptions through it and labels the columns the dialogs offer. Tests reach the collection
 * through m_c and the columns through the stored indexes, and their expected record numbers follow
 * from the table in SetUp, so a changed row changes them too.
 */
#pragma once

#include "DocumentTestSupport.h"

#include "database/SqlDialect.h"

#include <vector>

namespace kes::test {

// Records 1..6 with a title (Field1, "Title"), a number (NumField9, "Width"), a date
// (DateField11, "Shot"), a description and keywords.
class SearchDocumentTest : public DocumentTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_c = Open(CreateCollection(GetParam()));
        // Shows the message boxes raised while opening, which usually hold the reason for the
        // failure.
        ASSERT_TRUE(m_c) << BoxTexts().join('\n').toStdString();
        struct Row {
            const char* title;
            int number;
            const char* date;
            const char* text;
            std::vector<int> kids;
        };
        // IDs follow the order of the rows, from 1. The first two dates are the first and last
        // second of one day, and the titles include a quote and a percent sign.
        const Row rows[] = {
            {"sun", 150, "1998-12-29 00:00:00", "Cat and dog", {1, 2}},
            {"sunset", 50, "1998-12-29 23:59:59", "CAT", {1}},
            {"O'Hara", 200, "1998-12-30 00:00:00", "", {}},
            {"rain", 10, "1998-12-28 12:00:00", "dog", {2}},
            {"50%off", 5, "2000-01-01 00:00:01", "sea view", {}},
            {"b c", 1, "2001-01-01 00:00:00", "", {}},
        };
        Exec(m_c, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'cat'), (2, 'dog')"));
        int id = 0;
        for (const Row& r : rows) {
            ++id;
            // The arguments are filled in one after another, so a title must not contain a percent
            // sign followed by a digit: a later argument would replace it.
            Exec(m_c, QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, NumField9, DateField11) VALUES (%1, -1, %2, %3, {ts '%4'})")
                          .arg(id).arg(SqlTextLiteral(QString::fromUtf8(r.title))).arg(r.number).arg(QLatin1String(r.date)));
            for (int kid : r.kids)
                Exec(m_c, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, %2)").arg(id).arg(kid));
        }
        CKesSet& set = m_c->m_mainSet;
        ASSERT_TRUE(set.Open());
        for (int i = 1; i <= id; ++i)
            if (*rows[i - 1].text)
                ASSERT_TRUE(set.WriteLongText(i, 0, QString::fromUtf8(rows[i - 1].text)));
        m_title = set.FindColumn(QStringLiteral("Field1"));
        m_width = set.FindColumn(QStringLiteral("NumField9"));
        m_shot = set.FindColumn(QStringLiteral("DateField11"));
        ASSERT_GE(m_title, 0);
        ASSERT_GE(m_width, 0);
        ASSERT_GE(m_shot, 0);
        set.Column(m_title)->m_strLabel = QStringLiteral("Title");
        set.Column(m_width)->m_strLabel = QStringLiteral("Width");
        set.Column(m_shot)->m_strLabel = QStringLiteral("Shot");
        // A field labelled like the description and like the keywords changes nothing.
        set.Column(set.FindColumn(QStringLiteral("Field2")))->m_strLabel = set.m_strLongTextLabels.value(0);
        set.Column(set.FindColumn(QStringLiteral("Field3")))->m_strLabel = QStringLiteral("Keywords");
        ASSERT_TRUE(set.SaveFieldSettings());
    }
    bool SQLite() const { return GetParam() == Engine::SQLite; }

    CKesDoc* m_c = nullptr;
    // Column indexes, -1 until SetUp has found them.
    int m_title = -1, m_width = -1, m_shot = -1;
};

}  // namespace kes::test
