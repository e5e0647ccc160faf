// Matrices from points on a regular lattice: every input value at its node (both edges included,
// x = 0 and y = 0 too), the order and spacing found from the file, and the layouts refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "processing/AsciiMatrix.h"
#include "processing/Grid.h"
#include "processing/XyzReader.h"
#include "support/TestSupport.h"

namespace {

// A value unique to each node, so a value at the wrong cell shows.
double AsciiNodeValue(int c, int r)
{
    return 1.0 + c * 0.001 + r;
}

std::vector<CShapeVertex> AsciiLattice(double x0, double y0, double step, int columns, int rows, bool byColumns)
{
    std::vector<CShapeVertex> points;
    points.reserve(static_cast<size_t>(columns) * rows);
    const int outer = byColumns ? columns : rows, inner = byColumns ? rows : columns;
    for (int o = 0; o < outer; ++o)
        for (int i = 0; i < inner; ++i) {
            const int c = byColumns ? o : i, r = byColumns ? i : o;
            points.emplace_back(x0 + c * step, y0 + r * step, AsciiNodeValue(c, r));
        }
    return points;
}

TEST(AsciiMatrix, EveryValueOfARegularLatticeLandsAtItsNode)
{
    struct Case {
        const char* what;
        double x0, y0, step;
        int columns, rows;
        bool byColumns;
    } cases[] = {
        {"11 x 11, 1 m, rows, origin at 0/0", 0.0, 0.0, 1.0, 11, 11, false},
        {"11 x 11, 1 m, columns, projected", 500000.0, 6000000.0, 1.0, 11, 11, true},
        {"0.1 m over 301 x 7 (drift of a running sum)", 12.3, 45.6, 0.1, 301, 7, false},
        {"one row", 100.0, 200.0, 2.5, 9, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto points = AsciiLattice(k.x0, k.y0, k.step, k.columns, k.rows, k.byColumns);
        CGrid grid;
        AsciiMatrixShape shape;
        ASSERT_EQ(BuildAsciiMatrix(points, grid, shape), ASCII_MATRIX_OK);
        EXPECT_EQ(shape.order, k.byColumns ? AsciiMatrixShape::ORDER_COLUMNS : AsciiMatrixShape::ORDER_ROWS);
        EXPECT_DOUBLE_EQ(shape.spacing, k.step);
        ASSERT_EQ(shape.columns, k.columns);
        ASSERT_EQ(shape.rows, k.rows);
        EXPECT_EQ(grid.CountUsedCells(0), static_cast<long>(k.columns) * k.rows);
        for (int r = 0; r < k.rows; ++r)
            for (int c = 0; c < k.columns; ++c) {
                ASSERT_EQ(grid.GetValueAt(static_cast<uint32_t>(c + r * k.columns), 0), AsciiNodeValue(c, r))
                    << "column " << c << " row " << r;
                ASSERT_EQ(grid.GetValue(k.x0 + c * k.step, k.y0 + r * k.step, 0), AsciiNodeValue(c, r));
            }
    }
}

TEST(AsciiMatrix, LayoutsThatGiveNoMatrixAreRefused)
{
    CGrid grid;
    AsciiMatrixShape shape;
    // 1 m in x, 2 m in y.
    std::vector<CShapeVertex> uneven;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            uneven.emplace_back(10.0 + c, 20.0 + 2.0 * r, 1.0);
    EXPECT_EQ(BuildAsciiMatrix(uneven, grid, shape), ASCII_MATRIX_SPACING);
    // No pair moves along one axis only.
    const std::vector<CShapeVertex> diagonal = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}};
    EXPECT_EQ(BuildAsciiMatrix(diagonal, grid, shape), ASCII_MATRIX_NO_ORDER);
    EXPECT_EQ(BuildAsciiMatrix({}, grid, shape), ASCII_MATRIX_NO_ORDER);
    // 70000 columns do not fit the matrix's 16-bit count.
    const std::vector<CShapeVertex> wide = {{0, 0, 1}, {1, 0, 1}, {69999, 0, 1}};
    EXPECT_EQ(BuildAsciiMatrix(wide, grid, shape), ASCII_MATRIX_TOO_LARGE);
}

// A 1000 x 1000 lattice written as XYZ from the north row down (the order GDAL's XYZ reader takes
// without rescanning the file), read back with the XYZ reader: the matrix built here and GDAL's
// reading of the same file (converted to an ESRI ASCII grid) agree on size, corner, cell size and
// every value.
TEST(AsciiMatrix, LargeLatticeAgreesWithGdal)
{
    BV_REQUIRE_PEER("gdal_translate");
    const int n = 1000;
    const double x0 = 431000.0, y0 = 5720000.0;
    std::vector<CShapeVertex> written;
    written.reserve(static_cast<size_t>(n) * n);
    for (int r = n - 1; r >= 0; --r)
        for (int c = 0; c < n; ++c)
            written.emplace_back(x0 + c, y0 + r, AsciiNodeValue(c, r));
    const QString dir = bvtest::NewTempFolder(QStringLiteral("asciimatrix"));
    const QString xyz = dir + QStringLiteral("/lattice.xyz");
    {
        QFile f(xyz);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text;
        text.reserve(32 * n * n);
        for (const CShapeVertex& p : written)
            text += QByteArray::number(p.x, 'f', 1) + ' ' + QByteArray::number(p.y, 'f', 1) + ' ' +
                    QByteArray::number(p.z, 'f', 3) + '\n';
        f.write(text);
    }
    std::vector<CShapeVertex> points;
    CXyzReader reader;
    ASSERT_EQ(reader.ReadFile(xyz, points), 0);
    ASSERT_EQ(points.size(), written.size());
    CGrid grid;
    AsciiMatrixShape shape;
    ASSERT_EQ(BuildAsciiMatrix(points, grid, shape), ASCII_MATRIX_OK);
    EXPECT_EQ(grid.CountUsedCells(0), static_cast<long>(n) * n);

    const QString asc = dir + QStringLiteral("/lattice.asc");
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("AAIGrid"), xyz, asc});
    QFile f(asc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "gdal_translate wrote no grid";
    const QByteArray text = f.readAll();
    const char* p = text.constData();
    char* next = nullptr;
    int ncols = 0, nrows = 0;
    double xll = 0, yll = 0, cell = 0;
    for (int i = 0; i < 5; ++i) {
        char key[32] = {};
        int used = 0;
        ASSERT_EQ(std::sscanf(p, " %31s%n", key, &used), 1);
        p += used;
        const double value = std::strtod(p, &next);
        p = next;
        const QByteArray k = QByteArray(key).toLower();
        if (k == "ncols") ncols = static_cast<int>(value);
        else if (k == "nrows") nrows = static_cast<int>(value);
        else if (k == "xllcorner") xll = value;
        else if (k == "yllcorner") yll = value;
        else if (k == "cellsize") cell = value;
    }
    ASSERT_EQ(ncols, shape.columns);
    ASSERT_EQ(nrows, shape.rows);
    EXPECT_DOUBLE_EQ(cell, shape.spacing);
    // GDAL gives the outer corner of the cells; the matrix keeps the node positions.
    EXPECT_DOUBLE_EQ(xll + cell / 2, shape.minX);
    EXPECT_DOUBLE_EQ(yll + cell / 2, shape.minY);
    long mismatches = 0, read = 0;
    for (int r = nrows - 1; r >= 0; --r)  // the ESRI grid runs from the top row down
        for (int c = 0; c < ncols; ++c) {
            const double v = std::strtod(p, &next);
            if (next == p)
                continue;
            p = next;
            ++read;
            if (std::fabs(v - grid.GetValueAt(static_cast<uint32_t>(c + r * ncols), 0)) > 1e-3)
                ++mismatches;
        }
    EXPECT_EQ(read, static_cast<long>(n) * n);
    EXPECT_EQ(mismatches, 0);
    QDir(dir).removeRecursively();
}

} // namespace
