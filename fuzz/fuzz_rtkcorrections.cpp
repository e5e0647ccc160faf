// The correction relay's two readers of caster data fed with the same bytes: the source table
// reader line by line, and the RTCM 3 framer in blocks cut where the input says. Every byte must
// come out of the framer once and in order, every frame it reports must pass the frame check, and
// the mount points must come from STR records.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "RtkCorrections/RTCMDecoder.h"
#include "RtkCorrections/RTCMFramer.h"
#include "RtkCorrections/SourceTableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    CSourceTableReader reader;
    std::size_t start = 0;
    std::size_t records = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool counted = reader.started || line.find("SOURCETABLE 200 OK") != std::string_view::npos;
        if (!reader.Line(line))
            break;
        records += counted && line.substr(0, 3) == "STR" ? 1 : 0;
        start = end + 1;
    }
    BV_FUZZ_CHECK(reader.mountPoints.size() <= records);
    for (const std::string& mountPoint : reader.mountPoints)
        BV_FUZZ_CHECK(mountPoint.find(';') == std::string::npos && mountPoint.find('\n') == std::string::npos);

    CRTCMFramer framer;
    CRTCMDecoder decoder;
    std::string out;
    const std::size_t block = 1 + data[0] % 97;
    for (std::size_t at = 0; at < text.size(); at += block) {
        const std::size_t n = std::min(block, text.size() - at);
        framer.Push(text.data() + at, n);
        BV_FUZZ_CHECK(framer.Held() < CRTCMDecoder::kLongestFrame);
        std::size_t covered = 0;
        for (const CRTCMFramer::Piece& piece : framer.Pieces()) {
            BV_FUZZ_CHECK(piece.offset == covered && piece.length > 0);
            covered += piece.length;
            if (piece.frame) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(framer.Ready() + piece.offset);
                BV_FUZZ_CHECK(decoder.CheckFrame(bytes, piece.length));
                BV_FUZZ_CHECK(decoder.messageLength + CRTCMDecoder::kOverhead == piece.length);
            }
        }
        BV_FUZZ_CHECK(covered == framer.ReadyCount());
        out.append(framer.Ready(), framer.ReadyCount());
        framer.Consume();
    }
    framer.Flush();
    out.append(framer.Ready(), framer.ReadyCount());
    BV_FUZZ_CHECK(out == text);
    return 0;
}
