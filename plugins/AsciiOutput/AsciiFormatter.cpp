/*
 * Fills a user's format by plain text replacement, first the placeholders, then the
 * control-character markers. Each placeholder is tied to its value by its index in the table
 * below. The helpers turn a number, length, unit or date part into text, and lengths are converted
 * from metres on the way.
 */
#include "AsciiOutput/AsciiFormatter.h"

#include <cstdio>

#include "acquisition/GlobalData.h"
#include "geodesy/Projections.h"

// FormatAsciiLine addresses these entries by position, so inserting or reordering one means
// renumbering the put calls there.
const AsciiPlaceholder kAsciiPlaceholders[kAsciiPlaceholderCount] = {
    {"<%EASTING%>", "The current easting position."},
    {"<%NORTHING%>", "The current northing position."},
    {"<%LONGITUDE%>", "The current longitude position."},
    {"<%LATITUDE%>", "The current latitude position."},
    {"<%SPEED%>", "The current speed."},
    {"<%COURSE%>", "The current course."},
    {"<%DEPTH%>", "The current depth."},
    {"<%DEPTHLO%>", "The current depth (lo frequency)."},
    {"<%DEPTHHI%>", "The current depth (hi frequency)."},
    {"<%ELEVATION%>", "The current elevation (antenna height)."},
    {"<%HDOP%>", "The current HDOP value."},
    {"<%PDOP%>", "The current PDOP value."},
    {"<%VDOP%>", "The current VDOP value."},
    {"<%HEAVE%>", "The current heave value (motion sensor)."},
    {"<%PITCH%>", "The current pitch value (motion sensor)."},
    {"<%ROLL%>", "The current roll value (motion sensor)."},
    {"<%TIDE%>", "The current tide value."},
    {"<%VUNITS%>", "The vertical units used in the output message."},
    {"<%HUNITS%>", "The horizontal units used in the output message."},
    {"<%DAY%>", "The current day (0-31)."},
    {"<%MONTH%>", "The current month (1-12)."},
    {"<%YEAR%>", "The current year (20xx)."},
    {"<%HOUR%>", "The current hour (00-23)."},
    {"<%MINUTE%>", "The current minute (00-59)."},
    {"<%SECOND%>", "The current second (00-59)."},
};

namespace {

// Compared exactly, so the test must see the raw value before any arithmetic.
constexpr double kAsciiUnknown = -9999.0;

QString Number(double value, int decimals)
{
    if (value == kAsciiUnknown)
        return QString();
    return QString::asprintf("%.*f", decimals, value);
}

QString Length(double metres, std::int32_t unit, int decimals)
{
    // Tested before the division, since -9999 divided by a foot's 0.3048 would no longer match and
    // would print as a real length.
    if (metres == kAsciiUnknown)
        return QString();
    // A unit the converter does not know leaves the value in metres.
    double perUnit = 1.0;
    if (!MetresPerLinearUnit(unit, perUnit) || !(perUnit > 0.0))
        perUnit = 1.0;
    // The factor is metres per unit, hence the division: 30.48 m at 0.3048 gives 100.000 with
    // three decimals.
    return Number(metres / perUnit, decimals);
}

QString UnitText(std::int32_t unit)
{
    if (unit == 9001)
        return QStringLiteral("m");
    if (unit == 9002 || unit == 9003)
        return QStringLiteral("ft");
    return QString::number(unit);
}

// Pads with zeros on the left, so 7 at width 2 prints "07". The value must not be negative,
// because it is printed as unsigned.
QString Whole(int value, int width)
{
    return QString::asprintf("%0*u", width, static_cast<unsigned>(value));
}

} // namespace

QString FormatAsciiLine(const QString& format, const CGlobalData& s, std::int32_t unitsH, std::int32_t unitsV,
                        const std::tm& local)
{
    QString line = format;
    // The value comes as a callable and is worked out only if the name occurs in the line. All
    // occurrences are replaced.
    auto put = [&line](int index, auto value) {
        const QString name = QLatin1String(kAsciiPlaceholders[index].name);
        if (line.contains(name))
            line.replace(name, value());
    };
    put(0, [&] { return Length(s.easting, unitsH, 3); });
    put(1, [&] { return Length(s.northing, unitsH, 3); });
    put(2, [&] { return Number(s.longitude, 8); });
    put(3, [&] { return Number(s.latitude, 8); });
    put(4, [&] { return Number(s.speed, 1); });
    put(5, [&] { return Number(s.heading, 1); });
    // The plain depth is the high-frequency one, the same source as index 8. The closing "%>"
    // belongs to the name, so replacing "<%DEPTH%>" leaves "<%DEPTHLO%>" and "<%DEPTHHI%>" intact.
    put(6, [&] { return Length(s.depthHi, unitsV, 3); });
    put(7, [&] { return Length(s.depthLo, unitsV, 3); });
    put(8, [&] { return Length(s.depthHi, unitsV, 3); });
    put(9, [&] { return Length(s.ellipsoidHeight, unitsV, 3); });
    put(10, [&] { return Number(s.hdop, 1); });
    put(11, [&] { return Number(s.pdop, 1); });
    put(12, [&] { return Number(s.vdop, 1); });
    put(13, [&] { return Length(s.heave, unitsV, 2); });
    put(14, [&] { return Number(s.pitch, 1); });
    put(15, [&] { return Number(s.roll, 1); });
    put(16, [&] { return Length(s.tide, unitsV, 3); });
    put(17, [&] { return UnitText(unitsV); });
    put(18, [&] { return UnitText(unitsH); });
    put(19, [&] { return Whole(local.tm_mday, 2); });
    // std::tm counts months from 0 and years from 1900, so tm_mon 0 prints "01" and tm_year 100
    // prints "2000".
    put(20, [&] { return Whole(local.tm_mon + 1, 2); });
    put(21, [&] { return Whole(local.tm_year + 1900, 4); });
    put(22, [&] { return Whole(local.tm_hour, 2); });
    put(23, [&] { return Whole(local.tm_min, 2); });
    put(24, [&] { return Whole(local.tm_sec, 2); });
    // No line ending is added by itself; the format must contain "<CR>" and "<LF>" where the
    // receiver needs them.
    line.replace(QStringLiteral("<TAB>"), QStringLiteral("\t"));
    line.replace(QStringLiteral("<CR>"), QStringLiteral("\r"));
    line.replace(QStringLiteral("<LF>"), QStringLiteral("\n"));
    return line;
}
