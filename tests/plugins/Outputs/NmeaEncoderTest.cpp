// The NMEA 0183 sentence builder: whole passes against sentences whose checksums were worked out
// apart from this code, the -9999 rules, the fix status and the degree/minute and time fields.
#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// "*hh" and CR LF after a body, the checksum worked out here.
std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

// The fields of a sentence between "$" and "*".
std::vector<std::string> FieldsOf(const std::string& sentence)
{
    std::vector<std::string> fields;
    const std::string body = sentence.substr(0, sentence.find('*'));
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = body.find(',', from);
        fields.push_back(body.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return fields;
}

// Every sentence of a pass: at most 82 characters with its line end, ASCII, its own checksum.
void ExpectWithinTheLimit(const std::vector<std::string>& out)
{
    for (const std::string& s : out) {
        EXPECT_LE(s.size(), 82u) << s;
        ASSERT_GE(s.size(), 5u);
        EXPECT_EQ(s, Sentence(s.substr(0, s.size() - 5))) << s;
        for (char c : s)
            EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << s;
    }
}

std::string Find(const std::vector<std::string>& out, const char* talker)
{
    for (const std::string& s : out)
        if (s.rfind(talker, 0) == 0)
            return s;
    return "<none>";
}

} // namespace

// GGA past 82 characters gives up decimals where the format has room for fewer: first of the
// position's minutes, then of the height and geoid separation, then of HDOP; values beyond their
// field are left empty (satellites held at 99). The other sentences of each pass stay whole.
TEST(NmeaEncoder, GgaKeepsWithin82Characters)
{
    const struct {
        const char* what;
        double latitude, longitude, hdop, height;
        unsigned satellites, age, station;
        const char* gga;
    } cases[] = {
        {"fits as it is", 52.5, -4.25, 0.9, 45.678, 8, 3, 17,
         "$GPGGA,073005.25,5230.000000,N,00415.000000,W,4,08,0.9,45.68,M,0.00,M,3,0017"},
        {"84 characters: five decimals", 52.5, -4.25, 1.2, 1234.56, 8, 12, 1001,
         "$GPGGA,073005.25,5230.00000,N,00415.00000,W,4,08,1.2,1234.56,M,0.00,M,12,1001"},
        {"HDOP 12.5: five decimals", 52.5, -4.25, 12.5, 123.45, 8, 12, 1001,
         "$GPGGA,073005.25,5230.00000,N,00415.00000,W,4,08,12.5,123.45,M,0.00,M,12,1001"},
        {"the longest values in range: four decimals, whole metres", -89.999999, -179.999999, 99.9, -12345.67, 12,
         9999, 1023, "$GPGGA,073005.25,8959.9999,S,17959.9999,W,4,12,99.9,-12346,M,0,M,9999,1023"},
        {"values beyond their fields: empty", 52.5, -4.25, 1e6, 1e9, 300, 65535, 65535,
         "$GPGGA,073005.25,5230.0000,N,00415.0000,W,4,99,,,M,0,M,,"},
    };
    CNMEAEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGlobalData s = SurveyState();
        s.latitude = c.latitude;
        s.longitude = c.longitude;
        s.hdop = c.hdop;
        s.ellipsoidHeight = c.height;
        s.satellites = static_cast<decltype(s.satellites)>(c.satellites);
        s.correctionAge = static_cast<decltype(s.correctionAge)>(c.age);
        s.stationId = static_cast<decltype(s.stationId)>(c.station);
        std::vector<std::string> out;
        ASSERT_EQ(encoder.Encode(&s, out, kSurveyTime), 0);
        ASSERT_EQ(out.size(), 11u);
        ExpectWithinTheLimit(out);
        EXPECT_EQ(Find(out, "$GPGGA"), Sentence(c.gga));
        // GLL and RMC keep all six decimals.
        EXPECT_EQ(FieldsOf(Find(out, "$GPGLL"))[1], NmeaDegreesMinutes(c.latitude, 2));
        EXPECT_EQ(FieldsOf(Find(out, "$GPRMC"))[5], NmeaDegreesMinutes(c.longitude, 3));
    }
}

// Headings and courses are written 0.0 to 359.9: what rounds to 360.0 is 0.0, and values outside
// a turn are brought into it, in HDT, HDM, RMC and VTG alike.
TEST(NmeaEncoder, HeadingsAndCoursesStayWithinATurn)
{
    const struct {
        double degrees;
        const char* text;
    } cases[] = {
        {359.96, "0.0"}, {359.94, "359.9"}, {0.04, "0.0"}, {-0.04, "0.0"},
        {-90.04, "270.0"}, {720.5, "0.5"}, {123.4, "123.4"},
    };
    CNMEAEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        CGlobalData s = SurveyState();
        s.trueHeading = c.degrees;
        s.magneticHeading = c.degrees;
        std::vector<std::string> out;
        ASSERT_EQ(encoder.Encode(&s, out, kSurveyTime), 0);
        ExpectWithinTheLimit(out);
        const std::string t = c.text;
        EXPECT_EQ(Find(out, "$HCHDM"), Sentence("$HCHDM," + t + ",M"));
        EXPECT_EQ(Find(out, "$GPHDT"), Sentence("$GPHDT," + t + ",T"));
        EXPECT_EQ(Find(out, "$GPRMC"),
                  Sentence("$GPRMC,073005.25,A,5230.000000,N,00415.000000,W,6.5," + t + ",151226,,"));
        EXPECT_EQ(Find(out, "$GPVTG"), Sentence("$GPVTG," + t + ",T," + t + ",M,6.5,N,12.0,K"));
    }
}
