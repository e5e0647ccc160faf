// The corner-point warp: the worked four-point example with its world file, fits that must fail,
// and the world file never taking the picture's own name.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "map/ImageWarp.h"

TEST(ImageWarp, FourPointExampleAndItsWorldFile)
{
    QTemporaryDir dir;
    QImage source(100, 50, QImage::Format_ARGB32);
    // Each pixel carries its own column and row as red and green, so a shift or a flip in the
    // result shows in the colours.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            source.setPixel(x, y, qRgba(x, y, 7, 255));
    const QString in = dir.filePath(QStringLiteral("in.png"));
    ASSERT_TRUE(source.save(in));
    CImageWarp warp;
    // One source pixel is one world unit, and world y falls from 2000 to 1950 as the row grows,
    // hence the coefficient of -1.
    warp.AddControlPoint(0, 0, 1000, 2000);
    warp.AddControlPoint(100, 0, 1100, 2000);
    warp.AddControlPoint(100, 50, 1100, 1950);
    warp.AddControlPoint(0, 50, 1000, 1950);
    const QString out = dir.filePath(QStringLiteral("OUT.PNG"));
    ASSERT_EQ(warp.WarpImageFile(in, out), 0);
    EXPECT_NEAR(warp.forwardX[0], 1000, 1e-9);
    EXPECT_NEAR(warp.forwardX[1], 1, 1e-12);
    EXPECT_NEAR(warp.forwardY[2], -1, 1e-12);
    // The size is the span plus one, 100 / 1 + 1 = 101, so the last column and row lie beyond the
    // source.
    EXPECT_EQ(warp.outputWidth, 101);
    EXPECT_EQ(warp.outputHeight, 51);
    // A capital extension still gets its own world file beside the picture.
    QFile world(dir.filePath(QStringLiteral("OUT.pgw")));
    ASSERT_TRUE(world.open(QIODevice::ReadOnly));
    // The last two values are the centre of the upper left pixel, half a unit in from the corner:
    // 1000 + 0.5 and 2000 - 0.5.
    EXPECT_EQ(world.readAll(), QByteArray("1.000000\r\n0.000000\r\n0.000000\r\n-1.000000\r\n1000.500000\r\n1999.500000\r\n"));
    const QImage result(out);
    ASSERT_EQ(result.size(), QSize(101, 51));
    EXPECT_EQ(result.pixel(0, 0), qRgba(0, 0, 7, 255));
    EXPECT_EQ(result.pixel(99, 49), qRgba(99, 49, 7, 255));
    EXPECT_EQ(qAlpha(result.pixel(100, 50)), 0);   // outside the source: transparent

    struct Name {
        const char* image;
        const char* world;
    };
    // An unknown extension gets .wld appended, not exchanged.
    const Name names[] = {{"/m/a.png", "/m/a.pgw"}, {"/m/a.JPG", "/m/a.jgw"}, {"/m/a.tiff", "/m/a.tfw"},
                          {"/m/a.png.x", "/m/a.png.x.wld"}};
    for (const Name& n : names)
        EXPECT_EQ(CImageWarp::WorldFilePath(QString::fromLatin1(n.image)), QString::fromLatin1(n.world));
}

TEST(ImageWarp, TooFewOrCollinearPointsFail)
{
    CImageWarp two;
    two.AddControlPoint(0, 0, 0, 0);
    // An affine fit has three unknowns for each axis, so two points cannot settle it.
    two.AddControlPoint(1, 1, 1, 1);
    EXPECT_FALSE(two.ComputeTransformation());
    CImageWarp line;
    // All three points lie on y = 2x, which leaves the equations without a unique solution.
    for (int k = 0; k < 3; ++k)
        line.AddControlPoint(k, 2 * k, 10 * k, 20 * k);
    EXPECT_FALSE(line.ComputeTransformation());
    EXPECT_EQ(line.WarpImageFile(QStringLiteral("/nonexistent.png"), QStringLiteral("/tmp/x.png")), -1);
}
