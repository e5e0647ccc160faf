/*
 * Turns two kinds of side-scan recordings into sonar pings, one or two for a record. Import81S and
 * Import872 load a file and hand its bytes to Read81S or Read872, which walk the records, cut text
 * fields at fixed offsets with FieldText and pass them to the small parsers. Read81S looks for its
 * tag byte by byte and so gets past bytes that belong to no record, while Read872 steps in fixed
 * blocks and stops at the first that does not fit. No state is kept between calls: pings are
 * appended to the caller's vector.
 */
#include "formats/FileImagenex.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

using echoout::GetBe16;
using echoout::GetBe32;
using echoout::GetLe16;

namespace {

// The digits of a text from a position as a number; false when they are not digits only.
bool ImagenexInt(const std::string& text, std::size_t from, std::size_t count, int& out)
{
    long value = 0;
    // The position is tested first because substr throws when it starts beyond the text; a count
    // that runs past the end is merely cut. The limit of 9999 keeps the conversion to int in
    // range.
    if (from >= text.size() || !ReadFieldInteger(std::string_view(text).substr(from, count), value, false) ||
        value > 9999)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

std::string CFileImagenex::FieldText(const unsigned char* p, std::size_t length)
{
    std::size_t n = 0;
    // The length is tested before the byte is read, so a field filled to its last byte needs no
    // NUL and the scan stays inside it.
    while (n < length && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::int64_t CFileImagenex::ParseDate(const std::string& text)
{
    // The form "24-OCT-2013" has 11 characters: day at 0, month name at 3, year at 7. The size
    // test also keeps the substr below from throwing.
    if (text.size() <= 10)
        return 0;
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string name = text.substr(3, 3);
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (qstricmp(name.c_str(), kMonths[i]) == 0)
            month = i + 1;
    int day = 0, year = 0;
    if (!ImagenexInt(text, 0, 2, day) || !ImagenexInt(text, 7, 4, year))
        return 0;
    return MakeLocalTime(day, month, year, 0, 0, 0);
}

// Reads the digits at 0, 3 and 6 and skips the characters between them: "10:30:15" gives 10 * 3600
// + 30 * 60 + 15 = 37815. A text that does not read gives 0, the same as midnight, so the ping
// then keeps the bare date.
int CFileImagenex::ParseTime(const std::string& text)
{
    if (text.size() < 8)
        return 0;
    // Two digits each: a field of more digits is not a time of day.
    int hours = 0, minutes = 0, seconds = 0;
    if (!ImagenexInt(text, 0, 2, hours) || !ImagenexInt(text, 3, 2, minutes) || !ImagenexInt(text, 6, 2, seconds))
        return 0;
    return hours * 3600 + minutes * 60 + seconds;
}

double CFileImagenex::ParseFraction(const std::string& text)
{
    double value = 0.0;
    if (text.size() != 4 || text[0] != '.' || !ReadFieldNumber(text, value, false))
        return 0.0;
    return value;
}

// Cuts the text at fixed columns: degrees at 0 to 2, minutes at 4 to 10, hemisphere at 11.
// "052.30.500 N" gives 52 + 30.5 / 60 = 52.5083, and with S as the negative letter the same digits
// give -52.5083. The output is written only on success.
bool CFileImagenex::ReadAngle(const std::string& text, char positive, char negative, double limit, double& out)
{
    if (text.size() < 12)
        return false;
    // "ddd mm.mmmmH": both numbers read whole (blanks around them allowed), no sign, minutes
    // below 60, the hemisphere one of the two letters of this axis (either case), within the
    // axis' range. Anything else is no angle.
    double degrees = 0.0, minutes = 0.0;
    if (!ReadFieldNumber(TrimBlanks(std::string_view(text).substr(0, 3)), degrees, false) ||
        !ReadFieldNumber(TrimBlanks(std::string_view(text).substr(4, 7)), minutes, false) || !(minutes < 60.0))
        return false;
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so 'n' (0x6E) compares
    // as 'N' (0x4E).
    const char hemisphere = static_cast<char>(text[11] & ~0x20);
    if (hemisphere != positive && hemisphere != negative)
        return false;
    const double value = degrees + minutes / 60.0;
    // The negated form also turns away a NaN, which a plain "value > limit" would let through.
    if (!(value <= limit))
        return false;
    out = hemisphere == negative ? -value : value;
    return true;
}

double CFileImagenex::ParseLatitude(const std::string& text)
{
    double value = 0.0;
    return ReadAngle(text, 'N', 'S', 90.0, value) ? value : 0.0;
}

double CFileImagenex::ParseLongitude(const std::string& text)
{
    double value = 0.0;
    return ReadAngle(text, 'E', 'W', 180.0, value) ? value : 0.0;
}

bool CFileImagenex::ParsePosition(const std::string& latitude, const std::string& longitude, double& lat, double& lon)
{
    // Both angles go into locals first, so a latitude that reads is not stored when the longitude
    // then fails.
    double a = 0.0, b = 0.0;
    if (!ReadAngle(latitude, 'N', 'S', 90.0, a) || !ReadAngle(longitude, 'E', 'W', 180.0, b))
        return false;
    lat = a;
    lon = b;
    return true;
}

double CFileImagenex::ReadTenths(const unsigned char* p)
{
    return double(GetBe16(p)) / 10.0;
}

// Each byte carries seven bits, the low byte first, so the top bits are ignored: 0x74 0x03 gives
// 116 + 128 * 3 = 500. The result is at most 16383, and a stored 412 is returned as 400.
std::uint32_t CFileImagenex::ReadSampleCount(const unsigned char* p)
{
    const std::uint32_t n = (p[0] & 0x7Fu) + 128u * (p[1] & 0x7Fu);
    return n == 412 ? 400 : n;
}

// The top bit of the first byte says that a velocity is stored; the other 15 bits hold it in
// tenths. 0xBA 0x98 gives (58 * 256 + 152) / 10 = 1500.0. Without that bit the result is a fixed
// 1500.
double CFileImagenex::ReadSoundVelocity(const unsigned char* p)
{
    if (p[0] & 0x80)
        return double((p[0] & 0x7F) * 256 + p[1]) / 10.0;
    return 1500.0;
}

int CFileImagenex::Import81S(const QString& path, std::vector<CSonarPing>& pings)
{
    if (path.isEmpty())
        return -1;
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[81S-Import] Failed to import Imagenex SportScan file. The file [%s] doesn't exist or could not be opened.",
                  qUtf8Printable(path));
        return -1;
    }
    Read81S(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), pings);
    // The test looks at the whole vector, so it speaks for this file alone only when the caller
    // passes an empty one.
    return pings.empty() ? -1 : 0;
}

int CFileImagenex::Import872(const QString& path, std::vector<CSonarPing>& pings)
{
    if (path.isEmpty())
        return -1;
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Imagenex-872-Import] Failed to import Imagenex YellowFin file. The file [%s] doesn't exist or could not be "
                  "opened.",
                  qUtf8Printable(path));
        return -1;
    }
    Read872(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), pings);
    return pings.empty() ? -1 : 0;
}

std::size_t CFileImagenex::Read81S(const unsigned char* data, std::size_t size, std::vector<CSonarPing>& pings)
{
    const std::size_t before = pings.size();
    if (!data)
        return 0;
    std::size_t at = 0;
    std::size_t unplaced = 0;
    // The size is tested before 6 is subtracted: the type is unsigned, and a shorter buffer would
    // wrap round to a huge limit.
    while (size >= 6 && at <= size - 6) {
        const unsigned char* window = data + at;
        if (std::memcmp(window, "81S", 3) != 0) {
            ++at;
            continue;
        }
        // The length is little-endian, unlike the other numbers here, and counts the whole record
        // from its tag on.
        const std::size_t length = GetLe16(window + 3);
        // The record is read into a zeroed buffer of 6 + 1024 bytes; a length outside that, or one
        // that runs past the file, skips the record.
        if (length < 7 || length - 6 > k81SMaxPayload || length > size - at) {
            // Only the six bytes of tag and length are passed over, so a tag that turned up by
            // chance does not hide a real record close behind it.
            at += 6;
            continue;
        }
        // The zero fill lets the fixed offsets below be read from a short record too: fields it
        // does not hold come out as empty texts and zeros.
        unsigned char record[6 + k81SMaxPayload] = {};
        std::memcpy(record, window, length);
        at += length;

        CSonarPing ping;
        ping.time = double(ParseDate(FieldText(record + 8, 12)) + ParseTime(FieldText(record + 20, 9)));
        // Half a position is none: the ping keeps 0, 0 unless both angles read.
        if (!ParsePosition(FieldText(record + 47, 12), FieldText(record + 59, 12), ping.latitude, ping.longitude))
            ++unplaced;
        ping.speed = float(double(static_cast<std::int8_t>(record[73])) / 5.393743257820928);
        ping.heading = float(ReadTenths(record + 74));
        ping.altitude = 0.1;
        ping.range = float(record[107]);
        // Mode 1 is a starboard record, 2 a port record and 3 holds both sides; a record of
        // another mode gives no ping.
        const unsigned mode = record[106];
        // Samples never come from beyond the record: the count is bounded by the bytes it holds.
        std::size_t n = ReadSampleCount(record + 110);
        // Samples start at byte 112. A record of 512 bytes holds 400 of them, so a count of 500 in
        // its header is cut to 400.
        const std::size_t held = length > 112 ? length - 112 : 0;
        if (n > held)
            n = held;
        const unsigned char* samples = record + 112;
        if (mode == 1 || mode == 2) {
            ping.channel = mode == 1 ? SONAR_SIDE_STARBOARD : SONAR_SIDE_PORT;
            ping.samples.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                ping.samples[i] = static_cast<std::uint16_t>(samples[i] << 8);
            pings.push_back(std::move(ping));
        } else if (mode == 3) {
            // The two sides alternate, port first, so 400 bytes make 200 samples a side and an odd
            // last byte is dropped. The pings are copied before samples are set, so both share
            // time, position and range.
            const std::size_t m = n / 2;
            CSonarPing starboard = ping;
            CSonarPing port = ping;
            starboard.channel = SONAR_SIDE_STARBOARD;
            port.channel = SONAR_SIDE_PORT;
            starboard.samples.resize(m);
            port.samples.resize(m);
            for (std::size_t i = 0; i < m; ++i) {
                port.samples[i] = static_cast<std::uint16_t>(samples[2 * i] << 8);
                starboard.samples[i] = static_cast<std::uint16_t>(samples[2 * i + 1] << 8);
            }
            pings.push_back(std::move(starboard));
            pings.push_back(std::move(port));
        }
    }
    if (unplaced > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                  "[81S-Import] %zu SportScan records without a readable latitude and longitude: their pings have no position.",
                  unplaced);
    return pings.size() - before;
}

bool CFileImagenex::ReadNavigation(const unsigned char* record, double time, CSonarPing& ping)
{
    // One byte holds two values: 0x12 means two texts of kind 1. Each text takes 100 bytes, so two
    // at offset 3000 end at 3200 and fit the record, while fifteen would end at 4500 and are
    // refused.
    const unsigned count = record[14] & 0x0F;
    const unsigned kind = record[14] >> 4;
    const std::size_t offset = GetBe16(record + 15);
    if (count < 1 || kind > 2 || offset + std::size_t(count) * 100 > k872RecordSize)
        return false;
    CNMEAParser parser;
    parser.SetSentenceMask(0xFFFFFFFFu);   // every sentence kind, headings included
    for (unsigned i = 0; i < count; ++i) {
        const std::string text = FieldText(record + offset + 100 * i, 100);
        std::vector<CRawData*> records;
        parser.Parse(text.c_str(), records, time);
        for (CRawData* r : records) {
            // Parse hands back raw pointers; taking each one over at once frees it at the end of
            // its turn, whatever its type.
            std::unique_ptr<CRawData> owned(r);
            // Values are overwritten as sentences come, so the last position, heading or speed in
            // the record wins. Texts that give none of these leave the ping as it was, and the
            // block still counts as valid.
            if (r->type == RAWDATA_POSITION) {
                const auto* p = static_cast<const CRawDataPosition*>(r);
                ping.longitude = p->longitude;
                ping.latitude = p->latitude;
            } else if (r->type == RAWDATA_HEADING) {
                const auto* h = static_cast<const CRawDataHeading*>(r);
                ping.heading = float(h->trueHeading);
                ping.shipHeading = float(h->magneticHeading);
            } else if (r->type == RAWDATA_SPEED) {
                ping.speed = float(static_cast<const CRawDataSpeed*>(r)->speed);
            }
        }
    }
    return true;
}

std::size_t CFileImagenex::Read872(const unsigned char* data, std::size_t size, std::vector<CSonarPing>& pings)
{
    const std::size_t before = pings.size();
    if (!data)
        return 0;
    float lastHeading = -9999.0f;
    // The offset moves on only when a whole record was left, so the unsigned difference cannot
    // wrap. A shorter rest at the end is ignored.
    for (std::size_t at = 0; size - at >= k872RecordSize; at += k872RecordSize) {
        const unsigned char* r = data + at;
        if (std::memcmp(r, "872", 3) != 0 || GetBe16(r + 8) != k872RecordSize)
            break;
        const double time = double(ParseDate(FieldText(r + 19, 12))) + ParseTime(FieldText(r + 31, 9)) + ParseFraction(FieldText(r + 40, 4));
        CSonarPing ping;
        // A record with a bad navigation block ends the read, not just that record; the pings made
        // before it stay.
        if (!ReadNavigation(r, time, ping))
            break;
        ping.pingNumber = GetBe32(r + 4);
        ping.time = time;
        ping.altitude = 0.1;
        static const int kRanges[] = {20, 30, 40, 50, 60, 80, 100, 125, 150, 200};
        const unsigned code = r[46];
        // Codes 6 to 15 pick from the table, so 6 gives 20 and 12 gives 100; other codes give 10.
        // A value of 10 or more in byte 71 takes precedence over the code.
        double range = code >= 6 && code <= 15 ? kRanges[code - 6] : 10;
        if (r[71] >= 10)
            range = r[71];
        ping.range = float(range);
        ping.soundVelocity = float(ReadSoundVelocity(r + 51));
        // A heading of exactly 0 counts as missing and is filled from the last record that had
        // one. Until such a record has been seen, -9999 marks that there is nothing to fill in.
        if (ping.heading != 0.0f)
            lastHeading = ping.heading;
        else if (lastHeading != -9999.0f)
            ping.heading = lastHeading;
        CSonarPing port = ping;
        port.channel = SONAR_SIDE_PORT;
        port.samples.resize(k872Samples);
        ping.channel = SONAR_SIDE_STARBOARD;
        ping.samples.resize(k872Samples);
        for (std::size_t i = 0; i < k872Samples; ++i) {
            // The sides lie back to back and meet between bytes 1999 and 2000. Port is read
            // backwards from 1999 to 1000 and starboard forwards from 2000 to 2999, so index 0 is
            // the sample at the meeting point on both.
            port.samples[i] = static_cast<std::uint16_t>(r[1999 - i] << 8);
            ping.samples[i] = static_cast<std::uint16_t>(r[2000 + i] << 8);
        }
        pings.push_back(std::move(port));
        pings.push_back(std::move(ping));
    }
    return pings.size() - before;
}
