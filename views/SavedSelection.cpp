/*
 * Keeps a copy of a document's selection and puts it back later, and counts the records a print of
 * a selection covers.
 */
#include "SavedSelection.h"

#include "document/KesDoc.h"

void CSavedSelection::Save(const CDocSelection& selection)
{
    m_selection.m_pOwner = nullptr;  // the copy reports to nobody
    m_selection.Copy(selection);
    m_selection.m_pOwner = selection.m_pOwner;
    m_nCurrent = selection.m_nCurrent;
}

void CSavedSelection::Restore(CKesDoc* doc) const
{
    doc->m_selection.Copy(m_selection);
    // A selection saved without an owner reports to `doc` instead.
    doc->m_selection.m_pOwner = m_selection.m_pOwner ? m_selection.m_pOwner : doc;
    doc->m_selection.m_nCurrent = m_nCurrent;
}

int PrintSelectedCount(const CDocSelection& selection)
{
    const int selected = selection.Count();
    return selected == 0 && selection.m_nCurrent >= 0 ? 1 : selected;
}
