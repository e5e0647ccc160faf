/*
 * Converts between text and the values the program works with: numbers, positions, times, sentence
 * checksums, option lists, colours and log lines. The number readers and writers go through the C
 * locale or the locale-free charconv functions, so a decimal comma in the user's locale does not
 * change what is written or accepted. Coordinate text passes through one strict reader that cuts
 * it into parts and hands each part to the plain field reader, and the simpler parse functions
 * turn a refusal into 0. The fast number paths handle the common cases with exact arithmetic and
 * leave the rest to the full library conversions. State is confined to one shared locale object,
 * created on first use, and the temporary locale switch of the calling thread.
 */
#include "foundation/HelperText.h"
#include "foundation/FieldNumbers.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <vector>

#include "platform/Clock.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The C locale for every number written or read here, independent of the process locale.

locale_t CLocale()
{
    // Created once on first use and kept until the process ends; the language makes this
    // initialisation thread-safe. newlocale returns null on failure, which is why the users of
    // this function test the result and fall back to the process locale.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for the lifetime of the object.
class CNumericLocaleScope {
public:
    // uselocale affects the calling thread only and returns the locale that was active before, so
    // scopes can be nested and other threads keep theirs. Without a C locale nothing is switched
    // and m_previous stays null, which tells the destructor that there is nothing to restore.
    CNumericLocaleScope() : m_previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CNumericLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the previous locale a second time, possibly in the middle of another
    // scope.
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// Declared separately to carry the attribute that lets the compiler check the arguments against
// the format: the format is parameter 3, its values start at 4.
int FormatC(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatC(char* buffer, std::size_t size, const char* format, ...)
{
    CNumericLocaleScope scope;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // After a formatting error the buffer content is not defined, so it is made an empty string
    // and the length reported as 0.
    if (n < 0) {
        if (size)
            buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text would need, which can exceed the buffer. The
    // result is limited to what was stored, so callers can use it as an index into the buffer;
    // size has to be at least 1.
    return std::min(n, static_cast<int>(size) - 1);
}

long StrToLong(const char* text, char** end, int base)
{
    return CLocale() ? strtol_l(text, end, base, CLocale()) : std::strtol(text, end, base);
}

// Puts Latin-1 text into a string, reusing its buffer when it has room.
void AssignLatin1(QString& out, const char* text, int length)
{
    // resize keeps the allocated capacity, so a caller that formats repeatedly into the same
    // string avoids new allocations. In Latin-1 the byte is the code point; the cast to unsigned
    // char keeps bytes from 0x80 up, such as the degree sign 0xB0, from being sign-extended.
    out.resize(length);
    QChar* d = out.data();
    for (int i = 0; i < length; ++i)
        d[i] = QChar(static_cast<unsigned char>(text[i]));
}

// Exponent letters are not in the set, so text filtered with it loses them.
bool IsNumericChar(unsigned c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

// Reads the longest number at the start of text and ignores what follows. Text without a number
// gives 0 with *end equal to text, so a caller that must tell this from a real 0 has to pass end.
double StrToDoubleC(const char* text, char** end)
{
    return CLocale() ? strtod_l(text, end, CLocale()) : std::strtod(text, end);
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True when the eight bytes at p are all decimal digits.
bool AreEightDigits(const char* p)
{
    // Copied rather than read through a cast pointer, because p can have any alignment.
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // A digit is 0x30 to 0x39: its high half is 3 and stays 3 after adding 6. '9' becomes 0x3F and
    // passes, ':' (0x3A) becomes 0x40 and fails. Each byte is tested alike, so byte order does not
    // matter here; a carry out of a byte needs one of 0xFA or more, which fails by itself.
    return (((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4))
            == 0x3333333333333333ull);
}

// The value of eight decimal digits at p (checked with AreEightDigits), by pairs, fours and eights.
std::uint32_t EightDigitsValue(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // The steps below need the first character in the lowest byte, which is how a little-endian
    // machine loads it.
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    v -= 0x3030303030303030ull;
    // Puts the value of each digit pair into every second byte. For "12345678" bytes 0, 2, 4 and 6
    // then hold 12, 34, 56 and 78; the bytes between hold leftovers that the masks below remove.
    v = (v * 10) + (v >> 8);
    // The upper 32 bits collect the weighted pairs: the first product gives 12 * 1000000 + 56 *
    // 100, the second 34 * 10000 + 78, together 12345678. One shift then drops the lower half.
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)))
         + (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))))
        >> 32;
    return static_cast<std::uint32_t>(v);
}

// "00" "01" ... "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

} // namespace

// Returns the position after the last character and writes no terminating zero. The caller
// provides room for kFixedTextMax characters, since the fast path copies fixed blocks that reach
// past the visible text.
char* FormatFixedC(char* out, double value, int decimals)
{
    // Keeps the index inside the table of powers and the digit count within the local buffer.
    decimals = std::clamp(decimals, 0, 17);
    // The usual case: the value scaled by 10^decimals stays below 2^52, so the scaled product is
    // off the exact one by at most half a unit in its last place. Unless its fraction is that
    // close to one half, the integer it rounds to is the one the exact value rounds to.
    const double magnitude = std::fabs(value);
    // Not-a-number fails the comparison that follows and infinity exceeds the limit, so both reach
    // the exact conversion at the end.
    const double scaled = magnitude * kExactPow10[decimals];
    if (scaled < 4503599627370496.0) {
        const double whole = static_cast<double>(static_cast<std::uint64_t>(scaled));   // floor
        const double fraction = scaled - whole;
        // The scaling error is at most scaled * 2^-53, so this margin is four times as wide. 2.675
        // with 2 decimals shows the need: the product lands at or next to 267.5, but the stored
        // value is slightly below 2.675, so the exact conversion has to decide and gives 2.67.
        if (std::fabs(fraction - 0.5) > scaled * 0x1p-51) {
            std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            // The sign bit is tested instead of value < 0, so that negative zero keeps its minus
            // as it does with printf.
            if (std::signbit(value))
                *out++ = '-';
            // The digits of the scaled integer, two at a time from the right, with zeros in front
            // up to one whole digit; the point goes in front of the last `decimals`. At most 18
            // digits: they are copied 24 bytes at a time (out has room for far more), from a
            // buffer that has 24 bytes after them.
            char digits[48];
            char* const end = digits + 24;
            std::memset(end, '0', 24);
            char* p = end;
            while (n >= 100) {
                const auto pair = static_cast<unsigned>(n % 100);
                n /= 100;
                p -= 2;
                std::memcpy(p, kDigitPairs + 2 * pair, 2);
            }
            if (n >= 10) {
                p -= 2;
                std::memcpy(p, kDigitPairs + 2 * n, 2);
            }
            else {
                *--p = static_cast<char>('0' + n);
            }
            // Ensures one digit before the point. 0.004 with 3 decimals has n = 4, and the single
            // "4" is padded to "0004"; wholeDigits is then 1 and the text becomes 0.004. With
            // 3.14159 and 2 decimals the digits "314" need no padding.
            while (end - p <= decimals)
                *--p = '0';
            const std::ptrdiff_t wholeDigits = (end - p) - decimals;
            std::memcpy(out, p, 24);
            out += wholeDigits;
            if (decimals > 0) {
                *out = '.';
                std::memcpy(out + 1, p + wholeDigits, 24);
                out += 1 + decimals;
            }
            return out;
        }
    }
    // Large values, ties and values next to them, nan and inf: the exact conversion (which
    // rounds a tie to even as printf does).
    const auto r = std::to_chars(out, out + kFixedTextMax - 1, value, std::chars_format::fixed, decimals);
    // If the conversion fails, the unmoved start is returned, which callers see as a text of
    // length zero.
    return r.ec == std::errc() ? r.ptr : out;
}

namespace {

// The reader of ParsePlainDecimal for bytes and for UTF-16 units; runs of eight digits are taken
// at once in bytes.
template <class Char>
bool ParsePlainDecimalUnits(const Char*& p, const Char* end, double& value)
{
    // Works on a copy of the position: p and value change only on success, so after a refusal the
    // caller can hand the same text to a full reader.
    const Char* s = p;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) {
        negative = *s == '-';
        ++s;
    }
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    const Char* first = s;
    if constexpr (sizeof(Char) == 1) {
        while (end - s >= 8 && AreEightDigits(s)) {
            // Nineteen decimal digits are the most that surely fit 64 bits. Leading zeros count
            // too, and digits runs on through the fraction, so the limit holds for both parts
            // together.
            if ((digits += 8) > 19)
                return false;
            mantissa = mantissa * 100000000u + EightDigitsValue(s);
            s += 8;
        }
    }
    // Characters below '0' wrap to large unsigned values, so one comparison tests both ends of the
    // digit range.
    while (s < end && static_cast<unsigned>(*s - '0') < 10) {
        if (++digits > 19)
            return false;
        mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
        ++s;
    }
    bool any = s > first;
    if (s < end && *s == '.') {
        ++s;
        const Char* fractionStart = s;
        if constexpr (sizeof(Char) == 1) {
            while (end - s >= 8 && AreEightDigits(s)) {
                if ((digits += 8) > 19)
                    return false;
                mantissa = mantissa * 100000000u + EightDigitsValue(s);
                decimals += 8;
                s += 8;
            }
        }
        while (s < end && static_cast<unsigned>(*s - '0') < 10) {
            if (++digits > 19)
                return false;
            mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
            ++decimals;
            ++s;
        }
        // A digit on either side of the point is enough: "5." and ".5" are read, a lone "." or a
        // bare sign is refused.
        any = any || s > fractionStart;
    }
    // Integers up to 2^53 are exact in a double, and so are the tabulated powers up to 10^22; the
    // division below relies on both.
    if (!any || decimals > 22 || mantissa > (std::uint64_t(1) << 53))
        return false;
    // An exponent or a hexadecimal prefix ("0x") belongs to the full readers.
    if (s < end && (*s == 'e' || *s == 'E' || *s == 'x' || *s == 'X'))
        return false;
    // Both operands are exact, so the one rounding of the division gives the nearest double.
    const double v = static_cast<double>(mantissa) / kExactPow10[decimals];
    value = negative ? -v : v;
    // The position moves to the first character that was not used. Trailing text is no error here;
    // the caller decides whether it may follow.
    p = s;
    return true;
}

} // namespace

bool ParsePlainDecimal(const char*& p, const char* end, double& value)
{
    return ParsePlainDecimalUnits(p, end, value);
}

bool ParsePlainDecimal(const char16_t*& p, const char16_t* end, double& value)
{
    return ParsePlainDecimalUnits(p, end, value);
}

// ---------------------------------------------------------------------------------------------
// Time and dates

double GetTimeSeconds()
{
    return static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
}

std::int64_t GetUnixTime()
{
    const std::int64_t ms = bvplatform::UtcNowMilliseconds();
    // Integer division truncates toward zero, so times before 1970 are rounded down by hand: -1500
    // ms gives -(2499 / 1000) = -2, not -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

namespace {

// Converts to the conventions of std::tm, where months count from 0 and years from 1900. The
// daylight saving flag stays 0, which suits UTC; local time has to set it.
std::tm CalendarFields(int day, int month, int year, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

// Fields outside their range are carried over by timegm, so 32 January becomes 1 February. The
// result -1 also stands for the last second of 1969, so it is not by itself proof of a failure.
std::int64_t MakeUtcTime(int day, int month, int year, int hour, int minute, int second)
{
    std::tm t = CalendarFields(day, month, year, hour, minute, second);
    return static_cast<std::int64_t>(timegm(&t));   // -1 when the date cannot be represented
}

// Uses the time zone of the process, so the same arguments can give different results on
// differently configured machines. As with the UTC variant, fields out of range carry over and -1
// reports a failure.
std::int64_t MakeLocalTime(int day, int month, int year, int hour, int minute, int second)
{
    std::tm t = CalendarFields(day, month, year, hour, minute, second);
    t.tm_isdst = -1;   // daylight saving time of the given date
    return static_cast<std::int64_t>(std::mktime(&t));
}

// The milliseconds of the structure are dropped. A null pointer gives 0, which is also the value
// of 1 January 1970 00:00:00.
std::int64_t SystemTimeToUnixTime(const SYSTEMTIME* time)
{
    if (!time)
        return 0;
    return MakeUtcTime(time->wDay, time->wMonth, time->wYear, time->wHour, time->wMinute, time->wSecond);
}

void UnixTimeToSystemTime(double time, SYSTEMTIME* out, WORD* dayOfYear)
{
    if (!out)
        return;
    // A time that cannot be converted to an integer second count is replaced by 0, so the output
    // is then the start of 1970.
    if (!std::isfinite(time) || std::fabs(time) > 1e15)
        time = 0.0;
    // floor instead of truncation keeps the fraction in 0 up to 1 for negative times too: -0.25
    // becomes second -1 plus 750 ms.
    double seconds = std::floor(time);
    // Time stamps hold whole milliseconds as binary fractions, which may lie a hair below the
    // millisecond (…123 stored as …122.9999); that hair is the double's precision, not time.
    const double tolerance = 0.0005 + std::fabs(time) * 1.2e-13;
    // A fraction of 0.122999999 gives 122.999999, and the tolerance lifts it over 123 before floor
    // cuts it. The tolerance grows with the size of the time because the spacing of doubles does.
    int ms = static_cast<int>(std::floor((time - seconds) * 1000.0 + tolerance));
    // The tolerance can push the last fraction of a second to 1000. 12.9999997 gives 1000.0002,
    // which becomes second 13 with 0 ms.
    if (ms >= 1000) {
        ms -= 1000;
        seconds += 1.0;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm t{};
    // On failure neither output is touched, so callers that need a defined result initialise them
    // first.
    if (!gmtime_r(&whole, &t))
        return;
    out->wYear = static_cast<WORD>(t.tm_year + 1900);
    out->wMonth = static_cast<WORD>(t.tm_mon + 1);
    out->wDayOfWeek = 0;
    out->wDay = static_cast<WORD>(t.tm_mday);
    out->wHour = static_cast<WORD>(t.tm_hour);
    out->wMinute = static_cast<WORD>(t.tm_min);
    out->wSecond = static_cast<WORD>(t.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ms);
    // tm_yday counts from 0; the result counts from 1, so 1 January is day 1.
    if (dayOfYear)
        *dayOfYear = static_cast<WORD>(t.tm_yday + 1);
}

// ---------------------------------------------------------------------------------------------
// Numbers

int RoundToInt(double x)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. Comparing the fraction with 0.5 avoids the
    // rounding of x + 0.5, which would turn 0.49999999999999994 into 1. Values beyond the int
    // range, infinities included, end at the nearest limit, because converting them directly is
    // undefined.
    if (std::isnan(x))
        return 0;
    double r = std::floor(x);
    if (x - r >= 0.5)
        r += 1.0;
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

double RoundToDecimals(double x, int decimals)
{
    // Halves go toward positive infinity, so -1.25 with 1 decimal gives -1.2. A negative decimals
    // rounds in front of the point: 1234 with -2 gives 1200.
    const double scale = std::pow(10.0, decimals);
    return std::floor(x * scale + 0.5) / scale;
}

double RoundUpIfNearInteger(double x)
{
    // The negated comparison lets not-a-number pass through together with the negative values.
    // Otherwise 2.95 becomes 3 while 2.85 stays as it is.
    if (!(x >= 0.0))
        return x;
    const double whole = std::floor(x);
    return (x - whole >= 0.9) ? whole + 1.0 : x;
}

double RoundUpToStep(double x, int divisions)
{
    static constexpr double kDecades[] = {0.1, 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    // 0 reports an input outside 0.1 to 1e14, not-a-number or an unusable number of divisions; a
    // valid call gives a value above 0.
    if (divisions < 1 || !(x >= 0.1) || x > 1e14)
        return 0.0;
    for (int p = 0; p <= 14; ++p) {
        // Both ends belong to the decade and the lower one is found first, so 10 is treated in 1
        // to 10.
        if (x >= kDecades[p] && x <= kDecades[p + 1]) {
            // The step is a fraction of the decade's upper end. For x = 23 and 10 divisions the
            // decade is 10 to 100, the step 10 and the result 30. Counting starts at 0, so the
            // number of rounds grows with divisions.
            const double step = kDecades[p + 1] / divisions;
            double value = 0.0;
            while (value < x)
                value += step;
            return value;
        }
    }
    return 0.0;
}

void FormatDouble(QString& out, double x, int decimals, int trim)
{
    decimals = std::clamp(decimals, 0, 14);
    // The largest double has 309 digits before the point; with sign, point and 14 decimals it
    // still fits.
    char buffer[400];
    int n = FormatC(buffer, sizeof buffer, "%.*f", decimals, x);
    // Zeros are cut only when there is a point, otherwise 100 without decimals would shrink to 1.
    // 12.500 becomes 12.5, and 3.000 loses its point as well and becomes 3.
    if (trim && std::memchr(buffer, '.', static_cast<std::size_t>(n))) {
        while (n > 0 && buffer[n - 1] == '0')
            --n;
        if (n > 0 && buffer[n - 1] == '.')
            --n;
    }
    AssignLatin1(out, buffer, n);
}

QString FormatDouble(double x, int decimals, int trim)
{
    QString out;
    FormatDouble(out, x, decimals, trim);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Latitude, longitude and NMEA values

namespace {

// Formats with the hemisphere letter; longitudes take three degree digits, latitudes two.
void FormatAngle(double value, int style, QString& out, char positive, char negative, bool longitude)
{
    // An unknown style leaves out as it was; it is not cleared.
    if (style < LATLON_DEGREES || style > LATLON_SECONDS)
        return;
    const char letter = value < 0.0 ? negative : positive;
    const double a = std::fabs(value);
    char buffer[400];
    int n = 0;
    if (style == LATLON_DEGREES) {
        // The width counts the point and the 8 decimals, which leaves three digits for the degrees
        // of a longitude and two for a latitude, filled with zeros.
        n = FormatC(buffer, sizeof buffer, longitude ? "%c %012.08f" : "%c %011.08f", letter, a);
    } else if (!(a < 1e9)) {
        // Not a position (not a number, or beyond what a count of the last digit holds).
        n = FormatC(buffer, sizeof buffer, "%c %f", letter, a);
    } else if (style == LATLON_MINUTES) {
        // The angle in hundred-thousandths of a minute, rounded once: the minutes carry into the
        // degrees exactly where the printed digits would read 60.00000.
        constexpr long long kPerDegree = 60LL * 100000LL;
        // Working in whole units keeps a printed 60 out of the minutes. 52.5 degrees give
        // 315000000 units: 52 degrees and a rest of 3000000, which is 30 minutes and 00000.
        const long long total = std::llround(a * static_cast<double>(kPerDegree));
        const long long rest = total % kPerDegree;
        // 0xB0 is the degree sign in Latin-1, the encoding AssignLatin1 expects. The percent sign
        // right after it also ends the hexadecimal escape; a digit in that place would be read as
        // part of it.
        n = FormatC(buffer, sizeof buffer, longitude ? "%c %03lld\xB0%02lld.%05lld'" : "%c %02lld\xB0%02lld.%05lld'",
                    letter, total / kPerDegree, rest / 100000LL, rest % 100000LL);
    } else {
        // The same in ten-thousandths of a second: 59.99994" stays, 59.99995" prints as the next
        // minute (and the next degree after 59').
        constexpr long long kPerMinute = 60LL * 10000LL;
        constexpr long long kPerDegree = 60LL * kPerMinute;
        // 5.51 degrees are 198360000 units: 5 degrees, then a rest of 18360000 that holds 30
        // minutes of 600000 units and 360000 more, printed as 36.0000 seconds.
        const long long total = std::llround(a * static_cast<double>(kPerDegree));
        const long long rest = total % kPerDegree;
        const long long seconds = rest % kPerMinute;
        n = FormatC(buffer, sizeof buffer,
                    longitude ? "%c %03lld\xB0%02lld'%02lld.%04lld\"" : "%c %02lld\xB0%02lld'%02lld.%04lld\"",
                    letter, total / kPerDegree, rest / kPerMinute, seconds / 10000LL, seconds % 10000LL);
    }
    AssignLatin1(out, buffer, n);
}

} // namespace

void FormatLatitude(double value, int style, QString& out)
{
    FormatAngle(value, style, out, 'N', 'S', false);
}

void FormatLongitude(double value, int style, QString& out)
{
    FormatAngle(value, style, out, 'E', 'W', true);
}

double ParseLatitude(const QString& text, int style)
{
    double value = 0.0;
    // Text that is refused gives 0, which cannot be told from a position on the equator. Callers
    // that need the difference or the reason use ReadAngleText.
    return ReadAngleText(text, style, false, value) ? value : 0.0;
}

double ParseLongitude(const QString& text, int style)
{
    double value = 0.0;
    return ReadAngleText(text, style, true, value) ? value : 0.0;
}

namespace {

bool IsAngleSeparator(char16_t c)
{
    // Blanks, the degree sign (and the ordinal sign typed for it), minute and second signs as
    // apostrophe, quote and prime, and ':'.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xB0 || c == 0xBA || c == u'\'' || c == u'"'
        || c == 0x2032 || c == 0x2033 || c == u':';
}

bool IsAngleDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// Returns false so that the reader can store the reason and leave in one statement; why is
// optional.
bool AngleRefused(QString* why, const char* reason)
{
    if (why)
        *why = QString::fromLatin1(reason);
    return false;
}

} // namespace

// Cuts the text into at most three parts plus an optional sign and hemisphere letter, checks them,
// and combines them at the end. out is written only on success. "52 30 36 N", "N52:30:36" and
// "-52.51" are all accepted forms, provided the style allows their number of parts.
bool ReadAngleText(QStringView text, int style, bool longitude, double& out, QString* why)
{
    const char16_t positive = longitude ? u'E' : u'N';
    const char16_t negative = longitude ? u'W' : u'S';
    if (style < LATLON_DEGREES || style > LATLON_SECONDS) {
        // Grid coordinates: one plain number.
        const QByteArray plain = text.trimmed().toLatin1();
        double value = 0.0;
        if (!ReadFieldNumber(std::string_view(plain.constData(), static_cast<std::size_t>(plain.size())), value))
            return AngleRefused(why, "no number");
        out = value;
        return true;
    }
    // A field that is a plain number as a whole is that many degrees, an exponent included
    // ("4.5e0", "5.21e+01" as numpy and others write numbers); "4.5E" is no number but 4.5 east.
    {
        const QByteArray plain = text.trimmed().toLatin1();
        double value = 0.0;
        if (ReadFieldNumber(std::string_view(plain.constData(), static_cast<std::size_t>(plain.size())), value)) {
            // Written as a negated comparison so that a value that does not compare is refused as
            // well.
            if (!(std::fabs(value) <= (longitude ? 180.0 : 90.0)))
                return AngleRefused(why, longitude ? "beyond 180 degrees" : "beyond 90 degrees");
            out = value;
            return true;
        }
    }
    const qsizetype n = text.size();
    // The parts as they stand in the text, then the letter and the sign.
    std::string parts[4];
    int count = 0;
    char16_t letter = 0;
    bool minus = false, signSeen = false, letterAfter = false;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (IsAngleSeparator(c)) {
            ++i;
            continue;
        }
        // Letters are compared in upper case. The letters of the other axis are not recognised: an
        // E in a latitude ends at the refusal of unknown characters.
        const char16_t upper = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
        if (upper == positive || upper == negative) {
            // One letter, before the first part (and before a sign) or after the last.
            if (letter)
                return AngleRefused(why, "more than one hemisphere letter");
            if (signSeen && count == 0)
                return AngleRefused(why, "a sign that is not before the degrees");
            letter = upper;
            // A letter in front lets the parts follow; a letter after a part closes the text, so
            // "52 N 30" is refused while trailing separators are still skipped.
            letterAfter = count > 0;
            ++i;
            continue;
        }
        if (letterAfter)
            return AngleRefused(why, "more after the hemisphere letter");
        if (c == u'+' || c == u'-') {
            // A sign stands before the degrees only, right before their digits.
            if (count > 0 || signSeen || i + 1 >= n || !IsAngleDigit(text.at(i + 1).unicode()))
                return AngleRefused(why, "a sign that is not before the degrees");
            signSeen = true;
            minus = c == u'-';
            ++i;
            continue;
        }
        if (!IsAngleDigit(c))
            return AngleRefused(why, "a character that is no part of an angle");
        // Checked before the part is stored, which keeps count within the three entries of value
        // later.
        if (count == 3)
            return AngleRefused(why, "more parts than degrees, minutes and seconds");
        std::string& part = parts[count++];
        while (i < n && IsAngleDigit(text.at(i).unicode()))
            part += static_cast<char>(text.at(i++).unicode());
        // A part may end at a separator, at the hemisphere letter as in "52N", or at the end. A
        // sign is let through here because the main loop refuses it with a more fitting reason.
        if (i < n && !IsAngleSeparator(text.at(i).unicode()) && text.at(i).unicode() != u'+'
            && text.at(i).unicode() != u'-') {
            const char16_t next = text.at(i).unicode();
            const char16_t nextUpper = (next >= u'a' && next <= u'z') ? static_cast<char16_t>(next - 0x20) : next;
            if (nextUpper != positive && nextUpper != negative)
                return AngleRefused(why, "a character that is no part of an angle");
        }
    }
    if (count == 0)
        return AngleRefused(why, "no angle");
    // Latitudes in style 2 take the minutes as two digits at most: "3036" is 30 minutes 36 seconds.
    if (!longitude && style == LATLON_SECONDS && count == 2 && parts[1].size() > 2
        && parts[1].find('.') == std::string::npos) {
        // With "52 3036" the second part is split into "30" and "36", and the range checks below
        // then treat them like separately typed parts. An odd length works too: "303" becomes 30
        // and 3.
        parts[2] = parts[1].substr(2);
        parts[1].resize(2);
        count = 3;
    }
    // The style number plus one is the highest number of parts. Fewer are accepted, so degrees and
    // minutes alone are valid in the seconds style.
    if (count > style + 1)
        return AngleRefused(why, "more parts than the coordinate format has");
    double value[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k) {
        const std::string& part = parts[k];
        if (part.find('.') != part.rfind('.') || part == ".")
            return AngleRefused(why, "a part that is no number");
        // Only the last part may have a fraction: "52 30.5" is clear, "52.5 30" is not.
        if (k + 1 < count && part.find('.') != std::string::npos)
            return AngleRefused(why, "a fraction in a part that another follows");
        if (!ReadFieldNumber(part, value[k], false))
            return AngleRefused(why, "a part that is no number");
    }
    // Missing parts are 0 and pass. The degrees have no check of their own here, since the limit
    // on the sum covers them.
    if (!(value[1] < 60.0))
        return AngleRefused(why, "minutes of 60 or more");
    if (!(value[2] < 60.0))
        return AngleRefused(why, "seconds of 60 or more");
    // A minus with S or W is accepted and means the same as either alone; the value is negated
    // once, not twice.
    if (minus && letter == positive)
        return AngleRefused(why, "a minus sign with the hemisphere letter N or E");
    // 52, 30 and 36 give 52 + 0.5 + 0.01 = 52.51. The limit applies to the sum, so 90 degrees and
    // 1 second is refused for a latitude.
    const double magnitude = value[0] + value[1] / 60.0 + value[2] / 3600.0;
    if (!(magnitude <= (longitude ? 180.0 : 90.0)))
        return AngleRefused(why, longitude ? "beyond 180 degrees" : "beyond 90 degrees");
    out = (minus || letter == negative) ? -magnitude : magnitude;
    return true;
}

// Replaces the given decimal character by a point and leaves the checking to ReadFieldNumber, so
// "3,75" with a comma gives 3.75. Surrounding blanks are allowed here, unlike in the field reader
// itself.
bool ReadLocaleNumber(std::string_view field, char decimal, double& out)
{
    field = TrimBlanks(field);
    if (decimal == '.' || decimal == 0)
        return ReadFieldNumber(field, out);
    char stack[64];
    std::string heap;
    char* text = stack;
    // Short fields are converted on the stack; only longer ones need an allocation.
    if (field.size() > sizeof stack) {
        heap.resize(field.size());
        text = heap.data();
    }
    for (std::size_t k = 0; k < field.size(); ++k) {
        const char c = field[k];
        // With another decimal character a point could only be a grouping mark, and reading
        // "1.234" as a fraction would be wrong by a factor of 1000. A repeated decimal character
        // becomes a second point, which the field reader refuses.
        if (c == '.')
            return false;
        text[k] = c == decimal ? '.' : c;
    }
    return ReadFieldNumber(std::string_view(text, field.size()), out);
}

double DegreesToNmea(double degrees)
{
    // The sign is dropped because NMEA carries the hemisphere in a separate field. 52.51 gives 52
    // * 100 + 30.6 = 5230.6.
    const double a = std::fabs(degrees);
    const double d = std::floor(a);
    return d * 100.0 + (a - d) * 60.0;
}

double NmeaToDegrees(double nmea)
{
    // Splitting the magnitude keeps floor from moving negative values to the next degree: -5230.6
    // is taken apart as 52 and 30.6 and returned as -52.51.
    const double a = std::fabs(nmea);
    const double d = std::floor(a / 100.0);
    const double m = a - 100.0 * d;
    const double result = d + m / 60.0;
    return nmea < 0.0 ? -result : result;
}

// The whole field has to be the number: blanks, units or other trailing characters are refused,
// and out is then unchanged. from_chars does not depend on the locale, so the decimal sign is a
// point.
bool ReadFieldNumber(std::string_view field, double& out, bool signAllowed)
{
    std::string_view v = field;
    const bool sign = !v.empty() && (v.front() == '+' || v.front() == '-');
    if (sign && !signAllowed)
        return false;
    // from_chars takes a minus only; a plus is a sign as well.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    // After a plus was removed, a minus in front means "+-5", which from_chars alone would read as
    // -5.
    if (v.empty() || (v.size() < field.size() && v.front() == '-'))
        return false;
    double value = 0.0;
    const auto result = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", so the value has to be finite. Numbers too large for
    // a double come back with an error code.
    if (result.ec != std::errc() || result.ptr != v.data() + v.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Follows the sign rules of ReadFieldNumber, in base 10. "12.0" is refused because reading stops
// at the point, and so is a number that does not fit a long; leading zeros do no harm.
bool ReadFieldInteger(std::string_view field, long& out, bool signAllowed)
{
    std::string_view v = field;
    const bool sign = !v.empty() && (v.front() == '+' || v.front() == '-');
    if (sign && !signAllowed)
        return false;
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty() || (v.size() < field.size() && v.front() == '-'))
        return false;
    long value = 0;
    const auto result = std::from_chars(v.data(), v.data() + v.size(), value, 10);
    if (result.ec != std::errc() || result.ptr != v.data() + v.size())
        return false;
    out = value;
    return true;
}

// Returns a view into the caller's characters, valid only as long as they are. Line ends are not
// removed.
std::string_view TrimBlanks(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
        field.remove_suffix(1);
    return field;
}

bool ReadNmeaDegrees(std::string_view field, double maxDegrees, double& out)
{
    // Digits and at most one point, with a digit before it: "5230.000", "415.5", "30".
    std::size_t points = 0;
    for (const char c : field) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    if (field.empty() || points > 1 || field.front() == '.')
        return false;
    double value = 0.0;
    if (!ReadFieldNumber(field, value, false))
        return false;
    // The last two digits before the point and the fraction are minutes: "5230.6" gives 52 and
    // 30.6. A short field such as "30" is 0 degrees and 30 minutes, that is 0.5.
    const double degrees = std::floor(value / 100.0);
    const double minutes = value - 100.0 * degrees;
    // Refuses "5260", which would otherwise pass silently as 53 degrees.
    if (!(minutes < 60.0))
        return false;
    const double result = degrees + minutes / 60.0;
    // The limit includes the minutes: with 90 as the maximum "9000" is accepted and "9000.1" is
    // not. The hemisphere is left to the caller.
    if (!(result <= maxDegrees))
        return false;
    out = result;
    return true;
}

namespace {

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";

} // namespace

namespace {

// The checksum test over any sequence of bytes; byteAt(i) gives the i-th byte.
template <typename Getter>
bool VerifyChecksum(std::size_t length, Getter byteAt)
{
    // Line ends are not part of the sentence; without this the star would not be found three
    // places from the end.
    while (length > 0 && (byteAt(length - 1) == '\r' || byteAt(length - 1) == '\n'))
        --length;
    // Must come before the test for the star, whose index would wrap below zero for a very short
    // sentence.
    if (length < 6)
        return false;
    // A sentence without a checksum counts as valid: there is nothing to compare. Callers that
    // require a checksum have to look for the star themselves.
    if (byteAt(length - 3) != '*')
        return true;
    const int high = HexDigit(byteAt(length - 2));
    const int low = HexDigit(byteAt(length - 1));
    if (high < 0 || low < 0)
        return false;
    unsigned char sum = 0;
    // Leaves out the start character and the star with its two digits. For "$AB*03" the sum is
    // 0x41 ^ 0x42 = 0x03, which matches.
    for (std::size_t i = 1; i < length - 3; ++i)
        sum ^= byteAt(i);
    return sum == ((high << 4) | low);
}

} // namespace

bool VerifySentenceChecksum(const char* sentence, std::size_t length)
{
    if (!sentence)
        return false;
    return VerifyChecksum(length, [sentence](std::size_t i) { return static_cast<unsigned char>(sentence[i]); });
}

bool VerifySentenceChecksum(const char* sentence)
{
    return sentence ? VerifySentenceChecksum(sentence, std::strlen(sentence)) : false;
}

bool VerifySentenceChecksum(std::string_view sentence)
{
    // A default-constructed view has a null pointer; an empty text replaces it, and its length 0
    // makes the test fail.
    return VerifySentenceChecksum(sentence.data() ? sentence.data() : "", sentence.size());
}

bool VerifySentenceChecksum(const QByteArray& sentence)
{
    return VerifySentenceChecksum(sentence.constData(), static_cast<std::size_t>(sentence.size()));
}

bool VerifySentenceChecksum(const QString& sentence)
{
    // Sentences are plain ASCII as a rule: then the characters are their own ANSI bytes.
    const char16_t* text = reinterpret_cast<const char16_t*>(sentence.constData());
    const std::size_t length = static_cast<std::size_t>(sentence.size());
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i)
        ascii = text[i] < 0x80;
    if (ascii)
        return VerifyChecksum(length, [text](std::size_t i) { return static_cast<unsigned char>(text[i]); });
    // Other characters are converted first, because the checksum is formed over bytes and not over
    // UTF-16 units.
    return VerifySentenceChecksum(bvplatform::UnicodeToAnsi(sentence));
}

namespace {

// XOR of the characters from the second one up to, not including, the last three, formatted as
// "*hh"; false when the sentence is too short to carry a placeholder.
template <typename Getter>
bool ChecksumText(std::size_t length, Getter byteAt, char text[4])
{
    if (length < 4)
        return false;
    unsigned char sum = 0;
    // Assumes that the placeholder is the very end of the sentence: "$AB***" gives "*03". A line
    // end has to be appended after the checksum has been inserted, or it would shift the range.
    for (std::size_t i = 1; i < length - 3; ++i)
        sum ^= byteAt(i);
    text[0] = '*';
    text[1] = kHexUpper[sum >> 4];
    text[2] = kHexUpper[sum & 0xF];
    text[3] = '\0';
    return true;
}

} // namespace

void InsertSentenceChecksum(char* sentence)
{
    if (!sentence)
        return;
    const std::size_t length = std::strlen(sentence);
    char text[4];
    if (!ChecksumText(length, [&](std::size_t i) { return static_cast<unsigned char>(sentence[i]); }, text))
        return;
    // The replacement is as long as the placeholder, so the text is changed in place and needs no
    // extra room. Without a placeholder the sentence stays as it is.
    for (char* p = std::strstr(sentence, "***"); p; p = std::strstr(p + 3, "***"))
        std::memcpy(p, text, 3);
}

void InsertSentenceChecksum(std::string& sentence)
{
    char text[4];
    if (!ChecksumText(sentence.size(), [&](std::size_t i) { return static_cast<unsigned char>(sentence[i]); }, text))
        return;
    for (std::size_t p = sentence.find("***"); p != std::string::npos; p = sentence.find("***", p + 3))
        sentence.replace(p, 3, text, 3);
}

void InsertSentenceChecksum(QByteArray& sentence)
{
    char text[4];
    if (!ChecksumText(static_cast<std::size_t>(sentence.size()),
                      [&](std::size_t i) { return static_cast<unsigned char>(sentence.at(static_cast<qsizetype>(i))); },
                      text))
        return;
    sentence.replace("***", QByteArray(text, 3));
}

void InsertSentenceChecksum(QString& sentence)
{
    char text[4];
    if (!ChecksumText(static_cast<std::size_t>(sentence.size()),
                      [&](std::size_t i) {
                          // Only the low byte of each character enters the sum, so the result
                          // matches a sentence sent as Latin-1.
                          return static_cast<unsigned char>(sentence.at(static_cast<qsizetype>(i)).unicode() & 0xFF);
                      },
                      text))
        return;
    sentence.replace(QStringLiteral("***"), QString::fromLatin1(text, 3));
}

// Maps the GGA quality to the program's own scale, where the order differs: RTK fixed, 4 in GGA,
// becomes 5, and RTK float, 5 in GGA, becomes 4. Codes that are not listed, negative ones
// included, give 1.
int FixQualityFromGga(long quality)
{
    switch (quality) {
    case 0:
    case 6:
        return 0;
    case 2:
    case 9:
        return 2;
    case 4:
        return 5;
    case 5:
        return 4;
    default:
        return 1;
    }
}

// Gives values on the same scale as FixQualityFromGga, but the codes of the two sentences mean
// different things and must not be passed to the other function. Unlisted codes give 1 here too.
int FixQualityFromGgk(long quality)
{
    switch (quality) {
    case 0:
        return 0;
    case 2:
    case 6:
    case 8:
        return 4;
    case 3:
    case 7:
    case 9:
        return 5;
    case 4:
    case 5:
    case 10:
    case 11:
    case 13:
        return 2;
    default:
        return 1;
    }
}

// The digit is not always the result: '3' and '5' both give 5. 0 stands for an unknown code, and
// the letters are accepted in upper case only.
int ChannelFromCode(char code)
{
    switch (code) {
    case '1':
        return 1;
    case '2':
        return 2;
    case '3':
    case '5':
        return 5;
    case 'P':
        return 6;
    case 'S':
        return 7;
    default:
        return 0;
    }
}

int ChannelFromCode(QChar code)
{
    // Checked before narrowing, since a cast alone would turn U+0131 into '1'.
    return code.unicode() < 0x80 ? ChannelFromCode(static_cast<char>(code.unicode())) : 0;
}

// ---------------------------------------------------------------------------------------------
// Text

char** SplitString(char* text, const char* delimiters, int* count)
{
    if (count)
        *count = 0;
    if (!delimiters)
        delimiters = "";
    std::size_t length = 0;
    if (text) {
        length = std::strcspn(text, "\r\n");
        // The caller's text is shortened at its first line end. It is written to only if there is
        // one.
        if (text[length] != '\0')
            text[length] = '\0';
    }
    int fields = 0;
    if (length > 0) {
        fields = 1;
        for (std::size_t i = 0; i < length; ++i) {
            if (std::strchr(delimiters, text[i]))
                ++fields;
        }
    }
    // The zeroed entries do two jobs: the extra one ends the list, and an array that is only
    // partly filled is already terminated, so the cleanup after a failed allocation stops at the
    // right place.
    char** result = static_cast<char**>(std::calloc(static_cast<std::size_t>(fields) + 1, sizeof(char*)));
    if (!result)
        return nullptr;
    std::size_t start = 0;
    // The number of rounds comes from the counting above, not from reaching the end, so a trailing
    // delimiter gives its empty last field: for "a," the second round starts at the end and copies
    // nothing.
    for (int f = 0; f < fields; ++f) {
        std::size_t end = start;
        while (end < length && !std::strchr(delimiters, text[end]))
            ++end;
        const std::size_t n = end - start;
        char* copy = static_cast<char*>(std::malloc(n + 1));
        if (!copy) {
            FreeSplitString(result);
            return nullptr;
        }
        std::memcpy(copy, text + start, n);
        copy[n] = '\0';
        result[f] = copy;
        start = end + 1;
    }
    if (count)
        *count = fields;
    return result;
}

void FreeSplitString(char** fields)
{
    if (!fields)
        return;
    // Relies on the null entry at the end, so an array from elsewhere needs one as well.
    for (char** p = fields; *p; ++p)
        std::free(*p);
    std::free(fields);
}

void GetToken(const QString& list, QString& out, int index, const QString& delimiters)
{
    // Cleared before list is read, so out must not be the same string as list. An index beyond the
    // last token leaves it empty.
    out.clear();
    if (index < 0)
        return;
    const qsizetype n = list.size();
    qsizetype i = 0;
    int found = 0;
    while (i < n) {
        // A run of delimiters counts as one, so there are no empty tokens: in "a,,b" index 1 is
        // "b", whereas SplitString would give an empty field there.
        while (i < n && delimiters.contains(list.at(i)))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !delimiters.contains(list.at(i)))
            ++i;
        if (found == index) {
            out = list.mid(start, i - start);
            return;
        }
        ++found;
    }
}

void GetOptionString(const QString& list, QString& out, const QString& key, const QString& def,
                     const QString& separators)
{
    // The default stands unless a token matches. list is read after this, so out must be a
    // different string.
    out = def;
    if (list.isEmpty() || key.isEmpty())
        return;
    const QString seps = separators.isEmpty() ? QStringLiteral(";") : separators;
    const qsizetype n = list.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && seps.contains(list.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !seps.contains(list.at(i)))
            ++i;
        if (i == start)
            break;
        const QStringView token = QStringView(list).mid(start, i - start);
        // Only the beginning of the token is compared, with case: the key "Col" also finds
        // "Color=3", and the first match wins. Blanks after a separator belong to the token, so "
        // y=2" is not found under "y".
        if (!token.startsWith(key))
            continue;
        // The value starts after the last equals sign, so "a=b=c" gives "c". A token without one
        // is returned whole, which lets a caller detect a bare flag.
        const qsizetype eq = token.lastIndexOf(QLatin1Char('='));
        QStringView value = eq >= 0 ? token.mid(eq + 1) : token;
        while (!value.isEmpty() && value.front() == QLatin1Char(' '))
            value = value.mid(1);
        while (!value.isEmpty() && value.back() == QLatin1Char(' '))
            value.chop(1);
        out = value.toString();
        return;
    }
}

double GetOptionDouble(const QString& list, const QString& key, double def)
{
    QString value;
    // An empty default makes a missing key and an empty value look alike, and both lead to def.
    // Text that is present but not numeric gives 0 instead, and trailing characters such as a unit
    // are ignored.
    GetOptionString(list, value, key, QString(), QStringLiteral(";"));
    if (value.isEmpty())
        return def;
    const QByteArray bytes = value.toLatin1();
    return StrToDoubleC(bytes.constData(), nullptr);
}

long GetOptionLong(const QString& list, const QString& key, long def)
{
    QString value;
    GetOptionString(list, value, key, QString(), QStringLiteral(";"));
    if (value.isEmpty())
        return def;
    const QByteArray bytes = value.toLatin1();
    // Reading stops at the first character that is no digit, so "12.7" gives 12.
    return StrToLong(bytes.constData(), nullptr, 10);
}

QString& KeepNumericCharacters(QString& text)
{
    // The write position is at most the read position, so the text can be compacted in place.
    // "12.5 m" becomes "12.5"; an exponent does not survive, and "1e3" becomes "13".
    qsizetype w = 0;
    for (qsizetype r = 0; r < text.size(); ++r) {
        const QChar c = text.at(r);
        if (IsNumericChar(c.unicode()))
            text[w++] = c;
    }
    text.truncate(w);
    return text;
}

char* KeepNumericCharacters(char* text)
{
    if (!text)
        return text;
    char* w = text;
    for (const char* r = text; *r; ++r) {
        if (IsNumericChar(static_cast<unsigned char>(*r)))
            *w++ = *r;
    }
    *w = '\0';
    return text;
}

QString AnsiToUnicode(const char* text)
{
    return text ? bvplatform::AnsiToUnicode(text, static_cast<qsizetype>(std::strlen(text))) : QString();
}

QByteArray UnicodeToUtf8(const QString& text)
{
    return text.toUtf8();
}

QString Utf8ToUnicode(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString Utf8ToUnicode(const QByteArray& text)
{
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------------------------------------
// Samples of text read from files

QString TextSample(std::string_view bytes, qsizetype most)
{
    if (most < 1)
        most = 1;
    // A sample needs the start of the text only: at most four bytes a character, and one more.
    const std::size_t needed = static_cast<std::size_t>(most) * 4 + 4;
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(std::min(bytes.size(), needed)));
    QList<char32_t> shown;
    for (char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format ||
                            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
                            category == QChar::Other_Surrogate;
        shown.push_back(hidden ? char32_t(0xFFFD) : c);
    }
    // The ellipsis counts toward the limit: most - 1 characters are kept and it takes the last
    // place.
    if (shown.size() > most) {
        shown.resize(most - 1);
        shown.push_back(char32_t(0x2026));
    }
    return QString::fromUcs4(shown.constData(), shown.size());
}

QString TextSamples(const QStringList& samples, qsizetype shown)
{
    QStringList listed;
    for (qsizetype i = 0; i < samples.size() && i < shown; ++i)
        listed << TextSample(samples[i].toStdString());
    QString text = listed.join(QStringLiteral(", "));
    if (samples.size() > shown)
        text += QStringLiteral(" and %1 more").arg(samples.size() - shown);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Byte order

void SwapBytes16(void* value)
{
    if (!value)
        return;
    // Going through a local copy allows any alignment. The swap is unconditional, so calling it
    // twice restores the value.
    std::uint16_t v;
    std::memcpy(&v, value, sizeof v);
    v = __builtin_bswap16(v);
    std::memcpy(value, &v, sizeof v);
}

void SwapBytes32(void* value)
{
    if (!value)
        return;
    std::uint32_t v;
    std::memcpy(&v, value, sizeof v);
    v = __builtin_bswap32(v);
    std::memcpy(value, &v, sizeof v);
}

void SwapBytes64(void* value)
{
    if (!value)
        return;
    std::uint64_t v;
    std::memcpy(&v, value, sizeof v);
    v = __builtin_bswap64(v);
    std::memcpy(value, &v, sizeof v);
}

void ReverseBytes16(void* value)
{
    SwapBytes16(value);
}

void ReverseBytes32(void* value)
{
    SwapBytes32(value);
}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {

int HexPair(char high, char low)
{
    const char pair[3] = {high, low, '\0'};
    // Reading stops at a character that is no hexadecimal digit, so "1G" gives 1 and "G1" gives 0.
    return static_cast<int>(StrToLong(pair, nullptr, 16)) & 0xFF;
}

int Channel(double component)
{
    const double v = component * 255.0;
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<int>(v);
}

int Truncated(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<int>(v);
}

} // namespace

COLORREF HexToColorA(const char* text)
{
    if (!text || std::strlen(text) != 6)
        return 0;
    return RGB(HexPair(text[0], text[1]), HexPair(text[2], text[3]), HexPair(text[4], text[5]));
}

COLORREF HexToColor(const QString& text)
{
    if (text.size() != 6)
        return 0;
    char narrow[7];
    for (int i = 0; i < 6; ++i) {
        const char16_t c = text.at(i).unicode();
        narrow[i] = c < 0x80 ? static_cast<char>(c) : 'x';
    }
    narrow[6] = '\0';
    return HexToColorA(narrow);
}

void ColorToHexA(COLORREF color, char* buffer)
{
    if (!buffer)
        return;
    std::snprintf(buffer, 7, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF HsvToColor(double hue, double saturation, double value)
{
    if (saturation == 0.0)
        saturation = 0.000001;
    if (hue == 360.0)
        hue = 0.0;
    double r = 0.0, g = 0.0, b = 0.0;
    if (hue == -1.0) {
        r = g = b = value;
    } else {
        const double h = hue / 60.0;
        if (!(h > -1.0 && h < 6.0))   // sector (truncated toward zero) outside 0..5
            return RGB(0, 0, 0);
        // Hue 90 gives h = 1.5, sector 1 and f = 0.5; at full saturation and value q is 0.5 and p
        // is 0, so the colour is RGB(127, 255, 0).
        const int sector = static_cast<int>(h);
        const double f = h - sector;
        const double p = value * (1.0 - saturation);
        const double q = value * (1.0 - f * saturation);
        const double t = value * (1.0 - (1.0 - f) * saturation);
        switch (sector) {
        case 0: r = value; g = t; b = p; break;
        case 1: r = q; g = value; b = p; break;
        case 2: r = p; g = value; b = t; break;
        case 3: r = p; g = q; b = value; break;
        case 4: r = t; g = p; b = value; break;
        default: r = value; g = p; b = q; break;
        }
    }
    return RGB(Channel(r), Channel(g), Channel(b));
}

namespace {

// The low 8 bits of the integer part of 0.75 t + 63. Worked out on the double itself (fmod is
// exact), so an intensity far outside 0..255 wraps like any other instead of overflowing an
// integer conversion.
int RampLevel(double t)
{
    // An intensity of 0 gives 63 and 255 gives 254. 260 gives 258, which wraps to 2.
    const double k = 0.75 * t + 63.0;
    if (!std::isfinite(k))
        return 0;
    double low = std::fmod(std::trunc(k), 256.0);
    if (low < 0.0)
        low += 256.0;
    return static_cast<int>(low);
}

} // namespace

COLORREF GreyRampColor(double t)
{
    const int v = Truncated(t);
    return RGB(v, v, v);
}

COLORREF RedRampColor(double t)
{
    return RGB(RampLevel(t), 0, 0);
}

COLORREF GreenRampColor(double t)
{
    return RGB(0, RampLevel(t), 0);
}

COLORREF CyanRampColor(double t)
{
    const int k = RampLevel(t);
    return RGB(0, k, k);
}

COLORREF RedBlueRampColor(double t)
{
    return RGB(Truncated(t), 0, Truncated(255.0 - t));
}

QString FormatTextC(const char* format, va_list args)
{
    if (!format)
        return QString();
    CNumericLocaleScope scope;
    char stackBuffer[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so each pass works on a fresh copy and args stays
    // with the caller.
    va_copy(copy, args);
    const int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (needed <= 0)
        return QString();
    // QString::fromUtf8 drops a byte order mark at the start; formatted text keeps what it holds
    // (every U+FEFF it begins with).
    auto decode = [](const char* text, int size) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder(QByteArrayView(text, size)));
    };
    if (static_cast<std::size_t>(needed) < sizeof stackBuffer)
        return decode(stackBuffer, needed);
    std::vector<char> big(static_cast<std::size_t>(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    return decode(big.data(), needed);
}

// ---------------------------------------------------------------------------------------------
// Log file

void AppendToLogFile(const QString& path, const char* format, ...)
{
    if (path.isEmpty() || !format)
        return;
    constexpr qsizetype kMaxMessage = 16383;

    std::vector<char> message(1024);
    {
        CNumericLocaleScope scope;
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(message.data(), message.size(), format, copy);
        va_end(copy);
        // The first pass only measured the text; the second uses args itself, which is still
        // unread because the first consumed the copy.
        if (n >= static_cast<int>(message.size())) {
            message.resize(static_cast<std::size_t>(n) + 1);
            n = std::vsnprintf(message.data(), message.size(), format, args);
        }
        va_end(args);
        if (n < 0)
            message[0] = '\0';
    }
    QString text = QString::fromUtf8(message.data());
    if (text.size() > kMaxMessage) {
        qsizetype cut = kMaxMessage;
        // Cutting between the two halves of a surrogate pair would leave an invalid character at
        // the end.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }

    const SYSTEMTIME now = bvplatform::UtcNowSystemTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d.%03d] - ", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    QByteArray line(stamp);
    line += text.toUtf8();
    line += "\r\n";

    // One write of the whole line to a file opened for appending keeps lines of several writers apart.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        // write may store only part of the data or be interrupted by a signal; the loop continues
        // with the rest. Any other error drops the remainder without a report.
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += written;
        left -= written;
    }
    ::close(fd);
}
