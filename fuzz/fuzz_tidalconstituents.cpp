// Constituent list files of tidal stations as the station manager imports them.
#include <cmath>

#include "FuzzSupport.h"
#include "processing/TidalConstituentFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<STidalConstituentRefusal> refused;
    const std::vector<STidalConstituentRow> rows = ReadTidalConstituents(text, &refused);
    if (rows.size() > size / 9 + 1)
        __builtin_trap(); // every row needs a piece of more than 8 characters
    for (const STidalConstituentRow& row : rows)
        if (row.name.isEmpty() || row.name.size() > 255 || !(row.amplitude >= 0.0) || !std::isfinite(row.amplitude) ||
            !std::isfinite(row.phase))
            __builtin_trap(); // amplitudes are finite and not below 0, phases finite
    // Every refused line is a line of the text, in order, and tells why.
    const int lines = static_cast<int>(text.count('\n')) + 1;
    int previous = 0;
    for (const STidalConstituentRefusal& r : refused) {
        if (r.line < 1 || r.line > lines || r.line < previous || r.reason.isEmpty())
            __builtin_trap();
        previous = r.line;
    }
    return 0;
}
