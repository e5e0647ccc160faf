// The LR indicator drawn at 400 x 200. Positions worked out by hand from its rectangles: the bar
// spans x 22..378 and y 32..138 (left half red up to x 200), the readout strip y 160..200; a
// distance v lies at x = 22 + (v + R) * 356 / (2 R); the markers are 35.3 pixels high.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include "ShellTestHelpers.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/ViewHelmsman.h"

namespace {

const QColor kDarkRed(139, 0, 0);
const QColor kDarkGreen(0, 100, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey(211, 211, 211);
const QColor kYellow(255, 255, 224);

QColor At(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

double X(double v, double range)
{
    return 22.0 + (v + range) * 356.0 / (2.0 * range);
}

// Runs of tick pixels along a row inside the bar: white drawn over red or green lifts the blue.
int TickRuns(const QImage& image, int y)
{
    int runs = 0;
    bool in = false;
    for (int x = 24; x <= 376; ++x) {
        const bool tick = image.pixelColor(x, y).blue() > 60;
        if (tick && !in)
            ++runs;
        in = tick;
    }
    return runs;
}

// Pixels of the readout strip close to a colour.
int StripPixels(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 161; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
                std::abs(c.blue() - colour.blue()) < 30)
                ++n;
        }
    return n;
}

class HelmsmanDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.InitCollections();
        m_view = std::make_unique<CViewHelmsman>(&m_app);
    }
    QImage Render(double distance, int command = 33760, const QString& name = QString())
    {
        m_view->OnRange(command);
        m_view->SetDistance(distance);
        const QImage image = m_view->Render(400, 200);
        if (!name.isEmpty())
            shelltest::SaveScreen(image, name);
        return image;
    }
    CSurveyApp m_app;
    std::unique_ptr<CViewHelmsman> m_view;
};

} // namespace

TEST_F(HelmsmanDisplay, BarMarkersScaleAndReadout)
{
    const QImage image = Render(-2.5, 33760, QStringLiteral("lr_indicator_left"));
    EXPECT_EQ(m_view->RangeInUse(), 5.0);
    EXPECT_EQ(At(image, 5, 5), kGrey);
    EXPECT_EQ(At(image, 60, 50), kDarkRed);
    EXPECT_EQ(At(image, 190, 120), kDarkRed);
    EXPECT_EQ(At(image, 210, 120), kDarkGreen);
    EXPECT_EQ(At(image, 300, 50), kDarkGreen);
    // Markers at x(-2.5) = 111: on the top edge down to y 67, on the bottom edge up to y 103.
    const int x = static_cast<int>(X(-2.5, 5));
    ASSERT_EQ(x, 111);
    EXPECT_EQ(At(image, x, 34), kWhite);
    EXPECT_EQ(At(image, x - 28, 34), kWhite);
    EXPECT_EQ(At(image, x - 34, 40), kDarkRed);
    EXPECT_EQ(At(image, x, 64), kWhite);
    EXPECT_EQ(At(image, x, 71), kDarkRed);
    EXPECT_EQ(At(image, x, 136), kWhite);
    EXPECT_EQ(At(image, x, 106), kWhite);
    EXPECT_EQ(At(image, x, 99), kDarkRed);
    // Ticks every 0.5: the 19 inside the frame at the bar's middle, the 9 long ones only higher
    // up (the two at the ends lie on the frame).
    EXPECT_EQ(TickRuns(image, 85), 19);
    EXPECT_EQ(TickRuns(image, 77), 9);
    EXPECT_EQ(TickRuns(image, 100), 0) << "between the ticks' ends and the lower marker";
    // A label below the bar on each whole division (5 4 3 2 1 0 1 2 3 4 5), nothing between.
    for (int k = 0; k <= 10; ++k) {
        const int cx = static_cast<int>(X(-5.0 + k, 5));
        int dark = 0, between = 0;
        for (int y = 140; y < 158; ++y) {
            for (int dx = -5; dx <= 5; ++dx)
                if (image.pixelColor(cx + dx, y).lightness() < 120)
                    ++dark;
            if (k < 10 && image.pixelColor(cx + 18, y).lightness() < 120)
                ++between;
        }
        EXPECT_GT(dark, 3) << "label " << k;
        EXPECT_EQ(between, 0) << "between labels " << k;
    }
    // The readout: light yellow with the distance in dark red.
    EXPECT_EQ(At(image, 3, 163), kYellow);
    EXPECT_EQ(At(image, 396, 197), kYellow);
    EXPECT_GT(StripPixels(image, kDarkRed), 40);
    EXPECT_EQ(StripPixels(image, kDarkGreen), 0);
}

TEST_F(HelmsmanDisplay, OffTheScaleCentreAndRightSide)
{
    // Fixed range 5 and -7.2: the markers fall outside the bar and are clipped away.
    QImage image = Render(-7.2, 33752, QStringLiteral("lr_indicator_off_scale"));
    EXPECT_EQ(m_view->RangeInUse(), 5.0);
    int white = 0;
    for (int y = 33; y < 138; ++y)
        for (int x = 23; x < 378; ++x)
            if (At(image, x, y) == kWhite)
                ++white;
    EXPECT_EQ(white, 0);
    EXPECT_GT(StripPixels(image, kDarkRed), 40);

    // Exactly 0: both markers on the centre line, black text.
    image = Render(0.0, 33760, QStringLiteral("lr_indicator_centre"));
    EXPECT_EQ(At(image, 200, 34), kWhite);
    EXPECT_EQ(At(image, 200, 136), kWhite);
    EXPECT_EQ(At(image, 170, 34), kWhite);
    EXPECT_EQ(At(image, 230, 34), kWhite);
    EXPECT_GT(StripPixels(image, QColor(0, 0, 0)), 40);
    EXPECT_EQ(StripPixels(image, kDarkRed), 0);
    EXPECT_EQ(StripPixels(image, kDarkGreen), 0);

    // 12 to the right: range 15, green text, markers at x(12) = 342.
    image = Render(12.0, 33760, QStringLiteral("lr_indicator_right"));
    EXPECT_EQ(m_view->RangeInUse(), 15.0);
    EXPECT_EQ(At(image, static_cast<int>(X(12.0, 15)), 34), kWhite);
    EXPECT_GT(StripPixels(image, kDarkGreen), 40);
    EXPECT_EQ(StripPixels(image, kDarkRed), 0);
}

TEST_F(HelmsmanDisplay, AutomaticRange)
{
    const std::pair<double, double> cases[] = {{4.99, 5}, {5.0, 10}, {-5.0, 10}, {9.99, 10}, {14.0, 15}, {24.5, 25},
                                               {25.0, 50}, {49.9, 50}, {50.0, 100}, {-250.0, 100}, {0.0, 5}};
    for (const auto& [distance, range] : cases) {
        Render(distance);
        EXPECT_EQ(m_view->RangeInUse(), range) << "distance " << distance;
    }
    Render(3.0, 33758);
    EXPECT_EQ(m_view->RangeInUse(), 100.0);
    Render(3.0, 33760);
    EXPECT_EQ(m_view->RangeInUse(), 5.0) << "Auto again after a fixed range";
}

TEST_F(HelmsmanDisplay, PaneMenuAndLiveValue)
{
    m_view->resize(400, 200);
    m_view->show();
    QToolButton* button = m_view->RangeButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Select Range..."));
    ASSERT_NE(button->menu(), nullptr);
    QStringList texts;
    for (QAction* a : button->menu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"5", "10", "15", "20", "25", "50", "100", "Auto"}));
    button->menu()->actions()[3]->trigger();
    EXPECT_EQ(m_view->RangeSelection(), 20.0);
    EXPECT_TRUE(button->menu()->actions()[3]->isChecked());
    EXPECT_FALSE(button->menu()->actions()[7]->isChecked());
    button->menu()->actions()[7]->trigger();
    EXPECT_EQ(m_view->RangeSelection(), 0.0);
    EXPECT_TRUE(button->menu()->actions()[7]->isChecked());

    // The timer copies the active vessel's cross-track distance.
    CGlobalData* live = m_app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    live->crossTrack = -3.25;
    ASSERT_TRUE(shelltest::PumpUntil([&] { return m_view->Distance() == -3.25; }, 10000));
    EXPECT_EQ(m_view->Distance(), -3.25);
    const QImage image = shelltest::Grab(m_view.get());
    shelltest::SaveScreen(image, QStringLiteral("lr_indicator_pane"));
    EXPECT_EQ(At(image, static_cast<int>(X(-3.25, 5)), 40), kWhite);
    EXPECT_GT(StripPixels(image, kDarkRed), 40);
}
