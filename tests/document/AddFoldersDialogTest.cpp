#include "document/AddFoldersDialog.h"
#include "tests/document/DocumentTestSupport.h"

#include "app/KesApp.h"
#include "platform/framework/Beep.h"
#include "platform/framework/DialogBuilder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QListWidget>

namespace {

class AddFoldersDialogTest : public kes::test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_root = QDir::cleanPath(m_dir.filePath(QStringLiteral("tree")));
        for (const char* sub : {"b", "B", "a/z", "a/.hidden", "c"})
            ASSERT_TRUE(QDir(m_root).mkpath(QString::fromLatin1(sub)));
        // A link back up the tree, and one to a folder listed under its own name.
        ASSERT_TRUE(QFile::link(m_root, m_root + QStringLiteral("/a/z/loop")));
    }
    QStringList Entries(const CAddFoldersDialog& dlg) const
    {
        QStringList out;
        for (int i = 0; i < dlg.List()->count(); ++i)
            out << dlg.List()->item(i)->text().mid(m_root.size());
        return out;
    }
    bool Enabled(const CAddFoldersDialog& dlg, int id) const { return dlg.Controls().Control(id)->isEnabled(); }
    QString m_root;
};

}  // namespace

// The tree is walked depth first by name (names differing in case are two folders), hidden
// folders included, the link loop entered once; folders listed already stay where they are.
TEST_F(AddFoldersDialogTest, AddTreeAndTheListRules)
{
    CAddFoldersDialog dlg(nullptr);
    dlg.setDirectory(m_root + QStringLiteral("/b"));
    dlg.OnAdd();
    const int beeps = platform::framework::BeepCount();
    dlg.OnAdd();
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_EQ(Entries(dlg), QStringList{QStringLiteral("/b")});

    EXPECT_TRUE(dlg.AddTree(m_root));
    EXPECT_EQ(Entries(dlg), (QStringList{"/b", "", "/a", "/a/.hidden", "/a/z", "/B", "/c"}));
    EXPECT_EQ(dlg.List()->currentRow(), dlg.List()->count() - 1);

    // Up and down follow the selection; the moved entry stays selected.
    EXPECT_TRUE(Enabled(dlg, CAddFoldersDialog::IDC_MOVE_UP));
    EXPECT_FALSE(Enabled(dlg, CAddFoldersDialog::IDC_MOVE_DOWN));
    dlg.List()->setCurrentRow(0);
    EXPECT_FALSE(Enabled(dlg, CAddFoldersDialog::IDC_MOVE_UP));
    EXPECT_TRUE(Enabled(dlg, CAddFoldersDialog::IDC_MOVE_DOWN));
    dlg.OnMoveDown();
    EXPECT_EQ(Entries(dlg).mid(0, 2), (QStringList{"", "/b"}));
    EXPECT_EQ(dlg.List()->currentRow(), 1);
    dlg.OnRemove();
    EXPECT_EQ(Entries(dlg).mid(0, 2), (QStringList{"", "/a"}));
    EXPECT_EQ(dlg.List()->currentRow(), 1);

    // OK hands over the list in order with the re-read choice; Cancel hands over nothing.
    qobject_cast<QAbstractButton*>(dlg.Controls().Control(CAddFoldersDialog::IDC_REREAD))->setChecked(true);
    dlg.accept();
    EXPECT_EQ(dlg.m_folders.size(), 6);
    EXPECT_EQ(dlg.m_folders.first(), m_root);
    EXPECT_TRUE(dlg.m_bReRead);
    dlg.reject();
    EXPECT_TRUE(dlg.m_folders.isEmpty());
}

// Esc in the middle of a walk keeps the folders added so far; OK wants at least one folder.
TEST_F(AddFoldersDialogTest, EscKeepsWhatWasAddedAndOkNeedsAFolder)
{
    CAddFoldersDialog dlg(nullptr);
    const int beeps = platform::framework::BeepCount();
    dlg.accept();
    EXPECT_EQ(platform::framework::BeepCount(), beeps + 1);
    EXPECT_FALSE(dlg.m_bClosing);

    QObject::connect(dlg.List()->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (dlg.List()->count() == 3)
            theApp.m_bAbort = true;
    });
    EXPECT_FALSE(dlg.AddTree(m_root));
    EXPECT_EQ(Entries(dlg), (QStringList{"", "/a", "/a/.hidden"}));
    theApp.m_bAbort = false;
}
