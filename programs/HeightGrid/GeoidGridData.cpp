/*
 * Holds the steps on a grid that do not depend on a file format: the text for each message number,
 * the node counts derived from bounds and spacings, and the reversal of row order. Bounds and
 * spacings must be set before the counts are computed, and the reversal relies on rows and cols
 * being set.
 */
#include "GeoidGridData.h"
#include <cmath>

#include "geodesy/GeoidFileHeader.h"

QString GeoidMessageText(int message)
{
    // A number without a case gives a null string, so a new message needs its text added here.
    switch (message) {
    case kMsgOpenInput: return QStringLiteral("Failed to open the specified input file. Make sure the file exists and is accessible.");
    case kMsgWriteOutput: return QStringLiteral("Failed to write the specified output file. Make sure the path is valid an accessible.");
    case kMsgUnexpectedEnd: return QStringLiteral("Encountered unexpected end of file while parsing datafile.");
    case kMsgBadLatitude: return QStringLiteral("File contains invalid south boundary, should be in the range -90..+90.");
    case kMsgBadBounds: return QStringLiteral("File contains invalid grid boundary definition(s).");
    case kMsgNoCellSize: return QStringLiteral("Failed to find cellsize definition in the datafile.");
    case kMsgNotThisFormat: return QStringLiteral("The input file could not be read in the selected source format.");
    case kMsgNoValues: return QStringLiteral("The input file holds no geoid heights; nothing was written.");
    case kMsgNoWriter: return QStringLiteral("The selected destination format can be read but not written; nothing was written.");
    case kMsgSpacingNotStorable:
        return QStringLiteral("The grid bounds or spacing cannot be stored in whole arc-seconds of the selected destination format.");
    case kMsgNotANumber:
        return QStringLiteral("The input file holds a value that is no number where a number belongs; nothing was written.");
    default: return QString();
    }
}

// Checks run from latitudes to longitudes to spacings, and only the first failure is reported.
// Bounds still at their defaults of 360 and -360 fail the latitude check. On failure rows, cols
// and count keep their old values, though the spacings may already have been made positive.
int ComputeGridDimensions(GeoidGridData& grid, const GeoidReport& report)
{
    auto fail = [&](int message) {
        if (report)
            report(message);
        return 0;
    };
    // Written so that NaN fails too.
    if (!(grid.minLat >= -90.0 && grid.minLat <= 90.0) || !(grid.maxLat >= -90.0 && grid.maxLat <= 90.0))
        return fail(kMsgBadLatitude);
    // The latitudes are known to be finite by now, so only the longitudes need that test.
    if (grid.minLon == grid.maxLon || grid.minLat == grid.maxLat || !std::isfinite(grid.minLon) || !std::isfinite(grid.maxLon))
        return fail(kMsgBadBounds);
    if (grid.stepLon == 0.0 || grid.stepLat == 0.0)
        return fail(kMsgNoCellSize);
    grid.stepLon = std::fabs(grid.stepLon);
    grid.stepLat = std::fabs(grid.stepLat);
    // Held in 64 bits so the product can be tested before it is narrowed: 50000 rows by 50000
    // columns fit singly, but their 2500000000 nodes exceed 2147483647.
    const std::int64_t rows = geoidfile::NodesAlong(grid.maxLat - grid.minLat, grid.stepLat, INT32_MAX);
    const std::int64_t cols = geoidfile::NodesAlong(grid.maxLon - grid.minLon, grid.stepLon, INT32_MAX);
    // Counts beyond what the record holds (a spacing that is not finite, or a grid of more than
    // 2^31 nodes) are no grid either.
    if (rows == 0 || cols == 0 || rows * cols > INT32_MAX)
        return fail(kMsgBadBounds);
    grid.rows = static_cast<std::int32_t>(rows);
    grid.cols = static_cast<std::int32_t>(cols);
    grid.count = static_cast<std::int32_t>(rows * cols);
    return 1;
}

void ReverseGridRows(GeoidGridData& grid)
{
    if (grid.heights.empty() || grid.rows <= 0 || grid.cols <= 0)
        return;
    const std::size_t cols = static_cast<std::size_t>(grid.cols);
    const std::size_t count = static_cast<std::size_t>(grid.rows) * cols;
    // Completing the array must come before the reversal, while the missing nodes are still at its
    // end. With 3 rows, 2 columns and heights 1 2 3 4 5, it becomes 1 2 3 4 5 -9999 and then 5
    // -9999 3 4 1 2.
    grid.heights.resize(count, kGeoidEmpty);
    std::vector<float> reversed;
    reversed.reserve(count);
    // r is unsigned, so it is tested before it is decremented; the body sees rows - 1 down to 0
    // and never wraps.
    for (std::size_t r = static_cast<std::size_t>(grid.rows); r-- > 0;)
        reversed.insert(reversed.end(), grid.heights.begin() + static_cast<std::ptrdiff_t>(r * cols),
                        grid.heights.begin() + static_cast<std::ptrdiff_t>((r + 1) * cols));
    // Order within a row is untouched, so a second call restores the first order.
    grid.heights.swap(reversed);
}
