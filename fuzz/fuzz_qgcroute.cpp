// Write-then-read of ground-station mission files: whatever route the input builds, the file
// written gives back every waypoint, at its position to the eight decimals written, named
// "WPT%03ld" in order (the format holds no names), past 999 too.
#include "RouteFuzz.h"
#include "formats/FileQGC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const auto route = bvfuzz::RouteFromInput(data, size);
    const QString path = bvfuzz::ScratchFolder() + QStringLiteral("/route.waypoints");
    BV_FUZZ_CHECK(CFileQGC::WriteRoute(path, route.get()) == 0);
    CRoute read;
    BV_FUZZ_CHECK(CFileQGC::ReadRoute(path, &read) == (route->GetCount() > 0 ? 0 : -1));
    bvfuzz::CheckRouteReadBack(*route, read, 5e-9 + 1e-12,
                               [](int i, const QString&) { return QString::asprintf("WPT%03d", i + 1); });
    return 0;
}
