/*
 * Sorts a byte stream into checked frames and plain data inside one buffer. Push appends and lets
 * Scan cut pieces from m_ready onwards; the owner sends the ready bytes and then calls Consume,
 * with Flush before it to release a held start. The pieces follow each other without gaps and
 * together cover the bytes before m_ready.
 */
#include "RtkCorrections/RTCMFramer.h"

#include <cstring>

namespace {
constexpr unsigned char kPreamble = 0xD3;
}

void CRTCMFramer::Push(const char* bytes, std::size_t count)
{
    if (bytes && count > 0)
        m_buffer.append(bytes, count);
    Scan();
}

void CRTCMFramer::AddPlain(std::size_t from, std::size_t to)
{
    if (to <= from)
        return;
    // Joins a run that continues the last plain piece, so bytes given up one at a time still make
    // one piece.
    if (!m_pieces.empty() && !m_pieces.back().frame && m_pieces.back().offset + m_pieces.back().length == from) {
        m_pieces.back().length += to - from;
        return;
    }
    Piece piece;
    piece.offset = from;
    piece.length = to - from;
    m_pieces.push_back(piece);
}

void CRTCMFramer::Scan()
{
    const auto* data = reinterpret_cast<const unsigned char*>(m_buffer.data());
    const std::size_t size = m_buffer.size();
    std::size_t at = m_ready;
    while (at < size) {
        if (data[at] != kPreamble) {
            const void* next = std::memchr(data + at + 1, kPreamble, size - at - 1);
            const std::size_t to = next ? static_cast<std::size_t>(static_cast<const unsigned char*>(next) - data) : size;
            AddPlain(at, to);
            at = to;
            continue;
        }
        const std::size_t left = size - at;
        if (left < CRTCMDecoder::kHeader)
            break;   // too little to tell yet
        if ((data[at + 1] & 0xFC) != 0) {
            AddPlain(at, at + 1);
            ++at;
            continue;
        }
        // The length is at most 1023, so a stray preamble holds back no more than 1028 bytes while
        // it waits.
        const std::size_t length = (static_cast<std::size_t>(data[at + 1] & 0x03) << 8) | data[at + 2];
        if (left < length + CRTCMDecoder::kOverhead)
            break;   // the rest of the frame comes with a later block
        if (m_decoder.CheckFrame(data + at, left)) {
            Piece piece;
            piece.offset = at;
            piece.length = length + CRTCMDecoder::kOverhead;
            piece.frame = true;
            piece.messageNumber = m_decoder.messageNumber;
            piece.messageLength = m_decoder.messageLength;
            m_pieces.push_back(piece);
            at += piece.length;
        } else {
            // Only the preamble is given up: a real frame can begin inside the bytes that the
            // false length covered.
            AddPlain(at, at + 1);
            ++at;
        }
    }
    m_ready = at;
}

void CRTCMFramer::Flush()
{
    AddPlain(m_ready, m_buffer.size());
    m_ready = m_buffer.size();
}

void CRTCMFramer::Consume()
{
    // The held bytes move to the front, so offsets start at 0 again and pointers taken from
    // Ready() no longer fit.
    m_buffer.erase(0, m_ready);
    m_ready = 0;
    m_pieces.clear();
}

void CRTCMFramer::Clear()
{
    m_buffer.clear();
    m_ready = 0;
    m_pieces.clear();
}
