#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CanvasTestSupport.h"
#include "support/TestSupport.h"
#include "canvas/Canvas.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const CColorF kRedF{1, 0, 0, 1};

QByteArray Head(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}
} // namespace

TEST(CanvasTest, UnboundCanvasDoesNothing)
{
    CCanvas canvas;
    EXPECT_FALSE(canvas.Create(nullptr));
    EXPECT_EQ(canvas.GetLastError(), QStringLiteral("Failed to initialize Canvas, hWnd == nullptr or window is invalid!"));
    QObject notAWindow;
    EXPECT_FALSE(canvas.Create(&notAWindow));
    EXPECT_FALSE(canvas.IsBound());
    canvas.BeginDraw();
    EXPECT_FALSE(canvas.IsDrawing());
    EXPECT_EQ(canvas.CreateBrush(kRedF), nullptr);
    EXPECT_EQ(canvas.CreateTextFormat(QStringLiteral("Consolas"), 12), nullptr);
    EXPECT_EQ(canvas.CreatePathGeometry(), nullptr);
    EXPECT_TRUE(canvas.CopyToBitmap().isNull());
    EXPECT_EQ(canvas.CreateCompatibleCanvas(), nullptr);
    float w = 1, h = 1;
    CTextFormat format;
    canvas.MeasureText(&format, QStringLiteral("abc"), w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    QBrush brush(Qt::red);
    canvas.FillRectangle(&brush, 0, 0, 10, 10);   // no surface: nothing, no crash
    EXPECT_FALSE(canvas.EndDraw());
}

TEST(CanvasTest, WindowCanvasBindsToAWidgetAndForgetsItWhenItGoes)
{
    CCanvas canvas;
    auto* widget = new QWidget();
    widget->resize(120, 80);
    ASSERT_TRUE(canvas.Create(widget));
    EXPECT_TRUE(canvas.IsBound());
    EXPECT_EQ(canvas.GetSize(), QSizeF(120, 80));
    delete widget;
    EXPECT_FALSE(canvas.IsBound());
    canvas.BeginDraw();
    EXPECT_FALSE(canvas.IsDrawing());
}

TEST(CanvasTest, CompatibleCanvasHasItsParentsSize)
{
    CCanvas parent;
    ASSERT_TRUE(parent.CreateCompatible(nullptr, 64, 48));
    std::unique_ptr<CCanvas> child(parent.CreateCompatibleCanvas());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetSize(), QSizeF(64, 48));
    child->BeginDraw();
    child->Clear(kRedF);
    ASSERT_TRUE(child->EndDraw());
    const QImage copy = child->CopyToBitmap();
    EXPECT_EQ(copy.size(), QSize(64, 48));
    EXPECT_EQ(copy.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(copy.pixel(10, 10), qRgb(255, 0, 0));
}

// Apex in the heading direction (0 up, clockwise), base through the centre.
TEST(CanvasTest, FillTrianglePointsAlongTheHeading)
{
    float p[6];
    CCanvas::TrianglePoints(50, 50, 90, 20, p);
    const float expected[6] = {70, 50, 50, 30, 50, 70};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(p[i], expected[i], 1e-4) << i;

    CSurface s(100, 100);
    auto brush = s.canvas.CreateBrush(kRedF);
    s.canvas.FillTriangle(brush.get(), 50, 50, 90, 20);
    const QImage img = s.Finish(QStringLiteral("canvas_triangle_heading90"));
    EXPECT_TRUE(IsColor(img, 65, 50, kRed));       // towards the apex
    EXPECT_TRUE(IsColor(img, 52, 35, kRed));       // near the upper base corner
    EXPECT_TRUE(IsColor(img, 52, 64, kRed));
    EXPECT_TRUE(IsColor(img, 45, 50, s.background)); // behind the base
    EXPECT_TRUE(IsColor(img, 60, 38, s.background)); // outside the upper edge
    EXPECT_TRUE(IsColor(img, 72, 50, s.background)); // beyond the apex
}

// Angle 0 points down from the centre, angles grow clockwise; beyond 180 the arc goes the long way.
TEST(CanvasTest, DrawArcSweepsClockwiseFromBelow)
{
    EXPECT_TRUE(CCanvas::ArcIsLarge(0, 270));
    EXPECT_FALSE(CCanvas::ArcIsLarge(0, 180));

    CSurface s(200, 100);
    auto brush = s.canvas.CreateBrush(kRedF);
    s.canvas.SetDashStyle(1); // arcs ignore the dash style
    s.canvas.DrawArc(brush.get(), 50, 50, 30, 0, 270, 3);
    s.canvas.DrawArc(brush.get(), 150, 50, 30, 0, 180, 3);
    const QImage img = s.Finish(QStringLiteral("canvas_arc_270_vs_180"));
    const double d = 30 / std::sqrt(2.0);
    // 0 → 270: bottom, left, top, right; the lower right quarter stays empty.
    EXPECT_TRUE(IsColor(img, 47, 80, kRed));              // just after the start, straight below
    EXPECT_TRUE(IsColor(img, 20, 50, kRed));              // 90: left
    EXPECT_TRUE(IsColor(img, 50, 20, kRed));              // 180: top
    EXPECT_TRUE(IsColor(img, 50 + int(d), 50 - int(d), kRed)); // upper right, on the way to 270
    EXPECT_TRUE(IsColor(img, 50 + int(d), 50 + int(d), s.background));
    // 0 → 180: the left half only.
    EXPECT_TRUE(IsColor(img, 120, 50, kRed));
    EXPECT_TRUE(IsColor(img, 150 - int(d), 50 + int(d), kRed));
    EXPECT_TRUE(IsColor(img, 180, 50, s.background));
    EXPECT_TRUE(IsColor(img, 150 + int(d), 50 - int(d), s.background));
}

// Width 4: dashes are 8 px with 8 px gaps, dots sit every 8 px; round caps add 2 px at each end of
// a dash, so 4 px of each gap stay empty.
TEST(CanvasTest, DashStylesAndBackToSolid)
{
    CSurface s(220, 100);
    auto brush = s.canvas.CreateBrush(kRedF);
    s.canvas.SetDashStyle(1);
    s.canvas.DrawLine(brush.get(), 10, 20, 210, 20, 4);
    s.canvas.SetDashStyle(2);
    s.canvas.DrawLine(brush.get(), 10, 40, 210, 40, 4);
    s.canvas.SetDashStyle(0);
    s.canvas.DrawLine(brush.get(), 10, 60, 210, 60, 4);
    s.canvas.SetDashStyle(3);
    QPainterPath geometry;
    geometry.moveTo(10, 80);
    geometry.lineTo(210, 80);
    s.canvas.DrawGeometry(&geometry, brush.get(), 4); // geometries ignore the dash style
    s.canvas.SetDashStyle(0);
    const QImage img = s.Finish(QStringLiteral("canvas_dash_styles"));
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const int dash = 10 + 16 * k; // a dash covers [dash, dash + 8] plus caps
        EXPECT_TRUE(IsColor(img, dash + 4, 19, kRed));
        EXPECT_TRUE(IsColor(img, dash + 12, 19, s.background));
        const int dot = 10 + 8 * k; // dots of radius 2 at x = dot
        EXPECT_TRUE(IsColor(img, dot, 39, kRed, 120));
        EXPECT_TRUE(IsColor(img, dot + 4, 39, s.background));
        EXPECT_TRUE(IsColor(img, dash + 12, 59, kRed));
        EXPECT_TRUE(IsColor(img, dash + 12, 79, kRed));
    }
}

TEST(CanvasTest, PolylineAndPolygonNeedTwoPoints)
{
    CSurface s(60, 60);
    auto brush = s.canvas.CreateBrush(kRedF);
    const float one[] = {30, 30};
    s.canvas.DrawPolyline(brush.get(), one, 1, 10);
    s.canvas.FillPolygon(brush.get(), one, 1);
    const float two[] = {10, 30, 50, 30};
    s.canvas.FillPolygon(brush.get(), two, 2);     // a line encloses nothing
    s.canvas.DrawPolyline(nullptr, two, 2, 4);     // no brush
    s.canvas.DrawPolyline(brush.get(), nullptr, 2, 4);
    const float three[] = {10, 10, 50, 10, 50, 50};
    s.canvas.DrawPolyline(brush.get(), three, 3, 2);
    const QImage img = s.Finish(QStringLiteral("canvas_few_points"));
    EXPECT_TRUE(IsColor(img, 30, 30, s.background));
    EXPECT_TRUE(IsColor(img, 30, 10, kRed, 120));
    EXPECT_TRUE(IsColor(img, 50, 30, kRed, 120));
    EXPECT_TRUE(IsColor(img, 40, 20, s.background)); // an open polyline is not filled
}

TEST(CanvasTest, ClipRotationAndDeviceRectangle)
{
    CSurface s(100, 100);
    auto brush = s.canvas.CreateBrush(kRedF);
    s.canvas.PushClip(CRectF{10, 10, 30, 30});
    s.canvas.FillRectangle(brush.get(), 0, 0, 100, 100);
    s.canvas.PopClip();
    // Turned by 90° about (50, 50): the bar (50..90, 45..55) becomes (45..55, 50..90).
    s.canvas.SetRotation(50, 50, 90);
    auto yellow = s.canvas.CreateBrush(1, 1, 0, 1);
    s.canvas.FillRectangle(yellow.get(), 50, 45, 90, 55);
    s.canvas.SetRotation(0, 0, 0);
    s.canvas.FillRectangle(yellow.get(), 0, 95, 5, 100);
    const QImage img = s.Finish(QStringLiteral("canvas_clip_rotation"));
    EXPECT_TRUE(IsColor(img, 20, 20, kRed));
    EXPECT_TRUE(IsColor(img, 35, 20, s.background));
    EXPECT_TRUE(IsColor(img, 50, 80, kYellow));
    EXPECT_TRUE(IsColor(img, 80, 50, s.background));
    EXPECT_TRUE(IsColor(img, 2, 97, kYellow));

    // A device canvas draws into its rectangle of the device and nowhere else.
    QImage device(100, 100, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    device.fill(Qt::white);
    CCanvas dc;
    ASSERT_TRUE(dc.CreateForDC(&device, QRect(20, 30, 40, 20)));
    dc.BeginDraw();
    auto red = dc.CreateBrush(kRedF);
    dc.FillRectangle(red.get(), 0, 0, 10, 10);
    dc.FillRectangle(red.get(), 30, 0, 1000, 1000);
    ASSERT_TRUE(dc.EndDraw());
    canvastest::SaveScreen(device, QStringLiteral("canvas_device_rect"));
    EXPECT_TRUE(IsColor(device, 25, 35, kRed));
    EXPECT_TRUE(IsColor(device, 35, 45, QColor(Qt::white)));
    EXPECT_TRUE(IsColor(device, 55, 45, kRed));
    EXPECT_TRUE(IsColor(device, 65, 45, QColor(Qt::white)));
    EXPECT_TRUE(IsColor(device, 55, 55, QColor(Qt::white)));
    EXPECT_EQ(dc.CopyToBitmap().size(), QSize(40, 20));
}

TEST(CanvasTest, GradientRunsFromTopToBottom)
{
    CSurface s(100, 100);
    auto gradient = s.canvas.CreateGradientBrush(0xFF0000, 0x0000FF, 0, 0, 100, 100);
    s.canvas.FillRectangle(gradient.get(), 0, 0, 100, 100);
    const QImage img = s.Finish(QStringLiteral("canvas_gradient"));
    EXPECT_TRUE(IsColor(img, 50, 0, kRed, 20));
    EXPECT_TRUE(IsColor(img, 50, 99, QColor(0, 0, 255), 20));
    for (int x : {0, 30, 99})
        EXPECT_EQ(img.pixel(x, 50), img.pixel(50, 50)) << x;
}

// Text is set in DejaVu: its advance and line height come from the font's design (units of 2048).
TEST(CanvasTest, TextIsMeasuredWithTheStandInFonts)
{
    CCanvas canvas;
    ASSERT_TRUE(canvas.CreateCompatible(nullptr, 300, 100));
    EXPECT_EQ(CCanvas::MapFontFamily(QStringLiteral("Consolas")), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(CCanvas::MapFontFamily(QStringLiteral("Verdana")), QStringLiteral("DejaVu Sans"));
    auto format = canvas.CreateTextFormat(QStringLiteral("Consolas"), 20);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->weight, 400);
    float w = 0, h = 0;
    canvas.MeasureText(format.get(), QStringLiteral("ABCDE"), w, h);
    EXPECT_NEAR(w, 5 * 20 * 1233.0 / 2048.0, 1.0);
    EXPECT_NEAR(h, 20 * (1901.0 + 483.0) / 2048.0, 1.5);
    float w2 = 0, h2 = 0;
    canvas.MeasureText(format.get(), QStringLiteral("ABCDE   "), w2, h2);
    EXPECT_NEAR(w2, w, 1e-3); // trailing white space does not count

    canvas.BeginDraw();
    canvas.Clear(CColorF{1, 1, 1, 1});
    auto black = canvas.CreateBrush(0, 0, 0, 1);
    canvas.DrawTextAt(black.get(), 10, 10, format.get(), QStringLiteral("ABCDE"));
    EXPECT_FALSE(format->wordWrap);
    ASSERT_TRUE(canvas.EndDraw());
    const QImage img = canvas.CopyToBitmap();
    canvastest::SaveScreen(img, QStringLiteral("canvas_text"));
    // Ink only inside the measured box.
    int inkLeft = 1000, inkRight = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qRed(img.pixel(x, y)) < 128) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                EXPECT_GE(y, 10);
                EXPECT_LE(y, 10 + h);
            }
        }
    }
    EXPECT_GE(inkLeft, 10);
    EXPECT_LE(inkRight, 10 + w);
    EXPECT_GT(inkRight - inkLeft, w * 0.8);
}

TEST(CanvasTest, BrightnessCurveTakesHalfToTheLevel)
{
    CCanvas canvas;
    ASSERT_TRUE(canvas.CreateCompatible(nullptr, 4, 1));
    QImage src(3, 1, QImage::Format_ARGB32_Premultiplied);
    src.setPixel(0, 0, qRgb(128, 64, 255));
    src.setPixel(1, 0, qRgb(0, 0, 0));
    src.setPixel(2, 0, qPremultiply(qRgba(128, 128, 128, 128)));
    EXPECT_TRUE(canvas.ApplyBrightness(src, 0.5f).isNull()); // neutral: no copy
    EXPECT_TRUE(canvas.ApplyBrightness(QImage(), 0.8f).isNull());
    const QImage out = canvas.ApplyBrightness(src, 0.8f);
    ASSERT_FALSE(out.isNull());
    // 128/255 → 0.8 + (128/255 - 0.5)·0.4; 64/255 → 64/255 · 1.6; 255 stays; black stays.
    EXPECT_NEAR(qRed(out.pixel(0, 0)), std::lround((0.8 + (128 / 255.0 - 0.5) * 0.4) * 255), 1);
    EXPECT_NEAR(qGreen(out.pixel(0, 0)), std::lround(64 * 1.6), 1);
    EXPECT_EQ(qBlue(out.pixel(0, 0)), 255);
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 0));
    const QRgb half = qUnpremultiply(out.pixel(2, 0));
    EXPECT_NEAR(qAlpha(half), 128, 1);
    EXPECT_NEAR(qRed(half), 204, 2);
    const QImage darker = canvas.ApplyBrightness(src, 0.2f);
    EXPECT_NEAR(qGreen(darker.pixel(0, 0)), std::lround(64 * 0.4), 1);
}

// The file type follows the extension in any case; failures are reported with a reason.
TEST(CanvasTest, SaveBitmapToFileByExtension)
{
    QImage image(16, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(10, 200, 30));
    const QString dir = bvtest::NewTempFolder(QStringLiteral("save"));
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {
        {"a.png", QByteArray("\x89PNG", 4)},   {"b.PNG", QByteArray("\x89PNG", 4)},
        {"c.JPG", QByteArray("\xFF\xD8\xFF", 3)}, {"d.jpeg", QByteArray("\xFF\xD8\xFF", 3)},
        {"e.jpg", QByteArray("\xFF\xD8\xFF", 3)}, {"f.bmp", QByteArray("BM")},
        {"g.tiff", QByteArray("II*\0", 4)},    {"h.TIF", QByteArray("II*\0", 4)},
        {"i.other", QByteArray("\x89PNG", 4)}, {"png.dir.bmp", QByteArray("BM")},
        {"j.gif", QByteArray("GIF89a")},       {"k.GIF", QByteArray("GIF89a")},
    };
    for (const auto& c : cases) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        QString error;
        ASSERT_TRUE(SaveBitmapToFile(path, image, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(Head(path, c.magic.size()), c.magic) << c.name;
        EXPECT_TRUE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(SaveBitmapToFile(dir + QStringLiteral("/missing/x.png"), image, error));
    EXPECT_EQ(error, QStringLiteral("The image file [%1/missing/x.png] could not be written (No such file or directory); a "
                                    "file that was there is left as it was.")
                         .arg(dir));
    error.clear();
    EXPECT_FALSE(SaveBitmapToFile(dir + QStringLiteral("/x.png"), QImage(), error));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/x.png")));
}

TEST(CanvasTest, LongPolylinesKeepTheirDashesAndJoinsAcrossPieces)
{
    // 1,201 vertices half a pixel apart: the line is stroked in pieces (the thinned dashed line
    // is cut at x = 130, 250, 370, 490), and the dashes run on across the seams as if it were one
    // stroke.
    CSurface s(640, 100);
    auto brush = s.canvas.CreateBrush(kRedF);
    std::vector<float> dashed, solid;
    for (int i = 0; i <= 1200; ++i) {
        dashed.insert(dashed.end(), {10.0f + i * 0.5f, 20.0f});
        solid.insert(solid.end(), {10.0f + i * 0.5f, i < 600 ? 60.0f : 60.0f + (i - 600) * 0.01f});
    }
    s.canvas.SetDashStyle(1);
    s.canvas.DrawPolyline(brush.get(), dashed.data(), 1201, 4);
    s.canvas.SetDashStyle(0);
    s.canvas.DrawPolyline(brush.get(), solid.data(), 1201, 4);
    const QImage img = s.Finish(QStringLiteral("canvas_long_polylines"));
    for (int k = 0; k < 37; ++k) {
        SCOPED_TRACE(k);
        const int dash = 10 + 16 * k;
        EXPECT_TRUE(IsColor(img, dash + 4, 19, kRed));
        EXPECT_TRUE(IsColor(img, dash + 12, 19, s.background));
    }
    for (int x = 12; x < 608; x += 2)
        EXPECT_TRUE(IsColor(img, x, x < 310 ? 60 : static_cast<int>(std::lround(60.0 + (x - 310) * 0.02)), kRed)) << x;
}

TEST(CanvasTest, LabelsAreTheTextsDrawnOnTheNearestWholePixel)
{
    // Labels at positions with fractions (each drawn twice, the second from the cached picture),
    // in two colours, beside the same texts drawn directly at the rounded positions: the same
    // pixels. A rotated drawing falls back to the direct text at the exact position.
    struct Case {
        const char* text;
        float x, y;
        CColorF color;
    };
    const Case cases[] = {
        {"5", 10.3f, 8.6f, {0, 0, 0, 1}},       {"12", 40.5f, 8.2f, {0, 0, 0, 1}},
        {"25.3", 70.7f, 7.5f, {0, 0, 0, 1}},    {"12", 120.49f, 8.51f, {0.8f, 0.1f, 0.1f, 1}},
        {"-0.75", 150.0f, 9.0f, {0, 0, 0.6f, 1}}, {"5", 200.2f, 8.4f, {0.8f, 0.1f, 0.1f, 1}},
    };
    QImage pictures[2];
    for (int way = 0; way < 2; ++way) {
        CSurface s(240, 60, Qt::white);
        auto format = s.canvas.CreateTextFormat(QStringLiteral("Consolas"), 11);
        ASSERT_TRUE(format);
        for (int row = 0; row < 2; ++row)
            for (const Case& c : cases) {
                auto brush = s.canvas.CreateBrush(c.color);
                const QString text = QString::fromLatin1(c.text);
                if (way == 0)
                    s.canvas.DrawLabelAt(brush.get(), c.x, c.y + 25.0f * row, format.get(), text);
                else
                    s.canvas.DrawTextAt(brush.get(), std::floor(c.x + 0.5f), std::floor(c.y + 25.0f * row + 0.5f), format.get(), text);
            }
        pictures[way] = s.Finish(way == 0 ? QStringLiteral("canvas_labels") : QStringLiteral("canvas_labels_direct"))
                            .convertToFormat(QImage::Format_RGB32);
    }
    int inked = 0, worst = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
        for (int x = 0; x < pictures[0].width(); ++x) {
            const QRgb a = pictures[0].pixel(x, y), b = pictures[1].pixel(x, y);
            inked += qGray(a) < 128;
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_GT(inked, 100);
    EXPECT_LE(worst, 2);   // rounding of the blend only

    CSurface rotated(100, 100, Qt::white);
    auto format = rotated.canvas.CreateTextFormat(QStringLiteral("Consolas"), 11);
    auto black = rotated.canvas.CreateBrush(0, 0, 0, 1);
    rotated.canvas.SetRotation(50, 50, 90);
    rotated.canvas.DrawLabelAt(black.get(), 40.3f, 45.6f, format.get(), QStringLiteral("88"));
    CSurface direct(100, 100, Qt::white);
    auto format2 = direct.canvas.CreateTextFormat(QStringLiteral("Consolas"), 11);
    auto black2 = direct.canvas.CreateBrush(0, 0, 0, 1);
    direct.canvas.SetRotation(50, 50, 90);
    direct.canvas.DrawTextAt(black2.get(), 40.3f, 45.6f, format2.get(), QStringLiteral("88"));
    EXPECT_EQ(rotated.Finish(QStringLiteral("canvas_labels_rotated")), direct.Finish(QStringLiteral("canvas_labels_rotated_direct")));

    // One string drawn in a font and then in one twice its size: the second label is drawn in
    // its own font, not from the first one's picture.
    CSurface sizes(200, 100, Qt::white);
    const QString text = QStringLiteral("88");
    auto ink = sizes.canvas.CreateBrush(0, 0, 0, 1);
    auto small = sizes.canvas.CreateTextFormat(QStringLiteral("Consolas"), 11);
    sizes.canvas.DrawLabelAt(ink.get(), 10.0f, 10.0f, small.get(), text);
    auto large = sizes.canvas.CreateTextFormat(QStringLiteral("Consolas"), 22);
    sizes.canvas.DrawLabelAt(ink.get(), 100.0f, 10.0f, large.get(), text);
    const QImage both = sizes.Finish(QStringLiteral("canvas_labels_two_sizes"));
    const auto inkedRows = [&both](int x0, int x1) {
        int rows = 0;
        for (int y = 0; y < both.height(); ++y) {
            bool inked = false;
            for (int x = x0; x < x1 && !inked; ++x)
                inked = qGray(both.pixel(x, y)) < 128;
            rows += inked ? 1 : 0;
        }
        return rows;
    };
    EXPECT_GT(inkedRows(0, 90), 4);
    EXPECT_GT(inkedRows(95, 200), inkedRows(0, 90) * 3 / 2);
}

TEST(CanvasTest, LongDashedLinesMatchThePaintersOwnDashes)
{
    // A zigzag of 400 vertices with bends inside dashes, a repeated vertex and long straight
    // runs, in every dashed style and two widths, beside the painter's own dashed stroke of the
    // same vertices (none is thinned away: each bend is a pixel or more off the straight line).
    // The canvas strokes a long line in pieces; where two pieces meet, both end in round caps
    // over the same spot and the anti-aliased edge pixels there are blended twice. Pixels may
    // thus differ there: by at most 80 of 255 grey levels, and by more than 32 in at most 1 %
    // of the inked pixels.
    std::vector<float> pts;
    for (int i = 0; i < 400; ++i) {
        const float x = 8.0f + i * 1.5f, y = 20.0f + (i / 7 % 2 ? 6.0f : 0.0f) + (i % 5 == 0 ? 1.5f : 0.0f);
        pts.insert(pts.end(), {x, y});
        if (i == 200)
            pts.insert(pts.end(), {x, y});   // a segment of no length
    }
    const int count = static_cast<int>(pts.size() / 2);
    const QList<qreal> patterns[] = {{2, 2}, {1e-3, 2}, {2, 2, 1e-3, 2}, {2, 2, 1e-3, 2, 1e-3, 2}};
    for (int style = 1; style <= 4; ++style)
        for (const float width : {2.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "style " << style << " width " << width);
            CSurface s(620, 40, Qt::white);
            auto brush = s.canvas.CreateBrush(CColorF{0, 0, 0, 1});
            s.canvas.SetDashStyle(style);
            s.canvas.DrawPolyline(brush.get(), pts.data(), count, width);
            const QImage img = s.Finish(QStringLiteral("canvas_dashes_%1_%2").arg(style).arg(width)).convertToFormat(QImage::Format_RGB32);

            QImage ref(img.size(), QImage::Format_RGB32);
            ref.fill(Qt::white);
            {
                QPainter p(&ref);
                p.setRenderHints(QPainter::Antialiasing);
                QPen pen(Qt::black, width);
                pen.setDashPattern(patterns[style - 1]);
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                p.setPen(pen);
                const std::vector<QPointF> thinned = CCanvas::ThinPolyline(pts.data(), count, CCanvas::kPolylineTolerance);
                ASSERT_GE(thinned.size(), 250u);
                p.drawPolyline(thinned.data(), static_cast<int>(thinned.size()));
            }
            bvtest::SaveScreen(ref, QStringLiteral("canvas_dashes_%1_%2_painter").arg(style).arg(width));
            int inked = 0, worst = 0, differing = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const int a = qGray(img.pixel(x, y)), b = qGray(ref.pixel(x, y));
                    inked += a < 128;
                    worst = std::max(worst, std::abs(a - b));
                    differing += std::abs(a - b) > 32;
                }
            EXPECT_GT(inked, 200);
            EXPECT_LE(worst, 80);
            EXPECT_LE(differing, inked / 100);
        }
}

namespace {
// Distance from (x, y) to the segment a-b.
double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a, ap = p - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + ab * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}
} // namespace

TEST(CanvasTest, ThinnedLinesStayWithinTheToleranceOfEveryVertex)
{
    struct Case {
        const char* name;
        std::vector<float> points;
        int kept;   // vertices the thinned line keeps, -1: only checked to be fewer than given
    };
    auto line = [](int n, auto&& at) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) {
            const QPointF p = at(i);
            v.insert(v.end(), {static_cast<float>(p.x()), static_cast<float>(p.y())});
        }
        return v;
    };
    const std::vector<Case> cases = {
        {"straight, 0.3 px apart", line(1000, [](int i) { return QPointF(5 + 0.3 * i, 7 + 0.1 * i); }), 2},
        {"right angle", line(801, [](int i) { return i <= 400 ? QPointF(10 + 0.5 * i, 20) : QPointF(210, 20 + 0.5 * (i - 400)); }), 3},
        {"zigzag of 1 px keeps every turn", line(41, [](int i) { return QPointF(10 + 2 * i, i % 2 ? 21 : 20); }), 41},
        {"spike out and back", line(3, [](int i) { return QPointF(i == 1 ? 50 : 10, 10); }), 3},
        {"spike along a dense line", line(301, [](int i) { return QPointF(i <= 200 ? 0.5 * i : 100 - 0.5 * (i - 200), 10); }), 3},
        {"arc of radius 100", line(1257, [](int i) { return QPointF(200 + 100 * std::cos(i * 0.005), 200 + 100 * std::sin(i * 0.005)); }), -1},
        {"one vertex repeated", std::vector<float>(20, 3.0f), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.points.size() / 2);
        const std::vector<QPointF> thin = CCanvas::ThinPolyline(c.points.data(), n, CCanvas::kPolylineTolerance);
        ASSERT_GE(thin.size(), 2u);
        if (c.kept >= 0)
            EXPECT_EQ(static_cast<int>(thin.size()), c.kept);
        else
            EXPECT_LT(static_cast<int>(thin.size()), n / 4);
        EXPECT_EQ(thin.front(), QPointF(c.points[0], c.points[1]));
        EXPECT_EQ(thin.back(), QPointF(c.points[2 * n - 2], c.points[2 * n - 1]));
        // Every vertex lies within the tolerance of the thinned line, the part of it between the
        // kept vertices around it (kept vertices are in order of the original ones).
        size_t seg = 0;
        for (int i = 0; i < n; ++i) {
            const QPointF p(c.points[2 * i], c.points[2 * i + 1]);
            double best = 1e9;
            for (size_t k = seg; k + 1 < thin.size() && k <= seg + 1; ++k)
                best = std::min(best, SegmentDistance(p, thin[k], thin[k + 1]));
            EXPECT_LE(best, 0.36) << "vertex " << i;   // the tolerance, and as much again along the line
            if (seg + 1 < thin.size() - 1 && p == thin[seg + 1])
                ++seg;
        }
    }
}

TEST(CanvasTest, DenseLineCoversThePixelsOfItsCorner)
{
    // 801 vertices half a pixel apart, right along y = 20 from x = 10 to 210, then down to
    // y = 220, 3 px wide: thinned to its corner, the stroke still covers x 10..210 at y 19..21
    // and y 20..220 at x 209..211, round at the corner, and nothing a pixel beyond its width.
    CSurface s(260, 260);
    auto brush = s.canvas.CreateBrush(kRedF);
    std::vector<float> pts;
    for (int i = 0; i <= 800; ++i)
        pts.insert(pts.end(), {i <= 400 ? 10.0f + 0.5f * i : 210.0f, i <= 400 ? 20.0f : 20.0f + 0.5f * (i - 400)});
    s.canvas.DrawPolyline(brush.get(), pts.data(), 801, 3);
    const QImage img = s.Finish(QStringLiteral("canvas_dense_corner"));
    for (int x = 11; x <= 209; ++x) {
        EXPECT_TRUE(IsColor(img, x, 19, kRed)) << x;
        EXPECT_TRUE(IsColor(img, x, 20, kRed)) << x;
        EXPECT_TRUE(IsColor(img, x, 17, s.background)) << x;
        if (x <= 206) {
            EXPECT_TRUE(IsColor(img, x, 22, s.background)) << x;
        }
    }
    for (int y = 21; y <= 218; ++y) {
        EXPECT_TRUE(IsColor(img, 209, y, kRed)) << y;
        EXPECT_TRUE(IsColor(img, 210, y, kRed)) << y;
        if (y >= 23) {
            EXPECT_TRUE(IsColor(img, 207, y, s.background)) << y;
        }
        EXPECT_TRUE(IsColor(img, 212, y, s.background)) << y;
    }
    EXPECT_TRUE(IsColor(img, 210, 19, kRed));        // the corner is filled
    EXPECT_TRUE(IsColor(img, 213, 17, s.background)); // and round outside
    EXPECT_TRUE(IsColor(img, 100, 100, s.background));
}

TEST(CanvasTest, SquaresOfOneBrushLandOnWholePixels)
{
    // The marks along a dense line (0.77 pixels apart, crossing the edge), in an opaque and in a
    // translucent brush: the pixels FillPixelRectangle gives one by one, so no pixel is partly
    // covered; squares off the drawing are left out.
    std::vector<float> centres;
    for (int i = 0; i < 120; ++i)
        centres.insert(centres.end(), {-4.0f + i * 0.77f, 3.3f + i * 0.31f});
    centres.insert(centres.end(), {-500.0f, 20.0f, 60.4f, 40.6f});
    const int n = static_cast<int>(centres.size() / 2);
    for (const CColorF color : {CColorF{0, 0.5f, 1, 1}, CColorF{0, 0.5f, 1, 0.5f}}) {
        SCOPED_TRACE(color.a);
        CSurface batch(90, 50), single(90, 50);
        auto a = batch.canvas.CreateBrush(color);
        auto b = single.canvas.CreateBrush(color);
        batch.canvas.FillSquares(a.get(), centres.data(), n, 3.0f);
        for (int i = 0; i < n; ++i) {
            const float x = centres[2 * static_cast<size_t>(i)], y = centres[2 * static_cast<size_t>(i) + 1];
            single.canvas.FillPixelRectangle(b.get(), x - 3, y - 3, x + 3, y + 3);
        }
        const QImage drawn = batch.Finish(QStringLiteral("canvas_squares_one_brush"));
        EXPECT_EQ(drawn, single.Finish(QStringLiteral("canvas_squares_one_brush_single")));
        if (color.a == 1) {
            // The last square, alone: edges 57.4, 63.4 and 37.6, 43.6 rounded, so pixels x 57 .. 62
            // and y 38 .. 43 in full and none around them.
            for (const QPoint& p : {QPoint(57, 38), QPoint(62, 43), QPoint(60, 40)})
                EXPECT_TRUE(IsColor(drawn, p.x(), p.y(), QColor(0, 128, 255), 2)) << p.x() << ", " << p.y();
            for (const QPoint& p : {QPoint(56, 40), QPoint(63, 43), QPoint(60, 37), QPoint(62, 44)})
                EXPECT_TRUE(IsColor(drawn, p.x(), p.y(), batch.background, 0)) << p.x() << ", " << p.y();
        }
    }
}

TEST(CanvasTest, BatchedPixelSquaresMatchTheOneByOneRectangles)
{
    // Squares about fractional centres, some over the edges and overlapping, in several colours,
    // drawn in one batch and one by one; with and without a clip.
    std::vector<float> centres;
    std::vector<uint32_t> colors;
    for (int i = 0; i < 60; ++i) {
        centres.insert(centres.end(), {-3.0f + i * 1.37f, -2.5f + (i * 7 % 23) * 2.11f});
        colors.push_back(0x0000FFu + static_cast<uint32_t>(i % 5) * 0x203010u);
    }
    centres.insert(centres.end(), {10.4f, 10.6f});   // alone, worked out by hand below
    colors.push_back(0x00FF00u);
    const int n = static_cast<int>(colors.size());
    // A clip on whole pixels is honoured by the batch's own writes, any other by the painter.
    struct Clip {
        const char* name;
        bool clipped;
        CRectF rect;
    };
    const Clip clips[] = {{"whole", false, {}}, {"clipped", true, {5, 5, 70, 40}}, {"clipped between pixels", true, {5.5f, 5, 70, 40.5f}}};
    for (const Clip& clip : clips) {
        const bool clipped = clip.clipped;
        SCOPED_TRACE(clip.name);
        CSurface batch(90, 50), single(90, 50);
        for (CSurface* s : {&batch, &single})
            if (clipped)
                s->canvas.PushClip(clip.rect);
        batch.canvas.FillPixelSquares(centres.data(), colors.data(), n, 2.0f);
        auto brush = single.canvas.CreateBrush(kRedF);
        for (int i = 0; i < n; ++i) {
            CCanvas::SetBrushColor(brush.get(), CCanvas::ToColorF(colors[static_cast<size_t>(i)]));
            const float x = centres[2 * static_cast<size_t>(i)], y = centres[2 * static_cast<size_t>(i) + 1];
            single.canvas.FillPixelRectangle(brush.get(), x - 2, y - 2, x + 2, y + 2);
        }
        const QImage a = batch.Finish(clipped ? QStringLiteral("canvas_pixel_squares_clipped") : QStringLiteral("canvas_pixel_squares"));
        const QImage b = single.Finish(QStringLiteral("canvas_pixel_squares_single"));
        EXPECT_EQ(a, b);
        // The last square covers x 8..11 and y 9..12 (edges 8.4, 12.4 and 8.6, 12.6 rounded).
        const QColor green(0, 255, 0);
        EXPECT_TRUE(IsColor(a, 8, 9, green, 0));
        EXPECT_TRUE(IsColor(a, 11, 12, green, 0));
        EXPECT_FALSE(IsColor(a, 12, 12, green, 40));
        EXPECT_FALSE(IsColor(a, 11, 13, green, 40));
        EXPECT_FALSE(IsColor(a, 7, 9, green, 40));
        EXPECT_FALSE(IsColor(a, 8, 8, green, 40));
    }
}

TEST(CanvasTest, BatchedLabelsBlendAsThePainterDoes)
{
    // A background of every kind of premultiplied pixel (opaque, clear and translucent, in many
    // colours) and overlapping labels in opaque and translucent inks: the batch written in parts
    // on threads gives the pixels of the painter drawing each label in turn.
    QImage background(320, 240, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int y = 0; y < background.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(background.scanLine(y));
        for (int x = 0; x < background.width(); ++x) {
            const std::uint32_t kind = next(3);
            const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : next(256);
            line[x] = qRgba(static_cast<int>(next(a + 1)), static_cast<int>(next(a + 1)), static_cast<int>(next(a + 1)), static_cast<int>(a));
        }
    }
    struct Case {
        const char* what;
        bool clip;
    };
    for (const Case& c : {Case{"whole", false}, Case{"clipped", true}}) {
        SCOPED_TRACE(c.what);
        QImage pictures[2];
        for (int way = 0; way < 2; ++way) {
            CCanvas::SetBandThreads(4);
            CCanvas canvas;
            ASSERT_TRUE(canvas.CreateOnBitmap(background.copy()));
            canvas.BeginDraw();
            if (c.clip)
                canvas.PushClip(CRectF{17, 9, 301, 227});
            auto format = canvas.CreateTextFormat(QStringLiteral("Consolas"), 11);
            ASSERT_TRUE(format);
            auto inks = {canvas.CreateBrush(CColorF{0, 0, 0, 1}), canvas.CreateBrush(CColorF{0.9f, 0.2f, 0.1f, 1}),
                         canvas.CreateBrush(CColorF{0.1f, 0.3f, 0.8f, 0.55f})};
            std::vector<const QBrush*> brushes;
            for (const auto& ink : inks)
                brushes.push_back(ink.get());
            if (way == 1)
                canvas.BeginLabelBatch();
            for (int i = 0; i < 400; ++i)
                canvas.DrawLabelAt(brushes[static_cast<std::size_t>(i % 3)], static_cast<float>((i * 37) % 330) - 10.3f,
                                   static_cast<float>((i * 23) % 250) - 6.6f, format.get(), QString::number(3.0 + (i % 50) * 0.7, 'f', 1));
            if (way == 1)
                canvas.EndLabelBatch();
            if (c.clip)
                canvas.PopClip();
            canvas.EndDraw();
            pictures[way] = canvas.TakeBitmap();
        }
        CCanvas::SetBandThreads(0);
        EXPECT_FALSE(pictures[0] == background);
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

TEST(CanvasTest, BandsOnThreadsDrawThePictureOnePainterDraws)
{
    // Long dashed lines with bends inside dashes and a batch of labels at fractional positions,
    // drawn with one painter and in four bands on threads: the same pixels, whole and under a
    // clip, and turned (the bands cut across the turned drawing).
    // One line running over the drawing in 30 rows, and a short one of a single piece.
    std::vector<std::vector<float>> lines(2);
    for (int row = 0; row < 30; ++row)
        for (int k = 0; k < 290; ++k) {
            const int i = row % 2 ? 289 - k : k;
            lines[0].insert(lines[0].end(), {6.0f + i * 2.0f + row * 0.37f, 8.0f + row * 13.0f + (i / 3 % 2 ? 3.0f : 0.0f) + (i % 7) * 0.11f});
        }
    lines[1] = {100.5f, 390.0f, 160.0f, 385.3f, 190.0f, 391.0f};
    struct Case {
        const char* what;
        bool clip;
        float rotation;
    };
    const Case cases[] = {{"whole", false, 0.0f}, {"clipped", true, 0.0f}, {"turned", false, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage pictures[2];
        int bands[2] = {0, 0};
        for (int way = 0; way < 2; ++way) {
            CCanvas::SetBandThreads(way == 0 ? 1 : 4);
            CSurface s(600, 400, Qt::white);
            if (c.clip)
                s.canvas.PushClip(CRectF{37, 23, 555, 371});
            if (c.rotation != 0.0f)
                s.canvas.SetRotation(300, 200, c.rotation);
            auto brush = s.canvas.CreateBrush(CColorF{0.1f, 0.2f, 0.7f, 1});
            s.canvas.SetDashStyle(1);
            s.canvas.DrawPolyline(brush.get(), lines[0].data(), static_cast<int>(lines[0].size() / 2), 2.0f);
            bands[way] = CCanvas::LastBands();
            s.canvas.DrawPolyline(brush.get(), lines[1].data(), static_cast<int>(lines[1].size() / 2), 3.0f);
            s.canvas.SetDashStyle(0);
            auto format = s.canvas.CreateTextFormat(QStringLiteral("Consolas"), 9);
            ASSERT_TRUE(format);
            auto black = s.canvas.CreateBrush(CColorF{0, 0, 0, 1});
            auto red = s.canvas.CreateBrush(CColorF{0.8f, 0.1f, 0.1f, 1});
            s.canvas.BeginLabelBatch();
            for (int i = 0; i < 600; ++i)
                s.canvas.DrawLabelAt(i % 3 ? black.get() : red.get(), (i * 37) % 590 + 0.3f * (i % 4), (i * 11) % 395 + 0.45f,
                                     format.get(), QString::number(5.0 + (i % 200) * 0.1, 'f', 1));
            s.canvas.EndLabelBatch();
            if (c.clip)
                s.canvas.PopClip();
            pictures[way] = s.Finish(QStringLiteral("canvas_bands_%1_%2").arg(QString::fromLatin1(c.what)).arg(way));
        }
        CCanvas::SetBandThreads(0);
        EXPECT_EQ(bands[0], 1);
        EXPECT_EQ(bands[1], 4);
        EXPECT_TRUE(pictures[0] == pictures[1]);
        int inked = 0;
        for (int y = 0; y < pictures[0].height(); ++y)
            for (int x = 0; x < pictures[0].width(); ++x)
                inked += qGray(pictures[0].pixel(x, y)) < 160;
        EXPECT_GT(inked, 20000);
    }
}

TEST(CanvasTest, KeptDashesGiveThePixelsOfAFreshStroke)
{
    // A long dashed line, with bends inside dashes, over a half-clear triangle: pass after pass on
    // one canvas, in one band and in four, the line is put down again from what its last drawing
    // gave while nothing changed. Each pass is the picture of a canvas that strokes every line
    // afresh: the line as first drawn and again, a vertex moved, as first again (more than the
    // last line is kept), another colour, width, style, a turn and a clip.
    std::vector<float> line;
    for (int row = 0; row < 30; ++row)
        for (int k = 0; k < 290; ++k) {
            const int i = row % 2 ? 289 - k : k;
            line.insert(line.end(), {6.0f + i * 2.0f + row * 0.37f, 8.0f + row * 13.0f + (i / 3 % 2 ? 3.0f : 0.0f) + (i % 7) * 0.11f});
        }
    std::vector<float> moved = line;
    moved[2 * 4000 + 1] += 5.0f;
    struct Pass {
        const char* what;
        const std::vector<float>* points;
        CColorF color;
        float width;
        int style;
        float rotation;
        bool clip;
    };
    const CColorF blue{0.1f, 0.2f, 0.7f, 1}, red{0.8f, 0.1f, 0.1f, 1};
    const Pass passes[] = {
        {"first", &line, blue, 2.0f, 1, 0.0f, false},   {"again", &line, blue, 2.0f, 1, 0.0f, false},
        {"vertex moved", &moved, blue, 2.0f, 1, 0.0f, false}, {"as first", &line, blue, 2.0f, 1, 0.0f, false},
        {"colour", &moved, red, 2.0f, 1, 0.0f, false},  {"width", &moved, red, 3.0f, 1, 0.0f, false},
        {"style", &moved, red, 3.0f, 3, 0.0f, false},   {"turned", &moved, red, 3.0f, 3, 30.0f, false},
        {"clipped", &moved, red, 3.0f, 3, 0.0f, true},
    };
    const auto draw = [](CCanvas& canvas, const Pass& pass) {
        canvas.Clear(CColorF{1, 1, 1, 1});
        if (pass.clip)
            canvas.PushClip(CRectF{37, 23, 555, 371});
        if (pass.rotation != 0.0f)
            canvas.SetRotation(300, 200, pass.rotation);
        auto under = canvas.CreateBrush(CColorF{0.2f, 0.7f, 0.3f, 0.5f});
        const float triangle[] = {0, 0, 600, 120, 80, 400};
        canvas.FillPolygon(under.get(), triangle, 3);
        auto brush = canvas.CreateBrush(pass.color);
        canvas.SetDashStyle(pass.style);
        canvas.DrawPolyline(brush.get(), pass.points->data(), static_cast<int>(pass.points->size() / 2), pass.width);
        canvas.SetDashStyle(0);
        if (pass.clip)
            canvas.PopClip();
    };
    for (const int threads : {1, 4}) {
        CCanvas::SetBandThreads(threads);
        CSurface kept(600, 400, Qt::white);
        kept.canvas.EndDraw();
        for (const Pass& pass : passes) {
            SCOPED_TRACE(testing::Message() << pass.what << ", threads " << threads);
            kept.canvas.BeginDraw();
            draw(kept.canvas, pass);
            kept.canvas.EndDraw();
            const QImage picture = kept.canvas.CopyToBitmap().copy();
            CCanvas::SetKeepDashes(false);
            CSurface fresh(600, 400, Qt::white);
            draw(fresh.canvas, pass);
            const QImage reference = fresh.Finish(QStringLiteral("canvas_kept_dashes_%1").arg(threads));
            CCanvas::SetKeepDashes(true);
            EXPECT_TRUE(picture == reference);
        }
    }
    CCanvas::SetBandThreads(0);
}
