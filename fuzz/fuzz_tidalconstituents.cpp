// Constituent list files of tidal stations as the station manager imports them.
#include <cmath>

#include "FuzzSupport.h"
#include "processing/TidalConstituentFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<STidalConstituentRow> rows = ReadTidalConstituents(text);
    if (rows.size() > size / 9 + 1)
        __builtin_trap(); // every row needs a piece of more than 8 characters
    for (const STidalConstituentRow& row : rows)
        if (row.name.isEmpty() || row.name.size() > 255)
            __builtin_trap();
    return 0;
}
