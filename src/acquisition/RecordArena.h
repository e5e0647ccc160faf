#pragma once
// Where records live. A record made while a CRecordArena is open on the thread is carved out of
// one of the arena's large blocks instead of being a heap allocation of its own: loading a file of
// a million records then costs a few mappings in place of a million calls to malloc, and its
// pages are made ready a stretch at a time. Every record, from an arena or from the heap, is
// deleted the usual way, by any thread; a block goes back to the system when the arena is closed
// and its last record has been deleted.
#include <cstddef>

class CRecordArena {
public:
    // Opens an arena on this thread until it is destroyed (arenas nest); expectedBytes sizes the
    // first block (the records it will hold, headers included), 0 when unknown.
    explicit CRecordArena(std::size_t expectedBytes);
    ~CRecordArena();

    CRecordArena(const CRecordArena&) = delete;
    CRecordArena& operator=(const CRecordArena&) = delete;

    // Memory for a record of 'size' bytes, aligned to 16: from the arena open on this thread,
    // else from the heap. Throws std::bad_alloc when neither has it.
    static void* Allocate(std::size_t size);
    // Gives back what Allocate gave for 'size' bytes (null ignored).
    static void Free(void* p, std::size_t size) noexcept;

    // The bytes a record of 'size' bytes takes in a block, its header included.
    static constexpr std::size_t Footprint(std::size_t size) { return kHeader + ((size + 15) & ~std::size_t{15}); }

    // Blocks mapped by arenas and not yet given back, in this process (for tests).
    static std::size_t LiveBlocks();

private:
    struct Block;
    static constexpr std::size_t kHeader = 16;

    void* Take(std::size_t size);
    void NewBlock(std::size_t atLeast);
    static void Release(Block* block) noexcept;

    CRecordArena* m_previous;
    Block* m_block = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    char* m_populated = nullptr;
    std::size_t m_blockBytes;
};
