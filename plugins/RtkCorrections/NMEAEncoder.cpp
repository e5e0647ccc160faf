/*
 * Turns a position state and a time into one complete GGA sentence, without keeping state, and
 * returns an empty string when no sentence can be made.
 */
#include "RtkCorrections/NMEAEncoder.h"

#include <cmath>
#include <cstdio>

#include "acquisition/GlobalData.h"
#include "foundation/NmeaPosition.h"

std::string CNMEAEncoder::Gga(const CGlobalData& state, double utcSeconds)
{
    if (state.latitude == -9999.0 || state.longitude == -9999.0)
        return std::string();
    const long long seconds = static_cast<long long>(std::floor(utcSeconds));
    // The second modulo keeps times before 1970 in range: -1 becomes 86399, which reads as 235959;
    // 45296 gives 123456.
    const long long ofDay = ((seconds % 86400) + 86400) % 86400;
    const unsigned long hhmmss = static_cast<unsigned long>((ofDay / 3600) * 10000 + (ofDay % 3600) / 60 * 100 + ofDay % 60);
    char body[160];
    const int length = std::snprintf(body, sizeof body, "$GPGGA,%06lu,%s,%c,%s,%c,%ld,%02ld,%.2lf,%.2lf,M,%.2lf,M,,",
                                     hhmmss, NmeaDegreesMinutes(state.latitude, 2).c_str(), state.latitude > 0 ? 'N' : 'S',
                                     NmeaDegreesMinutes(state.longitude, 3).c_str(), state.longitude > 0 ? 'E' : 'W', 1L,
                                     static_cast<long>(state.satellites), state.hdop, state.ellipsoidHeight, 0.0);
    // snprintf returns the length the whole text would need, so 160 or more means it was cut
    // short.
    if (length <= 0 || length >= static_cast<int>(sizeof body))
        return std::string();
    unsigned char sum = 0;
    // Starts after the $, which the checksum leaves out, and stops before the * that follows in
    // the tail.
    for (int i = 1; i < length; ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return std::string(body, static_cast<std::size_t>(length)) + tail;
}
