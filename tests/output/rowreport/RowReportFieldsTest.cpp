// The fields page's two lists without a window, hidden column-list entries included; the
// layout page's reading of inches and lines.

#include "output/ReportFieldsPage.h"
#include "output/ReportSheetPages.h"

#include <gtest/gtest.h>

namespace {

// Fields 0 .. 7; 0 is never offered.
std::vector<QString> Labels()
{
    std::vector<QString> labels;
    for (int i = 0; i <= 7; ++i)
        labels.push_back(QStringLiteral("C%1").arg(i));
    return labels;
}

// Keeps the items' order, so one comparison with a vector of field numbers checks both which
// entries a list holds and their sequence. A page break has the number -1.
std::vector<int> Data(const std::vector<CReportFieldsModel::Item>& items)
{
    std::vector<int> data;
    for (const auto& item : items)
        data.push_back(item.data);
    return data;
}

TEST(RowReportFields, ListsShowWhatTheColumnListNames)
{
    // In the second case the later 7 is a repeat, 0 is never offered, 99 lies past the last label
    // and -3 is neither a field nor a page break. That leaves 2 and 7 shown, and just those two
    // are missing from the available list, which still begins with the page break.
    const struct {
        const char* what;
        std::vector<int> columns, shown, available;
    } cases[] = {
        {"nothing chosen", {}, {}, {-1, 1, 2, 3, 4, 5, 6, 7}},
        {"a repeat and entries naming no field are not shown", {2, 7, 7, 0, 99, -3}, {2, 7}, {-1, 1, 3, 4, 5, 6}},
        {"page breaks are never used up", {1, -1, 3, -1}, {1, -1, 3, -1}, {-1, 2, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        // The model works on the vector it is given, so the constant case is copied first. The
        // last check compares the copy with the case again: building the lists must not tidy
        // hidden or repeated entries out of the report.
        std::vector<int> columns = c.columns;
        CReportFieldsModel model(columns, Labels(), QStringLiteral("<<PAGE BREAK>>"));
        EXPECT_EQ(Data(model.Shown()), c.shown) << c.what;
        EXPECT_EQ(Data(model.Available()), c.available) << c.what;
        EXPECT_EQ(columns, c.columns) << c.what;
    }
}

// The operations take rows of the two lists, not field numbers or indexes into the column list.
// The model has to translate a shown row into a position, and the two differ as soon as a hidden
// entry stands before it.
TEST(RowReportFields, ChangesGoThroughTheShownEntriesPositions)
{
    using Op = std::function<CReportFieldsModel::Selection(CReportFieldsModel&)>;
    // The two selections are rows after the change. With {1, 2, 3} the available list is -1, 4, 5,
    // 6, 7, so row 2 adds field 5 behind the lowest selected entry, 1. The new entry is then shown
    // row 1, and available row 2 stays selected although it now holds 6.
    const struct {
        const char* what;
        std::vector<int> columns;
        Op op;
        std::vector<int> after, shownSelected, availableSelected;
    } cases[] = {
        {"a page break added twice", {1, 2},
         [](CReportFieldsModel& m) {
             // The first result is dropped and the same rows are passed again, so the second break
             // also goes directly behind column 1.
             m.Add({0}, {0});
             return m.Add({0}, {0});
         },
         {1, -1, -1, 2}, {1}, {0}},
        {"a removed column goes back in column order", {5, 1},
         [](CReportFieldsModel& m) { return m.Remove({0}); }, {1}, {0}, {}},
        {"three added with nothing selected go first, in order", {6},
         [](CReportFieldsModel& m) { return m.Add({1, 3, 4}, {}); }, {1, 3, 4, 6}, {0}, {1}},
        {"added after the lowest selected shown entry", {1, 2, 3},
         [](CReportFieldsModel& m) { return m.Add({2}, {2, 0}); }, {1, 5, 2, 3}, {1}, {2}},
        // Entries the page does not show keep their places whatever is done to the others.
        {"removing a shown column keeps a hidden one before it", {99, 2, 3},
         [](CReportFieldsModel& m) { return m.Remove({0}); }, {99, 3}, {0}, {}},
        {"added after a shown entry, past hidden ones before it", {0, 2, 99, 3},
         [](CReportFieldsModel& m) { return m.Add({1}, {0}); }, {0, 2, 1, 99, 3}, {1}, {1}},
        {"moving up over a hidden entry", {2, 99, 3},
         [](CReportFieldsModel& m) { return CReportFieldsModel::Selection{{m.MoveUp(1)}, {}}; }, {3, 99, 2}, {0}, {}},
        {"moving down keeps a repeat in place", {2, 7, 7, 3},
         [](CReportFieldsModel& m) { return CReportFieldsModel::Selection{{m.MoveDown(1)}, {}}; }, {2, 3, 7, 7}, {2}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> columns = c.columns;
        CReportFieldsModel model(columns, Labels(), QStringLiteral("<<PAGE BREAK>>"));
        const CReportFieldsModel::Selection s = c.op(model);
        EXPECT_EQ(columns, c.after) << c.what;
        EXPECT_EQ(s.shown, c.shownSelected) << c.what;
        EXPECT_EQ(s.available, c.availableSelected) << c.what;
        // Each position must index the edited column list, hidden entries counted. A position left
        // over from before the change would make the next operation touch the wrong entry.
        for (const auto& item : model.Shown())
            EXPECT_EQ(columns[std::size_t(item.position)], item.data) << c.what;
    }
    // More than a hundred at once: all of them.
    {
        // Label 0 is not offered, so 201 labels give fields 1 to 200. Row 0 is the page break,
        // which makes row r the field r while nothing is chosen.
        std::vector<QString> many(201, QStringLiteral("x"));
        std::vector<int> columns;
        CReportFieldsModel model(columns, many, QStringLiteral("<<PAGE BREAK>>"));
        std::vector<int> rows;
        for (int r = 1; r <= 200; ++r)
            rows.push_back(r);
        model.Add(rows, {});
        EXPECT_EQ(columns.size(), 200u);
        EXPECT_EQ(columns.back(), 200);
    }
    // Moves at the ends do nothing.
    std::vector<int> columns = {1, 2};
    CReportFieldsModel model(columns, Labels(), QStringLiteral("<<PAGE BREAK>>"));
    // A move that cannot be made returns -1 instead of a row, so a caller must not select the
    // result unchecked.
    EXPECT_EQ(model.MoveUp(0), -1);
    EXPECT_EQ(model.MoveDown(1), -1);
    EXPECT_EQ(columns, (std::vector<int>{1, 2}));
}

TEST(RowReportFields, ButtonsFollowTheSelections)
{
    std::vector<int> columns = {1, 2, 3};
    CReportFieldsModel model(columns, Labels(), QStringLiteral("<<PAGE BREAK>>"));
    using B = CReportFieldsModel::Buttons;
    // With three shown entries, row 1 can move both ways, row 0 only down and row 2 only up. Two
    // selected rows turn both moves off, while Remove stays on. Remove All depends on the list
    // having entries, not on a selection.
    const struct {
        std::vector<int> available, shown;
        B expected;  // add, remove all, remove, up, down
    } cases[] = {
        {{}, {}, {false, true, false, false, false}},
        {{0}, {0}, {true, true, true, false, true}},
        {{}, {1}, {false, true, true, true, true}},
        {{}, {2}, {false, true, true, true, false}},
        {{}, {0, 1}, {false, true, true, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.ButtonStates(c.available, c.shown), c.expected);
    model.RemoveAll();
    EXPECT_TRUE(columns.empty());
    EXPECT_FALSE(model.ButtonStates({}, {}).removeAll);
}

TEST(RowReportLayout, InchesAndLinesAsTyped)
{
    // Half a thousandth rounds up, so 0.0005 gives 1 and 0.0004 gives 0. A minus sign does not
    // make the result negative, text after the number is ignored, an exponent is read, and a value
    // too large for an int stops at 2147483647.
    const struct {
        const char* text;
        int thousandths;
    } inches[] = {{"4.1", 4100}, {"8.5", 8500}, {"0.0005", 1}, {"0.0004", 0}, {"-1", 1000}, {"2.5in", 2500},
                  {"", 0}, {"abc", 0}, {".", 0}, {"1e1", 10000}, {"99999999999", 2147483647}};
    for (const auto& c : inches)
        EXPECT_EQ(CReportLayoutPage::ReadInches(QString::fromLatin1(c.text)), c.thousandths) << c.text;
    // Whatever is not a positive number, empty text included, gives one line, so a row cannot end
    // up without height.
    const struct {
        const char* text;
        int lines;
    } lines[] = {{"3", 3}, {"12", 12}, {"0", 1}, {"-5", 1}, {"", 1}, {"x", 1}};
    for (const auto& c : lines)
        EXPECT_EQ(CReportLayoutPage::ReadLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

}  // namespace
