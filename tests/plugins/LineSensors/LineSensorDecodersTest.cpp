// The line decoders of the line sensors, one table per plug-in: example lines of each device
// and the lines that must give nothing (or only the trace), with the values read off by hand.
// The XDR decoder is also checked against the public recordings, whose pitch and roll values
// an independent decoder wrote down.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <string>
#include <vector>

#include "framework/linesensor/LineSensorDecoders.h"
#include "support/TestSupport.h"

namespace {

using bvlinesensor::FieldLayout;
using bvlinesensor::Reading;
using bvlinesensor::Record;

Record Make(Record::Kind kind, unsigned flags)
{
    Record r;
    r.kind = kind;
    r.flags = static_cast<std::uint16_t>(flags);
    return r;
}
Record Heading(double magnetic)
{
    Record r = Make(Record::Heading, 2);
    r.magneticHeading = magnetic;
    return r;
}
Record Motion(unsigned flags, double heave, double pitch, double roll)
{
    Record r = Make(Record::Motion, flags);
    r.heave = heave;
    r.pitch = pitch;
    r.roll = roll;
    return r;
}
Record Depth(unsigned flags, double lo, double hi)
{
    Record r = Make(Record::Depth, flags);
    r.depthLo = lo;
    r.depthHi = hi;
    return r;
}
Record Sound(double value)
{
    Record r = Make(Record::Sound, 0);
    r.value = value;
    return r;
}
Record Tide(double value, bool withoutLatency = false)
{
    Record r = Make(Record::Tide, 0);
    r.value = value;
    r.withoutLatency = withoutLatency;
    return r;
}
std::vector<Record> Fix(double n, double e, double h, int quality)
{
    Reading reading;
    bvlinesensor::AppendFix(reading, n, e, h, quality);
    return reading.records;
}

struct Row {
    const char* line;
    std::vector<Record> records;
    bool trace = true;
    std::string traced = "";   // the traced part, when not the whole line
};

void ExpectReading(const Reading& got, const Row& row)
{
    SCOPED_TRACE(row.line);
    EXPECT_EQ(got.trace, row.trace);
    if (got.trace) {
        const std::string_view line(row.line);
        const std::string traced(line.substr(std::min(got.traceBegin, line.size()), got.traceLength));
        EXPECT_EQ(traced, row.traced.empty() ? std::string(row.line) : row.traced);
    }
    ASSERT_EQ(got.records.size(), row.records.size());
    for (std::size_t i = 0; i < row.records.size(); ++i) {
        const Record& g = got.records[i];
        const Record& e = row.records[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(g.kind, e.kind);
        EXPECT_EQ(g.flags, e.flags);
        EXPECT_NEAR(g.magneticHeading, e.magneticHeading, 1e-9);
        EXPECT_NEAR(g.heave, e.heave, 1e-9);
        EXPECT_NEAR(g.pitch, e.pitch, 1e-9);
        EXPECT_NEAR(g.roll, e.roll, 1e-9);
        EXPECT_NEAR(g.depthLo, e.depthLo, 1e-9);
        EXPECT_NEAR(g.depthHi, e.depthHi, 1e-9);
        EXPECT_NEAR(g.value, e.value, 1e-9);
        EXPECT_NEAR(g.northing, e.northing, 1e-9);
        EXPECT_NEAR(g.easting, e.easting, 1e-9);
        EXPECT_NEAR(g.height, e.height, 1e-9);
        EXPECT_EQ(g.fixQuality, e.fixQuality);
        EXPECT_EQ(g.withoutLatency, e.withoutLatency);
    }
}

FieldLayout Field(const char* header, long offset, long length, double scale = 1.0)
{
    return FieldLayout{header, offset, length, scale};
}

} // namespace

TEST(LineSensorDecoders, MotionFieldsCutFromTheLineAsReceived)
{
    const FieldLayout yaw = Field("$HPR", 5, 6);
    const FieldLayout pitch = Field("$HPR", 12, 3, -1.0);
    const FieldLayout none;
    EXPECT_EQ(none.length, 0);
    struct Case {
        FieldLayout y, p, r;
        Row row;
    };
    const std::vector<Case> cases = {
        {yaw, none, none, {"$HPR,123.45,0.5", {Heading(123.45)}}},
        // Minus one as scale turns the sign of pitch; one line gives a heading and a motion.
        {yaw, pitch, none, {"$HPR,123.45,0.5", {Heading(123.45), Motion(2, 0, -0.5, 0)}}},
        // A "%" in the line is a character like any other: the columns do not move.
        {Field("", 2, 4), none, Field("", 7, 4), {"%A12.5 -3.2", {Heading(12.5), Motion(4, 0, 0, -3.2)}}},
        // The header must stand at the start.
        {Field("$X", 2, 2), none, none, {"A$X12", {}}},
        // ABC: offset 1 length 2 is "BC" (no number); offset 2 length 2 needs four characters.
        {Field("", 1, 2), Field("", 2, 2), none, {"ABC", {}}},
        {Field("", 1, 2), none, none, {"A42", {Heading(42)}}},
        // Not configured: only the trace.
        {none, none, none, {"$HPR,123.45,0.5", {}}},
    };
    for (const Case& c : cases)
        ExpectReading(bvlinesensor::DecodeMotionFields(c.row.line, c.y, c.p, c.r), c.row);
}

TEST(LineSensorDecoders, SoundVelocityAndTideFieldsPostNothingUnlessConfiguredAndReadable)
{
    const FieldLayout sv = Field("SV=", 3, 7);
    ExpectReading(bvlinesensor::DecodeVelocityField("SV=1487.32", sv), {"SV=1487.32", {Sound(1487.32)}});
    ExpectReading(bvlinesensor::DecodeVelocityField("SV=  n/a  ", sv), {"SV=  n/a  ", {}});
    ExpectReading(bvlinesensor::DecodeVelocityField("1487.32", FieldLayout()), {"1487.32", {}});
    ExpectReading(bvlinesensor::DecodeTideField("T 123", Field("T", 2, 3, 0.01)), {"T 123", {Tide(1.23)}});
    ExpectReading(bvlinesensor::DecodeTideField("T 123", FieldLayout()), {"T 123", {}});
    ExpectReading(bvlinesensor::DecodeTideField("X 123", Field("T", 2, 3)), {"X 123", {}});
}

TEST(LineSensorDecoders, TransducerValues)
{
    const bvlinesensor::TransducerNames names;
    const std::vector<Row> rows = {
        {"$IIXDR,D,12.5,M,XDHI,D,40.1,M,XDLO*4F", {Depth(3, 40.1, 12.5)}},
        {"$YXXDR,A,1.5,D,PTCH,A,-0.7,D,ROLL", {Motion(6, 0, 1.5, -0.7)}},
        // Feet and fathoms; the unit carries over to the next group.
        {"$IIXDR,D,10,f,XDHI,D,2,,XDLO", {Depth(3, 2 * 0.3048, 3.048)}},
        {"$IIXDR,D,1,F,XDLO", {Depth(1, 1.8288, 0)}},
        // Leading noise is not traced; the trailing partial group is ignored.
        {"noise$YXXDR,A,1.5,D,PTCH,A,9", {Motion(2, 0, 1.5, 0)}, true, "$YXXDR,A,1.5,D,PTCH,A,9"},
        // A bad checksum gives nothing at all, nor does a line without "$".
        {"$IIXDR,D,12.5,M,XDHI*00", {}, false},
        {"IIXDR,D,12.5,M,XDHI", {}, false},
        {"$IIXD", {}, false},
        // Names match whole: PTCHX is not PTCH; an empty measurement is no value.
        {"$YXXDR,A,1.5,D,PTCHX,A,,D,ROLL", {}},
        {"$GPGGA,A,1.5,D,PTCH", {}},
        {"$YXXDR,A,1.5,D", {}},
        // A measurement is read whole: one that is not is left out, the others kept.
        {"$YXXDR,A,1.5x,D,PTCH,A,-0.7,D,ROLL", {Motion(4, 0, 0, -0.7)}},
        {"$IIXDR,D,12.5 m,M,XDHI,D,40.1,M,XDLO", {Depth(1, 40.1, 0)}},
        {"$IIXDR,D,12.5,M,XDHI,D,4e1,M,XDLO", {Depth(2, 0, 12.5)}},
    };
    for (const Row& row : rows)
        ExpectReading(bvlinesensor::DecodeTransducerValues(row.line, names), row);

    // A name set empty looks for no transducer (it does not take every one).
    bvlinesensor::TransducerNames noHigh;
    noHigh.depthHi.clear();
    ExpectReading(bvlinesensor::DecodeTransducerValues("$IIXDR,D,12.5,M,XDHI,D,40.1,M,XDLO", noHigh),
                  {"$IIXDR,D,12.5,M,XDHI,D,40.1,M,XDLO", {Depth(1, 40.1, 0)}});
}

TEST(LineSensorDecoders, TotalStations)
{
    struct Case {
        long protocol;
        Row row;
    };
    const std::vector<Case> cases = {
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,M,0,M,,", Fix(812.345, 456.789, 12.5, 2)}},
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,F,0,M,,", Fix(812.345, 456.789, 3.81, 2)}},
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0", {}}},
        {1, {"$GPGGA,120000.00,,N,456.789,E,1,08,1.0,12.5,M", {}}},
        {1, {"$GPGGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,M", {}}},
        // The sentence's fields are read whole: none is the number its first characters make.
        {1, {"$GPGGA,120000.00,812x345,N,456.789,E,1,08,1.0,12.5,M,0,M,,", {}}},
        {1, {"$GPGGA,120000.00,812.345,N,456.789 m,E,1,08,1.0,12.5,M,0,M,,", {}}},
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5m,M,0,M,,", {}}},
        // The checksum is checked as every NMEA reader checks it.
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,M,0,M,,*46", Fix(812.345, 456.789, 12.5, 2)}},
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,M,0,M,,*47", {}, false}},
        {1, {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,17.5,M,0,M,,*46", {}, false}},
        {0, {"PT1,STN,812.1,456.7,4.2", Fix(812.1, 456.7, 4.2, 2)}},
        {0, {"PT1,STN,812.1,456.7,", {}}},
        {0, {"PT1,STN,812.1,456.7", {}}},
        {7, {"PT1,STN,812.1,456.7,4.2", {}}},
    };
    for (const Case& c : cases)
        ExpectReading(bvlinesensor::DecodeTotalStation(c.row.line, c.protocol, 2), c.row);

    bvlinesensor::TrackerState state;
    const std::vector<Row> tracker = {
        {"39=4.200", {}}, {"37=812.100", {}}, {"38=456.700", Fix(812.1, 456.7, 4.2, 5)},
        {"39=4.200", {}}, {"37=0", {}}, {"38=1", {}},   // a zero never completes a fix
        {"39=x", {}}, {"40=1", {}}, {"37=2", Fix(2, 1, 4.2, 5)},
    };
    for (const Row& row : tracker)
        ExpectReading(bvlinesensor::DecodeTracker(row.line, state, 5), row);
}

TEST(LineSensorDecoders, TideGaugesAndSoundVelocityProbe)
{
    struct Case {
        unsigned long mask;
        Row row;
    };
    const std::vector<Case> telemetry = {
        {0x05, {"A 1.234", {Tide(1.234, true)}}},
        {0x05, {"B 2.345", {}}},
        {0x05, {"c 2.345", {}}},
        {0x05, {"C-0.125", {Tide(-0.125, true)}}},
        {0x05, {"  A1.23456789  ", {Tide(1.2345, true)}}},
        {0x0A, {"B1", {Tide(1, true)}}},
        {0x0A, {"D-2", {Tide(-2, true)}}},
        {0x3FF, {"K1.0", {}}},
        {0x3FF, {"J", {}}},
        {0x3FF, {"Jn/a", {}}},
    };
    for (const Case& c : telemetry)
        ExpectReading(bvlinesensor::DecodeTideTelemetry(c.row.line, c.mask), c.row);

    const std::vector<Row> ohmex = {
        {"12.1 7.0 0.854", {Tide(0.854)}}, {"12.1\t7.0   -0.1 9", {Tide(-0.1)}}, {"12.1 7.0", {}}, {"x 7.0 0.854", {}}};
    for (const Row& row : ohmex)
        ExpectReading(bvlinesensor::DecodeOhmexTide(row.line), row);

    const std::vector<Row> svp = {{"1487.32", {Sound(1487.32)}}, {"  1501.1 m/s", {Sound(1501.1)}}, {"SVP ready", {}}};
    for (const Row& row : svp)
        ExpectReading(bvlinesensor::DecodeSvProfiler(row.line), row);
}

TEST(LineSensorDecoders, MotionStrings)
{
    const std::vector<Row> tss1 = {
        {":00FFE7 -0012F+0150 -0205", {Motion(7, -0.12, -2.05, 1.50)}},
        {"  :00FFE7 -0012F+0150 -0205", {Motion(7, -0.12, -2.05, 1.50)}, true, ":00FFE7 -0012F+0150 -0205"},
        {":00FFE7 -0012F+0150 -020", {}},    // 24 characters
        {"X00FFE7 -0012F+0150 -0205", {}},
        {":00FFE7 -00x2F+0150 -0205", {Motion(7, -0.0, -2.05, 1.50)}},
        {":00FFE7  ---F+0150 -0205", {}},
    };
    for (const Row& row : tss1)
        ExpectReading(bvlinesensor::DecodeTss1(row.line), row);

    const std::vector<Row> sbg = {
        {"$SbgMotion,1234,1.25,-0.75,0.1,0.2,0.3", {Motion(6, 0, -0.75, 1.25)}},
        {"$SbgMotion,1,1.2,-0.7,0.1,0.2", {}},              // shorter than 30 characters
        {"$SbgMotion,123456789012,1.25,-0.75,0.1", {}},     // five fields
        {"$SbgMotion,123456789012,,-0.75,0.1,0.2", {Motion(2, 0, -0.75, 0)}},
        {"$SbgMotio,123456789012345,1.25,-0.75,0.1,0.2", {}},
    };
    for (const Row& row : sbg)
        ExpectReading(bvlinesensor::DecodeSbgMotion(row.line), row);
}

// Pitch and roll of the XDR sentences of public recordings, against the attitude an independent
// decoder wrote for the same logs: its check file repeats each sentence and then what it made
// of it, so every XDR sentence is paired with the attitude written after it.
TEST(LineSensorDecoders, TransducerValuesOfRecordedLogsMatchTheIndependentDecoding)
{
    struct Log {
        const char* file;
        const char* pitch;
        const char* roll;
        int sentences;
    };
    const Log logs[] = {{"nmea/pypilot.log", "PTCH", "ROLL", 15}, {"nmea/tnt-revolution.log", "PITCH", "ROLL", 10}};
    for (const Log& log : logs) {
        SCOPED_TRACE(log.file);
        const QString path = bvtest::SharedTestData(QString::fromLatin1(log.file));
        if (path.isEmpty()) {
            if (bvtest::PeersRequired())
                FAIL() << "public recordings missing";
            GTEST_SKIP() << "public recordings missing";
        }
        bvlinesensor::TransducerNames names;
        names.pitch = log.pitch;
        names.roll = log.roll;
        QFile check(path + QStringLiteral(".chk"));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        QByteArray sentence;
        int compared = 0;
        while (!check.atEnd()) {
            const QByteArray line = check.readLine().trimmed();
            if (line.startsWith('$')) {
                sentence = line;
                continue;
            }
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!sentence.contains("XDR") || o.value(QStringLiteral("class")).toString() != QStringLiteral("ATT"))
                continue;
            SCOPED_TRACE(sentence.constData());
            const Reading r =
                bvlinesensor::DecodeTransducerValues(std::string_view(sentence.constData(), sentence.size()), names);
            ASSERT_TRUE(r.trace);
            ASSERT_EQ(r.records.size(), 1u);
            const Record& motion = r.records[0];
            ASSERT_EQ(motion.kind, Record::Motion);
            ASSERT_NE(motion.flags, 0);
            if (motion.flags & 0x2) {
                EXPECT_DOUBLE_EQ(motion.pitch, o.value(QStringLiteral("pitch")).toDouble());
            }
            if (motion.flags & 0x4) {
                EXPECT_DOUBLE_EQ(motion.roll, o.value(QStringLiteral("roll")).toDouble());
            }
            ++compared;
            sentence.clear();
        }
        EXPECT_EQ(compared, log.sentences);
    }
}
