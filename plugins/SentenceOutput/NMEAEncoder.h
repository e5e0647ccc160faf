#pragma once
// Builds the NMEA 0183 sentences of one output pass from a vessel's live state: DBK, DBS, DBT,
// DPT, GLL, GGA, HDM, HDT, RMC, VTG and XTE, in that order, each selected by its bit.
//
// Lengths in the state are metres (the host converts a project's units before it forwards the
// state): depths go out in feet, metres and fathoms, DPT in metres, the cross-track distance in
// nautical miles, the height in metres.
//
// Fields follow the 0183 layouts: latitude ddmm.mmmmmm and longitude dddmm.mmmmmm with leading
// zeros, UTC time hhmmss.ss, date ddmmyy. A position is valid (GGA quality as the receiver
// reported it, GLL and RMC status "A") only when the state has a fix and its position is fresh;
// otherwise GGA carries quality 0 and GLL, RMC and XTE status "V". A value of -9999 is unknown:
// a sentence that exists for it (depth, position, a heading, the cross-track distance) is left
// out, any other unknown value is an empty field. Headings and courses are written 0.0 to 359.9.
// No sentence passes 82 characters with its line end: where values need more room, the position
// and the numbers give up decimals, and a value beyond its field is left empty.
#include <cstdint>
#include <string>
#include <vector>

class CGlobalData;

class CNMEAEncoder {
public:
    // Selection bits.
    enum : std::uint32_t {
        SEL_GGA = 0x1,
        SEL_GLL = 0x2,
        SEL_RMC = 0x4,
        SEL_VTG = 0x8,
        SEL_DBK = 0x1000,
        SEL_DBS = 0x2000,
        SEL_DBT = 0x4000,
        SEL_DPT = 0x8000,
        SEL_HDM = 0x200000,
        SEL_HDT = 0x400000,
        SEL_XTE = 0x20000000,
    };

    CNMEAEncoder() = default;
    virtual ~CNMEAEncoder();

    // Replaces out with the complete sentences of the state, each with "*hh" and CR LF, stamped
    // with the UTC time given (seconds since 1970). 0, or -1 for a null state (out untouched).
    int Encode(const CGlobalData* snapshot, std::vector<std::string>& out, double utcSeconds);

    std::uint32_t selection = 0xFFFFFFFFu;

private:
    // Appends "*hh" and CR LF to a body and the sentence to out; a sentence past 82 characters is
    // left out.
    void Add(std::vector<std::string>& out, const std::string& body) const;
};
