// ASCII object files: the chosen columns in order, absent values left empty, matrix nodes at
// computed positions (both far edges written, voids skipped), and a boundary that reads back.
#include <gtest/gtest.h>

#include <QFile>
#include <vector>

#include "exchange/AsciiExport.h"
#include "processing/AsciiMatrix.h"
#include "processing/Grid.h"
#include "processing/XyzReader.h"
#include "support/TestSupport.h"

namespace {

TEST(AsciiExport, ColumnsHeaderAndLines)
{
    const QStringList columns = AsciiExportColumns(QStringLiteral(" Easting,,Elevation (Hi) ,Bogus,Object Name, ,Comment"));
    ASSERT_EQ(columns, (QStringList{"Easting", "Elevation (Hi)", "Bogus", "Object Name"}));
    EXPECT_EQ(AsciiExportHeader(columns, ';'), QByteArray("Easting;Elevation (Hi);;Object Name\n"));
    SAsciiExportRecord r;
    r.easting = 431000.25;
    r.z = -12.3456;
    r.name = QStringLiteral("Harbour");
    EXPECT_EQ(AsciiExportLine(columns, ';', r), QByteArray("431000.250;-12.346;;Harbour\n"));
    // A vertex without height: the column stays empty, no made-up 0.000.
    r.z.reset();
    EXPECT_EQ(AsciiExportLine(columns, ';', r), QByteArray("431000.250;;;Harbour\n"));
    const QStringList geographic = AsciiExportColumns(QStringLiteral("Longitude,Latitude,Comment"));
    SAsciiExportRecord c;
    c.longitude = 4.25;
    c.latitude = -52.5;
    EXPECT_EQ(AsciiExportLine(geographic, ',', c), QByteArray("4.250000000,-52.500000000,\n"));
}

TEST(AsciiExport, MatrixNodesAreComputedAndVoidsSkipped)
{
    // 0.1 m over 301 x 3 nodes: a running sum of 0.1 drifts past the last column.
    std::vector<CShapeVertex> points;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 301; ++c)
            points.emplace_back(100.0 + c * 0.1, 200.0 + r * 0.1, c + 1000.0 * r);
    CGrid grid;
    AsciiMatrixShape shape;
    ASSERT_EQ(BuildAsciiMatrix(points, grid, shape), ASCII_MATRIX_OK);
    grid.SetValueAt(5, CGrid::kVoid, 0);
    const QByteArray text = AsciiExportMatrixLines(grid, {"Easting", "Northing", "Z-Value"}, ',', QStringLiteral("m"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3 * 301 - 1 + 1);  // one void, and the empty tail after the last "\n"
    EXPECT_EQ(lines[0], QByteArray("100.000,200.000,0.000"));
    EXPECT_EQ(lines[4], QByteArray("100.400,200.000,4.000"));
    EXPECT_EQ(lines[5], QByteArray("100.600,200.000,6.000"));  // node 5 is void
    EXPECT_EQ(lines[299], QByteArray("130.000,200.000,300.000"));  // the last column of the first row
    EXPECT_EQ(lines[3 * 301 - 2], QByteArray("130.000,200.200,2300.000"));
}

TEST(AsciiExport, BoundaryReadsBackWithTheSameVertices)
{
    const std::vector<CShapeVertex> boundary = {{0.0, 0.0, 1.5}, {431000.125, 0.0, -2.0}, {431000.125, 5720000.5, 0.0},
                                                {12.5, 5720000.5, 7.25}};
    const QStringList columns = AsciiExportColumns(QStringLiteral("Easting,Northing,Z-Value"));
    QByteArray text;
    for (const CShapeVertex& v : boundary) {
        SAsciiExportRecord r;
        r.easting = v.x;
        r.northing = v.y;
        r.z = v.z;
        text += AsciiExportLine(columns, ',', r);
    }
    const QString path = bvtest::NewTempFolder(QStringLiteral("asciiexport")) + QStringLiteral("/boundary.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    CXyzReader reader;
    reader.delimiter = ',';
    std::vector<CShapeVertex> back;
    ASSERT_EQ(reader.ReadFile(path, back), 0);
    ASSERT_EQ(back.size(), boundary.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_DOUBLE_EQ(back[i].x, boundary[i].x) << i;
        EXPECT_DOUBLE_EQ(back[i].y, boundary[i].y) << i;
        EXPECT_DOUBLE_EQ(back[i].z, boundary[i].z) << i;
    }
}

} // namespace
