#pragma once
// The AIS receiver's sentence decoder: VDM lines in, one CRawDataAis record out per decoded
// message (position reports of types 1 to 3 and 18, base station reports, static and voyage data
// of type 5, both parts of type 24). Multi-sentence messages are joined from their fragments;
// a fragment not joined within kFragmentLifetime seconds is dropped, so a stale leftover never
// becomes part of a newer message.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/WinTypes.h"

class CRawDataAis;

class CAisDecoder {
public:
    // Seconds a fragment waits for the rest of its message.
    static constexpr double kFragmentLifetime = 5.0;
    // Fragments kept at most; the oldest go first.
    static constexpr std::size_t kMaxFragments = 90;

    struct Fragment {
        std::uint8_t number = 0;
        std::uint8_t count = 0;
        std::uint8_t id = 0;
        std::string payload;
        bool consumed = false;
        double arrived = 0.0;   // monotonic seconds
    };

    // Settings of the device.
    bool checkCrc = true;            // test sentence checksums
    WORD source = 0;                 // device number
    double latency = 0.0;            // seconds
    HWND window = nullptr;
    // When set, records go here instead of the window (the receiver owns them).
    std::function<void(CRawDataAis*)> sink;

    // One line as received, at 'now' (monotonic seconds), stamped with 'time' (record time,
    // latency included) and 'received' (UTC whole seconds).
    void HandleLine(const std::string& line, double now, double time, std::uint32_t received);

    // Decodes one armoured payload and posts its record; false when nothing was posted.
    bool DecodeMessage(const std::string& payload);

    const std::vector<Fragment>& Fragments() const { return m_fragments; }

    // 6-bit payload access (bits beyond the payload read as 0).
    static std::uint32_t Bits(const std::string& payload, int position, int width);
    static std::int32_t SignedBits(const std::string& payload, int position, int width);
    // A text field of 'characters' six-bit characters; it ends at the first fill character (@).
    static std::string Text(const std::string& payload, int position, int characters);
    // The XOR checksum rule of the sentence; true when it passes.
    static bool ChecksumPasses(const std::string& line);

private:
    void AssembleMessage();
    void Post(CRawDataAis* record);

    std::vector<Fragment> m_fragments;
    double m_time = 0.0;
    std::uint32_t m_received = 0;
};
