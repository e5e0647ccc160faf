/*
 * Expands one Huffman-coded record from input into output. Expand reads the symbol counts into the
 * leaves and BuildTree joins them into a tree, which Expand then walks from the root once per
 * output byte. Both work on the same node array: entries 0 to 256 are the symbols, those above
 * them the joins, and the last one is a sentinel.
 */
#include "formats/HuffmanProcessing.h"

CHuffmanProcessing::CHuffmanProcessing(std::size_t size) : input(size, 0), output(size, 0) {}

int CHuffmanProcessing::BuildTree()
{
    // Higher than any sum of counts: 256 symbols of 255 plus the end symbol's 1 make 65281, below
    // 65535.
    m_nodes[kSentinel].count = 0xFFFF;
    int next = kEnd + 1;
    m_root = kEnd;
    for (;;) {
        int smallest = kSentinel;
        int second = kSentinel;
        for (int i = 0; i < next; ++i) {
            const std::uint32_t c = m_nodes[i].count;
            if (c == 0)
                continue;
            // With counts 65:2, 66:1 and 256:1, the first join is 257 (66, 256); then 65 ties with
            // 257 and goes first, so the codes are 0 for 65, 10 for 66 and 11 for the end.
            if (c < m_nodes[smallest].count) {
                second = smallest;
                smallest = i;
            } else if (c < m_nodes[second].count) {
                second = i;
            }
        }
        if (second == kSentinel || next >= kSentinel)
            break;
        Node& node = m_nodes[next];
        node.count = m_nodes[smallest].count + m_nodes[second].count;
        node.child0 = smallest;
        node.child1 = second;
        m_nodes[smallest].saved = m_nodes[smallest].count;
        m_nodes[second].saved = m_nodes[second].count;
        // A count of 0 hides a joined node from later scans, so it gets one parent.
        m_nodes[smallest].count = 0;
        m_nodes[second].count = 0;
        m_root = next;
        ++next;
    }
    m_nodes[m_root].saved = m_nodes[m_root].count;
    return m_root;
}

bool CHuffmanProcessing::Expand()
{
    const std::size_t have = inputLength < input.size() ? inputLength : input.size();
    std::size_t pos = 0;
    outputLength = 0;
    for (Node& n : m_nodes)
        n = Node();
    const auto next = [&](unsigned char& byte) {
        if (pos >= have)
            return false;
        byte = input[pos++];
        return true;
    };
    unsigned char first = 0, last = 0;
    if (!next(first) || !next(last))
        return false;
    for (;;) {
        if (first <= last) {
            for (int s = first; s <= last; ++s) {
                unsigned char c = 0;
                if (!next(c))
                    return false;
                m_nodes[s].count = c;
            }
        }
        if (!next(first))
            return false;
        // Tested only after a run, so the first run may start at symbol 0.
        if (first == 0)
            break;
        if (!next(last))
            return false;
    }
    m_nodes[kEnd].count = 1;
    const int root = BuildTree();

    unsigned char mask = 0x80;
    unsigned char current = 0;
    for (;;) {
        int node = root;
        while (node > kEnd) {
            if (mask == 0x80 && !next(current))
                return false;   // the stream ends without its end-of-stream symbol
            const bool bit = (current & mask) != 0;
            mask = static_cast<unsigned char>(mask >> 1);
            if (mask == 0)
                mask = 0x80;
            node = bit ? m_nodes[node].child1 : m_nodes[node].child0;
        }
        if (node == kEnd)
            return true;
        if (outputLength >= output.size())
            return false;
        output[outputLength++] = static_cast<unsigned char>(node);
    }
}
