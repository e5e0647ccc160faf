// The NMEA 0183 input plug-in's sentence parser fed with arbitrary lines under every sentence
// mask; each record it hands over must carry sane values.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "NmeaInput/NmeaSentenceParser.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    if (size < 4)
        return 0;
    CNmeaSentenceParser parser;
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask = (mask << 8) | data[i];
    parser.sentenceMask = mask;
    int refusedBefore = 0;
    bool valueRecords = false;   // records of the sentence beside its trace
    parser.sink = [&valueRecords](CRawData* record) {
        BV_FUZZ_CHECK(record->type != 0);
        valueRecords = valueRecords || record->type != RAWDATA_TRACE;
        if (record->type == RAWDATA_POSITION) {
            const auto* pos = static_cast<const CRawDataPosition*>(record);
            BV_FUZZ_CHECK(std::fabs(pos->latitude) <= 90.0 && std::fabs(pos->longitude) <= 180.0);
            // Grid positions (GMP) carry no latitude and longitude; any other is never at 0, 0.
            BV_FUZZ_CHECK(!(pos->flags & 0x1) || pos->latitude != 0.0 || pos->longitude != 0.0);
            BV_FUZZ_CHECK(std::isfinite(pos->ellipsoidHeight));
        }
        delete record;
    };
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        valueRecords = false;
        refusedBefore = parser.refusedSentences;
        parser.ParseSentence(1.7e9, text.substr(start, end - start).c_str());
        // A sentence refused for a field that does not read posts nothing but its trace.
        BV_FUZZ_CHECK(parser.refusedSentences == refusedBefore || (!valueRecords && !parser.lastRefusal.empty()));
        start = end + 1;
    }
    return 0;
}
