// The print footer: block geometry, rows for the comments and the info cells, the font that
// shrinks for the widest text, and the sounding date.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include "ChartTestSupport.h"
#include "CanvasTestSupport.h"
#include "map/ChartView.h"
#include "map/MapFooter.h"
#include "canvas/Canvas.h"

using canvastest::IsColor;

namespace {

const QColor kFooterBackground(40, 60, 90);

struct CFooterSurface {
    CFooterSurface(int w, int h)
    {
        canvas.CreateCompatible(nullptr, w, h);
        canvas.BeginDraw();
        canvas.Clear(CColorF{static_cast<float>(kFooterBackground.redF()), static_cast<float>(kFooterBackground.greenF()),
                             static_cast<float>(kFooterBackground.blueF()), 1.0f});
        chart.SetCanvas(&canvas);
        chart.SetScreenSize(w, h);
    }
    QImage Finish(const QString& name)
    {
        canvas.EndDraw();
        canvastest::SaveScreen(canvas.GetImage(), name);
        return canvas.GetImage();
    }
    CCanvas canvas;
    CChartView chart;
};

// The width the drawing font gives a text, measured here with Qt's own metrics.
double TextWidth(const QString& text, float size)
{
    QFont font(CCanvas::MapFontFamily(QStringLiteral("Verdana")));
    font.setPixelSize(static_cast<int>(size));
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetricsF(font, &probe).horizontalAdvance(text);
}

} // namespace

// On a view 1200 pixels wide the block is 300 wide and ends 5 pixels from the right edge; comments
// 1 and 3 make two rows, the third comment directly under the first.
TEST(MapFooter, BlockSitsBottomRightWithOneRowPerComment)
{
    charttest::CContext context(false);
    CPrinterSettings p;
    p.enabled = 1;
    p.comment1 = QStringLiteral("  Harbour survey  ");
    p.comment3 = QStringLiteral("Berth 4");
    p.comment4 = QStringLiteral("   ");
    context.config.SetPrinter(p);
    CFooterSurface s(1200, 600);
    CMapFooter footer(&s.chart);
    ASSERT_TRUE(footer.Draw());
    EXPECT_EQ(footer.CountRows(), 2);
    EXPECT_DOUBLE_EQ(footer.width, 300.0);
    EXPECT_DOUBLE_EQ(footer.x + footer.width, 1195.0);
    EXPECT_DOUBLE_EQ(footer.height, 2 * footer.rowHeight);
    EXPECT_DOUBLE_EQ(footer.y + footer.height, 595.0);
    EXPECT_EQ(footer.lines[0], QStringLiteral("Harbour survey"));
    EXPECT_FLOAT_EQ(footer.fontSize, 18.0f);
    const QImage img = s.Finish(QStringLiteral("map_footer_two_rows"));
    const int top = static_cast<int>(footer.y);
    const int row = static_cast<int>(footer.rowHeight);
    EXPECT_TRUE(IsColor(img, 1194, top + row / 2, QColor(0, 0, 0), 60));      // right edge
    EXPECT_TRUE(IsColor(img, 1197, top + row / 2, kFooterBackground, 3));           // margin
    EXPECT_TRUE(IsColor(img, 893, top + row / 2, kFooterBackground, 3));            // left of the block
    EXPECT_TRUE(IsColor(img, 910, top + row / 2, QColor(255, 255, 255), 3));  // inside, beside the text
    EXPECT_TRUE(IsColor(img, 1000, top + row, QColor(0, 0, 0), 60));          // the line between the rows
    int dark[2] = {0, 0};
    for (int r = 0; r < 2; ++r)
        for (int y = top + r * row + 3; y < top + (r + 1) * row - 3; ++y)
            for (int x = 920; x < 1170; ++x)
                dark[r] += qRed(img.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark[0], 30);
    EXPECT_GT(dark[1], 30);
    EXPECT_TRUE(IsColor(img, 1000, top - 4, kFooterBackground, 3));
}

// A comment wider than the block shrinks the font of every row in steps of 2 until it fits; one
// that does not fit even at 8 is drawn at 8.
TEST(MapFooter, LongCommentShrinksAllRowsByStepsOfTwoDownToEight)
{
    charttest::CContext context(false);
    const QString long1 = QStringLiteral("Harbour survey of the northern quay, berths 1 to 4");
    const QString tooLong = long1 + long1 + long1;
    for (const QString& text : {long1, tooLong}) {
        float expected = 18.0f;
        while (expected >= 8.0f && !(300.0 > TextWidth(text, expected)))
            expected -= 2.0f;
        expected = std::max(expected, 8.0f);
        CPrinterSettings p;
        p.enabled = 1;
        p.comment1 = QStringLiteral("Short");
        p.comment2 = text;
        context.config.SetPrinter(p);
        CFooterSurface s(1200, 600);
        CMapFooter footer(&s.chart);
        ASSERT_TRUE(footer.Draw());
        EXPECT_FLOAT_EQ(footer.fontSize, expected) << text.size();
        EXPECT_LT(footer.fontSize, 18.0f);
        s.Finish(QStringLiteral("map_footer_shrunk_%1").arg(text.size()));
    }
}

// The info row: "H: " and "V: " with the unit names, and a date only for a calendar date of 1970 or
// later; the footer draws nothing while it is disabled or empty.
TEST(MapFooter, InfoRowAndDateCell)
{
    charttest::CContext context(false);
    CPrinterSettings p;
    p.enabled = 1;
    p.plotDate = 1;
    context.config.SetPrinter(p);
    CMapFooter probe(nullptr);
    probe.settings = p;
    EXPECT_EQ(probe.CountRows(), 1);

    struct Case {
        int day, month, year;
        bool shown;
    } dates[] = {{14, 12, 2026, true}, {1, 1, 1970, true}, {31, 12, 1969, false},
                 {31, 2, 2020, false}, {0, 0, 0, false},   {1, 13, 2020, false}};
    for (const Case& d : dates) {
        probe.settings.dateDay = d.day;
        probe.settings.dateMonth = d.month;
        probe.settings.dateYear = d.year;
        EXPECT_EQ(!probe.DateText().isEmpty(), d.shown) << d.day << "." << d.month << "." << d.year;
    }

    p.plotDate = 0;
    p.plotUnitsH = 1;
    p.plotUnitsV = 1;
    p.dateDay = 14;
    p.dateMonth = 12;
    p.dateYear = 2026;
    context.config.SetPrinter(p);
    CFooterSurface s(1200, 600);
    CMapFooter footer(&s.chart);
    ASSERT_TRUE(footer.Draw());
    EXPECT_EQ(footer.CountRows(), 1);
    s.Finish(QStringLiteral("map_footer_units"));

    p.enabled = 0;
    context.config.SetPrinter(p);
    CFooterSurface off(400, 300);
    CMapFooter disabled(&off.chart);
    EXPECT_FALSE(disabled.Draw());
    p.enabled = 1;
    p.plotUnitsH = p.plotUnitsV = 0;
    context.config.SetPrinter(p);
    CMapFooter empty(&off.chart);
    EXPECT_FALSE(empty.Draw());
    const QImage img = off.Finish(QStringLiteral("map_footer_none"));
    EXPECT_TRUE(IsColor(img, 390, 290, kFooterBackground, 3));
}
