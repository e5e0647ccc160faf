// Route files as the route planner imports them: NMEA waypoint sentences and ground-station
// mission files. Every input goes through both readers.
#include <QByteArray>
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "formats/FileNmea.h"
#include "formats/FileQGC.h"
#include "foundation/ReadRefusals.h"
#include "project/Waypoints.h"

namespace {

// A read that gives nothing says why; refusals are counted only for records that were met.
void CheckRoute(const CRoute& route, int result, const SReadRefusals& refusals)
{
    if ((result == 0) != (route.GetCount() > 0))
        std::abort();
    if (result != 0 && refusals.NothingRead().isEmpty())
        std::abort();
    for (const auto* counts : {&refusals.reasons, &refusals.passed})
        for (const SReadRefusals::SReason& r : *counts)
            if (r.count <= 0 || r.text.isEmpty())
                std::abort();
    for (const CWaypoint* w : route.Elements())
        if (!(std::fabs(w->latitude) <= 90.0 && std::fabs(w->longitude) <= 180.0))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CRoute nmea;
    SReadRefusals nmeaRefusals;
    CheckRoute(nmea, CFileNmea::ReadRouteBytes(bytes, &nmea, &nmeaRefusals), nmeaRefusals);
    CRoute qgc;
    SReadRefusals qgcRefusals;
    CheckRoute(qgc, CFileQGC::ReadRouteBytes(bytes, &qgc, &qgcRefusals), qgcRefusals);
    return 0;
}
