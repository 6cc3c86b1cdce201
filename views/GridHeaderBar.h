#pragma once

#include "GridFieldCombo.h"
#include "HeaderBar.h"

#include <functional>

class CKesDoc;

// The column header of the grid frame: field labels and lookups from the active document's
// main set, column changes and sort requests handed to the frame.
class CGridHeaderBar : public CHeaderBar {
    Q_OBJECT
public:
    explicit CGridHeaderBar(QWidget* parent = nullptr);

    void OnColumnsChanged(int first, int last) override;
    void OnSortRequest(int column) override;
    // The label of that column of the main set; empty without a document or out of range.
    QString GetFieldLabel(int field) const override;
    int FindField(const QString& label) const override;
    // The labels of the visible fields from field 1 on, in field order.
    void GetFieldLabels(QStringList& labels) const override;

    // The document of the frame the header sits in; null when none.
    CKesDoc* GetActiveDocument() const;

    std::function<void(int first, int last)> m_onColumnsChanged;  // the frame's handler
    std::function<void(int column)> m_onSortRequest;              // the frame's handler
};
