/*
 * Exercises the field design model, its storage in numbered profile slots, and the dialog that
 * edits it. A design travels as text: a quoted name, then "[name]type,indexed,size;" for each
 * field, which is parsed back into a design and turned into column and index SQL. The plain tests
 * work on the model alone. The fixture tests add a profile in a temporary folder and drive the
 * dialog by calling its handlers directly after OnInitDialog, without a modal loop.
 */
#include "database/FieldDesign.h"
#include "database/FieldDesignDlg.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>

using namespace platform::framework;

namespace {

// A user store of its own and the English strings; boxes are recorded and answered.
class FieldDesigner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<platform::registry::Store>(m_dir.filePath(QStringLiteral("registry.conf")), false);
        m_profile = std::make_unique<platform::registry::Profile>(*m_store, nullptr);
        ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
        // The handler refers to this fixture, hence the reset in TearDown. It reads m_nAnswer at
        // the time of each box, so a test can set the answer just before the step that asks.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return m_nAnswer;
        });
    }
    void TearDown() override { SetMessageBoxHandler({}); }
    // Writes the raw text straight into a slot, without the checks of CFieldDesign::Save, so a
    // test can start from any stored value.
    void Store(int slot, const char* value)
    {
        ASSERT_TRUE(m_profile->WriteString(QLatin1String(DBTEMPLATES_SECTION), CFieldDesign::SlotEntry(slot), QLatin1String(value)));
    }
    // A missing entry reads as an empty string, so the tests can check an emptied slot with
    // isEmpty.
    QString Stored(int slot) const { return m_profile->GetString(QLatin1String(DBTEMPLATES_SECTION), CFieldDesign::SlotEntry(slot), QString()); }
    QStringList Listed() const
    {
        QStringList names;
        for (const StoredDesign& d : CFieldDesign::ReadStoredDesigns(*m_profile))
            names << d.name;
        return names;
    }

    // Members are destroyed in reverse order: the profile goes before the store it was built on,
    // and the folder holding the store's file goes last. Keep this order.
    QTemporaryDir m_dir;
    std::unique_ptr<platform::registry::Store> m_store;
    std::unique_ptr<platform::registry::Profile> m_profile;
    QStringList m_boxes;
    int m_nAnswer = IDYES;
};

}  // namespace

TEST(FieldDesign, NamesAreCheckedAfterTheyAreMadeWhatTheyWillBe)
{
    struct Case {
        const char* name;
        const char* becomes;
        bool wrapped;
    };
    // Reserved words in any case and names starting with a digit are wrapped in underscores. The
    // last name has 34 letters and is cut to 31, which does not count as wrapping.
    const Case cases[] = {
        {"Title", "Title", false},   {"date", "_date_", true},       {"2nd", "_2nd_", true},
        {"tags", "_tags_", true},    {"FileName", "_FileName_", true}, {"ID", "_ID_", true},
        {"Long", "_Long_", true},    {"limit", "_limit_", true},     {"END-EXEC", "_END-EXEC_", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag unset
        // fails.
        bool wrapped = !c.wrapped;
        EXPECT_EQ(CFieldDesign::CheckedName(QLatin1String(c.name), &wrapped), QLatin1String(c.becomes)) << c.name;
        EXPECT_EQ(wrapped, c.wrapped) << c.name;
    }
    // The whole name is compared, without regard to case: "zone" is reserved, but "Zones" is not.
    EXPECT_TRUE(CFieldDesign::IsReservedName(QStringLiteral("zone")));
    EXPECT_FALSE(CFieldDesign::IsReservedName(QStringLiteral("Zones")));
}

TEST(FieldDesign, BuildsColumnsAndIndexesOrRefusesWhatCannotBeCreated)
{
    CFieldDesign design;
    design.Append(QStringLiteral("Title"), FIELD_TYPE_TEXT, 80, false);
    design.Append(QStringLiteral("Taken"), FIELD_TYPE_DATETIME, 99, true);
    design.Append(QStringLiteral("Rating"), FIELD_TYPE_LONG, 0, true);
    design.Append(QStringLiteral("Done"), FIELD_TYPE_BIT, 0, true);
    // Append corrects what does not suit the type: the date loses its size of 99, and the yes/no
    // field loses its index.
    EXPECT_EQ(design.m_sizes[1], 0);
    EXPECT_EQ(design.m_indexed[3], 0);
    // A text field counts its size plus 5, so 80 gives 85. The date adds 20 and the number and
    // yes/no fields 8 each, 121 in total.
    EXPECT_EQ(design.m_nRowSize, 85 + 20 + 8 + 8);
    FieldLayout layout;
    ASSERT_TRUE(design.BuildColumnsSql(&layout));
    // The column text ends with a comma and a space, so it is not a complete column list by
    // itself.
    EXPECT_EQ(layout.columns, QStringLiteral("[Title] TEXT(80), [Taken] DATETIME, [Rating] LONG, [Done] BIT, "));
    // The number in an index name is the field's position, not a running count. Title at 0 has no
    // index, so the names begin with KesD1X.
    EXPECT_EQ(layout.indexStatements, (QStringList{QStringLiteral("CREATE INDEX KesD1X ON KesData(Taken)"),
                                                   QStringLiteral("CREATE INDEX KesD2X ON KesData(Rating)")}));
    // The type number picks the word from the list passed in, and only text shows its size. The
    // character before the tab is a space, or a star for an indexed field.
    EXPECT_EQ(design.ListLine(0, {QStringLiteral("Text"), QStringLiteral("Date")}), QStringLiteral("Title \tText(80)"));
    EXPECT_EQ(design.ListLine(1, {QStringLiteral("Text"), QStringLiteral("Date")}), QStringLiteral("Taken*\tDate"));

    // What a stored design may bring that the designer never makes.
    const char* const refused[] = {"[A]0,0,80;[a]2,0,0;", "[A]9,0,0;", "[A]0,0,0;", "[A]0,0,300;", "[date]1,0,0;",
                                   "[x) y]2,0,0;", "[]2,0,0;", "[1st]2,0,0;"};
    // In order: two names differing only in case, an unknown type, text sizes of 0 and 300, a
    // reserved name left unwrapped, a name with a parenthesis and a space, an empty name, and a
    // name starting with a digit.
    for (const char* fields : refused) {
        CFieldDesign stored;
        stored.LoadFieldsPart(QLatin1String(fields));
        // An empty design is refused as well, so at least one field must have loaded for the
        // refusal to be about the field itself.
        ASSERT_GT(stored.GetCount(), 0) << fields;
        QString reason;
        EXPECT_FALSE(stored.BuildColumnsSql(&layout, &reason)) << fields;
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_FALSE(CFieldDesign().BuildColumnsSql(&layout));
}

TEST(FieldDesign, StoredFieldPartsReadUpToTheFirstFieldThatDoesNotFit)
{
    CFieldDesign design;
    // The unfinished "[C" ends the reading, and the two fields before it stay. Type 9 is loaded as
    // it stands and adds nothing to the row size, which remains the 85 of field A. Refusing such a
    // type is left to BuildColumnsSql.
    design.LoadFieldsPart(QStringLiteral("[A]0,1,80;[B]9,0,0;[C"));
    ASSERT_EQ(design.GetCount(), 2);
    EXPECT_EQ(design.m_names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(design.m_indexed[0], 1);
    EXPECT_EQ(design.m_types[1], 9);
    EXPECT_EQ(design.m_nRowSize, 85);

    CFieldDesign photos;
    photos.Append(QStringLiteral("Title"), FIELD_TYPE_TEXT, 80, true);
    photos.Append(QStringLiteral("Taken"), FIELD_TYPE_DATETIME, 0, false);
    EXPECT_EQ(photos.StoredValue(QStringLiteral("Photos")), QStringLiteral("'Photos'[Title]0,1,80;[Taken]1,0,0;"));
    QString name, fields;
    ASSERT_TRUE(CFieldDesign::ParseStoredValue(photos.StoredValue(QStringLiteral("Photos")), &name, &fields));
    CFieldDesign back;
    back.LoadFieldsPart(fields);
    EXPECT_EQ(back.FieldsPart(), photos.FieldsPart());
    // Respectively no text at all, no opening quote, no closing quote, and an empty name between
    // the quotes.
    for (const char* bad : {"", "Photos'[A]0,0,8;", "'Photos[A]0,0,8;", "''[A]0,0,8;"})
        EXPECT_FALSE(CFieldDesign::ParseStoredValue(QLatin1String(bad), &name, &fields)) << bad;

    // Proposed names: the next number, or one above the highest when that one is taken.
    CFieldDesign numbered;
    // One field makes 2 the next number. "Field2" is taken, so the proposal is one above the
    // highest, 3.
    numbered.Append(QStringLiteral("Field2"), FIELD_TYPE_LONG, 0, false);
    EXPECT_EQ(numbered.ProposeName(QStringLiteral("Field%d")), QStringLiteral("Field3"));
    numbered.Append(QStringLiteral("Field9"), FIELD_TYPE_LONG, 0, false);
    numbered.Append(QStringLiteral("Field4"), FIELD_TYPE_LONG, 0, false);
    // With three fields the next number would be 4, which is taken. The highest is 9, so the
    // proposal jumps to 10 and does not fall back to a free number such as 5.
    EXPECT_EQ(numbered.ProposeName(QStringLiteral("Field%d")), QStringLiteral("Field10"));
}

TEST_F(FieldDesigner, DesignsAreSavedInPlaceAndListedUpToTheFirstGap)
{
    CFieldDesign design;
    design.Append(QStringLiteral("A"), FIELD_TYPE_LONG, 0, false);
    for (const char* name : {"One", "Two", "Three"})
        ASSERT_TRUE(design.Save(*m_profile, QLatin1String(name)));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));

    design.Append(QStringLiteral("B"), FIELD_TYPE_BIT, 0, false);
    ASSERT_TRUE(design.Save(*m_profile, QStringLiteral("TWO")));  // same name, any case: replaced in place
    EXPECT_EQ(Stored(1), QStringLiteral("'TWO'[A]2,0,0;[B]3,0,0;"));
    EXPECT_EQ(Listed().size(), 3);

    // Deleting the middle one leaves a gap: the list ends before it until a save fills it.
    EXPECT_EQ(CFieldDesign::FindStoredSlot(*m_profile, QStringLiteral("two")), 1);
    ASSERT_TRUE(CFieldDesign::DeleteStored(*m_profile, 1));
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("One")});
    // The lookup stops at the gap just as the listing does, so "Three" is not found although slot
    // 2 still holds it.
    EXPECT_EQ(CFieldDesign::FindStoredSlot(*m_profile, QStringLiteral("Three")), -1);
    // A design stored beyond the gap is still replaced where it is, not stored twice.
    ASSERT_TRUE(design.Save(*m_profile, QStringLiteral("three")));
    // Slot 1 must stay empty here. Had Save taken the first free slot without looking further, the
    // design would now exist in both slots 1 and 2.
    EXPECT_TRUE(Stored(1).isEmpty());
    EXPECT_TRUE(Stored(2).startsWith(QLatin1String("'three'")));
    // "Four" matches no stored name, so it goes into the first free slot, 1. That closes the gap
    // and brings slot 2 back into the list.
    ASSERT_TRUE(design.Save(*m_profile, QStringLiteral("Four")));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("One"), QStringLiteral("Four"), QStringLiteral("three")}));
    // The stored value puts the name between apostrophes, so a name containing one is refused. A
    // design without fields is refused too.
    EXPECT_FALSE(design.Save(*m_profile, QStringLiteral("it's")));
    EXPECT_FALSE(CFieldDesign().Save(*m_profile, QStringLiteral("empty")));
}

TEST_F(FieldDesigner, AddingRenamesReservedNamesBeforeLookingForDuplicates)
{
    CFieldDesignDlg dlg(m_profile.get());
    ASSERT_TRUE(dlg.HasTemplate());
    // DoModal normally leads here. Called by hand, it fills the controls and proposes the first
    // name without showing the dialog.
    dlg.OnInitDialog();
    auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CFieldDesignDlg::IDC_FIELD_NAME));
    auto* type = qobject_cast<QComboBox*>(dlg.GetDlgItem(CFieldDesignDlg::IDC_FIELD_TYPE));
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(CFieldDesignDlg::IDC_FIELDS));
    ASSERT_TRUE(name && type && list);
    EXPECT_EQ(name->text(), QStringLiteral("Field1"));
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());

    // Both rounds enter "date". The first is stored as "_date_", and the second must be renamed
    // before the comparison, since "date" itself matches nothing in the design. The duplicate is
    // dropped without a box.
    for (int i = 0; i < 2; ++i) {
        name->setText(QStringLiteral("date"));
        dlg.OnAdd();
    }
    ASSERT_EQ(dlg.m_design.GetCount(), 1);
    EXPECT_EQ(dlg.m_design.m_names[0], QStringLiteral("_date_"));
    EXPECT_EQ(m_boxes.size(), 1);  // 30398 once, for the field that was added
    EXPECT_TRUE(m_boxes.value(0).contains(QLatin1String("date")));
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_EQ(name->text(), QStringLiteral("Field2"));  // the next proposal

    // The type constant doubles as the row in the combo box, so the entries must stay in the order
    // of the type numbers.
    type->setCurrentIndex(FIELD_TYPE_BIT);
    dlg.OnAdd();
    // The test never touches the index box, and the first field was stored as indexed, so the
    // index is on by default. A yes/no field still ends up without one.
    EXPECT_EQ(dlg.m_design.m_indexed[1], 0);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Field2 \tYes/No"));

    // A size the engines refuse leaves the field out.
    type->setCurrentIndex(FIELD_TYPE_TEXT);
    name->setText(QStringLiteral("Note"));
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(CFieldDesignDlg::IDC_FIELD_SIZE))->setText(QStringLiteral("0"));
    dlg.OnAdd();
    EXPECT_EQ(dlg.m_design.GetCount(), 2);
    EXPECT_EQ(name->text(), QStringLiteral("Note"));  // back in the entry to be corrected

    // OK with no design name stores the design as "~SAVED~" without asking.
    m_boxes.clear();
    // Only the boxes from this call count, which is why the earlier ones were cleared.
    dlg.OnOK();
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(dlg.m_strDesignName, QLatin1String(DBTEMPLATE_UNNAMED));
    EXPECT_EQ(dlg.m_layout.columns, QStringLiteral("[_date_] TEXT(80), [Field2] BIT, "));
    EXPECT_EQ(dlg.m_layout.indexStatements, QStringList{QStringLiteral("CREATE INDEX KesD0X ON KesData(_date_)")});
    // The stored text keeps the index flag and the size: "0,1,80" is indexed text of 80, and
    // "3,0,0" is a plain yes/no field.
    EXPECT_EQ(Stored(0), QStringLiteral("'~SAVED~'[_date_]0,1,80;[Field2]3,0,0;"));
}

TEST_F(FieldDesigner, TheDesignStopsAt240FieldsAndLargeLoadedDesignsWarnOnce)
{
    // 240 number fields of 8 make a row of 1920, while seven text fields of 255 make 7 x 260 =
    // 1820. Both are large enough to warn on loading.
    QString many = QStringLiteral("'Many'");
    for (int i = 1; i <= 240; ++i)
        many += QStringLiteral("[F%1]2,0,0;").arg(i);
    // The temporary byte array lives until the end of this statement, so the pointer is valid for
    // the whole call.
    Store(0, many.toLatin1().constData());
    QString wide = QStringLiteral("'Wide'");
    for (int i = 1; i <= 7; ++i)
        wide += QStringLiteral("[W%1]0,0,255;").arg(i);
    Store(1, wide.toLatin1().constData());

    CFieldDesignDlg dlg(m_profile.get());
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_stored.size(), 2u);
    dlg.LoadTemplate(1);
    EXPECT_EQ(dlg.m_design.m_nRowSize, 7 * 260);
    EXPECT_EQ(m_boxes.size(), 1);  // 136
    // Taking a field out must also lower the row size, here from 1820 to 1560.
    dlg.OnTakeOut();
    EXPECT_EQ(dlg.m_design.GetCount(), 6);
    EXPECT_EQ(dlg.m_design.m_nRowSize, 6 * 260);

    dlg.LoadTemplate(0);  // 240 x 8 is above the warning too, but it was given
    EXPECT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(dlg.m_design.GetCount(), 240);
    dlg.CheckEntry();
    EXPECT_FALSE(dlg.GetDlgItem(CFieldDesignDlg::IDC_ADD)->isEnabled());
    // A direct call gets past the disabled button, so OnAdd itself has to refuse the 241st field.
    dlg.OnAdd();
    EXPECT_EQ(dlg.m_design.GetCount(), 240);

    // Built field by field, the same wide design does not warn: that limit is far higher.
    CFieldDesignDlg built(m_profile.get());
    built.OnInitDialog();
    // The size is entered once and must survive each addition, while a new name is proposed every
    // time. The total of 7 x 260 depends on both.
    qobject_cast<QLineEdit*>(built.GetDlgItem(CFieldDesignDlg::IDC_FIELD_SIZE))->setText(QStringLiteral("255"));
    m_boxes.clear();
    for (int i = 0; i < 7; ++i)
        built.OnAdd();
    EXPECT_EQ(built.m_design.m_nRowSize, 7 * 260);
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(FieldDesigner, ChoosingAStoredDesignSavesTheChangedOneUnderItsOwnName)
{
    Store(0, "'Photos'[Title]0,1,80;[Taken]1,0,0;");
    CFieldDesignDlg dlg(m_profile.get());
    dlg.OnInitDialog();
    auto* designName = qobject_cast<QComboBox*>(dlg.GetDlgItem(CFieldDesignDlg::IDC_DESIGN_NAME));
    ASSERT_TRUE(designName && designName->lineEdit());
    // setText does not emit textEdited, so the signal is sent by hand to make the dialog see the
    // name as typed by the user.
    designName->lineEdit()->setText(QStringLiteral("Mine"));
    emit designName->lineEdit()->textEdited(QStringLiteral("Mine"));
    dlg.OnAdd();  // Field1
    ASSERT_TRUE(dlg.m_bModified);

    m_nAnswer = IDYES;
    // The changed design is saved before the chosen one replaces it. It goes to the free slot 1
    // under "Mine", so choosing slot 0 does not overwrite "Photos".
    dlg.OnTemplateChosen(0);
    EXPECT_EQ(Stored(0), QStringLiteral("'Photos'[Title]0,1,80;[Taken]1,0,0;"));  // untouched
    EXPECT_EQ(Stored(1), QStringLiteral("'Mine'[Field1]0,1,80;"));
    EXPECT_EQ(dlg.m_design.m_names, (QStringList{QStringLiteral("Title"), QStringLiteral("Taken")}));
    EXPECT_FALSE(dlg.m_bModified);
    EXPECT_EQ(designName->currentText(), QStringLiteral("Photos"));

    // Deleting asks, empties the slot and the name.
    dlg.DeleteTemplate();
    EXPECT_TRUE(Stored(0).isEmpty());
    EXPECT_TRUE(designName->currentText().isEmpty());
    // "Mine" was saved in slot 1, but with slot 0 empty the listing never reaches it.
    EXPECT_TRUE(dlg.m_stored.empty());  // listing stops at the emptied first slot
}
