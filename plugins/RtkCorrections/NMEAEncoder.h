#pragma once
// The GGA sentence that tells a caster of virtual reference stations where the vessel is.
#include <string>

class CGlobalData;

class CNMEAEncoder {
public:
    // "$GPGGA,hhmmss,ddmm.mmmmmm,N,dddmm.mmmmmm,E,1,ss,h.hh,a.aa,M,0.00,M,,*CS" with CR LF, from
    // the state's position, satellites, HDOP and ellipsoid height and the time of day of the
    // UTC time given (seconds since 1970). Empty when latitude or longitude is -9999.
    static std::string Gga(const CGlobalData& state, double utcSeconds);
};
