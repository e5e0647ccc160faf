// XYZ text lines as a file gives them: delimiter detection, fields in either numeric locale,
// tide column, projected and geographic coordinates in the three styles.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "processing/XyzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    CXyzReader reader;
    reader.xField = in.ConsumeIntegralInRange<int>(1, 6);
    reader.yField = in.ConsumeIntegralInRange<int>(1, 6);
    reader.zField = in.ConsumeIntegralInRange<int>(1, 6);
    reader.tideField = in.ConsumeIntegralInRange<int>(0, 6);
    reader.mode = in.ConsumeBool() ? CXyzReader::MODE_GEOGRAPHIC : CXyzReader::MODE_PROJECTED;
    reader.coordinateFormat = in.ConsumeIntegralInRange<int>(0, 2);
    reader.inverseSign = in.ConsumeBool();
    reader.decimal = in.ConsumeBool() ? ',' : '.';
    const std::string text = in.ConsumeRemainingBytesAsString();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lf)
            lf = end;
        if (lf - p <= CXyzReader::kMaxLine) {
            CShapeVertex point;
            const bool got = reader.ParseLine(p, lf, point);
            // A point only once the delimiter is known (a line without both coordinates gives none).
            if (got && reader.delimiter == 0)
                __builtin_trap();
            // A point is finite, on earth when geographic; a line that is no point says why or
            // holds no record.
            if (got && (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
                        !reader.refusal.isEmpty()))
                __builtin_trap();
            if (got && reader.mode == CXyzReader::MODE_GEOGRAPHIC && (std::fabs(point.x) > 180.0 || std::fabs(point.y) > 90.0))
                __builtin_trap();
            if (reader.delimiter != 0 && !std::strchr("\t ,;|", reader.delimiter))
                __builtin_trap();
        }
        p = lf + 1;
    }
    return 0;
}
