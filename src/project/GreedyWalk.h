#pragma once
// Greedy walks over items in order, where whether a walk keeps an item depends only on the last
// one it kept: keeps(last, i), last being kNoneKept before the first. A long walk can go in chunks
// at once (WalkChunk on each, as if nothing were kept before it); JoinWalks then carries the walk
// of the chunks before into each until it keeps an item the chunk's own walk kept. From there on
// the two keep the same items, so the result is the one walk's.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kNoneKept = SIZE_MAX;

// Appends the items of [first, end) the walk keeps starting with none kept.
template <typename Keeps>
void WalkChunk(std::size_t first, std::size_t end, const Keeps& keeps, std::vector<uint32_t>& kept)
{
    std::size_t last = kNoneKept;
    for (std::size_t i = first; i < end; ++i)
        if (keeps(last, i)) {
            kept.push_back(static_cast<uint32_t>(i));
            last = i;
        }
}

// own[c]: what WalkChunk kept of chunk c of n items, chunk c being [n * c / chunks, n * (c + 1) /
// chunks). Returns what one walk over all the items keeps; own is used up.
template <typename Keeps>
std::vector<uint32_t> JoinWalks(std::vector<std::vector<uint32_t>>& own, std::size_t n, const Keeps& keeps)
{
    const std::size_t chunks = own.size();
    if (chunks == 0)
        return {};
    std::vector<uint32_t> kept = std::move(own[0]);
    for (std::size_t c = 1; c < chunks; ++c) {
        const std::vector<uint32_t>& mine = own[c];
        std::size_t last = kept.empty() ? kNoneKept : kept.back();
        std::size_t at = 0;
        for (std::size_t i = n * c / chunks, end = n * (c + 1) / chunks; i < end; ++i) {
            if (!keeps(last, i))
                continue;
            while (at < mine.size() && mine[at] < i)
                ++at;
            if (at < mine.size() && mine[at] == i) {
                kept.insert(kept.end(), mine.begin() + static_cast<std::ptrdiff_t>(at), mine.end());
                break;
            }
            kept.push_back(static_cast<uint32_t>(i));
            last = i;
        }
    }
    return kept;
}
