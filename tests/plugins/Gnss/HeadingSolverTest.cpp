// The two-antenna heading: the azimuth from A to B against GeodSolve and GeographicLib on the
// WGS 84 ellipsoid, the smoothing
// levels, the offset, the pairing of A's fixes with B's fixes of the same moment, and the
// records A's sentences give.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <GeographicLib/Geodesic.hpp>

#include "DualAntennaHeading/HeadingSolver.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "framework/PluginHelpers.h"
#include "support/NmeaReplay.h"
#include "support/TestSupport.h"

namespace {

// "ddmm.mmmmmm,N" fields of a coordinate.
QByteArray NmeaCoordinate(double degrees, bool latitude)
{
    const double a = std::fabs(degrees);
    const double d = std::floor(a);
    char text[64];
    std::snprintf(text, sizeof text, latitude ? "%02.0f%011.8f,%c" : "%03.0f%011.8f,%c", d, (a - d) * 60.0,
                  latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E'));
    return text;
}

QByteArray Gga(double lat, double lon, int quality, const char* time = "120000.00")
{
    QByteArray s = QByteArray("$GPGGA,") + time + "," + NmeaCoordinate(lat, true) + "," + NmeaCoordinate(lon, false) +
                   "," + QByteArray::number(quality) + ",12,0.8,10.0,M,45.0,M,1.0,0042***";
    InsertSentenceChecksum(s);
    return s;
}

struct HeadingRun {
    CHeadingSolver solver;
    std::vector<std::unique_ptr<CRawData>> records;
    std::vector<std::uint16_t> flags;
    bool Feed(const QByteArray& s, int antenna, double time)
    {
        return solver.ParseSentence(s.constData(), antenna, time, [this](CRawData* r, std::uint16_t f) {
            records.emplace_back(r);
            flags.push_back(f);
        });
    }
    // One pair of fixes of the same epoch; true with the heading when one came.
    bool Pair(double latA, double lonA, double latB, double lonB, double& heading, const char* time = "120000.00",
              double received = 1e9)
    {
        Feed(Gga(latA, lonA, 4, time), 1, received);
        Feed(Gga(latB, lonB, 4, time), 2, received);
        return solver.Step(heading);
    }
};

// Forward azimuth at A of the geodesic from GeodSolve on the WGS 84 ellipsoid.
double GeodSolveAzimuth(double latA, double lonA, double latB, double lonB)
{
    char line[160];
    std::snprintf(line, sizeof line, "%.13f %.13f %.13f %.13f\n", latA, lonA, latB, lonB);
    const QByteArray out = bvtest::RunProgram(QStringLiteral("GeodSolve"),
                                              {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("12")}, line);
    const QList<QByteArray> parts = out.simplified().split(' ');
    return parts.isEmpty() ? NAN : parts[0].toDouble();
}

} // namespace

TEST(HeadingSolverTest, BearingMatchesGeodSolveOnTheEllipsoid)
{
    BV_REQUIRE_PEER("GeodSolve");
    struct Pair {
        double latA, lonA, latB, lonB;
    };
    std::vector<Pair> pairs = {
        {52.0, 4.0, 52.00002, 4.0},      // due north, 2 m
        {52.0, 4.0, 52.0, 4.00003},      // due east, 2 m
        {52.0, 4.0, 51.99998, 4.0},      // due south
        {-33.9, 18.4, -33.9, 18.39997},  // due west, southern hemisphere
        {0.0, 179.99999, 0.00001, -179.99999},   // across the date line
    };
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> lat(-80.0, 80.0), lon(-180.0, 180.0), step(-0.0005, 0.0005);
    for (int i = 0; i < 20; ++i) {
        const double la = lat(random), lo = lon(random);
        pairs.push_back({la, lo, la + step(random), lo + step(random)});
    }
    for (const Pair& p : pairs) {
        // Through the sentences, as the receivers send them (8 decimals of minutes).
        HeadingRun run;
        double heading = -1.0, first = -1.0;
        EXPECT_FALSE(run.Pair(p.latA, p.lonA, p.latB, p.lonB, first, "120000.00"));
        ASSERT_TRUE(run.Pair(p.latA, p.lonA, p.latB, p.lonB, heading, "120001.00"));
        const double expected = GeodSolveAzimuth(run.solver.a.latitude, run.solver.a.longitude, run.solver.b.latitude,
                                                 run.solver.b.longitude);
        double diff = std::fabs(heading - (expected < 0 ? expected + 360.0 : expected));
        diff = std::min(diff, 360.0 - diff);
        EXPECT_LT(diff, 1e-6) << p.latA << " " << p.lonA << " -> " << p.latB << " " << p.lonB << ": " << heading
                              << " vs " << expected;
        EXPECT_GE(heading, 0.0);
        EXPECT_LT(heading, 360.0);
    }
    // The cases stated in degrees: due north gives 0, due east close to 90.
    EXPECT_NEAR(CHeadingSolver::InitialBearing(52.0, 4.0, 52.001, 4.0), 0.0, 1e-12);
    EXPECT_NEAR(CHeadingSolver::InitialBearing(52.0, 4.0, 52.0, 4.001), 90.0, 1e-3);
}

// Two antennas 2 m and 100 m apart at latitudes 0 to 70 and every 15 degrees of azimuth: the
// heading is GeographicLib's geodesic azimuth between the positions as read from the sentences.
// A bearing on a sphere misses it by up to 0.19 degrees at the intercardinal headings.
TEST(HeadingSolverTest, HeadingIsTheAzimuthOnTheEllipsoid)
{
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double worst = 0.0;
    for (double baseline : {2.0, 100.0}) {
        for (int latitude = 0; latitude <= 70; latitude += 10) {
            for (int azimuth = 0; azimuth < 360; azimuth += 15) {
                SCOPED_TRACE(QString::asprintf("%.0f m at %d N towards %d", baseline, latitude, azimuth).toStdString());
                const double latA = latitude + 0.123456, lonA = -3.21;
                double latB = 0.0, lonB = 0.0;
                wgs84.Direct(latA, lonA, azimuth, baseline, latB, lonB);
                HeadingRun run;
                double heading = -1.0;
                EXPECT_FALSE(run.Pair(latA, lonA, latB, lonB, heading, "120000.00"));
                ASSERT_TRUE(run.Pair(latA, lonA, latB, lonB, heading, "120001.00"));
                double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
                wgs84.Inverse(run.solver.a.latitude, run.solver.a.longitude, run.solver.b.latitude,
                              run.solver.b.longitude, s12, azi1, azi2);
                EXPECT_NEAR(s12, baseline, 0.0001) << "the positions as read";
                double diff = std::fabs(heading - (azi1 < 0.0 ? azi1 + 360.0 : azi1));
                diff = std::min(diff, 360.0 - diff);
                EXPECT_LT(diff, 0.001) << heading << " vs " << azi1;
                EXPECT_GE(heading, 0.0);
                EXPECT_LT(heading, 360.0);
                worst = std::max(worst, diff);
            }
        }
    }
    std::printf("largest difference from the geodesic azimuth: %.9f degrees\n", worst);
}

// With smoothing the mean positions of fixes on both sides of the 180th meridian lie beside them:
// the heading is the one of the antennas, not one between means near the prime meridian.
// Both antennas read at one place give no heading (a zero-length geodesic has no azimuth); the
// next pair apart gives one.
TEST(HeadingSolverTest, AntennasAtOnePlaceGiveNoHeading)
{
    HeadingRun run;
    double heading = -1.0;
    EXPECT_FALSE(run.Pair(52.1, 4.3, 52.1, 4.3, heading, "120000.00"));
    EXPECT_EQ(heading, -1.0);
    double latB = 0.0, lonB = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(52.1, 4.3, 60.0, 2.0, latB, lonB);
    ASSERT_TRUE(run.Pair(52.1, 4.3, latB, lonB, heading, "120001.00"));
    EXPECT_NEAR(heading, 60.0, 0.01);
}

TEST(HeadingSolverTest, SmoothedPositionsAcrossTheDateLine)
{
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const struct Case {
        double lonA;        // antenna A's longitude at the three epochs, east of it then west
        double azimuth;
    } cases[] = {{179.999995, 45.0}, {-179.999995, 45.0}, {179.99999, 300.0}, {180.0, 170.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lonA);
        HeadingRun run;
        run.solver.SetSmoothing(3);
        double heading = -1.0;
        const double lonsA[] = {c.lonA, std::remainder(c.lonA + 0.00001, 360.0), std::remainder(c.lonA - 0.00001, 360.0),
                                c.lonA};
        double latB[4], lonB[4];
        for (int i = 0; i < 4; ++i)
            wgs84.Direct(-17.5, lonsA[i], c.azimuth, 3.0, latB[i], lonB[i]);
        for (int i = 0; i < 3; ++i) {
            char time[16];
            std::snprintf(time, sizeof time, "1200%02d.00", i);
            EXPECT_FALSE(run.Pair(-17.5, lonsA[i], latB[i], lonB[i], heading, time));
        }
        ASSERT_TRUE(run.Pair(-17.5, lonsA[3], latB[3], lonB[3], heading, "120003.00"));
        EXPECT_NEAR(heading, c.azimuth, 0.01);
    }
}

TEST(HeadingSolverTest, SmoothingLevelsAndOffset)
{
    // Smoothing N: the first heading comes with the pair N + 1; the mean of the last N pairs.
    struct Case {
        long setting;
        int expectedSmoothing;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {10, 10}, {45, 45}, {60, 45}, {-3, 1}};
    for (const Case& c : cases) {
        HeadingRun run;
        run.solver.SetSmoothing(c.setting);
        ASSERT_EQ(run.solver.smoothing, c.expectedSmoothing) << c.setting;
        int firstAt = 0;
        for (int pair = 1; pair <= 50 && firstAt == 0; ++pair) {
            double heading = 0.0;
            char time[16];
            std::snprintf(time, sizeof time, "12%02d%02d.00", pair / 60, pair % 60);
            if (run.Pair(52.0, 4.0, 52.00002, 4.0, heading, time))
                firstAt = pair;
        }
        EXPECT_EQ(firstAt, c.expectedSmoothing + 1) << c.setting;
    }
    // The mean, not the last pair: with smoothing 2, B north then B east of A give a bearing
    // between them.
    HeadingRun mean;
    mean.solver.SetSmoothing(2);
    double h = 0.0;
    mean.Pair(52.0, 4.0, 52.0, 4.00003, h, "120000.00");
    mean.Pair(52.0, 4.0, 52.00002, 4.0, h, "120001.00");
    ASSERT_TRUE(mean.Pair(52.0, 4.0, 52.0, 4.00003, h, "120002.00"));
    EXPECT_GT(h, 20.0);
    EXPECT_LT(h, 70.0);

    // The offset is added and the sum brought into 0..360.
    struct OffsetCase {
        double bearing, offset, expected;
    };
    const OffsetCase offsets[] = {{355.0, 10.0, 5.0}, {0.0, 0.0, 0.0}, {5.0, -10.0, 355.0}, {90.0, 360.0, 90.0},
                                  {10.0, -730.0, 0.0}};
    for (const OffsetCase& c : offsets)
        EXPECT_NEAR(CHeadingSolver::NormaliseHeading(c.bearing + c.offset), c.expected, 1e-9) << c.bearing << " " << c.offset;
    HeadingRun offset;
    offset.solver.offset = 10.0;
    // B 2 m from A on the geodesic leaving A at 355 degrees.
    double latB = 0.0, lonB = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(52.0, 4.0, 355.0, 2.0, latB, lonB);
    offset.Pair(52.0, 4.0, latB, lonB, h, "120000.00");
    ASSERT_TRUE(offset.Pair(52.0, 4.0, latB, lonB, h, "120001.00"));
    EXPECT_NEAR(h, 5.0, 0.01);
}

TEST(HeadingSolverTest, OnlyFixesOfTheSameMomentArePaired)
{
    double h = 0.0;
    // B stopped sending: A's new fixes never pair with B's old position.
    HeadingRun stale;
    stale.Pair(52.0, 4.0, 52.00002, 4.0, h, "120000.00");
    ASSERT_TRUE(stale.Pair(52.0, 4.0, 52.00002, 4.0, h, "120001.00"));
    for (const char* t : {"120002.00", "120003.00", "120004.00"}) {
        stale.Feed(Gga(52.0, 4.0, 4, t), 1, 1e9);
        EXPECT_FALSE(stale.solver.Step(h)) << t;
    }
    // B's fix of the waiting epoch arrives a pass later: the pair is made then.
    HeadingRun late;
    late.Pair(52.0, 4.0, 52.00002, 4.0, h, "120000.00");
    late.Feed(Gga(52.0, 4.0, 4, "120001.00"), 1, 1e9);
    EXPECT_FALSE(late.solver.Step(h));
    late.Feed(Gga(52.00002, 4.0, 4, "120001.00"), 2, 1e9);
    EXPECT_TRUE(late.solver.Step(h));
    // Receiver A's sentences come three epochs behind B's: every epoch still pairs, each with
    // its own partner (B moves east epoch by epoch, so a wrong partner shows in the bearing).
    HeadingRun behind;
    const char* epochs[] = {"120000.00", "120001.00", "120002.00", "120003.00", "120004.00", "120005.00"};
    int headings = 0;
    for (int k = 0; k < 6; ++k) {
        behind.Feed(Gga(52.00002, 4.0 + 0.00001 * k, 4, epochs[k]), 2, 1e9 + k);
        if (k >= 3)
            behind.Feed(Gga(52.0, 4.0 + 0.00001 * (k - 3), 4, epochs[k - 3]), 1, 1e9 + k);
        if (behind.solver.Step(h)) {
            ++headings;
            EXPECT_NEAR(h, 0.0, 1e-9) << k;
        }
    }
    EXPECT_EQ(headings, 2);   // pairs of the epochs 0, 1 and 2; the first heading needs two
    // Across midnight B's fix of 23:59:59.9 is behind A's of 00:00:00.0: A waits for B.
    HeadingRun midnight;
    midnight.Pair(52.0, 4.0, 52.00002, 4.0, h, "235959.90");
    midnight.Feed(Gga(52.0, 4.0, 4, "000000.00"), 1, 1e9);
    EXPECT_FALSE(midnight.solver.Step(h));
    EXPECT_EQ(midnight.solver.waitingA.size(), 1u);
    midnight.Feed(Gga(52.00002, 4.0, 4, "000000.00"), 2, 1e9);
    EXPECT_TRUE(midnight.solver.Step(h));
    // Without times of fix, receive times within a second pair and older ones do not.
    HeadingRun untimed;
    untimed.Pair(52.0, 4.0, 52.00002, 4.0, h, "", 1000.0);
    EXPECT_TRUE(untimed.Pair(52.0, 4.0, 52.00002, 4.0, h, "", 1000.5));
    untimed.Feed(Gga(52.0, 4.0, 4, ""), 1, 1005.0);
    EXPECT_FALSE(untimed.solver.Step(h));
    // A position of (0, 0) takes no part.
    HeadingRun zero;
    zero.Pair(0.0, 0.0, 52.00002, 4.0, h, "120000.00");
    EXPECT_FALSE(zero.Pair(0.0, 0.0, 52.00002, 4.0, h, "120001.00"));
}

TEST(HeadingSolverTest, SentencesOfEachAntenna)
{
    // Minimum quality 5 (RTK fixed): an RTK float fix (GGA quality 5) of B is not taken; of A
    // it still gives position, status and dilution records, but no fix for the heading.
    HeadingRun run;
    EXPECT_TRUE(run.Feed(Gga(52.0, 4.0, 5), 2, 1e9));
    EXPECT_TRUE(run.solver.waitingB.empty());
    EXPECT_TRUE(run.records.empty());
    EXPECT_TRUE(run.Feed(Gga(-52.5, -4.25, 5), 1, 1e9));
    EXPECT_TRUE(run.solver.waitingA.empty());
    ASSERT_EQ(run.records.size(), 3u);
    const auto* pos = static_cast<const CRawDataPosition*>(run.records[0].get());
    EXPECT_EQ(pos->type, RAWDATA_POSITION);
    EXPECT_NEAR(pos->latitude, -52.5, 1e-9);
    EXPECT_NEAR(pos->longitude, -4.25, 1e-9);
    EXPECT_DOUBLE_EQ(pos->ellipsoidHeight, 55.0);
    EXPECT_EQ(run.flags[0], 0x5);
    const auto* gps = static_cast<const CRawDataGps*>(run.records[1].get());
    EXPECT_EQ(gps->fixQuality, 4);
    EXPECT_EQ(gps->satellites, 12);
    EXPECT_EQ(gps->stationId, 42);
    EXPECT_EQ(run.flags[1], 0xF);
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataDop*>(run.records[2].get())->hdop, 0.8);

    // Fix codes of the GGA qualities.
    const int codes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 5}, {5, 4}, {6, 0}, {7, 1}, {8, 1}, {9, 2}};
    for (const auto& c : codes)
        EXPECT_EQ(CHeadingSolver::FixCode(c[0]), c[1]) << c[0];

    // VTG and GSA count only from A; a wrong checksum is refused.
    run.records.clear();
    run.flags.clear();
    QByteArray vtg = "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K***";
    InsertSentenceChecksum(vtg);
    QByteArray gsa = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1***";
    InsertSentenceChecksum(gsa);
    EXPECT_FALSE(run.Feed(vtg, 2, 1e9));
    EXPECT_FALSE(run.Feed(gsa, 2, 1e9));
    EXPECT_TRUE(run.records.empty());
    EXPECT_TRUE(run.Feed(vtg, 1, 1e9));
    EXPECT_TRUE(run.Feed(gsa, 1, 1e9));
    ASSERT_EQ(run.records.size(), 2u);
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataSpeed*>(run.records[0].get())->speed, 10.2);
    const auto* dop = static_cast<const CRawDataDop*>(run.records[1].get());
    EXPECT_DOUBLE_EQ(dop->pdop, 2.5);
    EXPECT_DOUBLE_EQ(dop->hdop, 1.3);
    EXPECT_DOUBLE_EQ(dop->vdop, 2.1);
    EXPECT_EQ(run.flags[1], 0x7);
    QByteArray bad = Gga(52.0, 4.0, 4);
    bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
    EXPECT_FALSE(run.Feed(bad, 1, 1e9));
    EXPECT_FALSE(run.Feed("$GPGG", 1, 1e9));
    EXPECT_FALSE(run.Feed(Gga(52.0, 4.0, 4), 3, 1e9));
}

// Every field of A's sentences is read whole: a position, time or fix quality that does not read
// refuses the sentence, which is counted, and a field of the rest is left out; a sentence without
// a position posts the receiver's state but no position at 0 N 0 E.
TEST(HeadingSolverTest, FieldsAreReadWholeAndRefuseOnlyWhatDependsOnThem)
{
    struct Case {
        const char* sentence;
        const char* records;   // what A's sentence posts; nullptr: refused and counted
    } cases[] = {
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M,1.0,0042",
         "POS 52.500000 -4.500000 55.00 f=5\nGPS q=5 sats=12 age=1 station=42 f=15\nDOP h=0.80 f=1\n"},
        {"$GPGGA,120000.00,,,,,0,00,,,M,,M,,", "GPS q=0 sats=0 age=0 station=0 f=3\n"},
        // Position, time and fix quality decide the fix; the rest is left out when it does not
        // read: a station named in text, an age and station left blank, a receiver that sends
        // neither, a height with its unit in the field, a DOP with a sign.
        {"$GPGGA,202530.00,5109.0262,N,11401.8407,W,5,40,0.5,1097.36,M,-17.00,M,18,TSTR*61",
         "POS 51.150437 -114.030678 1080.36 f=5\nGPS q=4 sats=40 age=18 station=0 f=11\nDOP h=0.50 f=1\n"},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M, , ",
         "POS 52.500000 -4.500000 55.00 f=5\nGPS q=5 sats=12 age=0 station=0 f=3\nDOP h=0.80 f=1\n"},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M",
         "POS 52.500000 -4.500000 55.00 f=5\nGPS q=5 sats=12 age=0 station=0 f=3\nDOP h=0.80 f=1\n"},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,0.8,10.0m,M,45.0,M,1.0,0042",
         "POS 52.500000 -4.500000 -9999.00 f=5\nGPS q=5 sats=12 age=1 station=42 f=15\nDOP h=0.80 f=1\n"},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,-0.8,10.0,M,45.0,M,1.0,0042",
         "POS 52.500000 -4.500000 55.00 f=5\nGPS q=5 sats=12 age=1 station=42 f=15\n"},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,,0.8,,M,,M,,",
         "POS 52.500000 -4.500000 -9999.00 f=1\nGPS q=5 sats=0 age=0 station=0 f=1\nDOP h=0.80 f=1\n"},
        // Hemispheres in capitals, as in every sentence.
        {"$GPGGA,120000.00,5230.0000,n,00430.0000,W,4,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,w,4,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
        {"$GPGGA,120000.00,5200.0000,N,00400.0000,E,1e56,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
        {"$GPGGA,120000.00,52x30.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
        {"$GPGGA,120000.00,5230.0000,N,004e1,W,4,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
        {"$GPGGA,12:00:00,5230.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2 km,K", nullptr},
        {"$GPGSA,A,3,23,09,16,07,26,03,27,22,,,,,2.5,1.3x,2.1", nullptr},
        // The checksum follows the last field: a '*' inside one is damage. Signs only on heights.
        {"$GPGGA,120000.00,52*30.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M,1.0,0042*43", nullptr},
        // A sentence that does not sum to its checksum (*69) is damaged: refused and counted.
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,0.8,10.0,M,45.0,M,1.0,0042*68", nullptr},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,4,12,0.8,-10.0,M,-45.0,M,1.0,0042",
         "POS 52.500000 -4.500000 -55.00 f=5\nGPS q=5 sats=12 age=1 station=42 f=15\nDOP h=0.80 f=1\n"},
        {"$GPGGA,120000.00,5230.0000,N,00430.0000,W,-4,12,0.8,10.0,M,45.0,M,1.0,0042", nullptr},
    };
    for (const Case& c : cases) {
        HeadingRun run;
        run.Feed(c.sentence, 1, 1e9);
        std::string posted;
        for (std::size_t i = 0; i < run.records.size(); ++i) {
            char text[160] = "";
            const CRawData* r = run.records[i].get();
            if (r->type == RAWDATA_POSITION) {
                const auto* p = static_cast<const CRawDataPosition*>(r);
                std::snprintf(text, sizeof text, "POS %.6f %.6f %.2f f=%u\n", p->latitude, p->longitude,
                              p->ellipsoidHeight, run.flags[i]);
            } else if (r->type == RAWDATA_GPS) {
                const auto* g = static_cast<const CRawDataGps*>(r);
                std::snprintf(text, sizeof text, "GPS q=%u sats=%u age=%u station=%u f=%u\n", g->fixQuality,
                              g->satellites, g->correctionAge, g->stationId, run.flags[i]);
            } else if (r->type == RAWDATA_DOP) {
                std::snprintf(text, sizeof text, "DOP h=%.2f f=%u\n", static_cast<const CRawDataDop*>(r)->hdop,
                              run.flags[i]);
            } else {
                std::snprintf(text, sizeof text, "type %u\n", r->type);
            }
            posted += text;
        }
        EXPECT_EQ(posted, c.records ? c.records : "") << c.sentence;
        EXPECT_EQ(run.solver.refusedSentences, c.records ? 0 : 1) << c.sentence;
    }
}

// Every public receiver log through the solver as receiver A: every fix gpsd reports from a GGA
// is posted at gpsd's place; gpsd's other fixes come from sentences the solver does not decode.
TEST(HeadingSolverTest, EveryRealLogGivesGpsdsFixes)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_SHARED_DATA(dir);
    ASSERT_EQ(bvtest::ReplayLogs(dir).size(), 51);
    const bvtest::ReplayRun run = bvtest::ReplayEveryLog(dir, [] {
        auto solver = std::make_shared<CHeadingSolver>();
        return [solver](const QByteArray& s, double t) {
            bvtest::ReplayStep step;
            const int before = solver->refusedSentences;
            solver->ParseSentence(s.constData(), 1, t, [&step](CRawData* r, std::uint16_t) {
                if (r->type == RAWDATA_POSITION)
                    step.fixes.push_back({static_cast<CRawDataPosition*>(r)->latitude,
                                          static_cast<CRawDataPosition*>(r)->longitude});
                delete r;
            });
            if (solver->refusedSentences != before)
                step.refusal = solver->lastRefusal;
            return step;
        };
    }, {"GGA"});
    for (const std::string& miss : run.misses)
        ADD_FAILURE() << miss;
    std::printf("%s", run.table.c_str());
    EXPECT_EQ(run.figure, bvtest::kGgaOnlyFigure);
    // No sentence of a real receiver is damaged: none is refused.
    EXPECT_EQ(run.refusals, "");
}
