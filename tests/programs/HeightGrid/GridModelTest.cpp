// The converter's grid record: the size check, the row reversal and the format list.
#include <gtest/gtest.h>
#include <cmath>

#include "GeoidFileType.h"
#include "GeoidGridData.h"
#include "geodesy/GeoidFileHeader.h"

namespace {

// Checks how corner coordinates and spacings become rows, columns and a node count, how the height
// rows are swapped end for end, and which formats are listed in which order. Bounds fills in the
// geometry only, so a grid has no usable size until ComputeGridDimensions has run on it. The
// reversal test therefore sizes its grid before it sets any heights.
GeoidGridData Bounds(double minLon, double minLat, double maxLon, double maxLat, double stepLon, double stepLat)
{
    GeoidGridData g;
    g.minLon = minLon;
    g.minLat = minLat;
    g.maxLon = maxLon;
    g.maxLat = maxLat;
    g.stepLon = stepLon;
    g.stepLat = stepLat;
    return g;
}

} // namespace

TEST(GeoidGridModel, DimensionsFollowTheNinetyPercentRule)
{
    // Extent divided by spacing gives the intervals, and there is one node more than that. 119.95
    // counts as 120 intervals and gives 121 columns, while 119.85 is cut to 119 and gives 120. 10
    // / 0.0834 is about 119.904, so it still rounds up to 121.
    struct Case {
        const char* what;
        GeoidGridData grid;
        // Result 1 goes with message 0; result 0 goes with a message, and its zero rows and cols
        // are not compared.
        int result, message, rows, cols;
    } cases[] = {
        {"2 x 2 degrees at one minute", Bounds(5, 51, 7, 53, 1.0 / 60, 1.0 / 60), 1, 0, 121, 121},
        {"quotient 119.95 rounds up", Bounds(0, 0, 119.95, 1, 1, 1), 1, 0, 2, 121},
        {"quotient 119.85 is cut", Bounds(0, 0, 119.85, 1, 1, 1), 1, 0, 2, 120},
        {"0.0833333 over 10 degrees", Bounds(0, 0, 10, 1, 0.0833333, 1), 1, 0, 2, 121},
        {"0.0834 over 10 degrees", Bounds(0, 0, 10, 1, 0.0834, 1), 1, 0, 2, 121},
        {"negative spacings", Bounds(0, 0, 3, 2, -1, -0.5), 1, 0, 5, 4},
        {"latitude extent 0", Bounds(0, 10, 3, 10, 1, 1), 0, kMsgBadBounds, 0, 0},
        {"longitude extent 0", Bounds(3, 10, 3, 11, 1, 1), 0, kMsgBadBounds, 0, 0},
        {"north edge 90.5", Bounds(0, 10, 3, 90.5, 1, 1), 0, kMsgBadLatitude, 0, 0},
        {"south edge not a number", Bounds(0, std::nan(""), 3, 11, 1, 1), 0, kMsgBadLatitude, 0, 0},
        {"spacing 0", Bounds(0, 10, 3, 11, 0, 1), 0, kMsgNoCellSize, 0, 0},
        {"more than 2^31 nodes", Bounds(-180, -90, 180, 90, 1e-5, 1e-5), 0, kMsgBadBounds, 0, 0},
    };
    // Not const, because ComputeGridDimensions writes rows, cols, count and spacings into the
    // case's own grid.
    for (Case& c : cases) {
        // Starts at 0 for each case, so an accepted grid also proves that no message was sent.
        int told = 0;
        EXPECT_EQ(ComputeGridDimensions(c.grid, [&](int m) { told = m; }), c.result) << c.what;
        EXPECT_EQ(told, c.message) << c.what;
        if (c.result) {
            EXPECT_EQ(c.grid.rows, c.rows) << c.what;
            EXPECT_EQ(c.grid.cols, c.cols) << c.what;
            EXPECT_EQ(c.grid.count, c.rows * c.cols) << c.what;
            // The case with spacings -1 and -0.5 must come out with positive ones.
            EXPECT_GT(c.grid.stepLon, 0.0);
            EXPECT_GT(c.grid.stepLat, 0.0);
            // The file header code counts nodes by itself and has to reach the same number from
            // the resulting spacing.
            EXPECT_EQ(geoidfile::NodesAlong(c.grid.maxLon - c.grid.minLon, c.grid.stepLon), c.cols) << "one rule";
        }
    }
}

TEST(GeoidGridModel, RowReversalKeepsEveryHeightAtItsNode)
{
    GeoidGridData g = Bounds(0, 0, 2, 2, 1, 1);
    // An extent of 2 at spacing 1 gives 3 x 3 nodes, so each run of three heights below is one
    // row.
    ASSERT_EQ(ComputeGridDimensions(g, {}), 1);
    g.heights = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ReverseGridRows(g);
    EXPECT_EQ(g.heights, (std::vector<float>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    ReverseGridRows(g);
    EXPECT_EQ(g.heights, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A file that ends early (north first): the rows present stay in the north, the missing ones
    // are empty in the south.
    g.heights = {7, 8, 9, 4};
    // The four heights are filled up to nine before the swap: 7 8 9 / 4 and two empty / three
    // empty. Reversed, the full row comes last and the 4 keeps its column.
    ReverseGridRows(g);
    EXPECT_EQ(g.heights, (std::vector<float>{kGeoidEmpty, kGeoidEmpty, kGeoidEmpty, 4, kGeoidEmpty, kGeoidEmpty, 7, 8, 9}));
    g.heights.clear();
    ReverseGridRows(g);
    // A grid without heights stays that way and is not filled up to nine empty nodes.
    EXPECT_TRUE(g.heights.empty());
}

TEST(GeoidGridModel, FormatListInComboOrder)
{
    const std::vector<CGeoidFileType> list = GeoidFormatList();
    std::vector<int> ids;
    for (const CGeoidFileType& t : list)
        ids.push_back(t.id);
    // Position and id differ: 12 stands between 5 and 6, and 10 is absent. Hence list[7] below is
    // id 6, while list[11] is id 11.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 9, 11, 13}));
    EXPECT_EQ(list[0].name, QStringLiteral("Bathovista Geoid File (*.geo)"));
    EXPECT_EQ(list[0].filter, QStringLiteral("Bathovista Geoid Files (*.geo)|*.geo||"));
    EXPECT_EQ(list[11].extension, QString());
    // The Qt form keeps the description with its pattern in brackets and drops the parts set off
    // by bars.
    EXPECT_EQ(GeoidQtFilter(list[7].filter), QStringLiteral("ASCII Geoid Height Grid File (XYZ) (*.txt)"));
    EXPECT_EQ(GeoidQtFilter(list[11].filter), QStringLiteral("AusGeoid File (*.*)"));
}
