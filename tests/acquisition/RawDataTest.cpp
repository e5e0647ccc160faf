// Records: construction, deep copies, comparison, RAW lines and posting to a window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>

#include "acquisition/RawDataAis.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataDredging.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataHeartbeat.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataText.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"
#include "platform/WindowMessage.h"

namespace {

// One filled record of every kind.
struct Sample {
    const char* name;
    WORD type;
    // Returns a fresh heap record which the caller owns; the tests wrap it in a unique_ptr at
    // once.
    std::function<CRawData*()> make;
};

// Fills the payload alone and leaves time, latency, flags, word and the two links as the
// constructor set them, so a test can check those defaults or stamp its own values. The order
// matters: RawLinesOfEveryKind pairs these entries with its expected lines by index, so a new kind
// has to be added at the same place in both lists.
std::vector<Sample> Samples()
{
    return {
        {"depth", RAWDATA_DEPTH, [] { auto* r = new CRawDataDepth; r->depthLo = 10.25; r->depthHi = 12.5; return r; }},
        {"position", RAWDATA_POSITION, [] {
             // Each value is distinct, so two swapped fields would show in the RAW line. That line
             // puts easting and northing first and leaves out geoidSeparation.
             auto* r = new CRawDataPosition;
             r->longitude = 4.5; r->latitude = 52.1; r->easting = 600000.5; r->northing = 5770000.25;
             r->ellipsoidHeight = 45.1; r->mslHeight = 2.3; r->geoidSeparation = 42.8; r->utcTime = 123456.7;
             return r; }},
        {"heading", RAWDATA_HEADING, [] { auto* r = new CRawDataHeading; r->trueHeading = 271.5; r->magneticHeading = 270.25; return r; }},
        {"speed", RAWDATA_SPEED, [] { auto* r = new CRawDataSpeed; r->speed = 9.26; return r; }},
        {"tide", RAWDATA_TIDE, [] { auto* r = new CRawDataTide; r->tide = -0.75; return r; }},
        {"motion", RAWDATA_MOTION, [] { auto* r = new CRawDataMotion; r->heave = 0.12; r->pitch = -1.5; r->roll = 2.25; return r; }},
        {"gps", RAWDATA_GPS, [] { auto* r = new CRawDataGps; r->satellites = 14; r->fixQuality = 5; r->stationId = 117; r->correctionAge = 3; return r; }},
        {"dop", RAWDATA_DOP, [] { auto* r = new CRawDataDop; r->hdop = 0.8; r->vdop = 1.2; r->pdop = 1.44; return r; }},
        {"trace", RAWDATA_TRACE, [] { auto* r = new CRawDataTrace; r->SetText("$GPHDT,271.5,T*3C"); return r; }},
        {"bottom", RAWDATA_BOTTOM, [] { auto* r = new CRawDataBottom; for (int i = 0; i < 8; ++i) r->values[i] = i + 0.5; return r; }},
        {"heartbeat", RAWDATA_HEARTBEAT, [] { return new CRawDataHeartbeat; }},
        {"annotation", RAWDATA_ANNOTATION, [] { auto* r = new CRawDataAnnotation; r->label = QStringLiteral("Pier \u00e9st"); return r; }},
        {"dredging", RAWDATA_DREDGING, [] { auto* r = new CRawDataDredging; r->channels[0] = 1.5; r->channels[18] = -3.0; return r; }},
        {"ais", RAWDATA_AIS, [] {
             // navStatus is set to 0 on purpose, as it differs from the 15 the constructor gives;
             // a copy that kept the constructor's value would otherwise go unnoticed.
             auto* r = new CRawDataAis;
             r->mmsi = 244123456; r->received = 1700000000; r->shipType = 70; r->navStatus = 0; r->aisClass = 1;
             r->latitude = 51.9; r->longitude = 4.1; r->sog = 12.3; r->cog = 88.0;
             r->toBow = 100; r->toStern = 20; r->toPort = 8; r->toStarboard = 12;
             r->callSign = QStringLiteral("PD1234"); r->shipName = QStringLiteral("NORDSTERN"); r->destination = QStringLiteral("ROTTERDAM");
             return r; }},
        {"bin", RAWDATA_BIN, [] { auto* r = new CRawDataBin; const char block[] = "\x00\x01\x02\x03\x041xyz"; r->SetData(block, sizeof block); return r; }},
        {"sound", RAWDATA_SOUND, [] { auto* r = new CRawDataSound; r->soundVelocity = 1487.5; return r; }},
        {"timesync", RAWDATA_TIMESYNC, [] {
             // The two times lie 0.25 s apart, so the RAW line shows which one is written first.
             auto* r = new CRawDataTimeSync; r->gnssTime = 1700000000.2; r->receiveTime = 1700000000.45; r->day = 14; r->month = 11; r->year = 2023;
             return r; }},
    };
}

} // namespace

// Works on the samples before anything is stamped on them. They are made with plain new, which
// does not clear memory, so the zeros can come from the constructors alone.
TEST(RawData, ConstructorsSetTypeAndZeroEverything)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<CRawData> r(s.make());
        EXPECT_EQ(r->type, s.type);
        EXPECT_EQ(r->flags, 0);
        EXPECT_EQ(r->word, 0u);
        EXPECT_EQ(r->time, 0.0);
        EXPECT_EQ(r->latency, 0.0);
        EXPECT_EQ(r->left, nullptr);
        EXPECT_EQ(r->right, nullptr);
    }
    // The AIS record is the exception to zero: navigational status 0 means under way using engine,
    // while 15 is the standard's value for not defined, so an unfilled record must not start at 0.
    CRawDataAis ais;
    EXPECT_EQ(ais.navStatus, 15);
    EXPECT_EQ(ais.mmsi, 0);
    EXPECT_TRUE(ais.shipName.isEmpty());
    CRawDataTrace trace;
    EXPECT_EQ(trace.text, nullptr);
    CRawDataBin bin;
    EXPECT_EQ(bin.data, nullptr);
    EXPECT_EQ(bin.size, 0u);
}

TEST(RawData, CloneIsAnUnmarkedFreeStandingCopyOfTheSameClass)
{
    // Gives left and right something other than null to point at, so that the null links of the
    // copy prove they were reset and not merely copied.
    CRawDataDepth neighbour;
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<CRawData> r(s.make());
        r->flags = 0x0003;
        // The deletion mark shares the word with the device number. The clone drops the mark and
        // keeps the rest, so 0x07 remains and GetDevice gives 7.
        r->word = RAWDATA_WORD_DELETED | 0x07;
        r->time = 1700000000.5;
        r->latency = 0.2;
        r->left = &neighbour;
        r->right = &neighbour;

        std::unique_ptr<CRawData> copy(r->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), r.get());
        // typeid of the dereferenced pointers gives the dynamic class. A clone made as a base
        // object with the right type number would pass the next check but fail here.
        EXPECT_EQ(typeid(*copy), typeid(*r));
        EXPECT_EQ(copy->type, s.type);
        EXPECT_EQ(copy->flags, 0x0003);
        EXPECT_EQ(copy->word, 0x07u);
        EXPECT_EQ(copy->GetDevice(), 7);
        EXPECT_EQ(copy->time, 1700000000.5);
        EXPECT_EQ(copy->latency, 0.2);
        EXPECT_EQ(copy->left, nullptr);
        EXPECT_EQ(copy->right, nullptr);
        // At this point the original still has its deletion mark and its links and the copy has
        // neither, so equality must ignore both. It is asked from either side because it has to be
        // symmetric.
        EXPECT_TRUE(copy->Equals(*r));
        EXPECT_TRUE(r->Equals(*copy));

        // The original is untouched, and the copy compares different once its time moves.
        EXPECT_EQ(r->word, RAWDATA_WORD_DELETED | 0x07);
        // Doubles near 1.7e9 are about 2.4e-7 apart, so a millisecond is not lost in rounding. The
        // step comes last since it ends the equality checked above.
        copy->time += 0.001;
        EXPECT_FALSE(copy->Equals(*r));
    }
}

// A record of the base class has type 0 and cannot be cloned, so code that clones through a base
// pointer has to expect null.
TEST(RawData, BaseRecordHasNoCopy)
{
    CRawData base;
    EXPECT_EQ(base.type, 0);
    EXPECT_EQ(base.Clone(), nullptr);
}

TEST(RawData, OwnedPayloadsAreCopiedDeeply)
{
    CRawDataTrace trace;
    trace.SetText("$SDDBT,12.3,f,3.75,M,2.05,F*00");
    std::unique_ptr<CRawDataTrace> traceCopy(static_cast<CRawDataTrace*>(trace.Clone()));
    ASSERT_NE(traceCopy->text, nullptr);
    // Different addresses with equal text show a second buffer. Writing into the original
    // afterwards confirms it: its byte 1 becomes X while the copy still reads S.
    EXPECT_NE(traceCopy->text, trace.text);
    EXPECT_STREQ(traceCopy->text, trace.text);
    trace.text[1] = 'X';
    EXPECT_EQ(traceCopy->text[1], 'S');
    EXPECT_FALSE(traceCopy->Equals(trace));

    // A trace without text must stay without text: the copy has a null pointer, not an empty
    // string.
    CRawDataTrace emptyTrace;
    std::unique_ptr<CRawDataTrace> emptyCopy(static_cast<CRawDataTrace*>(emptyTrace.Clone()));
    EXPECT_EQ(emptyCopy->text, nullptr);

    const unsigned char block[6] = {0x10, 0x20, 0x30, 0x31, 0x32, 0x33};
    CRawDataBin bin;
    ASSERT_TRUE(bin.SetData(block, sizeof block));
    std::unique_ptr<CRawDataBin> binCopy(static_cast<CRawDataBin*>(bin.Clone()));
    ASSERT_EQ(binCopy->size, 6u);
    EXPECT_NE(binCopy->data, bin.data);
    EXPECT_EQ(std::memcmp(binCopy->data, block, 6), 0);
    // Changed only after the copy was compared with block; the copy must still hold 0x10 in its
    // first byte.
    bin.data[0] = 0xFF;
    EXPECT_EQ(binCopy->data[0], 0x10);

    CRawDataBin emptyBin;
    std::unique_ptr<CRawDataBin> emptyBinCopy(static_cast<CRawDataBin*>(emptyBin.Clone()));
    EXPECT_EQ(emptyBinCopy->size, 0u);
    EXPECT_EQ(emptyBinCopy->data, nullptr);

    CRawDataAis ais;
    ais.shipName = QStringLiteral("NORDSTERN");
    std::unique_ptr<CRawDataAis> aisCopy(static_cast<CRawDataAis*>(ais.Clone()));
    // QString shares its characters between copies until one is written to. This write detaches
    // the original's name, so the copy keeps the old one.
    ais.shipName[0] = QLatin1Char('M');
    EXPECT_EQ(aisCopy->shipName, QStringLiteral("NORDSTERN"));

    // A heartbeat has no payload to compare, so the cast to its class is what shows that the clone
    // is more than a bare base record.
    CRawDataHeartbeat beat;
    std::unique_ptr<CRawData> beatCopy(beat.Clone());
    EXPECT_EQ(beatCopy->type, RAWDATA_HEARTBEAT);
    EXPECT_NE(dynamic_cast<CRawDataHeartbeat*>(beatCopy.get()), nullptr);
    EXPECT_EQ(beatCopy->flags, 0);
}

TEST(RawData, TextAndBlockCanBeSetFromTheirOwnBytes)
{
    // Trimming a received line in place: the source is the record's own text.
    const char* line = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r";
    CRawDataTrace trace;
    ASSERT_TRUE(trace.SetText(line));
    // The source lies in the buffer being replaced, so the new text must be taken before the old
    // buffer is released. The length is one short of the line, which drops the closing carriage
    // return.
    ASSERT_TRUE(trace.SetText(trace.text, std::strlen(line) - 1));
    EXPECT_EQ(std::string(trace.text), std::string(line, std::strlen(line) - 1));
    ASSERT_TRUE(trace.SetText(trace.text));
    EXPECT_EQ(std::string(trace.text), std::string(line, std::strlen(line) - 1));

    const char block[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    CRawDataBin bin;
    ASSERT_TRUE(bin.SetData(block, sizeof block));
    // Takes 20 bytes from offset 10, the letters a to t, out of the record's own 37 bytes. The
    // call after the checks passes the whole block to itself, where source and target are the same
    // range.
    ASSERT_TRUE(bin.SetData(bin.data + 10, 20));
    ASSERT_EQ(bin.size, 20u);
    EXPECT_EQ(std::memcmp(bin.data, block + 10, 20), 0);
    ASSERT_TRUE(bin.SetData(bin.data, bin.size));
    EXPECT_EQ(std::memcmp(bin.data, block + 10, 20), 0);

    // Null or empty sources clear.
    EXPECT_TRUE(trace.SetText(nullptr));
    EXPECT_EQ(trace.text, nullptr);
    // A size of 0 clears the block even when the source pointer is valid, and the call still
    // returns true; success therefore does not promise that data is set.
    EXPECT_TRUE(bin.SetData(block, 0));
    EXPECT_EQ(bin.data, nullptr);
    EXPECT_EQ(bin.size, 0u);
}

TEST(RawData, RecordsOfDifferentKindsOrPayloadsDiffer)
{
    CRawDataSpeed speed;
    CRawDataTide tide;
    // Both records are freshly constructed, so it is their kind that has to tell them apart.
    EXPECT_FALSE(speed.Equals(tide));
    CRawDataSpeed other;
    EXPECT_TRUE(speed.Equals(other));
    other.word = RAWDATA_WORD_DELETED;   // the deletion mark is not part of the record
    EXPECT_TRUE(speed.Equals(other));
    other.speed = 1.0;
    EXPECT_FALSE(speed.Equals(other));
}

TEST(RawData, RawLinesOfEveryKind)
{
    struct Case {
        const char* name;
        const char* line;   // null: the kind has no RAW line
    };
    // A line starts with the tag, flags and word as eight digits each, then time and latency with
    // three decimals; the payload follows with decimals that depend on the kind, such as two for a
    // heading and nine for longitude and latitude. The order need not be that of the fields in the
    // sample: GPS writes fix quality 5 before the 14 satellites. The annotation's accented letter
    // is expected as its two UTF-8 bytes.
    const Case cases[] = {
        {"depth", "DPT 00000003 00000005 1700000000.500 0.200 10.250 12.500"},
        {"position", "POS 00000003 00000005 1700000000.500 0.200 600000.500 5770000.250 45.100 2.300 4.500000000 52.100000000 123456.700"},
        {"heading", "HDG 00000003 00000005 1700000000.500 0.200 271.50 270.25"},
        {"speed", "SPD 00000003 00000005 1700000000.500 0.200 9.26"},
        {"tide", "TID 00000003 00000005 1700000000.500 0.200 -0.750"},
        {"motion", "MOT 00000003 00000005 1700000000.500 0.200 0.120 -1.500 2.250"},
        {"gps", "GPS 00000003 00000005 1700000000.500 0.200 5 14 117 3"},
        {"dop", "DOP 00000003 00000005 1700000000.500 0.200 0.80 1.20 1.44"},
        {"trace", "TRC 00000003 00000005 1700000000.500 0.200 $GPHDT,271.5,T*3C"},
        {"bottom", "BTM 00000003 00000005 1700000000.500 0.200 0.500 1.500 2.500 3.500 4.500 5.500 6.500 7.500"},
        {"heartbeat", nullptr},
        {"annotation", "ANN 00000003 00000005 1700000000.500 0.200 Pier \xc3\xa9st"},
        {"dredging", nullptr},
        {"ais", nullptr},
        {"bin", nullptr},
        {"sound", "SVS 00000003 00000005 1700000000.500 0.200 1487.500"},
        {"timesync", "SYN 00000003 00000005 1700000000.500 0.200 1700000000.200 1700000000.450 0.000 14 11 2023 0.0"},
    };
    const auto samples = Samples();
    // The names only label a failure and are not matched with the samples, so this catches a
    // missing entry but not two entries in a different order.
    ASSERT_EQ(samples.size(), std::size(cases));
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::unique_ptr<CRawData> r(samples[i].make());
        r->flags = 3;
        r->word = 5;
        r->time = 1700000000.5;
        r->latency = 0.2;
        // Old content shows that FormatRawLine replaces the string instead of appending to it, and
        // empties it when the kind has no line.
        std::string line = "stale";
        const bool written = r->FormatRawLine(line);
        if (cases[i].line) {
            EXPECT_TRUE(written);
            EXPECT_EQ(line, cases[i].line);
        } else {
            EXPECT_FALSE(written);
            EXPECT_TRUE(line.empty());
        }
    }

    // A long received line is written whole.
    CRawDataTrace longTrace;
    // 3000 characters would be cut by a fixed line buffer of a usual size. The record is not
    // stamped, so the expected prefix is all zeros.
    const std::string text(3000, 'A');
    longTrace.SetText(text.c_str());
    std::string line;
    ASSERT_TRUE(longTrace.FormatRawLine(line));
    EXPECT_EQ(line, "TRC 00000000 00000000 0.000 0.000 " + text);
}

namespace {

// Plays the window that takes posted records. It owns what it receives and frees it when it is
// destroyed. The counter also rises for messages that carry no record, so a test can tell that
// nothing at all was posted.
class Receiver : public QObject {
public:
    std::vector<std::unique_ptr<CRawData>> records;
    int messages = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        ++messages;
        // The pointer travels as an integer in lParam, so message and wParam must both match
        // before it is turned back into a record.
        if (m->message == WM_USER && m->wParam == UM_RAW_DATA)
            records.emplace_back(reinterpret_cast<CRawData*>(m->lParam));
        return true;
    }
};

} // namespace

TEST(RawData, PostRawDataStampsAndHandsOverTheRecord)
{
    Receiver window;
    auto* annotation = new CRawDataAnnotation;
    annotation->label = QStringLiteral("Start of line 12");
    // A leftover value that the flags argument of the post, 0, has to overwrite.
    annotation->flags = 9;
    // After a successful post the record belongs to the receiver. The pointer may still be read
    // below because window keeps the record until the end of the test.
    ASSERT_TRUE(PostRawData(&window, annotation, 1700000123.25, 0.0, 0, 0));
    // Posting only queues the message; the receiver has no record before the queue is delivered
    // here.
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.records.size(), 1u);
    EXPECT_EQ(window.records[0].get(), annotation);
    EXPECT_EQ(annotation->time, 1700000123.25);
    EXPECT_EQ(annotation->flags, 0);

    // Nothing is posted for a record without type, a null record or no window: the caller keeps it.
    CRawData untyped;
    // The refused records live on the stack, so a post that went through would make the receiver
    // delete memory that was never allocated with new.
    EXPECT_FALSE(PostRawData(&window, &untyped, 1.0, 0.0, 0, 0));
    EXPECT_FALSE(PostRawData(&window, nullptr, 1.0, 0.0, 0, 0));
    CRawDataDepth depth;
    EXPECT_FALSE(PostRawData(nullptr, &depth, 1.0, 0.0, 0, 0));
    // The refusal comes before the stamping: the time stays 0, not 1.
    EXPECT_EQ(depth.time, 0.0);
    // Delivers whatever the refused calls might have queued; without this the count below would
    // stay 1 even if they had posted something.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.messages, 1);
}

// A line made in its own buffer is the text the plain appends make, whatever falls on the
// buffer's edges: numbers, words and a text longer than the buffer, after what the string held.
TEST(RawLineText, PiecesAddUpToTheTextOfPlainAppends)
{
    std::string made = "held before\r\n";
    std::string plain = made;
    {
        // The inner block ends the life of line before made is compared, so text still held in its
        // buffer must have reached the string by then.
        bvraw::CLineText line(made);
        for (int i = 0; i < 300; ++i) {
            // Sign, size and number of decimals change from step to step, so the pieces differ in
            // length and meet the buffer's edge at varying places. For i = 1 the value is
            // -12345.679401, written with one decimal.
            const double v = (i % 2 ? -1.0 : 1.0) * (i * 12345.678901 + 0.0005);
            bvraw::AppendFixed(line, v, i % 10);
            bvraw::AppendFixed(plain, v, i % 10);
            bvraw::AppendHex8(line, 0xA5u * static_cast<unsigned>(i));
            bvraw::AppendHex8(plain, 0xA5u * static_cast<unsigned>(i));
            // Values near 4 000 000 000 exceed the signed 32-bit range, so a conversion through
            // int would come out negative.
            bvraw::AppendUnsigned(line, 4000000000u - static_cast<unsigned>(i));
            bvraw::AppendUnsigned(plain, 4000000000u - static_cast<unsigned>(i));
            // True for i = 0, 97, 194 and 291, which gives texts of 1, 1068, 2135 and 3202
            // characters.
            if (i % 97 == 0) {
                const std::string text(static_cast<std::size_t>(i) * 11 + 1, static_cast<char>('a' + i % 26));
                line.Append(' ');
                line.Append(text.data(), text.size());
                plain += ' ';
                plain += text;
            }
        }
        // 301 digits stand before the point, so with three decimals the number takes 305
        // characters.
        bvraw::AppendFixed(line, 1e300, 3);   // a number far longer than most
        bvraw::AppendFixed(plain, 1e300, 3);
    }
    EXPECT_EQ(made, plain);
}
