/*
 * Turns NMEA sentences, one at a time, into measurement records. Parse strips and checks the line,
 * picks a decoder by the sentence code and lets it append records to the caller's list. The
 * decoders read their fields through the shared member read and refuse a bad sentence before they
 * create anything. When the caller passes 0 as time, state kept between sentences supplies it: GGA
 * and GGK fixes set lastFixTime, kinds without a time borrow it, and depthSinceFix limits the
 * depths taken per fix. Sentences must therefore arrive in log order.
 */
#include "acquisition/NMEAParser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/NmeaFields.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

namespace {

constexpr double FEET = 0.3048;
constexpr double NO_HEIGHT = -9999.0;   // the no-data value of heights
// Both limits apply to the raw bytes, before unprintable ones are dropped.
constexpr std::size_t MIN_LENGTH = 6;
constexpr std::size_t MAX_LENGTH = 256;

using nmeafield::Letter;
using nmeafield::Value;

// Days since 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(long y, long m, long d)
{
    // The year is counted from March, so that 29 February is its last day and the month lengths
    // follow one formula; January and February belong to the year before.
    y -= m <= 2;
    // Integer division truncates toward zero, so a negative year is shifted first to round down to
    // its 400-year era of 146097 days.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Days before the month, with March as month 0: April gives (153 + 2) / 5 = 31 and May gives
    // (306 + 2) / 5 = 61.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 falls in era 4 on day 135080, and 4 * 146097 + 135080 = 719468, so that date
    // gives 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. DateSeconds uses the pair to find dates that do not exist, and
// FixTimeRule uses this half to move the date past midnight.
void CivilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days gathered so far before dividing by 365. The last term keeps the
    // final day of an era, 146096, in year 399; without it the division would give 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months again count from March as 0: day 61 gives (305 + 2) / 153 = 2, which is May, and 61 -
    // 61 + 1 = 1, its first day.
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool Matches(const std::string& text, std::size_t at, const char* code)
{
    // A line too short to hold the code does not match (compare would throw past the end).
    return at <= text.size() && text.compare(at, std::strlen(code), code) == 0;
}

} // namespace

CNMEAParser::CNMEAParser() = default;
CNMEAParser::~CNMEAParser() = default;

// Checks the ranges, then converts the date to days and back: 31 April returns as 1 May and is
// rejected. Failure is negative because 0 is a valid result, that of 1970-01-01.
double CNMEAParser::DateSeconds(int d, int m, int y)
{
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1970 || y > 9999)
        return -1.0;
    int cy = 0, cm = 0, cd = 0;
    const long days = DaysFromCivil(y, m, d);
    CivilFromDays(days, cy, cm, cd);
    if (cd != d || cm != m)
        return -1.0;   // 31 April and the like
    return static_cast<double>(days) * 86400.0;
}

// Stores the date unchecked; DateBase gives -1 for one that is not valid. From here on LearnDate
// changes nothing and FixTimeRule no longer moves the date at midnight.
void CNMEAParser::SetDate(int d, int m, int y)
{
    day = d & 0xFFFF;
    month = m & 0xFFFF;
    year = y & 0xFFFF;
    dateFromCaller = true;
}

// Takes a date found in a sentence. An invalid one leaves the current date in place, so later
// fixes can still be timed.
void CNMEAParser::LearnDate(int d, int m, int y)
{
    if (dateFromCaller || DateSeconds(d, m, y) < 0.0)
        return;
    day = d;
    month = m;
    year = y;
}

// Midnight of the current date, or -1 while none is known: the initial zeros fail the range check
// of DateSeconds.
double CNMEAParser::DateBase() const
{
    return DateSeconds(day, month, year);
}

// Copies sentenceTime, so a time must have been settled before the call. The flags tell which
// values of the record were given.
void CNMEAParser::Stamp(CRawData* record, WORD flags) const
{
    record->time = sentenceTime;
    record->latency = latency;
    record->flags = flags;
}

// Gives a fix its time and is the one place here that sets lastFixTime. With a caller's time it
// returns at once and leaves lastFixTime alone.
bool CNMEAParser::FixTimeRule(bool hasTime, double tod)
{
    if (sentenceTime != 0.0)
        return true;
    const double base = DateBase();
    if (base < 0.0 || !hasTime)
        return false;   // without a date a fix would be stamped in 1970
    double t = base + tod;
    // A date followed from the sentences moves on at midnight, before the next dated sentence.
    if (!dateFromCaller && lastFixTime > 0.0 && t < lastFixTime - 43200.0) {
        // After a fix at 23:59:59, one at 00:00:01 comes out 86398 seconds earlier, beyond the
        // twelve hours tolerated, so it belongs to the next day. Smaller steps back keep the date.
        // The new date is stored so that later fixes and AddFixTail count from it.
        t += 86400.0;
        CivilFromDays(static_cast<long>(std::floor(t / 86400.0)), year, month, day);
    }
    // A sentenceTime of 0 means that no time is known, so a time this close to 0 cannot be used.
    if (t < 1.0)
        return false;
    sentenceTime = t;
    lastFixTime = t;
    return true;
}

// For sentences without a time of their own. It writes sentenceTime, and Parse adds a trace record
// whenever that is set, so call it after the checks that can refuse the sentence.
bool CNMEAParser::LastFixRule()
{
    if (sentenceTime != 0.0)
        return true;
    if (lastFixTime < 1.0)
        return false;
    sentenceTime = lastFixTime;
    return true;
}

// Without a caller's time, lets one depth through per fix, as further ones would get the same
// time. depthSinceFix starts at 1, so depths ahead of the first fix are refused; a GGA or GGK fix,
// a ZDA or a usable "Time," line sets it to 0.
bool CNMEAParser::DepthRule()
{
    if (sentenceTime != 0.0)
        return true;
    if (depthSinceFix == 1)
        return false;
    return LastFixRule();
}

// Ties the logger's clock to the fixes. The first usable line is taken as simultaneous with the
// last fix: a count of 20000 with a fix at 50000 s gives a base of 49980, and a later count of
// 21500 then means 50001.5 s. The line is kept after use and evaluated again until a newer one
// replaces it.
void CNMEAParser::EvaluateTimeLine()
{
    // "Time," and the logger's millisecond count, the whole rest of the line.
    long count = 0;
    if (timeLine.compare(0, 5, "Time,") != 0 ||
        !ReadFieldInteger(TrimBlanks(std::string_view(timeLine).substr(5)), count, false) || count >= 86400000l)
        return;
    if (timeLineBase == 0.0) {
        if (lastFixTime <= 0.0)
            return;
        timeLineBase = lastFixTime - count / 1000.0;
    }
    timeLineTime = count / 1000.0 + timeLineBase;
    depthSinceFix = 0;
}

// Checks form, checksum and talker before decoding; a refusal at those stages appends nothing.
// sentenceTime holds the caller's time or the one a decoder settles on, and is back at 0 on every
// way out.
int CNMEAParser::Parse(const char* sentence, std::vector<CRawData*>& records, double time)
{
    lastAddress.clear();
    lastTaken = false;
    sentenceTime = time;
    if (time < 0.0 || !std::isfinite(time)) {
        sentenceTime = 0.0;
        return -1;
    }
    if (!sentence) {
        sentenceTime = 0.0;
        return -1;
    }
    // Looks at no more than 257 bytes, enough to tell that a line is too long without searching
    // for its end.
    const std::size_t length = strnlen(sentence, MAX_LENGTH + 1);
    if (length < MIN_LENGTH || length > MAX_LENGTH) {
        sentenceTime = 0.0;
        return -1;
    }
    std::string copy;
    copy.reserve(length);
    // Drops CR, LF, other control bytes and bytes from 0x80 up. Checksum, decoders and trace text
    // work on what is left.
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(sentence[i]);
        if (c >= 0x20 && c < 0x80)
            copy.push_back(static_cast<char>(c));
    }
    read.Clear();
    auto refuse = [this]() {
        sentenceTime = 0.0;
        return -1;
    };
    // Counts a damaged sentence and keeps the reason. Refusals for other causes, such as no known
    // time or a filtered talker, do not come here.
    auto count = [this]() {
        ++refusedSentences;
        lastRefusal = read.Reason();
        lastRefusalKind = read.Kind();
    };
    if (copy.empty() || (copy[0] != '$' && copy[0] != '!' && copy[0] != 'T'))
        return refuse();
    // Only a line in the form of a sentence is one: other bytes (a binary file read as a log) are
    // passed over, never counted as damaged sentences.
    if (copy[0] != 'T' && !nmeafield::IsSentenceRead(std::string_view(sentence, length), copy))
        return refuse();
    if (copy[0] != 'T')
        ++sentences;

    // The checksum follows the last field: a sentence whose text up to it does not sum to it is
    // damaged, refused and counted (a logger's "Time," line is no sentence and is not counted).
    if (!read.Checksum(copy)) {
        if (copy[0] != 'T')
            count();
        return refuse();
    }

    // The two letters after the start character must stand side by side in the filter string:
    // "GPIN" takes GP and IN. An empty filter takes every talker.
    if (!talkerFilter.isEmpty()) {
        const std::string filter = talkerFilter.toLocal8Bit().toStdString();
        if (filter.find(copy.substr(1, 2)) == std::string::npos)
            return refuse();
    }

    // Only stored here; GGA, DPT and XDR evaluate it when they arrive, so it has to come before
    // the sentence it is to time.
    if (copy.compare(0, 4, "Time") == 0)
        timeLine = copy;

    const Fields f = nmeafield::Fields(copy);
    int result = -1;
    bool taken = false;
    struct Kind {
        const char* code;
        std::uint32_t bit;
    };
    static const Kind kinds[] = {
        {"GGA", NMEA_GGA}, {"RMC", NMEA_RMC}, {"VTG", NMEA_VTG}, {"GSA", NMEA_GSA},
        {"DBK", NMEA_DBK}, {"DBS", NMEA_DBS}, {"DBT", NMEA_DBT}, {"DPT", NMEA_DPT},
        {"HDG", NMEA_HDG}, {"HDM", NMEA_HDM}, {"HDT", NMEA_HDT}, {"XDR", NMEA_XDR},
        {"ZDA", NMEA_ZDA},
    };
    // The code stands at position 3, after the start character and two talker letters, so "$GPGGA"
    // and "$INGGA" are one kind. The codes all differ, so at most one entry matches.
    for (const Kind& kind : kinds) {
        if (!Matches(copy, 3, kind.code) || !(sentenceMask & kind.bit))
            continue;
        taken = true;
        bool ok = false;
        switch (kind.bit) {
        case NMEA_GGA: ok = DoGGA(f, records); break;
        case NMEA_RMC: ok = DoRMC(f, records); break;
        case NMEA_VTG: ok = DoVTG(f, records); break;
        case NMEA_GSA: ok = DoGSA(f, records); break;
        case NMEA_DBK:
        case NMEA_DBS:
        case NMEA_DBT: ok = DoDBx(f, records); break;
        case NMEA_DPT: ok = DoDPT(f, records); break;
        case NMEA_HDG:
        case NMEA_HDM: ok = DoHeading(f, records, true); break;
        case NMEA_HDT: ok = DoHeading(f, records, false); break;
        case NMEA_XDR: ok = DoXDR(f, records); break;
        case NMEA_ZDA: ok = DoZDA(f, records); break;
        default: break;
        }
        result = ok ? static_cast<int>(kind.bit) : -1;
    }
    // This address has no talker letters and is compared from the start. Its text at position 3 is
    // "NL," and matches no entry of the table.
    if (Matches(copy, 0, "$PTNL,GGK") && (sentenceMask & NMEA_GGK)) {
        taken = true;
        result = DoGGK(f, records) ? static_cast<int>(NMEA_GGK) : -1;
    }
    // Asked after decoding because the decoders are what read the fields. However many of them are
    // bad, the sentence counts once.
    if (read.Garbled())
        count();
    if (copy[0] != 'T') {
        lastAddress = f.front();
        lastTaken = taken;
    }

    // Keeps the line itself behind the records decoded from it, also for a kind no decoder took,
    // provided a time is known. With a time of 0 from the caller, a ZDA leaves sentenceTime at 0
    // and gets no trace.
    if (sentenceTime > 0.0) {
        auto* trace = new CRawDataTrace();
        trace->time = sentenceTime;
        trace->latency = 0.0;
        trace->SetText(copy.c_str());
        records.push_back(trace);
    }
    sentenceTime = 0.0;
    // The fix has now served its depth. XDR is not listed because DoXDR sets the mark itself, and
    // only for an XDHI value.
    if (result == static_cast<int>(NMEA_DBK) || result == static_cast<int>(NMEA_DBS) ||
        result == static_cast<int>(NMEA_DBT) || result == static_cast<int>(NMEA_DPT))
        depthSinceFix = 1;
    return result;
}

// The result of Parse is ignored: a trace record may come even with -1, and whatever is in the
// list must be handed over or it would leak.
int CNMEAParser::ParseToFile(const char* sentence, CRawDataFile* file, double time)
{
    if (!sentence || !file)
        return -1;
    std::vector<CRawData*> records;
    Parse(sentence, records, time);
    for (CRawData* record : records)
        file->AddRecord(record);
    return 0;
}

// Reads, checks, settles the time and only then creates records, so a refused sentence leaves the
// list untouched and nothing to free. Fields 13 and 14 are optional and tested separately.
bool CNMEAParser::DoGGA(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 13)
        return false;
    long quality = 0, sats = 0, station = 0;
    double lat = 0.0, lon = 0.0, tod = 0.0, utc = 0.0, msl = 0.0, sep = 0.0, hdop = 0.0, age = 0.0;
    const bool hasQuality = read.Integer(f[6], quality, "fix quality");
    // The flag says that the sentence claims a fix; a claimed fix without a position counts as
    // damaged, while a receiver still without one does not.
    const bool hasPosition = read.Position(f[2], f[3], f[4], f[5], hasQuality && quality > 0, lat, lon);
    // Two forms of one field: for "123519", tod is 45319 seconds since midnight and goes into the
    // time stamps, while utc is the number as written and goes into utcTime.
    const bool hasTime = read.TimeOfDay(f[1], tod) && nmeafield::WholeNumber(f[1], utc, false);
    // The rest is the fix's company: a field that does not read is left out, the fix kept (a
    // station named in text, "TSTR", or an age left blank).
    const bool hasSats = read.AuxiliaryInteger(f[7], sats, "satellites");
    const bool hasHdop = read.Auxiliary(f[8], hdop, "HDOP");
    // Each height that reads is kept; one that is not given is -9999, and the ellipsoidal height
    // needs both (receivers often leave the geoid separation empty).
    const bool hasMsl = read.Auxiliary(f[9], msl, "height", true);
    const bool hasSep = read.Auxiliary(f[11], sep, "geoid separation", true);
    const bool hasAge = f.size() > 13 && read.Auxiliary(f[13], age, "correction age");
    const bool hasStation = f.size() > 14 && read.AuxiliaryInteger(f[14], station, "station");
    if (read.Garbled() || !hasPosition)
        return false;
    if (!FixTimeRule(hasTime, tod))
        return false;
    // Must follow FixTimeRule: the first "Time," line is tied to lastFixTime, which that call may
    // just have set.
    EvaluateTimeLine();
    depthSinceFix = 0;

    auto* pos = new CRawDataPosition();
    WORD posFlags = 0x1;
    pos->utcTime = utc;
    pos->latitude = lat;
    pos->longitude = lon;
    if (hasMsl || hasSep) {
        const char mslUnit = Letter(f[10]);
        const char sepUnit = Letter(f[12]);
        // Each height has its own unit, so both are brought to metres before they are added: 100
        // ft and 50 ft become 30.48 and 15.24, together 45.72.
        if (mslUnit == 'f' || mslUnit == 'F')
            msl *= FEET;
        if (sepUnit == 'f' || sepUnit == 'F')
            sep *= FEET;
        pos->mslHeight = hasMsl ? msl : NO_HEIGHT;
        pos->geoidSeparation = hasSep ? sep : NO_HEIGHT;
        pos->ellipsoidHeight = hasMsl && hasSep ? msl + sep : NO_HEIGHT;
        // One flag covers all three heights, so a reader must still compare each with the no-data
        // value.
        posFlags |= 0x4;
    }
    Stamp(pos, posFlags);
    out.push_back(pos);

    auto* gps = new CRawDataGps();
    WORD gpsFlags = 0;
    if (hasQuality) {
        gps->fixQuality = static_cast<WORD>(FixQualityFromGga(quality));
        gpsFlags |= 0x1;
    }
    // A WORD ends at 65535 and a larger number would wrap to a wrong small one, so it is left out
    // and its flag stays clear.
    if (hasSats && sats < 0x10000) {
        gps->satellites = static_cast<WORD>(sats);
        gpsFlags |= 0x2;
    }
    // The age in whole seconds (receivers give it with a fraction).
    if (hasAge && age >= 0.0 && age < 65536.0) {
        // The cast drops the fraction, 2.9 becoming 2. The range is tested first because
        // converting a double that does not fit is undefined.
        gps->correctionAge = static_cast<WORD>(age);
        gpsFlags |= 0x8;
    }
    if (hasStation && station < 0x10000) {
        gps->stationId = static_cast<WORD>(station);
        gpsFlags |= 0x4;
    }
    Stamp(gps, gpsFlags);
    out.push_back(gps);

    AddFixTail(hasHdop, hdop, hasTime, tod, out);
    return true;
}

// The records a fix sentence adds after its position and receiver state: the HDOP when given,
// and the receiver's time of day against the receive time once the date is known.
void CNMEAParser::AddFixTail(bool hasHdop, double hdop, bool hasTime, double tod, std::vector<CRawData*>& out)
{
    if (hasHdop) {
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        Stamp(dop, 0x1);
        out.push_back(dop);
    }

    // Asked afresh because FixTimeRule may have moved the date. When the time came from the
    // sentence itself, both times of this record agree; with a caller's time they show the offset
    // between receiver and host.
    const double base = DateBase();
    if (base >= 0.0 && hasTime) {
        auto* sync = new CRawDataTimeSync();
        sync->gnssTime = base + tod;
        sync->receiveTime = sentenceTime;
        Stamp(sync, 0);
        out.push_back(sync);
    }
}

// Works like DoGGA, but the address takes up two fields, so the time is in f[2]. It does not
// evaluate the "Time," line.
bool CNMEAParser::DoGGK(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 12)
        return false;
    long type = 0, sats = 0;
    double lat = 0.0, lon = 0.0, tod = 0.0, utc = 0.0, hdop = 0.0, eht = 0.0;
    const bool hasType = read.Integer(f[8], type, "fix type");
    const bool hasPosition = read.Position(f[4], f[5], f[6], f[7], hasType && type > 0, lat, lon);
    const bool hasTime = read.TimeOfDay(f[2], tod) && nmeafield::WholeNumber(f[2], utc, false);
    const bool hasSats = read.AuxiliaryInteger(f[9], sats, "satellites");
    const bool hasDop = read.Auxiliary(f[10], hdop, "DOP");
    // The height is written behind its label, as in "EHT54.2". The prefix test comes first because
    // substr(3) throws on a shorter field.
    const bool hasHeight = f[11].compare(0, 3, "EHT") == 0 &&
                           read.Auxiliary(f[11].substr(3), eht, "ellipsoidal height", true);
    if (read.Garbled() || !hasPosition)
        return false;
    if (!FixTimeRule(hasTime, tod))
        return false;
    depthSinceFix = 0;

    auto* pos = new CRawDataPosition();
    WORD posFlags = 0x1;
    pos->utcTime = utc;
    pos->latitude = lat;
    pos->longitude = lon;
    if (hasHeight) {
        const char unit = f.size() > 12 ? Letter(f[12]) : '\0';
        pos->ellipsoidHeight = (unit == 'f' || unit == 'F') ? eht * FEET : eht;
        posFlags |= 0x4;
    }
    Stamp(pos, posFlags);
    out.push_back(pos);

    auto* gps = new CRawDataGps();
    WORD gpsFlags = 0;
    if (hasType) {
        // GGK numbers its fix types differently from GGA, hence a conversion of its own.
        gps->fixQuality = static_cast<WORD>(FixQualityFromGgk(type));
        gpsFlags |= 0x1;
    }
    if (hasSats && sats < 0x10000) {
        gps->satellites = static_cast<WORD>(sats);
        gpsFlags |= 0x2;
    }
    Stamp(gps, gpsFlags);
    out.push_back(gps);

    AddFixTail(hasDop, hdop, hasTime, tod, out);
    return true;
}

// Makes a position and, where given, a speed and a heading. It leaves lastFixTime and
// depthSinceFix alone, so an RMC neither lends its time to VTG, GSA or heading sentences nor
// admits another depth.
bool CNMEAParser::DoRMC(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 10)
        return false;
    // Status V: the receiver has no fix, whatever the other fields hold.
    if (!f[2].empty() && f[2][0] == 'V')
        return false;
    double lat = 0.0, lon = 0.0, tod = 0.0, knots = 0.0, course = 0.0;
    int d = 0, m = 0, y = 0;
    const bool hasPosition = read.Position(f[3], f[4], f[5], f[6], Letter(f[2]) == 'A', lat, lon);
    const bool hasTime = read.TimeOfDay(f[1], tod);
    // Speed and course come with the fix: one that does not read is left out, the fix kept.
    const bool hasSpeed = read.Auxiliary(f[7], knots, "speed");
    const bool hasCourse = read.Auxiliary(f[8], course, "course");
    const bool hasDate = read.Date(f[9], d, m, y);
    if (read.Garbled() || !hasPosition)
        return false;
    // The date of the sentence carries a log without a date of its own.
    if (hasDate)
        LearnDate(d, m, y);
    // Comes after LearnDate, so the sentence's own date already applies to its time and no
    // midnight rule is needed.
    if (sentenceTime == 0.0) {
        // The fix's own time when it reads, else the last fix's.
        const double base = DateBase();
        if (base >= 0.0 && hasTime && base + tod >= 1.0)
            sentenceTime = base + tod;
        else if (!LastFixRule())
            return false;
    }

    auto* pos = new CRawDataPosition();
    pos->latitude = lat;
    pos->longitude = lon;
    Stamp(pos, 0x1);
    out.push_back(pos);

    if (hasSpeed) {
        auto* speed = new CRawDataSpeed();
        // Speed records hold km/h, the unit DoVTG reads directly: 10 knots become 18.52.
        speed->speed = knots * KMH_PER_KNOT;
        Stamp(speed, 0);
        out.push_back(speed);
    }
    if (hasCourse) {
        auto* heading = new CRawDataHeading();
        // The course over ground is stored as true heading, as in DoVTG, so it shares the field
        // and flag of an HDT heading.
        heading->trueHeading = course;
        Stamp(heading, 0x1);
        out.push_back(heading);
    }
    return true;
}

// Either value is enough, and each given one makes its own record.
bool CNMEAParser::DoVTG(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 8)
        return false;
    double kmh = 0.0, course = 0.0;
    const bool haveSpeed = read.Number(f[7], kmh, "speed");
    const bool haveCourse = read.Number(f[1], course, "course");
    // LastFixRule stands last so that it runs only for a sentence with something to record.
    if (read.Garbled() || (!haveSpeed && !haveCourse) || !LastFixRule())
        return false;
    if (haveSpeed) {
        auto* speed = new CRawDataSpeed();
        speed->speed = kmh;
        Stamp(speed, 0);
        out.push_back(speed);
    }
    if (haveCourse) {
        auto* heading = new CRawDataHeading();
        heading->trueHeading = course;
        Stamp(heading, 0x1);
        out.push_back(heading);
    }
    return true;
}

// All three values are copied, but only those whose flag is set were given; the sentence needs at
// least one.
bool CNMEAParser::DoGSA(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 18)
        return false;
    double pdop = 0.0, hdop = 0.0, vdop = 0.0;
    WORD flags = 0;
    if (read.Number(f[15], pdop, "PDOP"))
        flags |= 0x4;
    if (read.Number(f[16], hdop, "HDOP"))
        flags |= 0x1;
    if (read.Number(f[17], vdop, "VDOP"))
        flags |= 0x2;
    if (read.Garbled() || flags == 0 || !LastFixRule())
        return false;
    auto* dop = new CRawDataDop();
    dop->pdop = pdop;
    dop->hdop = hdop;
    dop->vdop = vdop;
    Stamp(dop, flags);
    out.push_back(dop);
    return true;
}

// Serves DBK, DBS and DBT, which become the same kind of record. Metres win when both units are
// given, yet an unreadable feet field still refuses the sentence.
bool CNMEAParser::DoDBx(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 4)
        return false;
    double metres = 0.0, feet = 0.0;
    const bool hasFeet = read.Number(f[1], feet, "depth in feet");
    const bool hasMetres = read.Number(f[3], metres, "depth in metres");
    if (read.Garbled())
        return false;
    if (!hasMetres) {
        // Some sounders fill only the feet.
        if (!hasFeet)
            return false;
        // For example 30 ft become 9.144 m.
        metres = feet * FEET;
    }
    if (!DepthRule())
        return false;
    auto* depth = new CRawDataDepth();
    depth->depthHi = metres;
    Stamp(depth, 0x2);
    out.push_back(depth);
    return true;
}

// Stores depth plus offset: 12.3 with an offset of -1.0 gives 11.3.
bool CNMEAParser::DoDPT(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 3)
        return false;
    double depthValue = 0.0, offset = 0.0;   // no offset given: none
    const bool hasDepth = read.Number(f[1], depthValue, "depth");
    // The result is not needed: an empty offset counts as 0, and an unreadable one shows up in
    // Garbled below.
    read.Number(f[2], offset, "transducer offset", true);
    if (read.Garbled() || !hasDepth)
        return false;
    // Must precede DepthRule: a usable "Time," line sets depthSinceFix to 0, which admits a depth
    // even when no new fix has come.
    EvaluateTimeLine();
    if (!DepthRule())
        return false;
    // The logger's time is finer than that of the last fix, which DepthRule has just put into
    // sentenceTime, and replaces it.
    if (timeLineTime != 0.0 && depthSinceFix == 0)
        sentenceTime = timeLineTime;
    auto* depth = new CRawDataDepth();
    depth->depthHi = depthValue + offset;
    Stamp(depth, 0x2);
    out.push_back(depth);
    return true;
}

// Reads the first value only, so further fields of an HDG do not change the magnetic heading
// stored.
bool CNMEAParser::DoHeading(const Fields& f, std::vector<CRawData*>& out, bool magnetic)
{
    if (f.size() < 2)
        return false;
    double value = 0.0;
    if (!read.Number(f[1], value, "heading") || !LastFixRule())
        return false;
    auto* heading = new CRawDataHeading();
    if (magnetic)
        heading->magneticHeading = value;
    else
        heading->trueHeading = value;
    Stamp(heading, magnetic ? 0x2 : 0x1);
    out.push_back(heading);
    return true;
}

// Measurements come in groups of four fields: type, value, unit and name. A first pass reads all
// values, a second sorts them by name into one depth and one motion record. An incomplete group at
// the end is ignored.
bool CNMEAParser::DoXDR(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 5)
        return false;
    // Every measurement of the sentence reads, or none is taken.
    std::vector<double> values;
    // Both lists get an entry for every group, given or not, so that index i in the second pass
    // stays in step with g.
    std::vector<bool> given;
    for (std::size_t g = 1; g + 3 < f.size(); g += 4) {
        double value = 0.0;
        given.push_back(read.Number(f[g + 1], value, "measurement", true));
        values.push_back(value);
    }
    if (read.Garbled())
        return false;
    EvaluateTimeLine();
    // Holds for the whole sentence: without a caller's time, roll and pitch too are refused once a
    // depth has used up the fix.
    if (!DepthRule())
        return false;
    if (timeLineTime != 0.0 && depthSinceFix == 0)
        sentenceTime = timeLineTime;
    auto* depth = new CRawDataDepth();
    auto* motion = new CRawDataMotion();
    for (std::size_t g = 1, i = 0; g + 3 < f.size(); g += 4, ++i) {
        if (!given[i])
            continue;
        const double value = values[i];
        // Applied to the two depths only; roll and pitch are stored as read.
        const double factor = (!f[g + 2].empty() && f[g + 2][0] == 'F') ? FEET : 1.0;
        const std::string& name = f[g + 3];
        // The name may contain more than the keyword. When a keyword comes twice in a sentence,
        // the later value replaces the earlier.
        if (name.find("XDHI") != std::string::npos) {
            depth->depthHi = value * factor;
            depth->flags |= 0x2;
            depth->time = sentenceTime;
            depthSinceFix = 1;
        } else if (name.find("XDLO") != std::string::npos) {
            depth->depthLo = value * factor;
            depth->flags |= 0x1;
            depth->time = sentenceTime;
        } else if (name.find("ROLL") != std::string::npos) {
            motion->roll = value;
            motion->flags |= 0x4;
            motion->time = sentenceTime;
        } else if (name.find("PTCH") != std::string::npos) {
            motion->pitch = value;
            motion->flags |= 0x2;
            motion->time = sentenceTime;
        }
    }
    // Both records were created in advance, so one that received no value is deleted here instead
    // of being passed on. If neither did, the sentence still counts as decoded.
    for (CRawData* record : {static_cast<CRawData*>(depth), static_cast<CRawData*>(motion)}) {
        if (record->flags == 0)
            delete record;
        else
            out.push_back(record);
    }
    return true;
}

// Makes a time record and, unless the caller set a date, supplies the date that later fixes count
// from. The upper limits also keep the values within a WORD.
bool CNMEAParser::DoZDA(const Fields& f, std::vector<CRawData*>& out)
{
    if (f.size() < 5)
        return false;
    long d = 0, m = 0, y = 0;
    double tod = 0.0;
    const bool hasTime = read.TimeOfDay(f[1], tod);
    const bool hasDay = read.Integer(f[2], d, "day");
    const bool hasMonth = read.Integer(f[3], m, "month");
    const bool hasYear = read.Integer(f[4], y, "year");
    if (read.Garbled() || !hasTime || !hasDay || !hasMonth || !hasYear || d > 31 || m > 12 || y > 9999)
        return false;
    LearnDate(static_cast<int>(d), static_cast<int>(m), static_cast<int>(y));
    // With a date set by the caller, gnssTime counts from that date, while day, month and year
    // hold what the sentence says.
    const double base = DateBase();
    if (base < 0.0)
        return false;
    auto* sync = new CRawDataTimeSync();
    sync->day = static_cast<WORD>(d);
    sync->month = static_cast<WORD>(m);
    sync->year = static_cast<WORD>(y);
    sync->gnssTime = base + tod;
    sync->receiveTime = sentenceTime;
    // Never a record of 1970: without a receive time the sentence's own time stamps it.
    sync->time = sentenceTime > 0.0 ? sentenceTime : sync->gnssTime;
    sync->latency = latency;
    out.push_back(sync);
    // Admits one more depth, although a depth without a time of its own still gets that of the
    // last fix, since lastFixTime is not changed here.
    depthSinceFix = 0;
    return true;
}
