// The report template store over a private settings file: loading with its defaults and
// checks, saving the tidied column list, the named templates and their directory, and random
// stored values.

#include "tests/views/PrintTestSupport.h"
#include "tests/views/ReportOwner.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "views/ReportTemplate.h"

#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

#include <random>

using namespace kes::test;

namespace {

// Counts the record-number column at index 0, which the default lists leave out: the "every field"
// list is Range(1, kFields - 1), 1 to 14, while the plain default stops at 12. A smaller count
// would blur the two lists the load test tells apart.
constexpr int kFields = 15;  // columns of the test collection's main set

// Both ends are included, so Range(1, 12) holds twelve numbers; a first above last gives an empty
// list.
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// Gives each test its own settings file, a document and a store bound to m_owner. Tests plant
// values through the static helpers, which go straight to the settings, then call the store and
// look at m_owner or at the settings again.
class ReportTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsScope>(m_dir.filePath(QStringLiteral("registry.conf")));
        m_doc = std::make_unique<CKesDoc>();
        for (int i = 0; i < kFields; ++i)
            m_doc->m_mainSet.m_columns.push_back(std::make_unique<CColumnInfo>());
        // The title is part of the key LoadLast and SaveLast use: "Holidays" gives
        // KESRPT@@@Holidays, which the tests below spell out.
        m_doc->SetTitle(QStringLiteral("Holidays"));
        // Bind hands over raw pointers to the owner's fields and to the document, so both must
        // outlive any use of the store.
        m_owner.Bind(m_store, m_doc.get());
    }
    void TearDown() override
    {
        // Reverse of SetUp: the document goes while the settings are still there, and the settings
        // go before m_dir removes the directory.
        m_doc.reset();
        m_settings.reset();
    }
    static platform::registry::Store& User() { return *theApp.m_hUserKey; }
    static QString Text(const QString& key, const char* name)
    {
        // The fallback keeps a missing value apart from a stored empty text, which matters where
        // an empty column list is expected to be written as "".
        return User().GetText({key}, QString::fromLatin1(name)).value_or(QStringLiteral("<none>"));
    }
    static void PutText(const QString& key, const char* name, const QString& value)
    {
        // A failed ASSERT here leaves only this helper; the failure is recorded but the calling
        // test runs on.
        ASSERT_TRUE(User().SetText({key}, QString::fromLatin1(name), value));
    }
    static void PutNumber(const QString& key, const char* name, int value)
    {
        // Negative numbers wrap to 32 bits: -1000 is stored as 4294966296.
        ASSERT_TRUE(User().SetNumber({key}, QString::fromLatin1(name), std::uint32_t(value)));
    }
    static QString Slot(int i)
    {
        // A slot never written and a slot that was freed both read as an empty string.
        return User().GetText({QStringLiteral("KES_REPORT_TEMPLATES")}, CReportTemplate::SlotName(i)).value_or(QString());
    }
    static void PutSlot(int i, const QString& name)
    {
        PutText(QStringLiteral("KES_REPORT_TEMPLATES"), qPrintable(CReportTemplate::SlotName(i)), name);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsScope> m_settings;
    std::unique_ptr<CKesDoc> m_doc;
    CReportTemplate m_store;
    ReportOwner m_owner;
};

TEST_F(ReportTemplateTest, AnUnboundStoreRefusesEverything)
{
    CReportTemplate unbound;
    ReportOwner owner;
    owner.Bind(unbound, m_doc.get());
    // Bind has filled in everything, so this one null pointer alone must account for the refusals.
    unbound.m_pColumns = nullptr;  // one pointer missing is enough
    EXPECT_FALSE(unbound.IsBound());
    EXPECT_TRUE(m_store.IsBound());
    // The defaulted comparison covers every field, so even one default written into the owner
    // before the refusal would show up.
    const ReportOwner before = owner;
    EXPECT_EQ(unbound.Load(QStringLiteral("K")), -1);
    EXPECT_EQ(unbound.Save(QStringLiteral("K")), -1);
    EXPECT_EQ(unbound.LoadLast(), -1);
    EXPECT_EQ(unbound.SaveLast(), -1);
    EXPECT_EQ(unbound.LoadTemplate(QStringLiteral("A")), -1);
    EXPECT_EQ(unbound.SaveTemplate(QStringLiteral("A")), -1);
    EXPECT_EQ(unbound.DeleteTemplate(QStringLiteral("A")), -1);
    EXPECT_EQ(unbound.EnumTemplates(nullptr), -1);
    EXPECT_EQ(unbound.SetDefaults(), -1);
    EXPECT_TRUE(owner == before);
    // The root has no keys at all, so the refused saves left nothing behind, not even an empty
    // key.
    EXPECT_TRUE(User().SubKeyNames({}).isEmpty());
}

TEST_F(ReportTemplateTest, LoadTakesDefaultsChecksThePaperAndReadsTheColumnList)
{
    const QString key = QStringLiteral("KESRPT@@@Holidays");
    // Answer 1 means the stored values were usable, with single bad ones replaced; 2 means the
    // layout did not fit and all values went back to defaults. In the damaged list, abc, 12x and
    // 0x10 are not plain decimals, -002 is below -1, 99999 is too large and the empty entry is
    // skipped, while the spaces around 7 are tolerated, leaving 3, 5, 7. A missing list gives 1 to
    // 12, an empty one 1 to 14.
    const struct {
        const char* what;
        std::function<void()> store;
        int answer, paperWidth;
        std::vector<int> columns;
    } cases[] = {
        {"nothing stored", [] {}, 1, 8500, Range(1, 12)},
        {"impossible paper", [&] { PutNumber(key, "_PAPERSIZE", 30000); }, 1, 8500, Range(1, 12)},
        {"low paper", [&] { PutNumber(key, "_PAPERSIZE", 3999); }, 1, 8500, Range(1, 12)},
        // The settings sheet takes paper from 4 inches: the next opening keeps it.
        {"narrowest paper", [&] { PutNumber(key, "_PAPERSIZE", 4000); PutNumber(key, "_COLW", 750); }, 1, 4000, Range(1, 12)},
        {"wide paper", [&] { PutNumber(key, "_PAPERSIZE", 24000); }, 1, 24000, Range(1, 12)},
        {"columns too wide", [&] { PutNumber(key, "_COLW", 4000); PutNumber(key, "_LMARGIN", 500); PutText(key, "_TITLE", "Mine"); },
         2, 8500, Range(1, kFields - 1)},
        {"empty list", [&] { PutText(key, "_FIELDS", ""); }, 1, 8500, Range(1, kFields - 1)},
        {"one character", [&] { PutText(key, "_FIELDS", ","); }, 1, 8500, Range(1, kFields - 1)},
        {"stored form", [&] { PutText(key, "_FIELDS", ",0003,-001,0005"); }, 1, 8500, {3, -1, 5}},
        {"damaged", [&] { PutText(key, "_FIELDS", ",0003,abc,12x,-002,,0005,99999, 7 ,0x10"); }, 1, 8500, {3, 5, 7}},
        {"a text for a number", [&] { PutText(key, "_PAPERSIZE", "9000"); }, 1, 8500, Range(1, 12)},
    };
    for (const auto& c : cases) {
        // Without this a case would inherit the values stored by the one before it.
        User().DeleteKey({key});
        c.store();
        // A fresh owner starts at -7 throughout, so a field the load failed to set cannot pass for
        // a good one.
        ReportOwner owner;
        CReportTemplate store;
        owner.Bind(store, m_doc.get());
        EXPECT_EQ(store.LoadLast(), c.answer) << c.what;
        EXPECT_EQ(owner.paperWidth, c.paperWidth) << c.what;
        EXPECT_EQ(owner.columns, c.columns) << c.what;
        if (c.answer == 2)
            EXPECT_EQ(owner.title, QStringLiteral("%C Collection Report")) << c.what;  // every default, not just the columns
    }
    // The defaults in full.
    User().DeleteKey({key});
    ASSERT_EQ(m_store.LoadLast(), 1);
    EXPECT_EQ(m_owner.title, QStringLiteral("%C Collection Report"));
    EXPECT_EQ(m_owner.header, QStringLiteral("%C Records %N through %n"));
    EXPECT_EQ(m_owner.footer, QStringLiteral("Page %P of report"));
    EXPECT_EQ(m_owner.font, QStringLiteral("Times New Roman"));
    // Compared as one vector so that a mismatch prints all eleven numbers together.
    EXPECT_EQ(std::vector<int>({m_owner.headerLoc, m_owner.footerLoc, m_owner.titleSize, m_owner.colSize, m_owner.hfSize,
                                m_owner.dataSize, m_owner.paperWidth, m_owner.leftMargin, m_owner.topMargin, m_owner.lines,
                                m_owner.columnWidth}),
              std::vector<int>({1, 1, 20, 14, 10, 12, 8500, 500, 500, 2, 1200}));
}

TEST_F(ReportTemplateTest, SaveTidiesTheColumnListAndEverythingReadsBack)
{
    // Tidying drops -1 entries at the start and end and folds a run of them into one: 1, -1, 2,
    // -1, -1, -1, 3 becomes 1, -1, 2, -1, 3. Each entry is stored as a comma and four characters,
    // so -1 is written -001.
    const struct {
        std::vector<int> columns, tidy;
        const char* stored;
    } cases[] = {
        {{3, -1, -1, 5, -1}, {3, -1, 5}, ",0003,-001,0005"},
        {{-1, -1, 2, 14}, {2, 14}, ",0002,0014"},
        {{-1}, {}, ""},
        {{}, {}, ""},
        {{1, -1, 2, -1, -1, -1, 3}, {1, -1, 2, -1, 3}, ",0001,-001,0002,-001,0003"},
    };
    const QString key = QStringLiteral("KESRPT@@@Holidays");
    // Needed before saving: the owner still holds -7 everywhere, and a paper width of -7 would not
    // read back as itself.
    m_store.SetDefaults();
    m_owner.title = QStringLiteral("Title, with \"quotes\"");
    // This and the line count differ from the defaults of 500 and 2, so a load that merely fell
    // back to defaults would fail the comparison.
    m_owner.leftMargin = 750;
    m_owner.lines = 3;
    for (const auto& c : cases) {
        m_owner.columns = c.columns;
        ASSERT_EQ(m_store.SaveLast(), 1);
        // The save tidies the bound vector itself, not just the text it writes.
        EXPECT_EQ(m_owner.columns, c.tidy);
        EXPECT_EQ(Text(key, "_FIELDS"), QLatin1String(c.stored));
        ReportOwner again;
        CReportTemplate store;
        again.Bind(store, m_doc.get());
        // Loading by the explicit key also proves which key SaveLast wrote to.
        ASSERT_EQ(store.Load(key), 1);
        if (!c.tidy.empty())  // an empty list reads as every field
            EXPECT_TRUE(again == m_owner);
    }
}

TEST_F(ReportTemplateTest, NamedTemplatesShareTheDirectoryWithoutRegardToCase)
{
    const QString directory = QStringLiteral("KES_REPORT_TEMPLATES");
    for (int i = 0; i < 7; ++i)
        PutSlot(i, QStringLiteral("T%1").arg(i));
    // With slot 3 free and the match in slot 7, a save that took the first free slot before
    // searching them all would list the name twice.
    PutSlot(3, QString());  // a free slot before the match
    PutSlot(7, QStringLiteral("summary"));
    m_store.SetDefaults();
    m_owner.title = QStringLiteral("Summary title");

    // The slot holding the name, whatever its case, and its key are overwritten.
    ASSERT_EQ(m_store.SaveTemplate(QStringLiteral("Summary")), 1);
    // The slot takes the spelling of the latest save.
    EXPECT_EQ(Slot(7), QStringLiteral("Summary"));
    EXPECT_EQ(Slot(3), QString());
    // Saved as "Summary" but read under a lower-case key: key lookup ignores case as well.
    EXPECT_EQ(Text(QStringLiteral("KES_REPORT_summary"), "_TITLE"), QStringLiteral("Summary title"));
    // A new name takes the first free slot.
    ASSERT_EQ(m_store.SaveTemplate(QStringLiteral("Fresh")), 1);
    EXPECT_EQ(Slot(3), QStringLiteral("Fresh"));
    QComboBox combo;
    // Eight names: T0, T1, T2, Fresh, T4, T5, T6 and Summary. No slot in between is free, so combo
    // positions equal slot numbers here.
    EXPECT_EQ(m_store.EnumTemplates(&combo), 8);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("Fresh"));
    EXPECT_EQ(combo.itemText(7), QStringLiteral("Summary"));
    EXPECT_EQ(CReportTemplate::TemplateNames().size(), 8);

    ReportOwner loaded;
    CReportTemplate store;
    loaded.Bind(store, m_doc.get());
    EXPECT_EQ(store.LoadTemplate(QStringLiteral("SUMMARY")), 1);
    EXPECT_EQ(loaded.title, QStringLiteral("Summary title"));

    // Deleting, in any case: the key goes and the slot is freed.
    ASSERT_EQ(m_store.DeleteTemplate(QStringLiteral("SUMMARY")), 1);
    EXPECT_EQ(Slot(7), QString());
    EXPECT_FALSE(User().KeyExists({QStringLiteral("KES_REPORT_Summary")}));
    // 0 says there was no such name, unlike the -1 of an unbound store.
    EXPECT_EQ(m_store.DeleteTemplate(QStringLiteral("Summary")), 0);  // not found any more
    // A slot whose key is gone already is freed all the same.
    PutSlot(8, QStringLiteral("Orphan"));
    ASSERT_EQ(m_store.DeleteTemplate(QStringLiteral("orphan")), 1);
    EXPECT_EQ(Slot(8), QString());

    // Names whose key would be the directory's, and the empty name, are refused.
    for (const char* name : {"TEMPLATES", "templates", "Templates", ""}) {
        // KES_REPORT_ plus TEMPLATES is the directory's own key: saving would mix template values
        // into it, and deleting would drop every slot. The checks after the loop look for both
        // kinds of damage.
        EXPECT_EQ(m_store.SaveTemplate(QLatin1String(name)), 0) << name;
        EXPECT_EQ(m_store.DeleteTemplate(QLatin1String(name)), 0) << name;
    }
    EXPECT_EQ(Slot(0), QStringLiteral("T0"));
    EXPECT_EQ(Slot(3), QStringLiteral("Fresh"));
    EXPECT_FALSE(User().GetNumber({directory}, QStringLiteral("_LINES")));

    // All 1000 slots in use: a new name cannot be saved, a stored one still can.
    {
        platform::registry::Store::Batch batch(User());
        // Slots 0 to 6 are in use and keep their names; the fillers take 7 to 999, including the
        // two freed above.
        for (int i = 0; i < CReportTemplate::kSlots; ++i)
            if (Slot(i).isEmpty())
                PutSlot(i, QStringLiteral("Filler %1").arg(i));
    }
    EXPECT_EQ(m_store.SaveTemplate(QStringLiteral("One too many")), 0);
    // A refused save must not leave a key that no slot lists.
    EXPECT_FALSE(User().KeyExists({QStringLiteral("KES_REPORT_One too many")}));
    EXPECT_EQ(m_store.SaveTemplate(QStringLiteral("fresh")), 1);
    EXPECT_EQ(Slot(3), QStringLiteral("fresh"));
}

// Random values of random types under every value name must load into sane bound variables
// (the open-ended libFuzzer target is tests/fuzz/FuzzReportTemplate.cpp).
TEST_F(ReportTemplateTest, RandomStoredValuesLoadSafely)
{
    const char* names[] = {"_TITLE", "_HEADER", "_FOOTER", "_FONT", "_HEADER_LOC", "_FOOTER_LOC", "_TITLESIZE", "_COLSIZE",
                           "_HFSIZE", "_DATSIZE", "_PAPERSIZE", "_LMARGIN", "_TMARGIN", "_LINES", "_COLW", "_FIELDS"};
    // The repeated comma makes separators likelier, 4 in 19, so that random texts often look like
    // column lists.
    const QString alphabet = QStringLiteral(",,,,-0123456789 x\x01\xe9");
    const QString key = QStringLiteral("KES_REPORT_fuzz");
    // The fixed seed gives the same values on each run, so a failing round can be reproduced.
    std::mt19937 random(20251219);
    for (int round = 0; round < 300; ++round) {
        {
            platform::registry::Store::Batch batch(User());
            // Clears what the previous round saved; otherwise a "missing" value would still be
            // there.
            User().DeleteKey({key});
            for (const char* name : names) {
                switch (random() % 4) {
                case 0:
                    break;  // missing
                case 1:
                    // Covers the full 32-bit range, so about half the values are negative.
                    PutNumber(key, name, int(random()));
                    break;
                case 2:
                    // Gives -1000 to 28999, which falls on both sides of the paper limits 4000 and
                    // 24000.
                    PutNumber(key, name, int(random() % 30000) - 1000);
                    break;
                default: {
                    // Up to 39 characters, possibly none, and also stored under names that expect
                    // a number.
                    QString text;
                    for (int n = int(random() % 40); n > 0; --n)
                        text += alphabet[int(random() % alphabet.size())];
                    PutText(key, name, text);
                }
                }
            }
        }
        const int answer = m_store.LoadTemplate(QStringLiteral("fuzz"));
        ASSERT_TRUE(answer == 1 || answer == 2);
        ASSERT_GE(m_owner.paperWidth, 4000);
        ASSERT_LE(m_owner.paperWidth, 24000);
        for (int column : m_owner.columns) {
            ASSERT_GE(column, -1);
            // 0x7FFF is 32767, the largest column number a load may let through.
            ASSERT_LE(column, 0x7FFF);
        }
        // What was read saves and reads back the same (the list tidied).
        ASSERT_EQ(m_store.SaveTemplate(QStringLiteral("fuzz")), 1);
        // Copied after the save, because saving tidies the bound list; a copy taken earlier could
        // differ from what is read back.
        const ReportOwner saved = m_owner;
        // An empty list would come back as every field, 1 to 14, and never compare equal.
        if (saved.columns.empty())
            continue;
        // Only 1 will do here: values that were loaded and saved once must already fit, with no
        // second fall back to defaults.
        ASSERT_EQ(m_store.LoadTemplate(QStringLiteral("fuzz")), 1);
        ASSERT_TRUE(m_owner == saved) << round;
    }
}

}  // namespace
