// Write-then-read of NMEA route files: whatever route the input builds, the file written gives
// back every waypoint, at its position to the six decimals of minutes written, with its name as a
// sentence field holds it.
#include <cstring>

#include "RouteFuzz.h"
#include "formats/FileNmea.h"

namespace {

// The name as a field of a sentence: printable characters other than "$ ! , * \ ^ ~" as they are
// (beyond ASCII as UTF-8), every other one (a lone surrogate too) as "_", up to the last
// character whose UTF-8 ends within 983 bytes.
QString SentenceField(const QString& name)
{
    QString field;
    int bytes = 0;
    ForEachCharacter(name, [&field, &bytes](char32_t c) {
        if (QChar::isSurrogate(c) || c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr("$!,*\\^~", static_cast<int>(c))))
            c = U'_';
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes <= 983)
            field += QChar::fromUcs4(c);
    });
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half a unit of the sixth decimal of a minute, and the rounding of the numbers on the way.
    const auto write = [](const QString& path, CRoute* route) { return CFileNmea::WriteRoute(path, route); };
    bvfuzz::CheckRouteFile(data, size, "route.nmea", write, CFileNmea::ReadRoute, true, 1e-8,
                           [](int, const QString& name) { return SentenceField(name); });
    return 0;
}
