/*
 * Runs the main window: it routes band, tiling and view commands, places the frame on the screen,
 * shows progress and takes in dropped files. The constructor only registers handlers; OnCreate
 * then makes the bands, and InitialShowWindow sizes and shows the frame. Tiling goes from the
 * application's view lists through FramesOf to a function that computes cells and on to
 * PlaceWindows. File drops are queued and handled after the drag has ended. OnClose asks each
 * document first and stores the layout and the list of open collections only when none refuses.
 */
#include "MainFrm.h"

#include "CoolBar.h"
#include "KesApp.h"
#include "KesMessages.h"
#include "ProgressStatusBar.h"
#include "WindowPlacement.h"

#include "document/KesDoc.h"
#include "document/RecordDrag.h"
#include "media/Twain.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"

#include <QAction>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QToolBar>
#include <QUrl>

#include <list>

using namespace platform::framework;

CMainFrame::CMainFrame()
    : m_pStatusBar(new CProgressStatusBar(this)), m_pCoolBar(std::make_unique<CKesCoolBar>(this)), m_pTwain(std::make_unique<CTwain>())
{
    setObjectName(QString::fromLatin1(KES_MAIN_WINDOW_CLASS));
    m_strTitle = theApp.m_strAppTitle;
    setStatusBar(m_pStatusBar);
    m_pStatusBar->SetMessage(LoadKesString(AFX_IDS_IDLEMESSAGE));
    setAcceptDrops(true);
    resize(1024, 720);

    auto bandToggle = [this](unsigned id) { m_pCoolBar->ShowBand(id, 2); };
    OnCommand(27967, [bandToggle] { bandToggle(27967); });
    OnCommandRange(27969, 27974, bandToggle);
    OnCommandRange(ID_BAND_SHOW_ALL, ID_BAND_HIDE_ALL, bandToggle);
    auto bandCheck = [this](CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_pCoolBar->IsBandVisible(ui.m_nID) ? 1 : 0);
    };
    OnUpdateCommand(27967, bandCheck);
    OnUpdateCommandRange(27969, 27974, bandCheck);
    // Show-all and hide-all share the toggle handler but stand for no single band, so they are
    // enabled without a check mark.
    OnUpdateCommandRange(ID_BAND_SHOW_ALL, ID_BAND_HIDE_ALL, [](CmdUI& ui) { ui.Enable(true); });

    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // frame is not shown, and the toggle and check mark would then be wrong.
    OnCommand(ID_VIEW_STATUS_BAR, [this] { m_pStatusBar->setVisible(m_pStatusBar->isHidden()); });
    OnUpdateCommand(ID_VIEW_STATUS_BAR, [this](CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_pStatusBar->isHidden() ? 0 : 1);
    });

    OnCommand(ID_TILE_FULL_VIEWS, [this] { OnTileFullViews(); });
    OnUpdateCommand(ID_TILE_FULL_VIEWS, [](CmdUI& ui) { ui.Enable(theApp.m_fullViews.size() > 1); });
    OnCommand(ID_TILE_SIDE_BY_SIDE, [this] { OnTileSideBySide(); });
    OnCommand(ID_TILE_STACKED, [this] { OnTileStacked(); });
    // Grid and full windows are tiled together, so one of each is enough; with fewer than two the
    // tile functions return no cells.
    auto tileEnable = [](CmdUI& ui) { ui.Enable(theApp.m_fullViews.size() + theApp.m_gridViews.size() > 1); };
    OnUpdateCommand(ID_TILE_SIDE_BY_SIDE, tileEnable);
    OnUpdateCommand(ID_TILE_STACKED, tileEnable);

    // The view commands belong to the document; the frame only checks the button of the
    // active view's kind.
    OnUpdateCommandRange(ID_VIEW_THUMBS, ID_VIEW_FULL, [this](CmdUI& ui) {
        ui.Enable(true);
        // An action that sits on no tool bar is only enabled; its check state is left alone.
        bool onToolBar = false;
        if (ui.m_pAction)
            for (QObject* o : ui.m_pAction->associatedObjects())
                onToolBar = onToolBar || qobject_cast<QToolBar*>(o) != nullptr;
        if (!onToolBar)
            return;
        ChildFrame* frame = MDIGetActive();
        // A minimized frame counts as having no active view, which leaves all the view buttons
        // unchecked.
        QWidget* view = frame && !frame->isMinimized() ? frame->GetActiveView() : nullptr;
        // The order must follow the command numbers from ID_VIEW_THUMBS to ID_VIEW_FULL, since the
        // distance from the first is the index: ID_VIEW_THUMBS itself gives 0 and picks
        // m_thumbViews. A command added to the range needs its list at the same place, or the
        // index runs past the end.
        const std::list<QWidget*>* lists[] = {&theApp.m_thumbViews, &theApp.m_gridViews, &theApp.m_infoSheetViews,
                                              &theApp.m_keywordViews, &theApp.m_fullViews};
        const auto* list = lists[ui.m_nID - ID_VIEW_THUMBS];
        ui.SetCheck(view && std::find(list->begin(), list->end(), view) != list->end() ? 1 : 0);
    });

    OnCommand(ID_WEB_SITE, [this] { OnWebSite(); });

    OnMessage(WM_KES_OPEN_REQUEST, [this](WPARAM, LPARAM) -> LRESULT {
        OnOpenRequest();
        return 0;
    });
}

// Defined here, where CKesCoolBar and CTwain are complete types, which the unique_ptr members need
// to delete them.
CMainFrame::~CMainFrame() = default;

// The first-run test reads the same entry with two defaults. Only a missing entry gives back both
// -1 and -2; a stored -1 fails the second read.
bool CMainFrame::OnCreate()
{
    // A first run (no stored layout) hides the image, edit and adjustment bands.
    const bool firstRun = theApp.GetProfileInt(QStringLiteral("Toolbar"), QStringLiteral("Band0_Visible"), -1) == -1 &&
                          theApp.GetProfileInt(QStringLiteral("Toolbar"), QStringLiteral("Band0_Visible"), -2) == -2;
    if (!m_pCoolBar->Create()) {
        MessageBox(nullptr, QStringLiteral("Failed to create toolbar. The tool band pictures could not be made."),
                   m_strTitle, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (firstRun) {
        for (unsigned id : {27972u, 27969u, 27974u})
            m_pCoolBar->ShowBand(id, 0);
    }
    UpdateClientBackground();
    return true;
}

// Takes the colours from the application as they are now, so after a change of settings they must
// be set before this is called.
void CMainFrame::UpdateClientBackground()
{
    if (QMdiArea* area = MdiArea()) {
        area->setBackground(theApp.m_bDarkBackground ? theApp.m_crGrey[4] : theApp.m_crBackground);
        area->viewport()->update();
    }
}

// Grows with the thumbnail size, with 96 as the least that counts. A size of 120 gives 512 by 444;
// 64 is treated as 96 and gives 416 by 372.
QSize CMainFrame::MinimumTrackingSize(int thumbSize)
{
    const int a = std::max(thumbSize, 96);
    return QSize(4 * a + 32, 3 * a + 84);
}

// The screen less 64 on each side, then shifted by 32 right and down. A screen of 1024 by 768 at
// the origin gives 896 by 640 at (96, 96), with 32 left free at the right and bottom.
QRect CMainFrame::DefaultRect(const QRect& screen)
{
    return screen.adjusted(64, 64, -64, -64).translated(32, 32);
}

// Enlarges first and moves afterwards, because enlarging can push the left or top edge off the
// screen. With a minimum width of 416, a window at left 100 and 300 wide keeps its right edge at
// 399 and gets left -16; the move then brings it to 0.
QRect CMainFrame::FitToScreen(const QRect& stored, const QRect& screen, const QSize& minimum)
{
    QRect r = stored;
    // Too small: widen leftwards and upwards.
    if (r.width() < minimum.width())
        r.setLeft(r.right() + 1 - minimum.width());
    if (r.height() < minimum.height())
        r.setTop(r.bottom() + 1 - minimum.height());
    if (screen.contains(r.topLeft()) && screen.contains(r.bottomRight()))
        return r;
    // Larger than the screen: the default rectangle; else moved back onto it.
    if (r.width() > screen.width() || r.height() > screen.height())
        return DefaultRect(screen);
    // The window is no larger than the screen here, so the upper bound of each clamp is not below
    // the lower one, as std::clamp requires. On a screen 1024 wide, a window 800 wide at left 500
    // moves to 224.
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() + 1 - r.height()));
    return r;
}

void CMainFrame::InitialShowWindow(int cmdShow)
{
    OnUpdateFrameTitle();
    // Must come before the stored position is read, as FitToScreen is given minimumSize().
    setMinimumSize(MinimumTrackingSize(KesApp().m_nThumbSize));
    // Only the primary screen is considered, so a position stored on another screen is brought
    // back onto this one. Without a screen, a fixed 1024 by 768 stands in.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->availableGeometry() : QRect(0, 0, 1024, 768);

    WindowPlacement wp;
    int show = cmdShow;
    QRect normal;
    if (ReadWindowPlacement(QStringLiteral("Settings"), QStringLiteral("WindowPos"), &wp)) {
        const auto& n = wp.rcNormalPosition;
        // The stored right and bottom edges lie one past the last pixel, so plain differences give
        // width and height.
        normal = FitToScreen(QRect(n.left, n.top, n.right - n.left, n.bottom - n.top), screen, minimumSize());
        // The stored show command holds when the program was started normally.
        if (cmdShow == 0 || cmdShow == static_cast<int>(SW_SHOWNORMAL))
            show = static_cast<int>(wp.showCmd);
    } else {
        normal = DefaultRect(screen);
    }
    // The normal rectangle is set before the window is maximized or minimized, so that restoring
    // it later returns to this place.
    setGeometry(normal);
    switch (show) {
    case SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

// On success, remaximize tells whether the view's frame was maximized before the preview, and the
// caller hands it to RemaximizeAfterPreview. Every failure leaves it false, so nothing is
// maximized then.
bool CKesApp::RunPrintPreview(View* view, bool& remaximize)
{
    remaximize = false;
    ChildFrame* frame = view ? view->GetParentFrame() : nullptr;
    if (!m_pMainWnd || !frame)
        return false;
    remaximize = frame->isMaximized();
    if (!view->PrintPreview()) {
        remaximize = false;
        MessageBoxId(IDS_COMMAND_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CKesApp::RemaximizeAfterPreview(View* view, bool& remaximize)
{
    if (!remaximize)
        return;
    // Cleared at once, so a second call does nothing. The maximizing is queued until control is
    // back in the event loop, and Qt drops it if the frame is destroyed before that.
    remaximize = false;
    if (ChildFrame* frame = view->GetParentFrame())
        QMetaObject::invokeMethod(frame, &QWidget::showMaximized, Qt::QueuedConnection);
}

// The message itself carries no file name: the path is read from the profile entry, which must be
// written before the message is sent.
void CMainFrame::OnOpenRequest()
{
    theApp.OnOpenRequest(theApp.GetProfileString(QStringLiteral("LastRun"), QStringLiteral("OpenFileRequest")));
}

// ---- progress -------------------------------------------------------------------------------

bool CMainFrame::IsProgressShown() const
{
    return m_pStatusBar->IsProgressShown();
}

// A negative number means not known. With current -1 and total 40 the counter shows the total
// alone, with 7 and -1 the padded 7 alone, with 7 and 40 both, and with two negatives nothing.
void CMainFrame::SetProgress(long current, long total, bool show, const QString& text)
{
    QString counter;
    if (current < 0 && total >= 0)
        counter = FormatString(IDS_PROGRESS_TOTAL, total);
    else if (current >= 0 && total < 0)
        counter = QString::asprintf("%6ld", current);
    else if (current >= 0 && total >= 0)
        counter = FormatString(IDS_PROGRESS_OF_TOTAL, current, total);

    // Asked before SetProgressState changes the answer: the message is cleared when progress
    // starts, goes on or ends, and the idle text returns only on hiding.
    if (m_pStatusBar->IsProgressShown() || show)
        m_pStatusBar->SetMessage(QString());
    m_pStatusBar->SetProgressState(show, total, current, text);
    if (!show)
        m_pStatusBar->SetMessage(LoadKesString(AFX_IDS_IDLEMESSAGE));
    m_pStatusBar->SetCounterText(counter);
    // Painted at once, since the work that reports progress may not return to the event loop for a
    // while.
    m_pStatusBar->repaint();
}

// ---- windows --------------------------------------------------------------------------------

bool CMainFrame::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    // Only a session with its source enabled takes events; otherwise this costs one test.
    return m_pTwain->ProcessMessage(receiver, event);
}

// Climbs from the widget itself to the MDI window around it and restores that; a widget outside
// any MDI window is left alone.
void CMainFrame::RestoreChild(QWidget* child)
{
    for (QWidget* w = child; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->showNormal();
            return;
        }
    }
}

// Adds a row where the cells are narrower than high, else a column, until all windows fit. Five
// windows in 1000 by 600 go from 1 column and 1 row to 2 by 1, 2 by 2 and 3 by 2, with cells of
// 333 by 300; the fifth sits at (333, 300) and the sixth cell stays empty. The pixels lost in the
// division are left free at the right and bottom.
std::vector<QRect> CMainFrame::TileGrid(int count, const QRect& client)
{
    if (count <= 1 || client.isEmpty())
        return {};
    int columns = 1, rows = 1;
    while (columns * rows < count) {
        if (client.width() / columns < client.height() / rows)
            ++rows;
        else
            ++columns;
    }
    const int w = client.width() / columns, h = client.height() / rows;
    std::vector<QRect> cells;
    for (int i = 0; i < count; ++i)
        cells.emplace_back(client.left() + (i % columns) * w, client.top() + (i / columns) * h, w, h);
    return cells;
}

// Full-height strips of equal width. Three windows in 1000 start at 0, 333 and 666 from the left
// edge, and the last pixel column stays free.
std::vector<QRect> CMainFrame::TileSideBySide(int count, const QRect& client)
{
    if (count <= 1 || client.isEmpty())
        return {};
    const int w = client.width() / count;
    std::vector<QRect> cells;
    for (int i = 0; i < count; ++i)
        cells.emplace_back(client.left() + i * w, client.top(), w, client.height());
    return cells;
}

std::vector<QRect> CMainFrame::TileStacked(int count, const QRect& client)
{
    if (count <= 1 || client.isEmpty())
        return {};
    const int h = client.height() / count;
    std::vector<QRect> cells;
    for (int i = 0; i < count; ++i)
        cells.emplace_back(client.left(), client.top() + i * h, client.width(), h);
    return cells;
}

// Finds the MDI window around each view and keeps the order of the list, which decides the cell
// each window gets. Views outside any MDI window are skipped.
std::vector<QWidget*> CMainFrame::FramesOf(const std::list<QWidget*>& views) const
{
    std::vector<QWidget*> frames;
    for (QWidget* v : views) {
        for (QWidget* w = v; w; w = w->parentWidget()) {
            if (qobject_cast<QMdiSubWindow*>(w)) {
                frames.push_back(w);
                break;
            }
        }
    }
    return frames;
}

void CMainFrame::PlaceWindows(const std::vector<QWidget*>& windows, const std::vector<QRect>& cells)
{
    // A maximized active window is restored first, or it would go on covering the area the others
    // are laid out in.
    if (QMdiSubWindow* active = MdiArea()->activeSubWindow(); active && active->isMaximized())
        active->showNormal();
    for (std::size_t i = 0; i < windows.size() && i < cells.size(); ++i) {
        // Restored before the geometry is set, so that the cell is applied to a normal window and
        // not to a minimized or maximized one.
        windows[i]->showNormal();
        windows[i]->setGeometry(cells[i]);
        windows[i]->raise();
    }
}

void CMainFrame::OnTileFullViews()
{
    const auto frames = FramesOf(theApp.m_fullViews);
    PlaceWindows(frames, TileGrid(static_cast<int>(frames.size()), MdiArea()->viewport()->rect()));
}

void CMainFrame::OnTileSideBySide()
{
    // Grid windows take the first cells and full views follow. OnTileStacked uses the same order.
    auto frames = FramesOf(theApp.m_gridViews);
    const auto full = FramesOf(theApp.m_fullViews);
    frames.insert(frames.end(), full.begin(), full.end());
    PlaceWindows(frames, TileSideBySide(static_cast<int>(frames.size()), MdiArea()->viewport()->rect()));
}

void CMainFrame::OnTileStacked()
{
    auto frames = FramesOf(theApp.m_gridViews);
    const auto full = FramesOf(theApp.m_fullViews);
    frames.insert(frames.end(), full.begin(), full.end());
    PlaceWindows(frames, TileStacked(static_cast<int>(frames.size()), MdiArea()->viewport()->rect()));
}

// ---- dropped files --------------------------------------------------------------------------

void CMainFrame::SplitDroppedFiles(const QStringList& names, QStringList& collections, QStringList& files)
{
    for (const QString& name : names) {
        // At least one character must stand before the extension: "a.KES" is a collection, while a
        // bare ".kes" goes with the files.
        if (name.size() >= 5 && name.endsWith(QStringLiteral(".kes"), Qt::CaseInsensitive))
            collections << name;
        else
            files << name;
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Record drags are judged by IsOwnRecordDrag alone. URLs count only for other drags, so
    // records that also carry URLs are not taken for files.
    if (IsRecordDrag(event->mimeData()) ? IsOwnRecordDrag(event->mimeData()) : event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    // Records are taken only on the background; tool bars, the status bar and windows that
    // take no records leave them where they are.
    if (IsRecordDrag(event->mimeData()) && !IsMainWindowBackground(childAt(event->position().toPoint())))
        event->ignore();
    else
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (IsRecordDrag(event->mimeData())) {
        // Null when no document is the source of a drag. The background is tested again as in
        // dragMoveEvent, because the decision belongs to the place of the drop itself.
        CKesDoc* source = g_dragSourceDoc;
        if (source && IsOwnRecordDrag(event->mimeData()) && IsMainWindowBackground(childAt(event->position().toPoint()))) {
            event->acceptProposedAction();
            source->EndDragOut();
        } else {
            event->ignore();
        }
        return;
    }
    // The paths are copied out now and captured by value, as the event no longer exists when the
    // queued call runs. URLs that are not local files are skipped.
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    event->acceptProposedAction();
    // The drop is released first: opening collections and adding files run dialogs of their
    // own, which must not hold the dragging program waiting.
    QMetaObject::invokeMethod(this, [this, names] { OnDropFiles(names); }, Qt::QueuedConnection);
}

void CMainFrame::OnDropFiles(const QStringList& names)
{
    raise();
    activateWindow();
    if (theApp.IsBusy()) {
        Beep();
        return;
    }
    QStringList collections, files;
    // Collections are opened before files are added, so files from the same drop can go into a
    // collection that came with them.
    SplitDroppedFiles(names, collections, files);
    bool opened = false;
    for (const QString& path : collections)
        opened = theApp.OpenDocumentFile(path) != nullptr || opened;
    // The open dialog is offered only when no collection is there to work with. This also happens
    // when just collections were dropped and none of them opened.
    if (!opened && !MDIGetActive() && theApp.OpenDocuments().empty())
        RouteCommand(ID_FILE_OPEN);
    if (files.isEmpty())
        return;
    // The active window's document comes first, else the first open collection. Both are looked up
    // after the opening above, which may have changed them.
    ChildFrame* active = MDIGetActive();
    Document* target = active ? active->GetActiveDocument() : nullptr;
    if (!target && !theApp.m_docList.empty())
        target = theApp.m_docList.front();
    auto* collection = dynamic_cast<CKesDoc*>(target);
    if (!collection)
        return;  // no collection to add to (the open dialog was cancelled)
    collection->AddFiles(&files);
}

// ---- web site -------------------------------------------------------------------------------

void CMainFrame::OnWebSite()
{
    // An empty or malformed address from the string table ends in the same message as a failed
    // open.
    const QUrl address(LoadKesString(IDS_WEB_SITE_ADDRESS));
    if (!address.isValid() || address.isEmpty() || !QDesktopServices::openUrl(address))
        MessageBoxId(IDS_WEB_SITE_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

// ---- bands and closing ----------------------------------------------------------------------

QMenu* CMainFrame::createPopupMenu()
{
    // QMainWindow calls this for a right click on its tool bars and takes ownership of the
    // returned menu.
    return m_pCoolBar->CreateContextMenu(this);
}

bool CMainFrame::OnClose()
{
    if (theApp.IsBusy()) {
        Beep();
        return false;
    }
    // Set before the documents are asked, so it already holds while their save dialogs run, and
    // taken back when one of them refuses. Documents saved before the refusal stay saved.
    theApp.m_bClosing = true;
    for (Document* doc : theApp.OpenDocuments()) {
        if (!doc->SaveModified()) {
            theApp.m_bClosing = false;
            return false;
        }
    }
    // The close goes ahead: only now is the run recorded as ended cleanly.
    WindowPlacement wp = GetWindowPlacement(this);
    wp.flags = isMaximized() ? 2 : 0;
    WriteWindowPlacement(QStringLiteral("Settings"), QStringLiteral("WindowPos"), &wp);
    m_pCoolBar->SaveLayout();
    // Reads the paths from m_docList, so it has to run while the collections are still open,
    // before the base class goes on with the close.
    theApp.SaveOpenCollections();
    return MainFrame::OnClose();
}
