// Correction grids and NADCON pairs written by hand, with values worked out by hand.
#include "foundation/AppServices.h"
#include "geodesy/CorrectionGrid.h"
#include "geodesy/DatumGrid.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <functional>

namespace {

QString Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << qPrintable(path);
    return path;
}

// 3 x 2 nodes from (x 1000, y 2000), 10 apart in x and 20 in y.
const QByteArray kEast = "2000 1000 2020 1020\n1 2\n0 1 2\n10 11 12\n";
const QByteArray kNorth = "2000 1000 2020 1020 1 2 5 5 5 7 7 7\n";

} // namespace

TEST(CorrectionGrid, HandFileInterpolatesAndInvertsByFileName)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("corrinv"));
    // A folder named like an inverse grid does not turn the values round: only the file name counts.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("inverse")));
    const QString sub = folder + QStringLiteral("/inverse/");
    CCorrectionGrid g;
    ASSERT_EQ(g.LoadEastings(Write(sub + QStringLiteral("east.txt"), kEast)), 0);
    double dE = 0, dN = 0;
    EXPECT_FALSE(g.Lookup(1005, 2010, dE, dN)) << "no northings yet";
    ASSERT_EQ(g.LoadNorthings(Write(sub + QStringLiteral("north.txt"), kNorth)), 0);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rows, 2);
    struct Case {
        double x, y, e, n;
    };
    const Case cases[] = {
        {1000, 2000, 0, 5}, {1005, 2010, 5.5, 6}, {1015, 2005, 4, 5.5}, {1020, 2020, 12, 7}, {1020, 2000, 2, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g.Lookup(c.x, c.y, dE, dN)) << c.x << " " << c.y;
        EXPECT_NEAR(dE, c.e, 1e-5) << c.x << " " << c.y;
        EXPECT_NEAR(dN, c.n, 1e-5) << c.x << " " << c.y;
    }
    EXPECT_FALSE(g.Lookup(999, 2010, dE, dN));
    EXPECT_FALSE(g.Lookup(1010, 2021, dE, dN));

    ASSERT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/east_INV.txt"), kEast)), 0);
    ASSERT_TRUE(g.Lookup(1005, 2010, dE, dN));
    EXPECT_NEAR(dE, -5.5, 1e-5);
    EXPECT_NEAR(dN, 6, 1e-5);
}

TEST(CorrectionGrid, BadFilesAreRefusedAndKeepTheGrid)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("corrbad"));
    CCorrectionGrid g;
    ASSERT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/e.txt"), kEast)), 0);
    ASSERT_EQ(g.LoadNorthings(Write(folder + QStringLiteral("/n.txt"), kNorth)), 0);
    const QByteArray bad[] = {
        "2000 1000 2020 1020\n1 2\n0 1 2\n10 11\n",          // a value missing
        "2000 1000 2020 1020\n1 2\n0 1 x 10 11 12\n",        // not a number
        "2000 1000 2020 1020\n0 2\n0 1 2\n",                 // no intervals
        "2000 1000 2020 1020\n1000000000 1000000000\n0\n",   // far more nodes than the file holds
        "2000 1000\n",                                       // header cut short
    };
    int k = 0;
    for (const QByteArray& bytes : bad) {
        EXPECT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/bad%1.txt").arg(k++), bytes)), -1) << bytes.constData();
        double dE = 0, dN = 0;
        ASSERT_TRUE(g.Lookup(1005, 2010, dE, dN));
        EXPECT_NEAR(dE, 5.5, 1e-5);
    }
    EXPECT_EQ(g.LoadEastings(folder + QStringLiteral("/missing.txt")), -1);
}

namespace {

// A NADCON file: 64 bytes of text, the header, then rows south to north each with a 4-byte prefix.
QByteArray Nadcon(int cols, int rows, float lon0, float dx, float lat0, float dy, const std::function<float(int, int)>& v)
{
    const int record = (cols + 1) * 4;
    QByteArray b(record * (rows + 1), '\0');
    b.replace(0, 20, "NADCON HAND WRITTEN ");
    char* h = b.data() + 64;
    qToLittleEndian<std::int32_t>(cols, h);
    qToLittleEndian<std::int32_t>(rows, h + 4);
    qToLittleEndian<std::int32_t>(1, h + 8);
    qToLittleEndian<float>(lon0, h + 12);
    qToLittleEndian<float>(dx, h + 16);
    qToLittleEndian<float>(lat0, h + 20);
    qToLittleEndian<float>(dy, h + 24);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            qToLittleEndian<float>(v(c, r), b.data() + record * (r + 1) + 4 + 4 * c);
    return b;
}

} // namespace

TEST(DatumGridNadcon, HandPairShiftsAndBadPairsAreRefused)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("nadcon"));
    // 24 columns from -100 east, 3 rows from 30 north, a quarter degree apart.
    auto las = [](int c, int r) { return 0.5f + 0.1f * c + 0.25f * r; };
    auto los = [](int c, int r) { return -1.0f + 0.05f * c * r; };
    Write(folder + QStringLiteral("/Pair.LAS"), Nadcon(24, 3, -100.0f, 0.25f, 30.0f, 0.25f, las));
    Write(folder + QStringLiteral("/Pair.LOS"), Nadcon(24, 3, -100.0f, 0.25f, 30.0f, 0.25f, los));
    CDatumGrid grid;
    ASSERT_EQ(grid.Load(folder + QStringLiteral("/Pair.LAS")), 0) << "the pair keeps the path's case";
    EXPECT_EQ(grid.GridKind(), CDatumGrid::KindNadcon);
    double dLon = 0, dLat = 0;
    // Between columns 2 and 3, rows 1 and 2: fx 0.4, fy 0.6.
    ASSERT_TRUE(grid.FindShift(-100.0 + 0.25 * 2.4, 30.0 + 0.25 * 1.6, dLon, dLat));
    EXPECT_NEAR(dLat, 0.5 + 0.1 * 2.4 + 0.25 * 1.6, 1e-5);
    EXPECT_NEAR(dLon, -1.0 + 0.05 * 2.4 * 1.6, 1e-5);
    // Shifts in seconds, longitude positive west.
    double x = (-100.0 + 0.6) * M_PI / 180, y = 30.4 * M_PI / 180;
    const double x0 = x, y0 = y;
    ASSERT_TRUE(grid.ShiftForward(x, y));
    EXPECT_NEAR((x - x0) * 180 / M_PI * 3600, -dLon, 1e-6);
    EXPECT_NEAR((y - y0) * 180 / M_PI * 3600, dLat, 1e-6);

    struct Bad {
        const char* name;
        QByteArray las, los;
    };
    const QByteArray good = Nadcon(24, 3, -100.0f, 0.25f, 30.0f, 0.25f, las);
    const Bad bad[] = {
        {"short", good, good.left(good.size() - 10)},
        {"mismatch", good, Nadcon(24, 3, -100.0f, 0.5f, 30.0f, 0.25f, los)},
        {"narrow", Nadcon(10, 3, -100.0f, 0.25f, 30.0f, 0.25f, las), Nadcon(10, 3, -100.0f, 0.25f, 30.0f, 0.25f, los)},
        {"zerostep", Nadcon(24, 3, -100.0f, 0.0f, 30.0f, 0.25f, las), Nadcon(24, 3, -100.0f, 0.0f, 30.0f, 0.25f, los)},
        {"huge", good.left(200), [&] {
             QByteArray b = good.left(200);
             qToLittleEndian<std::int32_t>(1000000000, b.data() + 68);
             return b;
         }()},
        // Columns and rows both near 2^31: the file size they call for does not fit 64 bits.
        {"hugeboth", good.left(200), [&] {
             QByteArray b = good.left(200);
             qToLittleEndian<std::int32_t>(INT32_MAX, b.data() + 64);
             qToLittleEndian<std::int32_t>(INT32_MAX, b.data() + 68);
             return b;
         }()},
    };
    for (const Bad& b : bad) {
        const QString base = folder + QLatin1Char('/') + QLatin1String(b.name);
        QByteArray lasBytes = b.las;
        if (QByteArray(b.name).startsWith("huge"))
            lasBytes = b.los;
        Write(base + QStringLiteral(".las"), lasBytes);
        Write(base + QStringLiteral(".los"), b.los);
        CDatumGrid g;
        EXPECT_EQ(g.Load(base + QStringLiteral(".los")), -1) << b.name;
        EXPECT_EQ(g.SubGridCount(), 0u) << b.name;
    }
}
