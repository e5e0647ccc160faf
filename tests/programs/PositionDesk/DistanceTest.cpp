// Position texts and the distance dialog: the texts of each style, roundings that carry instead
// of showing 60, and distances and azimuths against GeographicLib's GeodSolve.
#include "PositionDesk/DialogDistance.h"
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/HelperGeometry.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

TEST(PositionDeskTexts, StylesHemispheresAndCarries)
{
    // Style 0 is decimal degrees, 1 degrees and minutes, 2 degrees, minutes and seconds, one less
    // than the dialog's format numbers. A point also parts degrees from minutes, so 52.30.000' is
    // 52 degrees 30.000 minutes. Carries: 10.99999999 leaves 59.999964 seconds, shown as 60.00,
    // which makes 60 minutes and so 11 degrees; -7.9999999 leaves 59.999994 minutes and becomes
    // 008.00.000'.
    const struct {
        double value;
        bool latitude;
        int style;
        const char* text;
    } cases[] = {
        {-33.5, true, 2, "S 33.30'00.00\""},
        {4.25, false, 2, "E 004.15'00.00\""},
        {52.5, true, 0, "N 52.50000000"},
        {-4.25, false, 0, "W 4.25000000"},
        {-123.456789, false, 0, "W 123.45678900"},
        {52.5, true, 1, "N 52.30.000'"},
        {-0.75, false, 1, "W 000.45.000'"},
        {0.0, true, 2, "N 00.00'00.00\""},
        // Seconds that round to 60 carry into the minutes, minutes into the degrees.
        {10.99999999, true, 2, "N 11.00'00.00\""},
        {12.5 - 0.001 / 3600.0, false, 2, "E 012.30'00.00\""},
        {-7.9999999, false, 1, "W 008.00.000'"},
        {51.4772222, true, 2, "N 51.28'38.00\""},
    };
    for (const auto& c : cases) {
        QString text;
        // Both functions write into the text passed in. Latitudes pad the degrees to two digits
        // and longitudes to three, except in style 0, which pads neither.
        if (c.latitude)
            CPositionDeskApp::FormatLatitudeText(c.value, c.style, text);
        else
            CPositionDeskApp::FormatLongitudeText(c.value, c.style, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.value << " style " << c.style;
    }
    QString unchanged = QStringLiteral("kept");
    // A style outside 0 to 2 leaves the caller's text alone and returns it.
    EXPECT_EQ(CPositionDeskApp::FormatLatitudeText(12.0, 3, unchanged), QStringLiteral("kept"));
}

namespace {

// The seven texts of the dialog for two positions, read from its fields as it shows.
QStringList DistanceTexts(double lat1, double lon1, double lat2, double lon2, const QString& screen = QString())
{
    CDialogDistance dialog;
    // The points are set before exec(), since the dialog turns them into texts for its fields when
    // it is shown.
    dialog.firstLatitude = lat1;
    dialog.firstLongitude = lon1;
    dialog.secondLatitude = lat2;
    dialog.secondLongitude = lon2;
    QStringList texts;
    bvtest::RunDialog([&] { return dialog.exec(); },
                      [&](QDialog* shown) {
                          for (int id = 1141; id <= 1147; ++id) {
                              auto* field = shown->findChild<QLineEdit*>(QString::number(id));
                              // A marker keeps the list at seven entries, so the positions the
                              // callers index stay right and the failure names the cause.
                              texts << (field ? field->text() : QStringLiteral("<missing>"));
                          }
                          if (!screen.isEmpty())
                              bvtest::SaveScreen(shown, screen);
                          // Pressing the button named 1 ends exec(); without it the call would not
                          // return.
                          QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                      });
    return texts;
}

} // namespace

TEST(PositionDeskDistance, EqualPointsAndTheKilometreBoundary)
{
    // The direction between equal points is undefined; both azimuths have to read 0.0 and not nan.
    EXPECT_EQ(DistanceTexts(52.5, 4.25, 52.5, 4.25),
              (QStringList{"N 52.30'00.00\"", "E 004.15'00.00\"", "N 52.30'00.00\"", "E 004.15'00.00\"", "  0 Metres",
                           "0.0", "0.0"}));
    double lat = 0, lon = 0;
    // Places a second point due east at a known distance, so the dialog has to find that distance
    // again. 1000.4 is past the limit and shows as 1.00 Kilometres.
    ASSERT_EQ(VincentyDirect(10.0, 20.0, 90.0, 1000.4, lat, lon), 0);
    EXPECT_EQ(DistanceTexts(10.0, 20.0, lat, lon)[4], QStringLiteral("1.00 Kilometres"));
    // The unit is chosen before rounding: 999.6 is below 1000 and stays in metres, although it
    // rounds to 1000.
    ASSERT_EQ(VincentyDirect(10.0, 20.0, 90.0, 999.6, lat, lon), 0);
    EXPECT_EQ(DistanceTexts(10.0, 20.0, lat, lon)[4], QStringLiteral("1000 Metres"));
    // An azimuth a hair west of north reads 0.0, not 360.0.
    const QStringList north = DistanceTexts(0.0, 0.0, 10.0, -0.001);
    EXPECT_EQ(north[5], QStringLiteral("0.0"));
    EXPECT_EQ(north[6], QStringLiteral("180.0"));
}

TEST(PositionDeskDistance, DistanceAndAzimuthsAsGeodSolve)
{
    BV_REQUIRE_PEER("GeodSolve");
    const struct {
        double lat1, lon1, lat2, lon2;
    } pairs[] = {
        {52.5, 4.25, 51.4772222, -0.0014},      // across the North Sea
        {-33.86, 151.21, -36.85, 174.76},       // across the Tasman Sea
        {40.64, -73.78, 1.36, 103.99},          // half way round
        {60.0, 10.0, 60.0004, 10.0002},         // some 47 metres
        {-0.5, 179.9, 0.5, -179.9},             // over the antimeridian
    };
    // Only the first pair passes a screen name, so one picture is saved and not five.
    bool first = true;
    for (const auto& p : pairs) {
        const QStringList texts = DistanceTexts(p.lat1, p.lon1, p.lat2, p.lon2,
                                                first ? QStringLiteral("positiondesk-distance") : QString());
        first = false;
        ASSERT_EQ(texts.size(), 7);
        // Distance on WGS 84; azimuths of the great circle, i.e. of the geodesic on a sphere.
        const QByteArray line = QByteArray::number(p.lat1, 'f', 10) + ' ' + QByteArray::number(p.lon1, 'f', 10) + ' ' +
                                QByteArray::number(p.lat2, 'f', 10) + ' ' + QByteArray::number(p.lon2, 'f', 10) + '\n';
        // For each pair GeodSolve -i prints the azimuth at the first point, the azimuth at the
        // second and the distance in metres.
        const QList<QByteArray> wgs = bvtest::RunProgram("GeodSolve", {"-i", "-p", "6"}, line).simplified().split(' ');
        const QList<QByteArray> sphere =
            bvtest::RunProgram("GeodSolve", {"-i", "-e", "1", "0", "-p", "9"}, line).simplified().split(' ');
        ASSERT_EQ(wgs.size(), 3);
        ASSERT_EQ(sphere.size(), 3);
        const double distance = wgs[2].toDouble();
        // GeodSolve gives azimuths from -180 to 180, the dialog from 0 to 360: -45 becomes 315.
        const double azimuth = std::fmod(sphere[0].toDouble() + 360.0, 360.0);
        // The reverse azimuth leaves the second point towards the first.
        const double reverse = std::fmod(sphere[1].toDouble() + 180.0 + 360.0, 360.0);
        if (distance >= 1000.0) {
            ASSERT_TRUE(texts[4].endsWith(QStringLiteral(" Kilometres"))) << qPrintable(texts[4]);
            // Kilometres have two decimals, so rounding may take up to 0.005; the 1e-9 allows for
            // floating-point error at the exact limit.
            EXPECT_NEAR(texts[4].split(' ')[0].toDouble(), distance / 1000.0, 0.005 + 1e-9) << qPrintable(texts[4]);
        } else {
            ASSERT_TRUE(texts[4].endsWith(QStringLiteral(" Metres"))) << qPrintable(texts[4]);
            // Short distances are padded with leading blanks, which would give empty first parts
            // without SkipEmptyParts.
            EXPECT_NEAR(texts[4].split(' ', Qt::SkipEmptyParts)[0].toDouble(), distance, 0.5 + 1e-9);
        }
        auto angleNear = [](const QString& text, double expected) {
            // remainder() gives the shortest way round the circle, so 0.0 against 359.98 counts as
            // 0.02 and not as nearly 360. The limit of 0.05 is half of the one decimal shown.
            const double d = std::remainder(text.toDouble() - expected, 360.0);
            EXPECT_LE(std::fabs(d), 0.05 + 1e-9) << qPrintable(text) << " vs " << expected;
        };
        angleNear(texts[5], azimuth);
        angleNear(texts[6], reverse);
    }
}
