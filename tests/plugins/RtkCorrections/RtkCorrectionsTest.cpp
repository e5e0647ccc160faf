// The RTK correction relay: RTCM 3 frame checks against gpsd's decoder, the framer over every way
// a stream can be cut, the source table, the GGA sentence, the caster client's requests on
// loopback, and the staged plug-in relaying from rtklib's str2str caster to a pseudo-terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

#include "CasterPeer.h"
#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "RtkCorrections/NMEAEncoder.h"
#include "RtkCorrections/NTRIPClient.h"
#include "RtkCorrections/RTCMDecoder.h"
#include "RtkCorrections/RTCMFramer.h"
#include "RtkCorrections/SourceTableReader.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataHeartbeat.h"
#include "foundation/AppServices.h"
#include "foundation/Credentials.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "framework/Tcp.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// Message 1005 (station 2003) as the RTCM 3 standard prints it.
const QByteArray kStandardFrame = QByteArray::fromHex("D300133ED7D30202980EDEEF34B4BD62AC0941986F33360B98");

// A frame of a message number with a pseudo-random payload of the given length.
QByteArray MakeFrame(int number, int length, std::mt19937& random)
{
    // Builds the frame from the front: preamble byte, two length bytes, payload, then the three
    // CRC bytes, so a frame is always length + 6 bytes long.
    QByteArray frame;
    frame.append(static_cast<char>(0xD3));
    // Only ten bits hold the payload length, the upper two here and the lower eight in the next
    // byte; 300 becomes 1 and 44. The six bits above them stay zero, and a length over 1023 does
    // not fit.
    frame.append(static_cast<char>((length >> 8) & 0x03));
    frame.append(static_cast<char>(length & 0xFF));
    for (int i = 0; i < length; ++i)
        frame.append(static_cast<char>(random() & 0xFF));
    // The message number is the first twelve bits of the payload. 1005 is 0x3ED, so byte 3 becomes
    // 0x3E and the high half of byte 4 becomes 0xD, while its low half keeps its random bits. A
    // payload under two bytes has no room for a number and is left as it is.
    if (length >= 2) {
        frame[3] = static_cast<char>(number >> 4);
        frame[4] = static_cast<char>(((number & 0x0F) << 4) | (frame[4] & 0x0F));
    }
    // The CRC covers header and payload, so it is taken after the number is written and before its
    // own bytes are appended.
    const std::uint32_t crc =
        CRTCMDecoder::Crc24q(reinterpret_cast<const unsigned char*>(frame.constData()), static_cast<std::size_t>(frame.size()));
    // High byte first; each cast keeps only the low eight bits of the shifted value.
    frame.append(static_cast<char>(crc >> 16));
    frame.append(static_cast<char>(crc >> 8));
    frame.append(static_cast<char>(crc));
    return frame;
}

// The length is that of the payload alone, without the three header bytes and the three CRC bytes.
struct FrameSize {
    int number;
    int length;
};
// Message numbers gpsd reports whatever their content (their own layout or raw), lengths up to the
// longest frame.
const FrameSize kFrames[] = {{1005, 19}, {4093, 5}, {1029, 300}, {1019, 61}, {4094, 1023}, {4001, 40}, {1230, 2}};

// Returns the standard frame followed by one frame for each entry of kFrames, 25 + 1492 = 1517
// bytes. When a list is given, the same frames are added to it in stream order, so an index into
// it matches the position in the stream.
QByteArray MadeStream(std::vector<QByteArray>* frames = nullptr)
{
    // The fixed seed gives the same bytes on each call, so a test may build the stream twice and
    // compare.
    std::mt19937 random(60);
    QByteArray stream = kStandardFrame;
    if (frames)
        frames->push_back(kStandardFrame);
    for (const FrameSize& size : kFrames) {
        const QByteArray frame = MakeFrame(size.number, size.length, random);
        if (frames)
            frames->push_back(frame);
        stream += frame;
    }
    return stream;
}

// Runs the decoder on the whole array. After a true result the caller reads messageNumber and
// messageLength from the decoder, so those values belong to the latest call.
bool Check(CRTCMDecoder& decoder, const QByteArray& bytes)
{
    return decoder.CheckFrame(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

// Everything the framer hands out for a stream pushed in the given pieces, and the frames it saw.
QByteArray Framed(CRTCMFramer& framer, const std::vector<QByteArray>& pieces, std::vector<std::uint16_t>* numbers, bool flush)
{
    // Collects the framer's output over all pieces. Bytes the framer still holds at the end are
    // missing from the result unless flush is set.
    QByteArray out;
    // Pieces and ready bytes are read before Consume, which gives them up; without Consume the
    // next round would hand out the same bytes and numbers again. Pieces that are no frame add
    // their bytes to the output but no number.
    auto take = [&] {
        for (const CRTCMFramer::Piece& p : framer.Pieces())
            if (p.frame && numbers)
                numbers->push_back(p.messageNumber);
        out.append(framer.Ready(), static_cast<qsizetype>(framer.ReadyCount()));
        framer.Consume();
    };
    // Output is taken after each push, as a caller reading from a socket would. A piece may be
    // empty, when a cut falls at an end of the stream or both cuts fall together.
    for (const QByteArray& piece : pieces) {
        framer.Push(piece.constData(), static_cast<std::size_t>(piece.size()));
        take();
    }
    if (flush) {
        framer.Flush();
        take();
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames

TEST(RtcmFrameTest, GpsdAcceptsEveryMadeFrameAndTheCheckAgrees)
{
    BV_REQUIRE_PEER("gpsdecode");
    std::vector<QByteArray> frames;
    const QByteArray stream = MadeStream(&frames);
    int code = -1;
    const QByteArray decoded = bvtest::RunProgram(QStringLiteral("gpsdecode"), {QStringLiteral("-j")}, stream, &code);
    ASSERT_EQ(code, 0);
    std::vector<std::pair<int, int>> gpsd;
    // The decoder program prints one JSON object per line. The empty piece after the last line
    // end, or a line that is no JSON, parses to an empty object whose class does not match, so it
    // is skipped.
    for (const QByteArray& line : decoded.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("class").toString() == QLatin1String("RTCM3"))
            gpsd.emplace_back(o.value("type").toInt(), o.value("length").toInt());
    }
    // The counts must agree before the loop below, which uses the same index in both lists.
    ASSERT_EQ(gpsd.size(), frames.size()) << decoded.constData();
    CRTCMDecoder decoder;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(Check(decoder, frames[i]));
        EXPECT_EQ(decoder.messageNumber, gpsd[i].first);
        EXPECT_EQ(decoder.messageLength, gpsd[i].second);
        // One flipped bit anywhere in the frame, CRC included, is caught.
        for (int at = 0; at < frames[i].size(); at += std::max<int>(1, static_cast<int>(frames[i].size()) / 40)) {
            // The step is one byte for frames under 80 bytes and grows with the frame: 1029 / 40
            // gives 25 for the longest one. The flip also lands in the header, where it breaks the
            // preamble, sets a reserved bit or changes the length.
            QByteArray bad = frames[i];
            bad[at] = static_cast<char>(bad[at] ^ 0x10);
            EXPECT_FALSE(Check(decoder, bad)) << "byte " << at;
        }
        // A frame is only whole with all its bytes.
        EXPECT_FALSE(Check(decoder, frames[i].left(frames[i].size() - 1)));
    }
    // gpsd finds the flipped byte too (it names the failure in its log and decodes on).
    QByteArray damaged = stream;
    // This is byte 10 of the second frame, payload byte 7, so its header stays intact and only the
    // CRC can show the damage.
    damaged[kStandardFrame.size() + 10] = static_cast<char>(damaged[kStandardFrame.size() + 10] ^ 0x01);
    // The checksum message goes to the error output; the shell joins it to the standard output,
    // which is where the test looks for it.
    const QStringList args = {QStringLiteral("-c"), QStringLiteral("gpsdecode -j -D 5 2>&1")};
    // The undamaged stream is run first, so that the message in the next run can only come from
    // the flipped bit.
    EXPECT_FALSE(bvtest::RunProgram(QStringLiteral("sh"), args, stream).contains("checksum failure"));
    EXPECT_TRUE(bvtest::RunProgram(QStringLiteral("sh"), args, damaged).contains("RTCM3 data checksum failure"));
    // Skipping the first frame puts the damaged one at the start of the buffer, where CheckFrame
    // looks.
    EXPECT_FALSE(Check(decoder, damaged.mid(kStandardFrame.size())));
}

TEST(RtcmFrameTest, StandardExampleAndHeaderRules)
{
    CRTCMDecoder decoder;
    ASSERT_TRUE(Check(decoder, kStandardFrame));
    EXPECT_EQ(decoder.messageNumber, 1005);
    EXPECT_EQ(decoder.messageLength, 19);
    // 22 bytes are the 3 of the header and the 19 of the payload; the result is the frame's last
    // three bytes, 36 0B 98.
    EXPECT_EQ(CRTCMDecoder::Crc24q(reinterpret_cast<const unsigned char*>(kStandardFrame.constData()), 22), 0x360B98u);
    QByteArray reserved = kStandardFrame;
    // 0x04 is the lowest of the six reserved bits, directly above the two length bits. The length
    // still reads as 19, but the frame must be refused.
    reserved[1] = static_cast<char>(0x04);
    EXPECT_FALSE(Check(decoder, reserved));
    QByteArray preamble = kStandardFrame;
    preamble[0] = static_cast<char>(0xD2);
    EXPECT_FALSE(Check(decoder, preamble));
    // Five bytes are fewer than the six a frame with an empty payload takes.
    EXPECT_FALSE(Check(decoder, kStandardFrame.left(5)));
    // Payload length 300 (second byte 1, third 44): the check covers 303 bytes, the frame is 306.
    std::mt19937 random(1);
    const QByteArray long300 = MakeFrame(1029, 300, random);
    EXPECT_EQ(static_cast<unsigned char>(long300[1]), 1);
    EXPECT_EQ(static_cast<unsigned char>(long300[2]), 44);
    // Bytes after the frame do not matter: the check goes by the length in the header, not by the
    // size of the buffer.
    ASSERT_TRUE(Check(decoder, long300 + "tail"));
    EXPECT_EQ(decoder.messageLength + CRTCMDecoder::kOverhead, 306u);
}

// A stream of frames, a damaged frame and other bytes, cut anywhere: every byte comes out once,
// in order, and the good frames are recognised whole wherever the cuts fall.
TEST(RtcmFramerTest, AnyCutGivesTheSameBytesAndFrames)
{
    std::mt19937 random(5);
    QByteArray damaged = MakeFrame(1077, 30, random);
    // Byte 12 lies in the payload, so the number 1077 and the length still read correctly and only
    // the CRC fails. The framer must pass these bytes on without reporting a frame.
    damaged[12] = static_cast<char>(damaged[12] ^ 0x40);
    // The single 0xD3 before frame 1230 is a false start: the byte after it is the real preamble,
    // which has reserved bits set when read as a length byte. The framer has to give up the first
    // one and find the frame that starts one byte later.
    const QByteArray stream = QByteArray("\r\n") + kStandardFrame + MakeFrame(1019, 61, random) + damaged +
                              QByteArray("$GPGGA,not rtcm\r\n") + QByteArray(1, static_cast<char>(0xD3)) +
                              MakeFrame(1230, 2, random) + MakeFrame(4072, 0, random) + kStandardFrame;
    // 1077 is absent because its CRC fails, and the frame made with 4072 counts as 0 because its
    // empty payload holds no number.
    const std::vector<std::uint16_t> expected = {1005, 1019, 1230, 0, 1005};

    // The first cut visits every offset of the 187 bytes, both ends included. The second moves on
    // from it in steps of 7, starting with an empty middle piece.
    for (int first = 0; first <= stream.size(); ++first) {
        for (int second = first; second <= stream.size(); second += 7) {
            // A new framer for each pair of cuts keeps held bytes of one round out of the next.
            CRTCMFramer framer;
            std::vector<std::uint16_t> numbers;
            // No flush is asked for: the stream ends with a whole frame, so the framer may not be
            // holding anything back by then.
            const QByteArray out = Framed(framer, {stream.left(first), stream.mid(first, second - first), stream.mid(second)},
                                          &numbers, false);
            ASSERT_EQ(out, stream) << "cuts " << first << " " << second;
            ASSERT_EQ(numbers, expected) << "cuts " << first << " " << second;
        }
    }
}

TEST(RtcmFramerTest, HalfAFrameWaitsForItsRest)
{
    std::mt19937 random(9);
    const QByteArray third = MakeFrame(1033, 40, random);
    CRTCMFramer framer;
    // Two frames of 25 bytes and the first 20 of a 46 byte frame: 50 bytes are ready and 20 are
    // held.
    const QByteArray head = kStandardFrame + kStandardFrame + third.left(20);
    framer.Push(head.constData(), static_cast<std::size_t>(head.size()));
    ASSERT_EQ(framer.Pieces().size(), 2u);
    EXPECT_TRUE(framer.Pieces()[0].frame && framer.Pieces()[1].frame);
    EXPECT_EQ(framer.ReadyCount(), static_cast<std::size_t>(2 * kStandardFrame.size()));
    EXPECT_EQ(framer.Held(), 20u);
    // Consume must drop only what was ready. The 20 held bytes have to stay, or the 26 that follow
    // could not complete the third frame.
    framer.Consume();
    const QByteArray rest = third.mid(20);
    framer.Push(rest.constData(), static_cast<std::size_t>(rest.size()));
    ASSERT_EQ(framer.Pieces().size(), 1u);
    EXPECT_TRUE(framer.Pieces()[0].frame);
    EXPECT_EQ(QByteArray(framer.Ready(), static_cast<qsizetype>(framer.ReadyCount())), third);
    framer.Consume();
    // A pause hands out what is held, unchanged.
    framer.Push(third.constData(), 10);
    // Ten bytes of a frame whose header announces 40 bytes of payload: nothing is ready until
    // Flush gives up waiting for the rest.
    EXPECT_EQ(framer.ReadyCount(), 0u);
    framer.Flush();
    EXPECT_EQ(QByteArray(framer.Ready(), static_cast<qsizetype>(framer.ReadyCount())), third.left(10));
}

// ---------------------------------------------------------------------------------------------
// Source table and GGA

TEST(SourceTableTest, RecordsAfterTheStatusLineWithEnoughFields)
{
    const std::string str18 = "STR;MP18;a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p";            // 18 fields
    const std::string str17 = "STR;MP17;a;b;c;d;e;f;g;h;i;j;k;l;m;n;o";              // 17 fields
    // A record counts when it starts with STR, has at least 18 fields and stands between the
    // status line and ENDSOURCETABLE. MP17 falls one field short, LATE comes after the end, and in
    // the second case the record comes before the status line. An HTTP status line does not open
    // the table, and extra or empty fields at the end do no harm.
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> mounts;
    } cases[] = {
        {{"SOURCETABLE 200 OK", "Server: x", "", "CAS;host;2101;a;b;0;DEU;0;0;0.0.0.0;0;x", str18, "NET;N;x;B;N;;;;",
          str17, "STR;Z9;a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r", "ENDSOURCETABLE", "STR;LATE;a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p"},
         {"MP18", "Z9"}},
        {{str18, "SOURCETABLE 200 OK", "ENDSOURCETABLE"}, {}},
        {{"HTTP/1.1 200 OK", str18}, {}},
        {{"SOURCETABLE 200 OK", str18 + ";more;;"}, {"MP18"}},
    };
    // Each case needs its own reader, since the reader remembers from line to line whether the
    // table has begun or ended.
    for (const auto& c : cases) {
        CSourceTableReader reader;
        for (const std::string& line : c.lines)
            reader.Line(line);
        EXPECT_EQ(reader.mountPoints, c.mounts);
    }
}

TEST(GgaSentenceTest, WorkedExampleAndHemispheres)
{
    CGlobalData state;
    state.satellites = 5;
    state.hdop = 0.19;
    state.ellipsoidHeight = 400.0;
    // Subtracting the remainder of a day leaves midnight UTC, to which 12:34:56.7 is added. The
    // sentence shows 123456: the fraction is cut off, not rounded up to 57.
    const double noon = 1.7e9 - std::fmod(1.7e9, 86400.0) + 12 * 3600 + 34 * 60 + 56.7;
    // Degrees and minutes are written together, two digits of degrees for latitude and three for
    // longitude: 52.5 is 52 degrees 30 minutes, so 5230.000000, and -4.25 becomes 00415.000000
    // with W. A null sentence means that the loop checks only the checksum.
    const struct {
        double lat, lon;
        const char* sentence;
    } cases[] = {
        {52.5, -4.25, "$GPGGA,123456,5230.000000,N,00415.000000,W,1,05,0.19,400.00,M,0.00,M,,*5A\r\n"},
        {0.0, 0.0, nullptr},
        {-33.875, 151.2, nullptr},
        // Minutes that round to 60 carry into the degrees.
        {10.99999999999, -179.99999999999, "$GPGGA,123456,1100.000000,N,18000.000000,W,1,05,0.19,400.00,M,0.00,M,,*57\r\n"},
    };
    for (const auto& c : cases) {
        state.latitude = c.lat;
        state.longitude = c.lon;
        const std::string gga = CNMEAEncoder::Gga(state, noon);
        if (c.sentence) {
            EXPECT_EQ(gga, c.sentence);
        }
        ASSERT_GT(gga.size(), 6u);
        // The checksum is the XOR of the characters between the dollar sign and the star, both
        // left out, written as two hexadecimal digits after the star.
        unsigned sum = 0;
        const std::size_t star = gga.find('*');
        for (std::size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(gga[i]);
        EXPECT_EQ(std::stoul(gga.substr(star + 1, 2), nullptr, 16), sum);
    }
    // Zero is written with S and W, since only values above zero get N and E. A reader of the
    // sentence sees no difference, but a change of the comparison would show here.
    state.latitude = 0.0;
    state.longitude = 0.0;
    EXPECT_NE(CNMEAEncoder::Gga(state, noon).find(",0000.000000,S,00000.000000,W,"), std::string::npos);
    state.latitude = -33.875;
    state.longitude = 151.2;
    EXPECT_NE(CNMEAEncoder::Gga(state, noon).find(",3352.500000,S,15112.000000,E,"), std::string::npos);
    // A longitude outside the range of the globe gives an empty string instead of a sentence with
    // a false position.
    state.longitude = -9999.0;
    EXPECT_TRUE(CNMEAEncoder::Gga(state, noon).empty());
}

// ---------------------------------------------------------------------------------------------
// The caster client on loopback, against a caster played by the test

namespace {

// Accepts one client, reads its request up to the empty line, answers and keeps the socket
// open until the test ends.
struct FakeCaster {
    // Has its port before Serve is called, so a test can put the port into its settings first.
    bvtest::CTcpServer server;
    // Filled by the thread, as is client; the tests join the thread before they read either of
    // them.
    QByteArray request;
    QByteArray reply;
    std::thread thread;
    int client = -1;

    // Starts the one thread of this object, so it may be called only once: assigning to a thread
    // that is still joinable ends the program. The delay holds the answer back after the request
    // has come, which leaves the client waiting in its open call for that time.
    void Serve(const QByteArray& answer, unsigned delayMs = 0)
    {
        reply = answer;
        thread = std::thread([this, delayMs] {
            client = server.Accept(5000);
            if (client < 0)
                return;
            char buffer[8192];
            // A request may arrive in several reads, so they are joined until the empty line shows
            // up. Silence for three seconds, an error or a closed connection also ends the loop,
            // and the answer is sent even then.
            while (!request.contains("\r\n\r\n")) {
                pollfd fd{client, POLLIN, 0};
                if (::poll(&fd, 1, 3000) <= 0)
                    break;
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<int>(n));
            }
            bvplatform::SleepMilliseconds(delayMs);
            bvtest::WriteAll(client, reply);
        });
    }
    // The join comes first because the thread sets client, and because destroying a joinable
    // thread ends the program. Closing the socket is what the other side sees as the end of the
    // stream.
    ~FakeCaster()
    {
        if (thread.joinable())
            thread.join();
        if (client >= 0)
            ::close(client);
    }
};

// Finds the header by its exact spelling at the start of a line. Lines are split at LF, and
// trimming removes the CR left at their end. The text "(none)" tells a missing header from an
// empty one.
QByteArray HeaderValue(const QByteArray& request, const QByteArray& name)
{
    for (const QByteArray& line : request.split('\n')) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
    }
    return QByteArray("(none)");
}

} // namespace

TEST(NtripClientTest, StreamRequestAuthorisationAndReply)
{
    BV_REQUIRE_PEER("base64");
    // An ICY reply ends with its first line and data may follow in the same packet, while an
    // HTTP/1.1 reply has header lines up to an empty line. Both forms must leave the first data
    // byte for the reader. Empty credentials still send an Authorization header, the encoding of a
    // single colon.
    const struct {
        const char* user;
        const char* password;
        QByteArray mount;
        QByteArray reply;
        bool opens;
        QByteArray firstData;   // what the stream begins with after the reply
    } cases[] = {
        {"user", "pw", "TEST", "ICY 200 OK\r\n" + kStandardFrame, true, kStandardFrame.left(4)},
        {"", "", "TEST", "ICY 200 OK\r\nD", true, "D"},
        {"user", "pw", "RTCM3", "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\nX: y\r\n\r\n" + kStandardFrame, true,
         kStandardFrame.left(4)},
        {"user", "wrong", "TEST", "HTTP/1.0 401 Unauthorized\r\n", false, {}},
        // A mount point longer than any fixed request buffer goes out whole.
        {"user", "pw", QByteArray(3000, 'M'), "ICY 200 OK\r\n", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.left(20).toStdString());
        FakeCaster caster;
        ASSERT_TRUE(caster.server.Listening());
        caster.Serve(c.reply);
        NTRIPClient client;
        ASSERT_TRUE(client.Initialize());
        client.hostName = "127.0.0.1";
        client.port = static_cast<std::uint16_t>(caster.server.Port());
        client.userName = c.user;
        client.password = c.password;
        EXPECT_EQ(client.OpenStream(c.mount), c.opens);
        EXPECT_EQ(client.streamOpen, c.opens);
        // The request is written by the caster's thread, so it can be read only after the join.
        if (caster.thread.joinable())
            caster.thread.join();
        EXPECT_TRUE(caster.request.startsWith("GET /" + c.mount + " HTTP/1.0\r\n"));
        EXPECT_EQ(HeaderValue(caster.request, "User-Agent"), QByteArray("NTRIP BATHOVISTA/9.0"));
        EXPECT_EQ(HeaderValue(caster.request, "Connection"), QByteArray("close"));
        // The expected value comes from a separate program, so the client's encoder is not
        // compared with itself. The output ends with a line end, which the trim removes.
        const QByteArray expected = bvtest::RunProgram(QStringLiteral("base64"), {}, QByteArray(c.user) + ':' + c.password).trimmed();
        EXPECT_EQ(HeaderValue(caster.request, "Authorization"), "Basic " + expected);
        EXPECT_TRUE(caster.request.endsWith("\r\n\r\n"));
        if (!c.opens) {
            // After a refusal the client has to drop the connection on its own; CloseStream is not
            // called on this path.
            EXPECT_FALSE(client.tcp->IsConnected());
            continue;
        }
        // The reply header is consumed whole: the stream starts with the caster's data.
        QByteArray data;
        // The data may come in parts, so up to 20 waits of 200 ms are allowed. With no expected
        // data the loop does not run and two empty arrays are compared.
        for (int i = 0; i < 20 && data.size() < c.firstData.size(); ++i) {
            if (client.tcp->Wait(nullptr, nullptr, 200) != 0)
                continue;
            char buffer[64];
            const int n = client.tcp->Read(buffer, static_cast<int>(sizeof buffer));
            if (n > 0)
                data.append(buffer, n);
        }
        EXPECT_EQ(data.left(c.firstData.size()), c.firstData);
        client.CloseStream();
    }
    // Pins the encoding as a literal, which the plug-in test below uses for the same account.
    EXPECT_EQ(bvtest::RunProgram(QStringLiteral("base64"), {}, "user:pw").trimmed(), QByteArray("dXNlcjpwdw=="));
}

TEST(NtripClientTest, RefusesWithoutConnecting)
{
    // The server really listens, so that the failed Accept at the end shows that no connection was
    // tried, rather than one that could not succeed.
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    NTRIPClient client;
    ASSERT_TRUE(client.Initialize());
    client.hostName = "127.0.0.1";
    client.port = 0;
    EXPECT_FALSE(client.OpenStream("TEST"));
    EXPECT_FALSE(client.GetSourceTable());
    client.port = static_cast<std::uint16_t>(server.Port());
    client.hostName.clear();
    EXPECT_FALSE(client.OpenStream("TEST"));
    // A mount point that would end the request line is refused.
    client.hostName = "127.0.0.1";
    // The space and the line end would close the request line early and add a header of the mount
    // point's choosing.
    EXPECT_FALSE(client.OpenStream("TEST HTTP/1.0\r\nX-Injected: 1"));
    EXPECT_LT(server.Accept(300), 0);
}

// ---------------------------------------------------------------------------------------------
// The staged plug-in

namespace {

// Loads the plug-in once from a temporary program folder and shares it among the tests of the
// suite. Each test therefore sets its own configuration before StartPlugin and must leave the
// plug-in stopped.
class RtkHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
        const QString root = bvtest::NewTempFolder(QStringLiteral("rtkroot"));
        QDir().mkpath(root + QStringLiteral("/Plugins"));
        // The library must be in place, and the root set, before the manager is asked for the
        // plug-in. If the copy fails, the assertion leaves this function and s_plugin stays null,
        // which the tests check first.
        ASSERT_TRUE(QFile::copy(QStringLiteral(BV_RTKCORRECTIONS_SO), root + QStringLiteral("/Plugins/RtkCorrections.so")));
        bvplatform::SetProgramRootOverride(root);
        s_manager = new CPluginManager;
        s_plugin = s_manager->CreatePlugin(QStringLiteral("NTRIP Plugin for Bathovista"));
    }
    static void TearDownTestSuite()
    {
        // The plug-in goes before the manager that created it.
        delete s_plugin;
        s_plugin = nullptr;
        delete s_manager;
        s_manager = nullptr;
    }
    void TearDown() override
    {
        // Runs also after a failed assertion has left a test early, so no worker is carried into
        // the next test. After a normal end it is a second stop.
        if (s_plugin)
            s_plugin->StopPlugin();
    }

    // Reads the whole trace file anew on each call. Tests remember a line count or index from one
    // call and search from there in a later one, which works because lines are appended.
    static QStringList General() { return bvtest::TraceLines(QStringLiteral("General")); }

    static CPluginManager* s_manager;
    static CPlugin* s_plugin;
};
CPluginManager* RtkHost::s_manager = nullptr;
CPlugin* RtkHost::s_plugin = nullptr;

// The options carry no password; it is stored separately by KeepPassword under the same user, host
// and port.
QString Parameters(int port, const QString& extra = QString())
{
    return QStringLiteral("HostName=127.0.0.1;HostPort=%1;UserName=user;MountPnt=TEST;").arg(port) + extra;
}

void KeepPassword(int port, const QString& password)
{
    ASSERT_EQ(CCredentials().Set(QStringLiteral("ntrip/user@127.0.0.1:%1").arg(port), password), 0);
}

// Reads at the descriptor until count bytes came or the time is up.
QByteArray ReadFor(int fd, qsizetype count, int timeoutMs)
{
    // May return fewer bytes than asked for, on timeout, end of stream or error, and also more,
    // since each read takes up to 4096. Callers therefore compare the content and not only wait
    // for the count.
    QByteArray got;
    const std::uint64_t end = bvplatform::TickCount64() + static_cast<std::uint64_t>(timeoutMs);
    while (got.size() < count) {
        const std::uint64_t now = bvplatform::TickCount64();
        if (now >= end)
            break;
        pollfd fd1{fd, POLLIN, 0};
        // Waits only for the time that is left, so many small reads cannot stretch the total
        // beyond the timeout.
        if (::poll(&fd1, 1, static_cast<int>(end - now)) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<int>(n));
    }
    return got;
}

// Writes the stream in pieces of varying size with short pauses, so that the caster's blocks
// cut frames anywhere.
void FeedInPieces(int fd, const QByteArray& stream)
{
    std::mt19937 random(3);
    qsizetype at = 0;
    while (at < stream.size()) {
        // Pieces are 1 to 700 bytes long, so the 1029 byte frame is split at least once, and small
        // frames may share a piece.
        const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + static_cast<qsizetype>(random() % 700));
        ASSERT_TRUE(bvtest::WriteAll(fd, stream.mid(at, n)));
        at += n;
        bvplatform::SleepMilliseconds(3);
    }
}

} // namespace

// The relay end to end: str2str as the caster, the receiver on a pseudo-terminal. The receiver gets
// exactly the caster's stream; the password is used but never traced; when the caster goes away
// the plug-in waits between attempts and takes the stream up again once it is back.
TEST_F(RtkHost, RelaysTheCasterStreamByteForByteToThePty)
{
    BV_REQUIRE_PEER("str2str");
    BV_REQUIRE_PEER("socat");
    ASSERT_NE(s_plugin, nullptr);
    bvtest::CCasterPeer caster(QStringLiteral("Pa55-w0rd"));
    ASSERT_TRUE(caster.Start());
    // The caster picks its port in Start, and the key contains the port, so the password can be
    // stored only afterwards.
    KeepPassword(caster.Port(), QStringLiteral("Pa55-w0rd"));
    bvtest::CSocatPair pair(bvtest::NewTempFolder() + "/gnssA", bvtest::NewTempFolder() + "/gnssB");
    ASSERT_TRUE(pair.Start());
    // The plug-in is configured by port number; the mapping makes 45 stand for one end of the
    // pair, while the test reads at the other.
    ASSERT_TRUE(bvplatform::MapSerialPort(45, pair.linkA));
    const int receiver = pair.OpenPeerEnd();
    ASSERT_GE(receiver, 0);

    bvtest::CRecordSink sink;
    HWND window = RegisterMessageWindow(&sink);
    QObject monitor;
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    CDeviceConfig config;
    config.id = 4;
    config.connection = 0;
    config.serialPort = 45;
    config.serialSpeed = 115200;
    config.pluginName = QStringLiteral("NTRIP Plugin for Bathovista");
    config.advancedOptions = Parameters(caster.Port());
    s_plugin->PutConfig(&config);
    s_plugin->PutParent(window);
    // The General trace is shared by the suite, so searches start after the lines that are already
    // there.
    const int before = General().size();
    ASSERT_EQ(s_plugin->StartPlugin(), 0);
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        return bvtest::FindTrace(General(), QStringLiteral("Successfully opened NTRIP stream."), before) >= 0;
    }, 10000));
    bvplatform::SleepMilliseconds(400);   // the serial link settles and purges once open

    QByteArray stream;
    // Six copies make 6 * 1517 = 9102 bytes, enough to need several reads along the way.
    for (int i = 0; i < 6; ++i)
        stream += MadeStream();
    FeedInPieces(caster.Feed(), stream);
    QByteArray received = ReadFor(receiver, stream.size(), 10000);
    received += ReadFor(receiver, 1, 300);   // and nothing more
    EXPECT_EQ(received.size(), stream.size());
    // On a failure the offset of the first wrong byte is printed instead of thousands of binary
    // bytes.
    EXPECT_TRUE(received == stream) << "first difference at "
                                    << std::mismatch(received.begin(), received.end(), stream.begin(), stream.end()).first -
                                           received.begin();
    int status = 0;
    s_plugin->GetStatus(&status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_HEARTBEAT) > 0; }, 3000));

    const QStringList raw = bvtest::TraceLines(QStringLiteral("RtkCorrections.so"));
    EXPECT_GE(bvtest::FindTrace(raw, QStringLiteral("messageType=[1005], messageLength=[19], checksum = OK.")), 0);
    EXPECT_GE(bvtest::FindTrace(raw, QStringLiteral("messageType=[4094], messageLength=[1023], checksum = OK.")), 0);
    const QStringList general = General();
    EXPECT_GE(bvtest::FindTrace(general, QStringLiteral("[NTRIP] NTRIP PassWord = [********]"), before), 0);
    // Searched from the first line, not from before: the password may not stand anywhere in this
    // trace.
    EXPECT_LT(bvtest::FindTrace(general, QStringLiteral("Pa55-w0rd")), 0);

    // The caster goes away: a few spaced attempts, no spinning; then it is back.
    caster.Stop();
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        return bvtest::FindTrace(General(), QStringLiteral("NTRIP stream was closed by the caster."), before) >= 0;
    }, 5000));
    // Later searches start here, so that the successful opening at the start of the test is not
    // taken for the new one.
    const int closedAt = bvtest::FindTrace(General(), QStringLiteral("NTRIP stream was closed by the caster."), before);
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        return bvtest::CountTrace(General(), QStringLiteral("Starting stream..."), closedAt) >= 1;
    }, 10000));
    bvtest::PumpFor(2500); // at most two more attempts within 2.5 s of the first: spaced, not spinning
    const int attempts = bvtest::CountTrace(General(), QStringLiteral("Starting stream..."), closedAt);
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 3);
    s_plugin->GetStatus(&status);
    // The plug-in still reports 1 while it waits for the caster; a lost stream is not a failure
    // like a refused account.
    EXPECT_EQ(status, 1);
    // The same port is needed, because the options and the password key both name it.
    ASSERT_TRUE(caster.Start(caster.Port()));
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        return bvtest::FindTrace(General(), QStringLiteral("Successfully opened NTRIP stream."), closedAt) >= 0;
    }, 15000));
    const QByteArray again = MadeStream();
    FeedInPieces(caster.Feed(), again);
    EXPECT_EQ(ReadFor(receiver, again.size(), 10000), again);

    // Stopped while both windows and the sink still exist, since the plug-in was given the window
    // as its parent.
    s_plugin->StopPlugin();
    UnregisterMessageWindow(monitorWindow);
    UnregisterMessageWindow(window);
    ::close(receiver);
}

// A caster that wants the position: the fixed position, or else the host's live state, goes out
// as GGA at once, between line ends; a caster that refuses the account leaves the plug-in failed
// (status 2).
TEST_F(RtkHost, SendsThePositionAndFailsOnRefusal)
{
    ASSERT_NE(s_plugin, nullptr);
    bvtest::CTcpServer receiverServer;
    ASSERT_TRUE(receiverServer.Listening());
    FakeCaster caster;
    ASSERT_TRUE(caster.server.Listening());
    caster.Serve("ICY 200 OK\r\n");
    KeepPassword(caster.server.Port(), QStringLiteral("pw"));
    CDeviceConfig config;
    config.id = 5;
    // Here the receiver is a TCP server of the test to which the plug-in connects, in place of the
    // serial port of the other test.
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = receiverServer.Port();
    config.pluginName = QStringLiteral("NTRIP Plugin for Bathovista");
    config.advancedOptions = Parameters(caster.server.Port(), QStringLiteral("Initialize=1;Manual=1;Latitude=52.5;Longitude=-4.25;"));
    s_plugin->PutConfig(&config);
    // A host snapshot does not replace the fixed position.
    CGlobalData snapshot;
    snapshot.latitude = 10.0;
    snapshot.longitude = 20.0;
    EXPECT_EQ(s_plugin->Forward(&snapshot), 0);
    ASSERT_EQ(s_plugin->StartPlugin(), 0);
    const int receiver = receiverServer.Accept(10000);
    ASSERT_GE(receiver, 0);
    // The join makes request and client readable; by then the caster has sent its answer.
    if (caster.thread.joinable())
        caster.thread.join();
    ASSERT_GE(caster.client, 0);
    EXPECT_EQ(HeaderValue(caster.request, "Authorization"), QByteArray("Basic dXNlcjpwdw=="));
    const QByteArray gga = ReadFor(caster.client, 79, 5000);   // CR LF, 75 of sentence, CR LF
    // The time and the checksum vary from run to run and are matched by form only; the position
    // must be exactly the fixed one. The extra line ends before and after the sentence are part of
    // the match.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\r\\n\\$GPGGA,\\d{6},5230\\.000000,N,00415\\.000000,W,1,05,0\\.19,400\\.00,M,0\\.00,M,,\\*[0-9A-F]{2}\\r\\n\\r\\n$"));
    EXPECT_TRUE(pattern.match(QString::fromLatin1(gga)).hasMatch()) << gga.constData();
    s_plugin->StopPlugin();
    ::close(receiver);

    // Without the fixed position the host's live state goes out.
    FakeCaster live;
    // The answer is held back for 500 ms so that the Forward below reaches the plug-in before the
    // stream opens, as the first sentence goes out right then.
    live.Serve("ICY 200 OK\r\n", 500);
    KeepPassword(live.server.Port(), QStringLiteral("pw"));
    // The options still hold a latitude and a longitude, which must be ignored with Manual=0.
    config.advancedOptions = Parameters(live.server.Port(), QStringLiteral("Initialize=1;Manual=0;Latitude=52.5;Longitude=-4.25;"));
    s_plugin->PutConfig(&config);
    ASSERT_EQ(s_plugin->StartPlugin(), 0);
    const int receiver1 = receiverServer.Accept(10000);
    ASSERT_GE(receiver1, 0);
    // These values differ from the earlier snapshot and from the fixed position, so the sentence
    // shows which source was used: 10.5 gives 1030.000000 N and -20.25 gives 02015.000000 W.
    snapshot.latitude = 10.5;
    snapshot.longitude = -20.25;
    EXPECT_EQ(s_plugin->Forward(&snapshot), 0);
    if (live.thread.joinable())
        live.thread.join();
    ASSERT_GE(live.client, 0);
    const QByteArray liveGga = ReadFor(live.client, 79, 5000);
    EXPECT_TRUE(liveGga.contains(",1030.000000,N,02015.000000,W,1,05,0.19,400.00,M,")) << liveGga.constData();
    s_plugin->StopPlugin();
    ::close(receiver1);

    // A fixed position whose fields are no numbers is never sent as 0, 0: the host's live state
    // goes out instead.
    FakeCaster unread;
    unread.Serve("ICY 200 OK\r\n", 500);
    KeepPassword(unread.server.Port(), QStringLiteral("pw"));
    config.advancedOptions =
        Parameters(unread.server.Port(), QStringLiteral("Initialize=1;Manual=1;Latitude=;Longitude=4.25x;"));
    s_plugin->PutConfig(&config);
    ASSERT_EQ(s_plugin->StartPlugin(), 0);
    const int receiver3 = receiverServer.Accept(10000);
    ASSERT_GE(receiver3, 0);
    // The snapshot still holds 10.5 and -20.25, so the sentence expected is the same as before. An
    // empty latitude and a longitude with a letter behind the number both count as unreadable.
    EXPECT_EQ(s_plugin->Forward(&snapshot), 0);
    if (unread.thread.joinable())
        unread.thread.join();
    ASSERT_GE(unread.client, 0);
    const QByteArray unreadGga = ReadFor(unread.client, 79, 5000);
    EXPECT_TRUE(unreadGga.contains(",1030.000000,N,02015.000000,W,1,05,0.19,400.00,M,")) << unreadGga.constData();
    s_plugin->StopPlugin();
    ::close(receiver3);

    // Refused: one attempt, then the plug-in reports failure.
    FakeCaster refusing;
    refusing.Serve("HTTP/1.0 401 Unauthorized\r\n\r\n");
    config.advancedOptions = Parameters(refusing.server.Port());
    s_plugin->PutConfig(&config);
    ASSERT_EQ(s_plugin->StartPlugin(), 0);
    // The result is not asserted: the test is about the status, and the descriptor is closed below
    // only when a connection came.
    const int receiver2 = receiverServer.Accept(10000);
    int status = 0;
    // The refusal is handled while the plug-in runs, after StartPlugin has already returned 0, so
    // the status is polled until it turns to 2.
    EXPECT_TRUE(bvtest::PumpUntil([&] {
        s_plugin->GetStatus(&status);
        return status == 2;
    }, 10000));
    s_plugin->StopPlugin();
    if (receiver2 >= 0)
        ::close(receiver2);
}
