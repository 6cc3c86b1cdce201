#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace platform::framework {

class ChildFrame;
class Document;
class View;

// Pairs a document class with a frame and a view class under one resource id: the id names
// the frame's menu and accelerators in the language bundle and the string that describes the
// document type.
class DocTemplate {
public:
    using DocumentFactory = std::function<Document*()>;
    using FrameFactory = std::function<ChildFrame*()>;
    using ViewFactory = std::function<View*()>;

    DocTemplate(unsigned resourceId, DocumentFactory doc, FrameFactory frame, ViewFactory view);
    virtual ~DocTemplate();
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    unsigned ResourceId() const { return m_nResourceId; }

    // Parts of the description string (the string with the template's id, "\n"-separated).
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    QString GetDocString(DocStringIndex index) const;

    // Opens a file (an empty path makes a new document) in a new document with its first
    // frame. Null when the document refused; nothing of it stays.
    virtual Document* OpenDocumentFile(const QString& path, bool makeVisible = true);
    // A new frame with a new view on an existing document (a further window of it).
    ChildFrame* CreateNewFrame(Document* doc);
    void InitialUpdateFrame(ChildFrame* frame, Document* doc, bool makeVisible = true);

    Document* FindOpenDocument(const QString& path) const;  // same file, or null
    const std::vector<Document*>& Documents() const { return m_docs; }
    void AddDocument(Document* doc);
    void RemoveDocument(Document* doc);
    void CloseAllDocuments(bool endSession);

    // Where opened files are remembered (the recent-file list); set by the application.
    std::function<void(const QString&)> m_addToRecentFiles;
    void AddToRecentFiles(const QString& path) const;

    // Normalised form of a path for comparing documents' files.
    static QString ComparablePath(const QString& path);

private:
    unsigned m_nResourceId;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<Document*> m_docs;  // open documents of this template, in opening order
};

}  // namespace platform::framework
