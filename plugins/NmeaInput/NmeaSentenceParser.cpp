#include "NmeaInput/NmeaSentenceParser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/HelperText.h"
#include "framework/NmeaFields.h"

namespace {

constexpr double FEET = 0.3048;

using nmeafield::Number;
using nmeafield::Value;

bool Integer(const std::string& field, long& out)
{
    const std::string_view v = Value(field);
    long value = 0;
    if (v.empty() || std::from_chars(v.data(), v.data() + v.size(), value, 10).ec != std::errc())
        return false;
    out = value;
    return true;
}

char Letter(const std::string& field)
{
    const std::string_view v = Value(field);
    return v.size() == 1 ? v.front() : '\0';
}

// ddmm.mmmm with its hemisphere; false for an empty or unreadable field or a value out of range.
bool Coordinate(const std::string& value, const std::string& hemisphere, bool latitude, bool anyCase,
                double& out)
{
    std::string text(Value(value));
    if (text.empty())
        return false;
    if (text[0] < '0' || text[0] > '9')
        text[0] = '0';
    double v = 0.0;
    if (!Number(text, v) || v < 0.0)
        return false;
    const double d = std::floor(v / 100.0);
    const double minutes = v - 100.0 * d;
    const double degrees = d + minutes / 60.0;
    if (minutes >= 60.0 || degrees > (latitude ? 90.0 : 180.0))
        return false;
    char h = Letter(hemisphere);
    if (anyCase && h >= 'a' && h <= 'z')
        h = static_cast<char>(h - 'a' + 'A');
    out = (h == (latitude ? 'S' : 'W')) ? -degrees : degrees;
    return true;
}

double Height(double value, const std::string& unit)
{
    const char u = Letter(unit);
    return (u == 'f' || u == 'F') ? value * FEET : value;
}

// The orthometric height and geoid separation of a fix, each kept when it reads (else -9999, the
// no-data value of heights); the ellipsoidal height needs both. False when neither reads.
// A unit field of nullptr means metres.
bool Heights(CRawDataPosition& pos, const std::string& msl, const std::string* mslUnit, const std::string& sep,
             const std::string* sepUnit)
{
    constexpr double noHeight = -9999.0;
    double m = 0.0, s = 0.0;
    const bool hasMsl = Number(msl, m);
    const bool hasSep = Number(sep, s);
    if (!hasMsl && !hasSep)
        return false;
    if (mslUnit)
        m = Height(m, *mslUnit);
    if (sepUnit)
        s = Height(s, *sepUnit);
    pos.mslHeight = hasMsl ? m : noHeight;
    pos.geoidSeparation = hasSep ? s : noHeight;
    pos.ellipsoidHeight = hasMsl && hasSep ? pos.mslHeight + pos.geoidSeparation : noHeight;
    return true;
}

} // namespace

void CNmeaSentenceParser::Post(CRawData* record, std::uint16_t flags)
{
    record->word = source;
    record->time = time;
    record->latency = latency;
    record->flags = flags;
    if (sink) {
        sink(record);
        return;
    }
    if (!window || !PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
        delete record;
}

void CNmeaSentenceParser::ParseSentence(double when, const char* text)
{
    time = when;
    if (when < 0.0 || !std::isfinite(when) || !text || std::strlen(text) > 256)
        return;
    if (!window && !sink)
        return;
    std::string copy;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x80)
            copy.push_back(static_cast<char>(c));
    }
    if (copy.empty() || (copy[0] != '$' && copy[0] != '!'))
        return;
    const std::size_t lastStar = copy.rfind('*');
    if (copy.back() != '*' && lastStar != std::string::npos && copy.size() - lastStar > 2) {
        const char* hex = copy.c_str() + lastStar + 1;
        char* end = nullptr;
        const unsigned long stated = std::strtoul(hex, &end, 16);
        if (end == hex || *hex == '-' || *hex == '+' || *hex == ' ')
            return;
        unsigned char sum = 0;
        for (std::size_t i = 1; i < copy.size() && copy[i] != '*'; ++i)
            sum ^= static_cast<unsigned char>(copy[i]);
        if ((stated & 0xFF) != sum)
            return;
    }

    auto* trace = new CRawDataTrace();
    trace->SetText(copy.c_str());
    Post(trace, 0);

    Fields f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = copy.find(',', start);
        f.emplace_back(copy.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    auto code = [&](const char* c) { return copy.size() >= 6 && copy.compare(3, 3, c) == 0; };
    auto lead = [&](const char* c) { return copy.compare(0, std::strlen(c), c) == 0; };
    const std::uint32_t mask = sentenceMask;

    if (code("GGA") && (mask & NMEAIN_GGA))
        DoGGA(f);
    else if (code("GLL") && (mask & NMEAIN_GLL))
        DoGLL(f);
    else if (code("GMP") && (mask & NMEAIN_GMP))
        DoGMP(f);
    else if (code("RMC") && (mask & NMEAIN_RMC))
        DoRMC(f);
    else if (code("VTG") && (mask & (NMEAIN_VTG_COURSE | NMEAIN_VTG_SPEED)))
        DoVTG(f);
    else if (code("GSA") && (mask & NMEAIN_GSA))
        DoGSA(f);
    else if ((code("DBK") && (mask & NMEAIN_DBK)) || (code("DBS") && (mask & NMEAIN_DBS)) ||
             (code("DBT") && (mask & NMEAIN_DBT)))
        DoDBx(f);
    else if (code("DPT") && (mask & NMEAIN_DPT))
        DoDPT(f);
    else if ((code("HDG") && (mask & NMEAIN_HDG)) || (code("HDM") && (mask & NMEAIN_HDM)))
        DoHeading(f, true);
    else if (code("HDT") && (mask & NMEAIN_HDT))
        DoHeading(f, false);
    else if (code("XDR") && (mask & NMEAIN_XDR))
        DoXDR(f);
    else if (lead("$PTNL,GGK") && (mask & NMEAIN_GGK))
        DoGGK(f);
    else if (lead("$PRDID") && (mask & NMEAIN_RDI))
        DoRDI(f);
    else if (lead("$PASHR,POS") && (mask & NMEAIN_PASHR_POS))
        DoPashrPos(f);
    else if (lead("$PASHR") && (mask & NMEAIN_SHR))
        DoPashr(f);
}

bool CNmeaSentenceParser::DoGGA(const Fields& f)
{
    // Receivers that leave the trailing age and station fields out send 13 or 14 fields.
    double lat = 0.0, lon = 0.0;
    if (f.size() < 13 || !Coordinate(f[2], f[3], true, true, lat) || !Coordinate(f[4], f[5], false, true, lon))
        return false;
    auto* pos = new CRawDataPosition();
    Number(f[1], pos->utcTime);
    pos->latitude = lat;
    pos->longitude = lon;
    std::uint16_t posFlags = 0x1;
    if (Heights(*pos, f[9], &f[10], f[11], &f[12]))
        posFlags |= 0x4;
    Post(pos, posFlags);

    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    long n = 0;
    if (Integer(f[6], n)) {
        gps->fixQuality = static_cast<WORD>(FixQualityFromGga(n));
        gpsFlags |= 0x1;
    }
    if (Integer(f[7], n) && n >= 0 && n < 0x10000) {
        gps->satellites = static_cast<WORD>(n);
        gpsFlags |= 0x2;
    }
    double age = 0.0;
    if (f.size() > 13 && Number(f[13], age) && age >= 0.0 && age < 65536.0) {
        gps->correctionAge = static_cast<WORD>(age);
        gpsFlags |= 0x8;
    }
    if (f.size() > 14 && Integer(f[14], n) && n >= 0 && n < 0x10000) {
        gps->stationId = static_cast<WORD>(n);
        gpsFlags |= 0x4;
    }
    Post(gps, gpsFlags);

    double hdop = 0.0;
    if (Number(f[8], hdop)) {
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        Post(dop, 0x1);
    }
    return true;
}

bool CNmeaSentenceParser::DoGLL(const Fields& f)
{
    double lat = 0.0, lon = 0.0;
    if (f.size() < 7 || (!f[6].empty() && f[6][0] == 'V') || !Coordinate(f[1], f[2], true, false, lat) ||
        !Coordinate(f[3], f[4], false, false, lon))
        return false;
    auto* pos = new CRawDataPosition();
    pos->latitude = lat;
    pos->longitude = lon;
    Number(f[5], pos->utcTime);
    Post(pos, 0x1);
    return true;
}

bool CNmeaSentenceParser::DoGMP(const Fields& f)
{
    if (f.size() < 13)
        return false;
    auto* pos = new CRawDataPosition();
    std::uint16_t posFlags = 0;
    if (Number(f[4], pos->easting) && Number(f[5], pos->northing))
        posFlags |= 0x2;
    if (Heights(*pos, f[9], nullptr, f[10], nullptr))
        posFlags |= 0x4;
    if (posFlags)
        Post(pos, posFlags);
    else
        delete pos;
    double hdop = 0.0;
    if (Number(f[8], hdop)) {
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        Post(dop, 0x1);
    }
    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    long n = 0;
    if (Integer(f[7], n) && n >= 0 && n < 0x10000) {
        gps->satellites = static_cast<WORD>(n);
        gpsFlags |= 0x2;
    }
    double age = 0.0;
    if (Number(f[11], age) && age >= 0.0 && age < 65536.0) {
        gps->correctionAge = static_cast<WORD>(age);
        gpsFlags |= 0x8;
    }
    if (Integer(f[12], n) && n >= 0 && n < 0x10000) {
        gps->stationId = static_cast<WORD>(n);
        gpsFlags |= 0x4;
    }
    if (!f[6].empty()) {
        int c = 1;
        switch (f[6][0]) {
        case 'D': c = 2; break;
        case 'F': c = 4; break;
        case 'N': c = 0; break;
        case 'R': c = 5; break;
        case 'S': c = 8; break;
        default: c = 1; break;
        }
        gps->fixQuality = static_cast<WORD>(c);
        gpsFlags |= 0x1;
    }
    Post(gps, gpsFlags);
    return true;
}

bool CNmeaSentenceParser::DoRMC(const Fields& f)
{
    double lat = 0.0, lon = 0.0;
    if (f.size() < 10 || (!f[2].empty() && f[2][0] == 'V') || !Coordinate(f[3], f[4], true, false, lat) ||
        !Coordinate(f[5], f[6], false, false, lon))
        return false;
    auto* pos = new CRawDataPosition();
    Number(f[1], pos->utcTime);
    pos->latitude = lat;
    pos->longitude = lon;
    Post(pos, 0x1);
    double knots = 0.0, course = 0.0;
    if (Number(f[7], knots)) {
        auto* speed = new CRawDataSpeed();
        speed->speed = knots * KMH_PER_KNOT;
        Post(speed, 0);
    }
    if (Number(f[8], course)) {
        auto* heading = new CRawDataHeading();
        heading->trueHeading = course;
        Post(heading, 0x1);
    }
    return true;
}

bool CNmeaSentenceParser::DoVTG(const Fields& f)
{
    if (f.size() < 8)
        return false;
    double kmh = 0.0, course = 0.0;
    if ((sentenceMask & NMEAIN_VTG_SPEED) && Number(f[7], kmh)) {
        auto* speed = new CRawDataSpeed();
        speed->speed = kmh;
        Post(speed, 0);
    }
    if ((sentenceMask & NMEAIN_VTG_COURSE) && Number(f[1], course)) {
        auto* heading = new CRawDataHeading();
        heading->trueHeading = course;
        Post(heading, 0x1);
    }
    return true;
}

bool CNmeaSentenceParser::DoGSA(const Fields& f)
{
    if (f.size() < 18)
        return false;
    auto* dop = new CRawDataDop();
    std::uint16_t flags = 0;
    if (Number(f[15], dop->pdop))
        flags |= 0x4;
    if (Number(f[16], dop->hdop))
        flags |= 0x1;
    if (Number(f[17], dop->vdop))
        flags |= 0x2;
    if (!flags) {
        delete dop;
        return false;
    }
    Post(dop, flags);
    return true;
}

bool CNmeaSentenceParser::DoDBx(const Fields& f)
{
    if (f.size() < 4)
        return false;
    double feet = 0.0, metres = 0.0;
    const bool haveFeet = Number(f[1], feet) && feet != 0.0;
    const bool haveMetres = Number(f[3], metres);
    // Metres given with one decimal only: the feet are the finer value.
    const std::string_view m = Value(f[3]);
    const std::size_t dot = m.rfind('.');
    double depth = 0.0;
    if (haveFeet && (!haveMetres || (dot != std::string_view::npos && m.size() - dot - 1 == 1)))
        depth = feet * FEET;
    else if (haveMetres)
        depth = metres;
    else
        return false;
    auto* record = new CRawDataDepth();
    record->depthHi = depth;
    Post(record, 0x2);
    return true;
}

bool CNmeaSentenceParser::DoDPT(const Fields& f)
{
    double depth = 0.0, offset = 0.0;
    if (f.size() < 3 || !Number(f[1], depth))
        return false;
    Number(f[2], offset);
    auto* record = new CRawDataDepth();
    record->depthHi = depth + offset;
    Post(record, 0x2);
    return true;
}

bool CNmeaSentenceParser::DoHeading(const Fields& f, bool magnetic)
{
    double value = 0.0;
    if (f.size() < 2 || !Number(f[1], value))
        return false;
    auto* heading = new CRawDataHeading();
    (magnetic ? heading->magneticHeading : heading->trueHeading) = value;
    Post(heading, magnetic ? 0x2 : 0x1);
    return true;
}

bool CNmeaSentenceParser::DoXDR(const Fields& f)
{
    if (f.size() < 4)
        return false;
    double hi = 0.0, lo = 0.0, pitch = 0.0, roll = 0.0;
    std::uint16_t depthFlags = 0, motionFlags = 0;
    const std::size_t groups = (f.size() - 1) / 4;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t i = 1 + g * 4;
        double value = 0.0;
        if (!Number(f[i + 1], value))
            continue;
        const std::string& name = f[i + 3];
        if (name.find("XDHI") != std::string::npos) {
            hi = value;
            depthFlags |= 0x2;
        } else if (name.find("XDLO") != std::string::npos) {
            lo = value;
            depthFlags |= 0x1;
        } else if (name.find("PTCH") != std::string::npos) {
            pitch = value;
            motionFlags |= 0x2;
        } else if (name.find("ROLL") != std::string::npos) {
            roll = value;
            motionFlags |= 0x4;
        }
    }
    if (depthFlags) {
        auto* depth = new CRawDataDepth();
        depth->depthHi = hi;
        depth->depthLo = lo;
        Post(depth, depthFlags);
    }
    if (motionFlags) {
        auto* motion = new CRawDataMotion();
        motion->pitch = pitch;
        motion->roll = roll;
        Post(motion, motionFlags);
    }
    return true;
}

bool CNmeaSentenceParser::DoGGK(const Fields& f)
{
    double lat = 0.0, lon = 0.0;
    if (f.size() < 12 || !Coordinate(f[4], f[5], true, false, lat) || !Coordinate(f[6], f[7], false, false, lon))
        return false;
    auto* pos = new CRawDataPosition();
    Number(f[2], pos->utcTime);
    pos->latitude = lat;
    pos->longitude = lon;
    std::uint16_t posFlags = 0x1;
    double eht = 0.0;
    if (f[11].compare(0, 3, "EHT") == 0 && Number(f[11].substr(3), eht)) {
        pos->ellipsoidHeight = f.size() > 12 ? Height(eht, f[12]) : eht;
        posFlags |= 0x4;
    }
    Post(pos, posFlags);
    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    long n = 0;
    if (Integer(f[8], n)) {
        gps->fixQuality = static_cast<WORD>(FixQualityFromGgk(n));
        gpsFlags |= 0x1;
    }
    if (Integer(f[9], n) && n >= 0 && n < 0x10000) {
        gps->satellites = static_cast<WORD>(n);
        gpsFlags |= 0x2;
    }
    Post(gps, gpsFlags);
    double hdop = 0.0;
    if (Number(f[10], hdop)) {
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        Post(dop, 0x1);
    }
    return true;
}

bool CNmeaSentenceParser::DoRDI(const Fields& f)
{
    if (f.size() < 4)
        return false;
    double pitch = 0.0, roll = 0.0, heading = 0.0;
    if (Number(f[1], pitch) && Number(f[2], roll)) {
        auto* motion = new CRawDataMotion();
        motion->pitch = pitch;
        motion->roll = roll;
        Post(motion, 0x6);
    }
    if (Number(f[3], heading)) {
        auto* record = new CRawDataHeading();
        record->magneticHeading = heading;
        Post(record, 0x2);
    }
    return true;
}

bool CNmeaSentenceParser::DoPashrPos(const Fields& f)
{
    double lat = 0.0, lon = 0.0;
    if (f.size() < 17 || !Coordinate(f[5], f[6], true, false, lat) || !Coordinate(f[7], f[8], false, false, lon))
        return false;
    auto* pos = new CRawDataPosition();
    Number(f[4], pos->utcTime);
    pos->latitude = lat;
    pos->longitude = lon;
    std::uint16_t posFlags = 0x1;
    if (Number(f[9], pos->ellipsoidHeight))
        posFlags |= 0x4;
    Post(pos, posFlags);
    double value = 0.0;
    if (Number(f[11], value)) {
        auto* heading = new CRawDataHeading();
        heading->trueHeading = value;
        Post(heading, 0x1);
    }
    if (Number(f[12], value)) {
        auto* speed = new CRawDataSpeed();
        speed->speed = value * KMH_PER_KNOT;
        Post(speed, 0);
    }
    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    long n = 0;
    if (Integer(f[2], n)) {
        int c = 0;
        switch (n) {
        case 0: c = 1; break;
        case 1: case 9: case 10: c = 2; break;
        case 2: case 12: case 22: c = 4; break;
        case 3: case 13: case 23: c = 5; break;
        default: c = 0; break;
        }
        if (c) {
            gps->fixQuality = static_cast<WORD>(c);
            gpsFlags |= 0x1;
        }
    }
    if (Integer(f[3], n) && n >= 0 && n < 0x10000) {
        gps->satellites = static_cast<WORD>(n);
        gpsFlags |= 0x2;
    }
    Post(gps, gpsFlags);
    auto* dop = new CRawDataDop();
    std::uint16_t dopFlags = 0;
    if (Number(f[14], dop->pdop) && dop->pdop > 0.0)
        dopFlags |= 0x4;
    if (Number(f[15], dop->hdop) && dop->hdop > 0.0)
        dopFlags |= 0x1;
    if (Number(f[16], dop->vdop) && dop->vdop > 0.0)
        dopFlags |= 0x2;
    Post(dop, dopFlags);
    return true;
}

bool CNmeaSentenceParser::DoPashr(const Fields& f)
{
    if (f.size() < 7)
        return false;
    const std::string_view kind = Value(f[1]);
    for (const char* excluded : {"RRE", "SAT", "SA4", "PBN", "TTT", "POS"})
        if (kind == excluded)
            return false;
    const bool att = kind == "ATT" || kind == "AT2";
    double roll = 0.0, pitch = 0.0, heave = 0.0, heading = 0.0;
    std::uint16_t flags = 0;
    if (Number(f[4], roll))
        flags |= 0x4;
    if (Number(f[5], pitch))
        flags |= 0x2;
    if (!att && Number(f[6], heave))
        flags |= 0x1;
    if (flags) {
        auto* motion = new CRawDataMotion();
        motion->roll = roll;
        motion->pitch = pitch;
        motion->heave = heave;
        Post(motion, flags);
    }
    if (Number(f[att ? 3 : 2], heading)) {
        auto* record = new CRawDataHeading();
        record->magneticHeading = heading;
        Post(record, 0x2);
    }
    return true;
}
