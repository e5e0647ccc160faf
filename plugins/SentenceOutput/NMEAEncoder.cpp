#include "SentenceOutput/NMEAEncoder.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "acquisition/GlobalData.h"
#include "foundation/NmeaPosition.h"

namespace {

constexpr double kUnknown = -9999.0;
// The longest sentence, "$" to the line end; a longer one is not sent.
constexpr std::size_t kSentenceMax = 82;
// What the checksum and the line end add to a body: "*hh" and CR LF.
constexpr std::size_t kSentenceTail = 5;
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

// A number within a field's reach: empty when unknown, not finite, or its magnitude reaches limit.
std::string Bounded(double value, int decimals, double limit)
{
    if (!Known(value) || !std::isfinite(value) || std::fabs(value) >= limit)
        return std::string();
    return Field(value, decimals);
}

// A heading or course with one decimal in 0.0 .. 359.9: 359.96 is 0.0, -0.5 is 359.5.
std::string Heading(double degrees)
{
    if (!Known(degrees) || !std::isfinite(degrees))
        return std::string();
    double tenths = std::round(std::fmod(degrees, 360.0) * 10.0);
    if (tenths < 0.0)
        tenths += 3600.0;
    if (tenths >= 3600.0 || tenths == 0.0)
        tenths = tenths >= 3600.0 ? tenths - 3600.0 : 0.0;   // no "360.0", no "-0.0"
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
}

// The body of the first level (0, 1, ...) whose sentence keeps within kSentenceMax; levels give
// up decimals, then values beyond their field, so the last one always fits.
template <typename Build>
std::string Fitted(int levels, const Build& build)
{
    std::string body;
    for (int level = 0; level < levels; ++level) {
        body = build(level);
        if (body.size() + kSentenceTail <= kSentenceMax)
            break;
    }
    return body;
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

void CNMEAEncoder::Add(std::vector<std::string>& out, const std::string& body) const
{
    // A sentence past the limit is not sent: a listener may drop it or the next one with it.
    if (body.size() + kSentenceTail > kSentenceMax)
        return;
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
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

    const double d = s.depthHi;   // metres, as the host hands every length
    if (Known(d)) {
        // Two decimals, fewer for a depth too long for them, none for one beyond a million metres.
        const double feet = d / 0.3048, fathoms = d * 0.546806649;
        const auto depthIn = [](double value, int level) {
            return level < 3 ? Field(value, 2 - level) : Bounded(value, 0, 1e6);
        };
        const struct {
            std::uint32_t bit;
            const char* talker;
        } depths[] = {{SEL_DBK, "$SDDBK"}, {SEL_DBS, "$SDDBS"}, {SEL_DBT, "$SDDBT"}};
        for (const auto& depth : depths) {
            if (!(selection & depth.bit))
                continue;
            Add(out, Fitted(4, [&](int level) {
                    std::snprintf(body, sizeof body, "%s,%s,f,%s,M,%s,F", depth.talker,
                                  depthIn(feet, level).c_str(), depthIn(d, level).c_str(),
                                  depthIn(fathoms, level).c_str());
                    return std::string(body);
                }));
        }
        if (selection & SEL_DPT) {
            Add(out, Fitted(4, [&](int level) {
                    std::snprintf(body, sizeof body, "$SDDPT,%s,0.00,F", depthIn(d, level).c_str());
                    return std::string(body);
                }));
        }
    }

    const UtcFields utc = UtcOf(utcSeconds);
    const bool position = Known(s.latitude) && Known(s.longitude);
    // A fix counts only while the position is fresh: a receiver that went quiet is no fix.
    const bool valid = s.fixQuality != 0 && s.fresh[FRESH_POSITION] != 0;
    const char status = valid ? 'A' : 'V';
    char ns = 'N', ew = 'E';
    if (position) {
        ns = s.latitude < 0 ? 'S' : 'N';
        ew = s.longitude < 0 ? 'W' : 'E';
    }
    // The position with six decimals of the minutes, fewer where a sentence needs the room.
    const auto lat = [&s](int decimals) { return NmeaDegreesMinutes(s.latitude, 2, decimals); };
    const auto lon = [&s](int decimals) { return NmeaDegreesMinutes(s.longitude, 3, decimals); };
    if (position && (selection & SEL_GLL)) {
        std::snprintf(body, sizeof body, "$GPGLL,%s,%c,%s,%c,%s,%c", lat(6).c_str(), ns, lon(6).c_str(), ew, utc.time,
                      status);
        Add(out, body);
    }
    if (position && (selection & SEL_GGA)) {
        const bool differential = s.correctionAge != 0 || s.stationId != 0;
        // Levels: the whole precision; minutes with 5, then 4 decimals; height and geoid
        // separation with 1, then no decimal; HDOP with none; then what lies beyond its field
        // (HDOP from 100, a height from 100 km, an age from 10,000 s, a station above 1023,
        // satellites above 99) is left empty or held.
        Add(out, Fitted(8, [&](int level) {
                const int minutes = level == 0 ? 6 : level == 1 ? 5 : 4;
                const int heightDecimals = level < 3 ? 2 : level == 3 ? 1 : 0;
                const int hdopDecimals = level < 5 ? 1 : 0;
                const bool bounded = level >= 6;
                const char* geoid = level < 3 ? "0.00" : level == 3 ? "0.0" : "0";
                char age[16] = "", station[16] = "";
                if (differential) {
                    if (!bounded || s.correctionAge < 10000)
                        std::snprintf(age, sizeof age, "%u", static_cast<unsigned>(s.correctionAge));
                    if (!bounded || s.stationId <= 1023)
                        std::snprintf(station, sizeof station, "%04u", static_cast<unsigned>(s.stationId));
                }
                const unsigned satellites = bounded && s.satellites > 99 ? 99u : static_cast<unsigned>(s.satellites);
                const std::string hdop = bounded ? Bounded(s.hdop, hdopDecimals, 100.0) : Field(s.hdop, hdopDecimals);
                const std::string height = bounded ? Bounded(s.ellipsoidHeight, heightDecimals, 1e5)
                                                   : Field(s.ellipsoidHeight, heightDecimals);
                std::snprintf(body, sizeof body, "$GPGGA,%s,%s,%c,%s,%c,%u,%02u,%s,%s,M,%s,M,%s,%s", utc.time,
                              lat(minutes).c_str(), ns, lon(minutes).c_str(), ew,
                              valid ? static_cast<unsigned>(s.fixQuality) : 0u, satellites, hdop.c_str(),
                              height.c_str(), geoid, age, station);
                return std::string(body);
            }));
    }
    if (Known(s.magneticHeading) && (selection & SEL_HDM)) {
        std::snprintf(body, sizeof body, "$HCHDM,%s,M", Heading(s.magneticHeading).c_str());
        Add(out, body);
    }
    if (Known(s.trueHeading) && (selection & SEL_HDT)) {
        std::snprintf(body, sizeof body, "$GPHDT,%s,T", Heading(s.trueHeading).c_str());
        Add(out, body);
    }
    // Speeds with one decimal; none when the sentence needs the room, and empty from a million on.
    const auto speed = [&s](double value, int level) {
        if (!Known(s.speed))
            return std::string();
        return level == 0 ? Field(value, 1) : Bounded(value, 0, 1e6);
    };
    const double knots = s.speed / kKilometresPerNauticalMile;
    if (position && (selection & SEL_RMC)) {
        Add(out, Fitted(2, [&](int level) {
                std::snprintf(body, sizeof body, "$GPRMC,%s,%c,%s,%c,%s,%c,%s,%s,%s,,", utc.time, status,
                              lat(6).c_str(), ns, lon(6).c_str(), ew, speed(knots, level).c_str(),
                              Heading(s.trueHeading).c_str(), utc.date);
                return std::string(body);
            }));
    }
    if (selection & SEL_VTG) {
        Add(out, Fitted(2, [&](int level) {
                std::snprintf(body, sizeof body, "$GPVTG,%s,T,%s,M,%s,N,%s,K", Heading(s.trueHeading).c_str(),
                              Heading(s.magneticHeading).c_str(), speed(knots, level).c_str(),
                              speed(s.speed, level).c_str());
                return std::string(body);
            }));
    }
    if (Known(s.crossTrack) && (selection & SEL_XTE)) {
        // The host hands the distance in metres, whatever the project's horizontal unit.
        const double miles = std::fabs(s.crossTrack) / kMetresPerNauticalMile;
        Add(out, Fitted(2, [&](int level) {
                std::snprintf(body, sizeof body, "$APXTE,%c,%c,%s,%c,N,,", status, status,
                              (level == 0 ? Field(miles, 1) : Bounded(miles, 0, 1e6)).c_str(),
                              s.crossTrack > 0 ? 'L' : 'R');
                return std::string(body);
            }));
    }
    return 0;
}
