// Readers of echosounder recordings: fixtures built from the record layouts, local times under a
// pinned time zone, echo records read back from the BIN stream.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>

#include "RawFileTestSupport.h"
#include "SounderLogFixtures.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/TimeStamping.h"
#include "formats/FileCee.h"
#include "formats/FileDSO.h"
#include "formats/FileKng.h"
#include "formats/FileLow.h"
#include "formats/FileOdc.h"
#include "formats/FileSes.h"
#include "formats/FileSonarsuiteClient.h"
#include "formats/HuffmanProcessing.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace sounderlogs;

namespace {

// Local-time rules are checked in a zone with daylight saving time.
class SounderLogs : public ::testing::Test {
protected:
    // The zone is pinned before a test builds or reads a local time, so the expected offsets
    // (UTC+1 in winter, UTC+2 in summer) hold on a machine set to another zone. A fatal assertion
    // in here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        // The old value is copied into a string before setenv, since the pointer that getenv
        // returned may no longer be valid once the variable changes.
        const char* tz = std::getenv("TZ");
        // Kept apart from the text, because a TZ that was set to an empty string must be restored
        // as such, while one that was not set must be removed again.
        m_hadTz = tz != nullptr;
        if (tz)
            m_tz = tz;
        setenv("TZ", "Europe/Amsterdam", 1);
        tzset();
        // A temporary stream that the system deletes when it is closed, so the echo records of one
        // test cannot reach the next one or stay on the disk.
        m_bin = std::tmpfile();
        ASSERT_NE(m_bin, nullptr);
    }
    // Undoes SetUp in full, as the environment belongs to the process: a zone left behind would
    // shift the local times of tests that run later in the same binary.
    void TearDown() override
    {
        // The stream is null when tmpfile failed in SetUp, and fclose must not be given a null
        // pointer.
        if (m_bin)
            std::fclose(m_bin);
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library is made to read the restored TZ at once, not at some later time call.
        tzset();
    }
    // Parses what an importer has written to m_bin so far. Call it after the import; records of
    // several imports into the same stream would come back in one list.
    std::vector<EchoRecord> Echoes() { return ReadEchoes(StreamBytes(m_bin)); }

    // Picks the records of one kind out of a mixed list, in file order. The cast is unchecked: the
    // type code passed in must be the one that belongs to T, or the fields are read from an object
    // of another class. The pointers are borrowed from the file and end with it.
    template <typename T>
    std::vector<const T*> Of(const CRawDataFile& file, int type)
    {
        std::vector<const T*> out;
        for (const CRawData* r : file.records)
            if (r->type == type)
                out.push_back(static_cast<const T*>(r));
        return out;
    }

    std::FILE* m_bin = nullptr;
    bool m_hadTz = false;
    std::string m_tz;
};

// Expected times are written in UTC, day before month, and returned as a double so that a test can
// add fractions of a second: 12:00:00.250 in Dutch summer time is Utc(15, 7, 2020, 10, 0, 0) +
// 0.25.
double Utc(int day, int month, int year, int hour, int minute, int second)
{
    return static_cast<double>(MakeUtcTime(day, month, year, hour, minute, second));
}

// The code of the fixture alphabet {0x00: 3, 0x01: 1, 0xB9: 1, end: 1}, worked out by hand:
// 0x00 "0", end "10", 0x01 "110", 0xB9 "111".
const std::map<int, std::string> kHandCodes = {{0x00, "0"}, {256, "10"}, {0x01, "110"}, {0xB9, "111"}};
// The counts as the stream carries them: runs of first byte, last byte and one count for each byte
// between them, closed by a 0. Here 0x00 to 0x01 with counts 3 and 1, then 0xB9 to 0xB9 with count
// 1. The leading 0x00 opens the first run and does not close the list. The end symbol is not
// listed; its count of 1 is implied.
const unsigned char kHandCounts[] = {0x00, 0x01, 3, 1, 0xB9, 0xB9, 1, 0};

// Builds a compressed stream without the code under test, so an error shared by an encoder and the
// decoder cannot hide. It accepts just the three bytes of the alphabet: at() throws for another
// value, which ends the test. With withEnd false the stream lacks its end symbol, and the zero
// bits that fill the last byte read as further 0x00 bytes.
QByteArray HandEncode(const QByteArray& bytes, bool withEnd)
{
    QByteArray out(reinterpret_cast<const char*>(kHandCounts), sizeof kHandCounts);
    std::string bits;
    // The cast to unsigned char is needed for 0xB9: as a signed char it would be looked up as -71,
    // which is not in the table.
    for (char c : bytes)
        bits += kHandCodes.at(static_cast<unsigned char>(c));
    if (withEnd)
        bits += kHandCodes.at(256);
    // Filled up to whole bytes so that each group below has eight digits. A short last group such
    // as "101" would otherwise be read as 5 instead of 0xA0.
    while (bits.size() % 8)
        bits += '0';
    // The first digit of a group becomes the highest bit of its byte: "10001011" gives 0x8B.
    for (std::size_t i = 0; i < bits.size(); i += 8)
        out.append(char(std::stoi(bits.substr(i, 8), nullptr, 2)));
    return out;
}

} // namespace

// Feeds the decoder byte streams worked out by hand. In 0x8B, bits 10001011, the codes are 10, 0,
// 0, 10, 11: a, b, b, a, end. With 0x80 the bits are 10 and six zeros, so the input runs out after
// one a and six b without an end symbol, and the whole expansion is refused.
TEST(HuffmanProcessing, HandBuiltStreamsDecodeExactly)
{
    // Counts 'a' 1, 'b' 2, end 1: the tie between 'a' and the end symbol goes to the earlier
    // entry, so 'b' = 0, 'a' = 10, end = 11.
    const struct {
        const char* name;
        std::vector<unsigned char> input;
        // Expected result of Expand: true needs both a complete counts header and an end symbol
        // reached before the input ends. An empty output is a success if the end symbol comes
        // first, as the last case shows.
        bool ok;
        std::string output;
    } cases[] = {
        {"abba then end", {0x61, 0x62, 1, 2, 0x00, 0x8B}, true, "abba"},
        {"first run with first above last reads no counts", {0x05, 0x03, 0x61, 0x62, 1, 2, 0x00, 0x8B}, true, "abba"},
        {"no end symbol before the input ends", {0x61, 0x62, 1, 2, 0x00, 0x80}, false, ""},
        {"counts header cut", {0x61, 0x62, 1}, false, ""},
        {"only the end symbol", {0x00}, false, ""},
        {"empty stream of only the end symbol", {0x01, 0x00, 0x00}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHuffmanProcessing h(64);
        std::copy(c.input.begin(), c.input.end(), h.input.begin());
        // The buffer is larger than the case, so the real length has to be given; the cut header
        // and the missing end symbol can be noticed only against this length.
        h.inputLength = c.input.size();
        EXPECT_EQ(h.Expand(), c.ok);
        // The output is compared after a success alone; what a failed expansion leaves in the
        // buffer is not part of the contract tested here.
        if (c.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.output.data()), h.outputLength), c.output);
        }
    }
    // A stream whose output outgrows the buffer fails instead of writing past it.
    CHuffmanProcessing small(8);
    // The two zero bytes after the closing 0 are 16 one-bit codes. The seven input bytes fit a
    // buffer of 8, the 16 bytes they expand to do not.
    const unsigned char many[] = {0x61, 0x62, 1, 2, 0x00, 0x00, 0x00};   // 16 times 'b', then no end
    std::copy(std::begin(many), std::end(many), small.input.begin());
    small.inputLength = sizeof many;
    EXPECT_FALSE(small.Expand());
}

// Runs one good record, a record of an unknown type, a record that is too short and a cut one
// through the reader. The import still returns 0, and what comes out is the good record alone: one
// depth, one position, one annotation, and an echo record for each of its two channels.
TEST_F(SounderLogs, KebPingsBecomeRecordsAndEchoes)
{
    // One 0xB9 record at 15 July 2020 12:00:00.250 local (summer time), two channels, depth
    // in feet, with an annotation; one record of a wrong type between; one cut record at the end.
    QByteArray file = KebHeader("KEB binary v1");
    // The samples are chosen for the doubling checked below: 1 becomes 2, 0x4000 becomes 0x8000,
    // and 0x9000 would become 0x12000, which does not fit 16 bits and is held at 0xFFFF.
    QByteArray body = KebB9Body(2, 15, 7, 2020, 12, 0, 0, 250, {1, 0x4000, 0x9000}, 10.0f, 20.0f, 1);
    // Four more bytes are added to the body and the number 42 is put into the last two. The reader
    // turns that number into the annotation label "42".
    body.append(QByteArray(4, '\0'));
    PutLe16(body, body.size() - 2, 42);
    file.append(KebRecord(0xB9, body, true));
    file.append(KebRecord(0x77, QByteArray()));
    file.append(KebRecord(0xB9, QByteArray(100, '\0')));         // too short: refused
    // A record of 3430 body bytes of which the file holds the first 200 bytes, header included. It
    // comes last, since a reader that goes by the stated length finds nothing after it.
    QByteArray cut = KebRecord(0xD0, QByteArray(3430, '\0'));
    file.append(cut.left(200));
    CRawDataFile raw;
    CFileSonarsuiteClient reader;
    ASSERT_EQ(reader.ImportBytes(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size()), &raw,
                                 m_bin),
              0);
    // 12:00 local time on a July day is 10:00 UTC. The quarter second has an exact binary form, so
    // the times can be compared without a tolerance of their own.
    const double t = Utc(15, 7, 2020, 10, 0, 0) + 0.25;
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 1u);
    // Bit 2 stands for depthHi and bit 1 for depthLo, so 3 says that both channels gave a depth.
    // The other readers are checked against the same bits.
    EXPECT_EQ(depths[0]->flags, 3);
    EXPECT_DOUBLE_EQ(depths[0]->time, t);
    // 10 feet times 0.3048 is 3.048 m, and 20 feet is 6.096 m. The raw data records hold metres,
    // while the echo header checked further down keeps the number in the file's own unit.
    EXPECT_NEAR(depths[0]->depthHi, 3.048, 1e-6);
    EXPECT_NEAR(depths[0]->depthLo, 6.096, 1e-6);
    const auto positions = Of<CRawDataPosition>(raw, RAWDATA_POSITION);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0]->flags, 1);
    EXPECT_DOUBLE_EQ(positions[0]->latitude, 52.5);
    EXPECT_DOUBLE_EQ(positions[0]->longitude, 4.25);
    const auto notes = Of<CRawDataAnnotation>(raw, RAWDATA_ANNOTATION);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->label, QStringLiteral("42"));

    const auto echoes = Echoes();
    ASSERT_EQ(echoes.size(), 2u);
    // One echo record per channel, first channel first. The channel is stored as a digit
    // character, '1' or '2', not as a number.
    for (int c = 0; c < 2; ++c) {
        const EchoRecord& e = echoes[std::size_t(c)];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.header.data()), 4), "#KEB");
        EXPECT_EQ(e.header[5], '1' + c);
        EXPECT_EQ(e.header[7], 'M');
        EXPECT_DOUBLE_EQ(e.time, t);
        EXPECT_EQ(e.HeaderBe32(18), c == 0 ? 1000u : 2000u) << "depth in the file's unit times 100";
        EXPECT_EQ(e.HeaderBe16(34), 38u);
        EXPECT_EQ(e.HeaderBe16(36), 40u);
        EXPECT_EQ(e.HeaderBe16(52), 2u);
        // Doubled; a strong echo is held at full scale instead of wrapping to a weak one.
        EXPECT_EQ(e.samples, (std::vector<std::uint16_t>{2, 0x8000, 0xFFFF}));
    }
}

// Two records with the same body, one without the end symbol and one with it. The first is refused
// and the second still read, so a body that does not expand must not cost the reader its place in
// the file: it has to go on from the record's stated length, not from where decoding stopped.
TEST_F(SounderLogs, KebCompressedRecordWithoutEndFailsAlone)
{
    // Bodies that use only the bytes of the hand-built code: type 0xB9, one channel of one
    // sample 0x0101.
    QByteArray body(3336, '\0');
    body[0] = char(0xB9);
    // Other nonzero values are not possible here, as the alphabet has 0x00, 0x01 and 0xB9 alone.
    // The sample 0x0101 is made of two such bytes and reads the same in either byte order; doubled
    // it is the 0x0202 expected below.
    body[5] = 1;
    body[104 + 1] = 1;
    body[104 + 32] = 1;
    body[104 + 33] = 1;
    QByteArray file = KebHeader("KEB Huffman");
    // The body takes 3331 bits for its zeros, 12 for its four 0x01 and 3 for 0xB9: 3346 bits. Six
    // zero bits fill the last byte and decode as six more 0x00, after which the input ends with no
    // end symbol.
    file.append(KebRecord(0xB9, HandEncode(body, false)));
    file.append(KebRecord(0xB9, HandEncode(body, true)));
    CRawDataFile raw;
    CFileSonarsuiteClient reader;
    ASSERT_EQ(reader.ImportBytes(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size()), &raw,
                                 m_bin),
              0);
    EXPECT_EQ(Of<CRawDataDepth>(raw, RAWDATA_DEPTH).size(), 1u);
    const auto echoes = Echoes();
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].samples, std::vector<std::uint16_t>{0x0202});
}

// Builds one file with good, foreign, damaged and cut datagrams and checks that the good ones
// become records while the others are passed over without ending the import. The raw data records
// and the echo stream are checked apart, because the sample datagrams feed the stream and the
// others feed the records.
TEST_F(SounderLogs, KongsbergDatagramsBecomeRecordsAndEchoes)
{
    const double t0 = Utc(14, 2, 2012, 23, 10, 11) + 0.5;
    // The stamp counts steps of 100 nanoseconds, which is why adding 10000000 further down moves a
    // datagram by one second.
    const std::uint64_t ft = FileTimeOf(t0);
    // A count, then the depths with 8 bytes between one depth value and the next. The first value
    // is expected as depthHi, the second as depthLo.
    QByteArray dep;
    Le32(dep, 2);
    LeFloat(dep, 12.5f);
    dep.append(8, '\0');
    LeFloat(dep, 40.25f);
    // Three floats in the order heave, roll, pitch; the values differ so that a swapped pair would
    // be noticed.
    QByteArray mru;
    LeFloat(mru, 0.5f);
    LeFloat(mru, 1.5f);
    LeFloat(mru, -2.0f);
    // A 72-byte header with the channel at 0 and the sample count at 68, then signed 16-bit
    // samples. The reader moves them to an unsigned scale by adding 0x7FFF: 0 becomes 0x7FFF,
    // 0x8001 (-32767) becomes 0, and 1 becomes 0x8000.
    QByteArray raw0(72, '\0');
    PutLe16(raw0, 0, 2);
    PutLe32(raw0, 68, 3);
    Le16(raw0, 0);
    Le16(raw0, 0x8001);
    Le16(raw0, 0x0001);
    QByteArray raw3(140, '\0');
    raw3[129] = 2;          // two complex values per sample; the first is used
    PutLe32(raw3, 136, 2);
    // A complex sample is written as its magnitude times 2500: (3, 4) has length 5 and gives
    // 12500, (0, 1) gives 2500. The pairs of 9 are the second value of each sample and must leave
    // no trace in the result.
    for (float v : {3.0f, 4.0f, 9.0f, 9.0f, 0.0f, 1.0f, 9.0f, 9.0f})
        LeFloat(raw3, v);
    QByteArray big(72, '\0');
    PutLe32(big, 68, 60000);   // more samples than the datagram holds: no echo record

    QByteArray file;
    file.append(KngDatagram("CON0", ft, QByteArray(20, 'c')));
    file.append(KngDatagram("NME0", ft, QByteArray::fromStdString(WithChecksum("$GPGGA,120001.00,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,") + "\r\n")));
    file.append(KngDatagram("TAG0", ft, "first line"));
    file.append(KngDatagram("DEP0", ft, dep));
    file.append(KngDatagram("MRU0", ft, mru));
    // The last argument spoils the length that closes the datagram. Its text must not appear among
    // the annotations, yet the sample datagrams after it have to be read.
    file.append(KngDatagram("TAG0", ft, "trailer does not match", 4));
    file.append(KngDatagram("RAW0", ft, raw0));
    file.append(KngDatagram("RAW0", ft, big));
    // One second later than the others, so that the test can tell the time of each echo record
    // from its ping number.
    file.append(KngDatagram("RAW3", ft + 10000000, raw3));
    // The file stops after 20 bytes of this datagram. Neither its text nor an error may come of
    // it.
    file.append(KngDatagram("TAG0", ft, "cut").left(20));
    CRawDataFile raw;
    CFileKng reader;
    ASSERT_EQ(reader.ImportBytes(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size()), &raw,
                                 m_bin),
              0);
    const auto notes = Of<CRawDataAnnotation>(raw, RAWDATA_ANNOTATION);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->label, QStringLiteral("first line"));
    EXPECT_NEAR(notes[0]->time, t0, 1e-3);
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_EQ(depths[0]->flags, 3);
    EXPECT_DOUBLE_EQ(depths[0]->depthHi, 12.5);
    EXPECT_DOUBLE_EQ(depths[0]->depthLo, 40.25);
    const auto motions = Of<CRawDataMotion>(raw, RAWDATA_MOTION);
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0]->flags, 7);
    EXPECT_DOUBLE_EQ(motions[0]->heave, 0.5);
    EXPECT_DOUBLE_EQ(motions[0]->roll, 1.5);
    EXPECT_DOUBLE_EQ(motions[0]->pitch, -2.0);

    const auto echoes = Echoes();
    ASSERT_EQ(echoes.size(), 2u);
    EXPECT_EQ(echoes[0].header[5], '2');
    EXPECT_EQ(echoes[0].samples, (std::vector<std::uint16_t>{0x7FFF, 0x0000, 0x8000}));
    EXPECT_EQ(echoes[1].header[5], '1');
    EXPECT_EQ(echoes[1].samples, (std::vector<std::uint16_t>{12500, 2500}));
    // The refused datagram between the two takes no ping number, so they are 1 and 2. With i = 0
    // the time of day is 23:10:11.5, or 83411500 milliseconds, and with i = 1 it is 83412500,
    // counted from midnight UTC.
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        const EchoRecord& e = echoes[i];
        std::uint32_t ping;
        // The ping number is copied out in the byte order of the machine, unlike the fields next
        // to it, which are read as big-endian.
        std::memcpy(&ping, e.header.data() + 8, 4);
        EXPECT_EQ(ping, i + 1) << "ping numbers run over both kinds";
        EXPECT_EQ(e.HeaderBe16(36), 30u);
        // The time of day of the datagram, not the ping number.
        EXPECT_EQ(e.HeaderBe32(14), std::uint32_t((23 * 3600 + 10 * 60 + 11 + int(i)) * 1000 + 500));
        EXPECT_NEAR(e.time, t0 + double(i), 1e-3);
    }

    // Echo datagrams alone make no raw data record: the import fails.
    CRawDataFile onlyEchoes;
    CFileKng second;
    // The same sample datagram that gave an echo record above, now alone in its file. The null
    // stream also shows that the reader can be run without a place for echoes.
    const QByteArray echoFile = KngDatagram("RAW0", ft, raw0);
    EXPECT_EQ(second.ImportBytes(reinterpret_cast<const unsigned char*>(echoFile.constData()), std::size_t(echoFile.size()),
                                 &onlyEchoes, nullptr),
              -1);
}

// A sample datagram's echo record spans the window its samples cover: from the first sample's
// number to the last, each sample interval x sound speed / 2 metres. A datagram without interval
// or sound speed, and the complex-sample datagrams (which carry neither), keep the 30 m window.
TEST_F(SounderLogs, KongsbergEchoWindowIsTheSpanOfItsSamples)
{
    // The start and end in metres are checked twice: as the bytes stored in the header, and as
    // ReadWindow gives them back, so that the writer and the reader of the window have to agree.
    const std::uint64_t ft = FileTimeOf(Utc(14, 2, 2012, 23, 10, 11));
    struct Case {
        const char* type;
        // The number of the first sample and how many follow. A first sample above 0 moves the
        // start of the window: 500 samples from number 500 at 0.0768 m each cover 38.4 m to 76.8
        // m.
        std::int32_t first, count;
        float interval, soundSpeed;
        char unit;   // byte 6
        std::uint16_t bytes24, bytes34, bytes36;
        double start, end;
    };
    // In the first row a sample spans 102.4e-6 x 1500 / 2 = 0.0768 m, and 1000 of them 76.8 m,
    // stored as 7680 centimetres with unit 'C'. A 16-bit field holds up to 655.35 m that way; the
    // row of 1500 m lies beyond it and is stored in whole metres with unit ','.
    const Case cases[] = {
        {"RAW0", 0, 1000, 102.4e-6f, 1500.0f, 'C', 0, 0, 7680, 0.0, 76.8},
        {"RAW0", 500, 500, 102.4e-6f, 1500.0f, 'C', 3840, 0, 7680, 38.4, 76.8},
        {"RAW0", 0, 100, 256e-6f, 1450.0f, 'C', 0, 0, 1856, 0.0, 18.56},
        {"RAW0", 0, 2000, 1e-3f, 1500.0f, ',', 0, 0, 1500, 0.0, 1500.0},
        {"RAW0", 0, 10, 0.0f, 1500.0f, ',', 0, 0, 30, 0.0, 30.0},
        {"RAW0", 0, 10, 102.4e-6f, 0.0f, ',', 0, 0, 30, 0.0, 30.0},
        {"RAW3", 0, 10, 0.0f, 0.0f, ',', 0, 0, 30, 0.0, 30.0},
    };
    QByteArray file;
    // One text datagram is needed for the import to return 0, as a file of echo datagrams alone
    // makes no raw data record and fails.
    file.append(KngDatagram("TAG0", ft, "line"));
    for (const Case& c : cases) {
        QByteArray data;
        // In the RAW0 layout the interval is at 24, the sound speed at 28, the first sample's
        // number at 64 and the count at 68. The buffer has room for the stated samples, else the
        // datagram would be refused.
        if (std::strcmp(c.type, "RAW0") == 0) {
            data = QByteArray(72 + 2 * c.count, '\0');
            PutLeFloat(data, 24, c.interval);
            PutLeFloat(data, 28, c.soundSpeed);
            PutLe32(data, 64, static_cast<std::uint32_t>(c.first));
            PutLe32(data, 68, static_cast<std::uint32_t>(c.count));
        } else {
            // Header only, with byte 129, the number of values per sample, left at 0. No sample
            // bytes follow, and the echo record is still expected to state the count of 10.
            data = QByteArray(140, '\0');
            PutLe32(data, 136, static_cast<std::uint32_t>(c.count));
        }
        file.append(KngDatagram(c.type, ft, data));
    }
    CRawDataFile raw;
    CFileKng reader;
    ASSERT_EQ(reader.ImportBytes(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size()), &raw,
                                 m_bin),
              0);
    const auto echoes = Echoes();
    // Fatal on a mismatch, because the loop pairs echo record i with case i; one dropped datagram
    // would make every later comparison meaningless.
    ASSERT_EQ(echoes.size(), std::size(cases));
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        const Case& c = cases[i];
        const EchoRecord& e = echoes[i];
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.first) + " + " + std::to_string(c.count));
        EXPECT_EQ(static_cast<char>(e.header[6]), c.unit);
        EXPECT_EQ(e.HeaderBe16(24), c.bytes24);
        EXPECT_EQ(e.HeaderBe16(34), c.bytes34);
        EXPECT_EQ(e.HeaderBe16(36), c.bytes36);
        EXPECT_EQ(e.HeaderBe16(50), static_cast<std::uint16_t>(c.count));
        // Read back with the function that the rest of the program uses on such headers, not with
        // offsets of the test's own.
        const binrecord::EchoWindow window = binrecord::ReadWindow(e.header.data());
        EXPECT_NEAR(window.start, c.start, 1e-9);
        EXPECT_NEAR(window.end, c.end, 1e-9);
    }
}

// The stamps carry a 12-hour clock with no morning or afternoon mark, so the reader has to follow
// the order of the records: 12:59:59 and then 01:00:00 means 13:00. The file also holds record
// kinds that are passed over, one with a false sample count and one that is cut.
TEST_F(SounderLogs, DsoRecordsWithTwelveHourStamps)
{
    QByteArray file;
    // For 'F' the depth counts tenths of a foot: 1000 is 100 feet or 30.48 m. For 'M' it counts
    // hundredths of a metre: 1000 is 10 m. Channel '1' gives depthHi and channel '2' depthLo.
    file.append(DsoRecord("14 03 2021 12 59 59 500", DsoEcho('1', 'F', 1000, {1, 2, 3})));
    // This stamp has points where the others have spaces; both forms must give a time.
    file.append(DsoRecord("14.03.2021.01.00.00.000", DsoEcho('2', 'M', 1000, {7})));
    // The text records differ in their first argument: with 0 the text is handled as a position
    // sentence, which adds records of its own, and with 1 it becomes an annotation.
    file.append(DsoRecord("14 03 2021 01 00 01 000", DsoText(0, WithChecksum("$GPGGA,120001.00,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,").c_str())));
    file.append(DsoRecord("14 03 2021 01 00 02 000", DsoText(1, "buoy")));
    // Two kinds that give no record, 'E' and 'Z'. They stand between good records and must not
    // stop the reading or shift it.
    QByteArray skipped(40, '\0');
    skipped[5] = 'E';
    file.append(DsoRecord("14 03 2021 01 00 03 000", skipped));
    QByteArray unknown(12, '\0');
    unknown[5] = 'Z';
    file.append(DsoRecord("14 03 2021 01 00 04 000", unknown));
    // The body has four samples but the count at 46 says 400. The record is dropped whole: neither
    // its echo nor its depth may appear, which is why two depths are expected and not three.
    QByteArray liar = DsoEcho('1', 'M', 500, {1, 2, 3, 4});
    PutBe16(liar, 46, 400);   // more samples than the body holds
    file.append(DsoRecord("14 03 2021 01 00 05 000", liar));
    file.append(DsoRecord("14 03 2021 01 00 06 000", DsoEcho('1', 'M', 600, {1})).left(40));
    CRawDataFile raw;
    CFileDSO reader;
    ASSERT_EQ(reader.ImportBytes(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size()), &raw,
                                 m_bin),
              0);
    // In March before the change to summer time, 12:59:59.500 local is 11:59:59.500 UTC.
    const double noon = Utc(14, 3, 2021, 11, 59, 59) + 0.5;   // winter time, UTC+1
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 2u);
    EXPECT_DOUBLE_EQ(depths[0]->time, noon);
    EXPECT_EQ(depths[0]->flags, 2);
    EXPECT_NEAR(depths[0]->depthHi, 30.48, 1e-9);
    EXPECT_DOUBLE_EQ(depths[1]->time, Utc(14, 3, 2021, 12, 0, 0)) << "01:00 after 12:59 is 13:00";
    EXPECT_EQ(depths[1]->flags, 1);
    EXPECT_DOUBLE_EQ(depths[1]->depthLo, 10.0);
    ASSERT_EQ(Of<CRawDataTrace>(raw, RAWDATA_TRACE).size(), 1u);
    const auto notes = Of<CRawDataAnnotation>(raw, RAWDATA_ANNOTATION);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->label, QStringLiteral("buoy"));
    EXPECT_GT(raw.GetRecordCount(), 4u) << "the sentence adds its own records";

    const auto echoes = Echoes();
    ASSERT_EQ(echoes.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(echoes[0].header.data()), 4), "#HM8");
    EXPECT_EQ(echoes[0].header[7], 'F');
    // The header keeps the depth as the file states it, so the 1000 in tenths of a foot is not
    // converted, although the raw data record holds 30.48 m.
    EXPECT_EQ(echoes[0].HeaderBe32(18), 1000u);
    EXPECT_EQ(echoes[0].HeaderBe32(14), std::uint32_t((11 * 3600 + 59 * 60 + 59) * 1000 + 500));
    EXPECT_EQ(echoes[0].samples, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(echoes[1].header[5], '2');
    EXPECT_EQ(echoes[1].samples, std::vector<std::uint16_t>{7});
}

// Reads a text log and then its binary echo file with the same reader object. The log's times are
// milliseconds since local midnight and mean nothing without a date, so the reader remembers the
// last TME line and uses it for the lines and pings that follow.
TEST_F(SounderLogs, CeeLogAndEchoFile)
{
    // Covers the line kinds and some that give nothing: DEV, channel 3 and HCP 5 leave no record.
    // Repeated spaces between fields and a last line that ends in a bare line feed must be read
    // like the others.
    const QByteArray log = "ECH 1 1000 5.5\r\n"
                           "TME 29/03/2020\r\n"
                           "DEV 1 1 2 1480\r\n"
                           "ECH 1 3600000 12.25\r\n"
                           "ECH 2 3600000 14.5\r\n"
                           "ECH 3 3600000 9\r\n"
                           "HCP 4  3600500 0  -15 230  -5\r\n"
                           "HCP 5 3600500 0 1 2 3\r\n"
                           "FIX 7 3601000 0 17\r\n"
                           "MSG 0 3602000 "
        + QByteArray::fromStdString(WithChecksum("$GPGGA,120001.00,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,")) + "\r\n"
        + "TME 30/03/2020\r\n"
        + "ECH 1 0 3\n";
    CRawDataFile raw;
    CFileCee reader;
    ASSERT_EQ(reader.ImportLogBytes(log.constData(), std::size_t(log.size()), &raw), 0);
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 4u);
    EXPECT_DOUBLE_EQ(depths[0]->time, 1.0) << "before any date: from 1970";
    // 29 March 2020 is the day summer time starts: local midnight is 23:00 UTC of the day before.
    const double base = Utc(28, 3, 2020, 23, 0, 0);
    EXPECT_DOUBLE_EQ(depths[1]->time, base + 3600.0);
    EXPECT_EQ(depths[1]->flags, 2);
    EXPECT_DOUBLE_EQ(depths[1]->depthHi, 12.25);
    EXPECT_EQ(depths[2]->flags, 1);
    EXPECT_DOUBLE_EQ(depths[2]->depthLo, 14.5);
    EXPECT_DOUBLE_EQ(depths[3]->time, Utc(29, 3, 2020, 22, 0, 0)) << "the second date moves the base";
    const auto motions = Of<CRawDataMotion>(raw, RAWDATA_MOTION);
    ASSERT_EQ(motions.size(), 1u);
    // The motion fields are hundredths: -15, 230 and -5 become -0.15, 2.3 and -0.05, in the order
    // heave, roll, pitch.
    EXPECT_DOUBLE_EQ(motions[0]->heave, -0.15);
    EXPECT_DOUBLE_EQ(motions[0]->roll, 2.3);
    EXPECT_DOUBLE_EQ(motions[0]->pitch, -0.05);
    const auto notes = Of<CRawDataAnnotation>(raw, RAWDATA_ANNOTATION);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->label, QStringLiteral("17"));

    // Echo file: two pings, then one of 3201 samples that ends the import.
    QByteArray echoes = CeePing('1', "3600000", {10, 20});
    echoes.append(CeePing('2', "3600100", {30}));
    // The ping states 3201 samples and is refused. The import returns -1, yet the two pings
    // already written stay in the stream and are read back below.
    echoes.append(CeePing('1', "3600200", {}, 3201));
    // This must come after ImportLogBytes on the same reader. The pings hold a time of day alone,
    // and their date is the one left by the last TME line, 30 March 2020.
    EXPECT_EQ(reader.ImportEchoBytes(reinterpret_cast<const unsigned char*>(echoes.constData()), std::size_t(echoes.size()),
                                     m_bin),
              -1);
    const auto written = Echoes();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].header[5], '1');
    EXPECT_EQ(written[1].header[5], '2');
    EXPECT_DOUBLE_EQ(written[0].time, Utc(29, 3, 2020, 22, 0, 0) + 3600.0) << "the date of the last log line";
    EXPECT_EQ(written[0].HeaderBe32(14), 3600000u);
    EXPECT_EQ(written[0].HeaderBe32(18), 1030u);
    EXPECT_EQ(written[0].HeaderBe16(36), 25u);
    EXPECT_EQ(written[0].samples, (std::vector<std::uint16_t>{10, 20}));
    // The last extension is replaced by a folder, so "line.1.csc" leads to the file 1.csa in
    // "line.1"; the point inside the name must survive.
    EXPECT_EQ(CFileCee::EchoPathOf(QStringLiteral("/d/line.1.csc")), QStringLiteral("/d/line.1/1.csa"));
}

// A log line's numbers are read whole: a depth, time or motion field that is no number refuses
// its line (counted) rather than giving a depth, time or motion of 0 or of the digits before it.
TEST_F(SounderLogs, CeeLinesWithFieldsThatAreNoNumbersAreRefused)
{
    // Four lines are wrong in turn: a depth with a letter, an empty depth, a time with a letter
    // and a heave with a letter. After each the reading goes on, and the good depth, motion and
    // fix are the three records expected.
    const QByteArray log = "ECH 1 1000 12.x\r\n"
                           "ECH 1 1000 \r\n"
                           "ECH 1 1000x 12.5\r\n"
                           "ECH 2 2000 7.75\r\n"
                           "HCP 4 3000 0 -1x5 230 -5\r\n"
                           "HCP 4 3000 0 -15 230 -5\r\n"
                           "FIX 7 4000 0 17\r\n";
    CRawDataFile raw;
    CFileCee reader;
    ASSERT_EQ(reader.ImportLogBytes(log.constData(), std::size_t(log.size()), &raw), 0);
    ASSERT_EQ(raw.GetRecordCount(), 3u);
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_DOUBLE_EQ(depths[0]->depthLo, 7.75);
    EXPECT_EQ(depths[0]->flags, 1);
    // The log has no date line, so its times count from 1970 and the 2000 milliseconds of the good
    // line are simply 2.0 seconds.
    EXPECT_DOUBLE_EQ(depths[0]->time, 2.0);
    const auto motions = Of<CRawDataMotion>(raw, RAWDATA_MOTION);
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_DOUBLE_EQ(motions[0]->heave, -0.15);
    EXPECT_DOUBLE_EQ(motions[0]->time, 3.0);
    ASSERT_EQ(Of<CRawDataAnnotation>(raw, RAWDATA_ANNOTATION).size(), 1u);
    EXPECT_EQ(reader.refusals.Summary(), QStringLiteral("4 lines refused: 4 with a field that is no number"));
}

// A date line is read whole: one that is no dd/mm/yyyy is refused (counted) and the day before it
// stays, rather than a day made of the digits it starts with.
TEST_F(SounderLogs, CeeDateLinesAreReadWholeOrRefused)
{
    // The bad dates are ones that a lax reader would take: "30/03/20201" starts like a valid day,
    // and "3O" has a letter O after the 3. The lines after them keep the 29th, and the valid 31st
    // takes over again.
    const QByteArray log = "TME 29/03/2020\r\n"
                           "ECH 1 1000 5.5\r\n"
                           "TME 30/03/20201\r\n"
                           "ECH 1 1000 6.5\r\n"
                           "TME 3O/03/2020\r\n"
                           "ECH 1 1000 7.5\r\n"
                           "TME 31/03/2020\r\n"
                           "ECH 1 1000 8.5\r\n";
    CRawDataFile raw;
    CFileCee reader;
    ASSERT_EQ(reader.ImportLogBytes(log.constData(), std::size_t(log.size()), &raw), 0);
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 4u);
    // Local midnight is taken from the program's own conversion here. The 29th is the day summer
    // time starts, so the two midnights are 47 hours apart and not 48.
    const double day29 = static_cast<double>(CTimeStamping::LocalDateToUtcSeconds(29, 3, 2020));
    const double day31 = static_cast<double>(CTimeStamping::LocalDateToUtcSeconds(31, 3, 2020));
    const double times[] = {day29 + 1.0, day29 + 1.0, day29 + 1.0, day31 + 1.0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(depths[i]->time, times[i]) << i;
    EXPECT_EQ(reader.refusals.Summary(), QStringLiteral("2 lines refused: 2 with a field that is no number"));
}

// A log's NMEA sentences are read the one checked way: one whose position does not read gives no
// fix and is counted with the log's refused lines.
TEST_F(SounderLogs, CeeSentencesWithFieldsThatDoNotReadAreRefused)
{
    // The sentences carry no checksum and are still read. The first has a letter inside its
    // latitude; in the second, 5230.000 is 52 degrees 30 minutes, or 52.5, and 00415.000 is 4.25.
    const QByteArray log = "TME 29/03/2020\r\n"
                           "MSG 0 1000 $GPGGA,120001.00,52x30.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,\r\n"
                           "MSG 0 2000 $GPGGA,120002.00,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,\r\n";
    CRawDataFile raw;
    CFileCee reader;
    ASSERT_EQ(reader.ImportLogBytes(log.constData(), std::size_t(log.size()), &raw), 0);
    const auto positions = Of<CRawDataPosition>(raw, RAWDATA_POSITION);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_DOUBLE_EQ(positions[0]->latitude, 52.5);
    EXPECT_DOUBLE_EQ(positions[0]->longitude, 4.25);
    EXPECT_EQ(reader.refusals.Summary(),
              QStringLiteral("1 lines refused: 1 with an NMEA sentence with a latitude that is no ddmm.mmm of at most "
                             "90 degrees"));
}

// The first family of sentences builds on order: unit, draft and time come from earlier sentences
// and are applied to the depths after them. A depth or sound velocity that comes before the first
// position has no time to be stored under and gives no record. The second family has the same
// sentences with other field places.
TEST_F(SounderLogs, OdecSentencesOfBothFamilies)
{
    // A depth sentence placed ahead of the first position on purpose; had it been used, there
    // would be two depths and two echo records.
    const std::string early = "$PNTI,111,0,2,1234,0,10,0,0,abc,\r\n";
    const std::string lines = early + WithChecksum("$PNTI,105,0,1,0,0,0,0,4921.26,0,0,0") + "\r\n"
        + WithChecksum("$PNTI,151,07/04/15,10:20:30.5,52.25,4.5,90.5,7.5") + "\r\n"
        + WithChecksum("$PNTI,171,0,0,2.0") + "\r\n"
        + WithChecksum("$PNTI,152,07/04/15,10:20:31,marker") + "\r\n"
        + "$PNTI,151,07/04/15,10:20:32,52,4,0,0*00\r\n"
        + "$PNTI,111,0,2,1000,0,50,0,0,AB\x81,\r\n";
    CRawDataFile raw;
    CFileOdcSyqwestSounder reader;
    ASSERT_EQ(reader.ImportBytes(lines.data(), lines.size(), &raw, m_bin), 0);
    // The date is written month first, so 07/04/15 is 4 July 2015, and 10:20 local summer time is
    // 08:20 UTC.
    const double t = Utc(4, 7, 2015, 8, 20, 30) + 0.05;
    const auto positions = Of<CRawDataPosition>(raw, RAWDATA_POSITION);
    ASSERT_EQ(positions.size(), 1u) << "a sentence with a wrong checksum is ignored";
    EXPECT_DOUBLE_EQ(positions[0]->time, t);
    EXPECT_DOUBLE_EQ(positions[0]->latitude, 52.25);
    ASSERT_EQ(Of<CRawDataHeading>(raw, RAWDATA_HEADING).size(), 1u);
    const auto sounds = Of<CRawDataSound>(raw, RAWDATA_SOUND);
    EXPECT_TRUE(sounds.empty()) << "no sound velocity before the first position";
    const auto notes = Of<CRawDataAnnotation>(raw, RAWDATA_ANNOTATION);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->label, QStringLiteral("marker"));
    EXPECT_DOUBLE_EQ(notes[0]->time, t + 0.95);
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 1u) << "the depth before the first position adds nothing";
    EXPECT_EQ(depths[0]->flags, 2);
    // The depth field 1000 is 10.00 feet, and the sentence before it gave a draft of 2 feet: 12
    // feet or 3.6576 m. The unit was taken from the 105 sentence even though its sound velocity
    // was not stored.
    EXPECT_NEAR(depths[0]->depthHi, (10.0 + 2.0) * 0.3048, 1e-9) << "feet, with the draft";
    const auto echoes = Echoes();
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].header[5], '1');
    // 50 feet, in centimetres: 15.24 m.
    EXPECT_EQ(static_cast<char>(echoes[0].header[6]), 'C');
    EXPECT_EQ(echoes[0].HeaderBe16(24), 0u);
    EXPECT_EQ(echoes[0].HeaderBe16(34), 0u);
    EXPECT_EQ(echoes[0].HeaderBe16(36), 1524u);
    EXPECT_EQ(echoes[0].samples, (std::vector<std::uint16_t>{std::uint16_t(65 * 255), std::uint16_t(66 * 255),
                                                             std::uint16_t(-127 * 255)}));

    // The other family: unit and sound velocity one field later, channel at 11, samples after
    // comma 12 up to the checksum.
    const std::string strata = WithChecksum("$PNTI,151,07/04/15,10:20:30,52.25,4.5,90.5,7.5") + "\r\n"
        + WithChecksum("$PNTI,105,0,0,0,0,0,0,0,1480.5,0,0,0,0") + "\r\n"
        + WithChecksum("$PNTI,113,0,0,2500,0,30,0,0,0,0,1,AAAA") + "\r\n";
    CRawDataFile second;
    CFileOdcStrataBox box;
    // A second stream, since m_bin already holds the echo of the first family and would give two
    // records.
    std::FILE* bin = std::tmpfile();
    ASSERT_EQ(box.ImportBytes(strata.data(), strata.size(), &second, bin), 0);
    const auto sv = Of<CRawDataSound>(second, RAWDATA_SOUND);
    // Here the position comes first, so the sound velocity has a time and is stored.
    ASSERT_EQ(sv.size(), 1u);
    EXPECT_DOUBLE_EQ(sv[0]->soundVelocity, 1480.5);
    const auto d = Of<CRawDataDepth>(second, RAWDATA_DEPTH);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->flags, 1);
    EXPECT_DOUBLE_EQ(d[0]->depthLo, 25.0);
    const auto e = ReadEchoes(StreamBytes(bin));
    std::fclose(bin);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].samples.size(), 4u);
    EXPECT_EQ(e[0].header[5], '2');
    // ParseTime needs no reader object. A date that is missing gives 0.0, which stands for no
    // time.
    EXPECT_EQ(CFileOdc::ParseTime("07/04/15", "10:20:30.5"), t);
    EXPECT_EQ(CFileOdc::ParseTime("", "10:20:30"), 0.0);
}

// Every number an ODEC record is made of is read whole: a field that is no number refuses its
// record and is counted, never a position at 0, 0, a depth, draft or sound velocity of 0; so is a
// sentence that does not sum to its checksum.
TEST_F(SounderLogs, OdecFieldsThatAreNoNumbersRefuseTheirRecord)
{
    // Fields of one sentence are judged apart. The first line loses its position for an empty
    // latitude but keeps heading and speed; the second loses position and heading and keeps its
    // speed. That makes one position, two headings and three speeds, and with the one good depth
    // the seven records expected.
    const std::string lines = WithChecksum("$PNTI,151,07/04/15,10:20:30,,4.5,90.5,7.5") + "\r\n"
        + WithChecksum("$PNTI,151,07/04/15,10:20:31,52.25,4.5x,abc,7.5") + "\r\n"
        + WithChecksum("$PNTI,151,07/04/15,10:20:32,52.5,4.25,91.0,8.0") + "\r\n"
        + WithChecksum("$PNTI,171,0,0,two") + "\r\n"
        + WithChecksum("$PNTI,105,0,0,0,0,0,0,fast,0,0,0") + "\r\n"
        + "$PNTI,111,0,2,12x4,0,10,0,0,abc,\r\n"
        + "$PNTI,111,0,2,1234,0,10,0,0,abc,\r\n"
        + "$PNTI,151,07/04/15,10:20:33,52.75,4.5,92.0,8.0*00\r\n";   // damaged: its sum is *29
    CRawDataFile raw;
    CFileOdcSyqwestSounder reader;
    ASSERT_EQ(reader.ImportBytes(lines.data(), lines.size(), &raw, m_bin), 0);
    const double t = Utc(4, 7, 2015, 8, 20, 30);
    const auto positions = Of<CRawDataPosition>(raw, RAWDATA_POSITION);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_DOUBLE_EQ(positions[0]->latitude, 52.5);
    EXPECT_DOUBLE_EQ(positions[0]->longitude, 4.25);
    EXPECT_DOUBLE_EQ(positions[0]->time, t + 2.0);
    const auto headings = Of<CRawDataHeading>(raw, RAWDATA_HEADING);
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_DOUBLE_EQ(headings[0]->trueHeading, 90.5);
    EXPECT_DOUBLE_EQ(headings[1]->trueHeading, 91.0);
    const auto speeds = Of<CRawDataSpeed>(raw, RAWDATA_SPEED);
    ASSERT_EQ(speeds.size(), 3u);
    EXPECT_DOUBLE_EQ(speeds[2]->speed, 8.0);
    EXPECT_TRUE(Of<CRawDataSound>(raw, RAWDATA_SOUND).empty());
    const auto depths = Of<CRawDataDepth>(raw, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_EQ(depths[0]->flags, 2);
    EXPECT_DOUBLE_EQ(depths[0]->depthHi, 12.34) << "metres, no draft";
    // The depth sentence has no time of its own and takes that of the last position sentence,
    // 10:20:32. The damaged one after it must not count.
    EXPECT_DOUBLE_EQ(depths[0]->time, t + 2.0);
    EXPECT_EQ(raw.GetRecordCount(), 7u);
    EXPECT_EQ(Echoes().size(), 1u);
    // The four number fields are the heading "abc", the draft "two", the sound velocity "fast" and
    // the depth "12x4". With two positions and one checksum they add up to seven.
    EXPECT_EQ(reader.refusals.Summary(),
              QStringLiteral("7 records refused: 2 with a latitude or longitude that is no number, 4 with a number "
                             "field that is no number, 1 with a wrong checksum"));
}

// Runs the import as the program does, from a selected log to the files in RawData, for a log with
// an echo folder and one without. It checks that the echo twin holds the pings of this import
// alone, and that a log without echoes is still imported.
TEST_F(SounderLogs, DriverImportsRecordingsWithTheirEchoes)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    // 32631 is the EPSG code of UTM zone 31 north on WGS 84, which covers the test positions. The
    // import is given a map system and units before it runs.
    ASSERT_EQ(cfg.LoadGrid(32631, map), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);
    const QString project = bvtest::NewTempFolder(QStringLiteral("sounderlogs"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    QDir().mkpath(project + QStringLiteral("/line.7"));
    // Returns the full path so that a case can use it. The check is not a fatal one, because a
    // fatal assertion returns without a value and does not compile in a function that returns a
    // string.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = project + QLatin1Char('/') + name;
        EXPECT_TRUE(bvtest::WriteAll(path, bytes));
        return path;
    };
    // A leftover echo file of the name the import will take gets no new echoes appended.
    write(QStringLiteral("RawData/BIN00001"), QByteArray(500, 'x'));
    const QString log = write(QStringLiteral("line.7.csc"), "TME 01/06/2021\nECH 1 1000 12.5\nECH 2 2000 14\n");
    QByteArray pings = CeePing('1', "1000", {1, 2, 3});
    pings.append(CeePing('2', "2000", {4, 5}));
    write(QStringLiteral("line.7/1.csa"), pings);
    const QString noEchoes = write(QStringLiteral("alone.csc"), "TME 01/06/2021\nECH 1 1000 12.5\n");

    const struct {
        const char* name;
        int code;
        QString path;
        std::size_t echoes;
    } cases[] = {
        {"log with its echo folder", IMPORT_FORMAT_CEE, log, 2},
        {"log without echo folder", IMPORT_FORMAT_CEE, noEchoes, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = c.code;
        run.selectedFiles = {c.path};
        CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        ASSERT_EQ(outcome.imported, 1);
        CRawDataFile* file = files.Files()[0];
        // A twin that does not exist and one that is empty both give an empty array, so the case
        // without echoes accepts either.
        QFile bin(CRawDataFile::BinPathOf(file->path));
        const QByteArray bytes = bin.open(QIODevice::ReadOnly) ? bin.readAll() : QByteArray();
        const auto echoes = ReadEchoes(bytes);
        EXPECT_EQ(echoes.size(), c.echoes);
        if (c.echoes == 0) {
            EXPECT_TRUE(bytes.isEmpty());
        } else {
            EXPECT_EQ(echoes[1].samples, (std::vector<std::uint16_t>{4, 5}));
            // Local midnight of 1 June is 22:00 UTC on 31 May; the ping lies one second later.
            EXPECT_DOUBLE_EQ(echoes[0].time, Utc(31, 5, 2021, 22, 0, 1));
        }
        // Clears RawData so that the next case starts from the same state.
        file->DeleteFiles();
    }
}

// Echoes streamed into the BIN twin of an imported recording on a nearly full disk (a file-size
// limit the raw data file fits under and the twin does not): the import fails and says which file
// and why, and nothing of it stays in RawData; it used to succeed with the twin cut short.
TEST_F(SounderLogs, EchoesThatCannotAllBeWrittenFailTheImport)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(32631, map), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);
    const QString project = bvtest::NewTempFolder(QStringLiteral("echotwins"));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/RawData")));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/line.8")));
    // Eight pings of 1,000 samples: some 17,000 bytes of echoes, a raw data file of some 1,500.
    const std::vector<std::uint16_t> samples(1000, 77);
    QByteArray dso, cee, log("TME 01/06/2021\n");
    for (int i = 0; i < 8; ++i) {
        // The number is padded to two digits, since the stamp has fixed places: "14 03 2021 01 00
        // 00 000" up to "... 07 000".
        const QByteArray stamp = QStringLiteral("14 03 2021 01 00 %1 000").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        dso.append(DsoRecord(stamp.constData(), DsoEcho('1', 'M', 1000, samples)));
        // The log line and the ping get the same time, 1000 to 8000 milliseconds, so each depth
        // has its echo.
        const QByteArray ms = QByteArray::number(1000 * (i + 1));
        log.append("ECH 1 " + ms + " 12.5\n");
        cee.append(CeePing('1', ms.constData(), samples));
    }
    ASSERT_TRUE(bvtest::WriteAll(project + QStringLiteral("/line.dso"), dso));
    ASSERT_TRUE(bvtest::WriteAll(project + QStringLiteral("/line.8.csc"), log));
    ASSERT_TRUE(bvtest::WriteAll(project + QStringLiteral("/line.8/1.csa"), cee));
    const struct {
        const char* name;
        int code;
        QString path;
    } cases[] = {
        {"ODOM recording", IMPORT_FORMAT_ODOM, project + QStringLiteral("/line.dso")},
        {"CEE log with its echo folder", IMPORT_FORMAT_CEE, project + QStringLiteral("/line.8.csc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = c.code;
        run.selectedFiles = {c.path};
        bvtest::CLogCapture log;
        // Declared outside the block below, because the size limit has to end before the results
        // are checked and the import is repeated.
        CRawDataImport::Outcome outcome;
        {
            // 8000 bytes lie between the two sizes given above: the raw data file can be written
            // whole and the twin cannot. The limit ends with this block.
            bvtest::CFileSizeLimit limit(8000);
            ASSERT_TRUE(limit.IsActive());
            outcome = run.ImportFiles(&files, project);
        }
        EXPECT_EQ(outcome.imported, 0);
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.failedPaths, QStringList{c.path});
        EXPECT_EQ(files.GetCount(), 0u);
        // Hidden files are listed too, so that a temporary file left behind would also be noticed.
        EXPECT_EQ(QDir(project + QStringLiteral("/RawData")).entryList(QDir::Files | QDir::Hidden), QStringList{});
        // Two lines in this order: first the cause with the twin's path and the system's reason,
        // then the general one that names the selected recording.
        EXPECT_EQ(log.Texts(LOG_ERROR),
                  (QStringList{QStringLiteral("[Import] The echo file [%1/RawData/BIN00001] could not be written (File too "
                                              "large); the file is not imported.")
                                   .arg(project),
                               QStringLiteral("[Import] The file [%1] could not be imported").arg(c.path)}))
            << qPrintable(log.Texts(LOG_ERROR).join(QLatin1Char('\n')));

        // Without the limit every echo is in the twin.
        const CRawDataImport::Outcome again = run.ImportFiles(&files, project);
        // The same import run again, so a failure may leave nothing in the object or the folder
        // that hinders a second try.
        ASSERT_EQ(again.imported, 1);
        // The number 00001 is free again: the failed import has not used it up.
        QFile bin(project + QStringLiteral("/RawData/BIN00001"));
        ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
        const auto echoes = ReadEchoes(bin.readAll());
        ASSERT_EQ(echoes.size(), 8u);
        for (const auto& echo : echoes)
            EXPECT_EQ(echo.samples, samples);
        files.Files()[0]->DeleteFiles();
    }
}

// A ping whose window an echo record cannot hold as read is written as the one window writer
// writes it, and the importer tells it once for the file in the processing log, counted per kind
// of change. The split-beam reader writes no log of its own: it keeps the count for the import.
TEST_F(SounderLogs, WindowsChangedByTheWriterAreToldOnceForTheFile)
{
    const double when = Utc(14, 2, 2012, 23, 10, 11);
    // Two datagrams of 1000 samples of 1 ms at 1500.5 m/s: the window ends at 750.25 m.
    QByteArray kng = KngDatagram("TAG0", FileTimeOf(when), "line");
    for (int i = 0; i < 2; ++i) {
        // 1000 samples of 1 ms at 1500.5 m/s span 1000 x 0.001 x 1500.5 / 2 = 750.25 m. That is
        // too far for centimetres in 16 bits, and whole metres lose the quarter.
        QByteArray data(72 + 2 * 1000, '\0');
        PutLeFloat(data, 24, 1e-3f);
        PutLeFloat(data, 28, 1500.5f);
        PutLe32(data, 68, 1000);
        kng.append(KngDatagram("RAW0", FileTimeOf(when + i), data));
    }
    // A ping whose start (100 m) lies past its range (50 m).
    QByteArray cee = CeePing('1', "1000", {1, 2, 3});
    // The ping's record header begins 11 bytes in. Its field at 24 holds the start in centimetres,
    // 10000 for 100 m, and the one at 34 the range in whole metres.
    PutBe16(cee, 11 + 24, 10000);
    PutBe16(cee, 11 + 34, 50);
    // A range of 700.5 m.
    const std::string odc = WithChecksum("$PNTI,151,07/04/15,10:20:30.5,52.25,4.5,90.5,7.5") + "\r\n"
        + "$PNTI,111,0,2,1000,0,700.5,0,0,AB\x81,\r\n";
    // Two channels whose window starts at 50 m and ends at 40 m.
    QByteArray keb = KebHeader("KEB binary v1");
    QByteArray body = KebB9Body(2, 15, 7, 2020, 12, 0, 0, 250, {1, 2, 3}, 10.0f, 20.0f);
    PutLe16(body, 20, 50);
    PutLe16(body, 22, 40);
    // One record, but two changes are expected, because each of its two channels writes an echo
    // record with this window.
    keb.append(KebRecord(0xB9, body));

    // A view of the array's bytes without a copy, so the array must outlive the import that reads
    // it.
    const auto bytes = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    const auto size = [](const QByteArray& b) { return static_cast<std::size_t>(b.size()); };
    const struct {
        const char* name;
        std::function<void(CRawDataFile&, std::FILE*)> import;
        std::size_t echoes;
        // The warnings that the reader itself must log. The list is empty for the split-beam
        // reader, whose count is checked through WindowChanges instead.
        QStringList logged;
    } cases[] = {
        {"split-beam datagrams",
         [&](CRawDataFile& raw, std::FILE* bin) {
             CFileKng reader;
             EXPECT_EQ(reader.ImportBytes(bytes(kng), size(kng), &raw, bin), 0);
             EXPECT_EQ(reader.WindowChanges().Text(QStringLiteral("echo records")),
                       QStringLiteral("2 echo records hold a sampled window that an echo record cannot hold as read: an "
                                      "end beyond 655.35 m was rounded to whole metres (2)"));
         },
         2, {}},
        {"echo file of a sounder log",
         [&](CRawDataFile&, std::FILE* bin) {
             CFileCee reader;
             EXPECT_EQ(reader.ImportEchoBytes(bytes(cee), size(cee), bin), 0);
         },
         1,
         {QStringLiteral("[CEE-Import] 1 echo records hold a sampled window that an echo record cannot hold as read: an "
                         "end before its start was raised to the start (1).")}},
        {"sentences with echoes",
         [&](CRawDataFile& raw, std::FILE* bin) {
             CFileOdcSyqwestSounder reader;
             EXPECT_EQ(reader.ImportBytes(odc.data(), odc.size(), &raw, bin), 0);
         },
         1,
         {QStringLiteral("[ODC-Import] 1 echo records hold a sampled window that an echo record cannot hold as read: an "
                         "end beyond 655.35 m was rounded to whole metres (1).")}},
        {"client recording",
         [&](CRawDataFile& raw, std::FILE* bin) {
             CFileSonarsuiteClient reader;
             EXPECT_EQ(reader.ImportBytes(bytes(keb), size(keb), &raw, bin), 0);
         },
         2,
         {QStringLiteral("[KEB-Import] 2 echo records hold a sampled window that an echo record cannot hold as read: an "
                         "end before its start was raised to the start (2).")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stream of its own for each reader, so that the number of echo records is that of one
        // import.
        std::FILE* bin = std::tmpfile();
        ASSERT_NE(bin, nullptr);
        CRawDataFile raw;
        // The capture has to exist before the import starts, or its warnings would be missed.
        bvtest::CLogCapture log;
        c.import(raw, bin);
        // Read before the stream is closed, as a temporary file is gone after that.
        EXPECT_EQ(ReadEchoes(StreamBytes(bin)).size(), c.echoes);
        std::fclose(bin);
        EXPECT_EQ(log.Texts(LOG_WARNING), c.logged);
    }
}

// The split-beam reader writes no log of its own: the import that runs it tells the window
// changes of the file, once.
TEST_F(SounderLogs, DriverTellsTheWindowChangesOfASplitBeamFile)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(32631, map), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);
    const QString project = bvtest::NewTempFolder(QStringLiteral("kngwindows"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    const double when = Utc(14, 2, 2012, 23, 10, 11);
    QByteArray kng = KngDatagram("TAG0", FileTimeOf(when), "line");
    for (int i = 0; i < 3; ++i) {
        QByteArray data(72 + 2 * 1000, '\0');
        PutLeFloat(data, 24, 1e-3f);
        // Both ends lie beyond 655.35 m and are stored in whole metres, but 750 m loses nothing by
        // it. So the first of the three datagrams is not counted and the warning speaks of 2.
        PutLeFloat(data, 28, i == 0 ? 1500.0f : 1500.5f);   // 750 m, then 750.25 m
        PutLe32(data, 68, 1000);
        kng.append(KngDatagram("RAW0", FileTimeOf(when + i), data));
    }
    const QString path = project + QStringLiteral("/line.raw");
    ASSERT_TRUE(bvtest::WriteAll(path, kng));

    bvtest::CLogCapture log;
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &cfg;
    run.formatCode = IMPORT_FORMAT_KONGSBERG;
    run.selectedFiles = {path};
    ASSERT_EQ(run.ImportFiles(&files, project).imported, 1);
    // The whole list is compared, not searched: a second warning, or one per datagram, would fail
    // the test.
    EXPECT_EQ(log.Texts(LOG_WARNING),
              QStringList{QStringLiteral("[Import] 2 echo records of [%1] hold a sampled window that an echo record "
                                         "cannot hold as read: an end beyond 655.35 m was rounded to whole metres (2).")
                              .arg(path)});
    files.Files()[0]->DeleteFiles();
}

namespace {

// One reading of a recording held in memory: the raw data records, the echo records, what the
// reader tells of an end inside a record.
struct CutReading {
    CRawDataFile file;
    QByteArray echoes;
    QString warning;
};

using ReadInMemory = std::function<void(const QByteArray&, CRawDataFile*, std::FILE*, QString&)>;

// Fills the caller's object instead of returning one. The echo bytes are taken before the stream
// is closed and deleted.
void ReadWith(const ReadInMemory& read, const QByteArray& bytes, CutReading& out)
{
    std::FILE* bin = std::tmpfile();
    EXPECT_NE(bin, nullptr);
    read(bytes, &out.file, bin, out.warning);
    out.echoes = StreamBytes(bin);
    std::fclose(bin);
}

// Puts the readers that work on memory behind one signature, so that a table can hold them side by
// side. A new reader is made for each call; a date or a warning of one reading cannot pass into
// the next. The return code is left out, as the test compares the records and the warning.
template <typename Reader>
ReadInMemory BytesReader()
{
    return [](const QByteArray& bytes, CRawDataFile* file, std::FILE* bin, QString& warning) {
        Reader reader;
        reader.ImportBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), file, bin);
        warning = reader.Warning();
    };
}

// The frames of a sonar log: where each begins (after the 8-byte file header), by the block size
// of its header (SL2: at 28 of 144 bytes).
std::vector<qsizetype> Sl2FrameStarts(const QByteArray& bytes)
{
    // Walks from frame to frame by the stated block sizes and stops when fewer than 144 bytes, a
    // whole frame header, remain. The sizes must not be 0, or the walk would stay in place. The
    // casts keep a byte of 0x80 or more from being read as negative and spoiling the little-endian
    // sum.
    std::vector<qsizetype> starts;
    for (qsizetype at = 8; at + 144 <= bytes.size();) {
        starts.push_back(at);
        at += qsizetype(std::uint8_t(bytes[at + 28]) | (std::uint8_t(bytes[at + 29]) << 8));
    }
    return starts;
}

} // namespace

// A recording whose copy stopped early (an interrupted copy, a power loss) ends inside one of its
// records: the whole records before it are imported, each as the whole file gives it, the cut
// record is not used in part, and the surveyor is told which record the file ends in and how many
// were kept, in the log (a warning, no success line) and in the import's closing message. The
// whole recording imports as before, a plain success.
TEST_F(SounderLogs, RecordingsCutInsideARecordKeepTheWholeRecordsAndSaySo)
{
    const QString sl2Path = bvtest::SharedTestData(QStringLiteral("lowrance/example.sl2"));
    BV_REQUIRE_SHARED_DATA(sl2Path);
    QFile sl2File(sl2Path);
    ASSERT_TRUE(sl2File.open(QIODevice::ReadOnly));
    const QByteArray sl2 = sl2File.readAll();
    const std::vector<qsizetype> frames = Sl2FrameStarts(sl2);
    const auto sl2Block = [&](std::size_t i) {
        return qsizetype(std::uint8_t(sl2[frames[i] + 28]) | (std::uint8_t(sl2[frames[i] + 29]) << 8));
    };
    // The cut cases name frames by number, so the count is fixed first: index 654 is frame 655,
    // and index 1307 is the last one.
    ASSERT_EQ(frames.size(), 1308u);
    ASSERT_EQ(frames.back() + sl2Block(1307), sl2.size()) << "the log ends with a whole frame";

    const double t0 = Utc(14, 3, 2021, 12, 0, 0);
    QByteArray dso;
    std::vector<qsizetype> dsoStarts;
    for (int i = 0; i < 4; ++i) {
        // Noted before the record is added, so entry i is the offset at which record i begins and
        // also the length of the whole records before it.
        dsoStarts.push_back(dso.size());
        dso += DsoRecord(qPrintable(QStringLiteral("14 03 2021 01 00 0%1 000").arg(i)),
                         DsoEcho('1', 'M', std::uint32_t(1000 + 100 * i), {std::uint16_t(i), 7, 9}));
    }
    QByteArray kng;
    std::vector<qsizetype> kngStarts;
    for (int i = 0; i < 4; ++i) {
        kngStarts.push_back(kng.size());
        QByteArray dep;
        Le32(dep, 1);
        LeFloat(dep, 10.0f + float(i));
        QByteArray raw0(72, '\0');
        PutLe32(raw0, 68, 2);
        Le16(raw0, std::uint16_t(i));
        Le16(raw0, 5);
        // Each turn adds two datagrams, so the fourth second starts at datagram 7. The data is 8
        // and 76 bytes long and every datagram has 20 bytes around it, which gives 28 and 96.
        kng += KngDatagram("DEP0", FileTimeOf(t0 + i), dep) + KngDatagram("RAW0", FileTimeOf(t0 + i), raw0);
    }
    kngStarts.push_back(kng.size());
    QByteArray keb = KebHeader("KEB binary v1");
    std::vector<qsizetype> kebStarts;
    for (int i = 0; i < 4; ++i) {
        kebStarts.push_back(keb.size());
        keb += KebRecord(0xB9, KebB9Body(2, 15, 7, 2020, 12, 0, i, 0, {1, std::uint16_t(i), 3}, 10.0f + float(i), 20.0f));
    }
    QByteArray ses = SesFileHeader(3, 320);
    std::vector<qsizetype> sesStarts;
    for (int i = 0; i < 4; ++i) {
        sesStarts.push_back(ses.size());
        ses += Ses320Block(qPrintable(QStringLiteral("12:00:0%1").arg(i)), "5212.3456", "00412.7654", 64,
                           QByteArray(1, char(i)) + QByteArray(1, '\x12'));
    }
    // This reader takes an open file, not bytes, so the array is opened as one in memory. The copy
    // gives fmemopen a buffer it may write to and has to live until the file is closed.
    const ReadInMemory readSes = [](const QByteArray& bytes, CRawDataFile* file, std::FILE* bin, QString& warning) {
        QByteArray copy = bytes;
        std::FILE* in = fmemopen(copy.data(), std::size_t(copy.size()), "rb");
        ASSERT_NE(in, nullptr);
        CFileSes reader;
        reader.Read(in, bin, file);
        std::fclose(in);
        warning = reader.Warning();
    };
    // Builds the sentence expected from the reader. The number counts from 1 and names the cut
    // record, so the records kept are one fewer.
    const auto note = [](const char* unit, std::size_t number, const QString& there, std::size_t kept) {
        return QStringLiteral("The file ends inside %1 %2 (%3): the %4 whole %1(s) before it were kept, the rest of the file "
                              "is missing.")
            .arg(QLatin1String(unit))
            .arg(number)
            .arg(there)
            .arg(kept);
    };
    const auto of = [](qsizetype present, qsizetype whole) {
        return QStringLiteral("%1 of its %2 bytes are there").arg(present).arg(whole);
    };

    // Two kinds of cut are covered. Where the record's length can already be read, the message
    // gives both sizes: 400 of 320 + 4 x 64 = 576 bytes. Where the cut lies in the stamp or block
    // header, the length is not known and the message gives just the bytes that are there.
    const struct {
        const char* name;
        int code;
        ReadInMemory read;
        QByteArray whole;
        qsizetype cut;        // the bytes of the cut copy
        qsizetype kept;       // the bytes of the whole records before the cut
        // In the datagram case the cut is 50 bytes into the fourth second: the depth datagram of
        // 28 bytes is whole, 22 of the 96 bytes of the next are there, and 7 datagrams are kept.
        QString note;
    } cases[] = {
        {"log.sl2", IMPORT_FORMAT_LOWRANCE, BytesReader<CFileLow>(), sl2, frames[654] + 1000, frames[654],
         note("frame", 655, of(1000, sl2Block(654)), 654)},
        {"header.sl2", IMPORT_FORMAT_LOWRANCE, BytesReader<CFileLow>(), sl2, frames[1307] + 100, frames[1307],
         note("frame", 1308, of(100, sl2Block(1307)), 1307)},
        {"rec.dso", IMPORT_FORMAT_ODOM, BytesReader<CFileDSO>(), dso, dsoStarts[3] + 40, dsoStarts[3],
         note("record", 4, of(40, dso.size() - dsoStarts[3]), 3)},
        {"stamp.dso", IMPORT_FORMAT_ODOM, BytesReader<CFileDSO>(), dso, dsoStarts[2] + 10, dsoStarts[2],
         note("record", 3, QStringLiteral("10 bytes of it are there"), 2)},
        // Each second a depth datagram of 28 bytes and a sample datagram of 96.
        {"rec.all", IMPORT_FORMAT_KONGSBERG, BytesReader<CFileKng>(), kng, kngStarts[3] + 50, kngStarts[3] + 28,
         note("datagram", 8, of(22, 96), 7)},
        {"rec.keb", IMPORT_FORMAT_KEB, BytesReader<CFileSonarsuiteClient>(), keb, kebStarts[3] + 2000, kebStarts[3],
         note("record", 4, of(2000, keb.size() - kebStarts[3]), 3)},
        {"rec.ses", IMPORT_FORMAT_INNOMAR, readSes, ses, sesStarts[2] + 400, sesStarts[2],
         note("block", 3, of(400, 320 + 4 * 64), 2)},
        {"header.ses", IMPORT_FORMAT_INNOMAR, readSes, ses, sesStarts[3] + 200, sesStarts[3],
         note("block", 4, QStringLiteral("200 bytes of it are there"), 3)},
    };

    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(32631, map), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);
    const QString project = bvtest::NewTempFolder(QStringLiteral("cutrecordings"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    // Each case checked in its own call, so that a failed assertion ends that case only.
    const auto check = [&](const auto& c) {
        // The reading of the cut copy is the reading of its whole records: every raw data record
        // and every echo record as the whole file gives it, the cut record adding none.
        CutReading whole, before, cut;
        ReadWith(c.read, c.whole, whole);
        ReadWith(c.read, c.whole.left(c.kept), before);
        ReadWith(c.read, c.whole.left(c.cut), cut);
        EXPECT_EQ(whole.warning.toStdString(), "");
        EXPECT_EQ(before.warning.toStdString(), "");
        EXPECT_EQ(cut.warning.toStdString(), c.note.toStdString());
        // Guards the comparison below: with no records at all it would hold without showing
        // anything.
        ASSERT_GT(before.file.records.size(), 0u);
        // Makes sure that the cut takes something away. Records and echo bytes are added up
        // because one of them may stay the same: where a sample datagram is cut, the raw data
        // records are complete and an echo is missing.
        ASSERT_LT(before.file.records.size() + std::size_t(before.echoes.size()),
                  whole.file.records.size() + std::size_t(whole.echoes.size()));
        // Fatal, as the loop uses one index for the lists and would read past the shorter one.
        ASSERT_EQ(cut.file.records.size(), before.file.records.size());
        for (std::size_t i = 0; i < cut.file.records.size(); ++i) {
            EXPECT_TRUE(cut.file.records[i]->Equals(*whole.file.records[i])) << "record " << i;
            EXPECT_TRUE(cut.file.records[i]->Equals(*before.file.records[i])) << "record " << i;
        }
        EXPECT_EQ(cut.echoes, before.echoes);
        EXPECT_TRUE(whole.echoes.startsWith(cut.echoes));

        // Imported: the whole file a plain success, the cut copy kept and told.
        for (const bool isCut : {false, true}) {
            SCOPED_TRACE(isCut ? "cut" : "whole");
            // The two files need different names in the same folder. The cut one keeps the name
            // from the table, which the closing message quotes.
            const QString name = (isCut ? QString() : QStringLiteral("whole-")) + QLatin1String(c.name);
            const QString path = project + QLatin1Char('/') + name;
            ASSERT_TRUE(bvtest::WriteAll(path, isCut ? c.whole.left(c.cut) : c.whole));
            bvtest::CLogCapture log;
            CRawDataFiles files;
            CRawDataImport run;
            run.cfg = &cfg;
            run.formatCode = c.code;
            run.selectedFiles = {path};
            const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
            // A cut recording counts as imported and not as failed; that something is missing is
            // told by Clean and by the message.
            ASSERT_EQ(outcome.imported, 1);
            EXPECT_EQ(outcome.failed, 0);
            if (!isCut) {
                EXPECT_TRUE(outcome.Clean());
                EXPECT_EQ(outcome.Message().toStdString(), "File(s) successfully imported as raw data file(s).");
                EXPECT_FALSE(log.Contains(LOG_WARNING, QStringLiteral("in part")));
            } else {
                EXPECT_FALSE(outcome.Clean());
                EXPECT_EQ(outcome.Message().toStdString(),
                          QStringLiteral("1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n%1 (imported): %2")
                              .arg(name, c.note)
                              .toStdString());
                // The warning must appear exactly once, with the path and the same note that the
                // reader gave.
                EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("The file [%1] has been imported as raw data in part. %2")
                                                     .arg(path, c.note)),
                          1)
                    << qPrintable(log.Entries().join(QLatin1Char('\n')));
                // A recording kept in part must not also be reported as a success, nor as an
                // error.
                EXPECT_EQ(log.Texts(LOG_SUCCESS).join(QLatin1Char('\n')).toStdString(), "");
                EXPECT_EQ(log.Texts(LOG_ERROR).join(QLatin1Char('\n')).toStdString(), "");
            }
            // Both passes and the cases after them use the same RawData folder, so the files of
            // this import are removed first.
            files.Files()[0]->DeleteFiles();
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}
