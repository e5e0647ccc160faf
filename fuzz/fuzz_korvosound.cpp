// The Korvosound data stream: the input as text lines through every text output of both sounder
// series (each mode), and as bytes of the binary outputs fed in pieces with a moving clock.
// Whatever comes, every echo block is a whole header plus the samples it announces (at most
// the sample buffer), depths and motion are finite and carry only their validity bits.
#include <cmath>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "Korvosound/protocol/KorvosoundStream.h"

namespace {

void CheckOutputs(const std::vector<bvkorvo::Output>& out)
{
    for (const bvkorvo::Output& o : out) {
        switch (o.kind) {
        case bvkorvo::Output::Echo: {
            BV_FUZZ_CHECK(o.block.size() >= 58);
            const std::size_t count = (static_cast<std::size_t>(o.block[50]) << 8) | o.block[51];
            BV_FUZZ_CHECK(o.block[52] == 0 && o.block[53] == 2);
            BV_FUZZ_CHECK(count <= bvkorvo::kSampleBuffer);
            BV_FUZZ_CHECK(o.block.size() == 58 + 2 * count);
            break;
        }
        case bvkorvo::Output::Depth:
            BV_FUZZ_CHECK(o.flags == 1 || o.flags == 2);
            BV_FUZZ_CHECK(std::isfinite(o.depthLo) && std::isfinite(o.depthHi));
            break;
        case bvkorvo::Output::Motion:
            BV_FUZZ_CHECK(o.flags != 0 && (o.flags & ~6u) == 0);
            BV_FUZZ_CHECK(std::isfinite(o.pitch) && std::isfinite(o.roll));
            break;
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<bvkorvo::Output> out;
    struct Variant {
        int protocol;
        bool series400;
    };
    static const Variant kVariants[] = {{0, false}, {1, false}, {2, false}, {6, false}, {7, false}, {8, false},
                                        {9, false}, {1, true},  {2, true},  {3, true},  {4, true}};
    for (const Variant& v : kVariants) {
        for (int mode = 0; mode < (v.series400 ? 1 : 3); ++mode) {
            bvkorvo::CKorvosoundStream stream;
            stream.settings.protocol = v.protocol;
            stream.settings.mode = mode;
            stream.settings.series400 = v.series400;
            std::size_t start = 0;
            while (start <= text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string_view::npos)
                    end = text.size();
                out.clear();
                stream.Line(text.substr(start, end - start), out);
                CheckOutputs(out);
                start = end + 1;
            }
        }
    }
    // Binary: pieces whose length and the time between them come from the bytes themselves.
    bvkorvo::CKorvosoundStream binary;
    binary.settings.protocol = bvkorvo::kD24Bin8;
    std::uint64_t now = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] % 64);
        out.clear();
        binary.Bytes(data + at, piece, now, out);
        CheckOutputs(out);
        now += data[at] % 7 == 0 ? 600 : 3;
        at += piece;
    }
    return 0;
}
