/*
 * Keeps the application's settings in memory and moves them to and from an XML file. Key tables
 * tie each element name to a record field, and section bindings hide the record types, so one
 * reader and one writer serve nearly all sections; devices, vessels and heat-map colours are lists
 * handled separately. Loading runs parser callbacks that fill the records under the store's lock,
 * falling back to a backup file. Saving writes a temporary file, keeps the previous file as the
 * backup and then replaces it. The proxy password takes its own path through the credentials file.
 */
#include "foundation/Configuration.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cctype>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "foundation/Credentials.h"
#include "foundation/DamagedCopy.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "platform/PlatformPaths.h"

// The name under which the proxy password is filed in the credentials. SettlePassword looks it up
// after a load and Save stores it, so both must use this same string; changing it would leave an
// already stored password unfound.
const char* const CConfiguration::ProxyPasswordOwner = "system/proxyServerPassword";

namespace {

// ---------------------------------------------------------------------------------------------
// Value conversions. Numbers are read and written independently of the process locale.

bool IsSpace(char c)
{
    // The set is spelled out instead of calling std::isspace, whose answer depends on the process
    // locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads an optionally signed number in the given base like the C run time's strtoul: leading
// white space and a sign are accepted, reading stops at the first other character, no digits
// give 0 and 'readable' false. The magnitude saturates at 2^32 - 1; 'overflow' tells when it did.
std::uint32_t ParseMagnitude(const QString& text, int base, bool& negative, bool& overflow, bool& readable)
{
    // Parsing works on UTF-8 bytes, so any character outside ASCII ends the number. The byte array
    // ends with a NUL, which stops each loop below without a length check.
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    while (*p && IsSpace(*p))
        ++p;
    negative = false;
    overflow = false;
    // The sign is only recorded here. What it means, a signed value or a negation modulo 2^32, is
    // left to the two callers.
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    // The prefix is skipped only when a hex digit follows it. "0x1F" gives 31, while "0x" alone or
    // "0xg" is read as the digit 0 that stops at the x, and so still counts as readable.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    // Held in 64 bits so the step past the 32-bit limit can be seen: before each step the value is
    // at most 2^32 - 1, and 16 times that plus 15 still fits.
    std::uint64_t value = 0;
    readable = false;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        readable = true;
        // After an overflow the remaining digits are consumed but no longer added, so a very long
        // number cannot wrap round to a small one.
        if (!overflow) {
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
            if (value > UINT32_MAX)
                overflow = true;
        }
    }
    return overflow ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

// Base-10 signed 32-bit; out-of-range values saturate.
std::int32_t ParseInt(const QString& text, bool& readable)
{
    bool negative, overflow;
    const std::uint32_t magnitude = ParseMagnitude(text, 10, negative, overflow, readable);
    // Exactly 2^31 is the magnitude of INT32_MIN and has no positive counterpart, so it is
    // returned directly instead of being negated. "-3000000000" also ends at INT32_MIN, and
    // "3000000000" gives 2147483647.
    if (negative)
        return magnitude >= 0x80000000u ? INT32_MIN : -static_cast<std::int32_t>(magnitude);
    return magnitude > static_cast<std::uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(magnitude);
}

// Unsigned 32-bit in base 10 or 16; a minus sign negates modulo 2^32, overflow saturates.
std::uint32_t ParseUnsigned(const QString& text, int base, bool& readable)
{
    bool negative, overflow;
    const std::uint32_t magnitude = ParseMagnitude(text, base, negative, overflow, readable);
    // Overflow is tested before the sign, so "-5000000000" gives 4294967295 and not the negation
    // of the saturated value, which would be 1. Within range, "-2" gives 4294967294.
    if (overflow)
        return UINT32_MAX;
    return negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
}

// Decimal text to a double like strtod in the C locale, whatever the process locale is: leading
// white space and a sign accepted, the longest number read; nothing readable gives 0 and
// 'readable' false.
double ParseReal(const QString& text, bool& readable)
{
    // The locale object is created by the first call and kept for the life of the process;
    // initialisation of a static local is safe when several threads arrive at once. With it the
    // decimal sign is a point even where the user's locale has a comma.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const QByteArray bytes = text.toUtf8();
    const char* start = bytes.constData();
    char* end = nullptr;
    const double value = ::strtod_l(start, &end, cLocale);
    // strtod_l leaves 'end' at the start when it converts nothing, which tells an unreadable text
    // from a real zero. "12.5abc" is readable as 12.5, and so are "inf" and "nan", which strtod
    // accepts.
    readable = end != start;
    return readable ? value : 0.0;
}

// A real in fixed-point notation with the number of decimals of a "%.Nlf" format.
std::string FormatReal(const char* format, double value)
{
    // Six decimals is what printf uses when a format names no precision. For "%.2lf" the text
    // after the point is "2lf", from which atoi takes 2; "%.0lf" gives 0 and thus whole numbers.
    int decimals = 6;
    if (const char* dot = std::strchr(format, '.'))
        decimals = std::atoi(dot + 1);
    return FormatDouble(value, decimals, 0).toStdString();
}

// The same, with as many more decimals (up to 17) as the value needs to read back unchanged, so a
// calibration offset of 0.125 m is still 0.125 m after a restart; values that fit the format's
// decimals are written exactly as with FormatReal.
std::string FormatRealExact(const char* format, double value)
{
    int decimals = 6;
    if (const char* dot = std::strchr(format, '.'))
        decimals = std::atoi(dot + 1);
    std::string text;
    // With "%.2lf", 0.125 does not read back equal from two decimals, so the loop goes on to three
    // and stops at "0.125"; 0.5 stops at once as "0.50". A value that no length reproduces, such
    // as NaN, which never equals itself, ends with the 17-decimal text. A format asking for more
    // than 17 decimals would skip the loop and give an empty string.
    for (int d = decimals; d <= 17; ++d) {
        text = FormatDouble(value, d, 0).toStdString();
        bool readable = false;
        if (ParseReal(QString::fromStdString(text), readable) == value)
            break;
    }
    return text;
}

// An integer by a printf format of one conversion ("%ld", "%lu", "%lx", "%06lx", "%08lX", "%d",
// "%u", "%08X"). Values are 32-bit; unsigned conversions see the value modulo 2^32.
std::string FormatInteger(const char* format, std::int64_t value)
{
    // The conversion is taken from the last character, so a format must end with it and carry no
    // text after it. An empty format counts as 'd' here.
    const std::size_t length = std::strlen(format);
    const char conversion = length ? format[length - 1] : 'd';
    // The argument passed to snprintf must have the type the format names. Where long has 64 bits,
    // a plain int behind "%ld" would be undefined behaviour, hence the separate calls with and
    // without the 'l'.
    const bool isLong = std::strchr(format, 'l') != nullptr;
    char buffer[64];
    if (conversion == 'd' || conversion == 'i') {
        if (isLong)
            std::snprintf(buffer, sizeof buffer, format, static_cast<long>(static_cast<std::int32_t>(value)));
        else
            std::snprintf(buffer, sizeof buffer, format, static_cast<int>(static_cast<std::int32_t>(value)));
    } else {
        // Cut to 32 bits before being widened to unsigned long. Otherwise a negative value would
        // be sign-extended: -1 under "%lx" prints ffffffff, not sixteen digits.
        const std::uint32_t u = static_cast<std::uint32_t>(value);
        if (isLong)
            std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned long>(u));
        else
            std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(u));
    }
    return std::string(buffer);
}

// The value goes in as an argument and not as the format, so a percent sign inside it is not taken
// for a conversion.
void WriteValue(CFileSax& writer, const char* name, const std::string& value)
{
    writer.WriteElement(QLatin1String(name), "%s", value.c_str());
}

// The same for text, passed as UTF-8 to match the encoding that WriteTo declares. The temporary
// byte array lives until the end of the statement, long enough for the call.
void WriteText(CFileSax& writer, const char* name, const QString& value)
{
    writer.WriteElement(QLatin1String(name), "%s", value.toUtf8().constData());
}

// ---------------------------------------------------------------------------------------------
// Key tables. Each section lists its keys in the order they are written; the type of the field
// together with the kind gives the conversion.

enum class Kind : std::uint8_t {
    Int,        // base-10 signed 32-bit
    UInt,       // base-10 unsigned 32-bit
    Flag,       // base-10 integer, stored as 1 when not zero
    Color,      // base-16 COLORREF
    Real,       // 64-bit real
    RealExact,  // 64-bit real with at least the format's decimals, more when needed to read back equal
    Float,      // 32-bit real, written widened
    Text,       // element text; the chunks of one element are joined
    Small,      // base-10 integer kept in the field's width (8 or 16 bits)
    AtLeast120, // base-10 signed 32-bit, raised to 120 when smaller
    Secret,     // read as text, never written (kept in the credentials file)
};

// A pointer to one member of the record R, in one of the field types the settings use. ReadValue
// and WriteKey branch on the type held here, so a field of another type needs an alternative here
// and a suitable branch in both.
template <class R>
using Field = std::variant<std::int32_t R::*, std::uint32_t R::*, std::uint8_t R::*, std::int16_t R::*,
                           double R::*, float R::*, QString R::*>;

// One row of a key table: the element name, matched exactly and with case, and how the text
// between the tags becomes the field's value and back. The pointers refer to string literals, so
// rows can be copied freely.
template <class R>
struct KeyDef {
    const char* name;
    Kind kind;
    const char* format;   // writer's format; null for keys that are only read
    Field<R> field;
};

// Stores element text in the record's field. A number without any digits is unreadable: the
// field keeps its value (the default in a fresh store) and false is returned.
template <class R>
bool ReadValue(R& record, const KeyDef<R>& key, const QString& text, bool firstChunk)
{
    // Starts as true because text fields cannot fail; only the numeric branches overwrite it.
    bool readable = true;
    // The visit instantiates the lambda once for each field type, and the type tests are settled
    // at compile time. What remains to be decided at run time is the kind, for fields whose type
    // allows several readings.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            T& target = record.*member;
            // The parser may deliver the text of one element in several calls. The first replaces
            // the old value and later ones are appended, so "ab" followed by "cd" becomes "abcd"
            // and nothing of the previous setting remains.
            if constexpr (std::is_same_v<T, QString>) {
                if (firstChunk)
                    target = text;
                else
                    target += text;
            } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
                const double value = ParseReal(text, readable);
                if (readable)
                    target = static_cast<T>(value);
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                // Colours are hexadecimal and other unsigned fields decimal: "10" is 16 as a Color
                // and 10 as a UInt. The table's kind must therefore agree with the base of its
                // write format.
                const std::uint32_t value = ParseUnsigned(text, key.kind == Kind::Color ? 16 : 10, readable);
                if (readable)
                    target = value;
            } else {
                const std::int32_t value = ParseInt(text, readable);
                if (!readable)
                    return;
                // The flag is decided on the full 32-bit value before it is narrowed, so 256 gives
                // 1 although its low eight bits are zero, and 2 or -1 give 1 as well. An interval
                // of 30 is raised to the minimum. A plain 300 stored in an 8-bit field keeps 44.
                if (key.kind == Kind::Flag)
                    target = value != 0 ? 1 : 0;
                else if (key.kind == Kind::AtLeast120)
                    target = static_cast<T>(std::max<std::int32_t>(value, CAutoSaveSettings::MinimumInterval));
                else
                    target = static_cast<T>(value);   // small integers keep their low bits
            }
        },
        key.field);
    return readable;
}

template <class R>
void WriteKey(CFileSax& writer, const R& record, const KeyDef<R>& key)
{
    // A null format marks a key that is read but not written, and it must be caught before the
    // format functions, which pass the pointer to strlen or strchr.
    if (!key.format)
        return;
    // Handled before the visit so the value itself cannot reach the file. The element is still
    // written, but empty, and ReadKey does not take an empty element for a stored password.
    if (key.kind == Kind::Secret) {
        WriteText(writer, key.name, QString());
        return;
    }
    // Text fields ignore the wording of their format; for them it only matters that it is not
    // null. Floats are widened to double and integers to 64 bits, so one formatting function
    // serves all field widths.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            const T& value = record.*member;
            if constexpr (std::is_same_v<T, QString>)
                WriteText(writer, key.name, value);
            else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>)
                WriteValue(writer, key.name,
                           key.kind == Kind::RealExact ? FormatRealExact(key.format, static_cast<double>(value))
                                                       : FormatReal(key.format, static_cast<double>(value)));
            else
                WriteValue(writer, key.name, FormatInteger(key.format, static_cast<std::int64_t>(value)));
        },
        key.field);
}

// OnStartElement uses this to tell a key of the current section from the start of another section.
// The names are compared exactly, including case.
template <class R>
bool HasKey(std::span<const KeyDef<R>> keys, const QString& name)
{
    return std::any_of(keys.begin(), keys.end(), [&](const KeyDef<R>& k) { return name == QLatin1String(k.name); });
}

// Applies element text to the record. A key that the table holds more than once (written twice)
// sets every field of that name, so after a load they all hold the value of the last element.
// 'secret' is set when a secret key received text, 'unreadable' when a number could not be read.
// False when the key is unknown.
template <class R>
bool ReadKey(R& record, std::span<const KeyDef<R>> keys, const QString& name, const QString& text,
             bool firstChunk, bool* secret, bool* unreadable = nullptr)
{
    bool known = false;
    for (const KeyDef<R>& key : keys) {
        // The search goes on after a match because a name may stand in several rows. For the two
        // "maxAngleV" rows, elements holding 10 and then 20 set both fields to 10 and afterwards
        // both to 20.
        if (name != QLatin1String(key.name))
            continue;
        known = true;
        // ReadValue stands first in the condition so the value is stored even when the caller
        // passes no 'unreadable' pointer. The flag is only ever raised here, so the caller has to
        // start it at false.
        if (!ReadValue(record, key, text, firstChunk) && unreadable)
            *unreadable = true;
        // Empty text does not count. A file written by WriteKey holds an empty password element,
        // and taking that for a password would make SettlePassword overwrite the stored one with
        // nothing.
        if (key.kind == Kind::Secret && secret && !text.isEmpty())
            *secret = true;
    }
    return known;
}

// Rows are written in table order, so rearranging a table rearranges the elements in the saved
// file. Reading does not depend on the order.
template <class R>
void WriteKeys(CFileSax& writer, const R& record, std::span<const KeyDef<R>> keys)
{
    for (const KeyDef<R>& key : keys)
        WriteKey(writer, record, key);
}

// The element name is made from the member's own name, so renaming a member in its record also
// renames the element, and values in existing files would no longer be found. Where the two must
// differ, as for "plugin" and pluginName, the row is spelled out as a KeyDef.
#define KEY(R, name, kind, format) KeyDef<R>{#name, Kind::kind, format, &R::name}

// Devices and vessels.

using D = CDeviceConfig;
// Applied to a separate record for each "device" element. WriteDevices and OnCharacters use the
// table directly, because the number of devices varies and they have no section binding.
const KeyDef<D> kDeviceKeys[] = {
    KEY(D, id, Int, "%ld"),
    KEY(D, connection, Int, "%ld"),
    KeyDef<D>{"plugin", Kind::Text, "%ls", &D::pluginName},
    KEY(D, serialPort, Int, "%ld"),
    KEY(D, serialSpeed, Int, "%ld"),
    KEY(D, serialFormat, Int, "%ld"),
    KEY(D, socketType, Int, "%ld"),
    KEY(D, socketPortLocal, Int, "%ld"),
    KEY(D, socketPortRemote, Int, "%ld"),
    KEY(D, serialTimeout, Int, "%ld"),
    KEY(D, latency, Int, "%ld"),
    KEY(D, hostName, Text, "%ls"),
    KEY(D, protocol, Int, "%ld"),
    KEY(D, advancedOptions, Text, "%ls"),
};

using M = CMobileConfig;
// The keys written directly under a "mobile" element. Colours are padded to eight upper-case
// digits, so 0xFF is written as 000000FF; the padding makes no difference to the reader. drawRings
// is a plain number, unlike the draw flags before it, and keeps values above 1.
const KeyDef<M> kMobileKeys[] = {
    KEY(M, id, Int, "%ld"),
    KEY(M, type, Int, "%ld"),
    KEY(M, master, Flag, "%ld"),
    KEY(M, name, Text, "%ls"),
    KEY(M, shapes, Text, "%ls"),
    KEY(M, lineWidth, Int, "%ld"),
    KEY(M, drawOffsets, Flag, "%ld"),
    KEY(M, drawMovement, Flag, "%ld"),
    KEY(M, drawRings, Int, "%ld"),
    KEY(M, ringInterval, Real, "%.2lf"),
    KEY(M, colorBearing, Color, "%08lX"),
    KEY(M, colorRings, Color, "%08lX"),
    KEY(M, colorShape, Color, "%08lX"),
    KEY(M, headingMode, Int, "%ld"),
    KEY(M, headingOffset, Real, "%.2lf"),
};

// Fields of the same vessel record that are written inside "shapes3D". On reading, OnCharacters
// tries kMobileKeys first and turns to this table only when the name is not found there, so a name
// must not appear in both.
const KeyDef<M> kMobileShapeKeys[] = {
    KEY(M, axisUp, Int, "%ld"),
    KEY(M, axisForward, Int, "%ld"),
    KEY(M, colorRed, Float, "%.3lf"),
    KEY(M, colorGreen, Float, "%.3lf"),
    KEY(M, colorBlue, Float, "%.3lf"),
    KEY(M, unitsMeshes, Int, "%ld"),
    KEY(M, originX, Real, "%.4lf"),
    KEY(M, originY, Real, "%.4lf"),
    KEY(M, originZ, Real, "%.4lf"),
    KEY(M, pivotX, Real, "%.4lf"),
    KEY(M, pivotY, Real, "%.4lf"),
    KEY(M, pivotZ, Real, "%.4lf"),
    KEY(M, fileMeshes, Text, "%ls"),
};

// Display sections.

using GL = CGlobalSettings;
// Colours here are written without padding, so 0xFF00 becomes ff00. The grid types are Int and
// keep their number, while the gridAuto flags are reduced to 0 or 1 on reading.
const KeyDef<GL> kGlobalKeys[] = {
    KEY(GL, useProjection, Flag, "%ld"),
    KEY(GL, mapScale, Flag, "%ld"),
    KEY(GL, showLowFreq, Flag, "%ld"),
    KEY(GL, northArrow, Flag, "%ld"),
    KEY(GL, gridAuto1, Flag, "%ld"),
    KEY(GL, gridAuto2, Flag, "%ld"),
    KEY(GL, gridType1, Int, "%ld"),
    KEY(GL, gridType2, Int, "%ld"),
    KEY(GL, gridType3, Int, "%ld"),
    KEY(GL, gridLineType1, Int, "%ld"),
    KEY(GL, gridLineType2, Int, "%ld"),
    KEY(GL, gridLineType3, Int, "%ld"),
    KEY(GL, gridColor1, Color, "%lx"),
    KEY(GL, gridColor2, Color, "%lx"),
    KEY(GL, gridColor3, Color, "%lx"),
    KEY(GL, backColor, Color, "%lx"),
    KEY(GL, dataViewSize, Int, "%ld"),
    KEY(GL, dataViewItems, Int, "%ld"),
    KEY(GL, dataViewInterval, Int, "%ld"),
    KEY(GL, dataViewSource, Int, "%ld"),
    KEY(GL, projectViewComments, Flag, "%ld"),
    KEY(GL, projectViewSize, Int, "%ld"),
    KEY(GL, activityViewSize, Int, "%ld"),
    KEY(GL, gridInterval1, Real, "%.2lf"),
    KEY(GL, gridInterval2, Real, "%.2lf"),
};

using AV = CActivityViewSettings;
// Colours are padded to at least six digits, so 0xFF is written as 0000ff. numberEntries is
// unsigned, so the text "-1" would be read as 4294967295.
const KeyDef<AV> kActivityViewKeys[] = {
    KEY(AV, numberEntries, UInt, "%lu"),
    KEY(AV, useColors, Flag, "%ld"),
    KEY(AV, colorInfo, Color, "%06lx"),
    KEY(AV, colorWarning, Color, "%06lx"),
    KEY(AV, colorSuccess, Color, "%06lx"),
    KEY(AV, colorLog, Color, "%06lx"),
    KEY(AV, colorError, Color, "%06lx"),
};

using UN = CUnitsSettings;
const KeyDef<UN> kUnitsKeys[] = {
    KEY(UN, areaUnits, Int, "%ld"),
    KEY(UN, displayFormat, Int, "%ld"),
    KEY(UN, speedUnits, Int, "%ld"),
    KEY(UN, volumeUnits, Int, "%ld"),
    KEY(UN, velocityUnits, Int, "%ld"),
};

using MX = CMatrixSettings;
// The intervals are of kind Real and keep four decimals: 0.12345 loses its fifth decimal on the
// first save. A finer value would need RealExact.
const KeyDef<MX> kMatrixKeys[] = {
    KEY(MX, intervalX, Real, "%.4lf"),
    KEY(MX, intervalY, Real, "%.4lf"),
    KEY(MX, showAsColors, Flag, "%ld"),
    KEY(MX, showAsText, Flag, "%ld"),
    KEY(MX, showAsTextColor, Flag, "%ld"),
    KEY(MX, fontSize, Int, "%ld"),
    KEY(MX, fontUnits, Int, "%ld"),
    KEY(MX, showColorLegend, Int, "%ld"),
    KEY(MX, depthResolution, Int, "%ld"),
};

using RT = CRouteSettings;
// Many names here occur in other tables too, such as lineColor and sizeFont. They do not collide,
// because a name is looked up only in the table of the section being read.
const KeyDef<RT> kRouteKeys[] = {
    KEY(RT, displayBlobAtStart, Flag, "%ld"),
    KEY(RT, displayTextLabels, Flag, "%ld"),
    KEY(RT, sizeBlob, Int, "%ld"),
    KEY(RT, sizeFont, Int, "%ld"),
    KEY(RT, sizeArrow, Int, "%ld"),
    KEY(RT, sizeUnits, Int, "%ld"),
    KEY(RT, textColor, Color, "%lx"),
    KEY(RT, lineColor, Color, "%lx"),
    KEY(RT, lineWidth, Int, "%ld"),
};

using SE = CSectionsSettings;
const KeyDef<SE> kSectionsKeys[] = {
    KEY(SE, displayTextLabels, Flag, "%ld"),
    KEY(SE, sizeBlob, Int, "%ld"),
    KEY(SE, sizeFont, Int, "%ld"),
    KEY(SE, sizeArrow, Int, "%ld"),
    KEY(SE, sizeUnits, Int, "%ld"),
    KEY(SE, textColor, Color, "%lx"),
    KEY(SE, lineColor, Color, "%lx"),
    KEY(SE, lineWidth, Int, "%ld"),
};

using BO = CBoundariesSettings;
const KeyDef<BO> kBoundariesKeys[] = {
    KEY(BO, displayCoordinates, Flag, "%ld"),
    KEY(BO, lineWidth, Int, "%ld"),
    KEY(BO, sizePoint, Int, "%ld"),
    KEY(BO, boundariesColor, Color, "%lx"),
    KEY(BO, shorelinesColor, Color, "%lx"),
};

using SO = CSoundingsSettings;
// showTextInColor has a hexadecimal format, which makes no difference for a flag: 0 and 1 look the
// same in both bases, and the reader takes the text as decimal.
const KeyDef<SO> kSoundingsKeys[] = {
    KEY(SO, showPositions, Flag, "%ld"),
    KEY(SO, showValues, Flag, "%ld"),
    KEY(SO, showTextInColor, Flag, "%lx"),
    KEY(SO, showTrack, Flag, "%ld"),
    KEY(SO, trackColor, Color, "%lx"),
    KEY(SO, depthResolution, Int, "%ld"),
    KEY(SO, fontSize, Int, "%ld"),
    KEY(SO, fontUnits, Int, "%ld"),
    KEY(SO, fixShape, Int, "%ld"),
    KEY(SO, fixShapeSize, Int, "%ld"),
};

using RD = CRawDataSettings;
const KeyDef<RD> kRawDataKeys[] = {
    KEY(RD, showPositions, Flag, "%ld"),
    KEY(RD, showValues, Flag, "%ld"),
    KEY(RD, showTextInColor, Flag, "%ld"),
    KEY(RD, showTrack, Flag, "%ld"),
    KEY(RD, showElevations, Flag, "%ld"),
    KEY(RD, trackColor, Color, "%lx"),
    KEY(RD, depthResolution, Int, "%ld"),
    KEY(RD, fontSize, Int, "%ld"),
    KEY(RD, fontUnits, Int, "%ld"),
    KEY(RD, fixShape, Int, "%ld"),
    KEY(RD, fixShapeSize, Int, "%ld"),
    KEY(RD, fixShapeUnits, Int, "%ld"),
};

using CR = CColorRangeSettings;
// The section that WriteTo follows with the heat-map colours. The range limits keep two decimals,
// so a limit of 0.125 does not survive a save unchanged.
const KeyDef<CR> kColorsKeys[] = {
    KEY(CR, rangeMin, Real, "%.2lf"),
    KEY(CR, rangeMax, Real, "%.2lf"),
    KEY(CR, rangeInt, Real, "%.2lf"),
    KEY(CR, rangeSchema, Int, "%ld"),
    KEY(CR, rangeReversed, Flag, "%ld"),
};

using EC = CEcdisSettings;
const KeyDef<EC> kEcdisKeys[] = {
    KEY(EC, showSoundings, Flag, "%ld"),
    KEY(EC, showText, Flag, "%ld"),
    KEY(EC, showSymbols, Flag, "%ld"),
    KEY(EC, showSymbolsSimplified, Flag, "%ld"),
    KEY(EC, processUpdates, Flag, "%ld"),
    KEY(EC, depthShallow, Real, "%.2lf"),
    KEY(EC, depthSafety, Real, "%.2lf"),
    KEY(EC, depthDeep, Real, "%.2lf"),
    KEY(EC, s63Certificate, Text, "%ls"),
};

using EG = CEchoGramSettings;
// displayAnnotations is an Int and not a Flag, so numbers other than 0 and 1 pass through a load
// and a save, whereas rangeAuto is reduced to 0 or 1.
const KeyDef<EG> kEchoGramKeys[] = {
    KEY(EG, offset, Real, "%.2lf"),
    KEY(EG, rangeMin, Real, "%.2lf"),
    KEY(EG, rangeMax, Real, "%.2lf"),
    KEY(EG, intensityMin, Real, "%.2lf"),
    KEY(EG, intensityMax, Real, "%.2lf"),
    KEY(EG, rangeAuto, Flag, "%ld"),
    KEY(EG, digitizedDepthAsPoints, Flag, "%ld"),
    KEY(EG, refreshInterval, Int, "%ld"),
    KEY(EG, displayAnnotations, Int, "%ld"),
};

// Alarm sections.

using XT = CCrossTrackAlarmSettings;
const KeyDef<XT> kCrossTrackKeys[] = {
    KEY(XT, enabled, Flag, "%ld"),
    KEY(XT, pause, Flag, "%ld"),
    KEY(XT, sound, Flag, "%ld"),
    KEY(XT, maxDistance, Real, "%.2lf"),
};

using SP = CSpeedAlarmSettings;
const KeyDef<SP> kSpeedKeys[] = {
    KEY(SP, enabled, Flag, "%ld"),
    KEY(SP, pause, Flag, "%ld"),
    KEY(SP, sound, Flag, "%ld"),
    KEY(SP, maxSpeed, Real, "%.2lf"),
};

using SD = CSounderAlarmSettings;
const KeyDef<SD> kSounderKeys[] = {
    KEY(SD, enabled, Flag, "%ld"),
    KEY(SD, pause, Flag, "%ld"),
    KEY(SD, sound, Flag, "%ld"),
    KEY(SD, minDepth, Real, "%.2lf"),
    KEY(SD, maxDepth, Real, "%.2lf"),
};

using GP = CGpsAlarmSettings;
// maxDop keeps a single decimal, so 2.25 is rounded when saved. The remaining limits are whole
// numbers and come back unchanged.
const KeyDef<GP> kGpsKeys[] = {
    KEY(GP, enabled, Flag, "%ld"),
    KEY(GP, pause, Flag, "%ld"),
    KEY(GP, sound, Flag, "%ld"),
    KEY(GP, maxDop, Real, "%.1lf"),
    KEY(GP, minGpsQuality, Int, "%ld"),
    KEY(GP, minGpsSats, Int, "%ld"),
    KEY(GP, maxAge, Int, "%ld"),
    KEY(GP, reqBeaconId, Int, "%ld"),
};

using DA = CDredgingAlarmSettings;
// The switches here are Int, unlike the Flag kind of the other alarm tables, so a stored 2 stays
// 2. The two "maxAngleV" rows write two elements of the same name, one from each field.
const KeyDef<DA> kDredgingAlarmKeys[] = {
    KEY(DA, enabled, Int, "%ld"),
    KEY(DA, pause, Int, "%ld"),
    KEY(DA, sound, Int, "%ld"),
    KEY(DA, underDredge, Int, "%ld"),
    KEY(DA, design, Int, "%ld"),
    KEY(DA, overDredge, Int, "%ld"),
    KEY(DA, maxDepth, Real, "%.2lf"),
    KeyDef<DA>{"maxAngleV", Kind::Real, "%.2lf", &DA::maxAngleV1},
    KeyDef<DA>{"maxAngleV", Kind::Real, "%.2lf", &DA::maxAngleV2},
    KEY(DA, maxOffsetH, Real, "%.2lf"),
};

using BA = CBoundaryAlarmSettings;
const KeyDef<BA> kBoundaryAlarmKeys[] = {
    KEY(BA, enabled, Flag, "%ld"),
    KEY(BA, pause, Flag, "%ld"),
    KEY(BA, sound, Flag, "%ld"),
    KEY(BA, boundary, Text, "%ls"),
};

// Survey and processing sections.

using RK = CRtkSettings;
// The separation and the antenna height keep four decimals, while geoidFile is carried as text and
// not checked here.
const KeyDef<RK> kRtkKeys[] = {
    KEY(RK, enableTides, Flag, "%ld"),
    KEY(RK, useMsl, Flag, "%ld"),
    KEY(RK, useOrtho, Flag, "%ld"),
    KEY(RK, geoidType, Int, "%ld"),
    KEY(RK, geoidModel, Int, "%ld"),
    KEY(RK, additionalSeparation, Real, "%.4lf"),
    KEY(RK, antennaHeight, Real, "%.4lf"),
    KEY(RK, geoidFile, Text, "%ls"),
};

using CA = CCalibrationSettings;
// The offsets are RealExact so that loading and saving over and over does not shift them. The beam
// widths are Real with one decimal, so 1.25 would be rounded on saving.
const KeyDef<CA> kCalibrationKeys[] = {
    KEY(CA, enableOffsetMotion, Flag, "%ld"),
    KEY(CA, enableOffsetSounder, Flag, "%ld"),
    KEY(CA, enableMotionSensor, Flag, "%ld"),
    KEY(CA, enableBeamSteering, Flag, "%ld"),
    KEY(CA, heaveIsCorrected, Flag, "%ld"),
    KEY(CA, reverseHeave, Flag, "%ld"),
    KEY(CA, reversePitch, Flag, "%ld"),
    KEY(CA, reverseRoll, Flag, "%ld"),
    KEY(CA, offsetSounder, RealExact, "%.2lf"),
    KEY(CA, offsetHeave, RealExact, "%.2lf"),
    KEY(CA, offsetPitch, RealExact, "%.2lf"),
    KEY(CA, offsetRoll, RealExact, "%.2lf"),
    KEY(CA, beamWidthHi, Real, "%.1lf"),
    KEY(CA, beamWidthLo, Real, "%.1lf"),
};

using SS = CSideScanSettings;
// Frequencies are written without decimals, so 455.5 loses its fraction, while the draft and the
// transducer offsets keep at least three decimals and more when they need them.
const KeyDef<SS> kSideScanKeys[] = {
    KEY(SS, transmitPower, Real, "%.3lf"),
    KEY(SS, transducerDraft, RealExact, "%.3lf"),
    KEY(SS, transducerOffsetX, RealExact, "%.3lf"),
    KEY(SS, transducerOffsetY, RealExact, "%.3lf"),
    KEY(SS, frequencyLo, Real, "%.0lf"),
    KEY(SS, frequencyHi, Real, "%.0lf"),
    KEY(SS, beamWidthHiH, Real, "%.2lf"),
    KEY(SS, beamWidthHiV, Real, "%.2lf"),
    KEY(SS, beamWidthLoH, Real, "%.2lf"),
    KEY(SS, beamWidthLoV, Real, "%.2lf"),
};

using AD = CAdvancedSettings;
// The two flags use an unsigned format, which gives the same digit as a signed one for 0 and 1.
// The two UInt keys rely on it: a value above 2147483647 would turn negative under "%ld".
const KeyDef<AD> kAdvancedKeys[] = {
    KEY(AD, maxGapBottom, Real, "%.3lf"),
    KEY(AD, maxGapMotion, Real, "%.3lf"),
    KEY(AD, maxGapPosition, Real, "%.3lf"),
    KEY(AD, maxGapSounding, Real, "%.3lf"),
    KEY(AD, maxSoundingDistance, Real, "%.3lf"),
    KEY(AD, maxTriangleSize, Real, "%.3lf"),
    KEY(AD, bottomLossOffsetLo, Real, "%.3lf"),
    KEY(AD, bottomLossOffsetHi, Real, "%.3lf"),
    KEY(AD, maxSoundingRecords, UInt, "%lu"),
    KEY(AD, minGpsFixQuality, UInt, "%lu"),
    KEY(AD, filterCrossing, Flag, "%lu"),
    KEY(AD, stagesDepthFromBottom, Flag, "%lu"),
};

using BD = CBottomDetectionSettings;
// The three search values are Float: they are read as double, narrowed when stored and written
// with two decimals. bottomChannel is Small and keeps only as many low bits as its field has.
const KeyDef<BD> kBottomDetectionKeys[] = {
    KEY(BD, bottomSearchMin, Float, "%.2lf"),
    KEY(BD, bottomSearchMax, Float, "%.2lf"),
    KEY(BD, bottomSearchThreshold, Float, "%.2lf"),
    KEY(BD, bottomSmoothing, Flag, "%ld"),
    KEY(BD, bottomChannel, Small, "%ld"),
    KEY(BD, bottomUseEuclidian, Flag, "%ld"),
};

using DX = CDxfExportSettings;
// The ShowValues keys are Int and keep numbers above 1, unlike the ShowTrack flags. The names are
// shared with the KML table, but the two tables fill different records, so a change to one export
// does not touch the other.
const KeyDef<DX> kDxfExportKeys[] = {
    KEY(DX, matrixIntervalX, Real, "%.3lf"),
    KEY(DX, matrixIntervalY, Real, "%.3lf"),
    KEY(DX, matrixShowValues, Int, "%ld"),
    KEY(DX, matrixHatches, Flag, "%ld"),
    KEY(DX, matrixDecimals, Int, "%ld"),
    KEY(DX, soundingInterval, Real, "%.3lf"),
    KEY(DX, soundingShowTrack, Flag, "%ld"),
    KEY(DX, soundingShowValues, Int, "%ld"),
    KEY(DX, soundingDecimals, Int, "%ld"),
    KEY(DX, rawfileInterval, Real, "%.3lf"),
    KEY(DX, rawfileShowTrack, Flag, "%ld"),
    KEY(DX, rawfileShowValues, Int, "%ld"),
    KEY(DX, rawfileDecimals, Int, "%ld"),
    KEY(DX, advancedSwapAxisZ, Flag, "%ld"),
    KEY(DX, advancedTrueColor, Flag, "%ld"),
};

using KM = CKmlExportSettings;
const KeyDef<KM> kKmlExportKeys[] = {
    KEY(KM, matrixIntervalX, Real, "%.3lf"),
    KEY(KM, matrixIntervalY, Real, "%.3lf"),
    KEY(KM, matrixShowValues, Int, "%ld"),
    KEY(KM, matrixAsImage, Flag, "%ld"),
    KEY(KM, matrixDecimals, Int, "%ld"),
    KEY(KM, soundingInterval, Real, "%.3lf"),
    KEY(KM, soundingShowTrack, Flag, "%ld"),
    KEY(KM, soundingShowValues, Int, "%ld"),
    KEY(KM, soundingDecimals, Int, "%ld"),
    KEY(KM, rawfileInterval, Real, "%.3lf"),
    KEY(KM, rawfileShowTrack, Flag, "%ld"),
    KEY(KM, rawfileShowValues, Int, "%ld"),
    KEY(KM, rawfileDecimals, Int, "%ld"),
};

// System, tools and the sections that are only read.

using SY = CSystemSettings;
// The password row needs a format that is not null although its value is never formatted: with a
// null one WriteKey would return before writing the empty element.
const KeyDef<SY> kSystemKeys[] = {
    KEY(SY, disableScreenSaver, Flag, "%ld"),
    KEY(SY, disablePowerSaver, Flag, "%ld"),
    KEY(SY, recentOnStartup, Flag, "%ld"),
    KEY(SY, locale, Int, "%ld"),
    KEY(SY, formatDateLong, Text, "%ls"),
    KEY(SY, formatDateShort, Text, "%ls"),
    KEY(SY, formatTime, Text, "%ls"),
    KEY(SY, proxyServerUse, Flag, "%ld"),
    KEY(SY, proxyServerAuth, Flag, "%ld"),
    KEY(SY, proxyServer, Text, "%ls"),
    KEY(SY, proxyServerAccount, Text, "%ls"),
    KEY(SY, proxyServerPassword, Secret, "%ls"),
};

using GC = CGeoCodingSettings;
const KeyDef<GC> kGeoCodingKeys[] = {
    KEY(GC, useProjection, Flag, "%ld"),
    KEY(GC, lastAddress, Text, "%ls"),
    KEY(GC, lastZipCode, Text, "%ls"),
    KEY(GC, lastCity, Text, "%ls"),
    KEY(GC, lastCountry, Text, "%ls"),
};

using AN = CAnnotationSettings;
const KeyDef<AN> kAnnotationKeys[] = {
    KEY(AN, enabled, Flag, "%ld"),
    KEY(AN, label, Flag, "%ld"),
    KEY(AN, text, Text, "%ls"),
};

using AS = CAutoSaveSettings;
// The lower limit is applied when the text is read. WriteKey puts out the field as it stands, so a
// smaller interval set in memory is raised at the next load and not at the save.
const KeyDef<AS> kAutoSaveKeys[] = {
    KEY(AS, enabled, Flag, "%ld"),
    KEY(AS, interval, AtLeast120, "%ld"),
};

using PR = CPrinterSettings;
const KeyDef<PR> kPrinterKeys[] = {
    KEY(PR, enabled, Flag, "%ld"),
    KEY(PR, plotUnitsH, Flag, "%ld"),
    KEY(PR, plotUnitsV, Flag, "%ld"),
    KEY(PR, plotProjection, Flag, "%ld"),
    KEY(PR, plotDate, Flag, "%ld"),
    KEY(PR, dateDay, Int, "%ld"),
    KEY(PR, dateMonth, Int, "%ld"),
    KEY(PR, dateYear, Int, "%ld"),
    KEY(PR, comment1, Text, "%ls"),
    KEY(PR, comment2, Text, "%ls"),
    KEY(PR, comment3, Text, "%ls"),
    KEY(PR, comment4, Text, "%ls"),
    KEY(PR, comment5, Text, "%ls"),
};

// Formats of the viewer's own build; the main program never writes this section.
using V3 = CMatrix3dSettings;
// These formats have no 'l', so FormatInteger passes int and unsigned to match. Both variants read
// the section through this table.
const KeyDef<V3> kMatrix3dKeys[] = {
    KEY(V3, enableColors, Flag, "%d"),
    KEY(V3, enableLighting, Flag, "%d"),
    KEY(V3, inverseAxisZ, Flag, "%d"),
    KEY(V3, lightAzimuth, Int, "%d"),
    KEY(V3, lightDirection, Int, "%d"),
    KEY(V3, colorBackground, Color, "%08X"),
    KEY(V3, colorDiffuse, Color, "%08X"),
    KEY(V3, colorLight, Color, "%08X"),
    KEY(V3, viewMode, Int, "%d"),
    KEY(V3, lineWidth, Int, "%d"),
    KEY(V3, pointSize, Int, "%d"),
    KEY(V3, amplificationFactor, Real, "%.3lf"),
};

using DR = CDredgingSettings;
// The null formats make WriteKey skip every row. The sections that use such tables are also bound
// with Writer::Nobody, so they would need both changed before anything is written.
const KeyDef<DR> kDredgingKeys[] = {
    KEY(DR, logginInterval, Int, nullptr),
    KEY(DR, loggingDepthMin, Real, nullptr),
    KEY(DR, loggingFormat, Text, nullptr),
};

using DS = CDredgingSounderSettings;
// The "matrix" key has the same name as a top-level section. OnStartElement tells them apart by
// depth.
const KeyDef<DS> kDredgingSounderKeys[] = {
    KEY(DS, enabled, Flag, nullptr),
    KEY(DS, useDraft, Flag, nullptr),
    KEY(DS, matrix, Text, nullptr),
    KEY(DS, channel, Small, nullptr),
    KEY(DS, draft, Real, nullptr),
};

using DV = CDiggingViewSettings;
// Bound twice, to the records of "diggingView1" and "diggingView2", so a row added here applies to
// both. vesselColor is an Int and read as decimal, unlike the hexadecimal colours elsewhere.
const KeyDef<DV> kDiggingViewKeys[] = {
    KEY(DV, showGrid, Flag, nullptr),
    KEY(DV, showGridLabels, Flag, nullptr),
    KEY(DV, showScale, Flag, nullptr),
    KEY(DV, showCrossSection, Flag, nullptr),
    KEY(DV, showSurface, Flag, nullptr),
    KEY(DV, showAlarm, Flag, nullptr),
    KEY(DV, showDepth, Flag, nullptr),
    KEY(DV, showTide, Flag, nullptr),
    KEY(DV, showDesignElevation, Flag, nullptr),
    KEY(DV, showVessel, Flag, nullptr),
    KEY(DV, showDesign, Flag, nullptr),
    KEY(DV, showOverDredge, Flag, nullptr),
    KEY(DV, showUnderDredge, Flag, nullptr),
    KEY(DV, vesselColor, Int, nullptr),
    KEY(DV, refreshRate, Int, nullptr),
    KEY(DV, displayMinX, Real, nullptr),
    KEY(DV, displayMinY, Real, nullptr),
    KEY(DV, displayMaxX, Real, nullptr),
    KEY(DV, displayMaxY, Real, nullptr),
    KEY(DV, viewMode, Int, nullptr),
    KEY(DV, dredger, Int, nullptr),
};

using D3 = CDiggingView3Settings;
const KeyDef<D3> kDiggingView3Keys[] = {
    KEY(D3, showSurface, Flag, nullptr),
    KEY(D3, showDepth, Flag, nullptr),
    KEY(D3, showBackground, Flag, nullptr),
    KEY(D3, showVessel, Flag, nullptr),
    KEY(D3, showNorth, Flag, nullptr),
    KEY(D3, showMatrix, Flag, nullptr),
    KEY(D3, showDesign, Flag, nullptr),
    KEY(D3, dredger, Int, nullptr),
    KEY(D3, refreshRate, Int, nullptr),
};

using DC = CDiggingViewColorSettings;
// As Color rows these are read in base 16, so the text "ff" means 255.
const KeyDef<DC> kDiggingViewColorKeys[] = {
    KEY(DC, colorCrossHair, Color, nullptr),
    KEY(DC, colorDesign, Color, nullptr),
    KEY(DC, colorSurface, Color, nullptr),
    KEY(DC, colorAlarm, Color, nullptr),
    KEY(DC, colorSection, Color, nullptr),
    KEY(DC, colorUnder, Color, nullptr),
    KEY(DC, colorOverDredge, Color, nullptr),
};

#undef KEY

// Reading state values of the current section besides the indexes of the section bindings.
constexpr int kNoSection = -1;
// Negative numbers cannot be mistaken for an index into m_bindings, which starts at 0. These three
// stand for the parts of the file that fill lists and so have no single record to bind.
constexpr int kDeviceSection = -2;
constexpr int kMobileSection = -3;
constexpr int kHeatmapSection = -4;

// Tells which variant writes a section. Reading ignores it, so each variant takes in whatever
// known sections its file holds.
enum class Writer { MainProgram, MatrixViewer, Nobody };

double NowSeconds()
{
    // The log calls take seconds with a fraction: 1500 ms becomes 1.5.
    return static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
}

// Replaces 'target' by the file 'temp' in one step, as the whole-file writer does (synced, links
// followed, owner, group and permissions kept); a new file is rw-r--r--. False with the reason in
// why.
bool ReplaceFile(const QString& temp, const QString& target, QString* why = nullptr)
{
    // mkstemp creates files that only the owner can read, so a target that does not exist yet
    // would end up with that narrow mode. The wider permissions are set before the replacement, so
    // the file has them from the moment it appears under its own name.
    if (!QFileInfo::exists(WholeFileTarget(target)))
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                        QFile::ReadGroup | QFile::ReadOther);
    QString reason;
    if (ReplaceWithWholeFile(temp, target, &reason))
        return true;
    // A failure must not leave the reason empty: SaveFile has no other sign of failure than the
    // text in 'why' and would report success.
    if (why)
        *why = reason.isEmpty() ? QStringLiteral("the file could not be replaced") : reason;
    return false;
}

// A fresh, unique, empty file beside the file a write of 'target' replaces (the end of its links),
// for writing its replacement.
QString MakeTempFile(const QString& target)
{
    // Links are followed first, so the temporary file lies in the folder of the real file. A
    // rename in one step works only within one file system, and the folder of a link may be on
    // another.
    const QString replaced = WholeFileTarget(target);
    if (replaced.isEmpty())
        return QString();
    // mkstemp needs a writable buffer and overwrites the six X characters in place, giving a name
    // like config.xml.a1B2c3. The buffer therefore holds the final name after the call.
    QByteArray pattern = QFile::encodeName(replaced) + ".XXXXXX";
    // The file is created and opened in a single step, so two writers cannot get the same name. On
    // failure an empty string is returned and errno still holds the cause, which Save and SaveFile
    // put in their message; nothing that could change errno belongs between.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return QString();
    ::close(fd);
    return QFile::decodeName(pattern);
}

// True when both files hold the same bytes.
bool SameContent(const QString& a, const QString& b)
{
    // Differing sizes settle the question without reading the contents. A file that cannot be
    // opened counts as different, which makes Save keep a fresh copy.
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    // readAll returns what it got so far when reading fails, so both error states are checked;
    // otherwise two equal beginnings could pass for equal files.
    return first.readAll() == second.readAll() && first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
}

// True when the file exists and is well-formed XML.
bool IsWellFormed(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    // A plain reader is used instead of this store's own callbacks, so checking a file does not
    // change any setting. It tells only whether the XML can be read to its end, not whether it
    // holds known settings.
    CFileSax probe;
    return probe.Parse(path) == 0;
}

// Empties every proxy password element of a settings file written before passwords moved to the
// credentials file. The rest of the file is kept byte for byte. False when it could not be
// rewritten.
bool ScrubPassword(const QString& path)
{
    // A file that cannot be opened, for example a backup that does not exist yet, counts as having
    // nothing to remove.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QByteArray data = file.readAll();
    file.close();
    // The tags are searched as bytes and not through the XML reader, so layout, comments and
    // unknown elements stay untouched.
    static const QByteArray open = "<proxyServerPassword>";
    static const QByteArray close = "</proxyServerPassword>";
    bool changed = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = data.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype valueStart = start + open.size();
        // A start tag without its end tag ends the search, because there is no telling where the
        // value stops. What was removed before it still gets written.
        const qsizetype end = data.indexOf(close, valueStart);
        if (end < 0)
            break;
        if (end > valueStart) {
            data.remove(valueStart, end - valueStart);
            changed = true;
        }
        // After the removal the end tag starts at valueStart. With the start tag at 0 and the
        // value "abc", valueStart is 21 and end is 24; three bytes go, the 22-byte end tag now
        // begins at 21 and the search resumes at 43. For an empty value the same sum holds without
        // a removal.
        from = valueStart + close.size();
    }
    // With nothing to empty, the file is not rewritten at all, so an ordinary start leaves the
    // settings files alone.
    if (!changed)
        return true;
    const QString temp = MakeTempFile(path);
    if (temp.isEmpty())
        return false;
    QFile out(temp);
    // write may only fill a buffer, so the flush is part of the test: a full disk has to show
    // before the new file takes the place of the old one.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size() || !out.flush()) {
        out.close();
        QFile::remove(temp);
        return false;
    }
    out.close();
    // Until this succeeds the old file is intact, so on failure it is enough to delete the
    // temporary one.
    if (!ReplaceFile(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One section element bound to its record and key table.

struct ConfigSectionBinding {
    // Needed because m_bindings owns the typed bindings through pointers to this base. The base
    // hides the record type, which lets sections of different types sit in one list.
    virtual ~ConfigSectionBinding() = default;
    virtual bool HasKey(const QString& name) const = 0;
    // Returns false for an unknown name. 'secret' and 'unreadable' are only ever set to true, so
    // the caller has to clear them first.
    virtual bool Read(const QString& name, const QString& text, bool firstChunk, bool* secret, bool* unreadable) = 0;
    virtual void Write(CFileSax& writer) const = 0;

    // The element name in the file: OnStartElement looks a section up by it, and WriteTo uses it
    // to find the places for the lists.
    QString element;
    Writer writer = Writer::Nobody;
};

namespace {

// Joins a record and its table for one section. The record is held by reference and belongs to the
// CConfiguration that owns the binding, so that object must stay at its address: a copied or moved
// one would have bindings pointing into the old object.
template <class R>
struct SectionBinding final : ConfigSectionBinding {
    SectionBinding(const char* name, Writer by, R& rec, std::span<const KeyDef<R>> table)
        : record(rec), keys(table)
    {
        element = QLatin1String(name);
        writer = by;
    }
    // The leading :: is required: inside the class the plain name means this member, which hides
    // the template function of the same name.
    bool HasKey(const QString& name) const override { return ::HasKey(keys, name); }
    bool Read(const QString& name, const QString& text, bool firstChunk, bool* secret, bool* unreadable) override
    {
        return ReadKey(record, keys, name, text, firstChunk, secret, unreadable);
    }
    void Write(CFileSax& out) const override
    {
        out.WriteStartElement(element);
        WriteKeys(out, record, keys);
        out.WriteEndElement(element);
    }

    R& record;
    std::span<const KeyDef<R>> keys;
};

// The array length is deduced, so a row added to a table needs no other change. The record and the
// table must share the type R, so binding a table to the wrong kind of record does not compile.
template <class R, std::size_t N>
std::unique_ptr<ConfigSectionBinding> Bind(const char* name, Writer by, R& record, const KeyDef<R> (&keys)[N])
{
    return std::make_unique<SectionBinding<R>>(name, by, record, std::span<const KeyDef<R>>(keys, N));
}

} // namespace

// ---------------------------------------------------------------------------------------------

CConfiguration::CConfiguration(Variant variant)
    : m_variant(variant), m_currentSection(kNoSection)
{
    // Only connects the records, which exist by now as members, with their tables. No file is read
    // until Load is called, so until then the records hold their defaults.
    BindSections();
    // The viewer starts unlit; the main program's copy of the section keeps its own default.
    if (variant != Variant::MatrixViewer)
        m_matrix3d.enableLighting = 1;
}

// Defined here, where ConfigSectionBinding is a complete type, because destroying the owning
// pointers in m_bindings needs its destructor.
CConfiguration::~CConfiguration() = default;

// Runs once, from the constructor. While a file is read m_currentSection holds an index into this
// list, so the list must not change during a load. The lookup takes the first binding with a
// matching name, so an element name should be bound once.
void CConfiguration::BindSections()
{
    // The order is the writer's order; devices and vessels follow "activityView", the heat-map
    // colours follow "colors". The sections the main program only reads come last.
    const Writer main = Writer::MainProgram;
    m_bindings.push_back(Bind("globals", main, m_globals, kGlobalKeys));
    m_bindings.push_back(Bind("activityView", main, m_activityView, kActivityViewKeys));
    m_bindings.push_back(Bind("units", main, m_units, kUnitsKeys));
    m_bindings.push_back(Bind("matrix", main, m_matrix, kMatrixKeys));
    m_bindings.push_back(Bind("route", main, m_route, kRouteKeys));
    m_bindings.push_back(Bind("sections", main, m_sections, kSectionsKeys));
    m_bindings.push_back(Bind("boundaries", main, m_boundaries, kBoundariesKeys));
    m_bindings.push_back(Bind("crossTrackAlarms", main, m_crossTrackAlarms, kCrossTrackKeys));
    m_bindings.push_back(Bind("speedAlarms", main, m_speedAlarms, kSpeedKeys));
    m_bindings.push_back(Bind("sounderAlarms", main, m_sounderAlarms, kSounderKeys));
    m_bindings.push_back(Bind("gpsAlarms", main, m_gpsAlarms, kGpsKeys));
    m_bindings.push_back(Bind("dredgingAlarms", main, m_dredgingAlarms, kDredgingAlarmKeys));
    m_bindings.push_back(Bind("boundaryAlarms", main, m_boundaryAlarms, kBoundaryAlarmKeys));
    m_bindings.push_back(Bind("printer", main, m_printer, kPrinterKeys));
    m_bindings.push_back(Bind("annotation", main, m_annotation, kAnnotationKeys));
    m_bindings.push_back(Bind("autoSave", main, m_autoSave, kAutoSaveKeys));
    m_bindings.push_back(Bind("rtk", main, m_rtk, kRtkKeys));
    m_bindings.push_back(Bind("calibration", main, m_calibration, kCalibrationKeys));
    m_bindings.push_back(Bind("sidescan", main, m_sideScan, kSideScanKeys));
    m_bindings.push_back(Bind("ecdis", main, m_ecdis, kEcdisKeys));
    m_bindings.push_back(Bind("soundings", main, m_soundings, kSoundingsKeys));
    m_bindings.push_back(Bind("system", main, m_system, kSystemKeys));
    m_bindings.push_back(Bind("geoCoding", main, m_geoCoding, kGeoCodingKeys));
    m_bindings.push_back(Bind("rawData", main, m_rawData, kRawDataKeys));
    m_bindings.push_back(Bind("colors", main, m_colors, kColorsKeys));
    m_bindings.push_back(Bind("echoGram", main, m_echoGram, kEchoGramKeys));
    m_bindings.push_back(Bind("dxfExport", main, m_dxfExport, kDxfExportKeys));
    m_bindings.push_back(Bind("kmlExport", main, m_kmlExport, kKmlExportKeys));
    m_bindings.push_back(Bind("advanced", main, m_advanced, kAdvancedKeys));
    m_bindings.push_back(Bind("bottomDetection", main, m_bottomDetection, kBottomDetectionKeys));
    // Both variants read this section, but only the viewer writes it, and it is the only one the
    // viewer writes. The string is the element name in existing files and has to stay as it is.
    m_bindings.push_back(Bind("terrainScopeer", Writer::MatrixViewer, m_matrix3d, kMatrix3dKeys));
    m_bindings.push_back(Bind("dredging", Writer::Nobody, m_dredging, kDredgingKeys));
    m_bindings.push_back(Bind("dredgingSounder", Writer::Nobody, m_dredgingSounder, kDredgingSounderKeys));
    // This record and the next share one key table but keep separate values.
    m_bindings.push_back(Bind("diggingView1", Writer::Nobody, m_diggingView1, kDiggingViewKeys));
    m_bindings.push_back(Bind("diggingView2", Writer::Nobody, m_diggingView2, kDiggingViewKeys));
    m_bindings.push_back(Bind("diggingView3", Writer::Nobody, m_diggingView3, kDiggingView3Keys));
    m_bindings.push_back(Bind("diggingViewColors", Writer::Nobody, m_diggingViewColors, kDiggingViewColorKeys));
}

// ---- files ----

QString CConfiguration::FilePath() const
{
    // The name is appended directly, so GetConfigFolder has to return a path that ends with a
    // separator. Each variant has its own file, so the viewer and the main program do not
    // overwrite each other.
    return GetConfigFolder() + (m_variant == Variant::MatrixViewer ? QStringLiteral("mviewer.xml") : QStringLiteral("config.xml"));
}

QString CConfiguration::BackupPath() const
{
    return GetConfigFolder() + (m_variant == Variant::MatrixViewer ? QStringLiteral("mviewer.bak") : QStringLiteral("config.bak"));
}

// Puts the factory file in place of config.xml, whichever variant calls it, and returns 0 or -1.
// The settings in memory do not change; a Load has to follow for the restored file to take effect.
// On failure the reason goes to the log.
int CConfiguration::RestoreFactoryFile()
{
    const QString factory = bvplatform::EnsureDataFile(QStringLiteral("Config/config.dat"));
    if (factory.isEmpty()) {
        WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] The factory configuration file config.dat is missing.");
        return -1;
    }
    QString why;
    if (!CopyFileReplacing(factory, GetConfigFolder() + QStringLiteral("config.xml"), &why)) {
        WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] Failed to restore the factory configuration (%s).",
                  qUtf8Printable(why));
        return -1;
    }
    return 0;
}

// Reads the settings file and, if that fails, its backup. Returns 0 when either could be read in
// full and -1 when neither could. For a damaged main file the notice is set in both cases, so 0
// alone does not mean that the main file was sound.
int CConfiguration::Load()
{
    const QString path = FilePath();
    const QString backup = BackupPath();
    // Results of an earlier Load are dropped first: Save reuses m_damagedCopy, and the notice must
    // describe this load only.
    m_loadNotice.clear();
    m_damagedCopy.clear();
    if (LoadFile(path) == 0) {
        SettlePassword(m_passwordRead);
        return 0;
    }
    // Kept aside because loading the backup resets m_passwordRead. A password that was read before
    // the damaged place still has to be moved to the credentials.
    bool passwordRead = m_passwordRead;
    // A file that is there but cannot be read is damaged: it may hold settings newer than the
    // backup, so a copy of it is kept before anything can replace it.
    const bool damaged = QFileInfo::exists(path);
    QString keptWhy;
    if (damaged)
        m_damagedCopy = KeepDamagedCopy(path, &keptWhy);
    const bool haveBackup = QFileInfo::exists(backup);
    // The backup is read over what the damaged file has already set; the records are not returned
    // to their defaults in between, so a value the backup lacks stays as it was read.
    const int result = haveBackup ? LoadFile(backup) : -1;
    passwordRead = passwordRead || m_passwordRead;
    // Done after both attempts, so the password is taken from the record in its final state. If
    // either file held one, the one read last is used.
    SettlePassword(passwordRead);
    if (!damaged) {
        // A missing main file with a good backup is not treated as damage: it is logged as a
        // warning and the load counts as successful, without a notice.
        if (result == 0) {
            WriteLogF(NowSeconds(), LOG_WARNING, "General", "[Config] %s is missing; its backup %s was loaded.",
                      qUtf8Printable(path), qUtf8Printable(backup));
            return 0;
        }
        ReportErrorF(9, 0, "%s",
                     "Failed to load main configuration file. Make sure it exists, reinstall the application or "
                     "restore the file from a backup.");
        return -1;
    }
    QString text = QStringLiteral("[Config] The settings file %1 is damaged").arg(path);
    if (result == 0)
        text += QStringLiteral("; the settings of its backup %1 were loaded instead.").arg(backup);
    else if (haveBackup)
        text += QStringLiteral(" and its backup %1 cannot be read either; the settings read before the damage and the "
                               "defaults for the rest are in use.").arg(backup);
    else
        text += QStringLiteral(" and there is no backup %1; the settings read before the damage and the defaults for the "
                               "rest are in use.").arg(backup);
    // The sentence about the copy depends on whether KeepDamagedCopy returned a name. An empty
    // name also matters later, since Save then tries again and refuses to write if that fails too.
    if (!m_damagedCopy.isEmpty())
        text += QStringLiteral(" The damaged file is kept as %1.").arg(m_damagedCopy);
    else
        text += QStringLiteral(" No copy of the damaged file could be kept (%1): it is left as it is, and the settings are "
                               "not saved over it.").arg(keptWhy);
    // Kept in a member besides being reported. The level is a warning when the backup took over,
    // and an error when the settings are only partly those of the user.
    m_loadNotice = text;
    m_loadNoticeLevel = result == 0 ? LOG_WARNING : LOG_ERROR;
    AppServices().ReportError(m_loadNoticeLevel | 8, 0, text);
    // The reader's own failure codes are reduced to -1.
    return result == 0 ? 0 : -1;
}

// After Load: a password found in a settings file moves to the credentials file and out of the
// settings files; otherwise the password comes from the credentials file.
void CConfiguration::SettlePassword(bool passwordInFile)
{
    // Only the main program stores the proxy password, so the viewer leaves the credentials file
    // and the main program's files alone.
    if (m_variant != Variant::MainProgram)
        return;
    CCredentials credentials;
    const QString owner = QLatin1String(ProxyPasswordOwner);
    QString password;
    if (passwordInFile) {
        {
            // The lock covers just the copy of the string; the credentials file is read and
            // written without it, so other threads are not held up by disk work.
            std::lock_guard<std::mutex> guard(m_lock);
            password = m_system.proxyServerPassword;
        }
        // Returning here keeps the settings files as they are. Going on to empty them after a
        // failed store would destroy the only copy of the password.
        if (credentials.Set(owner, password) != 0) {
            WriteLogF(NowSeconds(), LOG_ERROR, "General",
                      "[Config] The proxy password could not be stored in %s; the settings file keeps it until the "
                      "next save.",
                      qUtf8Printable(credentials.Path()));
            return;
        }
        WriteLogF(NowSeconds(), LOG_INFO, "General", "[Config] The proxy password was moved to the credentials file.");
    } else {
        // The value replaces whatever the record held, including when it is empty, so after a load
        // the record agrees with the credentials file.
        password = credentials.Get(owner);
        std::lock_guard<std::mutex> guard(m_lock);
        m_system.proxyServerPassword = password;
    }
    // The emptying below also runs when the password came from the credentials file. A backup that
    // still holds one, or a file that could not be rewritten last time, is thus handled at a later
    // load.
    if (password.isEmpty())
        return;
    // The credentials file holds the password now; older copies in the settings files go.
    for (const QString& file : {FilePath(), BackupPath()}) {
        // A failure is only logged: the password is already in the credentials file and the load
        // itself has worked.
        if (!ScrubPassword(file))
            WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] Failed to remove the proxy password from %s.",
                      qUtf8Printable(file));
    }
}

// Works in a fixed order: password, temporary file, backup, replacement. The current file is not
// touched before the last step, so a failure at any point leaves it readable. Returns 0 only if
// everything that counts was stored.
int CConfiguration::Save()
{
    const QString path = FilePath();
    const QString backup = BackupPath();
    m_lastError.clear();
    // The folder may not exist on a first run, and without it no temporary file could be created.
    QDir().mkpath(GetConfigFolder());

    int result = 0;
    if (m_variant == Variant::MainProgram) {
        QString password;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Copied in a block of its own so the lock is free again before WriteTo, which takes
            // the same non-recursive mutex and would otherwise wait for itself.
            password = m_system.proxyServerPassword;
        }
        CCredentials credentials;
        const QString owner = QLatin1String(ProxyPasswordOwner);
        // The stored password is compared first, so the credentials file is written only when it
        // has changed. A failure is remembered in 'result' while the other settings are still
        // saved, so Save can return -1 although the settings file was replaced.
        if (credentials.Get(owner) != password && credentials.Set(owner, password) != 0) {
            WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] Failed to write the credentials file %s.",
                      qUtf8Printable(credentials.Path()));
            m_lastError = QStringLiteral("the proxy password could not be kept in the credentials file %1")
                              .arg(credentials.Path());
            result = -1;
        }
    }

    const QString temp = MakeTempFile(path);
    if (temp.isEmpty() || WriteTo(temp) != 0) {
        // Without a temporary file the cause is the errno left by MakeTempFile; otherwise the
        // writer knows it. The text is fetched before the file is removed, since that call may
        // change errno.
        const QString why = temp.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : WriteError();
        if (!temp.isEmpty())
            QFile::remove(temp);
        WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] Failed to write %s (%s); the file is left as it was.",
                  qUtf8Printable(path), qUtf8Printable(why));
        m_lastError = why;
        return -1;
    }
    // The previous file becomes the backup only when it is sound: a damaged file that Load had
    // to fall back from must not replace a good backup. It may hold settings newer than the
    // backup, so it is replaced only once a whole copy of it is kept beside.
    if (IsWellFormed(path)) {
        // A backup that cannot be written does not stop the save; the older backup stays and only
        // a warning is logged.
        QString why;
        if (!CopyFileReplacing(path, backup, &why))
            WriteLogF(NowSeconds(), LOG_WARNING, "General", "[Config] Failed to copy %s to %s (%s); the backup is left as it was.",
                      qUtf8Printable(path), qUtf8Printable(backup), qUtf8Printable(why));
    } else if (QFileInfo::exists(path)) {
        // The copy kept when Load met the damage serves while the file is unchanged.
        QString why;
        // Comparing the contents shows whether the file is still the one Load found. If it has
        // changed since, the earlier copy does not cover it and a new one is made.
        const QString kept = !m_damagedCopy.isEmpty() && SameContent(path, m_damagedCopy) ? m_damagedCopy
                                                                                         : KeepDamagedCopy(path, &why);
        // Nothing has been replaced yet, so giving up here loses only the temporary file, and the
        // settings in memory can be saved later.
        if (kept.isEmpty()) {
            QFile::remove(temp);
            WriteLogF(NowSeconds(), LOG_ERROR, "General",
                      "[Config] %s is damaged and no copy of it could be kept (%s); it is left as it is and the "
                      "settings were not saved.",
                      qUtf8Printable(path), qUtf8Printable(why));
            m_lastError = QStringLiteral("the file is damaged and no copy of it could be kept (%1)").arg(why);
            return -1;
        }
        if (QFileInfo::exists(backup))
            WriteLogF(NowSeconds(), LOG_WARNING, "General", "[Config] %s is damaged; the backup %s is kept and the damaged "
                      "file is kept as %s.", qUtf8Printable(path), qUtf8Printable(backup), qUtf8Printable(kept));
        else
            WriteLogF(NowSeconds(), LOG_WARNING, "General", "[Config] %s is damaged and there is no backup %s; the damaged "
                      "file is kept as %s.", qUtf8Printable(path), qUtf8Printable(backup), qUtf8Printable(kept));
    }
    QString why;
    // The backup, or the copy of a damaged file, has been dealt with by now, so the old contents
    // may be given up.
    if (!ReplaceFile(temp, path, &why)) {
        QFile::remove(temp);
        WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] Failed to replace %s (%s); the file is left as it was.",
                  qUtf8Printable(path), qUtf8Printable(why));
        m_lastError = why;
        return -1;
    }
    // 0, or the -1 kept from a failed write of the credentials file.
    return result;
}

// Writes the settings to a file the caller names, through a temporary file as Save does, but
// without a backup and without touching the credentials. The password element is empty in this
// file too, so an exported copy does not carry the password.
int CConfiguration::SaveFile(const QString& path)
{
    m_lastError.clear();
    if (path.isEmpty()) {
        m_lastError = QStringLiteral("no file was named");
        return -1;
    }
    const QString temp = MakeTempFile(path);
    // Doubles as the sign of success: it stays empty only if each step worked, which is why
    // ReplaceFile fills in a reason for every failure.
    QString why;
    if (temp.isEmpty())
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (WriteTo(temp) != 0)
        why = WriteError();
    else
        ReplaceFile(temp, path, &why);
    if (why.isEmpty())
        return 0;
    // Reached after a failure in writing or replacing; the temporary file would otherwise stay
    // beside the target.
    if (!temp.isEmpty())
        QFile::remove(temp);
    WriteLogF(NowSeconds(), LOG_ERROR, "General", "[Config] The settings could not be written to %s (%s); a file that was "
              "there is left as it was.", qUtf8Printable(path), qUtf8Printable(why));
    m_lastError = why;
    return -1;
}

int CConfiguration::WriteTo(const QString& path)
{
    // Held for the whole write so the file shows one consistent state even if another thread
    // changes settings meanwhile. The mutex is not recursive, so callers must not hold it, and the
    // helpers called from here must not take it.
    std::lock_guard<std::mutex> guard(m_lock);
    ResetIndent();
    if (OpenFile(path) != 0)
        return -1;
    WriteDeclaration(QStringLiteral("UTF-8"));
    const QString root = QStringLiteral("configuration");
    WriteStartElement(root);
    const Writer writer = m_variant == Variant::MatrixViewer ? Writer::MatrixViewer : Writer::MainProgram;
    for (const auto& binding : m_bindings) {
        // The viewer thus writes only its own section. As it skips "activityView" and "colors", it
        // reaches neither the device and vessel lists nor the heat-map colours below.
        if (binding->writer != writer)
            continue;
        binding->Write(*this);
        if (binding->element == QLatin1String("activityView")) {
            WriteDevices();
            WriteMobiles();
        } else if (binding->element == QLatin1String("colors")) {
            WriteHeatmap();
        }
    }
    WriteEndElement(root);
    // The result of closing is passed on, so a failure that shows only at the end makes the caller
    // discard the temporary file instead of using it.
    return CloseFile();
}

// Runs under the lock taken by WriteTo. The surrounding element is written even when there are no
// devices: on loading it clears the list, so an empty list stays empty after a restart.
void CConfiguration::WriteDevices()
{
    const QString devices = QStringLiteral("devices");
    const QString device = QStringLiteral("device");
    WriteStartElement(devices);
    for (const auto& record : m_devices) {
        WriteStartElement(device);
        WriteKeys(*this, *record, std::span<const KeyDef<D>>(kDeviceKeys));
        WriteEndElement(device);
    }
    WriteEndElement(devices);
}

// Each vessel record is spread over three places: its main keys, the list of plugin ids and the 3D
// shape keys. The surrounding element is written for an empty list too, because reading it is what
// clears the old vessels.
void CConfiguration::WriteMobiles()
{
    const QString mobiles = QStringLiteral("mobiles");
    const QString mobile = QStringLiteral("mobile");
    const QString plugins = QStringLiteral("plugins");
    const QString shapes = QStringLiteral("shapes3D");
    WriteStartElement(mobiles);
    for (const auto& record : m_mobiles) {
        WriteStartElement(mobile);
        WriteKeys(*this, *record, std::span<const KeyDef<M>>(kMobileKeys));
        WriteStartElement(plugins);
        // The ids form a list, so they are written as repeated elements outside the key tables,
        // and OnStartElement and OnCharacters treat the name "plugin" specially for vessels.
        for (std::uint16_t id : record->plugins)
            WriteValue(*this, "plugin", FormatInteger("%u", id));
        WriteEndElement(plugins);
        WriteStartElement(shapes);
        WriteKeys(*this, *record, std::span<const KeyDef<M>>(kMobileShapeKeys));
        WriteEndElement(shapes);
        WriteEndElement(mobile);
    }
    WriteEndElement(mobiles);
}

// One "color" element for each entry, in list order, since the position of a colour is not stored
// otherwise. OnCharacters reads them back with HexToColor, so both conversions have to use the
// same notation.
void CConfiguration::WriteHeatmap()
{
    const QString heatmap = QStringLiteral("heatmap");
    WriteStartElement(heatmap);
    char text[8];
    for (COLORREF color : m_heatmapColors) {
        ColorToHexA(color, text);
        WriteValue(*this, "color", text);
    }
    WriteEndElement(heatmap);
}

// ---- reading ----

void CConfiguration::ResetReader()
{
    m_currentElement.clear();
    m_currentSection = kNoSection;
    // Starts at -1 so the root element gets depth 0 and its direct children, the sections, get
    // depth 1.
    m_depth = -1;
    m_firstChunk = false;
    // Cleared for each file, which is why Load has to save the flag before it reads the backup.
    m_passwordRead = false;
    m_device.reset();
    m_mobile.reset();
}

// The lock is held throughout Parse, and the callbacks below run inside that call: they change the
// records directly and must not use the accessors, which would lock the same mutex again. Returns
// the reader's result, 0 for success. After a failure the values read so far stay in the records.
int CConfiguration::LoadFile(const QString& path)
{
    QStringList warnings;
    int result;
    m_lastError.clear();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ResetReader();
        result = Parse(path);
        // Counted up even when the file could not be read to its end, because some records may
        // have changed already.
        m_revision.fetch_add(1, std::memory_order_release);
        // A device or vessel left open by a file that broke off is not taken.
        m_device.reset();
        m_mobile.reset();
        m_currentSection = kNoSection;
        m_currentElement.clear();
        // Taken over under the lock and logged after it is released, so writing the log does not
        // delay other threads. The swap also empties the member for the next file.
        warnings.swap(m_readWarnings);
    }
    for (const QString& warning : warnings)
        WriteLogText(NowSeconds(), LOG_WARNING, QStringLiteral("General"), warning);
    if (result != 0 && m_lastError.isEmpty()) {
        // Not even opened: the system's reason.
        QFile file(path);
        // The file is opened a second time only to obtain the system's message; OnError would have
        // left a text if the reader had got as far as the contents.
        m_lastError = !file.open(QIODevice::ReadOnly) ? file.errorString() : QStringLiteral("it could not be read");
    }
    // A message reported during a read that still succeeded must not remain as the last error.
    if (result == 0)
        m_lastError.clear();
    return result;
}

void CConfiguration::OnError(const QString& message, int line, int column, int)
{
    // The first error is where the reader stopped.
    if (m_lastError.isEmpty())
        m_lastError = ErrorPlace(message, line, column);
}

void CConfiguration::OnStartElement(const QString& name, SaxAttributes)
{
    // Counts elements that are open: "configuration" is 0, "dredgingSounder" is 1 and the "matrix"
    // inside it is 2.
    ++m_depth;

    // Is the name a key of the section being read? Inside a section a key wins over a section
    // of the same name (the "matrix" key of "dredgingSounder"), except for the direct children
    // of the root, which are always sections.
    bool isKey = false;
    // An index of 0 or more is a bound section; the list sections below have their own tables. For
    // the heat map no test is needed, since "color" is not the name of a section.
    if (m_currentSection >= 0)
        isKey = m_bindings[static_cast<size_t>(m_currentSection)]->HasKey(name);
    else if (m_currentSection == kDeviceSection)
        isKey = HasKey(std::span<const KeyDef<D>>(kDeviceKeys), name);
    else if (m_currentSection == kMobileSection)
        isKey = name == QLatin1String("plugin") || HasKey(std::span<const KeyDef<M>>(kMobileKeys), name) ||
                HasKey(std::span<const KeyDef<M>>(kMobileShapeKeys), name);
    // At depth 2 "matrix" inside "dredgingSounder" is a key and leaves the section alone. At depth
    // 1 it starts the matrix section, even though m_currentSection still names the previous one,
    // because the end of a section does not reset it.
    const bool mayBeSection = !isKey || m_depth <= 1;

    if (mayBeSection) {
        // The list in memory is cleared only when the file has such an element, so a file without
        // it leaves the devices as they are. The same holds for vessels and heat-map colours.
        if (name == QLatin1String("devices")) {
            m_devices.clear();
        } else if (name == QLatin1String("mobiles")) {
            m_mobiles.clear();
        } else if (name == QLatin1String("device")) {
            m_currentSection = kDeviceSection;
            // The record starts with its defaults and joins the list only at its end tag, so keys
            // absent from the file keep the defaults.
            m_device = std::make_unique<CDeviceConfig>();
        } else if (name == QLatin1String("mobile")) {
            m_currentSection = kMobileSection;
            m_mobile = std::make_unique<CMobileConfig>();
        } else if (name == QLatin1String("heatmap")) {
            m_currentSection = kHeatmapSection;
            m_heatmapColors.clear();
        } else {
            // A name that is not found, such as "shapes3D" inside a vessel, leaves the section
            // unchanged, so the keys within it still go to the same record.
            for (size_t i = 0; i < m_bindings.size(); ++i) {
                if (m_bindings[i]->element == name) {
                    m_currentSection = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    m_currentElement = name;
    // Tells OnCharacters that the next text starts a new value instead of continuing the last one.
    m_firstChunk = true;
}

void CConfiguration::OnEndElement(const QString& name)
{
    --m_depth;
    // Moving the record out leaves m_device null, so text met before the next "device" element is
    // ignored by OnCharacters.
    if (name == QLatin1String("device") && m_device) {
        m_devices.push_back(std::move(m_device));
    } else if (name == QLatin1String("mobile") && m_mobile) {
        m_mobiles.push_back(std::move(m_mobile));
    }
    // Without a current element, the line breaks and indentation between elements are passed over
    // instead of being read as values.
    m_currentElement.clear();
}

void CConfiguration::OnCharacters(const QString& text)
{
    if (m_currentSection == kNoSection || m_currentElement.isEmpty())
        return;
    // The flag is used up by the first piece of text; further pieces for the same element are then
    // appended to text fields.
    const bool first = m_firstChunk;
    m_firstChunk = false;

    bool unreadable = false;
    QString section;
    switch (m_currentSection) {
    case kDeviceSection:
        // The section number stays on the device section after the end tag, so the record itself
        // shows whether a device is open.
        if (!m_device)
            return;
        section = QStringLiteral("device");
        // The result is ignored, so elements that are not in the table are skipped without a
        // warning. No pointer for secrets is passed, as this table has no such key.
        ReadKey(*m_device, std::span<const KeyDef<D>>(kDeviceKeys), m_currentElement, text, first, nullptr, &unreadable);
        break;
    case kMobileSection:
        if (!m_mobile)
            return;
        section = QStringLiteral("mobile");
        // A plugin id is added to the list instead of replacing a field. A text without digits
        // adds nothing and is reported like any other unreadable number.
        if (m_currentElement == QLatin1String("plugin")) {
            bool readable = false;
            const auto id = static_cast<std::uint16_t>(ParseUnsigned(text, 10, readable));
            if (!readable)
                unreadable = true;
            else if (first)
                m_mobile->plugins.push_back(id);
            else if (!m_mobile->plugins.empty())
                m_mobile->plugins.back() = id;
        } else if (!ReadKey(*m_mobile, std::span<const KeyDef<M>>(kMobileKeys), m_currentElement, text, first,
                            nullptr, &unreadable)) {
            // Tried only when the first table does not know the name. Elements unknown to both are
            // ignored.
            ReadKey(*m_mobile, std::span<const KeyDef<M>>(kMobileShapeKeys), m_currentElement, text, first, nullptr,
                    &unreadable);
        }
        break;
    case kHeatmapSection:
        if (m_currentElement == QLatin1String("color")) {
            // The conversion gives no sign of unreadable text, so this branch returns without
            // reaching the warning below.
            const COLORREF color = HexToColor(text);
            if (first)
                m_heatmapColors.push_back(color);
            else if (!m_heatmapColors.empty())
                m_heatmapColors.back() = color;
        }
        return;
    default: {
        // The remaining values of m_currentSection are indexes set by OnStartElement. kNoSection
        // was turned away at the top, so the index is within the list.
        const auto& binding = m_bindings[static_cast<size_t>(m_currentSection)];
        section = binding->element;
        bool secret = false;
        binding->Read(m_currentElement, text, first, &secret, &unreadable);
        // Only raised here and cleared by ResetReader, so one password element that is not empty
        // is enough for the whole file.
        if (secret)
            m_passwordRead = true;
        break;
    }
    }
    // Only numeric fields can be unreadable, so a password does not reach the log this way. The
    // quoted text is cut to 64 characters to keep a damaged file from flooding it.
    if (unreadable) {
        // Logged once the file is read, outside the lock.
        m_readWarnings.append(FormatText("[Config] Unreadable value \"%s\" of %s in section %s; the setting keeps its value.",
                                         qUtf8Printable(text.left(64)), qUtf8Printable(m_currentElement),
                                         qUtf8Printable(section)));
    }
}

// ---- accessors ----

#define SECTION_ACCESSORS(Name, Type, member)                       \
    void CConfiguration::Get##Name(Type& out) const                 \
    {                                                               \
        std::lock_guard<std::mutex> guard(m_lock);                  \
        out = member;                                               \
    }                                                               \
    void CConfiguration::Set##Name(const Type& in)                  \
    {                                                               \
        std::lock_guard<std::mutex> guard(m_lock);                  \
        member = in;                                                \
        m_revision.fetch_add(1, std::memory_order_release);         \
    }

// Each pair copies a whole record under the lock, so a reader never sees one half changed. To
// change one field, get the record, edit it and set it again; the lock is not held between the
// calls, so whichever Set comes last decides every field. Each Set counts the revision up, even
// when the values are equal.
SECTION_ACCESSORS(Globals, CGlobalSettings, m_globals)
SECTION_ACCESSORS(ActivityView, CActivityViewSettings, m_activityView)
SECTION_ACCESSORS(Units, CUnitsSettings, m_units)
SECTION_ACCESSORS(Matrix, CMatrixSettings, m_matrix)
SECTION_ACCESSORS(Route, CRouteSettings, m_route)
SECTION_ACCESSORS(Sections, CSectionsSettings, m_sections)
SECTION_ACCESSORS(Boundaries, CBoundariesSettings, m_boundaries)
SECTION_ACCESSORS(CrossTrackAlarms, CCrossTrackAlarmSettings, m_crossTrackAlarms)
SECTION_ACCESSORS(SpeedAlarms, CSpeedAlarmSettings, m_speedAlarms)
SECTION_ACCESSORS(SounderAlarms, CSounderAlarmSettings, m_sounderAlarms)
SECTION_ACCESSORS(GpsAlarms, CGpsAlarmSettings, m_gpsAlarms)
SECTION_ACCESSORS(BoundaryAlarms, CBoundaryAlarmSettings, m_boundaryAlarms)
SECTION_ACCESSORS(Printer, CPrinterSettings, m_printer)
SECTION_ACCESSORS(Annotation, CAnnotationSettings, m_annotation)
SECTION_ACCESSORS(AutoSave, CAutoSaveSettings, m_autoSave)
SECTION_ACCESSORS(Rtk, CRtkSettings, m_rtk)
SECTION_ACCESSORS(Calibration, CCalibrationSettings, m_calibration)
SECTION_ACCESSORS(SideScan, CSideScanSettings, m_sideScan)
SECTION_ACCESSORS(Ecdis, CEcdisSettings, m_ecdis)
SECTION_ACCESSORS(Soundings, CSoundingsSettings, m_soundings)
SECTION_ACCESSORS(System, CSystemSettings, m_system)
SECTION_ACCESSORS(RawData, CRawDataSettings, m_rawData)
SECTION_ACCESSORS(EchoGram, CEchoGramSettings, m_echoGram)
SECTION_ACCESSORS(Advanced, CAdvancedSettings, m_advanced)
SECTION_ACCESSORS(BottomDetection, CBottomDetectionSettings, m_bottomDetection)
SECTION_ACCESSORS(Matrix3d, CMatrix3dSettings, m_matrix3d)

#undef SECTION_ACCESSORS

void CConfiguration::GetDevices(std::vector<CDeviceConfig*>& out) const
{
    // The vector owns its pointers: records from an earlier call are deleted here. It must
    // therefore be empty or hold pointers that came from new and that nobody else uses.
    for (CDeviceConfig* record : out)
        delete record;
    out.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    out.reserve(m_devices.size());
    // Deep copies, which the caller has to delete or hand back in a later call. They stay valid
    // when the store is changed or reloaded.
    for (const auto& record : m_devices)
        out.push_back(new CDeviceConfig(*record));
}

void CConfiguration::SetDevices(const std::vector<CDeviceConfig*>& in)
{
    // The copies are made before the lock is taken, so it is held only for the swap. The guard is
    // declared after this vector and thus destroyed first, so the old records are freed once the
    // lock is released.
    std::vector<std::unique_ptr<CDeviceConfig>> copies;
    copies.reserve(in.size());
    for (const CDeviceConfig* record : in) {
        // Null entries are left out, so the stored list may be shorter than the given one. The
        // caller keeps ownership of its records.
        if (record)
            copies.push_back(std::make_unique<CDeviceConfig>(*record));
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices.swap(copies);
}

void CConfiguration::GetMobiles(std::vector<CMobileConfig*>& out) const
{
    // The same ownership rule as in GetDevices: what the vector holds is deleted before it is
    // filled again, and the new copies belong to the caller.
    for (CMobileConfig* record : out)
        delete record;
    out.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    out.reserve(m_mobiles.size());
    for (const auto& record : m_mobiles)
        out.push_back(new CMobileConfig(*record));
}

void CConfiguration::SetMobiles(const std::vector<CMobileConfig*>& in)
{
    // As in SetDevices, copying comes before the lock and null entries are dropped. The given list
    // replaces the stored one entirely, so an empty list removes all vessels.
    std::vector<std::unique_ptr<CMobileConfig>> copies;
    copies.reserve(in.size());
    for (const CMobileConfig* record : in) {
        if (record)
            copies.push_back(std::make_unique<CMobileConfig>(*record));
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_mobiles.swap(copies);
}

void CConfiguration::GetHeatmapColors(std::vector<COLORREF>& out) const
{
    // The colours are plain values, so assigning the vector gives the caller an independent copy
    // and nothing has to be deleted.
    std::lock_guard<std::mutex> guard(m_lock);
    out = m_heatmapColors;
}

void CConfiguration::SetHeatmapColors(const std::vector<COLORREF>& in)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces the whole list; the order is kept, and WriteHeatmap puts the colours out in that
    // order.
    m_heatmapColors = in;
}
