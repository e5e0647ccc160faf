#pragma once
// The routes the write-then-read targets of the route files build from their input, and the
// checks every route file shares: the file written is read back to as many waypoints as the
// route has, in order, at the positions written.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "foundation/ReadRefusals.h"
#include "foundation/Utf16.h"
#include "project/Waypoints.h"

namespace bvfuzz {

// At most this many waypoints: more than the 999 names a list makes, few enough for fast runs.
constexpr int kRouteFuzzMaxPoints = 1500;
constexpr qsizetype kRouteFuzzMaxUnits = 200000;

// A coordinate within -limit .. limit, the ends and zero included.
inline double RouteCoordinate(FuzzedDataProvider& in, double limit)
{
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return 0.0;
    case 1: return limit;
    case 2: return -limit;
    default: return -limit + 2.0 * limit * (in.ConsumeIntegral<std::uint32_t>() / 4294967295.0);
    }
}

// A name of any UTF-16 units: mostly printable ASCII, with the characters files trip over (field
// and line ends, NUL, markup, lone and paired surrogates, non-characters) and, now and then,
// hundreds of units.
inline QString RouteName(FuzzedDataProvider& in)
{
    static const char16_t kOdd[] = {0x00, 0x09, 0x0A, 0x0D, 0x1F, 0x7F, 0x85, 0xA0, 0xE9, 0x20AC, 0x2028,
                                    0xD83D, 0xDEA2, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF};
    const int length = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 24) : in.ConsumeIntegralInRange<int>(0, 1200);
    QString name;
    name.reserve(length);
    for (int i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        if (b < 0xC0)
            name += QChar(static_cast<char16_t>(0x20 + b % 0x5F));
        else
            name += QChar(kOdd[(b - 0xC0) % (sizeof kOdd / sizeof kOdd[0])]);
    }
    // A long name repeats its units.
    if (!name.isEmpty() && in.remaining_bytes() > 0 && in.ConsumeIntegralInRange<int>(0, 15) == 0)
        name = name.repeated(in.ConsumeIntegralInRange<int>(2, static_cast<int>(std::max<qsizetype>(2, 4000 / name.size()))));
    return name;
}

// Waypoints until the input runs out, each repeated now and then (so that short inputs make long
// routes); names may repeat. The names hold at most kRouteFuzzMaxUnits units in all.
inline std::unique_ptr<CRoute> RouteFromInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    auto route = std::make_unique<CRoute>();
    qsizetype units = 0;
    while (in.remaining_bytes() > 0 && route->GetCount() < kRouteFuzzMaxPoints) {
        const double latitude = RouteCoordinate(in, 90.0);
        const double longitude = RouteCoordinate(in, 180.0);
        const QString name = RouteName(in);
        const int copies = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(1, 1100) : 1;
        for (int i = 0; i < copies && route->GetCount() < kRouteFuzzMaxPoints; ++i) {
            if ((units += name.size()) > kRouteFuzzMaxUnits)
                return route;
            CWaypoint* w = route->AddFromFile(name);
            w->latitude = latitude;
            w->longitude = longitude;
        }
    }
    return route;
}

// The UTF-16 units of a name in hexadecimal, for the report of a failed check.
inline QString Units(const QString& name)
{
    QString out;
    for (QChar c : name.left(60))
        out += QString::asprintf("%04X ", c.unicode());
    return name.size() > 60 ? out + QStringLiteral("... (%1 units)").arg(name.size()) : out;
}

// The route read back holds every waypoint written, in order, within tolerance degrees of where
// it was; nameOf gives the name each should read back with.
template <class NameOf>
void CheckRouteReadBack(const CRoute& written, const CRoute& read, double tolerance, NameOf nameOf)
{
    BV_FUZZ_CHECK(read.GetCount() == written.GetCount());
    for (int i = 0; i < written.GetCount(); ++i) {
        const CWaypoint* w = written.GetAt(i);
        const CWaypoint* r = read.GetAt(i);
        BV_FUZZ_CHECK(std::fabs(r->latitude - w->latitude) <= tolerance);
        BV_FUZZ_CHECK(std::fabs(r->longitude - w->longitude) <= tolerance);
        const QString expected = nameOf(i, w->name);
        if (r->name != expected)
            std::fprintf(stderr, "waypoint %d: name written %s\n  read %s\n  expected %s\n", i, qPrintable(Units(w->name)),
                         qPrintable(Units(r->name)), qPrintable(Units(expected)));
        BV_FUZZ_CHECK(r->name == expected);
    }
}

// The whole round: the route of the input is written to a scratch file of the given name and
// read back, and every waypoint must come back, none of what was written refused. A reader that
// reports an empty file as a failure (emptyFails) must do so exactly then.
template <class Write, class Read, class NameOf>
void CheckRouteFile(const std::uint8_t* data, std::size_t size, const char* fileName, Write write, Read read,
                    bool emptyFails, double tolerance, NameOf nameOf)
{
    Setup();
    const auto route = RouteFromInput(data, size);
    const QString path = ScratchFolder() + QLatin1Char('/') + QLatin1String(fileName);
    BV_FUZZ_CHECK(write(path, route.get()) == 0);
    CRoute back;
    SReadRefusals refusals;
    BV_FUZZ_CHECK(read(path, &back, &refusals) == (emptyFails && route->GetCount() == 0 ? -1 : 0));
    if (refusals.Total() > 0 || !refusals.fileFault.isEmpty())
        std::fprintf(stderr, "refused: %s %s\n", qPrintable(refusals.Summary()), qPrintable(refusals.fileFault));
    BV_FUZZ_CHECK(refusals.Total() == 0 && refusals.fileFault.isEmpty());
    CheckRouteReadBack(*route, back, tolerance, nameOf);
}

} // namespace bvfuzz
