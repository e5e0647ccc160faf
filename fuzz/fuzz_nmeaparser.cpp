// The NMEA 0183 parser fed with arbitrary lines: file use (times from the sentences, with and
// without a date) and live use. Every record it makes must carry sane values.
#include <cmath>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    static CNMEAParser fileParser;         // keeps state across inputs, as over a whole log
    static bool dated = false;
    if (!dated) {
        fileParser.SetDate(14, 3, 2024);
        dated = true;
    }
    CNMEAParser undated;
    CNMEAParser live;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        for (CNMEAParser* parser : {&fileParser, &undated, &live}) {
            std::vector<CRawData*> records;
            const int refused = parser->refusedSentences;
            const int result = parser->Parse(line.c_str(), records, parser == &live ? 1.7e9 : 0.0);
            // A sentence refused for a field that does not read leaves its trace and nothing else.
            const bool garbled = parser->refusedSentences != refused;
            BV_FUZZ_CHECK(!garbled || (result == -1 && !parser->lastRefusal.empty()));
            BV_FUZZ_CHECK(result == -1 || (result > 0 && (result & (result - 1)) == 0));
            BV_FUZZ_CHECK(parser->sentenceTime == 0.0);
            for (CRawData* record : records) {
                BV_FUZZ_CHECK(record->type != 0);
                BV_FUZZ_CHECK(!garbled || record->type == RAWDATA_TRACE);
                BV_FUZZ_CHECK(std::isfinite(record->time) && record->time >= 1.0);
                if (record->type == RAWDATA_POSITION) {
                    const auto* pos = static_cast<const CRawDataPosition*>(record);
                    BV_FUZZ_CHECK(std::fabs(pos->latitude) <= 90.0 && std::fabs(pos->longitude) <= 180.0);
                    BV_FUZZ_CHECK(pos->latitude != 0.0 || pos->longitude != 0.0);
                }
                delete record;
            }
        }
        start = end + 1;
    }
    return 0;
}
