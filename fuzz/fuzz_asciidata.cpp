// Lines of an ASCII point file as the data import reads them: the separator found from the first
// line or chosen, leading fields skipped, either coordinate order, the three coordinate formats
// and both decimal separators.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "exchange/AsciiLineParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    CAsciiLineParser parser;
    const char separators[] = {0, ',', '\t', ' ', '|', ';'};
    parser.separator = separators[in.ConsumeIntegralInRange<int>(0, 5)];
    parser.skipFields = in.ConsumeIntegralInRange<int>(-3, 6);
    parser.order = in.ConsumeIntegralInRange<int>(ASCII_ORDER_LON_LAT, ASCII_ORDER_NORTH_EAST);
    parser.format = in.ConsumeIntegralInRange<int>(ASCII_FORMAT_DECIMAL, ASCII_FORMAT_DDMMSS);
    parser.SetDecimal(in.ConsumeBool() ? ',' : '.');
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QStringList lines = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split(QLatin1Char('\n'));
    bool first = true;
    for (const QString& line : lines) {
        if (first && parser.separator == 0) {
            char found = 0;
            if (parser.DetectSeparator(line, found))
                parser.separator = found;
        }
        first = false;
        CShapeVertex point;
        if (parser.ParseLine(line, point) && !(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)))
            __builtin_trap();
    }
    return 0;
}
