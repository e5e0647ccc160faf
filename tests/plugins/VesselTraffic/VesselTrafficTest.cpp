// The AIS receiver plug-in: its sentence decoder against gpsd's decoding of two public AIS logs
// and against gpsdecode, fragment joining and the bad-input rules, then the real plug-in fed
// over a loopback TCP link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unistd.h>

#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "VesselTraffic/AisDecoder.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataAis.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// What gpsd and we both say about one report, in gpsd's integer units.
struct Report {
    // Classes A messages 1, 2 and 3 are all stored as type 1, because our records have a single
    // kind for them.
    int type = 0;   // 1 class A position, 4 base, 5 static, 18 class B position, 24 static B (both parts)
    long long mmsi = 0;
    long long lon = 0, lat = 0;   // 1/600000 degree
    long long speed = 0, course = 0;   // tenths
    // Fields a message type does not carry keep these defaults on both sides. A class B position,
    // for example, has status -1 in the expected and in our report, so the two still compare
    // equal.
    int status = -1;
    QString callSign, name, destination;
    int shipType = -1, bow = -1, stern = -1, port = -1, starboard = -1;

    auto Key() const
    {
        // Both the comparison and the tests rest on this list: a field added to Report is ignored
        // until it is added here too. The tuple holds references, so it must not outlive the
        // report.
        return std::tie(type, mmsi, lon, lat, speed, course, status, callSign, name, destination, shipType, bow, stern,
                        port, starboard);
    }
    bool operator==(const Report& o) const { return Key() == o.Key(); }
};

std::ostream& operator<<(std::ostream& out, const Report& r)
{
    // GoogleTest finds this operator through the type's namespace and uses it to print both
    // reports when a comparison fails.
    return out << "type " << r.type << " mmsi " << r.mmsi << " lon " << r.lon << " lat " << r.lat << " speed "
               << r.speed << " course " << r.course << " status " << r.status << " call '"
               << r.callSign.toStdString() << "' name '" << r.name.toStdString() << "' dest '"
               << r.destination.toStdString() << "' shiptype " << r.shipType << " dims " << r.bow << "/" << r.stern
               << "/" << r.port << "/" << r.starboard;
}

// gpsd drops the fill characters and the blanks at the end of a text.
QString Trimmed(QString text)
{
    // Only the end is stripped, in whatever mix the two characters come: "SEA A @@" becomes "SEA
    // A", with the inner blank kept.
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('@')))
        text.chop(1);
    return text;
}

long long Units(double degrees)
{
    // Rounding, not truncation, because a degree value held as a double may lie a hair below its
    // whole unit. For example -3.3375 degrees gives -2002500.
    return std::llround(degrees * 600000.0);
}

// gpsd's expected output: AIS lines of the types the receiver decodes, in order.
std::vector<Report> ExpectedReports(const QString& chk)
{
    std::vector<Report> out;
    QFile file(chk);
    // An unreadable file gives an empty list, the same as a file without matching reports, so a
    // caller has to check for empty itself.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        // A line that is not valid JSON yields an empty object. Its class is then an empty text
        // and the next test skips it.
        const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
        if (o.value("class").toString() != QLatin1String("AIS"))
            continue;
        const int type = o.value("type").toInt();
        Report r;
        r.mmsi = o.value("mmsi").toInteger();
        if (type >= 1 && type <= 3) {
            r.type = 1;
            r.status = o.value("status").toInt();
        } else if (type == 18) {
            r.type = 18;
        } else if (type == 4) {
            r.type = 4;
        } else if (type == 5 || type == 24) {
            r.type = type;
        } else {
            continue;   // types the receiver does not decode (8, 27, ...)
        }
        // Types without a decoder have already left the loop, so "up to 4" means exactly 1 to 4
        // here. The base station gets a position but no speed or course.
        if (type <= 4 || type == 18) {
            r.lon = o.value("lon").toInteger();
            r.lat = o.value("lat").toInteger();
        }
        if (type <= 3 || type == 18) {
            r.speed = o.value("speed").toInteger();
            r.course = o.value("course").toInteger();
        }
        if (type == 5 || type == 24) {
            r.callSign = o.value("callsign").toString();
            r.name = o.value("shipname").toString();
            r.shipType = o.value("shiptype").toInt();
            r.bow = o.value("to_bow").toInt();
            r.stern = o.value("to_stern").toInt();
            r.port = o.value("to_port").toInt();
            r.starboard = o.value("to_starboard").toInt();
        }
        if (type == 5)
            r.destination = o.value("destination").toString();
        out.push_back(r);
    }
    return out;
}

// Our records in the same terms; a type 24 part B becomes one report with the name of the
// station's last part A, as gpsd merges them. The records may be owned or not.
template <typename Records>
std::vector<Report> OurReports(const Records& records)
{
    std::vector<Report> out;
    // Filled by part A records and read by part B ones, so the order of the records matters. A
    // part B whose station has sent no part A gets an empty name.
    std::map<long long, QString> names;
    for (const auto& rec : records) {
        Report r;
        r.mmsi = rec->mmsi;
        switch (rec->flags) {
        case AIS_REPORT_POSITION_A:
            r.type = 1;
            r.status = rec->navStatus;
            // Class A sets its type and status, then shares the position code of class B. The test
            // on flags below keeps its type 1 from being overwritten with 18.
            [[fallthrough]];
        case AIS_REPORT_POSITION_B:
            if (rec->flags == AIS_REPORT_POSITION_B)
                r.type = 18;
            r.lon = Units(rec->longitude);
            r.lat = Units(rec->latitude);
            // Scaled to tenths and rounded, so 12.3 compares as 123 whatever small error the
            // double carries.
            r.speed = std::llround(rec->sog * 10.0);
            r.course = std::llround(rec->cog * 10.0);
            break;
        case AIS_REPORT_BASE_STATION:
            r.type = 4;
            r.lon = Units(rec->longitude);
            r.lat = Units(rec->latitude);
            break;
        case AIS_REPORT_STATIC_VOYAGE:
        case AIS_REPORT_STATIC_B:
            r.type = rec->flags == AIS_REPORT_STATIC_VOYAGE ? 5 : 24;
            r.callSign = Trimmed(rec->callSign);
            r.name = rec->flags == AIS_REPORT_STATIC_VOYAGE ? Trimmed(rec->shipName)
                                                             : names[rec->mmsi];
            // The expected side fills the destination for type 5 only, so this also checks that a
            // static B record carries none.
            r.destination = Trimmed(rec->destination);
            r.shipType = rec->shipType;
            r.bow = static_cast<int>(rec->toBow);
            r.stern = static_cast<int>(rec->toStern);
            r.port = static_cast<int>(rec->toPort);
            r.starboard = static_cast<int>(rec->toStarboard);
            break;
        case AIS_REPORT_STATIC_A:
            // Part A adds no report of its own; it only replaces the name remembered for this
            // MMSI.
            names[rec->mmsi] = Trimmed(rec->shipName);
            continue;
        default:
            // A non-fatal failure, since the fatal assertions need a function that returns
            // nothing. The record is left out and the loop goes on.
            ADD_FAILURE() << "unexpected report kind " << rec->flags;
            continue;
        }
        out.push_back(r);
    }
    return out;
}

// gpsd's test output repeats some reports on the next line; one of each run is compared.
std::vector<Report> WithoutRepeats(const std::vector<Report>& in)
{
    // Only neighbours are compared, so A A B A becomes A B A. Both sides go through this before
    // they are matched, or a repeat on one side alone would shift all later reports.
    std::vector<Report> out;
    for (const Report& r : in)
        if (out.empty() || !(out.back() == r))
            out.push_back(r);
    return out;
}

// A decoder with a simulated clock and a list that owns what it delivers. Tests can age fragments
// by passing a time step instead of waiting.
struct Decoded {
    CAisDecoder decoder;
    std::vector<std::unique_ptr<CRawDataAis>> records;
    double now = 1000.0;
    Decoded()
    {
        // The sink takes ownership of each raw pointer. It captures this, so a Decoded object must
        // stay where it was built and not be moved.
        decoder.sink = [this](CRawDataAis* r) { records.emplace_back(r); };
    }
    void Line(const std::string& line, double seconds = 0.1)
    {
        // The clock moves before the line is handled, so the first line arrives at 1000.1 by
        // default and the given step is the gap since the previous line.
        now += seconds;
        decoder.HandleLine(line, now, 1.7e9, 1700000000u);
    }
};

std::string WithChecksum(std::string body)
{
    // The NMEA checksum is the exclusive-or of the characters between the leading "!" and the "*".
    // The loop therefore starts at index 1, and the body must be passed without its "*".
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

// Appends an unsigned field to a bit string.
void Put(std::string& bits, unsigned long long value, int width)
{
    // The highest bit goes first, as AIS fields are sent. Put(bits, 5, 4) appends "0101"; bits of
    // the value above the width are dropped.
    for (int i = width - 1; i >= 0; --i)
        bits += ((value >> i) & 1) ? '1' : '0';
}

std::string Armour(std::string bits)
{
    // Fills the last group of six with zeros. The callers here pass 168 bits, which make 28
    // characters exactly, so the fill count of 0 in their sentences is right.
    while (bits.size() % 6)
        bits += '0';
    std::string out;
    for (std::size_t i = 0; i < bits.size(); i += 6) {
        const int v = std::stoi(bits.substr(i, 6), nullptr, 2);
        // The AIS payload alphabet has a gap of eight characters after 'W'. A value of 39 gives
        // code 87, 'W', and 40 jumps to code 96, the backquote.
        out += static_cast<char>(v < 40 ? v + 48 : v + 56);
    }
    return out;
}

} // namespace

TEST(AisDecoderTest, PublicLogsAgreeWithGpsd)
{
    for (const char* name : {"ais-nmea.log", "ais-18-27.log"}) {
        SCOPED_TRACE(name);
        const QString log = bvtest::SharedTestData(QStringLiteral("nmea/") + QLatin1String(name));
        BV_REQUIRE_PEER_FILE(log);
        const std::vector<Report> expected = WithoutRepeats(ExpectedReports(log + QStringLiteral(".chk")));
        // Without this a missing or empty .chk file would leave nothing to compare with.
        ASSERT_FALSE(expected.empty());
        Decoded d;
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Every line of the log goes in as it stands, line end included, so the decoder itself has
        // to pass over what it cannot use.
        while (!file.atEnd())
            d.Line(file.readLine().toStdString());
        const std::vector<Report> ours = WithoutRepeats(OurReports(d.records));
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(ours.size(), expected.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], expected[i]) << "report " << i;
        for (const auto& r : d.records) {
            EXPECT_EQ(r->type, RAWDATA_AIS);
            EXPECT_EQ(r->received, 1700000000);
        }
    }
}

TEST(AisDecoderTest, BaseStationReportAgreesWithGpsdecode)
{
    BV_REQUIRE_PEER("gpsdecode");
    // A base station at 54°10.5' S, 3°20.25' W: negative two's-complement positions.
    const long long lon = -(3 * 600000LL + 20.25 * 10000), lat = -(54 * 600000LL + 10.5 * 10000);
    // The fields of message 4 in order: type, repeat, MMSI, year, month, day, hour, minute,
    // second, accuracy, longitude, latitude, fix type, spare, RAIM and radio state. Their widths
    // add up to 168 bits.
    std::string bits;
    Put(bits, 4, 6);
    Put(bits, 0, 2);
    Put(bits, 2320717, 30);
    Put(bits, 2024, 14);
    Put(bits, 5, 4);
    Put(bits, 17, 5);
    Put(bits, 13, 5);
    Put(bits, 42, 6);
    Put(bits, 7, 6);
    Put(bits, 1, 1);
    // The mask cuts the negative number to the width of its field in two's complement. Longitude
    // -2002500 becomes 266432956 in 28 bits, and latitude -32505000 becomes 101712728 in 27 bits.
    Put(bits, static_cast<unsigned long long>(lon) & 0xFFFFFFF, 28);
    Put(bits, static_cast<unsigned long long>(lat) & 0x7FFFFFF, 27);
    Put(bits, 1, 4);
    Put(bits, 0, 10);
    Put(bits, 0, 1);
    Put(bits, 0, 19);
    const std::string sentence = WithChecksum("!AIVDM,1,1,,A," + Armour(bits) + ",0");
    int exitCode = -1;
    // The -j option asks for JSON and -u for unscaled values, so the positions come back as whole
    // units that can be compared exactly.
    const QByteArray json = bvtest::RunProgram(QStringLiteral("gpsdecode"), {QStringLiteral("-j"), QStringLiteral("-u")},
                                               QByteArray::fromStdString(sentence + "\r\n"), &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.trimmed()).object();
    ASSERT_EQ(o.value("type").toInt(), 4) << json.constData();
    ASSERT_FALSE(o.value("scaled").toBool());   // positions in 1/600000 degree

    Decoded d;
    d.Line(sentence);
    ASSERT_EQ(d.records.size(), 1u);
    const CRawDataAis& r = *d.records[0];
    EXPECT_EQ(r.flags, AIS_REPORT_BASE_STATION);
    EXPECT_EQ(r.aisClass, 0);
    EXPECT_EQ(r.mmsi, o.value("mmsi").toInteger());
    // Compared with what gpsdecode made of the same sentence, not with the numbers packed above.
    // The sign checks that follow do not depend on its answer.
    EXPECT_EQ(Units(r.longitude), o.value("lon").toInteger());
    EXPECT_EQ(Units(r.latitude), o.value("lat").toInteger());
    EXPECT_LT(r.longitude, 0.0);
    EXPECT_LT(r.latitude, 0.0);
}

TEST(AisDecoderTest, SentenceRules)
{
    const std::string good = "!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*29";
    std::string badSum = good;
    // Index 20 is the seventh payload character, a 'P' that becomes 'A'. The form stays valid and
    // only the checksum no longer fits, which is why the same line gives a record with the test
    // off.
    badSum[20] = badSum[20] == 'A' ? 'B' : 'A';
    // Drops the last three characters, "*29", so the sentence has no checksum at all.
    const std::string unchecked = good.substr(0, good.size() - 3);
    const std::string vdo = WithChecksum("!AIVDO,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0");
    const std::string type8 = "!AIVDM,1,1,,A,85NoHR1KfI99t:BHBI3sWpAoS7VHRblW8McQtR3lsFR,0*5A";
    // Rows built with WithChecksum carry a correct sum, so a count of 0 there must come from the
    // rule in the row's name. The two malformed rows without a sum switch the checksum test off
    // for the same reason.
    const struct {
        const char* what;
        std::string line;
        bool checkCrc;
        std::size_t records;
    } cases[] = {
        {"good", good, true, 1},
        {"wrong checksum", badSum, true, 0},
        {"wrong checksum, tests off", badSum, false, 1},
        {"no checksum", unchecked, true, 1},
        {"own vessel", vdo, true, 0},
        {"message 8", type8, true, 0},
        {"too short", "!AIV", false, 0},
        {"too few fields", "!AIVDM,1,1,,B,13aDp<PP000IwSlN", false, 0},
        {"fragment 0", WithChecksum("!AIVDM,1,0,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 0},
        {"id 10", WithChecksum("!AIVDM,1,1,10,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 0},
        {"short payload", WithChecksum("!AIVDM,1,1,,B,13aDp<,0"), true, 0},
        {"MMSI 0", WithChecksum("!AIVDM,1,1,,B,1000000000000000000000000000,0"), true, 0},
        // Fragment fields are read whole: none is the number at its start or its low byte.
        {"count 1x", WithChecksum("!AIVDM,1x,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 0},
        {"number 1.0", WithChecksum("!AIVDM,1,1.0,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 0},
        {"count 257", WithChecksum("!AIVDM,257,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 0},
        {"id 3 with text", WithChecksum("!AIVDM,1,1,3a,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 0},
        {"id 3", WithChecksum("!AIVDM,1,1,3,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0"), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new decoder for each row, so that no fragment held from one sentence can affect the
        // next.
        Decoded d;
        d.decoder.checkCrc = c.checkCrc;
        d.Line(c.line);
        EXPECT_EQ(d.records.size(), c.records);
    }
    Decoded d;
    d.Line(good);
    ASSERT_EQ(d.records.size(), 1u);
    // The MMSI is the 30 bits from bit 8 on. In "13aDp<P" they are the low four bits of '3', the
    // four whole characters "aDp<" and the top two bits of 'P', which gives 244660274.
    EXPECT_EQ(d.records[0]->mmsi, 244660274);
}

TEST(AisDecoderTest, FragmentsJoinInAnyOrderButNeverWithStaleLeftovers)
{
    // Both sentences carry message number 9 and a count of 2, by which the decoder can tell that
    // they belong together. The second field is the position of each part.
    const std::string part1 = "!AIVDM,2,1,9,B,55R3Vn82=ILTQ3KKS>1<D60Dq@E918U<F222221J1`?164vc03S1CCAD,0*2A";
    const std::string part2 = "!AIVDM,2,2,9,B,`88888888888880,2*76";
    {
        Decoded d;
        // The second part comes first: it must be held without giving a record, and then complete
        // the message when part 1 arrives.
        d.Line(part2);
        EXPECT_TRUE(d.records.empty());
        d.Line(part1);
        ASSERT_EQ(d.records.size(), 1u);
        // Texts keep their trailing blanks.
        EXPECT_EQ(d.records[0]->shipName, QStringLiteral("SEA ENTERPRISE").leftJustified(20));
        EXPECT_EQ(d.records[0]->destination, QStringLiteral("LEMMER").leftJustified(20));
        // A call sign has seven characters, so this one keeps one trailing blank. Names and
        // destinations have twenty.
        EXPECT_EQ(d.records[0]->callSign, QStringLiteral("HP6683 "));
        // Joining must take both parts out of the store, or they could join again with a later
        // message.
        EXPECT_TRUE(d.decoder.Fragments().empty());
    }
    {
        // A part 2 left over from a message whose part 1 was lost must not complete a later one.
        Decoded d;
        d.Line(part2);
        // One second past the lifetime, so the held part 2 is too old to be used. Part 1 is kept
        // in its place, and the fresh part 2 sent 0.1 seconds later completes it.
        d.Line(part1, CAisDecoder::kFragmentLifetime + 1.0);
        EXPECT_TRUE(d.records.empty());
        d.Line(part2);
        EXPECT_EQ(d.records.size(), 1u);
    }
    {
        // Within the window the newest fragment of a number wins; the older one waits until the
        // window has passed.
        Decoded d;
        d.Line(part1);
        d.Line(part1);
        d.Line(part2);
        EXPECT_EQ(d.records.size(), 1u);
        // Two copies of part 1 were held and one was used, so one is left over.
        EXPECT_EQ(d.decoder.Fragments().size(), 1u);
        // The leftover part 1 has expired by now and gives no second record. It is dropped, and
        // the store holds only the part 2 just sent.
        d.Line(part2, CAisDecoder::kFragmentLifetime + 1.0);
        EXPECT_EQ(d.records.size(), 1u);
        EXPECT_EQ(d.decoder.Fragments().size(), 1u);   // only the new leftover
    }
}

TEST(AisDecoderTest, TextEndsAtItsFirstFillCharacter)
{
    // A type 24 part A whose name is "ELBE", a fill character, then stray letters.
    std::string bits;
    Put(bits, 24, 6);
    Put(bits, 0, 2);
    Put(bits, 211000002, 30);
    // Part number 0 marks part A, the one that carries the name.
    Put(bits, 0, 2);
    for (char c : std::string("ELBE@XYZ@@@@@@@@@@@@"))
        Put(bits, c == '@' ? 0 : static_cast<unsigned>(c - 64), 6);
    // Eight spare bits bring the message to 168: 6 + 2 + 30 + 2 + 120 + 8.
    Put(bits, 0, 8);
    Decoded d;
    d.Line(WithChecksum("!AIVDM,1,1,,A," + Armour(bits) + ",0"));
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0]->flags, AIS_REPORT_STATIC_A);
    EXPECT_EQ(d.records[0]->shipName, QStringLiteral("ELBE"));
    // A name of fill characters only is empty: the chart shows such a station as unnamed.
    std::string empty = bits.substr(0, 40) + std::string(120, '0') + std::string(8, '0');
    // The first 40 bits, from the type to the part number, are kept, so only the name differs from
    // the sentence before.
    d.Line(WithChecksum("!AIVDM,1,1,,A," + Armour(empty) + ",0"));
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_TRUE(d.records[1]->shipName.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The real plug-in on a loopback TCP link

TEST(VesselTrafficPluginTest, LogOverLoopbackTcpMatchesGpsd)
{
    const QString log = bvtest::SharedTestData(QStringLiteral("nmea/ais-nmea.log"));
    BV_REQUIRE_PEER_FILE(log);
    // The host's first trace entry sets up the trace that plug-ins write into.
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
    const QString root = bvtest::NewTempFolder(QStringLiteral("aisroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    // The plug-in is copied into a new root of its own, so the manager works with this folder and
    // not with an installed one.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_VESSELTRAFFIC_SO), root + QStringLiteral("/Plugins/VesselTraffic.so")));
    bvplatform::SetProgramRootOverride(root);
    CPluginManager manager;
    // Declared after the manager and therefore destroyed before it, also when a fatal assertion
    // leaves the test early.
    std::unique_ptr<CPlugin> plugin(manager.CreatePlugin(QStringLiteral("Bathovista AIS plugin")));
    ASSERT_NE(plugin, nullptr);
    int type = 0;
    plugin->GetType(&type);
    EXPECT_EQ(type, 0x200);
    QString version;
    plugin->GetVersion(&version);
    EXPECT_EQ(version, QStringLiteral("9.4.32.1118"));

    bvtest::CRecordSink sink;
    HWND window = RegisterMessageWindow(&sink);
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    CDeviceConfig config;
    config.id = 6;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    // The server's own port number is used, so the test needs no fixed port to be free.
    // Configuration and parent window are handed over before the start.
    config.socketPortLocal = server.Port();
    config.pluginName = QStringLiteral("Bathovista AIS plugin");
    plugin->PutConfig(&config);
    plugin->PutParent(window);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    // The plug-in is the side that connects; this waits for its connection and returns the socket
    // the log is written to.
    const int client = server.Accept(10000);
    ASSERT_GE(client, 0);
    // With the communications monitor open every line is traced as received.
    QObject monitor;
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Taken before the first byte is sent, so the differences below leave out what was traced
    // during the start.
    const bvtrace::CTraceTally before = bvtrace::TraceTally(QStringLiteral("VesselTraffic.so"));
    ASSERT_TRUE(bvtest::WriteAll(client, bytes));

    const std::vector<Report> expected = WithoutRepeats(ExpectedReports(log + QStringLiteral(".chk")));
    // Waits on the list without repeats, as that is what gets compared. With "at least", surplus
    // reports end the wait too and then fail the size check below instead of running into the time
    // limit.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return WithoutRepeats(OurReports(sink.Of<CRawDataAis>(RAWDATA_AIS))).size() >= expected.size(); }));
    // The whole log at once may outrun the trace's writer: every line is written or counted.
    ASSERT_TRUE(bvtrace::WaitForTraceWriters(10000));
    const bvtrace::CTraceTally after = bvtrace::TraceTally(QStringLiteral("VesselTraffic.so"));
    // At least one entry for each line end in the log; the plug-in may trace other things as well,
    // so the sum can be higher.
    EXPECT_GE((after.written - before.written) + (after.unwritten - before.unwritten), bytes.count('\n'));
    EXPECT_EQ(after.told - before.told, after.unwritten - before.unwritten);
    // A line received once the trace has caught up is traced whole, format characters and all.
    ASSERT_TRUE(bvtest::WriteAll(client, "noise 100%d%%s\r\n"));
    EXPECT_TRUE(bvtest::PumpUntil([&] {
        // Looks only for the start of the text. If the format characters were altered the wait
        // would still end, and the search for the full text below would show the fault.
        return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("VesselTraffic.so")), QStringLiteral("noise 100")) >= 0;
    }, 5000));
    plugin->StopPlugin();
    UnregisterMessageWindow(monitorWindow);
    ::close(client);
    const QStringList trace = bvtest::TraceLines(QStringLiteral("VesselTraffic.so"));
    const int at = bvtest::FindTrace(trace, QStringLiteral("noise 100%d%%s"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(trace[at].contains(QStringLiteral("|64|"))) << trace[at].toStdString();
    // The line must end the entry, so its carriage return and line feed may not be traced with it.
    EXPECT_TRUE(trace[at].endsWith(QStringLiteral(" noise 100%d%%s"))) << trace[at].toStdString();
    // The trace keeps the newest entries: the log's last sentence is there.
    const QByteArray last = bytes.trimmed().split('\n').last().trimmed();
    // The last sentence can be demanded only if no entry went unwritten since the first tally,
    // since it might be one of those.
    if (after.unwritten == before.unwritten) {
        EXPECT_GE(bvtest::FindTrace(trace, QString::fromLatin1(last)), 0) << last.constData();
    }
    // Collected again after the stop, so reports that arrived after the wait ended are compared
    // too.
    const std::vector<Report> ours = WithoutRepeats(OurReports(sink.Of<CRawDataAis>(RAWDATA_AIS)));
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], expected[i]) << "report " << i;
    // Each record must carry the id of the device configuration, set to 6 above.
    for (const CRawDataAis* r : sink.Of<CRawDataAis>(RAWDATA_AIS))
        EXPECT_EQ(r->word, 6u);
}
