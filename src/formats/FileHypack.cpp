/*
 * Reads HYPACK text into a raw data file and writes such a file back out as text. On import the
 * header pass collects the base date, the unit factors and the device offsets, and the record pass
 * applies them, so the header has to come first. A record line with an unreadable number is
 * counted and dropped while the rest is still read. On export the header pass also loads the geoid
 * grid that the record pass needs for tides, and every line goes through one formatter whose
 * failure flag sticks. Both directions share device numbers, record flags and quality codes, so a
 * change on one side needs its counterpart on the other.
 */
#include "formats/FileHypack.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/RawDataTree.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/FileAscii.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"

namespace {

constexpr std::size_t kHypackMaxLine = 511;

// Splits at blanks only, and a run of blanks gives no empty field: "EC1 1  5.0" has three fields.
// Callers rely on this, since they address values by index and some record kinds require an exact
// field count.
std::vector<std::string> HypackFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string::npos ? line.size() : end;
        if (stop > at)
            fields.push_back(line.substr(at, stop - at));
        at = stop + 1;
    }
    return fields;
}

// A number field of a line read whole; ok is cleared when the field is missing or no number.
double HypackField(const std::vector<std::string>& fields, std::size_t index, bool& ok)
{
    double value = 0.0;
    if (index >= fields.size() || !ReadFieldNumber(fields[index], value))
        ok = false;
    return value;
}

const QString kHypackNoNumber = QStringLiteral("with a field that is no number");

// A number of the file as an integer in [low, high]; 0 for what is not a number.
int HypackInteger(double value, int low, int high)
{
    // NaN is the one value unequal to itself. It has to be caught first because it would pass both
    // range tests below and reach the cast, which is undefined for it, as it is for values beyond
    // the range of int.
    if (!(value == value))
        return 0;
    if (value < low)
        return low;
    if (value > high)
        return high;
    return static_cast<int>(value);
}

bool HypackStartsWith(const std::string& line, const char* tag)
{
    // A line shorter than the tag simply compares unequal, so empty lines need no check of their
    // own.
    return line.compare(0, std::strlen(tag), tag) == 0;
}

// Lines of at most 511 characters without their line ends.
std::vector<std::string> HypackLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A line end at the very end of the text adds no empty line, while blank lines in between are
    // kept as empty strings; the callers pass over those.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // The cut comes after the line end is stripped, so a carriage return does not count
        // towards the limit.
        if (line.size() > kHypackMaxLine)
            line.resize(kHypackMaxLine);
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// The fix quality of a "QUA" line and the one written for a status record: RTK float and fixed
// trade places (4 and 5), every other value beyond 2 is a plain fix.
int HypackQuality(int value)
{
    // The table undoes itself for 0, 1, 2, 4 and 5, which is why import and export can share it: a
    // record's 5 is written as 4 and read back as 5.
    switch (value) {
    case 0: return 0;
    case 2: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return 1;
    }
}

// The nearer of the records on either side of the time, the earlier one on a tie; none when a
// side is missing.
CRawData* HypackNearest(const CRawDataTree& tree, double time)
{
    CRawData* before = nullptr;
    CRawData* after = nullptr;
    // Times before the first or after the last record of the tree have one side missing and get no
    // match, however near that record is. Between records at 8 s and 12 s, time 10 takes the one
    // at 8.
    CRawDataTree::FindBracket(tree.root, before, after, time);
    if (!before || !after)
        return nullptr;
    return (time - before->time) <= (after->time - time) ? before : after;
}

} // namespace

CFileHypack::CFileHypack() = default;

CFileHypack::~CFileHypack()
{
    if (m_file)
        std::fclose(m_file);
}

// Example: 12.5 degrees is 7500000000 ten-millionths of a minute, which is 12 whole degrees and a
// rest of 300000000. That gives 120000 + 3000 = 123000, printed as 123000.00000 for 12 degrees 30
// minutes.
double CFileHypack::EncodeDegrees(double degrees)
{
    // ddmm.mmmmmmm times 100, as the "RAW" line prints it with five decimals: the angle is
    // rounded once in ten-millionths of a minute, so that minutes which would print as 60 belong
    // to the next degree.
    constexpr long long kPerDegree = 60LL * 10000000LL;
    const double a = std::fabs(degrees);
    double value = DegreesToNmea(degrees) * 100.0;
    // The limit keeps the product within long long (1e9 * 6e8 = 6e17). Larger values and NaN keep
    // the plain conversion from above, because llround has no defined result for them.
    if (a < 1e9) {
        const long long total = std::llround(a * static_cast<double>(kPerDegree));
        value = static_cast<double>(total / kPerDegree) * 10000.0 + static_cast<double>(total % kPerDegree) / 1e5;
    }
    return degrees < 0.0 ? -value : value;
}

// Takes the sign off before the conversion and puts it back afterwards, so degrees and minutes are
// split from a positive number: 123000 / 100 = 1230.00, which is 12 degrees 30 minutes.
double CFileHypack::DecodeDegrees(double value)
{
    const double degrees = NmeaToDegrees(std::fabs(value) / 100.0);
    return value < 0.0 ? -degrees : degrees;
}

// ---- reading

int CFileHypack::Import(const QString& path, CRawDataFile* file, CCoordSys& coordSys)
{
    if (path.isEmpty() || !file)
        return -1;
    devices.clear();
    // Through the one reader of text files, so that a byte-order mark or UTF-16 hides no header.
    // A file in Windows-1252 keeps its bytes: message texts are text of one byte.
    CFileAscii::SUtf8Text text;
    if (!CFileAscii::ReadUtf8(path, text))
        return -1;
    const QByteArray bytes = text.windows1252 ? CFileAscii::EncodeLike(text, text.text) : text.text;
    coordSys = CCoordSys();
    return ImportText(bytes.toStdString(), file);
}

// Resets everything an earlier import left behind, so one object can read several texts in turn.
// Refused lines do not make the import fail: they end up in one warning and the result is still 0.
int CFileHypack::ImportText(const std::string& text, CRawDataFile* file)
{
    if (!file)
        return -1;
    devices.clear();
    baseTime = 0.0;
    horizontalFactor = verticalFactor = 1.0;
    // A negative value means that no record has been timed yet, so the first one cannot trigger a
    // day change in DayTime.
    m_lastSecondsOfDay = -1.0;
    m_dayShift = 0.0;
    refusals = SReadRefusals();
    refusals.records = QStringLiteral("lines");
    const std::vector<std::string> lines = HypackLines(text);
    std::size_t next = 0;
    // When the header is refused, no record has been added to the file yet.
    if (ReadHeader(lines, next) != 0)
        return -1;
    ReadRecords(lines, next, file);
    if (refusals.Total() > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[HYPACK-Import] %s.",
                  qUtf8Printable(refusals.Summary()));
    return 0;
}

// Sets 'next' to the line after "EOH", but only on success. Header lines with other tags are
// passed over. A later valid "TND" or "HVU" line replaces an earlier one, whereas for "OFF" the
// first line of a device wins.
int CFileHypack::ReadHeader(const std::vector<std::string>& lines, std::size_t& next)
{
    if (lines.empty() || !HypackStartsWith(lines[0], "FTP"))
        return -1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (HypackStartsWith(line, "EOH")) {
            next = i + 1;
            return 0;
        }
        if (HypackStartsWith(line, "TND")) {
            unsigned month = 0, day = 0, year = 0;
            // The time of day is matched but not stored, so 3 is the full count; the order is
            // month, day, year. The base is midnight of that date, to which the records add their
            // seconds. A date outside the ranges, such as the 00/00/0000 that WriteHeader writes
            // for an unusable time, leaves the base as it was, 0 unless an earlier line set it.
            if (std::sscanf(line.c_str(), "TND %*d:%*d:%*d %u/%u/%u", &month, &day, &year) == 3 && month >= 1
                && month <= 12 && day >= 1 && day <= 31 && year >= 1970 && year < 3000)
                baseTime = static_cast<double>(MakeUtcTime(static_cast<int>(day), static_cast<int>(month),
                                                           static_cast<int>(year), 0, 0, 0));
        } else if (HypackStartsWith(line, "HVU")) {
            const std::vector<std::string> fields = HypackFields(line);
            bool ok = fields.size() >= 3;
            const double horizontal = HypackField(fields, 1, ok);
            const double vertical = HypackField(fields, 2, ok);
            // A unit factor that is no number keeps the factor 1 rather than making every value 0.
            if (ok) {
                horizontalFactor = horizontal;
                verticalFactor = vertical;
            } else {
                refusals.Refuse(QStringLiteral("of units (HVU) without two numbers"));
            }
        } else if (HypackStartsWith(line, "OFF")) {
            ReadOffsets(HypackFields(line));
        }
    }
    return -1;
}

// Stores the offsets that ReadRecord adds to the values of a device. The device enters the map
// only at the end, so a refused line does not take the number, and a later good line for the same
// device still counts.
void CFileHypack::ReadOffsets(const std::vector<std::string>& fields)
{
    // The tag, the device number and seven offsets make nine fields; a shorter line is passed over
    // without being counted as refused.
    if (fields.size() < 9)
        return;
    long number = 0;
    // The range is checked while the number is still a long, because the map is keyed by int and a
    // cut-off value could land on another device.
    if (!ReadFieldInteger(fields[1], number) || number < INT_MIN || number > INT_MAX) {
        refusals.Refuse(QStringLiteral("of offsets (OFF) without a device number"));
        return;
    }
    if (devices.count(static_cast<int>(number)))
        return;   // the first offset line of a device counts
    Device device;
    bool ok = true;
    for (int k = 0; k < 7; ++k)
        device.offsets[k] = HypackField(fields, 2 + static_cast<std::size_t>(k), ok);
    if (!ok) {
        refusals.Refuse(QStringLiteral("of offsets (OFF) ") + kHypackNoNumber);
        return;
    }
    devices[static_cast<int>(number)] = device;
}

const CFileHypack::Device* CFileHypack::FindDevice(int number) const
{
    const auto it = devices.find(number);
    return it == devices.end() ? nullptr : &it->second;
}

// Keeps state from call to call, so it has to be called once per record line and in file order.
// Example: 86399 followed by 1 is below 86399 - 43200, so a day is added and the times stay two
// seconds apart. A step back from 500 to 499 is just a record out of order and adds nothing.
double CFileHypack::DayTime(double secondsOfDay)
{
    if (m_lastSecondsOfDay >= 0.0 && secondsOfDay < m_lastSecondsOfDay - 43200.0)
        m_dayShift += 86400.0;
    m_lastSecondsOfDay = secondsOfDay;
    return baseTime + m_dayShift + secondsOfDay;
}

void CFileHypack::ReadRecords(const std::vector<std::string>& lines, std::size_t next, CRawDataFile* file)
{
    for (std::size_t i = next; i < lines.size(); ++i) {
        const std::vector<std::string> fields = HypackFields(lines[i]);
        // Tag, device number and time are the least a record line can have. Shorter lines, blank
        // ones included, are skipped without being counted.
        if (fields.size() < 3)
            continue;
        CRawData* record = ReadRecord(fields, file);
        if (record)
            file->AddRecord(record);
    }
}

// Returns the record for the caller to add, or null when the line gives none. A "QUA" line can
// give two: the first is added to the file here and the second is returned.
CRawData* CFileHypack::ReadRecord(const std::vector<std::string>& fields, CRawDataFile* file)
{
    const std::string& tag = fields[0];
    const std::size_t n = fields.size();
    static const char* const kRecordTags[] = {"FIX", "SOS", "EC1", "EC2", "RAW", "GYR", "HCP", "TID", "QUA", "MSG", "CAP"};
    // Unknown tags leave before any number is read, so they are not counted as refused. This
    // includes the "POS" lines that WriteRecords writes: grid coordinates are not read back.
    if (std::none_of(std::begin(kRecordTags), std::end(kRecordTags), [&tag](const char* t) { return tag == t; }))
        return nullptr;
    // Every number a record is made of is read whole: a field that is no number refuses the
    // record rather than putting a 0 (a position at 0, 0, a depth of 0) into the raw data.
    bool ok = true;
    long deviceNumber = 0;
    if (!ReadFieldInteger(fields[1], deviceNumber) || deviceNumber < INT_MIN || deviceNumber > INT_MAX)
        ok = false;
    const double secondsOfDay = HypackField(fields, 2, ok);
    if (!ok) {
        refusals.Refuse(kHypackNoNumber);
        return nullptr;
    }
    const int number = static_cast<int>(deviceNumber);
    // Clears the shared 'ok' when a value is missing or unreadable. All values of a record
    // therefore have to be fetched before stamp is called, which looks at 'ok' once.
    const auto field = [&fields, &ok](std::size_t k) { return HypackField(fields, k, ok); };
    const Device* device = FindDevice(number);
    const double vf = verticalFactor;
    // Finishes a record or deletes it, so after a null result the pointer passed in must not be
    // used again. The clock in DayTime moves only for accepted records, so a refused line cannot
    // start a new day.
    const auto stamp = [&](CRawData* record, WORD flags) -> CRawData* {
        if (!ok) {
            delete record;
            refusals.Refuse(kHypackNoNumber);
            return nullptr;
        }
        record->flags = flags;
        record->time = DayTime(secondsOfDay);
        record->latency = device ? device->offsets[6] : 0.0;
        return record;
    };
    const double vertical = device ? device->offsets[2] : 0.0;

    // Fix marks and sound velocities are handled ahead of the device check, so they are read even
    // when the header has no offsets for their device; their latency is then 0.
    if (tag == "FIX" && n >= 4) {
        auto* a = new CRawDataAnnotation();
        a->label = QString::asprintf("%d", HypackInteger(field(3), INT_MIN, INT_MAX));
        return stamp(a, 0);
    }
    if (tag == "SOS" && n >= 4) {
        auto* s = new CRawDataSound();
        double v = field(3);
        // A value above 2000 is taken as feet per second: 4921.26 * 0.3048 is about 1500 m/s.
        if (v > 2000.0)
            v *= 0.3048;
        s->soundVelocity = v;
        return stamp(s, 0);
    }
    // From here on a record needs an "OFF" line for its device in the header. Without one it is
    // dropped and not counted as refused.
    if (!device)
        return nullptr;
    if (tag == "EC1" && n == 4) {
        auto* d = new CRawDataDepth();
        // The offset is in the units of the file, so it is added before scaling: a depth of 10
        // with an offset of 0.5 and a factor of 0.3048 gives 10.5 * 0.3048 = 3.2004.
        d->depthHi = (field(3) + vertical) * vf;
        return stamp(d, 2);
    }
    // The flags tell WriteRecords which line to use: 2 for a high-frequency depth alone, 3 for
    // both depths. The field count must match exactly; a line with extra fields gives no record.
    if (tag == "EC2" && n == 5) {
        auto* d = new CRawDataDepth();
        d->depthHi = (field(3) + vertical) * vf;
        d->depthLo = (field(4) + vertical) * vf;
        return stamp(d, 3);
    }
    // Field 3 is skipped; WritePosition puts a constant there. Flag 1 marks the geographic
    // coordinates as set and flag 4 the ellipsoid height.
    if (tag == "RAW" && n >= 7) {
        auto* p = new CRawDataPosition();
        p->latitude = DecodeDegrees(field(4));
        p->longitude = DecodeDegrees(field(5));
        p->ellipsoidHeight = (field(6) + vertical) * vf;
        return stamp(p, 1 | 4);
    }
    if (tag == "GYR" && n >= 4) {
        auto* h = new CRawDataHeading();
        h->magneticHeading = field(3) + device->offsets[3];
        return stamp(h, 2);
    }
    if (tag == "HCP" && n >= 6) {
        auto* m = new CRawDataMotion();
        m->heave = (field(3) + vertical) * vf;
        // Roll and pitch are angles, so they take their offsets but not the vertical unit factor
        // that heave gets.
        m->roll = field(4) + device->offsets[4];
        m->pitch = field(5) + device->offsets[5];
        return stamp(m, 7);
    }
    if (tag == "TID" && n >= 4) {
        auto* t = new CRawDataTide();
        t->tide = (field(3) + vertical) * vf;
        return stamp(t, 0);
    }
    if (tag == "QUA" && n >= 4) {
        // Field 3 says how many values follow, and value(k) is the k-th of them. A line that
        // announces more values than it holds, among those used here, is refused as a whole.
        long count = 0;
        if (!ReadFieldInteger(fields[3], count)) {
            refusals.Refuse(kHypackNoNumber);
            return nullptr;
        }
        if (count <= 0)
            return nullptr;
        // The values the record is made of, all read before any record is added.
        const auto value = [&](int k) { return field(3 + static_cast<std::size_t>(k)); };
        // The first value is 10 minus the HDOP and the second the HDOP itself, so a line with a
        // single value has to be turned round: 8.8 gives 1.2.
        const double hdop = count < 2 ? 10.0 - value(1) : value(2);
        const double satellites = count > 2 ? value(3) : 0.0;
        const double quality = count > 3 ? value(4) : 0.0;
        auto* dop = new CRawDataDop();
        dop->hdop = hdop;
        if (!stamp(dop, 1))
            return nullptr;
        if (count <= 2)
            return dop;
        file->AddRecord(dop);
        auto* gps = new CRawDataGps();
        gps->satellites = static_cast<WORD>(HypackInteger(satellites, 0, 65535));
        WORD flags = 2;
        if (count > 3) {
            // Values outside the range are clamped to -1 or 256, and both map to a plain fix like
            // other unknown codes.
            gps->fixQuality = static_cast<WORD>(HypackQuality(HypackInteger(quality, -1, 256)));
            flags |= 1;
        }
        // Time and latency are copied rather than stamped a second time, so both records of the
        // line share one instant and DayTime runs once for it.
        gps->time = dop->time;
        gps->latency = dop->latency;
        gps->flags = flags;
        return gps;
    }
    // The text has to be a single word, since a blank would make a fifth field and the line would
    // give no record. WriteRecords replaces blanks for this reason.
    if ((tag == "MSG" || tag == "CAP") && n == 4) {
        auto* t = new CRawDataTrace();
        t->SetText(fields[3].c_str());
        return stamp(t, 0);
    }
    return nullptr;
}

// ---- writing

bool CFileHypack::Line(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Two bytes are kept free for the line end, which overwrites the terminating zero. A longer
    // text counts as a failure instead of being written cut off.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer - 2) {
        m_writeFailed = true;
        return false;
    }
    buffer[length] = '\r';
    buffer[length + 1] = '\n';
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(length) + 2, m_file) != static_cast<std::size_t>(length) + 2)
        m_writeFailed = true;
    return !m_writeFailed;
}

int CFileHypack::Export(const QString& path, CRawDataFile* file, const CCoordSys& exportSys, CCfg* cfg)
{
    if (path.isEmpty() || !file)
        return -1;
    m_exportSys = exportSys;
    // Written whole: a file of that name is replaced only once the export is complete on disk.
    CWholeFileStream out(path);
    m_file = out.File();
    if (!m_file) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[HYPACK-Export] Failed to write HYPACK raw data file: [%s] (%s).",
                  qUtf8Printable(path), qUtf8Printable(out.Error()));
        return -1;
    }
    m_writeFailed = false;
    m_tidesLeftOut = 0;
    bool good = WriteHeader(file, cfg) && WriteRecords(file, cfg);
    QString failedWrite;
    // The cause is taken here, while m_file is still set and before other calls can change errno.
    if (!good || m_writeFailed)
        failedWrite = std::ferror(m_file) ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("a record could not be formatted");
    // Finish runs only when every line was written, so a failed export never gets as far as
    // replacing the existing file.
    good = good && !m_writeFailed && out.Finish();
    // The handle comes from the local 'out', which ends with this call; left set, it would be
    // closed again by the destructor.
    m_file = nullptr;
    // WriteRecords writes tides whenever a grid is loaded, so the grid must not remain for the
    // next export, which may use another model or none.
    m_geoid.Clear();
    if (!good) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[HYPACK-Export] Failed to write HYPACK raw data file: [%s] (%s); a file that was there is left as it was.",
                  qUtf8Printable(path), qUtf8Printable(failedWrite.isEmpty() ? out.Error() : failedWrite));
        return -1;
    }
    if (m_tidesLeftOut > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[HYPACK-Export] %d RTK position(s) of [%s] have no tide line: the geoid model gives no separation "
                  "there.",
                  m_tidesLeftOut, qUtf8Printable(path));
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing",
              "[HYPACK-Export] Successfully exported HYPACK raw data file: [%s].", qUtf8Printable(path));
    return 0;
}

bool CFileHypack::WriteHeader(CRawDataFile* file, CCfg* cfg)
{
    // Every kind is declared whatever device number its records carry: a file whose records
    // came from an import (device 0) must read back.
    bool positions = false, depths = false, motion = false, general = false;
    for (const CRawData* r : file->records) {
        switch (r->type) {
        case RAWDATA_POSITION: positions = true; break;
        // The same flags that WriteRecords accepts, so depths that get no line do not declare an
        // echosounder.
        case RAWDATA_DEPTH: depths = depths || (r->flags == 2 || r->flags == 3); break;
        case RAWDATA_MOTION: motion = true; break;
        case RAWDATA_HEADING:
        case RAWDATA_TRACE: general = true; break;
        default: break;
        }
    }
    Line("FTP NEW 2");
    Line("VER 10.0.6.3");
    if (cfg)
        Line("ELL WGS-84 6378137.0 298.257223563");
    const CCoordSys& s = m_exportSys;
    if (s.projectionMethod == 160 || s.projectionMethod == 110)
        Line("PRO %s %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf", s.projectionMethod == 160 ? "TME" : "LCC",
             s.longitudeOrigin, s.scaleFactor, s.latitudeOrigin, 0.0, 0.0, s.falseEasting, s.falseNorthing);
    if (cfg)
        Line("DTM %.2lf %.2lf %.2lf %.6lf %.6lf %.6lf %.6lf", s.deltaX, s.deltaY, s.deltaZ, s.rotationX, s.rotationY,
             s.rotationZ, s.scalePpm);
    WriteGeoid(file, cfg);
    // Gives the length of one map unit in metres, the factor the reader multiplies heights and
    // depths by. Without cfg the line is missing and the reader stays at 1.
    if (cfg)
        Line("HVU %.10lf %.10lf", cfg->HorizontalUnitsToMetres(1.0), cfg->VerticalUnitsToMetres(1.0));
    if (CRawData* first = file->GetFirstRecord()) {
        // The upper limit also keeps the cast to time_t within range. An unusable time gives a
        // zero date, which the reader does not accept as a base.
        const bool usable = first->time >= 0.0 && first->time < 1e12;   // NaN fails both
        const std::time_t t = usable ? static_cast<std::time_t>(std::floor(first->time)) : 0;
        std::tm parts{};
        if (usable && gmtime_r(&t, &parts))
            Line("TND %02d:%02d:%02d %02d/%02d/%04d %02d", parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_mon + 1,
                 parts.tm_mday, parts.tm_year + 1900, 0);
        else
            Line("TND 00:00:00 00/00/0000 00");
    }
    // ReadRecord depends on the "OFF" line, as it drops most records of a device without one;
    // "DEV" is not looked at when reading. The numbers 0, 1 and 2 have to match those WriteRecords
    // puts into its lines.
    const auto device = [this](int number, int code, const char* name) {
        Line("DEV %d %d \"%s\"", number, code, name);
        Line("OFF %d 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000", number);
    };
    if (positions || general)
        device(0, 33253, "GNSS");
    if (depths)
        device(1, 32784, "Echosounder");
    if (motion)
        device(2, 33296, "Motion Reference Unit");
    Line("EOH");
    return !m_writeFailed;
}

// Loads the grid that WriteRecords uses for tide lines and names it in the header. Having no
// model, or one that cannot be loaded, is no failure: the export goes on without tides.
bool CFileHypack::WriteGeoid(CRawDataFile* file, CCfg* cfg)
{
    if (file->geoidModel == 0 || !cfg)
        return true;
    QString name;
    if (cfg->OpenDatabase() == 0) {
        cfg->GetGeoidFile(file->geoidModel, name);
        cfg->CloseDatabase();
    }
    // Only a bare file name is looked for in the geoids folder.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String("..");
    if (!plain || m_geoid.Load(GetGeoidsFolder() + name) != 0) {
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[HYPACK-Export] The geoid model used in the Bathovista raw data is currently not installed. Tide "
                  "values can not be exported, please got to RTK settings to download and install the model.");
        return true;
    }
    QString written = name;
    for (int k = 1; k <= 8; ++k) {
        // The numbered pieces of a model are written under one common name, so "g2012au3.geo"
        // becomes "g2012a-CONUS.geo". The grid in memory is still the piece loaded above.
        if (name == QStringLiteral("g2012au%1.geo").arg(k))
            written = QStringLiteral("g2012a-CONUS.geo");
        if (name == QStringLiteral("g2012bu%1.geo").arg(k))
            written = QStringLiteral("g2012b-CONUS.geo");
    }
    return Line("GEO \"%s\" 0.000", qUtf8Printable(written));
}

// Writes the "RAW" line of a position that has an ellipsoid height. Grid-only positions are
// converted first; when that is impossible the line is left out and the export goes on, so true
// does not mean that a line was written.
bool CFileHypack::WritePosition(CRawDataPosition* p, CCfg* cfg, double timeOfDay)
{
    if (!(p->flags & 4))
        return true;
    if (!(p->flags & 1)) {
        if (!(p->flags & 2) || !cfg)
            return true;
        double x = p->easting, y = p->northing;
        if (cfg->Transform(x, y, m_exportSys, CCoordSys()) != 0)
            return true;
        // The result is kept in the caller's record and flagged, so the file being exported
        // changes. The tide test in WriteRecords relies on that flag and has to come after this
        // call.
        p->longitude = x;
        p->latitude = y;
        p->flags |= 1;
    }
    return Line("RAW %d %.3lf 3 %.5lf %.5lf %.5lf", 0, timeOfDay, EncodeDegrees(p->latitude),
                EncodeDegrees(p->longitude), p->ellipsoidHeight);
}

bool CFileHypack::WriteRecords(CRawDataFile* file, CCfg* cfg)
{
    CRawDataTree status, dilution;
    status.Build(file, RAWDATA_GPS, 1 | 2);
    dilution.Build(file, RAWDATA_DOP, 1);
    for (CRawData* r = file->GetFirstRecord(); r && !m_writeFailed; r = file->GetNextRecord()) {
        // Only the time within the day is written: 90061.5 becomes 3661.5. The reader recovers the
        // day from the "TND" date and from times that fall back past midnight.
        const double tod = std::fmod(r->time, 86400.0);
        switch (r->type) {
        case RAWDATA_DEPTH: {
            const auto* d = static_cast<const CRawDataDepth*>(r);
            if (d->flags == 2)
                Line("EC1 %d %.3lf %06.2lf", 1, tod, d->depthHi);
            else if (d->flags == 3)
                Line("EC2 %d %.3lf %06.2lf %06.2lf", 1, tod, d->depthHi, d->depthLo);
            break;
        }
        case RAWDATA_POSITION: {
            auto* p = static_cast<CRawDataPosition*>(r);
            if (p->flags & 2)
                Line("POS %d %.3lf %.3lf %.3lf", 0, tod, p->easting, p->northing);
            WritePosition(p, cfg, tod);
            const auto* gps = static_cast<const CRawDataGps*>(HypackNearest(status, r->time));
            const auto* dop = static_cast<const CRawDataDop*>(HypackNearest(dilution, r->time));
            // The tide of an RTK-fixed height over the geoid; no line while the antenna height is
            // unset, since subtracting the placeholder would give a false tide, nor where the grid
            // gives no separation (outside it, beside a node without data).
            if (m_geoid.IsLoaded() && gps && gps->fixQuality == 5 && (p->flags & 1) && (p->flags & 4)
                && file->antennaHeight != -9999.0) {
                // Example: a height of 52.30 with an antenna height of 2.00 and a geoid separation
                // of 48.10 gives a tide of 2.20.
                if (const std::optional<double> n = m_geoid.GetHeight(p->longitude, p->latitude))
                    Line("TID %d %.3lf %.3lf", 0, tod, p->ellipsoidHeight - file->antennaHeight - *n);
                else
                    ++m_tidesLeftOut;
            }
            // The 7 is the count of values that follow. An HDOP of 1.2 with 14 satellites and
            // quality 5 gives 8.8, 1.2, 14, 4 and three zeros, the order in which ReadRecord takes
            // them.
            if (gps && dop)
                Line("QUA %d %.3lf 7 %.3lf %.3lf %.3lf %.3lf %.3lf %.3lf %.3lf", 0, tod, 10.0 - dop->hdop, dop->hdop,
                     static_cast<double>(gps->satellites), static_cast<double>(HypackQuality(gps->fixQuality)), 0.0,
                     0.0, 0.0);
            break;
        }
        case RAWDATA_HEADING: {
            const auto* h = static_cast<const CRawDataHeading*>(r);
            if (h->flags & 2)
                Line("GYR %d %.3lf %.3lf", 0, tod, h->magneticHeading);
            // A record with both headings gives two lines of the same tag, and on reading both
            // become magnetic headings.
            if (h->flags & 1)
                Line("GYR %d %.3lf %.3lf", 0, tod, h->trueHeading);
            break;
        }
        case RAWDATA_MOTION: {
            const auto* m = static_cast<const CRawDataMotion*>(r);
            Line("HCP %d %.3lf %.3lf %.3lf %.3lf", 2, tod, m->heave, m->roll, m->pitch);
            break;
        }
        case RAWDATA_TRACE: {
            const auto* t = static_cast<const CRawDataTrace*>(r);
            // A message line holds one word: blanks and control characters (a line end would
            // start a line of its own) become "_", so that the message reads back.
            char text[401];
            std::size_t length = 0;
            for (const char* c = t->text; c && *c && length < 400; ++c)
                text[length++] = static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F ? '_' : *c;
            // An empty message would leave the line one field short, and the reader would not make
            // a record of it.
            if (length == 0)
                text[length++] = '_';
            text[length] = '\0';
            Line("MSG %d %.3lf %s", 0, tod, text);
            break;
        }
        default: break;
        }
    }
    status.Clear();
    dilution.Clear();
    return !m_writeFailed;
}
