#include "NmeaInput/NmeaSentenceParser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "acquisition/NmeaFields.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/HelperText.h"

namespace {

constexpr double FEET = 0.3048;

using nmeafield::Letter;
using nmeafield::Value;

double Height(double value, const std::string& unit)
{
    const char u = Letter(unit);
    return (u == 'f' || u == 'F') ? value * FEET : value;
}

// The orthometric height and geoid separation of a fix, each kept when it reads (else -9999, the
// no-data value of heights); the ellipsoidal height needs both. False when neither is given.
// A unit field of nullptr means metres.
bool Heights(nmeafield::Reading& read, CRawDataPosition& pos, const std::string& msl, const std::string* mslUnit,
             const std::string& sep, const std::string* sepUnit)
{
    constexpr double noHeight = -9999.0;
    double m = 0.0, s = 0.0;
    const bool hasMsl = read.Auxiliary(msl, m, "height", true);
    const bool hasSep = read.Auxiliary(sep, s, "geoid separation", true);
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

// The receiver's time field as one number (hhmmss.sss), when it is a time.
bool UtcTime(nmeafield::Reading& read, const std::string& field, double& out)
{
    double seconds = 0.0;
    return read.TimeOfDay(field, seconds) && nmeafield::WholeNumber(field, out, false);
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
    // Only a line in the form of a sentence is one (nothing else is counted as damaged).
    if (copy.empty() || !nmeafield::IsSentenceRead(text, copy))
        return;
    // A sentence whose text does not sum to its checksum is damaged: refused and counted.
    read.Clear();
    if (!read.Checksum(copy)) {
        ++refusedSentences;
        lastRefusal = read.Reason();
        return;
    }

    auto* trace = new CRawDataTrace();
    trace->SetText(copy.c_str());
    Post(trace, 0);

    const Fields f = nmeafield::Fields(copy);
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
    if (read.Garbled()) {
        ++refusedSentences;
        lastRefusal = read.Reason();
    }
}

bool CNmeaSentenceParser::DoGGA(const Fields& f)
{
    // Receivers that leave the trailing age and station fields out send 13 or 14 fields.
    if (f.size() < 13)
        return false;
    long quality = 0, sats = 0, station = 0;
    double lat = 0.0, lon = 0.0, utc = 0.0, hdop = 0.0, age = 0.0;
    CRawDataPosition fix;
    const bool hasQuality = read.Integer(f[6], quality, "fix quality");
    const bool hasPosition = read.Position(f[2], f[3], f[4], f[5], hasQuality && quality > 0, lat, lon);
    UtcTime(read, f[1], utc);
    // The rest is the fix's company: a field that does not read is left out, the fix kept.
    const bool hasSats = read.AuxiliaryInteger(f[7], sats, "satellites");
    const bool hasHdop = read.Auxiliary(f[8], hdop, "HDOP");
    const bool hasHeights = Heights(read, fix, f[9], &f[10], f[11], &f[12]);
    const bool hasAge = f.size() > 13 && read.Auxiliary(f[13], age, "correction age");
    const bool hasStation = f.size() > 14 && read.AuxiliaryInteger(f[14], station, "station");
    if (read.Garbled() || !hasPosition)
        return false;

    auto* pos = new CRawDataPosition();
    pos->utcTime = utc;
    pos->latitude = lat;
    pos->longitude = lon;
    if (hasHeights) {
        pos->mslHeight = fix.mslHeight;
        pos->geoidSeparation = fix.geoidSeparation;
        pos->ellipsoidHeight = fix.ellipsoidHeight;
    }
    Post(pos, hasHeights ? 0x5 : 0x1);

    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    if (hasQuality) {
        gps->fixQuality = static_cast<WORD>(FixQualityFromGga(quality));
        gpsFlags |= 0x1;
    }
    if (hasSats && sats < 0x10000) {
        gps->satellites = static_cast<WORD>(sats);
        gpsFlags |= 0x2;
    }
    if (hasAge && age >= 0.0 && age < 65536.0) {
        gps->correctionAge = static_cast<WORD>(age);
        gpsFlags |= 0x8;
    }
    if (hasStation && station < 0x10000) {
        gps->stationId = static_cast<WORD>(station);
        gpsFlags |= 0x4;
    }
    Post(gps, gpsFlags);

    if (hasHdop) {
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        Post(dop, 0x1);
    }
    return true;
}

bool CNmeaSentenceParser::DoGLL(const Fields& f)
{
    // Status V: no fix, whatever the other fields hold.
    if (f.size() < 7 || (!f[6].empty() && f[6][0] == 'V'))
        return false;
    double lat = 0.0, lon = 0.0, utc = 0.0;
    const bool hasPosition = read.Position(f[1], f[2], f[3], f[4], Letter(f[6]) == 'A', lat, lon);
    UtcTime(read, f[5], utc);
    if (read.Garbled() || !hasPosition)
        return false;
    auto* pos = new CRawDataPosition();
    pos->latitude = lat;
    pos->longitude = lon;
    pos->utcTime = utc;
    Post(pos, 0x1);
    return true;
}

bool CNmeaSentenceParser::DoGMP(const Fields& f)
{
    if (f.size() < 13)
        return false;
    double easting = 0.0, northing = 0.0, hdop = 0.0, age = 0.0;
    long sats = 0, station = 0;
    CRawDataPosition grid;
    const bool hasEasting = read.Number(f[4], easting, "easting", true);
    const bool hasNorthing = read.Number(f[5], northing, "northing", true);
    const bool hasHeights = Heights(read, grid, f[9], nullptr, f[10], nullptr);
    const bool hasHdop = read.Auxiliary(f[8], hdop, "HDOP");
    const bool hasSats = read.AuxiliaryInteger(f[7], sats, "satellites");
    const bool hasAge = read.Auxiliary(f[11], age, "correction age");
    const bool hasStation = read.AuxiliaryInteger(f[12], station, "station");
    if (read.Garbled())
        return false;
    std::uint16_t posFlags = 0;
    if (hasEasting && hasNorthing) {
        grid.easting = easting;
        grid.northing = northing;
        posFlags |= 0x2;
    }
    if (hasHeights)
        posFlags |= 0x4;
    if (posFlags) {
        auto* pos = new CRawDataPosition();
        pos->easting = grid.easting;
        pos->northing = grid.northing;
        pos->mslHeight = grid.mslHeight;
        pos->geoidSeparation = grid.geoidSeparation;
        pos->ellipsoidHeight = grid.ellipsoidHeight;
        Post(pos, posFlags);
    }
    if (hasHdop) {
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        Post(dop, 0x1);
    }
    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    if (hasSats && sats < 0x10000) {
        gps->satellites = static_cast<WORD>(sats);
        gpsFlags |= 0x2;
    }
    if (hasAge && age >= 0.0 && age < 65536.0) {
        gps->correctionAge = static_cast<WORD>(age);
        gpsFlags |= 0x8;
    }
    if (hasStation && station < 0x10000) {
        gps->stationId = static_cast<WORD>(station);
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
    // Status V: no fix, whatever the other fields hold.
    if (f.size() < 10 || (!f[2].empty() && f[2][0] == 'V'))
        return false;
    double lat = 0.0, lon = 0.0, utc = 0.0, knots = 0.0, course = 0.0;
    const bool hasPosition = read.Position(f[3], f[4], f[5], f[6], Letter(f[2]) == 'A', lat, lon);
    UtcTime(read, f[1], utc);
    // Speed and course come with the fix: one that does not read is left out, the fix kept.
    const bool hasSpeed = read.Auxiliary(f[7], knots, "speed");
    const bool hasCourse = read.Auxiliary(f[8], course, "course");
    if (read.Garbled() || !hasPosition)
        return false;
    auto* pos = new CRawDataPosition();
    pos->utcTime = utc;
    pos->latitude = lat;
    pos->longitude = lon;
    Post(pos, 0x1);
    if (hasSpeed) {
        auto* speed = new CRawDataSpeed();
        speed->speed = knots * KMH_PER_KNOT;
        Post(speed, 0);
    }
    if (hasCourse) {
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
    const bool hasSpeed = (sentenceMask & NMEAIN_VTG_SPEED) && read.Number(f[7], kmh, "speed");
    const bool hasCourse = (sentenceMask & NMEAIN_VTG_COURSE) && read.Number(f[1], course, "course");
    if (read.Garbled())
        return false;
    if (hasSpeed) {
        auto* speed = new CRawDataSpeed();
        speed->speed = kmh;
        Post(speed, 0);
    }
    if (hasCourse) {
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
    double pdop = 0.0, hdop = 0.0, vdop = 0.0;
    std::uint16_t flags = 0;
    if (read.Number(f[15], pdop, "PDOP"))
        flags |= 0x4;
    if (read.Number(f[16], hdop, "HDOP"))
        flags |= 0x1;
    if (read.Number(f[17], vdop, "VDOP"))
        flags |= 0x2;
    if (read.Garbled() || !flags)
        return false;
    auto* dop = new CRawDataDop();
    dop->pdop = pdop;
    dop->hdop = hdop;
    dop->vdop = vdop;
    Post(dop, flags);
    return true;
}

bool CNmeaSentenceParser::DoDBx(const Fields& f)
{
    if (f.size() < 4)
        return false;
    double feet = 0.0, metres = 0.0;
    const bool haveFeet = read.Number(f[1], feet, "depth in feet") && feet != 0.0;
    const bool haveMetres = read.Number(f[3], metres, "depth in metres");
    if (read.Garbled())
        return false;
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
    if (f.size() < 3)
        return false;
    double depth = 0.0, offset = 0.0;   // no offset given: none
    const bool hasDepth = read.Number(f[1], depth, "depth");
    read.Number(f[2], offset, "transducer offset", true);
    if (read.Garbled() || !hasDepth)
        return false;
    auto* record = new CRawDataDepth();
    record->depthHi = depth + offset;
    Post(record, 0x2);
    return true;
}

bool CNmeaSentenceParser::DoHeading(const Fields& f, bool magnetic)
{
    double value = 0.0;
    if (f.size() < 2 || !read.Number(f[1], value, "heading"))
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
        if (!read.Number(f[i + 1], value, "measurement", true))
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
    // Every measurement of the sentence reads, or none is taken.
    if (read.Garbled())
        return false;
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
    if (f.size() < 12)
        return false;
    long type = 0, sats = 0;
    double lat = 0.0, lon = 0.0, utc = 0.0, hdop = 0.0, eht = 0.0;
    const bool hasType = read.Integer(f[8], type, "fix type");
    const bool hasPosition = read.Position(f[4], f[5], f[6], f[7], hasType && type > 0, lat, lon);
    UtcTime(read, f[2], utc);
    const bool hasSats = read.AuxiliaryInteger(f[9], sats, "satellites");
    const bool hasDop = read.Auxiliary(f[10], hdop, "DOP");
    const bool hasHeight = f[11].compare(0, 3, "EHT") == 0 &&
                           read.Auxiliary(f[11].substr(3), eht, "ellipsoidal height", true);
    if (read.Garbled() || !hasPosition)
        return false;
    auto* pos = new CRawDataPosition();
    pos->utcTime = utc;
    pos->latitude = lat;
    pos->longitude = lon;
    std::uint16_t posFlags = 0x1;
    if (hasHeight) {
        pos->ellipsoidHeight = f.size() > 12 ? Height(eht, f[12]) : eht;
        posFlags |= 0x4;
    }
    Post(pos, posFlags);
    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    if (hasType) {
        gps->fixQuality = static_cast<WORD>(FixQualityFromGgk(type));
        gpsFlags |= 0x1;
    }
    if (hasSats && sats < 0x10000) {
        gps->satellites = static_cast<WORD>(sats);
        gpsFlags |= 0x2;
    }
    Post(gps, gpsFlags);
    if (hasDop) {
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
    const bool hasPitch = read.Number(f[1], pitch, "pitch", true);
    const bool hasRoll = read.Number(f[2], roll, "roll", true);
    const bool hasHeading = read.Number(f[3], heading, "heading");
    if (read.Garbled())
        return false;
    if (hasPitch && hasRoll) {
        auto* motion = new CRawDataMotion();
        motion->pitch = pitch;
        motion->roll = roll;
        Post(motion, 0x6);
    }
    if (hasHeading) {
        auto* record = new CRawDataHeading();
        record->magneticHeading = heading;
        Post(record, 0x2);
    }
    return true;
}

bool CNmeaSentenceParser::DoPashrPos(const Fields& f)
{
    if (f.size() < 17)
        return false;
    long mode = 0, sats = 0;
    double lat = 0.0, lon = 0.0, utc = 0.0, eht = 0.0, course = 0.0, knots = 0.0, pdop = 0.0, hdop = 0.0,
           vdop = 0.0;
    // The sentence has no fix status of its own: a position it gives is stated, and one that does
    // not read is damage; none at all is no fix.
    const bool stated = !f[5].empty() || !f[6].empty() || !f[7].empty() || !f[8].empty();
    const bool hasPosition = read.Position(f[5], f[6], f[7], f[8], stated, lat, lon);
    UtcTime(read, f[4], utc);
    // The position mode decides the fix's quality; the rest is left out when it does not read.
    const bool hasMode = read.Integer(f[2], mode, "position mode");
    const bool hasSats = read.AuxiliaryInteger(f[3], sats, "satellites");
    const bool hasHeight = read.Auxiliary(f[9], eht, "ellipsoidal height", true);
    const bool hasCourse = read.Auxiliary(f[11], course, "course");
    const bool hasSpeed = read.Auxiliary(f[12], knots, "speed");
    const bool hasPdop = read.Auxiliary(f[14], pdop, "PDOP");
    const bool hasHdop = read.Auxiliary(f[15], hdop, "HDOP");
    const bool hasVdop = read.Auxiliary(f[16], vdop, "VDOP");
    if (read.Garbled() || !hasPosition)
        return false;
    auto* pos = new CRawDataPosition();
    pos->utcTime = utc;
    pos->latitude = lat;
    pos->longitude = lon;
    if (hasHeight)
        pos->ellipsoidHeight = eht;
    Post(pos, hasHeight ? 0x5 : 0x1);
    if (hasCourse) {
        auto* heading = new CRawDataHeading();
        heading->trueHeading = course;
        Post(heading, 0x1);
    }
    if (hasSpeed) {
        auto* speed = new CRawDataSpeed();
        speed->speed = knots * KMH_PER_KNOT;
        Post(speed, 0);
    }
    auto* gps = new CRawDataGps();
    std::uint16_t gpsFlags = 0;
    if (hasMode) {
        int c = 0;
        switch (mode) {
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
    if (hasSats && sats < 0x10000) {
        gps->satellites = static_cast<WORD>(sats);
        gpsFlags |= 0x2;
    }
    Post(gps, gpsFlags);
    auto* dop = new CRawDataDop();
    std::uint16_t dopFlags = 0;
    if (hasPdop && pdop > 0.0) {
        dop->pdop = pdop;
        dopFlags |= 0x4;
    }
    if (hasHdop && hdop > 0.0) {
        dop->hdop = hdop;
        dopFlags |= 0x1;
    }
    if (hasVdop && vdop > 0.0) {
        dop->vdop = vdop;
        dopFlags |= 0x2;
    }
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
    if (read.Number(f[4], roll, "roll", true))
        flags |= 0x4;
    if (read.Number(f[5], pitch, "pitch", true))
        flags |= 0x2;
    if (!att && read.Number(f[6], heave, "heave", true))
        flags |= 0x1;
    const bool hasHeading = read.Number(f[att ? 3 : 2], heading, "heading");
    if (read.Garbled())
        return false;
    if (flags) {
        auto* motion = new CRawDataMotion();
        motion->roll = roll;
        motion->pitch = pitch;
        motion->heave = heave;
        Post(motion, flags);
    }
    if (hasHeading) {
        auto* record = new CRawDataHeading();
        record->magneticHeading = heading;
        Post(record, 0x2);
    }
    return true;
}
