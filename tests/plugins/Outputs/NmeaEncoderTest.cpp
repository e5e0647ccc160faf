// The NMEA 0183 sentence builder: whole passes against sentences whose checksums were worked out
// apart from this code, the -9999 rules, the fix status and the degree/minute and time fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SentenceOutput/NMEAEncoder.h"
#include "acquisition/GlobalData.h"
#include "foundation/NmeaPosition.h"

namespace {

std::vector<std::string> Lines(std::initializer_list<const char*> bodies)
{
    std::vector<std::string> out;
    for (const char* b : bodies)
        out.push_back(std::string(b) + "\r\n");
    return out;
}

CGlobalData SurveyState()
{
    CGlobalData s;
    s.depthHi = 12.34;
    s.latitude = 52.5;
    s.longitude = -4.25;
    s.fixQuality = 4;
    s.fresh[FRESH_POSITION] = 1;
    s.satellites = 8;
    s.hdop = 0.9;
    s.ellipsoidHeight = 45.678;
    s.correctionAge = 3;
    s.stationId = 17;
    s.magneticHeading = 121.0;
    s.trueHeading = 123.4;
    s.speed = 12.0;   // km/h
    s.crossTrack = -3704.0;
    return s;
}

constexpr double kSurveyTime = 1797319805.25;   // 2026-12-15 07:30:05.25 UTC

} // namespace

TEST(NmeaEncoder, WholePasses)
{
    CNMEAEncoder encoder;
    std::vector<std::string> out = {"left over"};

    // Before any state arrived: every value zero, no fix, 1970-01-01 00:00:00.
    const CGlobalData zero;
    ASSERT_EQ(encoder.Encode(&zero, out, 0.0), 0);
    EXPECT_EQ(out, Lines({"$SDDBK,0.00,f,0.00,M,0.00,F*29",
                          "$SDDBS,0.00,f,0.00,M,0.00,F*31",
                          "$SDDBT,0.00,f,0.00,M,0.00,F*36",
                          "$SDDPT,0.00,0.00,F*3D",
                          "$GPGLL,0000.000000,N,00000.000000,E,000000.00,V*13",
                          "$GPGGA,000000.00,0000.000000,N,00000.000000,E,0,00,0.0,0.00,M,0.00,M,,*5D",
                          "$HCHDM,0.0,M*29",
                          "$GPHDT,0.0,T*35",
                          "$GPRMC,000000.00,V,0000.000000,N,00000.000000,E,0.0,0.0,010170,,*23",
                          "$GPVTG,0.0,T,0.0,M,0.0,N,0.0,K*4E",
                          "$APXTE,V,V,0.0,R,N,,*46"}));

    // A vessel with an RTK fix: real quality, status, time and date, padded longitude,
    // differential age and station, 12 km/h = 6.5 kn, 3704 m = 2.0 nm to the right.
    const CGlobalData survey = SurveyState();
    ASSERT_EQ(encoder.Encode(&survey, out, kSurveyTime), 0);
    EXPECT_EQ(out, Lines({"$SDDBK,40.49,f,12.34,M,6.75,F*20",
                          "$SDDBS,40.49,f,12.34,M,6.75,F*38",
                          "$SDDBT,40.49,f,12.34,M,6.75,F*3F",
                          "$SDDPT,12.34,0.00,F*09",
                          "$GPGLL,5230.000000,N,00415.000000,W,073005.25,A*14",
                          "$GPGGA,073005.25,5230.000000,N,00415.000000,W,4,08,0.9,45.68,M,0.00,M,3,0017*42",
                          "$HCHDM,121.0,M*2B",
                          "$GPHDT,123.4,T*31",
                          "$GPRMC,073005.25,A,5230.000000,N,00415.000000,W,6.5,123.4,151226,,*27",
                          "$GPVTG,123.4,T,121.0,M,6.5,N,12.0,K*78",
                          "$APXTE,A,A,2.0,R,N,,*44"}));

    // Unknown depth, position, magnetic heading, speed and cross-track distance: their sentences
    // go, VTG keeps the known course and leaves the rest empty.
    CGlobalData unknown = SurveyState();
    unknown.depthHi = unknown.latitude = unknown.magneticHeading = unknown.speed = unknown.crossTrack = -9999.0;
    ASSERT_EQ(encoder.Encode(&unknown, out, kSurveyTime), 0);
    EXPECT_EQ(out, Lines({"$GPHDT,123.4,T*31", "$GPVTG,123.4,T,,M,,N,,K*64"}));

    // A fix whose position is no longer fresh is no fix; minutes that round to 60 carry into the
    // degrees; hundredths of a second that round to 100 carry into the next day.
    CGlobalData stale;
    stale.depthHi = stale.magneticHeading = stale.trueHeading = stale.crossTrack = -9999.0;
    stale.latitude = 10.99999999999;
    stale.longitude = 179.5;
    stale.fixQuality = 1;
    stale.satellites = 12;
    stale.hdop = 1.2;
    ASSERT_EQ(encoder.Encode(&stale, out, 946684799.994), 0);
    EXPECT_EQ(out, Lines({"$GPGLL,1100.000000,N,17930.000000,E,235959.99,V*1E",
                          "$GPGGA,235959.99,1100.000000,N,17930.000000,E,0,12,1.2,0.00,M,0.00,M,,*50",
                          "$GPRMC,235959.99,V,1100.000000,N,17930.000000,E,0.0,,311299,,*06",
                          "$GPVTG,,T,,M,0.0,N,0.0,K*4E"}));
    ASSERT_EQ(encoder.Encode(&stale, out, 946684799.996), 0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2], "$GPRMC,000000.00,V,1100.000000,N,17930.000000,E,0.0,,010100,,*06\r\n");
}

TEST(NmeaEncoder, HemispheresDegreesAndSelection)
{
    const struct {
        double degrees;
        int digits;
        const char* text;
    } cases[] = {
        {52.5, 2, "5230.000000"},     {-4.25, 3, "00415.000000"},    {0.0, 2, "0000.000000"},
        {-89.9999999999, 2, "9000.000000"}, {-0.0000001, 3, "00000.000006"}, {179.99999995, 3, "17959.999997"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NmeaDegreesMinutes(c.degrees, c.digits), c.text) << c.degrees;

    CGlobalData s = SurveyState();
    s.latitude = -33.75;
    s.longitude = 151.125;
    s.crossTrack = 1852.0 * 0.04;   // 74 m to the left, 0.04 nm: "0.0" with direction L
    CNMEAEncoder encoder;
    encoder.selection = CNMEAEncoder::SEL_GLL | CNMEAEncoder::SEL_XTE | CNMEAEncoder::SEL_DPT;
    std::vector<std::string> out;
    ASSERT_EQ(encoder.Encode(&s, out, kSurveyTime), 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].rfind("$SDDPT,", 0), 0u);
    EXPECT_EQ(out[1].rfind("$GPGLL,3345.000000,S,15107.500000,E,073005.25,A*", 0), 0u) << out[1];
    EXPECT_EQ(out[2].rfind("$APXTE,A,A,0.0,L,N,,*", 0), 0u) << out[2];

    // A null state leaves the list as it was.
    EXPECT_EQ(encoder.Encode(nullptr, out, kSurveyTime), -1);
    EXPECT_EQ(out.size(), 3u);
}
