// The field mapping: the pairing model (automatic pairs, by name, by position, by hand, removal,
// the result), the colour layers of its lists, and the dialog driven offscreen.

#include "database/ColumnInfo.h"
#include "database/KesSet.h"
#include "document/ColorListBox.h"
#include "document/FieldMapDlg.h"

#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

namespace {

CColumnInfo Column(const char* name, int type, bool system = false, const char* typeName = "VARCHAR")
{
    CColumnInfo c;
    c.m_strName = QLatin1String(name);
    c.m_nSqlType = type;
    c.m_strTypeName = QLatin1String(typeName);
    c.m_bSystem = system;
    return c;
}

std::vector<const CColumnInfo*> Pointers(const std::vector<CColumnInfo>& columns)
{
    std::vector<const CColumnInfo*> out;
    for (const CColumnInfo& c : columns)
        out.push_back(&c);
    return out;
}

std::uint32_t Pair(int source, int destination)
{
    return std::uint32_t(source) | std::uint32_t(destination) << 16;
}

// Exchange-file fields and a collection's columns.
class FieldMapModelTest : public ::testing::Test {
protected:
    const std::vector<CColumnInfo> m_sources{
        Column("VolumeName", CKesSet::TYPE_VARCHAR), Column("FileName", CKesSet::TYPE_VARCHAR, true),
        Column("Height", CKesSet::TYPE_INTEGER), Column("Width", CKesSet::TYPE_INTEGER),
        Column("Title", CKesSet::TYPE_VARCHAR), Column("Shot", CKesSet::TYPE_VARCHAR)};
    const std::vector<CColumnInfo> m_destinations{
        Column("TAGS", CKesSet::TYPE_INTEGER, true, "INTEGER"), Column("title", CKesSet::TYPE_VARCHAR),
        Column("Taken", CKesSet::TYPE_TIMESTAMP, false, "TIMESTAMP"), Column("FileName", CKesSet::TYPE_VARCHAR, true),
        Column("Notes", CKesSet::TYPE_VARCHAR)};
    CFieldMapModel m_model{Pointers(m_sources), Pointers(m_destinations)};
};

}  // namespace

TEST_F(FieldMapModelTest, StartPairsSystemColumnsAndNamesExactly)
{
    EXPECT_EQ(CFieldMapModel::FormatFieldItem(m_sources[1]), QStringLiteral("&0FileName     VARCHAR   "));
    m_model.Start(false);
    EXPECT_EQ(m_model.Pairs(), std::vector<std::uint32_t>{Pair(1, 3)});
    EXPECT_EQ(m_model.PairItems()[0].text, QStringLiteral("&0FileName     VARCHAR   &1-> &0FileName     VARCHAR   "));
    EXPECT_EQ(m_model.SourceItems().size(), 5u);
    EXPECT_EQ(m_model.DestinationItems().size(), 4u);

    // By name: "Title" and "title" differ in case and stay apart; Height and Width find nothing.
    m_model.Start(true);
    EXPECT_EQ(m_model.Pairs(), std::vector<std::uint32_t>{Pair(1, 3)});
    EXPECT_TRUE(m_model.CanConfirm());

    // Removing the automatic pair leaves it out of the result and gives both fields back in place.
    m_model.RemovePairs({0});
    EXPECT_TRUE(m_model.Pairs().empty());
    EXPECT_FALSE(m_model.CanConfirm());
    EXPECT_EQ(m_model.SourceRowOf(1), 1);
    EXPECT_EQ(m_model.DestinationRowOf(3), 3);
}

TEST_F(FieldMapModelTest, ByHandByPositionAndTheArrowColour)
{
    m_model.Start(false);
    // Source rows 1 and 2 (Height, Width) selected with destination rows 1, 2, 3 (title,
    // Taken, Notes): three pairs, all with Height; Width stays.
    m_model.Map({2, 1}, {1, 2, 3});
    EXPECT_EQ(m_model.Pairs(), (std::vector<std::uint32_t>{Pair(1, 3), Pair(2, 1), Pair(2, 2), Pair(2, 4)}));
    EXPECT_NE(m_model.SourceRowOf(3), -1);
    EXPECT_EQ(m_model.SourceRowOf(2), -1);
    // A number into a date shows a red arrow, and the pair is kept.
    EXPECT_TRUE(m_model.PairItems()[2].text.contains(QStringLiteral("&2-> ")));
    EXPECT_TRUE(m_model.PairItems()[0].text.contains(QStringLiteral("&1-> ")));
    // Height comes back only with its last pair.
    m_model.RemovePairs({1, 2});
    EXPECT_EQ(m_model.SourceRowOf(2), -1);
    m_model.RemovePairs({1});
    EXPECT_EQ(m_model.SourceRowOf(2), 1);
    // No destination selected: nothing happens.
    m_model.Map({0}, {});
    EXPECT_EQ(m_model.Pairs().size(), 1u);

    m_model.PairByPosition();
    EXPECT_EQ(m_model.Pairs(), (std::vector<std::uint32_t>{Pair(0, 0), Pair(1, 1), Pair(2, 2), Pair(3, 3), Pair(4, 4)}));
    m_model.RemoveAllPairs();
    EXPECT_EQ(m_model.SourceItems().size(), m_sources.size());
    EXPECT_EQ(m_model.DestinationItems().size(), m_destinations.size());
}

TEST(ColorListBoxTest, MarkersSplitTheTextIntoThreeLayers)
{
    struct Case {
        const char* text;
        const char* layers[3];
    };
    const Case cases[] = {
        {"&0ab&1-> &2cd", {"ab     ", "  ->   ", "     cd"}},
        {"a&5hidden&0b", {"a      b", "        ", "        "}},
        {"x&y", {"x&y", "   ", "   "}},
    };
    for (const Case& c : cases) {
        const auto layers = CColorListBox::SplitLayers(QLatin1String(c.text));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layers[size_t(i)], QLatin1String(c.layers[i])) << c.text << " layer " << i;
    }
    EXPECT_EQ(CColorListBox::SplitLayers(QString(300, QLatin1Char('a')))[0].size(), 255);
}

TEST(FieldMapDlgTest, TheDialogPairsTheSelectionAndReturnsThePairsShown)
{
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    const std::vector<CColumnInfo> sources{Column("Title", CKesSet::TYPE_VARCHAR), Column("Rate", CKesSet::TYPE_INTEGER)};
    const std::vector<CColumnInfo> destinations{Column("Title", CKesSet::TYPE_VARCHAR), Column("Note", CKesSet::TYPE_VARCHAR)};
    std::vector<std::uint32_t> out{Pair(9, 9)};
    CFieldMapDlg dialog(Pointers(sources), Pointers(destinations), &out, nullptr, false);
    ASSERT_TRUE(dialog.HasTemplate());
    dialog.OnInitDialog();
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(dialog.GetDlgItem(1)->isEnabled());  // no pair yet
    ASSERT_EQ(dialog.SourceList()->count(), 2);
    dialog.SourceList()->item(1)->setSelected(true);
    dialog.SourceList()->setCurrentRow(1, QItemSelectionModel::Select);
    dialog.DestinationList()->setCurrentRow(0, QItemSelectionModel::Select);
    EXPECT_TRUE(dialog.GetDlgItem(CFieldMapDlg::IDC_MAP)->isEnabled());
    static_cast<QPushButton*>(dialog.GetDlgItem(CFieldMapDlg::IDC_MAP))->click();
    EXPECT_EQ(dialog.PairList()->count(), 1);
    EXPECT_TRUE(dialog.GetDlgItem(1)->isEnabled());
    dialog.OnPairByName();
    dialog.OnOK();
    EXPECT_EQ(out, std::vector<std::uint32_t>{Pair(0, 0)});
}
