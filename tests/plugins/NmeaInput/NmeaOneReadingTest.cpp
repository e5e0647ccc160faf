// The host's NMEA parser and the input plug-in's parser read sentence fields the same way: one
// table of sentences, both parsers, every record they make written out field by field, and the
// count of sentences refused because a field that decides them does not read (a position, time
// or fix quality of a fix; the value of a depth or heading). A field that only comes with a fix
// is left out and the fix kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NmeaInput/NmeaSentenceParser.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "support/NmeaReplay.h"
#include "support/TestSupport.h"

namespace {

// The value records as text, in order; traces and time syncs (which only the host's parser
// makes) are left out.
std::string Describe(const CRawData& r)
{
    char text[256] = "";
    switch (r.type) {
    case RAWDATA_POSITION: {
        const auto& p = static_cast<const CRawDataPosition&>(r);
        std::snprintf(text, sizeof text, "POS %.6f %.6f utc=%.2f msl=%.1f sep=%.1f eht=%.2f f=%u", p.latitude,
                      p.longitude, p.utcTime, p.mslHeight, p.geoidSeparation, p.ellipsoidHeight, p.flags);
        break;
    }
    case RAWDATA_GPS: {
        const auto& g = static_cast<const CRawDataGps&>(r);
        std::snprintf(text, sizeof text, "GPS q=%u sats=%u age=%u station=%u f=%u", g.fixQuality, g.satellites,
                      g.correctionAge, g.stationId, g.flags);
        break;
    }
    case RAWDATA_DOP: {
        const auto& d = static_cast<const CRawDataDop&>(r);
        std::snprintf(text, sizeof text, "DOP p=%.2f h=%.2f v=%.2f f=%u", d.pdop, d.hdop, d.vdop, d.flags);
        break;
    }
    case RAWDATA_SPEED:
        std::snprintf(text, sizeof text, "SPEED %.3f", static_cast<const CRawDataSpeed&>(r).speed);
        break;
    case RAWDATA_HEADING: {
        const auto& h = static_cast<const CRawDataHeading&>(r);
        std::snprintf(text, sizeof text, "HDG true=%.2f mag=%.2f f=%u", h.trueHeading, h.magneticHeading, h.flags);
        break;
    }
    case RAWDATA_DEPTH: {
        const auto& d = static_cast<const CRawDataDepth&>(r);
        std::snprintf(text, sizeof text, "DEPTH hi=%.3f lo=%.3f f=%u", d.depthHi, d.depthLo, d.flags);
        break;
    }
    case RAWDATA_MOTION: {
        const auto& m = static_cast<const CRawDataMotion&>(r);
        std::snprintf(text, sizeof text, "MOTION roll=%.2f pitch=%.2f f=%u", m.roll, m.pitch, m.flags);
        break;
    }
    default:
        return {};
    }
    return text;
}

struct Outcome {
    std::string records;
    int refused = 0;
};

Outcome ByHostParser(const char* sentence)
{
    CNMEAParser parser;
    std::vector<CRawData*> list;
    parser.Parse(sentence, list, 1.7e9);
    Outcome out;
    for (CRawData* r : list) {
        const std::string d = Describe(*r);
        if (!d.empty())
            out.records += d + "\n";
        delete r;
    }
    out.refused = parser.refusedSentences;
    return out;
}

Outcome ByInputParser(const char* sentence)
{
    CNmeaSentenceParser parser;
    Outcome out;
    parser.sink = [&out](CRawData* r) {
        const std::string d = Describe(*r);
        if (!d.empty())
            out.records += d + "\n";
        delete r;
    };
    parser.ParseSentence(1.7e9, sentence);
    out.refused = parser.refusedSentences;
    return out;
}

const char* const GGA_POS = "POS 52.500000 -4.500000 utc=123519.00 msl=545.4 sep=46.9 eht=592.30 f=5\n";
const char* const GGA_REST = "GPS q=1 sats=8 age=0 station=0 f=3\nDOP p=0.00 h=0.90 v=0.00 f=1\n";
const char* const REFUSED = nullptr;   // no record, counted

struct Case {
    const char* sentence;
    const char* records;   // REFUSED: none, and the sentence counted
    // The input parser's records where its sentence rules differ from the host's (the time
    // of an RMC fix); nullptr when they are the same.
    const char* inputRecords = nullptr;
};

} // namespace

TEST(NmeaOneReading, BothParsersReadEveryFieldWholeAndRefuseOnlyWhatDependsOnIt)
{
    const std::string gga = std::string(GGA_POS) + GGA_REST;
    const std::string ggaNoHeights = "POS 52.500000 -4.500000 utc=123519.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                     "GPS q=1 sats=8 age=0 station=0 f=3\n";
    const std::string rmcHost = "POS 52.500000 -4.500000 utc=0.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                "SPEED 18.520\nHDG true=84.40 mag=0.00 f=1\n";
    const std::string rmcInput = "POS 52.500000 -4.500000 utc=123520.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                 "SPEED 18.520\nHDG true=84.40 mag=0.00 f=1\n";
    const std::string ggk = "POS 50.016221 8.460335 utc=102939.00 msl=0.0 sep=0.0 eht=150.79 f=5\n"
                            "GPS q=2 sats=9 age=0 station=0 f=3\nDOP p=0.00 h=1.90 v=0.00 f=1\n";
    const std::string ggaBelowGeoid = "POS 52.500000 -4.500000 utc=123519.00 msl=-5.4 sep=-46.9 eht=-52.30 f=5\n" +
                                      std::string(GGA_REST);
    const std::string tstr = "POS 51.150437 -114.030678 utc=202530.00 msl=1097.4 sep=-17.0 eht=1080.36 f=5\n"
                             "GPS q=4 sats=40 age=18 station=0 f=11\nDOP p=0.00 h=0.50 v=0.00 f=1\n";
    const std::string blank = "POS 51.150437 -114.030678 utc=202530.00 msl=1097.4 sep=-17.0 eht=1080.36 f=5\n"
                              "GPS q=4 sats=40 age=0 station=0 f=3\nDOP p=0.00 h=0.50 v=0.00 f=1\n";
    const std::string noSats = std::string(GGA_POS) + "GPS q=1 sats=0 age=0 station=0 f=1\nDOP p=0.00 h=0.90 v=0.00 f=1\n";
    const std::string noHdop = std::string(GGA_POS) + "GPS q=1 sats=8 age=0 station=0 f=3\n";
    const std::string noMsl = "POS 52.500000 -4.500000 utc=123519.00 msl=-9999.0 sep=46.9 eht=-9999.00 f=5\n" +
                              std::string(GGA_REST);
    const std::string noSep = "POS 52.500000 -4.500000 utc=123519.00 msl=545.4 sep=-9999.0 eht=-9999.00 f=5\n" +
                              std::string(GGA_REST);
    const std::string rmcNoSpeedHost = "POS 52.500000 -4.500000 utc=0.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                       "HDG true=84.40 mag=0.00 f=1\n";
    const std::string rmcNoSpeedInput = "POS 52.500000 -4.500000 utc=123520.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                        "HDG true=84.40 mag=0.00 f=1\n";
    const std::string rmcNoCourseHost = "POS 52.500000 -4.500000 utc=0.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                        "SPEED 18.520\n";
    const std::string rmcNoCourseInput = "POS 52.500000 -4.500000 utc=123520.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                         "SPEED 18.520\n";
    const std::string ggkNoHeight = "POS 50.016221 8.460335 utc=102939.00 msl=0.0 sep=0.0 eht=0.00 f=1\n"
                                    "GPS q=2 sats=9 age=0 station=0 f=3\nDOP p=0.00 h=1.90 v=0.00 f=1\n";
    const std::string ggkNoSatsDop = "POS 50.016221 8.460335 utc=102939.00 msl=0.0 sep=0.0 eht=150.79 f=5\n"
                                     "GPS q=2 sats=0 age=0 station=0 f=1\n";
    const Case cases[] = {
        // Fixes that read, with what is not given left out.
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", gga.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,,,M,,M,,", ggaNoHeights.c_str()},
        {"$GPGGA,123519,,,,,0,00,,,M,,M,,", ""},                       // no fix: nothing, nothing refused
        {"$GPGGA,123519,0000.000,N,00000.000,E,0,00,,,M,,M,,", ""},    // no fix at 0 N 0 E
        // A position field that is no ddmm.mmm with its hemisphere.
        {"$GPGGA,123519,52x30.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000 junk,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,-5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,N230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000XYZ,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000,N,004e1,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000,N,00430.0.5,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000,X,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,,,,,1,08,0.9,545.4,M,46.9,M,,", REFUSED},         // a fix without a position
        // Hemispheres in capitals, in every sentence: "n", "w", "s", "e" are no hemisphere.
        {"$GPGGA,123519,5230.000,n,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000,N,00430.000,w,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPRMC,123520,A,5230.000,s,00430.000,W,10,084.4,140324,003.1,W", REFUSED},
        {"$GPRMC,123520,A,5230.000,N,00430.000,e,10,084.4,140324,003.1,W", REFUSED},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,n,00827.62010742,E,5,09,1.9,EHT150.790,M", REFUSED},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,e,5,09,1.9,EHT150.790,M", REFUSED},
        // Time and fix quality decide whether there is a fix as well.
        {"$GPGGA,12x519,5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1x,08,0.9,545.4,M,46.9,M,,", REFUSED},
        // The fix's company: a field that does not read is left out, the fix kept. A receiver
        // that names its base station in text, an age and station left blank.
        {"$GPGGA,202530.00,5109.0262,N,11401.8407,W,5,40,0.5,1097.36,M,-17.00,M,18,TSTR*61", tstr.c_str()},
        {"$GPGGA,202530.00,5109.0262,N,11401.8407,W,5,40,0.5,1097.36,M,-17.00,M, , *69", blank.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,8a,0.9,545.4,M,46.9,M,,", noSats.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9x,545.4,M,46.9,M,,", noHdop.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4m,M,46.9,M,,", noMsl.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4,M,4 6.9,M,,", noSep.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,1.5s,01x", gga.c_str()},
        {"$GPRMC,123520,A,5230.000,N,00430.000,W,10,084.4,140324,003.1,W", rmcHost.c_str(), rmcInput.c_str()},
        {"$GPRMC,123520,A,5230.000,N,00430.000,W,1O,084.4,140324,003.1,W", rmcNoSpeedHost.c_str(),
         rmcNoSpeedInput.c_str()},
        {"$GPRMC,123520,A,5230.000,N,00430.000,W,10,84.4.1,140324,003.1,W", rmcNoCourseHost.c_str(),
         rmcNoCourseInput.c_str()},
        {"$GPRMC,123520,A,5230.000,N,004e1,W,10,084.4,140324,003.1,W", REFUSED},
        {"$GPRMC,123520,V,52x30.000,N,00430.000,W,,,140324,,", ""},     // no fix claimed
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", "SPEED 10.200\nHDG true=54.70 mag=0.00 f=1\n"},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2x,K", REFUSED},
        {"$GNGSA,A,3,23,09,16,07,26,03,27,22,,,,,1.71,1.01,1.38", "DOP p=1.71 h=1.01 v=1.38 f=7\n"},
        {"$GNGSA,A,3,23,09,16,07,26,03,27,22,,,,,1.71,1.01,1.38.", REFUSED},
        {"$SDDBT,7.81,f,2.38,M,1.30,F", "DEPTH hi=2.380 lo=0.000 f=2\n"},
        {"$SDDBT,7.81,f,2.38x,M,1.30,F", REFUSED},
        {"$INDPT,2.2,", "DEPTH hi=2.200 lo=0.000 f=2\n"},
        {"$INDPT,2.2,0.5", "DEPTH hi=2.700 lo=0.000 f=2\n"},
        {"$INDPT,2.2m,0.5", REFUSED},
        {"$INDPT,2.2,0.5ft", REFUSED},
        {"$HEHDT,274.07,T", "HDG true=274.07 mag=0.00 f=1\n"},
        {"$HEHDT,27a,T", REFUSED},
        {"$HCHDM,218.6deg,M", REFUSED},
        {"$YXXDR,A,2.5,D,ROLL,A,-1.5,D,PTCH", "MOTION roll=2.50 pitch=-1.50 f=6\n"},
        {"$YXXDR,A,2.5,D,ROLL,A,-1.5?,D,PTCH", REFUSED},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M", ggk.c_str()},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.7x0,M", ggkNoHeight.c_str()},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,9 ,1.9x,EHT150.790,M", ggkNoSatsDop.c_str()},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,0082x.62010742,E,5,09,1.9,EHT150.790,M", REFUSED},
        // The checksum follows the last field; a '*' anywhere else is a damaged sentence, whichever
        // text its checksum covers.
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,*54", gga.c_str()},
        {"$GPGGA,123519,52*30.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,*5C", REFUSED},   // checksum fails: counted
        {"$GPGGA,123519,52*30.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,*7E", REFUSED},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4*7C,M,46.9,M,,*0A", noMsl.c_str()},   // a height: left out
        // A sign only where the field has one: heights below the geoid, a keel offset, roll and
        // pitch; never a speed, course, DOP, depth, heading or fix quality.
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,-5.4,M,-46.9,M,,", ggaBelowGeoid.c_str()},
        {"$INDPT,2.2,-0.5", "DEPTH hi=1.700 lo=0.000 f=2\n"},
        {"$GPGGA,123519,5230.000,N,00430.000,W,1,08,-1.0,545.4,M,46.9,M,,", noHdop.c_str()},
        {"$GPGGA,123519,5230.000,N,00430.000,W,-1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$GPGGA,123519,5230.000,N,00430.000,W,+1,08,0.9,545.4,M,46.9,M,,", REFUSED},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,-1,09,1.9,EHT150.790,M", REFUSED},
        {"$GPRMC,123520,A,5230.000,N,00430.000,W,-5.0,084.4,140324,003.1,W", rmcNoSpeedHost.c_str(),
         rmcNoSpeedInput.c_str()},
        {"$GPRMC,123520,A,5230.000,N,00430.000,W,10,-90.0,140324,003.1,W", rmcNoCourseHost.c_str(),
         rmcNoCourseInput.c_str()},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,-10.2,K", REFUSED},
        {"$GNGSA,A,3,23,09,16,07,26,03,27,22,,,,,1.71,-1.01,1.38", REFUSED},
        {"$SDDBT,7.81,f,-2.38,M,1.30,F", REFUSED},
        {"$INDPT,+2.2,0.5", REFUSED},
        {"$HEHDT,-274.07,T", REFUSED},
    };
    for (const Case& c : cases) {
        const Outcome host = ByHostParser(c.sentence);
        const Outcome input = ByInputParser(c.sentence);
        const std::string expected = c.records ? c.records : "";
        const std::string inputExpected = c.inputRecords ? c.inputRecords : expected;
        const int refused = c.records ? 0 : 1;
        EXPECT_EQ(host.records, expected) << "host parser: " << c.sentence;
        EXPECT_EQ(host.refused, refused) << "host parser: " << c.sentence;
        EXPECT_EQ(input.records, inputExpected) << "input parser: " << c.sentence;
        EXPECT_EQ(input.refused, refused) << "input parser: " << c.sentence;
    }
    // GLL is the input parser's alone; its hemispheres are capitals too.
    EXPECT_EQ(ByInputParser("$GPGLL,5230.000,S,00430.000,W,123519,A").records,
              "POS -52.500000 -4.500000 utc=123519.00 msl=0.0 sep=0.0 eht=0.00 f=1\n");
    for (const char* gll : {"$GPGLL,5230.000,s,00430.000,W,123519,A", "$GPGLL,5230.000,N,00430.000,w,123519,A"}) {
        const Outcome input = ByInputParser(gll);
        EXPECT_EQ(input.records, "") << gll;
        EXPECT_EQ(input.refused, 1) << gll;
    }
    // So is "$PASHR,POS", which has no fix status: a position it gives decides, the rest is left
    // out when it does not read; no position at all is no fix and nothing damaged.
    const struct {
        const char* sentence;
        const char* records;
        int refused;
    } pashr[] = {
        {"$PASHR,POS,0,10,123519.00,4807.038,N,01131.000,E,545.4,,84.4,10x,0,1.5,0.9,1.2,",
         "POS 48.117300 11.516667 utc=123519.00 msl=0.0 sep=0.0 eht=545.40 f=5\nHDG true=84.40 mag=0.00 f=1\n"
         "GPS q=1 sats=10 age=0 station=0 f=3\nDOP p=1.50 h=0.90 v=1.20 f=7\n",
         0},
        {"$PASHR,POS,0,10,123519.00,48x07.038,N,01131.000,E,545.4,,84.4,10,0,1.5,0.9,1.2,", "", 1},
        {"$PASHR,POS,0,10,123519.00,4807.038,n,01131.000,E,545.4,,84.4,10,0,1.5,0.9,1.2,", "", 1},
        {"$PASHR,POS,0,00,123519.00,,,,,,,,,,,,,", "", 0},
    };
    for (const auto& p : pashr) {
        const Outcome input = ByInputParser(p.sentence);
        EXPECT_EQ(input.records, p.records) << p.sentence;
        EXPECT_EQ(input.refused, p.refused) << p.sentence;
    }
}

// The surveyor learns why: the reason names the field and what it holds, and every refused
// sentence of a run is counted.
TEST(NmeaOneReading, RefusalsAreCountedWithTheirReason)
{
    CNMEAParser host;
    CNmeaSentenceParser input;
    input.sink = [](CRawData* r) { delete r; };
    const char* const lines[] = {
        "$GPGGA,123519,5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,",
        "$GPGGA,123519,52x30.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,",
        "$GPGGA,123520,5230.000,N,00430.000,W,1,08,0.9,545.4,M,46.9,M,,",
        "$GPRMC,123520,A,5230.000,N,004e1,W,10,084.4,140324,003.1,W",
    };
    std::vector<CRawData*> list;
    for (const char* line : lines) {
        host.Parse(line, list, 1.7e9);
        input.ParseSentence(1.7e9, line);
    }
    for (CRawData* r : list)
        delete r;
    EXPECT_EQ(host.refusedSentences, 2);
    EXPECT_EQ(input.refusedSentences, 2);
    const std::string reason = "longitude \"004e1\" is no dddmm.mmm of at most 180 degrees";
    EXPECT_EQ(host.lastRefusal, reason);
    EXPECT_EQ(input.lastRefusal, reason);
}

// Every public receiver log through the input parser: every fix gpsd reports from a GGA, RMC or
// GLL is read at gpsd's place; gpsd's other fixes come from sentences the parser does not decode.
TEST(NmeaOneReading, EveryRealLogGivesGpsdsFixes)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_SHARED_DATA(dir);
    ASSERT_EQ(bvtest::ReplayLogs(dir).size(), 51);
    // gpsd's fixes, those read at gpsd's place, and the reader's fixes.
    const char* const expected =
        "GPSmap-76S                     1   1  12\n"
        "ac12                           8   8  14\n"
        "ais-18-27                      0   0   0\n"
        "ais-nmea                     161 161 163\n"
        "blumax-gps009                  4   4   6\n"
        "bn-9015                        6   6  11\n"
        "bt-q818                       11  11  11\n"
        "bt451                         13  13  15\n"
        "bu353-glonass                  9   9   9\n"
        "bu353s4                       26  26  26\n"
        "ch-4701                       27  27  54\n"
        "ch-4711                        8   8  15\n"
        "eXplorist110                   0   0  16\n"
        "garmin-10x                    10  10  11\n"
        "garmin25lp                     9   9  19\n"
        "geos-1m                        7   7   8\n"
        "gp-320fw-2019-03-28           20  20  21\n"
        "gp-320fw-2019-04-06-overflow  20  20  20\n"
        "gps-360                       13  13  14\n"
        "gr601-w                       10  10  10\n"
        "haicom-305N                   67  67  74\n"
        "hemi                           6   6  21\n"
        "holux-gm-210                   0   0  11\n"
        "humminbird-M37                31  31  33\n"
        "iTrek                         35  35  35\n"
        "magellan-ec10                 21  21  21\n"
        "motorola-t805                 16  16  17\n"
        "mt3339                        31  31  31\n"
        "mtk-3301                       5   5   6\n"
        "myguide-3100                  11  11  14\n"
        "nd-1005                       17  17  17\n"
        "nmea-fuzzy-cases              15  15  15\n"
        "nokia-ld-4w                   20  20  20\n"
        "pharos-360                    21  21  21\n"
        "pypilot                        0   0   0\n"
        "skytraq-dgps                  97  97  97\n"
        "skytraq-fix                   12  12  12\n"
        "skytraq-fixB                   7   7   7\n"
        "skytraq                        0   0   0\n"
        "sl869                          8   8  15\n"
        "sounder                        3   3   3\n"
        "tn200-all                      0   0   0\n"
        "tn200                          0   0   0\n"
        "tnt-revolution                 0   0   0\n"
        "tr737A+                        9   9  10\n"
        "ublox-8                       72  72  72\n"
        "ublox-lea-4h                   9   9   9\n"
        "ublox-lea-5h                  19  19  20\n"
        "ublox-lea-5q                   0   0   0\n"
        "ublox-zed-f9p-nmea            29  29  29\n"
        "venus634lp                     6   6   7\n";
    const bvtest::ReplayRun run = bvtest::ReplayEveryLog(dir, [] {
        auto parser = std::make_shared<CNmeaSentenceParser>();
        auto step = std::make_shared<bvtest::ReplayStep>();
        parser->sink = [step](CRawData* r) {
            if (r->type == RAWDATA_POSITION && (r->flags & 0x1))
                step->fixes.push_back({static_cast<CRawDataPosition*>(r)->latitude,
                                       static_cast<CRawDataPosition*>(r)->longitude});
            delete r;
        };
        return [parser, step](const QByteArray& s, double t) {
            *step = {};
            const int before = parser->refusedSentences;
            parser->ParseSentence(t, s.constData());
            if (parser->refusedSentences != before)
                step->refusal = parser->lastRefusal;
            return *step;
        };
    }, {"GGA", "GLL", "RMC", "PTNL", "PASHR"});
    for (const std::string& miss : run.misses)
        ADD_FAILURE() << miss;
    std::printf("%s", run.table.c_str());
    EXPECT_EQ(run.figure, expected);
    // No sentence of a real receiver is damaged: none is refused.
    EXPECT_EQ(run.refusals, "");
}
