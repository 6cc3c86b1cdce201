/*
 * Drives the folder dialogs without a user and checks the folder, the option and the result code
 * they return. For the modal dialogs a zero-delay timer is queued first and acts once DoModal runs
 * its event loop; BrowseForFolder is given a runner that stands in for showing the dialog. The
 * last chosen folder is shared by all dialogs and decides where the next one opens, so it is
 * cleared before each test.
 */
#include "media/FolderDialog.h"
#include "app/KesAppBase.h"
#include "platform/framework/Ids.h"
#include "platform/framework/ResourceManager.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace fw = platform::framework;

namespace {

// Gives the fixture an application object that pumps no messages itself and is never busy.
class FolderTestApp : public CKesAppBase {
public:
    bool PumpMessages() override { return false; }
    bool IsBusy() const override { return false; }
};

class FolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(fw::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("sub/deeper")));
        // The last folder is static and would otherwise survive from an earlier test, pointing
        // into a directory already deleted.
        CFolderDialogBase::SetLastFolder(QString());
    }
    // Paths are compared as strings, so redundant separators and dots are removed first.
    QString Path(const QString& name) const { return QDir::cleanPath(m_dir.filePath(name)); }
    FolderTestApp m_app;
    QTemporaryDir m_dir;
};

}  // namespace

// Confirming without moving returns the folder the dialog opened at; the next dialog opens at
// the folder chosen; cancelling leaves the folder empty. The current folder is never moved.
TEST_F(FolderDialogTest, ConfirmAndCancel)
{
    const QString cwd = QDir::currentPath();
    // With no last folder set, dialogs start at the home directory.
    EXPECT_EQ(CFolderDialogBase::StartFolder(), QDir::homePath());
    {
        CDestFolderDialog dialog(0, nullptr);
        dialog.setDirectory(Path(QStringLiteral("sub")));
        // DoModal blocks until the dialog closes, so the steps that close it must be queued
        // beforehand.
        QTimer::singleShot(0, &dialog, [&] {
            auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("control1139"));
            ASSERT_NE(check, nullptr);
            EXPECT_TRUE(check->isVisible());
            check->setChecked(true);
            dialog.accept();
        });
        EXPECT_EQ(dialog.DoModal(), fw::IDOK);
        EXPECT_EQ(dialog.GetFolder(), Path(QStringLiteral("sub")));
        EXPECT_TRUE(dialog.m_bOption);
    }
    EXPECT_EQ(CFolderDialogBase::StartFolder(), Path(QStringLiteral("sub")));
    {
        // Mode 1 hides the check box that mode 0 shows and sets the move title. Its option must be
        // false although the dialog before was confirmed with the box ticked.
        CDestFolderDialog dialog(1, nullptr);
        // Checked before DoModal: the constructor already applies the last folder.
        EXPECT_EQ(dialog.directory().absolutePath(), Path(QStringLiteral("sub")));
        QTimer::singleShot(0, &dialog, [&] {
            auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("control1139"));
            ASSERT_NE(check, nullptr);
            EXPECT_FALSE(check->isVisible());
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Move Files To"));
            dialog.reject();
        });
        EXPECT_EQ(dialog.DoModal(), fw::IDCANCEL);
        EXPECT_TRUE(dialog.GetFolder().isEmpty());
        EXPECT_FALSE(dialog.m_bOption);
    }
    EXPECT_EQ(QDir::currentPath(), cwd);
}

// A folder that went away while the dialog was open cannot be confirmed.
TEST_F(FolderDialogTest, VanishedFolderIsNotConfirmed)
{
    CFolderDialog dialog(nullptr);
    dialog.setDirectory(Path(QStringLiteral("sub/deeper")));
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(QDir(Path(QStringLiteral("sub/deeper"))).removeRecursively());
        dialog.accept();
        // Still visible means that accept was refused; the reject after it is what ends DoModal.
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), fw::IDCANCEL);
    EXPECT_TRUE(dialog.GetFolder().isEmpty());
}

// The browser starts at the caller's folder and keeps the path on Cancel.
TEST_F(FolderDialogTest, BrowseForFolder)
{
    QString seen;
    // The runner confirms at once and derives its result from GetFolder, so IDOK also proves that
    // accept stored a folder.
    SetBrowseForFolderRunner([&](CFolderDialogBase& dialog) {
        seen = dialog.windowTitle();
        dialog.accept();
        return dialog.GetFolder().isEmpty() ? fw::IDCANCEL : fw::IDOK;
    });
    QString path = Path(QStringLiteral("sub/deeper"));
    EXPECT_TRUE(BrowseForFolder(path, nullptr));
    EXPECT_EQ(seen, QStringLiteral("Select folder"));
    EXPECT_EQ(path, Path(QStringLiteral("sub/deeper")));

    SetBrowseForFolderRunner([](CFolderDialogBase&) { return fw::IDCANCEL; });
    // Not a real folder, so finding it unchanged shows that Cancel writes nothing back.
    path = QStringLiteral("kept as it was");
    EXPECT_FALSE(BrowseForFolder(path, nullptr, QStringLiteral("Template folder")));
    EXPECT_EQ(path, QStringLiteral("kept as it was"));
    // The runner is shared by the process; clearing it keeps later calls from reaching this one.
    SetBrowseForFolderRunner(nullptr);
}
