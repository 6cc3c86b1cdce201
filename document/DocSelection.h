#pragma once

#include "RangeSet.h"

class CKesDoc;

// The selection of a collection window: positions in the document's visible list. Every
// change is reported to the owner as HINT_SELECTION_CHANGED (first..last positions); without
// an owner nothing is reported. It counts as empty unless the active window of the main frame
// is a thumbnail or grid view, so that commands then act on the current record alone.
class CDocSelection : public CRangeSet {
public:
    explicit CDocSelection(CKesDoc* owner = nullptr) : m_pOwner(owner) {}
    ~CDocSelection() override;

    int Count() const override;
    // Clamped to the last position of the owner's list (-1 for an empty one), then shown in
    // the status bar unless a long operation uses it.
    void SetCurrent(std::int32_t i) override;
    void OnRangeChanged(std::int32_t a, std::int32_t b) override;

    CKesDoc* m_pOwner = nullptr;  // the document told of changes; null: nobody
};
