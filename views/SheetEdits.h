#pragma once

#include "app/EditCtrl.h"

#include <QPlainTextEdit>

class CRecView;

// A value box of an Info Sheet row. Enter, Up, Down, Page Up and Page Down move among the rows
// (CRecView::NavigateFields, once per repeat of the key); other keys edit as usual.
class CSheetFieldEdit : public CEditCtrl {
    Q_OBJECT
public:
    explicit CSheetFieldEdit(CRecView* form, QWidget* parent = nullptr);

protected:
    bool OnKeyDown(QKeyEvent* event) override;

private:
    CRecView* m_pForm;
};

// The keyword entry of an Info Sheet: releasing Enter attaches the typed keyword.
class CKeywordEntryEdit : public CEditCtrl {
    Q_OBJECT
public:
    explicit CKeywordEntryEdit(CRecView* form, QWidget* parent = nullptr);

protected:
    bool OnKeyDown(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    CRecView* m_pForm;
};

// The first long text of an Info Sheet: many lines, no length limit, read-only in
// EDIT_NOTYPING. The text is counted in characters, never in bytes.
class CLongTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CLongTextEdit(QWidget* parent = nullptr);

    void SetEditMode(int mode);  // EDIT_NOTYPING: read-only, else free typing
    int m_nEditMode = EDIT_ANY;
    bool IsModified() const;
    void SetModified(bool modified);
};
