#pragma once

#include "platform/framework/Dialog.h"

#include <memory>

class CCollectionDatabase;
class CKesSet;
class CMavEngine;
class CMavListBox;
class CRecordIDList;

// The card dialog (template 210): edits a card engine's settings for a list of records and,
// standalone, makes the card. Embedded (the web export's card page) it offers no way to write
// a card and shows the card path the site will use.
class CMavDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 210;

    // Opens a record set on the collection and shows the dialog modally; IDCANCEL, showing
    // nothing, when the record set does not open. `cardPath` (embedded use) is the card the
    // site generator writes; the engine's own output path is then left alone.
    static int Run(CMavEngine& engine, CCollectionDatabase* pDatabase, CRecordIDList& list, bool standalone,
                   const QString& cardPath = QString(), QWidget* parent = nullptr);

    // The dialog on an open record set (not owned).
    CMavDlg(CMavEngine& engine, CKesSet& set, CRecordIDList& list, bool standalone, const QString& cardPath = QString(),
            QWidget* parent = nullptr);
    ~CMavDlg() override;

    // The output path with its two counter digits replaced by the counter's first two
    // characters, by the digit rule of the card engine's counter.
    static QString ApplyCounterToPath(const QString& path, const QString& counter);
    // Free space in KB of the file system that holds `path` (or would hold it); 0 when unknown.
    static qint64 FreeSpaceKB(const QString& path);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;      // makes the card without a size limit; the dialog stays open
    void OnCancel() override;  // keeps the edited values in the engine

    void OnEstimate();
    void OnMakeFitted();
    CMavListBox* RecordList() const { return m_pList; }
    int m_nEstimateKB = 0;     // the last estimate, 0 none

protected:
    // The card's sub-dialogs; each answers its result.
    virtual int RunMediaDialog();
    virtual int RunTextDialog();
    virtual int RunImageDialog();

private:
    bool AskToPrepare();
    void OnCaptionChanged();
    QString ShownPath() const;

    CMavEngine& m_engine;
    CKesSet& m_set;
    CRecordIDList& m_list;
    bool m_bStandalone;
    QString m_strCardPath;     // embedded: the site's card
    CMavListBox* m_pList = nullptr;
};
