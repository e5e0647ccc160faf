// Write-then-read of ground-station mission files: whatever route the input builds, the file
// written gives back every waypoint, at its position to the eight decimals written, named
// "WPT%03ld" in order (the format holds no names), past 999 too.
#include "RouteFuzz.h"
#include "formats/FileQGC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto write = [](const QString& path, CRoute* route) { return CFileQGC::WriteRoute(path, route); };
    bvfuzz::CheckRouteFile(data, size, "route.waypoints", write, CFileQGC::ReadRoute, true, 5e-9 + 1e-12,
                           [](int i, const QString&) { return QString::asprintf("WPT%03d", i + 1); });
    return 0;
}
