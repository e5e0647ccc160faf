#include "DualAntennaHeading/HeadingSolver.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <GeographicLib/Geodesic.hpp>

#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "foundation/HelperText.h"
#include "acquisition/NmeaFields.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// A number, or 0 for an empty field (one that is no number garbles the sentence).
double NumberOrZero(nmeafield::Reading& read, const std::string& field, const char* what)
{
    double v = 0.0;
    return read.Number(field, v, what) ? v : 0.0;
}

// A height of a fix in metres, when its field reads ("f" for feet in its unit field).
bool HeadingHeight(nmeafield::Reading& read, const std::string& value, const std::string& unit, const char* what,
                   double& metres)
{
    double v = 0.0;
    if (!read.Auxiliary(value, v, what, true))
        return false;
    const std::string_view u = nmeafield::Value(unit);
    metres = (u == "f" || u == "F") ? v * 0.3048 : v;
    return true;
}

// A count of the receiver's state that fits its record, when its field reads.
bool HeadingWord(nmeafield::Reading& read, const std::string& field, const char* what, WORD& out, bool whole)
{
    double v = 0.0;
    long n = 0;
    const bool given = whole ? read.AuxiliaryInteger(field, n, what) : read.Auxiliary(field, v, what);
    if (whole)
        v = static_cast<double>(n);
    if (!given || v < 0.0 || v >= 65536.0)
        return false;
    out = static_cast<WORD>(v);
    return true;
}

} // namespace

int CHeadingSolver::FixCode(long quality)
{
    return FixQualityFromGga(quality);
}

double CHeadingSolver::InitialBearing(double latA, double lonA, double latB, double lonB)
{
    // The geodesic on the WGS 84 ellipsoid: a bearing on a sphere through ellipsoidal latitudes
    // is off by up to 0.19 degrees at the intercardinal headings, whatever the baseline.
    double distance = 0.0, azimuthA = 0.0, azimuthB = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(latA, lonA, latB, lonB, distance, azimuthA, azimuthB);
    double theta = azimuthA;
    if (!std::isfinite(theta))
        return 0.0;
    if (theta < 0.0)
        theta += 360.0;
    return theta >= 360.0 ? theta - 360.0 : theta;
}

double CHeadingSolver::NormaliseHeading(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    double h = std::fmod(degrees, 360.0);
    if (h < 0.0)
        h += 360.0;
    return h >= 360.0 ? 0.0 : h;
}

void CHeadingSolver::SetSmoothing(long value)
{
    smoothing = static_cast<int>(value < 1 ? 1 : value > kMaxSmoothing ? kMaxSmoothing : value);
}

bool CHeadingSolver::ParseSentence(const char* text, int antenna, double time, const Sink& sink)
{
    if (!text || (antenna != 1 && antenna != 2))
        return false;
    const std::size_t length = std::strlen(text);
    if (length < 6 || length > 256)
        return false;
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c <= 0x7F)
            s.push_back(static_cast<char>(c));
    }
    // Only a line in the form of a sentence is one (nothing else is counted as damaged).
    if (s.size() < 6 || !nmeafield::IsSentenceRead(text, s))
        return false;
    // A field that decides a record is read whole or the sentence is refused and counted; so is a
    // sentence whose text does not sum to its checksum.
    nmeafield::Reading read;
    const auto refused = [this, &read]() {
        ++refusedSentences;
        lastRefusal = read.Reason();
        return false;
    };
    if (!read.Checksum(s))
        return refused();
    const std::vector<std::string> f = nmeafield::Fields(s);
    const std::string_view code = std::string_view(s).substr(3, 3);
    const auto post = [&](CRawData* record, std::uint16_t flags) {
        if (sink)
            sink(record, flags);
        else
            delete record;
    };

    if (code == "GGA") {
        // Receivers that leave the trailing age and station fields out send 13 or 14 fields.
        if (f.size() < 13)
            return false;
        // Position, time and fix quality decide whether there is a fix; a field of the rest that
        // does not read (a station named in text, an age left blank) is left out.
        long quality = 0;   // empty: no fix
        const bool hasQuality = read.Integer(f[6], quality, "fix quality");
        double lat = 0.0, lon = 0.0, timeOfFix = -1.0;
        const bool hasPosition = read.Position(f[2], f[3], f[4], f[5], quality > 0, lat, lon);
        read.TimeOfDay(f[1], timeOfFix);
        auto pos = std::make_unique<CRawDataPosition>();
        pos->latitude = lat;
        pos->longitude = lon;
        double msl = 0.0, sep = 0.0;
        const bool hasMsl = HeadingHeight(read, f[9], f[10], "height", msl);
        const bool hasSep = HeadingHeight(read, f[11], f[12], "geoid separation", sep);
        // A height not given is -9999, the no-data value of heights; the ellipsoidal one needs both.
        pos->mslHeight = hasMsl ? msl : -9999.0;
        pos->geoidSeparation = hasSep ? sep : -9999.0;
        pos->ellipsoidHeight = hasMsl && hasSep ? msl + sep : -9999.0;
        auto gps = std::make_unique<CRawDataGps>();
        const int fix = FixCode(quality);
        std::uint16_t gpsFlags = 0;
        if (hasQuality) {
            gps->fixQuality = static_cast<WORD>(fix);
            gpsFlags |= 0x1;
        }
        if (HeadingWord(read, f[7], "satellites", gps->satellites, true))
            gpsFlags |= 0x2;
        if (f.size() > 14 && HeadingWord(read, f[14], "station", gps->stationId, true))
            gpsFlags |= 0x4;
        if (f.size() > 13 && HeadingWord(read, f[13], "correction age", gps->correctionAge, false))
            gpsFlags |= 0x8;
        auto dop = std::make_unique<CRawDataDop>();
        const bool hasHdop = read.Auxiliary(f[8], dop->hdop, "HDOP");
        if (read.Garbled())
            return refused();
        // A sentence without a position (or at 0 N 0 E) takes no part in a heading.
        if (hasPosition && fix >= minQuality) {
            Fix& last = antenna == 1 ? a : b;
            last.longitude = lon;
            last.latitude = lat;
            last.received = time;
            last.timeOfFix = timeOfFix;
            std::deque<Fix>& waiting = antenna == 1 ? waitingA : waitingB;
            waiting.push_back(last);
            while (waiting.size() > kMaxWaiting)
                waiting.pop_front();
        }
        if (antenna == 2)
            return true;
        // The receiver's state is posted with or without a position; a position only with one.
        if (hasPosition)
            post(pos.release(), hasMsl || hasSep ? 0x5 : 0x1);
        post(gps.release(), gpsFlags);
        if (hasHdop)
            post(dop.release(), 0x1);
        return true;
    }
    if (antenna != 1)
        return false;
    if (code == "VTG") {
        if (f.size() < 8)
            return false;
        const double kmh = NumberOrZero(read, f[7], "speed");
        if (read.Garbled())
            return refused();
        auto* speed = new CRawDataSpeed();
        speed->speed = kmh;
        post(speed, 0);
        return true;
    }
    if (code == "GSA") {
        if (f.size() < 18)
            return false;
        const double pdop = NumberOrZero(read, f[15], "PDOP");
        const double hdop = NumberOrZero(read, f[16], "HDOP");
        const double vdop = NumberOrZero(read, f[17], "VDOP");
        if (read.Garbled())
            return refused();
        auto* dop = new CRawDataDop();
        dop->pdop = pdop;
        dop->hdop = hdop;
        dop->vdop = vdop;
        post(dop, 0x7);
        return true;
    }
    return false;
}

bool CHeadingSolver::Step(double& heading)
{
    if (waitingA.empty() || waitingB.empty())
        return false;
    const Fix* pa = nullptr;
    const Fix* pb = nullptr;
    std::size_t usedA = 0, usedB = 0;
    if (waitingA.back().timeOfFix >= 0.0 && waitingB.back().timeOfFix >= 0.0) {
        // The newest epoch both receivers have a fix of.
        for (std::size_t i = waitingA.size(); i-- > 0 && !pa;) {
            if (waitingA[i].timeOfFix < 0.0)
                continue;
            for (std::size_t j = waitingB.size(); j-- > 0;) {
                if (waitingB[j].timeOfFix < 0.0)
                    continue;
                double lag = std::fabs(waitingA[i].timeOfFix - waitingB[j].timeOfFix);
                if (lag > 43200.0)
                    lag = 86400.0 - lag;
                if (lag <= kSameEpoch) {
                    pa = &waitingA[i];
                    pb = &waitingB[j];
                    usedA = i + 1;
                    usedB = j + 1;
                    break;
                }
            }
        }
        if (!pa)
            return false;   // the partner of a waiting fix may still come
    } else {
        // Without times of fix: A's newest fix with B's newest, when received close together.
        pa = &waitingA.back();
        pb = &waitingB.back();
        usedA = waitingA.size();
        usedB = waitingB.size() - 1;   // B's newest stays for A's next fix
        if (std::fabs(pa->received - pb->received) > kMaxReceiveGap) {
            waitingA.clear();   // B's position is stale
            return false;
        }
    }
    historyA.emplace_back(pa->longitude, pa->latitude);
    historyB.emplace_back(pb->longitude, pb->latitude);
    // The pair and every older fix are done with: epochs only move on.
    waitingA.erase(waitingA.begin(), waitingA.begin() + static_cast<std::ptrdiff_t>(usedA));
    waitingB.erase(waitingB.begin(), waitingB.begin() + static_cast<std::ptrdiff_t>(usedB));
    while (historyA.size() > static_cast<std::size_t>(kMaxSmoothing) + 1)
        historyA.pop_front();
    while (historyB.size() > static_cast<std::size_t>(kMaxSmoothing) + 1)
        historyB.pop_front();
    double bearing = 0.0;
    if (!ComputeHeading(bearing))
        return false;
    heading = NormaliseHeading(bearing + offset);
    return true;
}

// The shortest distance between the antennas that gives a heading, in metres.
constexpr double kMinBaseline = 0.001;

bool CHeadingSolver::ComputeHeading(double& bearing) const
{
    const std::size_t n = static_cast<std::size_t>(smoothing < 1 ? 1 : smoothing);
    if (historyA.size() <= n || historyB.size() <= n)
        return false;
    // The mean of the last n positions. Longitudes are averaged as steps from the first of them,
    // so that fixes on both sides of the 180th meridian give a mean beside them, not one near 0.
    const auto mean = [n](const std::deque<std::pair<double, double>>& history, double& lon, double& lat) {
        const std::size_t first = history.size() - n;
        const double reference = history[first].first;
        double steps = 0.0, lats = 0.0;
        for (std::size_t i = first; i < history.size(); ++i) {
            steps += std::remainder(history[i].first - reference, 360.0);
            lats += history[i].second;
        }
        lon = reference + steps / static_cast<double>(n);
        lat = lats / static_cast<double>(n);
    };
    double lonA = 0.0, latA = 0.0, lonB = 0.0, latB = 0.0;
    mean(historyA, lonA, latA);
    mean(historyB, lonB, latB);
    // Antennas read at one place (a receiver that gave both the same fix) have no baseline: no
    // heading, rather than the azimuth of a zero-length geodesic.
    double baseline = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(latA, lonA, latB, lonB, baseline);
    if (!(baseline >= kMinBaseline))
        return false;
    bearing = InitialBearing(latA, lonA, latB, lonB);
    return true;
}
