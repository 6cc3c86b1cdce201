#pragma once

#include "document/DocSelection.h"

#include <cstdint>

class CKesDoc;

// The document's selection kept aside while a print puts its print range in its place, and
// put back when the print ends. The copy reports to nobody; it remembers the owner, so that
// the selection put back reports to the same document.
class CSavedSelection {
public:
    void Save(const CDocSelection& selection);
    // Makes the saved copy `doc`'s selection again, with its current position.
    void Restore(CKesDoc* doc) const;

private:
    CDocSelection m_selection;     // the ranges, and the owner they reported to
    std::int32_t m_nCurrent = -1;  // the current position then
};

// The records a print of the selection covers, as the range question counts them: the
// selected ones, else the current one.
int PrintSelectedCount(const CDocSelection& selection);
