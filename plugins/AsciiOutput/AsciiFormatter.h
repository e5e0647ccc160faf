#pragma once
// The lines of the ASCII output: a format of the user's with placeholders ("<%EASTING%>") and the
// markers "<TAB>", "<CR>" and "<LF>", filled from a vessel's live state.
#include <QString>
#include <cstdint>
#include <ctime>

class CGlobalData;

struct AsciiPlaceholder {
    const char* name;
    const char* description;
};

// The 25 placeholders in the order of the selection list.
constexpr int kAsciiPlaceholderCount = 25;
extern const AsciiPlaceholder kAsciiPlaceholders[kAsciiPlaceholderCount];

// The line of the format: every placeholder that occurs is replaced by its value (the state's
// lengths are metres, as the host hands them; easting and northing go out in unitsH, depths,
// elevation, heave and tide in unitsV, both EPSG unit codes; date and time from local), then the markers by TAB, CR and LF. A value of -9999 is
// unknown and prints as nothing. "<%VUNITS%>" and "<%HUNITS%>" print the unit: "m", "ft" (foot
// or US survey foot) or the unit code.
QString FormatAsciiLine(const QString& format, const CGlobalData& state, std::int32_t unitsH, std::int32_t unitsV,
                        const std::tm& local);
