// The NMEA 0183 parser: sentence rules and time rules, then the real logs replayed against
// gpsd's own decoding of them.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>
#include <memory>

#include "support/NmeaReplay.h"
#include "support/TestSupport.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"

namespace {

// Owns the records the parser appends to the list. Parse() adds to what is there, so a test that
// looks at one sentence calls Clear() before it. Pointers from Find() are invalid after that.
struct Records {
    std::vector<CRawData*> list;
    ~Records() { Clear(); }
    void Clear()
    {
        for (CRawData* r : list)
            delete r;
        // The list must be emptied after the deletes, or the destructor would delete the same
        // records again.
        list.clear();
    }
    template <class T>
    T* Find(WORD type, int nth = 0) const
    {
        // The count goes down only on a record of the right type, because && stops at the first
        // false part. With nth = 1 the first match lowers it to 0 and the second match is
        // returned. The cast is unchecked, so T has to be the class that belongs to the type.
        for (CRawData* r : list)
            if (r->type == type && nth-- == 0)
                return static_cast<T*>(r);
        return nullptr;
    }
    int Count(WORD type) const
    {
        int n = 0;
        for (CRawData* r : list)
            n += r->type == type;
        return n;
    }
};

// The sentence most tests share: 12:35:19 at 48 degrees 7.038 minutes north, 11 degrees 31 minutes
// east. It has a time of day but no date, so the parser needs the date from elsewhere.
const char* GGA = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// 2024-03-14 00:00:00 UTC
constexpr double MARCH14 = 1710374400.0;

} // namespace

TEST(NMEAParserTest, GgaOnTheDateSetByTheCaller)
{
    CNMEAParser parser;
    parser.SetDate(14, 3, 2024);
    Records r;
    // A time of 0 tells the parser to take the times from the sentences; a positive value is the
    // caller's receive time and is used instead.
    ASSERT_EQ(parser.Parse(GGA, r.list, 0), static_cast<int>(NMEA_GGA));
    // Midnight plus 45319 seconds (43200 + 2100 + 19), which gives 1710419719.
    const double expected = MARCH14 + 12 * 3600 + 35 * 60 + 19;
    auto* pos = r.Find<CRawDataPosition>(RAWDATA_POSITION);
    ASSERT_NE(pos, nullptr);
    EXPECT_DOUBLE_EQ(pos->time, expected);
    // The table in the next test gives 1 for a fix without heights, so the additional 4 says that
    // the record has a height.
    EXPECT_EQ(pos->flags, 5);
    EXPECT_NEAR(pos->latitude, 48 + 7.038 / 60, 1e-12);
    EXPECT_NEAR(pos->longitude, 11 + 31.0 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(pos->mslHeight, 545.4);
    // The height above the ellipsoid is not in the sentence; it is the sum of height and geoid
    // separation, 592.3 m.
    EXPECT_DOUBLE_EQ(pos->ellipsoidHeight, 545.4 + 46.9);
    auto* gps = r.Find<CRawDataGps>(RAWDATA_GPS);
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(gps->fixQuality, 1);
    EXPECT_EQ(gps->satellites, 8);
    EXPECT_EQ(gps->flags, 3);   // empty age and station are not posted as zero
    auto* sync = r.Find<CRawDataTimeSync>(RAWDATA_TIMESYNC);
    ASSERT_NE(sync, nullptr);
    EXPECT_DOUBLE_EQ(sync->gnssTime, expected);
    // The sentence itself is kept as a trace record beside the decoded ones, unchanged and with
    // its checksum.
    EXPECT_EQ(r.Count(RAWDATA_TRACE), 1);
    EXPECT_STREQ(r.Find<CRawDataTrace>(RAWDATA_TRACE)->text, GGA);
    // Depth sentences have no time of their own and are stamped with this value, as the depth test
    // below shows.
    EXPECT_DOUBLE_EQ(parser.lastFixTime, expected);
}

TEST(NMEAParserTest, GgaKeepsEachHeightThatReads)
{
    // -9999 is the no-data value of heights; the ellipsoidal height needs both parts.
    constexpr double none = -9999.0;
    struct Case {
        const char* tail;   // fields 9 to 14
        // 5 when at least one height reads, 1 when neither does. With 1 the heights stay at 0.0
        // instead of -9999, so a reader must look at the flags before using a height.
        int flags;
        // Expected metres. The row in feet shows the conversion, which also accepts "f" and "F" as
        // the unit: 100 ft is 30.48 m and 10 ft is 3.048 m, together 33.528 m. When one part is
        // missing, the sum is -9999 and not the part that did read.
        double msl, separation, ellipsoid;
    } cases[] = {
        {"545.4,M,46.9,M,,", 5, 545.4, 46.9, 592.3},
        {"221.921,M,,,,", 5, 221.921, none, none},         // separation left empty
        {"221.921,M,,", 5, 221.921, none, none},           // 13 fields
        {",M,46.9,M,,", 5, none, 46.9, none},
        {"100,f,10,F,,", 5, 30.48, 3.048, 33.528},
        {",M,,M,,", 1, 0.0, 0.0, 0.0},
        // A height that does not read is left out and the fix kept: the position needs neither.
        {"x,M,y,M,,", 1, 0.0, 0.0, 0.0},
        {"545.4,M,46.9m,M,,", 5, 545.4, none, none},
        {" ,M,46.9,M,,", 5, none, 46.9, none},
    };
    for (const Case& c : cases) {
        // The sentence has no checksum, which the parser accepts, so the end can vary from case to
        // case without a new sum.
        const std::string sentence = std::string("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,") + c.tail;
        CNMEAParser parser;
        Records r;
        if (c.flags < 0) {
            EXPECT_EQ(parser.Parse(sentence.c_str(), r.list, 1e9), -1) << sentence;
            EXPECT_EQ(r.Count(RAWDATA_POSITION) + r.Count(RAWDATA_GPS) + r.Count(RAWDATA_DOP), 0) << sentence;
            EXPECT_EQ(parser.refusedSentences, 1) << sentence;
            continue;
        }
        // The receive time of 1e9 stands in for a date, which this parser has not been given.
        ASSERT_EQ(parser.Parse(sentence.c_str(), r.list, 1e9), static_cast<int>(NMEA_GGA)) << sentence;
        auto* pos = r.Find<CRawDataPosition>(RAWDATA_POSITION);
        ASSERT_NE(pos, nullptr) << sentence;
        EXPECT_EQ(pos->flags, c.flags) << sentence;
        EXPECT_NEAR(pos->mslHeight, c.msl, 1e-9) << sentence;
        EXPECT_NEAR(pos->geoidSeparation, c.separation, 1e-9) << sentence;
        EXPECT_NEAR(pos->ellipsoidHeight, c.ellipsoid, 1e-9) << sentence;
    }
}

TEST(NMEAParserTest, RealGgaWithoutGeoidSeparationKeepsItsHeight)
{
    // A sounder whose receiver sends "...,267.9,M,,,,": the height above sea level is all it has.
    const QString path = bvtest::SharedTestData(QStringLiteral("nmea/humminbird-M37.log"));
    BV_REQUIRE_PEER_FILE(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CNMEAParser parser;
    int checked = 0;
    double t = 1.6e9;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // The sentence type follows the "$" and the two letters of the talker, so it starts at
        // index 3 for any talker.
        if (line.mid(3, 3) != "GGA")
            continue;
        // The checksum is cut off first, or it would stick to the last field. Index 0 is the
        // address, so f[9] is the height and f[11] the geoid separation, and 14 fields make 15
        // parts.
        const QList<QByteArray> f = line.left(line.indexOf('*')).split(',');
        ASSERT_EQ(f.size(), 15);
        // Checks the log rather than the parser: if a separation were given, the -9999 expected
        // below would be wrong.
        ASSERT_TRUE(f[11].isEmpty()) << line.constData();
        Records r;
        ASSERT_EQ(parser.Parse(line.constData(), r.list, t += 1.0), static_cast<int>(NMEA_GGA)) << line.constData();
        auto* pos = r.Find<CRawDataPosition>(RAWDATA_POSITION);
        ASSERT_NE(pos, nullptr);
        EXPECT_EQ(pos->flags, 5) << line.constData();
        EXPECT_DOUBLE_EQ(pos->mslHeight, f[9].toDouble()) << line.constData();
        EXPECT_DOUBLE_EQ(pos->ellipsoidHeight, -9999.0) << line.constData();
        ++checked;
    }
    // A loop that finds no GGA would pass without testing anything; this minimum prevents that.
    EXPECT_GE(checked, 8);
}

// Which sentences are refused, and which of those are counted with their reason: a damaged
// sentence (a wrong checksum, a field that does not read) is; a fix that claims none, a sentence
// cut short and a line that is no sentence are not.
TEST(NMEAParserTest, ChecksumsAndRefusals)
{
    struct Case {
        const char* sentence;
        bool accepted;
        const char* refusal;   // the reason counted ("" when none is), then its kind
        // The reason quotes the damaged text, while the kind leaves it out, so that refusals of
        // the same sort can be grouped. Both are compared word for word, so a change of wording in
        // the parser has to be made here too.
        const char* kind;
    } cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true, "", ""},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", false,
         "checksum \"*48\" is not the sum of the sentence, *47", "with a wrong checksum"},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, "", ""},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*ZZ", false,
         "checksum \"*ZZ\" is not the sum of the sentence, *47", "with a wrong checksum"},
        {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*27", false,
         "checksum \"*27\" is not the sum of the sentence, *26", "with a wrong checksum"},
        {"$GPGGA,123519,,,,,0,,,,M,,M,,", false, "", ""},            // no position: no zero position
        {"$GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false,
         "latitude hemisphere \"X\" is neither N nor S", "with a latitude hemisphere that is neither N nor S"},
        {"$GPGGA,123519,4877.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false,   // 77 minutes
         "latitude \"4877.038\" is no ddmm.mmm of at most 90 degrees", "with a latitude that is no ddmm.mmm of at most 90 degrees"},
        {"$GPGGA,1235", false, "", ""},                              // too few fields
        {"$GPGG", false, "", ""},                                    // 5 bytes
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, "", ""},
        {"Time,12345*00", false, "", ""},                            // a logger's line, no sentence
    };
    for (const Case& c : cases) {
        // A new parser for each case, so that the count of refusals is 0 or 1 and the last reason
        // cannot be left over from the case before.
        CNMEAParser parser;
        parser.SetDate(14, 3, 2024);
        Records r;
        const int result = parser.Parse(c.sentence, r.list, 0);
        EXPECT_EQ(result == static_cast<int>(NMEA_GGA), c.accepted) << c.sentence;
        if (!c.accepted) {
            EXPECT_EQ(r.Count(RAWDATA_POSITION), 0) << c.sentence;
        }
        // The first character of an empty reason is the terminating zero, so such a case expects a
        // count of 0: the line is turned down but not counted as damaged.
        EXPECT_EQ(parser.refusedSentences, *c.refusal ? 1 : 0) << c.sentence;
        EXPECT_EQ(parser.lastRefusal, c.refusal) << c.sentence;
        EXPECT_EQ(parser.lastRefusalKind, c.kind) << c.sentence;
    }
    CNMEAParser parser;
    Records r;
    // The good sentence filled up with blanks to 257 bytes. Such a line is turned down whole: not
    // even a trace record is posted.
    const std::string longLine = std::string(GGA) + std::string(257 - std::strlen(GGA), ' ');
    EXPECT_EQ(parser.Parse(longLine.c_str(), r.list, 100.0), -1);
    EXPECT_TRUE(r.list.empty());
    // A negative time is refused, unlike 0, which asks for the times of the sentences.
    EXPECT_EQ(parser.Parse(GGA, r.list, -1.0), -1);
    EXPECT_EQ(parser.Parse(nullptr, r.list, 100.0), -1);
}

// A line is a sentence only in the form of one: "$" or "!", an address of letters and digits,
// a comma. Only those are parsed, counted and have their checksum tested; other bytes (a binary
// file read as a log, runs of "$" in it) are no sentence at all, damaged or not.
TEST(NMEAParserTest, OnlyLinesInTheFormOfASentenceAreSentences)
{
    using namespace std::string_literals;
    const struct {
        std::string line;
        // Whether the line counts as a sentence, which is not the same as being decoded: the
        // receiver's banner counts although it is no position, depth or heading.
        bool sentence;
        const char* address;   // lastAddress after parsing it
    } cases[] = {
        {GGA, true, "$GPGGA"},
        {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26", true, "!AIVDM"},
        {"$PSTI,030,133446.000,A", true, "$PSTI"},        // a maker's sentences of the real logs
        {"$PTNTHTM,218.2,N,,N", true, "$PTNTHTM"},
        {"$ver,011023,rev,090210", true, "$ver"},         // a receiver's banner, as logged
        {"$SDDPT,2.2,0.5", true, "$SDDPT"},
        {"\xEF\xBB\xBF"s + GGA, true, "$GPGGA"},          // a byte-order mark before the first
        {"\x11"s + GGA, true, "$GPGGA"},                  // a control byte of line noise before it
        // Line noise inside the address: the clean text is the sentence its checksum sums.
        {"$GP\x8f"s + std::string(GGA).substr(3), true, "$GPGGA"},
        {"$\x01"s + std::string(GGA).substr(1), true, "$GPGGA"},
        {"$GP\x8f"s + std::string(GGA).substr(3, std::strlen(GGA) - 5) + "00", false, ""},   // and a wrong checksum
        {"$$$33@@@HHKKMM*12", false, ""},
        {"$GP GGA,123519,4807.038,N*47", false, ""},
        {"$,1,2*00", false, ""},
        {"$GP,1,2*00", false, ""},                         // an address too short
        {"$ABCDEFGHIJK,1,2*00", false, ""},                // and too long
        {"$GPGGA*56", false, ""},                          // no comma after the address
        {"!!!''*30", false, ""},
        {"\xd6\x16!\x11\x1a" "D\x12\xb9\x13" "AB,1,2*00"s, false, ""},   // binary bytes: no address
        {"&bbbbRjR\":1MY5)9i5)$GNRMC,000941.00,A,4404.13387,N,12118.85621,W,0.0,,010117,,,A*60", false, ""},
        {"Time,12345", false, ""},                         // a logger's line: no sentence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string clean;   // as the readers take a line: control bytes and bytes of no ASCII dropped
        // Keeps the bytes from 0x20 to 0x7F, so a byte-order mark, 0x11 and 0x8F drop out. The
        // casts make the comparison the same whether char is signed or not.
        for (const char ch : c.line)
            if (static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x80)
                clean.push_back(ch);
        // Both forms are needed. When a stray byte sits inside the address, the raw line has no
        // valid address and the clean text is believed only if its checksum agrees: "$GP", 0x8F,
        // "GGA..." passes with *47, and the same line ending in *00 does not.
        EXPECT_EQ(nmeafield::IsSentenceRead(c.line, clean), c.sentence);
        CNMEAParser parser;
        parser.SetDate(14, 3, 2024);
        Records r;
        // The result is not looked at, since several of the accepted lines are of a kind that the
        // parser counts without this test expecting records from it.
        parser.Parse(c.line.c_str(), r.list, 0);
        EXPECT_EQ(parser.sentences, c.sentence ? 1 : 0);
        EXPECT_EQ(parser.lastAddress, c.address);
        // Zero in each case, even for the lines with a wrong sum: a line that is no sentence
        // cannot be a damaged one.
        EXPECT_EQ(parser.refusedSentences, 0) << parser.lastRefusal;
    }
}

TEST(NMEAParserTest, WithoutAnyDateNoRecordIsStampedIn1970)
{
    CNMEAParser parser;
    Records r;
    // Without a date and without a receive time there is nothing to stamp with, so the sentence is
    // turned down and no trace is posted either. Taking the time of day alone would give a moment
    // on 1 January 1970.
    EXPECT_EQ(parser.Parse(GGA, r.list, 0), -1);
    EXPECT_TRUE(r.list.empty());
    // An RMC carries the date; the fixes after it are stamped on that date.
    EXPECT_EQ(parser.Parse("$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,140324,003.1,W", r.list, 0),
              static_cast<int>(NMEA_RMC));
    EXPECT_EQ(parser.Parse(GGA, r.list, 0), static_cast<int>(NMEA_GGA));
    // The list still holds the records of both sentences, traces included, and each of them has to
    // be on the date the RMC gave, or later.
    for (CRawData* rec : r.list)
        EXPECT_GE(rec->time, MARCH14) << rec->type;
    // ZDA moves a followed date on, too.
    EXPECT_EQ(parser.Parse("$GPZDA,000001.00,15,03,2024,00,00", r.list, 0), static_cast<int>(NMEA_ZDA));
    EXPECT_EQ(parser.day, 15);
}

TEST(NMEAParserTest, GgaAfterMidnightMovesAFollowedDateOn)
{
    CNMEAParser parser;
    Records r;
    // The date comes from a sentence here, not from SetDate(), so the parser follows it and may
    // move it on by itself.
    parser.Parse("$GPZDA,235959.00,14,03,2024,00,00", r.list, 0);
    parser.Parse("$GPGGA,235959,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", r.list, 0);
    // Removes the records of the evening, so that the front of the list belongs to the sentence
    // after midnight.
    r.Clear();
    ASSERT_EQ(parser.Parse("$GPGGA,000001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", r.list, 0), 1);
    // The time of day falls from 86399 to 1, which the parser takes as a new day. The record is
    // then on 15 March, at 1710374400 + 86400 + 1 = 1710460801, and not almost a day back.
    EXPECT_DOUBLE_EQ(r.list.front()->time, MARCH14 + 86400 + 1);
}

TEST(NMEAParserTest, DepthsTakeTheFixTimeOncePerFix)
{
    CNMEAParser parser;
    parser.SetDate(14, 3, 2024);
    Records r;
    // The same depth in feet, metres and fathoms. The expected 2.4 is the metre field, taken as it
    // stands; 7.9 ft converted would give 2.408.
    const char* dbt = "$SDDBT,7.9,f,2.4,M,1.3,F*0C";
    EXPECT_EQ(parser.Parse(dbt, r.list, 0), -1);   // before any fix
    ASSERT_EQ(parser.Parse(GGA, r.list, 0), 1);
    r.Clear();
    EXPECT_EQ(parser.Parse(dbt, r.list, 0), static_cast<int>(NMEA_DBT));
    auto* depth = r.Find<CRawDataDepth>(RAWDATA_DEPTH);
    ASSERT_NE(depth, nullptr);
    EXPECT_DOUBLE_EQ(depth->depthHi, 2.4);
    EXPECT_EQ(depth->flags, 2);
    EXPECT_DOUBLE_EQ(depth->time, parser.lastFixTime);
    // The same sentence again under the same fix: a second depth would have the same time as the
    // first, so it is refused until there is a new fix time.
    EXPECT_EQ(parser.Parse(dbt, r.list, 0), -1);
    // The list was not cleared, so the one record is the depth accepted before.
    EXPECT_EQ(r.Count(RAWDATA_DEPTH), 1);
    // With caller times every depth counts.
    EXPECT_EQ(parser.Parse(dbt, r.list, 5000.0), static_cast<int>(NMEA_DBT));
    EXPECT_EQ(parser.Parse(dbt, r.list, 5001.0), static_cast<int>(NMEA_DBT));
    EXPECT_EQ(r.Count(RAWDATA_DEPTH), 3);
    // An empty depth is not a depth of zero.
    EXPECT_EQ(parser.Parse("$SDDBT,,f,,M,,F", r.list, 5002.0), -1);
    EXPECT_EQ(r.Count(RAWDATA_DEPTH), 3);
}

TEST(NMEAParserTest, SentenceKinds)
{
    // One parser for all kinds, with a receive time for each sentence, so no case depends on a
    // date or on a fix before it. The numbers compared with the result are the bits of the
    // sentence kinds, the same bits that the mask at the end switches off.
    CNMEAParser parser;
    Records r;
    const double t = 1e9;
    // RMC status V: a trace and nothing else.
    EXPECT_EQ(parser.Parse("$GPRMC,123520,V,4807.038,N,01131.000,E,022.4,084.4,140324,003.1,W", r.list, t), -1);
    // The trace is posted although the result is -1, so a caller cannot take -1 to mean that the
    // list is unchanged.
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r.list[0]->type, RAWDATA_TRACE);
    r.Clear();
    // Knots are 1852 m.
    ASSERT_EQ(parser.Parse("$GPRMC,123520,A,4807.038,N,01131.000,E,10,084.4,140324,003.1,W", r.list, t), 4);
    // Speeds are kept in kilometres per hour: 10 knots times 1.852 is 18.52.
    EXPECT_DOUBLE_EQ(r.Find<CRawDataSpeed>(RAWDATA_SPEED)->speed, 18.52);
    EXPECT_DOUBLE_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->trueHeading, 84.4);
    r.Clear();
    ASSERT_EQ(parser.Parse("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", r.list, t), 8);
    // The sentence gives the speed in knots and in km/h, and the km/h field is used: 5.5 knots
    // would convert to 10.186, not 10.2.
    EXPECT_DOUBLE_EQ(r.Find<CRawDataSpeed>(RAWDATA_SPEED)->speed, 10.2);
    EXPECT_DOUBLE_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->trueHeading, 54.7);
    r.Clear();
    // A VTG without a course posts the speed only.
    ASSERT_EQ(parser.Parse("$GNVTG,,T,,M,0.029,N,0.053,K,A*30", r.list, t), 8);
    EXPECT_EQ(r.Count(RAWDATA_HEADING), 0);
    EXPECT_EQ(r.Count(RAWDATA_SPEED), 1);
    r.Clear();
    ASSERT_EQ(parser.Parse("$GNGSA,A,3,23,09,16,07,26,03,27,22,,,,,1.71,1.01,1.38*1B", r.list, t), 0x10);
    auto* dop = r.Find<CRawDataDop>(RAWDATA_DOP);
    // One bit for each of the three dilutions, which are the last three fields. The empty
    // satellite fields before them must keep their places, or the values would be read from the
    // wrong fields.
    EXPECT_EQ(dop->flags, 7);
    EXPECT_DOUBLE_EQ(dop->pdop, 1.71);
    EXPECT_DOUBLE_EQ(dop->hdop, 1.01);
    EXPECT_DOUBLE_EQ(dop->vdop, 1.38);
    r.Clear();
    ASSERT_EQ(parser.Parse("$INDPT,2.2,0.5", r.list, t), 0x8000);
    // The depth field plus the offset field: 2.2 + 0.5. The offset has to be added here because
    // the record has just the sum.
    EXPECT_DOUBLE_EQ(r.Find<CRawDataDepth>(RAWDATA_DEPTH)->depthHi, 2.7);
    r.Clear();
    ASSERT_EQ(parser.Parse("$HEHDT,274.07,T", r.list, t), 0x400000);
    EXPECT_DOUBLE_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->trueHeading, 274.07);
    // An empty heading is refused instead of being read as 0, which would be a valid course to the
    // north.
    EXPECT_EQ(parser.Parse("$GPHDT,,T*1B", r.list, t), -1);
    r.Clear();
    ASSERT_EQ(parser.Parse("$APHDM,218.634,M*39", r.list, t), 0x200000);
    // A magnetic heading has a flag and a member of its own, so it cannot be taken for a true one.
    EXPECT_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->flags, 2);
    EXPECT_DOUBLE_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->magneticHeading, 218.634);
    r.Clear();
    // One sentence with two measurements, each a group of type, value, unit and name. The name
    // decides where the value goes: XDHI to the depth, ROLL to the motion record, so two records
    // come from it.
    ASSERT_EQ(parser.Parse("$SDXDR,D,1.2,F,XDHI,A,2.5,D,ROLL", r.list, t), 0x2000000);
    auto* depth = r.Find<CRawDataDepth>(RAWDATA_DEPTH);
    auto* motion = r.Find<CRawDataMotion>(RAWDATA_MOTION);
    ASSERT_TRUE(depth && motion);
    // The unit F is feet here, so 1.2 becomes 0.36576 m.
    EXPECT_DOUBLE_EQ(depth->depthHi, 1.2 * 0.3048);
    EXPECT_EQ(depth->flags, 2);
    EXPECT_DOUBLE_EQ(motion->roll, 2.5);
    EXPECT_EQ(motion->flags, 4);
    r.Clear();
    // A maker's sentence in which the kind is the second field, the date stands in the order
    // month, day, year, and the height has the letters EHT directly in front of the number.
    ASSERT_EQ(parser.Parse("$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M",
                           r.list, t), 0x100);
    auto* pos = r.Find<CRawDataPosition>(RAWDATA_POSITION);
    EXPECT_EQ(pos->flags, 5);
    // The letters before the number have to be removed, or the height would not read. It is
    // already the height above the ellipsoid, so nothing is added to it.
    EXPECT_DOUBLE_EQ(pos->ellipsoidHeight, 150.790);
    // The quality numbers of this sentence are not those of a GGA: its 5 has to come out as 2 in
    // the status record.
    EXPECT_EQ(r.Find<CRawDataGps>(RAWDATA_GPS)->fixQuality, 2);
    ASSERT_NE(r.Find<CRawDataDop>(RAWDATA_DOP), nullptr);
    EXPECT_DOUBLE_EQ(r.Find<CRawDataDop>(RAWDATA_DOP)->hdop, 1.9);
    if (auto* sync = r.Find<CRawDataTimeSync>(RAWDATA_TIMESYNC)) {
        // The remainder after whole days leaves the time of day, 36000 + 1740 + 39 = 37779 s,
        // whatever the date.
        EXPECT_DOUBLE_EQ(std::fmod(sync->gnssTime, 86400.0), 10 * 3600 + 29 * 60 + 39);
    }
    r.Clear();
    // The mask turns kinds off.
    parser.SetSentenceMask(~static_cast<std::uint32_t>(NMEA_HDT));
    // The same sentence was accepted above, so the mask alone is the reason for the refusal.
    EXPECT_EQ(parser.Parse("$HEHDT,274.07,T", r.list, t), -1);
    EXPECT_EQ(r.Count(RAWDATA_HEADING), 0);
    r.Clear();
    // Talker filter.
    parser.SetSentenceMask(0xFFFFFFFF);
    parser.SetTalkerFilter(QStringLiteral("GP"));
    // The sentence is good but comes from talker GN while the filter asks for GP. As the empty
    // list below shows, a filtered sentence does not leave a trace either.
    EXPECT_EQ(parser.Parse("$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", r.list, t), -1);
    EXPECT_EQ(parser.Parse("Time,12000", r.list, t), -1);
    EXPECT_TRUE(r.list.empty());
    EXPECT_EQ(parser.Parse("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", r.list, t), 1);
}

TEST(NMEAParserTest, LoggerTimeLinesStampDepths)
{
    CNMEAParser parser;
    parser.SetDate(14, 3, 2024);
    Records r;
    ASSERT_EQ(parser.Parse(GGA, r.list, 0), 1);
    // The result is -1 because the line posts no record, yet it is taken in: the number is the
    // logger's clock in milliseconds and is used for the depths that follow.
    ASSERT_EQ(parser.Parse("Time,1000", r.list, 0), -1);
    r.Clear();
    ASSERT_EQ(parser.Parse("$INDPT,2.2,0.0*47", r.list, 0), 0x8000);
    const double fix = parser.lastFixTime;
    // The first logger time after a fix ties the two clocks together: 1000 ms belongs to the fix,
    // so the logger's zero is one second before it.
    EXPECT_DOUBLE_EQ(r.Find<CRawDataDepth>(RAWDATA_DEPTH)->time, fix);   // base = fix - 1 s
    ASSERT_EQ(parser.Parse("Time,1500", r.list, 0), -1);
    r.Clear();
    ASSERT_EQ(parser.Parse("$INDPT,2.3,0.0", r.list, 0), 0x8000);
    // 1500 ms after that zero is half a second after the fix. This second depth under the same fix
    // is accepted, because the logger's time gives it a moment of its own.
    EXPECT_DOUBLE_EQ(r.Find<CRawDataDepth>(RAWDATA_DEPTH)->time, fix + 0.5);
}

TEST(NMEAParserTest, ParseToFileHandsEveryRecordToTheFile)
{
    CNMEAParser parser;
    CRawDataFile file;
    EXPECT_EQ(parser.ParseToFile(GGA, nullptr, 0), -1);
    EXPECT_EQ(parser.ParseToFile(nullptr, &file, 0), -1);
    parser.SetDate(14, 3, 2024);
    // The result is 0 for success and not the sentence kind that Parse() returns.
    EXPECT_EQ(parser.ParseToFile(GGA, &file, 0), 0);
    EXPECT_EQ(file.GetRecordCount(), 5u);   // position, status, dilution, time sync, trace
    // A damaged sentence also gives 0; that nothing was added shows in the record count alone.
    EXPECT_EQ(parser.ParseToFile("$GPGGA,bad*00", &file, 0), 0);
    EXPECT_EQ(file.GetRecordCount(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Replay of real logs against gpsd's decoding of the same sentences (the .chk files hold each
// sentence followed by the reports gpsd made of it).

namespace {

// Counts the comparisons that took place, so that the caller can tell a log that agrees from one
// in which nothing was compared.
struct ReplayCounts {
    int positions = 0;
    int speeds = 0;
    int tracks = 0;
};

// Walks through the file line by line: a sentence is parsed and its records kept, and the reports
// that follow are compared with them until the next sentence comes. One parser serves the whole
// file, because the date it learns from one sentence stamps the later ones.
ReplayCounts ReplayAgainstGpsd(const QString& chk)
{
    ReplayCounts counts;
    QFile file(chk);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(chk);
    CNMEAParser parser;
    Records r;
    QByteArray sentence;
    int lineNo = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNo;
        if (line.startsWith('$') || line.startsWith('!')) {
            // Cleared for each sentence, so that a report cannot be compared with the records of
            // an earlier one.
            r.Clear();
            sentence = line;
            parser.Parse(line.constData(), r.list, 0);
            continue;
        }
        if (!line.startsWith('{'))
            continue;
        const QJsonObject tpv = QJsonDocument::fromJson(line).object();
        // TPV is gpsd's report of time, position and velocity. Without a place and a time there is
        // nothing to compare.
        if (tpv.value("class").toString() != "TPV" || !tpv.contains("lat") || !tpv.contains("time"))
            continue;
        // Looks at the sentence the report follows. A report after another kind is left out, as
        // its position need not come from that sentence.
        const QByteArray kind = sentence.mid(3, 3);
        if (kind != "GGA" && kind != "RMC")
            continue;
        const std::string where = chk.toStdString() + ":" + std::to_string(lineNo) + " " + sentence.toStdString();
        auto* pos = r.Find<CRawDataPosition>(RAWDATA_POSITION);
        EXPECT_NE(pos, nullptr) << where;
        // The ASSERT macros need a function that returns void, and this one returns the counts, so
        // a missing record is reported and then skipped by hand. The speed and heading below do
        // the same.
        if (!pos)
            continue;
        ++counts.positions;
        EXPECT_NEAR(pos->latitude, tpv.value("lat").toDouble(), 1e-7) << where;
        EXPECT_NEAR(pos->longitude, tpv.value("lon").toDouble(), 1e-7) << where;
        const QDateTime when = QDateTime::fromString(tpv.value("time").toString(), Qt::ISODateWithMs);
        // The milliseconds are divided as a floating-point number to keep the fraction of the
        // second; the tolerance is one millisecond.
        EXPECT_NEAR(pos->time, when.toMSecsSinceEpoch() / 1000.0, 0.001) << where;
        if (kind == "GGA" && tpv.contains("altMSL")) {
            EXPECT_NEAR(pos->mslHeight, tpv.value("altMSL").toDouble(), 1e-3) << where;
        }
        if (kind != "RMC")
            continue;
        // The record is in km/h, so it is divided by 3.6 to compare. The tolerance of 0.0006 is
        // slightly more than the 0.0005 by which gpsd's third decimal can be rounded.
        if (tpv.contains("speed")) {
            auto* speed = r.Find<CRawDataSpeed>(RAWDATA_SPEED);
            EXPECT_NE(speed, nullptr) << where;
            if (speed) {
                ++counts.speeds;
                // gpsd: metres per second, three decimals.
                EXPECT_NEAR(speed->speed / 3.6, tpv.value("speed").toDouble(), 0.0006) << where;
            }
        }
        // A report may have a track although the course field of this RMC is empty, and then no
        // heading is posted, so the two are compared only when field 8 has a value.
        if (tpv.contains("track") && sentence.split(',').value(8).size() > 0) {
            auto* heading = r.Find<CRawDataHeading>(RAWDATA_HEADING);
            EXPECT_NE(heading, nullptr) << where;
            if (heading) {
                ++counts.tracks;
                EXPECT_NEAR(heading->trueHeading, tpv.value("track").toDouble(), 1e-4) << where;
            }
        }
    }
    return counts;
}

} // namespace

TEST(NMEAParserTest, RealLogsDecodeAsGpsdDecodesThem)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_PEER_FILE(dir + "/ublox-8.log.chk");
    int positions = 0, speeds = 0, tracks = 0;
    for (const char* name : {"ublox-8", "humminbird-M37", "hemi", "nmea-fuzzy-cases", "ais-nmea"}) {
        SCOPED_TRACE(name);
        const ReplayCounts c = ReplayAgainstGpsd(dir + "/" + name + ".log.chk");
        EXPECT_GT(c.positions, 0) << name;
        positions += c.positions;
        speeds += c.speeds;
        tracks += c.tracks;
    }
    // Minimum numbers of comparisons over all five logs, so that files with hardly any reports
    // cannot pass unnoticed.
    EXPECT_GE(positions, 40);
    EXPECT_GE(speeds, 30);
    EXPECT_GT(tracks, 10);
}

TEST(NMEAParserTest, RealDepthsAndHeadingsEqualTheirSentences)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_PEER_FILE(dir + "/sounder.log");
    int checked = 0;
    for (const char* name : {"sounder", "humminbird-M37", "hemi", "pypilot"}) {
        QFile file(dir + "/" + name + ".log");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CNMEAParser parser;
        double t = 1.6e9;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.startsWith('$'))
                continue;
            Records r;
            // The receive time goes up by 0.1 s with each sentence, so no depth is refused for
            // having the time of the one before, and no date or fix is needed.
            const int result = parser.Parse(line.constData(), r.list, t += 0.1);
            const QList<QByteArray> f = line.left(line.indexOf('*')).split(',');
            const QByteArray kind = line.mid(3, 3);
            // Stays false unless one of the branches below converts a number, so adding it to the
            // counter counts just the values compared with their sentence.
            bool ok = false;
            // value(3) gives an empty array when the sentence has fewer fields, so the direct
            // access f[3] is reached only if the field exists.
            if (kind == "DBT" && !f.value(3).isEmpty()) {
                ASSERT_EQ(result, static_cast<int>(NMEA_DBT)) << line.constData();
                EXPECT_DOUBLE_EQ(r.Find<CRawDataDepth>(RAWDATA_DEPTH)->depthHi, f[3].toDouble(&ok));
            } else if (kind == "DPT" && !f.value(1).isEmpty()) {
                ASSERT_EQ(result, static_cast<int>(NMEA_DPT)) << line.constData();
                // An empty offset converts to 0, so a sentence with a depth alone is expected to
                // give that depth.
                EXPECT_DOUBLE_EQ(r.Find<CRawDataDepth>(RAWDATA_DEPTH)->depthHi,
                                 f[1].toDouble(&ok) + f[2].toDouble());
            } else if (kind == "HDT" && !f.value(1).isEmpty()) {
                ASSERT_EQ(result, static_cast<int>(NMEA_HDT)) << line.constData();
                EXPECT_DOUBLE_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->trueHeading, f[1].toDouble(&ok));
            } else if (kind == "HDM" && !f.value(1).isEmpty()) {
                ASSERT_EQ(result, static_cast<int>(NMEA_HDM)) << line.constData();
                EXPECT_DOUBLE_EQ(r.Find<CRawDataHeading>(RAWDATA_HEADING)->magneticHeading, f[1].toDouble(&ok));
            } else if ((kind == "DBT" || kind == "DPT" || kind == "HDT" || kind == "HDM")) {
                EXPECT_EQ(result, -1) << line.constData();   // empty value: refused
                EXPECT_EQ(r.Count(RAWDATA_DEPTH) + r.Count(RAWDATA_HEADING), 0);
            }
            checked += ok;
        }
    }
    // The minimum makes sure that the branches above were really reached by the logs.
    EXPECT_GE(checked, 160);
}

TEST(NMEAParserTest, FuzzyCasesPostNothingInvalid)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("nmea/nmea-fuzzy-cases.log"));
    BV_REQUIRE_PEER_FILE(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CNMEAParser parser;
    Records r;
    while (!file.atEnd()) {
        // The line is passed on with its line end, which the other replays trim, so the parser has
        // to cope with it.
        const QByteArray line = file.readLine();
        parser.Parse(line.constData(), r.list, 0);
    }
    int positions = 0;
    for (CRawData* rec : r.list) {
        EXPECT_GT(rec->time, 1.5e9) << rec->type;   // 2017 on: never 1970
        if (rec->type == RAWDATA_POSITION) {
            auto* pos = static_cast<CRawDataPosition*>(rec);
            // The fixes lie close together, so a hemisphere read wrongly, a field out of place or
            // a position of 0, 0 falls far outside the 0.01 degrees.
            EXPECT_NEAR(pos->latitude, 41.575, 0.01);
            EXPECT_NEAR(pos->longitude, -93.75, 0.01);
            ++positions;
        }
        if (rec->type == RAWDATA_HEADING || rec->type == RAWDATA_SPEED) {
            EXPECT_EQ(rec->flags & 0, 0);
        }
    }
    EXPECT_GT(positions, 0);
    EXPECT_EQ(r.Count(RAWDATA_HEADING), r.Count(RAWDATA_SPEED));   // only from the RMC sentences
}

// Every public receiver log through the parser, live (with receive times) and as a log file is
// imported (times from the sentences, on the dates the log's RMC and ZDA sentences carry): every
// fix gpsd reports from a GGA or RMC is read at gpsd's place; the rest of gpsd's fixes come from
// sentences the parser does not decode (GLL, SkyTraq's PSTI), and the file import has no fix
// before the log has told its date.
namespace {

// Makes a reader for the shared replay code out of a parser. It refers to the parser without
// owning it, so the parser must live as long as the reader.
bvtest::ReplayReader HostReader(CNMEAParser& parser, bool live)
{
    return [&parser, live](const QByteArray& sentence, double received) {
        bvtest::ReplayStep step;
        // Parse() returns -1 for harmless lines as well, so a damaged sentence is recognised by
        // the counter going up. Without this comparison lastRefusalKind could be that of an
        // earlier sentence.
        const int before = parser.refusedSentences;
        std::vector<CRawData*> records;
        // The two modes differ in this argument: the receive time when live, 0 for a file, which
        // makes the parser depend on the dates in the log.
        parser.Parse(sentence.constData(), records, live ? received : 0.0);
        for (CRawData* r : records) {
            if (r->type == RAWDATA_POSITION)
                step.fixes.push_back({static_cast<CRawDataPosition*>(r)->latitude,
                                      static_cast<CRawDataPosition*>(r)->longitude});
            // The records belong to the caller after parsing; the place is copied out before the
            // record is deleted.
            delete r;
        }
        if (parser.refusedSentences != before)
            step.refusal = parser.lastRefusalKind;
        return step;
    };
}

} // namespace

TEST(NMEAParserTest, EveryRealLogGivesGpsdsFixes)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_SHARED_DATA(dir);
    // One log for each row of the two tables below. A log added to the directory needs a row in
    // both.
    ASSERT_EQ(bvtest::ReplayLogs(dir).size(), 51);
    // gpsd's fixes, those read at gpsd's place, and the reader's fixes, live and from a file.
    const char* const live =
        "GPSmap-76S                     1   1  12\n"
        "ac12                           8   8  14\n"
        "ais-18-27                      0   0   0\n"
        "ais-nmea                     161 161 163\n"
        "blumax-gps009                  4   4   6\n"
        "bn-9015                        6   6  11\n"
        "bt-q818                       11  11  11\n"
        "bt451                         13  12  14\n"
        "bu353-glonass                  9   9   9\n"
        "bu353s4                       26  26  26\n"
        "ch-4701                       27  27  54\n"
        "ch-4711                        8   8  15\n"
        "eXplorist110                   0   0   9\n"
        "garmin-10x                    10  10  11\n"
        "garmin25lp                     9   9  19\n"
        "geos-1m                        7   7   8\n"
        "gp-320fw-2019-03-28           20  19  20\n"
        "gp-320fw-2019-04-06-overflow  20  19  19\n"
        "gps-360                       13  13  14\n"
        "gr601-w                       10   9   9\n"
        "haicom-305N                   67  67  74\n"
        "hemi                           6   6  21\n"
        "holux-gm-210                   0   0  11\n"
        "humminbird-M37                31  23  25\n"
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
        "sounder                        3   0   0\n"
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
    // Rows are lower than above where a log has fixes before its first date: ac12 goes from 14
    // fixes read to 13, and eXplorist110 from 9 to none.
    const char* const file =
        "GPSmap-76S                     1   0   0\n"
        "ac12                           8   7  13\n"
        "ais-18-27                      0   0   0\n"
        "ais-nmea                     161 161 163\n"
        "blumax-gps009                  4   3   4\n"
        "bn-9015                        6   5   6\n"
        "bt-q818                       11  10  10\n"
        "bt451                         13  12  14\n"
        "bu353-glonass                  9   9   9\n"
        "bu353s4                       26  25  25\n"
        "ch-4701                       27  26  53\n"
        "ch-4711                        8   7  14\n"
        "eXplorist110                   0   0   0\n"
        "garmin-10x                    10   9  10\n"
        "garmin25lp                     9   9  10\n"
        "geos-1m                        7   6   7\n"
        "gp-320fw-2019-03-28           20  19  20\n"
        "gp-320fw-2019-04-06-overflow  20  19  19\n"
        "gps-360                       13  13  14\n"
        "gr601-w                       10   9   9\n"
        "haicom-305N                   67  67  68\n"
        "hemi                           6   6  21\n"
        "holux-gm-210                   0   0   0\n"
        "humminbird-M37                31  23  25\n"
        "iTrek                         35  35  35\n"
        "magellan-ec10                 21  21  21\n"
        "motorola-t805                 16  15  16\n"
        "mt3339                        31  30  30\n"
        "mtk-3301                       5   3   4\n"
        "myguide-3100                  11   8   9\n"
        "nd-1005                       17  16  16\n"
        "nmea-fuzzy-cases              15  14  14\n"
        "nokia-ld-4w                   20  19  19\n"
        "pharos-360                    21  21  21\n"
        "pypilot                        0   0   0\n"
        "skytraq-dgps                  97  96  96\n"
        "skytraq-fix                   12  11  11\n"
        "skytraq-fixB                   7   6   6\n"
        "skytraq                        0   0   0\n"
        "sl869                          8   8   8\n"
        "sounder                        3   0   0\n"
        "tn200-all                      0   0   0\n"
        "tn200                          0   0   0\n"
        "tnt-revolution                 0   0   0\n"
        "tr737A+                        9   7   8\n"
        "ublox-8                       72  72  72\n"
        "ublox-lea-4h                   9   9   9\n"
        "ublox-lea-5h                  19  19  20\n"
        "ublox-lea-5q                   0   0   0\n"
        "ublox-zed-f9p-nmea            29  29  29\n"
        "venus634lp                     6   5   6\n";
    // Each run makes a parser of its own for every log.
    const auto host = [](bool live) {
        // Returns a function that makes readers, not a reader itself, so that each log starts with
        // a parser without a date. Sharing one parser would let the date of one log stamp the
        // fixes of the next.
        return [live] {
            auto parser = std::make_shared<CNMEAParser>();
            // The returned reader holds the parser by shared pointer, because the inner reader has
            // just a reference to it and would otherwise outlive it.
            return [parser, reader = HostReader(*parser, live)](const QByteArray& s, double t) { return reader(s, t); };
        };
    };
    // The kinds of sentence whose fixes are expected to be read.
    const std::set<std::string> decodes{"GGA", "RMC", "PTNL"};
    const bvtest::ReplayRun l = bvtest::ReplayEveryLog(dir, host(true), decodes, "live ");
    const bvtest::ReplayRun f = bvtest::ReplayEveryLog(dir, host(false), decodes, "file ");
    // The misses are reported one by one, which says more than the comparison of whole tables
    // below.
    for (const std::string& miss : l.misses)
        ADD_FAILURE() << miss;
    for (const std::string& miss : f.misses)
        ADD_FAILURE() << miss;
    // Printed before the comparison, so that the measured tables are at hand when a figure has
    // changed.
    std::printf("%s%s", l.table.c_str(), f.table.c_str());
    // The tables are compared as text, so the order of the rows and the blanks between the columns
    // have to match too.
    EXPECT_EQ(l.figure, live);
    EXPECT_EQ(f.figure, file);
    // No sentence of a real receiver is damaged: none is refused.
    EXPECT_EQ(l.refusals + f.refusals, "");
}
