// The RAW text of a raw data file: header lines, then one line per record, every line ending in
// CR LF. Numbers are written and read in the C locale whatever the user's locale is.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/stat.h>
#include <memory>
#include <span>

#include "BathovistaVersion.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFileHost.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataText.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/RecordArena.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/NumberScan.h"
#include "foundation/WholeFile.h"
#include "platform/AnsiCodec.h"

namespace {

// Lines longer than this are skipped when reading (no writer of this system comes near it).
constexpr std::size_t kMaxLineBytes = 1u << 20;
// Unreadable lines logged one by one per file; the rest are only counted.
constexpr int kLoggedBadLines = 10;

locale_t CNumericLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches the calling thread to the C locale while it lives, so that printf-style numbers have
// a decimal point.
class CLocaleScope {
public:
    CLocaleScope() : m_previous(CNumericLocale() ? uselocale(CNumericLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// ---- reading fields with the rules of scanf: white space before a number is skipped, and the
// fields are counted up to the first that does not convert.

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class CFieldReader {
public:
    // The bytes up to 'readable' may be read (at least up to end); numbers are read faster when
    // it lies bvscan::kReadAhead bytes or more past end.
    CFieldReader(const char* p, const char* end, const char* readable) : m_p(p), m_end(end), m_readable(readable) {}

    int Count() const { return m_count; }
    bool Failed() const { return m_failed; }

    CFieldReader& Hex16(WORD& out)
    {
        DWORD v = out;
        Hex32(v);
        out = static_cast<WORD>(v);
        return *this;
    }
    CFieldReader& Hex32(DWORD& out)
    {
        if (!m_failed) {
            // The eight digits that this system writes, read at once.
            SkipSpace();
            std::uint32_t v = 0;
            if (bvscan::ReadEightHexDigits(m_p, m_end, m_readable, v)) {
                out = v;
                m_p += 8;
                ++m_count;
                return *this;
            }
        }
        unsigned long v = 0;
        if (Unsigned(16, v))
            out = static_cast<DWORD>(v);
        return *this;
    }
    CFieldReader& Dec16(WORD& out)
    {
        unsigned long v = 0;
        if (Unsigned(10, v))
            out = static_cast<WORD>(v);
        return *this;
    }
    CFieldReader& Double(double& out)
    {
        if (m_failed)
            return *this;
        // Plain decimals (nearly all that this system writes) are read here; anything else goes to
        // strtod. "nan" and "inf" stay readable: a position that does not project into the grid
        // is recorded with a NaN easting and northing, and the writer prints it as "nan".
        const char* p = m_p;
        if (p < m_end && *p == ' ')
            ++p;
        while (p < m_end && IsSpace(*p))
            ++p;
        if (bvscan::ParsePlainDecimalAhead(p, m_end, m_readable, out)) {
            m_p = p;
            ++m_count;
            return *this;
        }
        char* stop = nullptr;
        const double v = CNumericLocale() ? strtod_l(m_p, &stop, CNumericLocale()) : std::strtod(m_p, &stop);
        if (stop == m_p || stop > m_end)
            return Fail();
        out = v;
        m_p = stop;
        ++m_count;
        return *this;
    }
    // The rest of the line after white space, up to a CR or LF; fails when empty.
    CFieldReader& Text(const char*& text, std::size_t& length)
    {
        if (m_failed)
            return *this;
        SkipSpace();
        const char* start = m_p;
        while (m_p < m_end && *m_p != '\r' && *m_p != '\n')
            ++m_p;
        if (m_p == start)
            return Fail();
        text = start;
        length = static_cast<std::size_t>(m_p - start);
        ++m_count;
        return *this;
    }

private:
    // The value of a hexadecimal digit, 16 for any other byte.
    static int DigitValue(char c)
    {
        static constexpr auto kTable = [] {
            std::array<unsigned char, 256> t{};
            for (int i = 0; i < 256; ++i)
                t[static_cast<std::size_t>(i)] = i >= '0' && i <= '9' ? static_cast<unsigned char>(i - '0')
                    : i >= 'A' && i <= 'F'                             ? static_cast<unsigned char>(i - 'A' + 10)
                    : i >= 'a' && i <= 'f'                             ? static_cast<unsigned char>(i - 'a' + 10)
                                                                       : 16;
            return t;
        }();
        return kTable[static_cast<unsigned char>(c)];
    }
    void SkipSpace()
    {
        // Fields are parted by one space in what this system writes.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        while (m_p < m_end && IsSpace(*m_p))
            ++m_p;
    }
    CFieldReader& Fail()
    {
        m_failed = true;
        return *this;
    }
    bool Unsigned(int base, unsigned long& out)
    {
        if (m_failed)
            return false;
        SkipSpace();
        if (m_p >= m_end) {
            Fail();
            return false;
        }
        // Plain digits without a sign or a "0x" prefix, too few to overflow, are read here.
        const char* p = m_p;
        unsigned long plain = 0;
        for (; p < m_end && p - m_p < 16; ++p) {
            const int digit = DigitValue(*p);
            if (digit >= base)
                break;
            plain = plain * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        }
        const std::ptrdiff_t digits = p - m_p;
        const bool prefix = digits == 1 && *m_p == '0' && p < m_end && (*p == 'x' || *p == 'X');
        if (digits > 0 && digits < 16 && !prefix) {
            out = plain;
            m_p = p;
            ++m_count;
            return true;
        }
        char* stop = nullptr;
        errno = 0;
        const unsigned long v = std::strtoul(m_p, &stop, base);
        if (stop == m_p || stop > m_end) {
            Fail();
            return false;
        }
        out = v;
        m_p = stop;
        ++m_count;
        return true;
    }

    const char* m_p;
    const char* m_end;
    const char* m_readable;
    int m_count = 0;
    bool m_failed = false;
};

// Text of a header value: UTF-8 when the bytes are valid UTF-8, else the ANSI code page.
QString DecodeText(const char* text, std::size_t length)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QByteArrayView bytes(text, static_cast<qsizetype>(length));
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    return bvplatform::AnsiToUnicode(text, static_cast<qsizetype>(length));
}

// The value of a line after its four-character key, without a final CR.
void ValueOf(const char* line, std::size_t length, const char*& value, std::size_t& valueLength)
{
    value = line + std::min<std::size_t>(4, length);
    valueLength = length > 4 ? length - 4 : 0;
    while (valueLength > 0 && (value[valueLength - 1] == '\r' || value[valueLength - 1] == '\n'))
        --valueLength;
}

// CR and LF become spaces so that a value stays on its line.
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void AppendUtf8(std::string& out, const QString& text)
{
    const QByteArray utf8 = OneLine(text).toUtf8();
    out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// The device parameter string without the entries that hold passwords.
QString WithoutSecrets(const QString& options)
{
    QStringList kept;
    const QStringList entries = options.split(QLatin1Char(';'));
    for (const QString& entry : entries) {
        const QString key = entry.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        if (key.contains(QLatin1String("password")) || key.contains(QLatin1String("passwd")))
            continue;
        kept.append(entry);
    }
    return kept.join(QLatin1Char(';'));
}

// What one line turned out to be.
enum class LineKind { Record, Header, Ignored, Bad };

// Tags of lines that are recognised but not read: MOD is rewritten from where the file is saved.
bool IsIgnoredTag(const char* line, std::size_t length)
{
    return length >= 4 && std::memcmp(line, "MOD ", 4) == 0;
}

// A whole header field as a signed 32-bit whole number (blanks around it allowed).
bool ReadHeaderInteger(const std::string& field, std::int32_t& out)
{
    const char* p = field.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    char* stop = nullptr;
    errno = 0;
    const long v = std::strtol(p, &stop, 10);
    if (stop == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    while (*stop == ' ' || *stop == '\t')
        ++stop;
    if (*stop != '\0')
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// True for a longitude or latitude that the POS line writes as 0 (nine decimals), so that the
// rule "0, 0 is no position" gives the same flags before and after a save.
bool WritesAsZeroDegrees(double v)
{
    if (v == 0.0)
        return true;
    if (!(std::fabs(v) < 1e-8))
        return false;
    const CLocaleScope cLocale;
    char text[32];
    std::snprintf(text, sizeof text, "%.9lf", std::fabs(v));
    return std::strcmp(text, "0.000000000") == 0;
}

// The fields of a record line as this system writes them: the flags and the device word in eight
// hexadecimal digits and then 'count' numbers, each field after one space. The position after
// them, or null when the line is written otherwise (it is then read field by field, which takes
// every form the C library reads).
const char* ReadWrittenFields(const char* p, const char* end, const char* readable, std::uint32_t& flags,
                              std::uint32_t& word, double* numbers, int count)
{
    if (end - p < 17 || p[8] != ' ' || !bvscan::ReadEightHexDigits(p, end, readable, flags)
        || !bvscan::ReadEightHexDigits(p + 9, end, readable, word))
        return nullptr;
    p += 17;
    for (int i = 0; i < count; ++i) {
        if (p >= end || *p != ' ')
            return nullptr;
        ++p;
        if (!bvscan::ParsePlainDecimalAhead(p, end, readable, numbers[i]))
            return nullptr;
    }
    return p;
}

// The base fields and the numbers of a record as this system writes them, into the record's
// members in order. The position after them, or null (and the record untouched) for a line
// written otherwise.
template <class Record>
const char* ReadWrittenRecord(Record& r, const char* fields, const char* end, const char* readable,
                              std::span<double Record::*const> members)
{
    std::uint32_t flags = 0, word = 0;
    double numbers[16];   // the most any record has is nine
    const std::size_t count = members.size() + 2;
    assert(count <= std::size(numbers));
    const char* rest = ReadWrittenFields(fields, end, readable, flags, word, numbers, static_cast<int>(count));
    if (!rest)
        return nullptr;
    r.flags = static_cast<WORD>(flags);
    r.word = word;
    r.time = numbers[0];
    r.latency = numbers[1];
    for (std::size_t i = 2; i < count; ++i)
        r.*members[i - 2] = numbers[i];
    return rest;
}

// A record whose payload is the numbers in 'members': read in one pass when written as this
// system writes it, else field by field; null when fewer than 'least' fields (the four base fields
// counted) can be read.
template <class Record, std::size_t N>
std::unique_ptr<Record> ReadNumbersRecord(const char* fields, const char* end, const char* readable,
                                          double Record::*const (&members)[N], int least = static_cast<int>(N) + 4)
{
    auto r = std::make_unique<Record>();
    if (!ReadWrittenRecord<Record>(*r, fields, end, readable, members)) {
        CFieldReader f(fields, end, readable);
        f.Hex16(r->flags).Hex32(r->word).Double(r->time).Double(r->latency);
        for (double Record::*member : members)
            f.Double((*r).*member);
        if (f.Count() < least)
            return nullptr;
    }
    return r;
}

// The three letters of a record tag as one number.
constexpr std::uint32_t TagCode(const char* tag)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2]));
}

// Parses a line that is followed by a NUL byte in memory (strtod and strtoul stop there); the
// bytes up to 'readable' (at least the NUL) may be read.
CRawData* ParseRecord(const char* line, std::size_t length, const char* readable)
{
    if (length < 3)
        return nullptr;
    const char* fields = line + std::min<std::size_t>(4, length);
    const char* end = line + length;

    switch (TagCode(line)) {
    case TagCode("TRC"): {
        auto r = std::make_unique<CRawDataTrace>();
        const char* text = nullptr;
        std::size_t textLength = 0;
        if (const char* rest = ReadWrittenRecord<CRawDataTrace>(*r, fields, end, readable, {})) {
            CFieldReader f(rest, end, readable);
            if (f.Text(text, textLength).Count() != 1 || !r->SetText(text, textLength))
                return nullptr;
            return r.release();
        }
        CFieldReader f(fields, end, readable);
        f.Hex16(r->flags).Hex32(r->word).Double(r->time).Double(r->latency).Text(text, textLength);
        if (f.Count() != 5 || !r->SetText(text, textLength))
            return nullptr;
        return r.release();
    }
    case TagCode("DPT"): {
        static constexpr double CRawDataDepth::*kNumbers[] = {&CRawDataDepth::depthLo, &CRawDataDepth::depthHi};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("POS"): {
        static constexpr double CRawDataPosition::*kNumbers[] = {
            &CRawDataPosition::easting,   &CRawDataPosition::northing, &CRawDataPosition::ellipsoidHeight,
            &CRawDataPosition::mslHeight, &CRawDataPosition::longitude, &CRawDataPosition::latitude,
            &CRawDataPosition::utcTime};
        // The degrees and the UTC time may be missing.
        auto r = ReadNumbersRecord(fields, end, readable, kNumbers, 8);
        if (!r)
            return nullptr;
        if (r->ellipsoidHeight != 0.0 && r->mslHeight != 0.0)
            r->flags |= 0x4;
        if (WritesAsZeroDegrees(r->latitude) && WritesAsZeroDegrees(r->longitude))
            r->flags &= static_cast<WORD>(~0x1);
        return r.release();
    }
    case TagCode("DOP"): {
        static constexpr double CRawDataDop::*kNumbers[] = {&CRawDataDop::hdop, &CRawDataDop::vdop, &CRawDataDop::pdop};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("GPS"): {
        auto r = std::make_unique<CRawDataGps>();
        CFieldReader f(fields, end, readable);
        f.Hex16(r->flags).Hex32(r->word).Double(r->time).Double(r->latency).Dec16(r->fixQuality)
            .Dec16(r->satellites).Dec16(r->stationId).Dec16(r->correctionAge);
        return f.Count() >= 7 ? r.release() : nullptr;
    }
    case TagCode("HDG"): {
        static constexpr double CRawDataHeading::*kNumbers[] = {&CRawDataHeading::trueHeading,
                                                                &CRawDataHeading::magneticHeading};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("SPD"): {
        static constexpr double CRawDataSpeed::*kNumbers[] = {&CRawDataSpeed::speed};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("MOT"): {
        static constexpr double CRawDataMotion::*kNumbers[] = {&CRawDataMotion::heave, &CRawDataMotion::pitch,
                                                               &CRawDataMotion::roll};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("TID"): {
        static constexpr double CRawDataTide::*kNumbers[] = {&CRawDataTide::tide};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("SVS"): {
        static constexpr double CRawDataSound::*kNumbers[] = {&CRawDataSound::soundVelocity};
        return ReadNumbersRecord(fields, end, readable, kNumbers).release();
    }
    case TagCode("ANN"): {
        auto r = std::make_unique<CRawDataAnnotation>();
        const char* text = nullptr;
        std::size_t textLength = 0;
        CFieldReader f(fields, end, readable);
        f.Hex16(r->flags).Hex32(r->word).Double(r->time).Double(r->latency).Text(text, textLength);
        if (f.Count() < 4)
            return nullptr;
        if (text)
            r->label = QString::fromUtf8(text, static_cast<qsizetype>(textLength));
        return r.release();
    }
    case TagCode("BTM"): {
        auto r = std::make_unique<CRawDataBottom>();
        CFieldReader f(fields, end, readable);
        f.Hex16(r->flags).Hex32(r->word).Double(r->time).Double(r->latency);
        for (double& v : r->values)
            f.Double(v);
        return f.Count() == 12 ? r.release() : nullptr;
    }
    case TagCode("SYN"): {
        // Time-sync records are read back so that a load and save keeps them.
        auto r = std::make_unique<CRawDataTimeSync>();
        CFieldReader f(fields, end, readable);
        f.Hex16(r->flags).Hex32(r->word).Double(r->time).Double(r->latency).Double(r->gnssTime)
            .Double(r->receiveTime).Double(r->syncValue1).Dec16(r->day).Dec16(r->month).Dec16(r->year)
            .Double(r->syncValue2);
        return f.Count() == 11 ? r.release() : nullptr;
    }
    default:
        return nullptr;
    }
}

// A record whose time is not a finite number (a damaged file) has no place in time: it is not
// read, so that it cannot upset the order of the others.
CRawData* ParseTimedRecord(const char* line, std::size_t length, const char* readable)
{
    CRawData* r = ParseRecord(line, length, readable);
    if (r && !std::isfinite(r->time)) {
        delete r;
        return nullptr;
    }
    return r;
}

bool IsRecordTag(const char* line, std::size_t length)
{
    if (length < 3)
        return false;
    switch (TagCode(line)) {
    case TagCode("TRC"):
    case TagCode("DPT"):
    case TagCode("POS"):
    case TagCode("DOP"):
    case TagCode("GPS"):
    case TagCode("HDG"):
    case TagCode("SPD"):
    case TagCode("MOT"):
    case TagCode("TID"):
    case TagCode("SVS"):
    case TagCode("ANN"):
    case TagCode("BTM"):
    case TagCode("SYN"):
        return true;
    default:
        return false;
    }
}

// A line for the log: at most 80 bytes, control bytes shown as '.'.
QByteArray Printable(const char* line, std::size_t length)
{
    QByteArray out(line, static_cast<qsizetype>(std::min<std::size_t>(length, 80)));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '.';
    if (length > 80)
        out += "...";
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

bool CRawDataFile::WriteRecordLine(const CRawData* record, std::string& out)
{
    if (!record)
        return false;
    const std::size_t start = out.size();
    if (!record->AppendRawLine(out))
        return false;
    // A received text or label never breaks the line structure of the file (numbers hold no
    // line ends).
    if (record->type == RAWDATA_TRACE || record->type == RAWDATA_ANNOTATION) {
        char* const begin = out.data() + start;
        char* const end = out.data() + out.size();
        const auto length = static_cast<std::size_t>(end - begin);
        if (std::memchr(begin, '\r', length) || std::memchr(begin, '\n', length))
            std::replace_if(begin, end, [](char c) { return c == '\r' || c == '\n'; }, ' ');
    }
    out += "\r\n";
    return true;
}

int CRawDataFile::WriteRecordLine(const CRawData* record, std::FILE* stream)
{
    std::string line;
    if (stream && WriteRecordLine(record, line))
        std::fwrite(line.data(), 1, line.size(), stream);
    return 0;
}

bool CRawDataFile::IsRecordLine(const char* line, std::size_t length)
{
    return line && IsRecordTag(line, length);
}

bool CRawDataFile::IsDepthStartMarkerLine(const char* line, std::size_t length)
{
    if (!line || length < 3 || TagCode(line) != TagCode("DPT"))
        return false;
    // Flags as this system writes them (eight hexadecimal digits) without a marker's bits: no
    // marker, whether the rest of the line reads or not (a reader of any other form that takes
    // this field takes the same number). Nearly every depth line is one.
    std::uint32_t flags = 0;
    if (length >= 13 && line[3] == ' ' && line[12] == ' ' &&
        bvscan::ReadEightHexDigits(line + 4, line + length, line + length, flags) &&
        (static_cast<WORD>(flags) & (kDepthStartMarkerLo | kDepthStartMarkerHi)) == 0)
        return false;
    // The readers need a NUL after the line, and read faster with room after it.
    std::string copy(line, length);
    copy.append(static_cast<std::size_t>(bvscan::kReadAhead), '\0');
    const std::unique_ptr<CRawData> record(ParseRecord(copy.data(), length, copy.data() + copy.size()));
    return record && (record->flags & (kDepthStartMarkerLo | kDepthStartMarkerHi)) != 0;
}

void CRawDataFile::AddDepthStartMarkers()
{
    double firstLo = 0.0, firstHi = 0.0;
    bool haveLo = false, haveHi = false, haveMarkerLo = false, haveMarkerHi = false;
    for (const CRawData* r : records) {
        if (r->type != RAWDATA_DEPTH || !(r->time > 0.0))
            continue;
        if (!haveLo && (r->flags & 0x1)) {
            firstLo = r->time;
            haveLo = true;
        }
        if (!haveHi && (r->flags & 0x2)) {
            firstHi = r->time;
            haveHi = true;
        }
        if (r->flags & kDepthStartMarkerLo)
            haveMarkerLo = true;
        if (r->flags & kDepthStartMarkerHi)
            haveMarkerHi = true;
        if (haveMarkerLo && haveMarkerHi)
            return;
    }
    if (!haveMarkerLo && haveLo) {
        auto* marker = new CRawDataDepth;
        marker->flags = kDepthStartMarkerLo;
        marker->time = firstLo;
        records.insert(records.begin(), marker);
    }
    if (!haveMarkerHi && haveHi) {
        auto* marker = new CRawDataDepth;
        marker->flags = kDepthStartMarkerHi;
        marker->time = firstHi;
        records.insert(records.begin(), marker);
    }
}

void CRawDataFile::AppendHeader(std::string& out, const QString& target)
{
    const CLocaleScope cLocale;
    out += "NAM ";
    AppendUtf8(out, name);
    out += "\r\nCMT ";
    AppendUtf8(out, comment);
    out += "\r\n";
    bvraw::AppendF(out, "MOD %d\r\n", target.contains(QLatin1String("Modified")) ? 1 : 0);
    bvraw::AppendF(out, "VIS %d\r\n", static_cast<int>(visible));
    out += "TZI ";
    AppendUtf8(out, timeZone);
    out += "\r\n";

    IRawDataFileHost* host = RawDataFileHost();
    CRawDataFileCoordSys map;
    if (host && host->GetMapCoordSys(map)) {
        CCalibrationSettings calibration;
        CRtkSettings rtk;
        host->GetSettings(calibration, rtk);
        // The file's own system where it has one: a recording keeps what it was recorded in.
        auto value = [this](std::uint8_t line, std::int32_t own, std::int32_t running) {
            return static_cast<long>((ownHeader & line) ? own : running);
        };
        bvraw::AppendF(out, "HUN %ld\r\n", value(OwnHorizontalUnit, horizontalUnit, map.horizontalUnit));
        bvraw::AppendF(out, "VUN %ld\r\n", value(OwnVerticalUnit, verticalUnit, map.verticalUnit));
        bvraw::AppendF(out, "PRJ %ld\r\n", value(OwnProjection, projection, map.projection));
        bvraw::AppendF(out, "DTM %ld\r\n", value(OwnDatum, datum, map.datum));
        bvraw::AppendF(out, "ELL %ld\r\n", value(OwnEllipsoid, ellipsoid, map.ellipsoid));
        bvraw::AppendF(out, "PRM %ld\r\n", value(OwnPrimeMeridian, primeMeridian, map.primeMeridian));
        if (geoidText.isEmpty()) {
            bvraw::AppendF(out, "GEO %ld \"", static_cast<long>(rtk.geoidModel));
            AppendUtf8(out, rtk.geoidFile);
            out += "\"\r\n";
        } else {
            out += "GEO ";
            AppendUtf8(out, geoidText);
            out += "\r\n";
        }
        const double antenna = antennaHeight == -9999.0 ? host->MetresToVerticalUnits(rtk.antennaHeight) : antennaHeight;
        bvraw::AppendF(out, "ANT %.3lf\r\n", antenna);
        const double offset = draft == -9999.0
            ? host->MetresToVerticalUnits(calibration.enableOffsetSounder ? calibration.offsetSounder : 0.0)
            : draft;
        bvraw::AppendF(out, "DFT %.3lf\r\n", offset);
        out += "VER ";
        AppendUtf8(out, version.isEmpty() ? QStringLiteral(BV_VERSION_SHORT) : version);
        out += "\r\nBLD ";
        AppendUtf8(out, build.isEmpty() ? QStringLiteral(BV_VERSION) : build);
        out += "\r\n";
    }
    if (ownHeader & OwnDevices) {
        // The devices the file was recorded with, not those running now.
        for (const std::string& line : deviceLines) {
            out += "DEV ";
            out += line;
            out += "\r\n";
        }
    } else if (host) {
        for (const CRawDataFileDevice& device : host->GetRunningDevices()) {
            bvraw::AppendF(out, "DEV %ld %ld \"", static_cast<long>(device.id), static_cast<long>(device.protocol));
            AppendUtf8(out, device.pluginName);
            out += "\" \"";
            AppendUtf8(out, WithoutSecrets(device.advancedOptions));
            out += "\"\r\n";
        }
    }
}

namespace {

// Writes every byte of the text and hands it to the system at once, so that a write that falls
// short (the disk filled up on the way) is seen here: false with the system's reason in why.
bool WriteWhole(std::FILE* file, const std::string& text, QString& why)
{
    if ((text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size()) && std::fflush(file) == 0)
        return true;
    why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

int CRawDataFile::Save(const QString* target)
{
    const QString where = target ? *target : path;
    m_saveError.clear();
    if (records.empty()) {
        m_saveError = QStringLiteral("there are no records");
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Survey] Raw data file [%s] has no records: not saved",
                  qUtf8Printable(where));
        return -1;
    }
    IRawDataFileHost* host = RawDataFileHost();
    CCalibrationSettings calibration;
    CRtkSettings rtk;
    if (!host || !host->GetSettings(calibration, rtk)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] No settings store: raw data file [%s] not saved",
                  qUtf8Printable(where));
        m_saveError = QStringLiteral("no settings store");
        return -1;
    }

    // The folder may have gone, or never been made (a project folder that was read-only when
    // the project was opened): it is made now, so a save that failed can succeed later.
    if (!where.isEmpty())
        QDir().mkpath(QFileInfo(where).absolutePath());
    // A new file beside the old one takes its place once it is whole on disk.
    CWholeFileStream file(where);
    if (!file.File()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Cannot create raw data file [%s]: %s",
                  qUtf8Printable(where), qUtf8Printable(file.Error()));
        m_saveError = file.Error();
        return -1;
    }

    name = OneLine(name).trimmed();
    comment = OneLine(comment).trimmed();

    // Written in blocks of about 1 MB; the block has room for the line that passes the mark.
    constexpr std::size_t kBlock = 1u << 20;
    std::string text;
    text.reserve(kBlock + (64u << 10));
    AppendHeader(text, where);
    AddDepthStartMarkers();

    bool ok = true;
    QString why;
    for (const CRawData* r : records) {
        WriteRecordLine(r, text);
        if (text.size() >= kBlock) {
            ok = WriteWhole(file.File(), text, why);
            text.clear();
            if (!ok)
                break;
        }
    }
    if (ok)
        ok = WriteWhole(file.File(), text, why);
    if (!ok) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Failed to write raw data file [%s]: %s",
                  qUtf8Printable(where), qUtf8Printable(why));
        file.Abandon();
        m_saveError = why;
        return -1;
    }
    if (!file.Finish()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Failed to save raw data file [%s]: %s",
                  qUtf8Printable(where), qUtf8Printable(file.Error()));
        m_saveError = file.Error();
        return -1;
    }
    modified = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool CRawDataFile::ParseHeaderLine(const char* line, std::size_t length)
{
    if (length < 4)
        return false;
    const char* value = nullptr;
    std::size_t valueLength = 0;
    ValueOf(line, length, value, valueLength);
    const std::string number(value, valueLength);   // NUL-terminated for the number readers
    auto keyIs = [line](const char* key) { return std::memcmp(line, key, 4) == 0; };

    if (keyIs("NAM ")) {
        name = QString::fromUtf8(value, static_cast<qsizetype>(valueLength)).trimmed();
        // A header starts here: its DEV lines that follow are the file's devices.
        deviceLines.clear();
        ownHeader |= OwnDevices;
        return true;
    }
    if (keyIs("DEV ")) {
        deviceLines.emplace_back(value, valueLength);
        ownHeader |= OwnDevices;
        return true;
    }
    {
        static const struct {
            const char* key;
            std::uint8_t line;
            std::int32_t CRawDataFile::*member;
        } systemLines[] = {
            {"HUN ", OwnHorizontalUnit, &CRawDataFile::horizontalUnit},
            {"VUN ", OwnVerticalUnit, &CRawDataFile::verticalUnit},
            {"PRJ ", OwnProjection, &CRawDataFile::projection},
            {"DTM ", OwnDatum, &CRawDataFile::datum},
            {"ELL ", OwnEllipsoid, &CRawDataFile::ellipsoid},
            {"PRM ", OwnPrimeMeridian, &CRawDataFile::primeMeridian},
        };
        for (const auto& l : systemLines) {
            if (!keyIs(l.key))
                continue;
            // An unreadable value is not the file's: the running program's is written instead.
            if (ReadHeaderInteger(number, this->*l.member))
                ownHeader |= l.line;
            return true;
        }
    }
    if (keyIs("CMT ")) {
        comment = QString::fromUtf8(value, static_cast<qsizetype>(valueLength)).trimmed();
        return true;
    }
    if (keyIs("VIS ")) {
        char* stop = nullptr;
        const long v = std::strtol(number.c_str(), &stop, 10);
        if (stop != number.c_str())
            visible = v != 0 ? 1 : 0;
        return true;
    }
    if (keyIs("TZI ")) {
        timeZone = DecodeText(value, valueLength);
        return true;
    }
    if (keyIs("GEO ")) {
        char* stop = nullptr;
        const long v = std::strtol(number.c_str(), &stop, 10);
        if (stop != number.c_str())
            geoidModel = static_cast<std::int32_t>(v);
        geoidText = DecodeText(value, valueLength);
        return true;
    }
    if (keyIs("ANT ") || keyIs("DFT ")) {
        char* stop = nullptr;
        const double v = StrToDoubleC(number.c_str(), &stop);
        if (stop != number.c_str())
            (keyIs("ANT ") ? antennaHeight : draft) = v;
        return true;
    }
    if (keyIs("VER ")) {
        version = DecodeText(value, valueLength);
        return true;
    }
    if (keyIs("BLD ")) {
        build = DecodeText(value, valueLength);
        return true;
    }
    return false;
}

CRawData* CRawDataFile::ParseLine(const char* line, std::size_t length)
{
    if (!line)
        return nullptr;
    // The readers need a NUL after the line, and read faster with room after it.
    std::string copy(line, length);
    copy.append(static_cast<std::size_t>(bvscan::kReadAhead), '\0');
    if (IsRecordTag(copy.data(), length))
        return ParseTimedRecord(copy.data(), length, copy.data() + copy.size());
    copy.resize(length);
    ParseHeaderLine(copy.data(), copy.size());
    return nullptr;
}

namespace {

// Reads the lines of a stream, each followed by a NUL in the buffer, with no limit but
// kMaxLineBytes on a line's length.
class CLineReader {
public:
    explicit CLineReader(std::FILE* stream) : m_stream(stream) { m_buffer.resize(kChunk + 1 + kAhead); }

    // The next line ended by LF (without the LF). False at the end of the data; 'partial' then
    // tells whether bytes without a final LF were left over. 'tooLong' is set for a line that
    // was skipped because it exceeded the limit (the call then returns an empty line).
    bool Next(const char*& line, std::size_t& length, bool& tooLong)
    {
        tooLong = false;
        for (;;) {
            if (m_begin < m_end) {
                char* lf = static_cast<char*>(std::memchr(m_buffer.data() + m_begin, '\n', m_end - m_begin));
                if (lf) {
                    const std::size_t at = static_cast<std::size_t>(lf - m_buffer.data());
                    *lf = '\0';
                    line = m_buffer.data() + m_begin;
                    length = at - m_begin;
                    m_begin = at + 1;
                    if (m_skipping) {
                        m_skipping = false;
                        tooLong = true;
                        length = 0;
                    }
                    return true;
                }
            }
            // No line feed in what is left: keep the partial line and read more.
            if (m_skipping || m_end - m_begin > kMaxLineBytes) {
                m_skipping = true;
                m_begin = m_end = 0;
            } else if (m_begin > 0) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
                m_end -= m_begin;
                m_begin = 0;
            }
            if (m_buffer.size() < m_end + kChunk + 1 + kAhead)
                m_buffer.resize(m_end + kChunk + 1 + kAhead);
            const std::size_t got = m_eof ? 0 : std::fread(m_buffer.data() + m_end, 1, kChunk, m_stream);
            m_total += got;
            if (got == 0) {
                m_eof = true;
                m_partial = m_end > m_begin || m_skipping;
                return false;
            }
            m_end += got;
        }
    }

    // The end of the bytes that may be read after a line: always bvscan::kReadAhead or more past
    // its end.
    const char* Readable() const { return m_buffer.data() + m_buffer.size(); }
    bool Partial() const { return m_partial; }
    std::uint64_t Total() const { return m_total; }
    bool Error() const { return std::ferror(m_stream) != 0; }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    static constexpr std::size_t kAhead = bvscan::kReadAhead;
    std::FILE* m_stream;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::uint64_t m_total = 0;
    bool m_eof = false;
    bool m_skipping = false;
    bool m_partial = false;
};

} // namespace

int CRawDataFile::LoadStream(std::FILE* stream, const QString& label)
{
    // From the size of a file: room in the list for a record in every 40 bytes (about the
    // shortest record line), so the list is not moved as it grows, and a first record block of
    // twice the file (the records take about 1.5 times the bytes of their lines). What is not
    // used of either is never touched and takes no memory. Beyond 64 million records the list
    // grows as it needs.
    struct stat status {};
    const bool sized = fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    const std::size_t fileBytes = sized ? static_cast<std::size_t>(status.st_size) : 0;
    records.reserve(records.size() + std::min<std::size_t>(fileBytes / 40, 1u << 26));
    CRecordArena arena(2 * fileBytes);
    CLineReader reader(stream);
    const char* line = nullptr;
    std::size_t length = 0;
    bool tooLong = false;
    std::uint64_t lineNumber = 0;
    std::uint64_t bad = 0;
    auto report = [&](const char* what, const char* text, std::size_t textLength) {
        ++bad;
        if (bad <= kLoggedBadLines)
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Survey] Raw data file [%s] line %llu %s: %s",
                      qUtf8Printable(label), static_cast<unsigned long long>(lineNumber), what,
                      Printable(text, textLength).constData());
    };
    while (reader.Next(line, length, tooLong)) {
        ++lineNumber;
        if (tooLong) {
            report("is too long and was skipped", "", 0);
            continue;
        }
        if (IsRecordTag(line, length)) {
            if (CRawData* r = ParseTimedRecord(line, length, reader.Readable()))
                records.push_back(r);
            else
                report("cannot be read", line, length);
        } else if (std::all_of(line, line + length, IsSpace)) {
            continue;
        } else if (!ParseHeaderLine(line, length) && !IsIgnoredTag(line, length)) {
            report("is not a raw data line", line, length);
        }
    }
    if (reader.Partial()) {
        ++lineNumber;
        report("is incomplete (no line end) and was not read", "", 0);
    }
    if (reader.Error())
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Read error in raw data file [%s]",
                  qUtf8Printable(label));
    if (bad > kLoggedBadLines)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Survey] Raw data file [%s]: %llu lines could not be read",
                  qUtf8Printable(label), static_cast<unsigned long long>(bad));
    if (reader.Total() == 0)
        return -1;
    const auto byTime = [](const CRawData* a, const CRawData* b) { return a->time < b->time; };
    if (!std::is_sorted(records.begin(), records.end(), byTime))
        std::stable_sort(records.begin(), records.end(), byTime);
    modified = 0;
    return 0;
}

int CRawDataFile::Load(const QString* source)
{
    ClearRecords(true);
    if (source)
        path = *source;
    std::FILE* stream = path.isEmpty() ? nullptr : std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!stream) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Cannot open raw data file [%s]: %s",
                  qUtf8Printable(path), std::strerror(errno));
        return -1;
    }
    const int result = LoadStream(stream, path);
    std::fclose(stream);
    if (result != 0) {
        modified = 1;
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Raw data file [%s] is empty", qUtf8Printable(path));
    }
    return result;
}
