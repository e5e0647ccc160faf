#pragma once
// The grid every reader of the geoid converter fills and every writer writes from: bounds,
// spacings, node counts and the heights, southern row first, each row from west to east, -9999 for
// an empty node. Readers and writers return 0 on success and -1 on failure; what they have to say
// goes to a report function as a message number (GeoidMessageText gives its text).
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct GeoidGridData {
    double minLon = 360.0;
    double minLat = 360.0;
    double maxLon = -360.0;
    double maxLat = -360.0;
    double zMin = 0.0;
    double zMax = 0.0;
    double stepLon = 0.0;
    double stepLat = 0.0;
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::int32_t count = 0;
    std::vector<float> heights;
    // Values of the source that are no number (a height, or a point's line), left out by the reader.
    std::int32_t notNumbers = 0;
};

inline constexpr float kGeoidEmpty = -9999.0f;

// Message numbers of the converter.
enum : int {
    kMsgOpenInput = 102,        // the source could not be opened
    kMsgWriteOutput = 103,      // the destination could not be written
    kMsgUnexpectedEnd = 104,    // the header ends early
    kMsgBadLatitude = 106,      // a latitude edge outside -90 .. 90
    kMsgBadBounds = 109,        // equal edges, or bounds that give no grid
    kMsgNoCellSize = 110,       // a spacing of 0
    kMsgNotThisFormat = 120,    // the source does not read as the chosen format
    kMsgNoValues = 121,         // the source holds no heights
    kMsgNoWriter = 122,         // the chosen destination format is read-only
    kMsgSpacingNotStorable = 123, // the spacings do not fit the destination format
    kMsgNotANumber = 124,       // a header value or a height of a text format is no number
};

using GeoidReport = std::function<void(int message)>;

QString GeoidMessageText(int message);

// Derives rows, cols and count from the bounds and spacings (the spacings become positive).
// 1 when the grid is usable; 0 after reporting why not.
int ComputeGridDimensions(GeoidGridData& grid, const GeoidReport& report);

// Turns the row order round (north-first <-> south-first). A short array is first completed with
// empty nodes to rows x cols, so every height stays at its node; values past rows x cols are
// dropped. An empty array stays empty.
void ReverseGridRows(GeoidGridData& grid);
