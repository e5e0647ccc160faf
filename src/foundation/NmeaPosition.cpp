/*
 * Writes decimal degrees as whole degrees followed directly by minutes, rounding in integer units
 * of the last decimal; the sign is dropped, so the text does not tell the hemisphere.
 */
#include "foundation/NmeaPosition.h"

#include <cmath>
#include <cstdio>

std::string NmeaDegreesMinutes(double degrees, int degreeDigits)
{
    return NmeaDegreesMinutes(degrees, degreeDigits, 6);
}

std::string NmeaDegreesMinutes(double degrees, int degreeDigits, int minuteDecimals)
{
    if (minuteDecimals < 0)
        minuteDecimals = 0;
    if (minuteDecimals > 6)
        minuteDecimals = 6;
    long long unit = 1;
    for (int i = 0; i < minuteDecimals; ++i)
        unit *= 10;
    const double absolute = std::fabs(degrees);
    long whole = static_cast<long>(std::floor(absolute));
    // Minutes in units of the last decimal, so that 59.9999996 becomes the next whole degree,
    // not "60.000000".
    long long parts = std::llround((absolute - static_cast<double>(whole)) * 60.0 * static_cast<double>(unit));
    // With 2 degree digits and 2 decimals, 9.99999 leaves 59.9994 minutes, which round to 6000
    // parts, equal to 60 * 100. The carry turns 9 and 6000 into 10 and 0, written "1000.00".
    if (parts >= 60 * unit) {
        parts -= 60 * unit;
        ++whole;
    }
    char text[48];
    if (minuteDecimals == 0)
        std::snprintf(text, sizeof text, "%0*ld%02lld", degreeDigits, whole, parts);
    else
        std::snprintf(text, sizeof text, "%0*ld%02lld.%0*lld", degreeDigits, whole, parts / unit, minuteDecimals,
                      parts % unit);
    return text;
}
