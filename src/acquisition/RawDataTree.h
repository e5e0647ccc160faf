#pragma once
// A binary search tree over the records of one type of one raw data file, keyed by time, that
// finds the records just before and after an instant. The links are the records' own left and
// right fields, so a record sits in one tree at a time and the tree is valid only while the file
// keeps its records. The file must be sorted by time before the tree is built.
#include <cstdint>
#include <vector>

#include "acquisition/RawData.h"

class CRawDataFile;

class CRawDataTree {
public:
    CRawDataTree();
    virtual ~CRawDataTree();

    CRawDataTree(const CRawDataTree&) = delete;
    CRawDataTree& operator=(const CRawDataTree&) = delete;

    // Builds a balanced tree over the file's records of the type whose flags hold every bit of
    // the mask (all records of the type for mask 0). Uses and moves the file's cursor.
    void Build(CRawDataFile* file, WORD type, WORD mask);

    // Walks down from the start node: 'before' becomes the latest record at or before the time,
    // 'after' the earliest at or after it (both the same record on an exact hit). The caller sets
    // both to null first; either may stay null at the ends.
    static void FindBracket(CRawData* start, CRawData*& before, CRawData*& after, double time);

    std::uint32_t GetCount() const { return m_count; }
    // Forgets the root; the records and their links stay as they are.
    void Clear();

    CRawData* root = nullptr;

private:
    void Insert(CRawData* record);
    void InsertRange(std::size_t lo, std::size_t hi);

    std::vector<CRawData*> m_scratch;
    std::uint32_t m_count = 0;
};
