#pragma once

#include <cstdint>
#include <vector>

// An ordered list of 32-bit values (record identifiers, row numbers, or -1 for none) with
// positional access. Duplicates are allowed and the list gives the values no meaning.
//
// Invariants: m_values holds the values in list order; positions are 0-based. The values sit in
// one array, so reading position after position, or any position, costs one step; inserting and
// removing move the values behind the point. Intersect, Union and Merge look values up in hash
// sets, so they are linear in the sizes of the lists.
class CRecordIDList {
public:
    CRecordIDList() = default;
    CRecordIDList(const CRecordIDList& other) = default;
    CRecordIDList& operator=(const CRecordIDList& other) = default;
    virtual ~CRecordIDList();

    // Stores the value at the position, growing the list with -1 values up to it. False when a
    // negative position is given or memory runs out.
    virtual bool SetAt(int position, std::int32_t value);
    // Exchanges the values at two positions (nothing when equal or out of range).
    virtual void Swap(int a, int b);
    virtual bool Add(std::int32_t value);  // appends
    // Inserts after the position; -1 inserts at the head. Valid positions -1 .. count-1.
    virtual bool InsertAfter(int position, std::int32_t value);
    // Inserts before the position; the count appends. Valid positions 0 .. count.
    virtual bool InsertBefore(int position, std::int32_t value);
    virtual void RemoveAt(int position);  // a position out of range does nothing
    virtual void RemoveAll();
    virtual int Find(std::int32_t value) const;  // the first position holding it, or -1
    // Keeps only the values the other list holds, in this list's order.
    virtual void Intersect(const CRecordIDList& other);
    // Appends each value of the other list that this list does not hold yet, in its order.
    virtual void Union(const CRecordIDList& other);
    // Puts the values of `reference` that this list lacks back in, at the places `ordered`
    // gives them (see the .cpp).
    virtual void Merge(const CRecordIDList& reference, const CRecordIDList& ordered);
    virtual int GetCount() const;
    // The address of the value at the position, or, beyond the list, of a cell holding -1 (set
    // afresh on every call). The address stays valid until the list next grows or shrinks.
    virtual std::int32_t* GetAt(int position);

    CRecordIDList& Copy(const CRecordIDList& other);
    const std::vector<std::int32_t>& Values() const { return m_values; }

private:
    std::vector<std::int32_t> m_values;
};
