// The GNSS and attitude sensor decoders fed the same input: every line through the buoy's line
// decoder and through the two-antenna heading's sentence parser (as receiver A and B, with the
// heading step after each), and the whole input as a byte stream through the orientation
// sensor's packet reader and answer reader. Records must carry sane values.
#include <cmath>
#include <string>

#include "DualAntennaHeading/HeadingSolver.h"
#include "FuzzSupport.h"
#include "GnssBuoy/BuoyDecoder.h"
#include "YostOrientation/ThreeSpaceProtocol.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/TimeStamping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    static CTimeStamping timeBase;
    const std::string text(reinterpret_cast<const char*>(data), size);

    BuoyStatus status;
    CHeadingSolver solver;
    solver.minQuality = 0;
    solver.SetSmoothing(static_cast<long>(size % 4));
    const auto sink = [](CRawData* record, std::uint16_t) {
        BV_FUZZ_CHECK(record->type != 0);
        if (record->type == RAWDATA_POSITION) {
            const auto* pos = static_cast<const CRawDataPosition*>(record);
            BV_FUZZ_CHECK(std::fabs(pos->latitude) <= 90.0 && std::fabs(pos->longitude) <= 180.0);
        }
        delete record;
    };
    std::size_t start = 0;
    int n = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        CBuoyDecoder::Result r = CBuoyDecoder::Decode(line, timeBase, 1.7e9 + n, status);
        BV_FUZZ_CHECK(r.time == 0.0 || std::fabs(r.time - 1.7e9) < 2 * 86400.0);
        BV_FUZZ_CHECK(r.sentence.empty() || r.sentence[0] == '$');
        for (const auto& record : r.records)
            BV_FUZZ_CHECK(record.first && record.first->type != 0);
        solver.ParseSentence(line.c_str(), 1 + (n % 2), 1.7e9 + n, sink);
        double heading = 0.0;
        if (solver.Step(heading))
            BV_FUZZ_CHECK(heading >= 0.0 && heading < 360.0);
        start = end + 1;
        ++n;
    }

    QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::uint8_t command = 0;
    QByteArray payload;
    for (int guard = 0; guard <= static_cast<int>(size); ++guard) {
        const int result = threespace::TakePacket(stream, command, payload);
        if (result == 0)
            break;
        if (result == 1)
            BV_FUZZ_CHECK(payload.size() == threespace::CommandDataLength(command));
    }
    float angles[3] = {};
    if (threespace::ParseEulerAnswer(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size < 12 ? size : 12)), angles))
        BV_FUZZ_CHECK(std::isfinite(angles[0]) && std::isfinite(angles[1]) && std::isfinite(angles[2]));
    return 0;
}
