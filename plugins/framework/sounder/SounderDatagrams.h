#pragma once
// The datagrams of the Ethernet echosounders, one pure decoder per format: the received bytes in,
// what they carry out. Every count and length read from a datagram is checked against the
// datagram's real size (and the echo block's sample limit) before anything is read or copied; a
// datagram that claims more than it holds is refused whole and says so (Lied), so the plug-in
// can note it. The plug-ins, their tests, the fuzz target and the benchmarks call these same
// functions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/sounder/EchoBlock.h"

namespace bvsounder {

using Bytes = std::span<const std::uint8_t>;

// ---- UDP sounder with "D", "Q" and "$" datagrams (little-endian) -----------------------------

inline constexpr std::size_t kKongsbergDatagramMax = 4096;
inline constexpr std::size_t kKongsbergDepthSize = 28;
inline constexpr std::size_t kKongsbergBlockHeader = 44;
inline constexpr std::size_t kKongsbergBlockMax = 1444;

enum class KongsbergKind { None, Depth, Nmea, Samples };

// By the first bytes: "D" with "," third is a depth datagram, "$" a sentence, anything else of
// at least 3 bytes a sample datagram; shorter datagrams are nothing.
KongsbergKind ClassifyKongsberg(Bytes datagram);

struct KongsbergDepth {
    int channel = 0;      // the channel digit's value
    double depth = 0.0;   // metres
};
// A depth datagram of at least 28 bytes; nothing when shorter or not a depth datagram.
std::optional<KongsbergDepth> DecodeKongsbergDepth(Bytes datagram);

// One accepted sample block of a sample datagram.
struct KongsbergBlock {
    char channel = 0;          // the channel character as sent
    float depth = 0.0f;        // metres
    float range = 0.0f;        // metres
    std::size_t length = 0;    // 44 + 2(N + M)
    std::span<const std::uint8_t> samples;   // the N samples, 2 bytes each, little-endian
};
struct KongsbergSamples {
    std::vector<KongsbergBlock> blocks;   // one or two
    bool lied = false;                    // a count was negative or ran past the datagram end
};
// The blocks of a sample datagram: the first at offset 0; a second at the first one's length
// only when the datagram is exactly twice that long. A block must start "Q?," and be at most
// 1444 bytes; N and M are signed on the wire and a negative one refuses the block. The first
// refused block ends the datagram (blocks before it stand).
KongsbergSamples SplitKongsbergSamples(Bytes datagram);

// Sample levels to echo blocks. The level range runs on over every block seen since the scale
// was made; each block carries the next ping number.
class CKongsbergEchoScale {
public:
    // The block's echo-sample block: channel "2" when the block's channel is the low-frequency
    // one and not the high-frequency one, else "1"; depth in centimetres, range in whole metres;
    // samples scaled to 0..65535 over the levels seen so far. A sample of 0 or of magnitude
    // 15000 and more is no level: its slot stays 0.
    std::vector<std::uint8_t> Build(const KongsbergBlock& block, int lowChannel, int highChannel);

    float minimum = 500.0f;
    float maximum = -500.0f;
    std::uint32_t ping = 1;
};

// ---- Sounder datagrams that carry a ready echo-sample header -----------------------------------

// True when the header of an echo-sample block at the start of the bytes describes samples that
// are all within them and no more than the sample limit.
bool EchoBlockFits(Bytes block);

// ---- Imaging sounder: "#CEE" datagrams and "POS" navigation datagrams (big-endian) ---------------

inline constexpr std::size_t kCeeDatagramMin = 8;
inline constexpr std::size_t kCeeDatagramMax = 8192;

struct CeeSounding {
    int channel = 0;              // the channel digit's value
    double depth = 0.0;           // metres
    std::uint32_t timeOfDayMs = 0;
    bool motion = false;          // the content flag says heave, roll and pitch are present
    double heave = 0.0;           // metres
    double roll = 0.0;            // degrees
    double pitch = 0.0;           // degrees
};
struct CeeDatagram {
    bool header = false;          // 8 to 8192 bytes starting "#CEE": traced
    std::optional<CeeSounding> sounding;   // at least 58 bytes whose samples fit: records
    bool lied = false;            // the header's samples run past the datagram end
};
CeeDatagram DecodeCeeSounder(Bytes datagram);

struct CeeNavigation {
    std::uint32_t timeOfDayMs = 0;
    std::string sentence;
};
// "POS <ms> <sentence>": the letters POS, blanks, an unsigned decimal, blanks, one word (the
// datagram ends at its first zero byte). Nothing when either field is missing or the number
// does not fit 32 bits.
std::optional<CeeNavigation> DecodeCeeNavigation(Bytes datagram);

// ---- ODOM Ethernet datagrams (big-endian) --------------------------------------------------

inline constexpr std::size_t kOdomDatagramMax = 8192;
inline constexpr std::size_t kOdomChannelMin = 54;

struct OdomDatagram {
    bool header = false;          // 8 to 8192 bytes of one of the six kinds: traced
    std::string headerText;       // the first 8 bytes up to a zero byte
    char channel = 0;             // '1'..'3' or 'N' (or anything else: nothing more)
    std::optional<double> depth;  // channel datagrams of at least 54 bytes whose samples fit
    std::vector<std::uint8_t> echo;   // their echo-sample block (datagram + 4 bytes)
    std::optional<std::string> sentence;   // "N" datagrams of more than 18 bytes
    bool lied = false;            // the header's samples run past the datagram end
};
OdomDatagram DecodeOdomEthernet(Bytes datagram);

} // namespace bvsounder
