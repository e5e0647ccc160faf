/*
 * Breaks angles in degrees into sexagesimal parts and prints positions with a hemisphere letter.
 * The split functions round once, to a whole count of the smallest unit shown, and take the parts
 * from that count by integer division. The formatter passes them the absolute value and keeps the
 * sign only in the letter.
 */
#include "PositionDesk/AngleText.h"
#include <cmath>

namespace {

constexpr double kLargestSplit = 1e6;   // degrees; beyond this the integer split would overflow

double Power10(int decimals)
{
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    return scale;
}

} // namespace

void SplitDegreesMinutesSeconds(double angle, int decimals, double& degrees, double& minutes, double& seconds)
{
    // Keeps NaN, infinities and huge values away from llround, whose result is unspecified when it
    // does not fit. A negative angle is floored downwards: -0.5 gives -1 degree and 30 minutes.
    if (!std::isfinite(angle) || angle < 0.0 || angle > kLargestSplit) {
        degrees = std::floor(angle);
        minutes = std::floor((angle - degrees) * 60.0);
        seconds = (angle - degrees - minutes / 60.0) * 3600.0;
        return;
    }
    const double scale = Power10(decimals);
    const long long perSecond = std::llround(scale);
    // With 2 decimals, 10°59'59.999" is 3959999.9 hundredths of a second and rounds to 3960000;
    // divided by 360000 per degree that is 11 degrees, remainder 0.
    const long long units = std::llround(angle * 3600.0 * scale);
    const long long perDegree = 3600 * perSecond;
    const long long perMinute = 60 * perSecond;
    degrees = static_cast<double>(units / perDegree);
    const long long rest = units % perDegree;
    minutes = static_cast<double>(rest / perMinute);
    seconds = static_cast<double>(rest % perMinute) / scale;
}

void SplitDegreesMinutes(double angle, int decimals, double& degrees, double& minutes)
{
    if (!std::isfinite(angle) || angle < 0.0 || angle > kLargestSplit) {
        degrees = std::floor(angle);
        minutes = (angle - degrees) * 60.0;
        return;
    }
    const double scale = Power10(decimals);
    const long long units = std::llround(angle * 60.0 * scale);
    const long long perDegree = 60 * std::llround(scale);
    degrees = static_cast<double>(units / perDegree);
    minutes = static_cast<double>(units % perDegree) / scale;
}

QString& FormatPositionText(double value, int style, bool latitude, QString& out)
{
    // Decided before rounding, so a tiny negative value that prints as zero still gets S or W.
    const char letter = latitude ? (value < 0.0 ? 'S' : 'N') : (value < 0.0 ? 'W' : 'E');
    const double a = std::fabs(value);
    switch (style) {
    case 0: out = QString::asprintf(latitude ? "%c %09.08lf" : "%c %010.08lf", letter, a); break;
    case 1: {
        double d, m;
        // The 3 decimals must match %06.03lf below; a finer split could let printing round 59.9996
        // up to 60.000.
        SplitDegreesMinutes(a, 3, d, m);
        out = QString::asprintf(latitude ? "%c %02.0lf.%06.03lf'" : "%c %03.0lf.%06.03lf'", letter, d, m);
        break;
    }
    case 2: {
        double d, m, s;
        SplitDegreesMinutesSeconds(a, 2, d, m, s);
        out = QString::asprintf(latitude ? "%c %02.0lf.%02.0lf'%05.02lf\"" : "%c %03.0lf.%02.0lf'%05.02lf\"", letter,
                                d, m, s);
        break;
    }
    default: break;
    }
    return out;
}
