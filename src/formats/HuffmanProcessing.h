#pragma once
// Expansion of one record coded with a static Huffman code: a header of symbol counts (runs of
// first symbol, last symbol and one count byte per symbol, ended by a first symbol of 0), then
// the code stream, ended by the end-of-stream symbol 256. Ties in the tree are taken by the
// earlier entry.
#include <cstddef>
#include <cstdint>
#include <vector>

class CHuffmanProcessing {
public:
    explicit CHuffmanProcessing(std::size_t size);

    // The caller fills input (inputLength bytes used) before Expand and reads output and
    // outputLength afterwards. False when the counts header or the stream ends early, the
    // output would outgrow the buffer, or the stream has no end-of-stream symbol.
    bool Expand();
    // Builds the tree from the counts; returns the root entry.
    int BuildTree();

    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::size_t inputLength = 0;
    std::size_t outputLength = 0;

private:
    struct Node {
        std::uint32_t count = 0;
        std::uint32_t saved = 0;
        std::int32_t child0 = 0;
        std::int32_t child1 = 0;
    };
    static constexpr int kEnd = 256;
    static constexpr int kSentinel = 513;
    Node m_nodes[514];
    int m_root = kEnd;
};
