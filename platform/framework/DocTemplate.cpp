/*
 * Makes documents with their frames and views from three factories and keeps a list of the open
 * ones. Opening has a fixed order: the document is made and listed, it initialises or loads
 * itself, a frame with a view is attached, and then the view gets its first update and the frames
 * their titles. The list holds plain pointers, which documents remove on closing or destruction,
 * so the loops that end documents walk a copy of it.
 */
#include "DocTemplate.h"

#include "Application.h"
#include "ChildFrame.h"
#include "Document.h"
#include "MainFrame.h"
#include "ResourceManager.h"
#include "View.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

#include <algorithm>

namespace platform::framework {

DocTemplate::DocTemplate(unsigned resourceId, DocumentFactory doc, FrameFactory frame, ViewFactory view)
    : m_nResourceId(resourceId), m_makeDocument(std::move(doc)), m_makeFrame(std::move(frame)), m_makeView(std::move(view))
{
}

DocTemplate::~DocTemplate()
{
    // Documents still open when the template goes (the program ends without closing them)
    // go with it.
    const std::vector<Document*> docs = m_docs;
    m_docs.clear();
    for (Document* d : docs) {
        // With the back pointer cleared, the document's destructor does not call RemoveDocument on
        // a template that is being destroyed.
        d->m_pDocTemplate = nullptr;
        delete d;
    }
}

QString DocTemplate::GetDocString(DocStringIndex index) const
{
    const QStringList parts = ResourceManager::Instance().String(m_nResourceId).split('\n');
    // For "A\nB", index 1 gives "B" and index 3 gives an empty string instead of reading past the
    // list.
    return index < parts.size() ? parts.at(index) : QString();
}

QString DocTemplate::ComparablePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A file that does not exist has no canonical path, so its absolute path is cleaned instead:
    // "a/../b.txt" under /work becomes "/work/b.txt".
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

Document* DocTemplate::FindOpenDocument(const QString& path) const
{
    const QString wanted = ComparablePath(path);
    if (wanted.isEmpty())
        return nullptr;
    // A document that has begun closing may still be listed but must not be handed out again. New
    // documents have an empty path, which cannot equal the non-empty one wanted.
    for (Document* d : m_docs)
        if (!d->IsClosing() && ComparablePath(d->GetPathName()) == wanted)
            return d;
    return nullptr;
}

void DocTemplate::AddDocument(Document* doc)
{
    if (std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end())
        return;
    m_docs.push_back(doc);
    doc->m_pDocTemplate = this;
}

void DocTemplate::RemoveDocument(Document* doc)
{
    const auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (it != m_docs.end())
        m_docs.erase(it);
}

void DocTemplate::AddToRecentFiles(const QString& path) const
{
    if (m_addToRecentFiles && !path.isEmpty())
        m_addToRecentFiles(path);
}

ChildFrame* DocTemplate::CreateNewFrame(Document* doc)
{
    ChildFrame* frame = m_makeFrame ? m_makeFrame() : new ChildFrame;
    frame->m_pTemplate = this;
    View* view = m_makeView ? m_makeView() : new View;
    frame->setWidget(view);
    doc->AddView(view);
    frame->SetActiveView(view);
    auto* app = Application::Current();
    if (MainFrame* main = app ? app->GetMainFrame() : nullptr)
        main->MdiArea()->addSubWindow(frame);
    return frame;
}

void DocTemplate::InitialUpdateFrame(ChildFrame* frame, Document* doc, bool makeVisible)
{
    if (View* view = frame->GetActiveView())
        view->OnInitialUpdate();
    frame->OnUpdateFrameTitle();
    if (makeVisible)
        frame->ActivateFrame();
    for (ChildFrame* f : doc->Frames())
        f->OnUpdateFrameTitle();
}

Document* DocTemplate::OpenDocumentFile(const QString& path, bool makeVisible)
{
    Document* doc = m_makeDocument ? m_makeDocument() : new Document;
    // Listed before it loads, so that the document's own open and new handlers can already reach
    // the template.
    AddDocument(doc);
    bool ok = false;
    if (path.isEmpty()) {
        ok = doc->OnNewDocument();
        if (ok && doc->GetTitle().isEmpty())
            doc->SetTitle(GetDocString(docName).isEmpty() ? QStringLiteral("Untitled") : GetDocString(docName));
    } else {
        ok = doc->OnOpenDocument(path);
        // The path is set after success, so a refused file does not enter the recent-file list.
        if (ok)
            doc->SetPathName(path);
    }
    if (!ok) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    ChildFrame* frame = CreateNewFrame(doc);
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void DocTemplate::CloseAllDocuments(bool endSession)
{
    const std::vector<Document*> docs = m_docs;
    for (Document* d : docs)
        d->OnCloseDocument();
}

}  // namespace platform::framework
