/*
 * Links the chosen records of a file into a search tree by time and walks it to bracket an
 * instant. Build gathers the matching records, inserts the middle one first and then the middles
 * of the halves, which keeps the tree shallow without any rebalancing.
 */
#include "acquisition/RawDataTree.h"

#include "acquisition/RawDataFile.h"

CRawDataTree::CRawDataTree() = default;

CRawDataTree::~CRawDataTree() = default;

void CRawDataTree::Build(CRawDataFile* file, WORD type, WORD mask)
{
    m_scratch.clear();
    if (file) {
        for (CRawData* r = file->GetFirstRecord(); r; r = file->GetNextRecord())
            if (r->type == type && (r->flags & mask) == mask)
                m_scratch.push_back(r);
    }
    root = nullptr;
    m_count = 0;
    // The links may still hold an earlier tree, and Insert takes a null link as a free place.
    for (CRawData* r : m_scratch)
        r->left = r->right = nullptr;
    if (!m_scratch.empty()) {
        const std::size_t middle = m_scratch.size() / 2;
        // Seven records go in as 3, 1, 0, 2, 5, 4, 6, three levels deep.
        Insert(m_scratch[middle]);
        InsertRange(0, middle);
        InsertRange(middle + 1, m_scratch.size());
    }
    m_scratch.clear();
}

// Inserts the middle record of [lo, hi), then the middles of its two halves, and so on.
void CRawDataTree::InsertRange(std::size_t lo, std::size_t hi)
{
    if (lo >= hi)
        return;
    const std::size_t middle = lo + (hi - lo) / 2;
    Insert(m_scratch[middle]);
    InsertRange(lo, middle);
    InsertRange(middle + 1, hi);
}

void CRawDataTree::Insert(CRawData* record)
{
    ++m_count;
    if (!root) {
        root = record;
        return;
    }
    CRawData* node = root;
    for (;;) {
        // A reference to the link itself, so that the assignment below hangs the record into its
        // parent. Equal times go right.
        CRawData*& link = record->time < node->time ? node->left : node->right;
        if (!link) {
            link = record;
            return;
        }
        node = link;
    }
}

void CRawDataTree::FindBracket(CRawData* node, CRawData*& before, CRawData*& after, double time)
{
    while (node) {
        if (node->time == time) {
            before = after = node;
            return;
        }
        if (time < node->time) {
            after = node;
            node = node->left;
        } else {
            before = node;
            node = node->right;
        }
    }
}

void CRawDataTree::Clear()
{
    root = nullptr;
    m_count = 0;
}
