#include "acquisition/RecordArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// Memory checkers are told about every record carved out of a block, so that a record read after
// it was deleted, or never deleted, is found as it would be on the heap.
#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define BV_ARENA_VALGRIND 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define BV_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BV_ARENA_ASAN 1
#endif
#endif
#if defined(BV_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kPopulate = std::size_t{2} << 20;
constexpr std::size_t kPopulateFrom = std::size_t{8} << 20;
constexpr std::size_t kMinBlock = std::size_t{64} << 10;
constexpr std::size_t kMaxBlock = std::size_t{256} << 20;

// The bytes of a block before its first record.
constexpr std::size_t kBlockHeader = 64;

// Before every record: the block it lies in, null for a record on the heap.
struct alignas(16) RecordHeader {
    void* block;
};
static_assert(sizeof(RecordHeader) == 16);

thread_local CRecordArena* t_open = nullptr;
std::atomic<std::size_t> g_liveBlocks{0};

void MarkUnused(void* p, std::size_t bytes)
{
#if defined(BV_ARENA_ASAN)
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void MarkUsable(void* p, std::size_t bytes)
{
#if defined(BV_ARENA_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace

// The start of every block. 'holds' counts the records in it plus one while an arena still
// carves from it; the block is unmapped when it falls to zero.
struct CRecordArena::Block {
    std::atomic<std::size_t> holds;
    std::size_t mapped;
};

CRecordArena::CRecordArena(std::size_t expectedBytes)
    : m_previous(t_open), m_blockBytes(std::clamp(expectedBytes, kMinBlock, kMaxBlock))
{
    t_open = this;
}

CRecordArena::~CRecordArena()
{
    t_open = m_previous;
    if (m_block)
        Release(m_block);
}

std::size_t CRecordArena::LiveBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}

void CRecordArena::NewBlock(std::size_t atLeast)
{
    static_assert(sizeof(Block) <= kBlockHeader && kBlockHeader % 16 == 0);
    const std::size_t want = std::max(m_blockBytes, atLeast + kBlockHeader);
    const std::size_t bytes = (want + kPage - 1) / kPage * kPage;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    if (m_block)
        Release(m_block);
    char* start = static_cast<char*>(mapping);
    m_block = new (start) Block{{1}, bytes};
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    m_next = start + kBlockHeader;
    m_end = start + bytes;
    // The pages of a large block are made ready ahead of use; a small one is left to fault in
    // page by page, so that nothing past its records takes memory.
    m_populated = bytes >= kPopulateFrom ? start : m_end;
    // A large block asks for huge pages: a fault and a translation then serve 2 MiB instead of
    // 4 KiB, which is most of what a load of millions of records spends making memory ready.
#if defined(MADV_HUGEPAGE)
    if (bytes >= kPopulateFrom)
        madvise(start, bytes, MADV_HUGEPAGE);
#endif
    MarkUnused(m_next, bytes - kBlockHeader);
    // Without a good first guess the blocks grow, so that a long stream needs few of them.
    m_blockBytes = std::min(2 * m_blockBytes, kMaxBlock);
}

void* CRecordArena::Take(std::size_t size)
{
    const std::size_t need = Footprint(size);
    if (static_cast<std::size_t>(m_end - m_next) < need)
        NewBlock(need);
    char* at = m_next;
    m_next += need;
    // Records are written one after the other into memory no cache holds yet: the lines a few
    // records ahead are fetched for writing now, so that making a record does not wait for them.
    __builtin_prefetch(at + 1024, 1, 3);
    __builtin_prefetch(at + 1088, 1, 3);
    // The pages are made ready a stretch at a time in one call rather than one fault each (only
    // on kernels that can; the others fault them in).
    if (m_next > m_populated) {
        const std::size_t stretch = std::min(kPopulate, static_cast<std::size_t>(m_end - m_populated));
#if defined(MADV_POPULATE_WRITE)
        madvise(m_populated, stretch, MADV_POPULATE_WRITE);
#endif
        m_populated += stretch;
    }
    MarkUsable(at, kHeader + size);   // the padding after the record stays unusable
    m_block->holds.fetch_add(1, std::memory_order_relaxed);
    reinterpret_cast<RecordHeader*>(at)->block = m_block;
    void* record = at + kHeader;
#if defined(BV_ARENA_VALGRIND)
    VALGRIND_MALLOCLIKE_BLOCK(record, size, 0, 0);
#endif
    return record;
}

void CRecordArena::Release(Block* block) noexcept
{
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const std::size_t mapped = block->mapped;
    MarkUsable(block, mapped);
    munmap(block, mapped);
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

void* CRecordArena::Allocate(std::size_t size)
{
    if (t_open)
        return t_open->Take(size);
    void* at = std::malloc(kHeader + size);
    if (!at)
        throw std::bad_alloc();
    reinterpret_cast<RecordHeader*>(at)->block = nullptr;
    return static_cast<char*>(at) + kHeader;
}

void CRecordArena::Free(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    char* at = static_cast<char*>(p) - kHeader;
    auto* block = static_cast<Block*>(reinterpret_cast<RecordHeader*>(at)->block);
    if (!block) {
        std::free(at);
        return;
    }
#if defined(BV_ARENA_VALGRIND)
    VALGRIND_FREELIKE_BLOCK(p, 0);
#endif
    // The record's bytes stay unusable to memory checkers until the block goes.
    MarkUnused(at, Footprint(size));
    Release(block);
}
