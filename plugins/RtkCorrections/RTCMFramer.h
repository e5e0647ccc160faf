#pragma once
// Splits a correction stream into pieces that can go to the receiver now, in the order received:
// whole RTCM 3 frames whose check value is right, and bytes that are no such frame (reply header
// remains, other protocols, damaged frames), which go out unchanged. The start of a frame whose
// rest has not arrived yet is held until the next block completes it, so a frame split across
// receives reaches the receiver whole and is still recognised. Nothing is dropped or reordered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RtkCorrections/RTCMDecoder.h"

class CRTCMFramer {
public:
    struct Piece {
        std::size_t offset = 0;        // in Ready()
        std::size_t length = 0;
        bool frame = false;            // a checked frame (otherwise plain data)
        std::uint16_t messageNumber = 0;
        std::uint16_t messageLength = 0;
    };

    // Appends received bytes and splits what can be decided.
    void Push(const char* bytes, std::size_t count);
    // Makes the held bytes ready as plain data (the stream paused or ended).
    void Flush();

    // The bytes ready to go out and their pieces; Consume() drops them.
    const char* Ready() const { return m_buffer.data(); }
    std::size_t ReadyCount() const { return m_ready; }
    const std::vector<Piece>& Pieces() const { return m_pieces; }
    void Consume();

    // Bytes held for the rest of a frame.
    std::size_t Held() const { return m_buffer.size() - m_ready; }
    void Clear();

private:
    void Scan();
    void AddPlain(std::size_t from, std::size_t to);

    CRTCMDecoder m_decoder;
    std::string m_buffer;          // ready bytes first, then held ones
    std::size_t m_ready = 0;
    std::vector<Piece> m_pieces;
};
