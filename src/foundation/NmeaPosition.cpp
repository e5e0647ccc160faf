#include "foundation/NmeaPosition.h"

#include <cmath>
#include <cstdio>

std::string NmeaDegreesMinutes(double degrees, int degreeDigits)
{
    const double absolute = std::fabs(degrees);
    long whole = static_cast<long>(std::floor(absolute));
    // Minutes in millionths, so that 59.9999996 becomes the next whole degree, not "60.000000".
    long long micro = std::llround((absolute - static_cast<double>(whole)) * 60.0 * 1e6);
    if (micro >= 60000000LL) {
        micro -= 60000000LL;
        ++whole;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%0*ld%02lld.%06lld", degreeDigits, whole, micro / 1000000LL, micro % 1000000LL);
    return text;
}
