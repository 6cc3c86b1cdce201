/*
 * Drives the dialog that collects picture files for a catalogue, from its folder browser, its list
 * of files and its scan button. Run starts the modal dialog and calls the test's body from inside
 * its event loop; the body clicks, types and checks, and closing the dialog hands results back to
 * the caller. The scan tests replace the source manager by a scripted entry point, reached through
 * the global g_fake, or use SANE's test backend. While a scan blocks the body, the timer in
 * ScanAnswers answers the nested dialogs. Message boxes never wait for a user: a handler records
 * them in m_requests.
 */
#include "document/AcquireDlg.h"

#include "tests/app/AppTestHome.h"
#include "tests/platform/scanner/SaneTestConfig.h"

#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/PreviewFileDialog.h"
#include "media/PreviewWnd.h"
#include "platform/framework/Beep.h"
#include "platform/imaging/Imaging.h"
#include "platform/scanner/ScanDialog.h"
#include "platform/scanner/SelectSourceDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <deque>
#include <functional>
#include <map>

namespace fw = platform::framework;
using namespace platform::scanner;

namespace {

// Pairs of description and patterns, closed by an empty entry. Index 0 lets pictures through,
// index 1 all files.
const QString kFilter = QStringLiteral("Pictures|*.jpg;*.png|All Files (*.*)|*.*||");

// A private home with the program's settings and the English resources; every box is
// answered OK and kept.
class AcquireDlgTest : public AppTestHome {
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        // The resources have to be loaded before a dialog is made, since labels and message texts
        // are looked up in them.
        ASSERT_EQ(fw::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
        ASSERT_TRUE(theApp.OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), true));
        // Without the handler a message box would wait for a click that no test makes.
        fw::SetMessageBoxHandler([this](const fw::MessageBoxRequest& r) {
            m_requests.push_back(r);
            return fw::IDOK;
        });
        m_pics = m_home.filePath("pics");
        // The top folder shows 5 items with the picture filter (a.jpg, B.JPG, c.png, sub, other)
        // and 6 with all files, as notes.txt joins them. The tests wait for these numbers, so a
        // new entry here changes them.
        for (const char* name : {"a.jpg", "B.JPG", "c.png", "notes.txt", "sub/d.jpg", "sub/readme.txt",
                                 "sub/deeper/e.jpg", "other/f.png"})
            Touch(m_pics + QLatin1Char('/') + QLatin1String(name));
    }
    void TearDown() override
    {
        // The scan tests point this at a widget inside the fixture, which dies with it.
        theApp.m_pMainWnd = nullptr;
        AppTestHome::TearDown();
    }

    static void Touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Runs the dialog; `body` runs once it is up, and the dialog is cancelled afterwards when
    // the body left it open.
    static int Run(CAcquireDlg& dlg, std::function<void()> body)
    {
        // Queued before DoModal blocks, so the body runs as soon as the dialog's own event loop
        // turns.
        QTimer::singleShot(0, &dlg, [&dlg, body = std::move(body)] {
            body();
            // A body that confirmed has already closed the dialog; ending it again would put
            // IDCANCEL in place of its result.
            if (dlg.isVisible())
                dlg.EndDialog(fw::IDCANCEL);
        });
        return dlg.DoModal();
    }

    static QAbstractButton* Button(const CAcquireDlg& dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
    }
    static bool Enabled(const CAcquireDlg& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
    static QStringList Listed(const CAcquireDlg& dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg.FileList()->count(); ++i)
            out << dlg.FileList()->item(i)->text();
        return out;
    }
    // Waits until the browser lists `count` items of its folder.
    static bool Loaded(const CAcquireDlg& dlg, int count)
    {
        // The file system model fills in the background, so a folder just set may still look
        // empty. Gives up with false after five seconds.
        return QTest::qWaitFor([&] { return CShellViewItems(dlg, false).m_nCount == count; }, 5000);
    }
    static void Select(CAcquireDlg& dlg, const QStringList& paths)
    {
        // Clearing first makes each call replace the selection, and Rows takes in the other
        // columns of an item.
        QItemSelectionModel* selection = dlg.Browser()->selectionModel();
        selection->clear();
        for (const QString& path : paths)
            selection->select(dlg.BrowserModel()->index(path), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A double click as the mouse makes it: a click, then the second press.
    static void DoubleClick(QTreeView* view, QPoint at)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    QString Pic(const char* name) const { return m_pics + QLatin1Char('/') + QLatin1String(name); }

    QString m_pics;
    std::vector<fw::MessageBoxRequest> m_requests;
};

}  // namespace

// ---- the list of files to add -----------------------------------------------------------------

TEST_F(AcquireDlgTest, ListKeepsOneEntryPerPathAndItsButtonsFollowIt)
{
    QStringList files{Pic("a.jpg"), Pic("a.jpg"), QString(), Pic("A.JPG"), Pic("c.png")};
    CAcquireDlg dlg(&files, kFilter);
    Run(dlg, [&] {
        // The caller's files, without the empty and the repeated one; a name in other case is
        // another file. The array is emptied.
        EXPECT_EQ(Listed(dlg), (QStringList{Pic("a.jpg"), Pic("A.JPG"), Pic("c.png")}));
        EXPECT_TRUE(files.isEmpty());
        EXPECT_TRUE(Enabled(dlg, CAcquireDlg::IDC_CONFIRM));
        EXPECT_TRUE(Enabled(dlg, CAcquireDlg::IDC_REMOVE_ALL));
        // Nothing is selected in the list or the browser yet, and these three buttons depend on a
        // selection.
        for (int id : {CAcquireDlg::IDC_REMOVE, CAcquireDlg::IDC_ADD, CAcquireDlg::IDC_ADD_FOLDERS})
            EXPECT_FALSE(Enabled(dlg, id)) << id;
        EXPECT_EQ(dlg.GetDlgItemText(CAcquireDlg::IDC_LOOK_IN_LABEL), fw::LoadResourceString(CAcquireDlg::IDS_LOOK_IN));

        EXPECT_FALSE(dlg.AddToList(Pic("c.png")));
        EXPECT_FALSE(dlg.AddToList(QString()));
        EXPECT_TRUE(dlg.AddToList(Pic("C.PNG")));
        EXPECT_EQ(Listed(dlg).size(), 4);

        // Removing the selected entries, then everything.
        dlg.FileList()->item(0)->setSelected(true);
        // The entries are a.jpg, A.JPG, c.png and C.PNG; selecting 0, 1 and 3 leaves c.png.
        dlg.FileList()->item(1)->setSelected(true);
        dlg.FileList()->item(3)->setSelected(true);
        EXPECT_TRUE(Enabled(dlg, CAcquireDlg::IDC_REMOVE));
        Button(dlg, CAcquireDlg::IDC_REMOVE)->click();
        EXPECT_EQ(Listed(dlg), QStringList{Pic("c.png")});
        EXPECT_FALSE(Enabled(dlg, CAcquireDlg::IDC_REMOVE));
        EXPECT_TRUE(dlg.AddToList(Pic("a.jpg")));  // a removed entry may come back
        Button(dlg, CAcquireDlg::IDC_REMOVE_ALL)->click();
        EXPECT_TRUE(Listed(dlg).isEmpty());
        EXPECT_FALSE(Enabled(dlg, CAcquireDlg::IDC_CONFIRM));
        EXPECT_FALSE(Enabled(dlg, CAcquireDlg::IDC_REMOVE_ALL));
    });
}

TEST_F(AcquireDlgTest, ConfirmClosesOnlyWithEntriesAndHandsBackListAndOptions)
{
    QStringList files;
    CAcquireDlg dlg(&files, kFilter);
    // Set before the dialog runs, because the check box takes its first state from this member.
    dlg.m_bFastAdd = true;
    const int result = Run(dlg, [&] {
        auto* fast = dlg.Controls().ControlAs<QCheckBox>(CAcquireDlg::IDC_FAST_ADD);
        EXPECT_TRUE(fast->isChecked());
        // An empty list leaves the dialog open, even when asked directly.
        dlg.OnConfirm();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.m_bAccepted);

        // Added as c.png, then a.jpg; the files handed back keep this order instead of being
        // sorted.
        dlg.AddToList(Pic("c.png"));
        dlg.AddToList(Pic("a.jpg"));
        fast->setChecked(false);
        dlg.Controls().ControlAs<QCheckBox>(CAcquireDlg::IDC_SKIP_CATALOGUED)->setChecked(true);
        Button(dlg, CAcquireDlg::IDC_CONFIRM)->click();
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(files, (QStringList{Pic("c.png"), Pic("a.jpg")}));
    EXPECT_TRUE(dlg.m_bSkipCatalogued);
    EXPECT_FALSE(dlg.m_bFolderKeywords);
    EXPECT_FALSE(dlg.m_bFastAdd);

    // Cancelled: 2, and the fast-add option as the caller set it.
    QStringList more{Pic("a.jpg")};
    CAcquireDlg cancelled(&more, kFilter);
    cancelled.m_bFastAdd = true;
    // The box is changed but the dialog is cancelled, so the change must not reach m_bFastAdd.
    EXPECT_EQ(Run(cancelled, [&] { cancelled.Controls().ControlAs<QCheckBox>(CAcquireDlg::IDC_FAST_ADD)->setChecked(false); }),
              fw::IDCANCEL);
    EXPECT_TRUE(cancelled.m_bFastAdd);
}

// ---- the browser --------------------------------------------------------------------------------

TEST_F(AcquireDlgTest, EnterAndDoubleClicksAddFilesInsteadOfClosing)
{
    // The dialog starts in the folder stored under this key, so it is written before the dialog is
    // built.
    StoreText(QStringLiteral("Acquire Dialog"), QStringLiteral("Folder"), m_pics);
    // A null array is allowed for a caller that wants no files handed over or back.
    CAcquireDlg dlg(nullptr, kFilter);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetFolder(), m_pics);
        // Pictures only: a.jpg, B.JPG, c.png and the two folders.
        ASSERT_TRUE(Loaded(dlg, 5));
        EXPECT_TRUE(Enabled(dlg, CAcquireDlg::IDC_ADD_ALL));
        QTreeView* view = dlg.Browser();

        Select(dlg, {Pic("B.JPG")});
        EXPECT_TRUE(Enabled(dlg, CAcquireDlg::IDC_ADD));
        EXPECT_FALSE(Enabled(dlg, CAcquireDlg::IDC_ADD_FOLDERS));
        EXPECT_EQ(dlg.GetDlgItemText(CAcquireDlg::IDC_FILE_NAME), QStringLiteral("B.JPG"));
        // In a dialog, Return normally presses the default button. Here it has to add the selected
        // file and leave the dialog open.
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Listed(dlg), QStringList{Pic("B.JPG")});

        // The preview shows one selected file while its check box is on.
        Button(dlg, CAcquireDlg::IDC_PREVIEW)->click();
        EXPECT_EQ(dlg.m_pPreview->m_strPath, Pic("B.JPG"));
        // Two selected files leave the preview empty, as it shows a single one. Selecting an entry
        // in the list below then gives it a file again.
        Select(dlg, {Pic("a.jpg"), Pic("c.png")});
        EXPECT_TRUE(dlg.m_pPreview->m_strPath.isEmpty());
        dlg.FileList()->item(0)->setSelected(true);
        EXPECT_EQ(dlg.m_pPreview->m_strPath, Pic("B.JPG"));

        // The cell has a usable rectangle because the folder was loaded and shown earlier; a click
        // at the centre of an empty one would miss the item.
        const QRect cell = view->visualRect(dlg.BrowserModel()->index(Pic("c.png")));
        DoubleClick(view, cell.center());
        EXPECT_EQ(Listed(dlg), (QStringList{Pic("B.JPG"), Pic("c.png")}));

        // A name typed in the file-name box and Enter: added; a folder's name: opened.
        auto* name = dlg.Controls().ControlAs<QLineEdit>(CAcquireDlg::IDC_FILE_NAME);
        name->setFocus();
        name->setText(QStringLiteral("a.jpg"));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(Listed(dlg).size(), 3);
        name->setText(QStringLiteral("missing.jpg"));
        // The counter keeps running across calls, so the test compares the difference: one beep
        // for the name that does not exist.
        const int beeps = fw::BeepCount();
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(fw::BeepCount(), beeps + 1);
        EXPECT_EQ(Listed(dlg).size(), 3);

        // Opening a folder by double click also stores it at once, while the dialog is still up,
        // and adds nothing to the list.
        const QRect sub = view->visualRect(dlg.BrowserModel()->index(Pic("sub")));
        DoubleClick(view, sub.center());
        EXPECT_EQ(dlg.GetFolder(), Pic("sub"));
        EXPECT_EQ(StoredText(QStringLiteral("Acquire Dialog"), QStringLiteral("Folder")), Pic("sub"));
        EXPECT_EQ(Listed(dlg).size(), 3);
    });
}

TEST_F(AcquireDlgTest, AddAllAndAddFoldersTakeTheFilesTheTypeLetsThrough)
{
    CAcquireDlg dlg(nullptr, kFilter);
    Run(dlg, [&] {
        ASSERT_TRUE(dlg.SetFolder(m_pics));
        ASSERT_TRUE(Loaded(dlg, 5));
        // Takes the files of the current folder but neither its subfolders nor notes.txt, which
        // the picture type filters out.
        Button(dlg, CAcquireDlg::IDC_ADD_ALL)->click();
        QStringList all = Listed(dlg);
        // Sorted because the order of adding is not what is tested; ignoring case puts B.JPG
        // between a.jpg and c.png.
        all.sort(Qt::CaseInsensitive);
        EXPECT_EQ(all, (QStringList{Pic("a.jpg"), Pic("B.JPG"), Pic("c.png")}));

        // Folders with the default extension list: every picture below them, sorted, the last
        // one selected; files already listed stay once.
        Button(dlg, CAcquireDlg::IDC_REMOVE_ALL)->click();
        // Listed beforehand, so it keeps the first place and is skipped when the folder brings it
        // up again. The two new files follow in path order, other before sub.
        dlg.AddToList(Pic("sub/d.jpg"));
        Select(dlg, {Pic("sub"), Pic("other")});
        EXPECT_TRUE(Enabled(dlg, CAcquireDlg::IDC_ADD_FOLDERS));
        Button(dlg, CAcquireDlg::IDC_ADD_FOLDERS)->click();
        EXPECT_EQ(Listed(dlg), (QStringList{Pic("sub/d.jpg"), Pic("other/f.png"), Pic("sub/deeper/e.jpg")}));
        ASSERT_EQ(dlg.FileList()->selectedItems().size(), 1);
        EXPECT_EQ(dlg.FileList()->selectedItems().first()->text(), Pic("sub/deeper/e.jpg"));

        // All files: the text file of the folder too; a typed pattern wins over the type.
        Button(dlg, CAcquireDlg::IDC_REMOVE_ALL)->click();
        // Switches to all files, so the browser has to reload and now counts notes.txt as the
        // sixth item.
        dlg.Controls().ControlAs<QComboBox>(CAcquireDlg::IDC_FILE_TYPE)->setCurrentIndex(1);
        ASSERT_TRUE(Loaded(dlg, 6));
        Select(dlg, {Pic("sub")});
        // Selecting an item can put its name in this box. Empty text makes sure that no typed
        // pattern narrows the files.
        dlg.SetDlgItemText(CAcquireDlg::IDC_FILE_NAME, QString());
        Button(dlg, CAcquireDlg::IDC_ADD_FOLDERS)->click();
        EXPECT_EQ(Listed(dlg), (QStringList{Pic("sub/d.jpg"), Pic("sub/deeper/e.jpg"), Pic("sub/readme.txt")}));
        Button(dlg, CAcquireDlg::IDC_REMOVE_ALL)->click();
        Select(dlg, {Pic("sub")});
        // The type still says all files, so only the pattern can explain that both pictures are
        // left out.
        dlg.SetDlgItemText(CAcquireDlg::IDC_FILE_NAME, QStringLiteral("*.txt"));
        Button(dlg, CAcquireDlg::IDC_ADD_FOLDERS)->click();
        EXPECT_EQ(Listed(dlg), QStringList{Pic("sub/readme.txt")});
    });
}

// ---- scanned pages ----------------------------------------------------------------------------

TEST(AcquireTwainNames, NextNameIncreasesTheTrailingNumberAndFormatFollowsTheExtension)
{
    // Leading zeros keep their width (page099 to page100) and the number grows when it must (scan9
    // to scan10). Digits have to stand at the end, so a1b stays as it is. The twelve nines do not
    // fit in 32 bits.
    const std::pair<const char*, const char*> names[] = {
        {"image000", "image001"}, {"scan9", "scan10"},     {"page099", "page100"},
        {"page999", "page1000"},  {"photo", "photo"},      {"", ""},
        {"2024", "2025"},         {"a1b", "a1b"},          {"x999999999999", "x1000000000000"},
    };
    for (const auto& [title, next] : names)
        EXPECT_EQ(CAcquireTwain::NextFileName(QString::fromLatin1(title)), QString::fromLatin1(next)) << title;

    // Case does not matter, and an unknown or empty extension falls back to JPEG.
    const std::pair<const char*, int> formats[] = {
        {"bmp", IMG_FORMAT_BMP}, {"BMP", IMG_FORMAT_BMP},   {"jpg", IMG_FORMAT_JPEG}, {"jpeg", IMG_FORMAT_JPEG},
        {"tif", IMG_FORMAT_TIFF}, {"png", platform::imaging::kFormatPng}, {"xyz", IMG_FORMAT_JPEG}, {"", IMG_FORMAT_JPEG},
    };
    for (const auto& [ext, format] : formats)
        EXPECT_EQ(CAcquireTwain::SaveFormatFor(QString::fromLatin1(ext)), format) << ext;
}

namespace {

// A scripted source manager: every call succeeds unless told otherwise; the first event
// after enabling announces the scripted pages, and a close request follows once asked for.
struct FakeScanner {
    // Only the calls a test wants to fail are entered here; a pair that is not found counts as a
    // success.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> answers;  // (dat, msg) -> return code
    std::deque<QByteArray> pages;
    // Set by the first event, so the pages are announced once per scan.
    bool announced = false;
    // A test sets this when it has what it needs; until then the later events report nothing and
    // the scan stays open.
    bool closeWanted = false;
};
// The entry point is a plain function without room for a context, so it finds its script here. The
// scan fixture sets the pointer and clears it again.
FakeScanner* g_fake = nullptr;

// Plays the source manager: image transfers take pages from the queue, events report first the
// pages and later the close request, and other calls get their scripted code. Transfers and events
// return before the lookup, so entries in answers have no effect on them.
uint16_t FakeEntry(Identity*, Identity*, uint32_t dg, uint16_t dat, uint16_t msg, void* data)
{
    FakeScanner& f = *g_fake;
    if (dg == DG_IMAGE) {
        if (f.pages.empty())
            return TWRC_FAILURE;
        *static_cast<NativeTransfer*>(data)->pDib = f.pages.front();
        f.pages.pop_front();
        return TWRC_XFERDONE;
    }
    if (dat == DAT_EVENT) {
        auto* ev = static_cast<Event*>(data);
        // The first event reports that pages are ready; later ones ask to close once closeWanted
        // is set and otherwise carry no message.
        ev->TWMessage = !f.announced ? MSG_XFERREADY : f.closeWanted ? MSG_CLOSEDSREQ : MSG_NULL;
        f.announced = true;
        return ev->TWMessage == MSG_NULL ? TWRC_NOTDSEVENT : TWRC_DSEVENT;
    }
    // Reports how many pages are left after the current one. With two pages it says 1, then 0,
    // which ends the transfers.
    if (dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER)
        static_cast<PendingXfers*>(data)->Count = static_cast<uint16_t>(f.pages.size());
    const auto it = f.answers.find({dat, msg});
    return it == f.answers.end() ? TWRC_SUCCESS : it->second;
}
EntryPoint FakeLoader() { return &FakeEntry; }
// A null entry point stands for a system without a source manager.
EntryPoint MissingLoader() { return nullptr; }

// A packed 2 x 2 bitmap of 24 bits.
QByteArray SmallDib()
{
    platform::imaging::BitmapInfoHeader h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biBitCount = 24;
    // A row of 2 pixels takes 6 bytes and is padded to a multiple of four, 8; two rows make 16,
    // the number of pixel bytes added below.
    h.biSizeImage = 16;
    QByteArray dib(reinterpret_cast<const char*>(&h), sizeof h);
    dib += QByteArray(16, '\x40');
    return dib;
}

QByteArray Head(const QString& path, int n)
{
    QFile f(path);
    // An unreadable file gives an empty array, so the comparison fails in the calling test instead
    // of stopping here.
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Answers the dialogs of a scan: the source choice, and each save dialog with the next
// answer (an empty answer cancels); records the names the save dialogs proposed.
class ScanAnswers : public QObject {
public:
    std::deque<std::function<void(QFileDialog&)>> saves;
    QStringList proposed;
    bool mainMinimised = false;
    std::function<void()> afterSave;   // runs after each save dialog was answered
    std::function<void()> onIdle;      // runs when no dialog of ours waits

    // The modal dialogs of a scan run their own event loops, in which this timer goes on firing.
    // That is how the dialogs get answered while the click on the scan button has not returned.
    ScanAnswers()
    {
        m_timer.setInterval(15);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start();
    }

private:
    // Handles at most one dialog per tick: a save dialog first, then the source choice, and onIdle
    // when neither is the active modal widget.
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* save = qobject_cast<QFileDialog*>(modal)) {
            // Stays true once a save dialog has seen the main window minimised, even if it is
            // restored later.
            mainMinimised = mainMinimised || (theApp.m_pMainWnd && theApp.m_pMainWnd->isMinimized());
            // Must be read before the answer runs, since the answer selects a file of its own.
            proposed << QFileInfo(save->selectedFiles().value(0)).completeBaseName();
            if (saves.empty()) {
                save->reject();
            } else {
                // Taken off the queue before it is called, so each answer serves one save dialog.
                auto answer = std::move(saves.front());
                saves.pop_front();
                answer(*save);
            }
            // Also runs after a rejected dialog, so a count kept here covers cancelled pages.
            if (afterSave)
                afterSave();
            return;
        }
        if (auto* choose = qobject_cast<SelectSourceDialog*>(modal)) {
            qobject_cast<QAbstractButton*>(choose->GetDlgItem(fw::IDOK))->click();
            return;
        }
        if (onIdle)
            onIdle();
    }

    QTimer m_timer;
};

// Chooses a file type the way the user does, on the dialog's type box.
void ChooseType(QFileDialog& d, int filter)
{
    const QString wanted = d.nameFilters().value(filter);
    for (QComboBox* box : d.findChildren<QComboBox*>()) {
        const int at = box->findText(wanted);
        // Skips a box that lacks the text (-1), and also one that has it in first place, where no
        // entry above is left to step down from.
        if (at <= 0)
            continue;
        // Goes to the entry above and presses Down, because setCurrentIndex alone does not emit
        // the activated signal that a user's choice does.
        box->setCurrentIndex(at - 1);
        QTest::keyClick(box, Qt::Key_Down);
        return;
    }
    ADD_FAILURE() << "no type box holds " << qPrintable(wanted);
}

std::function<void(QFileDialog&)> SaveAs(const QString& path, int filter = -1)
{
    return [path, filter](QFileDialog& d) {
        // The default of -1 leaves the type as the dialog proposes it, and so does 0.
        if (filter > 0)
            ChooseType(d, filter);
        d.selectFile(path);
        // QFileDialog declares accept as protected; through QDialog it is public, and the virtual
        // call still ends in the file dialog's own version.
        static_cast<QDialog&>(d).accept();
    };
}

}  // namespace

// Every file type the save dialog offers is one a page can be written as.
TEST_F(AcquireDlgTest, EveryTypeOfTheSaveFilterCanBeWritten)
{
    const QStringList filters = CPreviewFileDialog::NameFilters(CAcquireTwain::SaveFilter());
    ASSERT_EQ(filters.size(), 4);
    DIB page;
    const QByteArray dib = SmallDib();
    ASSERT_TRUE(page.CreateFromPackedDib(dib.constData(), static_cast<std::size_t>(dib.size())));
    for (const QString& filter : filters) {
        // Cuts the patterns out of the brackets: from "Name (*.tif *.tiff)" it keeps "*.tif
        // *.tiff". The loop splits that at the space, and mid(2) drops the "*." to leave the
        // extension.
        const QString patterns = filter.mid(filter.lastIndexOf('(') + 1).chopped(1);
        for (const QString& pattern : patterns.split(' ')) {
            const QString ext = pattern.mid(2);
            const QString path = m_home.filePath("page." + ext);
            EXPECT_TRUE(page.SaveAs(path, CAcquireTwain::kJpegQuality, CAcquireTwain::SaveFormatFor(ext)))
                << qPrintable(ext) << ": " << qPrintable(g_imageErrorText);
            DIB back;
            EXPECT_TRUE(back.Load(path, 0)) << qPrintable(ext);
            // The format is taken from the file as read back, so a page written as JPEG under
            // another extension would show up here.
            EXPECT_EQ(back.m_format, CAcquireTwain::SaveFormatFor(ext)) << qPrintable(ext);
        }
    }
}

// Adds a scripted scanner, a maximised main window and a folder for the scanned files to the
// dialog tests.
class AcquireScanTest : public AcquireDlgTest {
protected:
    void SetUp() override
    {
        AcquireDlgTest::SetUp();
        // Set before the loader is installed, because the entry point uses g_fake without checking
        // it.
        g_fake = &m_fake;
        CTwain::SetSourceManagerLoader(&FakeLoader);
        m_main.resize(400, 300);
        // Maximised rather than normal, so the tests can see that a scan brings back the former
        // state and does not merely show the window.
        m_main.showMaximized();
        theApp.m_pMainWnd = &m_main;
        m_scans = m_home.filePath("scans");
        QDir().mkpath(m_scans);
    }
    void TearDown() override
    {
        // The loader goes first, then the script it relies on. Null puts the regular source
        // manager back, which the SANE test also makes use of.
        CTwain::SetSourceManagerLoader(nullptr);
        g_fake = nullptr;
        AcquireDlgTest::TearDown();
    }

    FakeScanner m_fake;
    QWidget m_main;
    QString m_scans;
};

TEST_F(AcquireScanTest, ScanButtonIsHiddenWithoutTheScannerService)
{
    // Replaces the loader from SetUp. It has to happen before the dialog is made, as each dialog
    // decides for itself whether to show the button.
    CTwain::SetSourceManagerLoader(&MissingLoader);
    CAcquireDlg dlg(nullptr, kFilter);
    Run(dlg, [&] { EXPECT_TRUE(dlg.GetDlgItem(CAcquireDlg::IDC_SCAN)->isHidden()); });

    CTwain::SetSourceManagerLoader(&FakeLoader);
    CAcquireDlg shown(nullptr, kFilter);
    Run(shown, [&] { EXPECT_FALSE(shown.GetDlgItem(CAcquireDlg::IDC_SCAN)->isHidden()); });
}

TEST_F(AcquireScanTest, FailuresShowTheirMessageAndTheMainWindowComesBack)
{
    // Three steps of starting a scan fail in turn: opening the source manager, opening the source
    // and enabling it. The last two share one message.
    const std::pair<std::pair<uint16_t, uint16_t>, unsigned> cases[] = {
        {{DAT_PARENT, MSG_OPENDSM}, CAcquireDlg::IDS_NO_SOURCE_MANAGER},
        {{DAT_IDENTITY, MSG_OPENDS}, CAcquireDlg::IDS_NO_SOURCE},
        {{DAT_USERINTERFACE, MSG_ENABLEDS}, CAcquireDlg::IDS_NO_SOURCE},
    };
    for (const auto& [call, message] : cases) {
        SCOPED_TRACE(message);
        // A fresh script each round, or the failure of the round before would still be in answers.
        m_fake = FakeScanner{};
        m_fake.answers[call] = TWRC_FAILURE;
        m_requests.clear();
        // Needed although no page is saved: its timer confirms the choice of a source if that
        // dialog comes up.
        ScanAnswers answers;
        CAcquireDlg dlg(nullptr, kFilter);
        Run(dlg, [&] {
            Button(dlg, CAcquireDlg::IDC_SCAN)->click();
            // In TWAIN's numbering, state 2 means that the source manager is loaded but not open,
            // so nothing may be left open after a failure.
            EXPECT_LE(dlg.m_twain.GetState(), 2);
        });
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].text, fw::LoadResourceString(message));
        EXPECT_EQ(m_requests[0].type & fw::MB_ICONMASK, fw::MB_ICONEXCLAMATION);
        EXPECT_FALSE(m_main.isMinimized());
        EXPECT_TRUE(m_main.isMaximized());
    }
}

TEST_F(AcquireScanTest, UnreadablePageIsReportedAndTheNextIsStillSaved)
{
    // The first page is 12 bytes long, too short for a bitmap header of 40 bytes.
    m_fake.pages = {QByteArray("not a bitmap"), SmallDib()};
    ScanAnswers answers;
    // One answer is enough, because the bad page never gets as far as a save dialog.
    answers.saves.push_back(SaveAs(m_scans + QStringLiteral("/good.bmp")));
    // Without this the fake would send empty events for ever and the click below would not return.
    answers.afterSave = [&] { m_fake.closeWanted = true; };
    CAcquireDlg dlg(nullptr, kFilter);
    Run(dlg, [&] {
        Button(dlg, CAcquireDlg::IDC_SCAN)->click();
        EXPECT_EQ(Listed(dlg), QStringList{m_scans + QStringLiteral("/good.bmp")});
        EXPECT_EQ(dlg.m_twain.GetState(), 2);
    });
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].type & fw::MB_ICONMASK, fw::MB_ICONSTOP);
    EXPECT_FALSE(m_requests[0].text.isEmpty());
    // BMP files begin with the letters BM.
    EXPECT_EQ(Head(m_scans + QStringLiteral("/good.bmp"), 2), QByteArray("BM"));
    EXPECT_TRUE(answers.mainMinimised);
    EXPECT_TRUE(m_main.isMaximized());
}

// Through SANE's test backend: pages named .bmp are BMP files, pages of the JPEG type are
// JPEG files, a cancelled save drops its page, and the save dialog remembers its choices.
TEST_F(AcquireScanTest, PagesFromTheTestScannerAreSavedInTheFormatTheirNameNames)
{
    // Undoes the fake loader from SetUp, so the calls reach SANE.
    CTwain::SetSourceManagerLoader(nullptr);
    kes::test::SaneTestConfig sane;
    ASSERT_TRUE(sane.IsValid());

    ScanAnswers answers;
    // Two answers for three pages: the third save dialog finds the queue empty and is rejected.
    answers.saves.push_back(SaveAs(m_scans + QStringLiteral("/page1.bmp")));
    answers.saves.push_back(SaveAs(m_scans + QStringLiteral("/page2"), 1));  // the JPEG type
    // The two counters keep the steps in order. A new page is requested only when they are equal,
    // that is, when the save dialog of the page before has been dealt with.
    int requested = 0, answered = 0;
    answers.afterSave = [&] { ++answered; };
    answers.onIdle = [&] {
        // Searched anew on each tick, since the scan dialog exists only during the scan; null
        // means there is nothing to click yet.
        auto* scan = [] () -> ScanDialog* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ScanDialog*>(w); d && d->isVisible())
                    return d;
            return nullptr;
        }();
        // A scan dialog that is disabled is busy, and a click on it would be lost while requested
        // had already gone up.
        if (!scan || !scan->isEnabled() || answered != requested)
            return;
        const int button = requested < 3 ? fw::IDOK : fw::IDCANCEL;  // three pages, then Close
        if (button == fw::IDOK)
            ++requested;
        qobject_cast<QAbstractButton*>(scan->GetDlgItem(button))->click();
    };

    CAcquireDlg dlg(nullptr, kFilter, &m_main);
    Run(dlg, [&] {
        Button(dlg, CAcquireDlg::IDC_SCAN)->click();
        EXPECT_EQ(Listed(dlg), (QStringList{m_scans + QStringLiteral("/page1.bmp"), m_scans + QStringLiteral("/page2.jpg")}));
        EXPECT_EQ(dlg.m_twain.GetState(), 2);
    });
    EXPECT_EQ(requested, 3);
    // Before anything is stored the proposal is image001. After that each name follows from the
    // last one saved: page1 leads to page2, and page2 to page3.
    EXPECT_EQ(answers.proposed, (QStringList{"image001", "page2", "page3"}));
    EXPECT_EQ(Head(m_scans + QStringLiteral("/page1.bmp"), 2), QByteArray("BM"));
    // JPEG files begin with the bytes FF D8. The name was given without an extension, so the
    // chosen type supplied both the .jpg and the format.
    EXPECT_EQ(Head(m_scans + QStringLiteral("/page2.jpg"), 2), QByteArray("\xFF\xD8"));
    EXPECT_FALSE(QFileInfo::exists(m_scans + QStringLiteral("/page3.bmp")));
    EXPECT_TRUE(m_requests.empty());
    // Still page2, as the cancelled third page must not overwrite the remembered name.
    EXPECT_EQ(StoredText(QStringLiteral("Scan Save As Dialog"), QStringLiteral("File Name")), QStringLiteral("page2"));
    EXPECT_EQ(StoredText(QStringLiteral("Scan Save As Dialog"), QStringLiteral("Extension")), QStringLiteral("jpg"));
    EXPECT_EQ(StoredText(QStringLiteral("Scan Save As Dialog"), QStringLiteral("Folder")), m_scans);
    // Counted from 1 in the settings: the type chosen above as index 1 is stored as 2.
    EXPECT_EQ(StoredNumber(QStringLiteral("Scan Save As Dialog"), QStringLiteral("Filter Index")), 2);
    EXPECT_TRUE(answers.mainMinimised);
    EXPECT_TRUE(m_main.isMaximized());
}
