/*
 * Turns a depth span and an interval into contiguous coloured ranges in a colour set. The
 * generator checks its limits, maps each range's position in the span to an index t, and has the
 * chosen scheme turn t into a packed colour. A failed check comes back as an id that the message
 * lookup turns into text. No state is kept between calls.
 */
#include "map/ColorSchemes.h"

#include "foundation/HelperText.h"
#include "map/ColorSet.h"

namespace {

uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// int() truncating toward zero, then the low 8 bits.
unsigned Low8(double v)
{
    return static_cast<unsigned>(static_cast<int>(v)) & 0xFF;
}

} // namespace

QString ColorSchemeName(int scheme)
{
    static const char* const names[] = {"All colors",   "Color ramp",   "HSV colors", "Grayscale",
                                        "Red colors",   "Green colors", "Blue colors"};
    return scheme >= 1 && scheme <= 7 ? QString::fromLatin1(names[scheme - 1]) : QString();
}

uint32_t ColorSchemeColor(int scheme, double t)
{
    switch (scheme) {
    case COLOR_SCHEME_ALL: return HsvToColor(t, 1.0, 1.0);
    case COLOR_SCHEME_RAMP: return Rgb(Low8(t), 0, Low8(255.0 - t));
    case COLOR_SCHEME_HSV: return HsvToColor(1.3 * t, 1.0, 1.0);
    case COLOR_SCHEME_GRAY: return Rgb(Low8(t), Low8(t), Low8(t));
    // The scale keeps the channel between 63 and 254, so the darkest entry stays visibly red and
    // the low 8 bits never wrap.
    case COLOR_SCHEME_RED: return Rgb(Low8(0.75 * t + 63.0), 0, 0);
    case COLOR_SCHEME_GREEN: return Rgb(0, Low8(0.75 * t + 63.0), 0);
    case COLOR_SCHEME_BLUE: return Rgb(0, Low8(0.75 * t + 63.0), Low8(0.75 * t + 63.0));
    default: return 0;
    }
}

QString ColorRangeMessage(int id)
{
    switch (id) {
    case IDS_COLORS_MIN_INVALID: return QStringLiteral("The minimum depth is invalid, or is greater then the maximum depth.");
    case IDS_COLORS_MAX_INVALID: return QStringLiteral("The maximum depth is invalid, or is less then the minimum depth.");
    case IDS_COLORS_INTERVAL_INVALID: return QStringLiteral("The interval specified is invalid.");
    case IDS_COLORS_TOO_MANY:
        return QStringLiteral("You cannot use more then 30 different colors. Please increase the depth interval to "
                              "generate less colors.");
    default: return QString();
    }
}

int GenerateColorRanges(CColorSet& set, double m, double M, double i, int scheme, bool reversed)
{
    if (m < -10000 || m > 10000 || m >= M)
        return IDS_COLORS_MIN_INVALID;
    if (M < -10000 || M > 10000)
        return IDS_COLORS_MAX_INVALID;
    if (i < 0 || i > 1000)
        return IDS_COLORS_INTERVAL_INVALID;
    // Written as a negated test so that a NaN limit or interval, which passes the comparisons
    // above, is rejected too.
    if (!((M - m) / i <= 30))   // an interval of 0 fails here
        return IDS_COLORS_TOO_MANY;
    set.RemoveAllRanges();
    // Spreads the span over 256 indexes: for 0 to 100 in steps of 10, k is 2.56 and t runs from 0
    // to 230.4, or back down when reversed.
    const double k = 256.0 / (M - m);
    double lower = m, upper = m + i;
    // An interval wider than the span never enters the loop, leaving the set empty with result 0.
    while (upper <= M) {
        const double t = reversed ? k * (M - lower - i) : k * (lower - m);
        CColorRange range;
        range.lower = lower;
        range.upper = upper;
        range.colour = ColorSchemeColor(scheme, t);
        set.AddRange(&range);
        lower = upper;
        upper = upper + i;
    }
    return 0;
}
