#pragma once

#include "CommandTarget.h"

#include <QObject>
#include <QString>

#include <vector>

namespace platform::framework {

class ChildFrame;
class DocTemplate;
class Object;
class View;

// A document: the data behind one or more views. It lives from its template's open or new
// command until OnCloseDocument, which closes its frames and deletes it once the event loop
// is back at the top.
class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    Document();
    ~Document() override;

    const QString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& path, bool addToRecentFiles = true);
    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);  // also retitles the frames
    DocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    const std::vector<View*>& Views() const { return m_views; }
    void AddView(View* view);
    void RemoveView(View* view);
    std::vector<ChildFrame*> Frames() const;  // the frames of its views, each once
    void ActivateFirstFrame();                // brings its first frame to the front

    // Hands a hint to every view but the sender.
    void UpdateAllViews(View* pSender, LPARAM lHint = 0, Object* pHint = nullptr);

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual void OnCloseDocument();    // closes every frame and deletes the document
    virtual void DeleteContents() {}
    virtual bool SaveModified() { return true; }  // false keeps the document open
    virtual bool CanCloseFrame(ChildFrame* frame);
    virtual void PreCloseFrame(ChildFrame* frame) {}

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsClosing() const { return m_bClosing; }

    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

    bool m_bAutoDelete = true;  // OnCloseDocument deletes the object

private:
    friend class DocTemplate;

    QString m_strPathName;                // full path of its file, empty for a new one
    QString m_strTitle;                   // shown in frame titles
    DocTemplate* m_pDocTemplate = nullptr;  // the template that made it
    std::vector<View*> m_views;           // attached views, in attaching order
    bool m_bModified = false;
    bool m_bClosing = false;              // OnCloseDocument has begun
};

}  // namespace platform::framework
