#include "SentenceOutput/NMEAEncoder.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "acquisition/GlobalData.h"
#include "foundation/NmeaPosition.h"

namespace {

constexpr double kUnknown = -9999.0;
constexpr double kKilometresPerNauticalMile = 1.852;
constexpr double kMetresPerNauticalMile = 1852.0;

bool Known(double value)
{
    return value != kUnknown;
}

// A number as "%.<decimals>f", or nothing for an unknown value.
std::string Field(double value, int decimals)
{
    if (!Known(value) || !std::isfinite(value))
        return std::string();
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct UtcFields {
    char time[64];   // hhmmss.ss
    char date[48];   // ddmmyy
};

UtcFields UtcOf(double utcSeconds)
{
    UtcFields f{};
    double whole = std::floor(utcSeconds);
    long hundredths = std::lround((utcSeconds - whole) * 100.0);
    if (hundredths >= 100) {
        whole += 1.0;
        hundredths = 0;
    }
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::snprintf(f.time, sizeof f.time, "%02d%02d%02d.%02ld", tm.tm_hour, tm.tm_min, tm.tm_sec, hundredths);
    std::snprintf(f.date, sizeof f.date, "%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
    return f;
}

} // namespace

CNMEAEncoder::~CNMEAEncoder() = default;

void CNMEAEncoder::Add(std::vector<std::string>& out, const char* body) const
{
    unsigned char sum = 0;
    for (const char* p = body + 1; *p; ++p)
        sum ^= static_cast<unsigned char>(*p);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    std::string sentence(body);
    sentence += tail;
    out.push_back(std::move(sentence));
}

int CNMEAEncoder::Encode(const CGlobalData* snapshot, std::vector<std::string>& out, double utcSeconds)
{
    if (!snapshot)
        return -1;
    const CGlobalData& s = *snapshot;
    out.clear();
    char body[256];

    const double d = s.depthHi;
    if (Known(d)) {
        const std::string feet = Field(d / 0.3048, 2), metres = Field(d, 2), fathoms = Field(d * 0.546806649, 2);
        const struct {
            std::uint32_t bit;
            const char* talker;
        } depths[] = {{SEL_DBK, "$SDDBK"}, {SEL_DBS, "$SDDBS"}, {SEL_DBT, "$SDDBT"}};
        for (const auto& depth : depths) {
            if (!(selection & depth.bit))
                continue;
            std::snprintf(body, sizeof body, "%s,%s,f,%s,M,%s,F", depth.talker, feet.c_str(), metres.c_str(),
                          fathoms.c_str());
            Add(out, body);
        }
        if (selection & SEL_DPT) {
            std::snprintf(body, sizeof body, "$SDDPT,%s,0.00,F", metres.c_str());
            Add(out, body);
        }
    }

    const UtcFields utc = UtcOf(utcSeconds);
    const bool position = Known(s.latitude) && Known(s.longitude);
    // A fix counts only while the position is fresh: a receiver that went quiet is no fix.
    const bool valid = s.fixQuality != 0 && s.fresh[FRESH_POSITION] != 0;
    const char status = valid ? 'A' : 'V';
    std::string lat, lon;
    char ns = 'N', ew = 'E';
    if (position) {
        lat = NmeaDegreesMinutes(s.latitude, 2);
        lon = NmeaDegreesMinutes(s.longitude, 3);
        ns = s.latitude < 0 ? 'S' : 'N';
        ew = s.longitude < 0 ? 'W' : 'E';
    }
    if (position && (selection & SEL_GLL)) {
        std::snprintf(body, sizeof body, "$GPGLL,%s,%c,%s,%c,%s,%c", lat.c_str(), ns, lon.c_str(), ew, utc.time, status);
        Add(out, body);
    }
    if (position && (selection & SEL_GGA)) {
        const bool differential = s.correctionAge != 0 || s.stationId != 0;
        char age[16] = "", station[16] = "";
        if (differential) {
            std::snprintf(age, sizeof age, "%u", static_cast<unsigned>(s.correctionAge));
            std::snprintf(station, sizeof station, "%04u", static_cast<unsigned>(s.stationId));
        }
        std::snprintf(body, sizeof body, "$GPGGA,%s,%s,%c,%s,%c,%u,%02u,%s,%s,M,0.00,M,%s,%s", utc.time, lat.c_str(), ns,
                      lon.c_str(), ew, valid ? static_cast<unsigned>(s.fixQuality) : 0u,
                      static_cast<unsigned>(s.satellites), Field(s.hdop, 1).c_str(),
                      Field(s.ellipsoidHeight, 2).c_str(), age, station);
        Add(out, body);
    }
    if (Known(s.magneticHeading) && (selection & SEL_HDM)) {
        std::snprintf(body, sizeof body, "$HCHDM,%s,M", Field(s.magneticHeading, 1).c_str());
        Add(out, body);
    }
    if (Known(s.trueHeading) && (selection & SEL_HDT)) {
        std::snprintf(body, sizeof body, "$GPHDT,%s,T", Field(s.trueHeading, 1).c_str());
        Add(out, body);
    }
    const std::string knots = Known(s.speed) ? Field(s.speed / kKilometresPerNauticalMile, 1) : std::string();
    if (position && (selection & SEL_RMC)) {
        std::snprintf(body, sizeof body, "$GPRMC,%s,%c,%s,%c,%s,%c,%s,%s,%s,,", utc.time, status, lat.c_str(), ns,
                      lon.c_str(), ew, knots.c_str(), Field(s.trueHeading, 1).c_str(), utc.date);
        Add(out, body);
    }
    if (selection & SEL_VTG) {
        std::snprintf(body, sizeof body, "$GPVTG,%s,T,%s,M,%s,N,%s,K", Field(s.trueHeading, 1).c_str(),
                      Field(s.magneticHeading, 1).c_str(), knots.c_str(), Field(s.speed, 1).c_str());
        Add(out, body);
    }
    if (Known(s.crossTrack) && (selection & SEL_XTE)) {
        // The host keeps the distance in the project's length unit; metres are taken here.
        std::snprintf(body, sizeof body, "$APXTE,%c,%c,%s,%c,N,,", status, status,
                      Field(std::fabs(s.crossTrack) / kMetresPerNauticalMile, 1).c_str(), s.crossTrack > 0 ? 'L' : 'R');
        Add(out, body);
    }
    return 0;
}
