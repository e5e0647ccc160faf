// Write-then-read of NMEA route files: whatever route the input builds, the file written gives
// back every waypoint, at its position to the six decimals of minutes written, with its name as
// the route's sentences hold it.
#include "RouteFuzz.h"
#include "formats/FileNmea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half a unit of the sixth decimal of a minute, and the rounding of the numbers on the way.
    const auto write = [](const QString& path, CRoute* route) { return CFileNmea::WriteRoute(path, route); };
    bvfuzz::Setup();
    const long waypoints = bvfuzz::RouteFromInput(data, size)->GetCount();
    bvfuzz::CheckRouteFile(data, size, "route.nmea", write, CFileNmea::ReadRoute, true, 1e-8,
                           [waypoints](int, const QString& name) {
                               return QString::fromLatin1(CFileNmea::RouteFieldName(name, waypoints));
                           });
    return 0;
}
