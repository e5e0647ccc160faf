#pragma once
// The colour schemes of the automatic depth-range generator and the generator itself.
#include <QString>
#include <cstdint>

class CColorSet;

// Schemes 1 "All colors" to 7 "Blue colors" (the generator's list order).
enum : int {
    COLOR_SCHEME_ALL = 1,
    COLOR_SCHEME_RAMP = 2,
    COLOR_SCHEME_HSV = 3,
    COLOR_SCHEME_GRAY = 4,
    COLOR_SCHEME_RED = 5,
    COLOR_SCHEME_GREEN = 6,
    COLOR_SCHEME_BLUE = 7,
};

// The entry text of a scheme; empty outside 1 to 7.
QString ColorSchemeName(int scheme);
// The colour (0x00BBGGRR) of index t (0 <= t < 256) in a scheme; black for an unknown scheme.
uint32_t ColorSchemeColor(int scheme, double t);

// Messages of the generator's checks.
enum : int {
    IDS_COLORS_MIN_INVALID = 2054,
    IDS_COLORS_MAX_INVALID = 2055,
    IDS_COLORS_INTERVAL_INVALID = 2056,
    IDS_COLORS_TOO_MANY = 2034,
};
QString ColorRangeMessage(int id);

// Replaces the ranges of the set by contiguous ranges of the interval from minimum up to the
// maximum (a last partial interval gets none), coloured by the scheme, reversed on request.
// 0, or the message id of the first failed check (the set is then unchanged).
int GenerateColorRanges(CColorSet& set, double minimum, double maximum, double interval, int scheme, bool reversed);
