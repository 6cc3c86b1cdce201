/*
 * Keeps a document's path, title and attached views, and passes changes on to them. Frames are not
 * stored but derived from the views, so attaching or detaching a view is enough to change which
 * frames get retitled, activated or closed. Closing destroys the frames first, then empties the
 * document, takes it off its template's list and schedules its deletion.
 */
#include "Document.h"

#include "ChildFrame.h"
#include "DocTemplate.h"
#include "View.h"

#include <QFileInfo>

#include <algorithm>

namespace platform::framework {

Document::Document() = default;

Document::~Document()
{
    // Views may outlive the document, so their pointers to it are cleared here.
    for (View* v : m_views)
        v->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void Document::SetPathName(const QString& path, bool addToRecentFiles)
{
    // With /work as the current directory, "docs/a.txt" is stored as "/work/docs/a.txt" and gives
    // the title "a.txt"; an empty path empties both.
    m_strPathName = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(m_strPathName).fileName());
    if (addToRecentFiles && m_pDocTemplate)
        m_pDocTemplate->AddToRecentFiles(m_strPathName);
}

void Document::SetTitle(const QString& title)
{
    m_strTitle = title;
    for (ChildFrame* f : Frames())
        f->OnUpdateFrameTitle();
}

void Document::AddView(View* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void Document::RemoveView(View* view)
{
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

std::vector<ChildFrame*> Document::Frames() const
{
    std::vector<ChildFrame*> frames;
    for (View* v : m_views) {
        ChildFrame* f = v->GetParentFrame();
        // Several views in one frame yield that frame once, at the position of its first view.
        if (f && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    }
    return frames;
}

void Document::ActivateFirstFrame()
{
    const auto frames = Frames();
    if (!frames.empty())
        frames.front()->ActivateFrame();
}

void Document::UpdateAllViews(View* pSender, LPARAM lHint, Object* pHint)
{
    // A copy: a view may close while it handles the hint.
    const std::vector<View*> views = m_views;
    for (View* v : views) {
        // The pointer is looked up before it is used, because an earlier view's handler may have
        // detached this one. Views attached during the loop are not told in this round.
        if (v != pSender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(pSender, lHint, pHint);
    }
}

bool Document::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    m_bModified = false;
    return true;
}

bool Document::OnOpenDocument(const QString& path)
{
    DeleteContents();
    m_bModified = false;
    // This base version reads nothing and merely requires that the file exists; the old contents
    // are gone even when it returns false.
    return QFileInfo::exists(path);
}

bool Document::CanCloseFrame(ChildFrame* frame)
{
    // Only the last frame of a document asks whether the document may go.
    for (ChildFrame* f : Frames())
        if (f != frame)
            return true;
    return SaveModified();
}

void Document::OnCloseDocument()
{
    if (m_bClosing)
        return;
    // Set before the frames go, so that a call coming back here while they are destroyed returns
    // at once.
    m_bClosing = true;
    for (ChildFrame* f : Frames())
        f->DestroyFrame();
    DeleteContents();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    // Deletion is deferred because callers further up the stack may still be using the document.
    if (m_bAutoDelete)
        deleteLater();
}

bool Document::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    return DispatchOwn(id, code, pUI);
}

}  // namespace platform::framework
