// MAVLink framing: the checksum, the message table (against the npm package node-mavlink), frames
// completed for sending and read back in every split, version 1 frames, bad checksums and the
// resynchronisation, signed frames, truncated payloads, unknown flags and a recorded log.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "Mavlink/MavlinkPeer.h"
#include "framework/mavlink/MavlinkFraming.h"
#include "support/TestSupport.h"

using namespace bvmavlink;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A version 2 frame as this program sends it.
Bytes SentFrame(std::uint32_t msgid, const Bytes& payload, std::uint8_t seqBase = 0)
{
    const MessageInfo* info = FindMessageInfo(msgid);
    MavlinkChannelStatus sending;
    sending.nextSendSeq = seqBase;
    MavlinkMessage message;
    message.msgid = msgid;
    std::memcpy(message.payload, payload.data(), payload.size());
    FinalizeMavlinkMessage(message, sending, info->minLength, info->maxLength, info->crcExtra);
    return SerializeMavlinkMessage(message);
}

// A frame built by hand, as another sender writes it (version 1 or 2, optionally signed).
Bytes ForeignFrame(bool v1, std::uint32_t msgid, const Bytes& payload, std::uint8_t incompat = 0)
{
    Bytes frame;
    if (v1)
        frame = {kMagicV1, static_cast<std::uint8_t>(payload.size()), 7, 1, 1, static_cast<std::uint8_t>(msgid)};
    else
        frame = {kMagicV2,
                 static_cast<std::uint8_t>(payload.size()),
                 incompat,
                 0,
                 7,
                 1,
                 1,
                 static_cast<std::uint8_t>(msgid),
                 static_cast<std::uint8_t>(msgid >> 8),
                 static_cast<std::uint8_t>(msgid >> 16)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint16_t crc = Crc16(frame.data() + 1, frame.size() - 1);
    const MessageInfo* info = FindMessageInfo(msgid);
    CrcAccumulate(info ? info->crcExtra : 0, crc);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    if (incompat & kIncompatSigned)
        for (int i = 0; i < kSignatureLength; ++i)
            frame.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return frame;
}

struct Receiver {
    MavlinkChannelStatus channel;
    MavlinkMessage buffer;
    std::vector<MavlinkMessage> Feed(const Bytes& bytes)
    {
        return FeedMavlinkBytes(channel, buffer, bytes.data(), bytes.size());
    }
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Counting(std::size_t n, std::uint8_t first = 1)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

} // namespace

TEST(MavlinkFraming, ChecksumHasTheCatalogueCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(text), 9), 0x6F91);
}

TEST(MavlinkFraming, TableHoldsTheCommonSetSortedWithTheValuesUsedHere)
{
    const auto table = MessageTable();
    ASSERT_EQ(table.size(), 205u);
    EXPECT_EQ(table.front().msgid, 0u);
    EXPECT_EQ(table.back().msgid, 12915u);
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].msgid, table[i].msgid) << i;
    // id, CRC_EXTRA, minimum, maximum length, flags, target offsets
    const MessageInfo expected[] = {
        {0, 50, 9, 9, 0, 0, 0},      {24, 24, 30, 52, 0, 0, 0},    {30, 39, 28, 28, 0, 0, 0},
        {31, 246, 32, 48, 0, 0, 0},  {33, 104, 28, 28, 0, 0, 0},   {44, 221, 4, 5, 3, 2, 3},
        {47, 153, 3, 4, 3, 0, 1},    {51, 196, 4, 5, 3, 2, 3},     {73, 38, 37, 38, 3, 32, 33},
    };
    for (const MessageInfo& row : expected) {
        const MessageInfo* info = FindMessageInfo(row.msgid);
        ASSERT_NE(info, nullptr) << row.msgid;
        const auto fields = [](const MessageInfo& m) {
            return std::tuple(m.msgid, m.crcExtra, m.minLength, m.maxLength, m.flags, m.targetSystemOffset,
                              m.targetComponentOffset);
        };
        EXPECT_EQ(fields(*info), fields(row)) << row.msgid;
    }
    EXPECT_EQ(FindMessageInfo(1000), nullptr);
    EXPECT_EQ(FindMessageInfo(12916), nullptr);
}

// Every row against the message definitions node-mavlink was generated from, a later revision:
// each message the two share has the same CRC_EXTRA and minimum length (both fixed by the base
// fields); the later revision may only have added extension fields.
TEST(MavlinkFraming, TableMatchesNodeMavlinkRowByRow)
{
    BV_REQUIRE_NODE_MAVLINK(module);
    const QString script = QStringLiteral(
        "const m = require(process.argv[1]);"
        "const r = {...m.minimal.REGISTRY, ...m.common.REGISTRY}; const out = {};"
        "for (const [id, c] of Object.entries(r)) out[id] = [c.MAGIC_NUMBER, "
        "  c.FIELDS.filter(f => !f.extension).reduce((s, f) => s + f.size * Math.max(f.length, 1), 0),"
        "  c.PAYLOAD_LENGTH];"
        "process.stdout.write(JSON.stringify(out));");
    const QByteArray json = bvtest::RunProgram(QStringLiteral("node"), {QStringLiteral("-e"), script, module});
    const QJsonObject rows = QJsonDocument::fromJson(json).object();
    ASSERT_GT(rows.size(), 200);
    int same = 0;
    std::vector<std::uint32_t> differing;
    for (const MessageInfo& row : MessageTable()) {
        const auto value = rows.value(QString::number(row.msgid));
        if (value.isUndefined())
            continue;
        const auto v = value.toArray();
        if (v.at(0).toInt() == row.crcExtra && v.at(1).toInt() == row.minLength && v.at(2).toInt() >= row.maxLength)
            ++same;
        else
            differing.push_back(row.msgid);
    }
    // Messages still marked work-in-progress in the definitions of the table; they changed before
    // they were released.
    const std::vector<std::uint32_t> workInProgress = {280, 281, 283, 287, 370, 371, 395, 12902, 12904, 12915};
    EXPECT_EQ(differing, workInProgress);
    EXPECT_EQ(same, 186);
}

TEST(MavlinkFraming, SentFrameHasTheProtocolLayout)
{
    // A heartbeat as this program answers one: custom mode 0, GCS, no autopilot, 0xC0, active, 3.
    const Bytes frame = SentFrame(0, {0, 0, 0, 0, 6, 8, 0xC0, 4, 3}, 41);
    ASSERT_EQ(frame.size(), 9u + 12u);
    const Bytes header = {kMagicV2, 9, 0, 0, 41, 255, 190, 0, 0, 0};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), frame.begin()));
    std::uint16_t crc = Crc16(frame.data() + 1, 9 + 9);
    CrcAccumulate(50, crc);
    EXPECT_EQ(frame[19], crc & 0xFF);
    EXPECT_EQ(frame[20], crc >> 8);

    // Trailing zero bytes are left out, down to one byte.
    EXPECT_EQ(SentFrame(44, {3, 0, 1, 1, 0})[1], 4);
    EXPECT_EQ(SentFrame(44, {0, 0, 0, 0, 0})[1], 1);
    EXPECT_EQ(SentFrame(44, {0, 0, 0, 0, 0}).size(), 13u);
}

TEST(MavlinkFraming, EverySplitOfAStreamDecodesTheSameFrames)
{
    const Bytes stream = Concat({Bytes{0x00, 0x55}, SentFrame(24, Counting(52)), ForeignFrame(true, 30, Counting(28)),
                                 ForeignFrame(false, 33, Counting(28), kIncompatSigned), SentFrame(73, Counting(38, 9))});
    Receiver whole;
    const auto expected = whole.Feed(stream);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[0].msgid, 24u);
    EXPECT_EQ(expected[1].msgid, 30u);
    EXPECT_EQ(expected[1].magic, kMagicV1);
    EXPECT_EQ(expected[2].msgid, 33u);
    EXPECT_EQ(expected[3].msgid, 73u);
    EXPECT_EQ(std::memcmp(expected[0].payload, Counting(52).data(), 52), 0);
    for (std::size_t cut1 = 0; cut1 <= stream.size(); cut1 += 7)
        for (std::size_t cut2 = cut1; cut2 <= stream.size(); cut2 += 13) {
            Receiver split;
            auto got = split.Feed(Bytes(stream.begin(), stream.begin() + cut1));
            auto more = split.Feed(Bytes(stream.begin() + cut1, stream.begin() + cut2));
            got.insert(got.end(), more.begin(), more.end());
            more = split.Feed(Bytes(stream.begin() + cut2, stream.end()));
            got.insert(got.end(), more.begin(), more.end());
            ASSERT_EQ(got.size(), expected.size()) << cut1 << " " << cut2;
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(SameFrame(got[i], expected[i])) << cut1 << " " << cut2;
        }
    // One byte at a time too.
    Receiver bytewise;
    std::size_t frames = 0;
    for (std::uint8_t b : stream)
        frames += bytewise.Feed({b}).size();
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(bytewise.channel.goodFrames, 4u);
    EXPECT_EQ(bytewise.channel.lastReceivedSeq, expected[3].seq);
}

TEST(MavlinkFraming, VersionOneFrameKeepsItsEightBitId)
{
    Receiver r;
    const auto got = r.Feed(ForeignFrame(true, 24, Counting(30)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].magic, kMagicV1);
    EXPECT_EQ(got[0].msgid, 24u);
    EXPECT_EQ(got[0].len, 30);
    EXPECT_EQ(got[0].sysid, 1);
    EXPECT_EQ(got[0].seq, 7);
}

TEST(MavlinkFraming, BadChecksumsAreDroppedAndTheParserResynchronises)
{
    const Bytes good = SentFrame(30, Counting(28));
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t frames;
        std::uint32_t errors;
    };
    Bytes badLow = good;
    badLow[badLow.size() - 2] ^= 0x01;
    Bytes badPayload = good;
    badPayload[12] ^= 0x80;
    // A 0xFD in place of the last checksum byte starts the next frame at once.
    Bytes cutShort = good;
    cutShort.back() = kMagicV2;
    const Bytes rest(good.begin() + 1, good.end());
    Bytes badFlags = good;
    badFlags[2] = 0x02;
    Bytes signedBad = ForeignFrame(false, 30, Counting(28), kIncompatSigned);
    signedBad[20] ^= 0x10;
    const Case cases[] = {
        {"bad low checksum byte", Concat({badLow, good}), 1, 1},
        {"bad payload byte", Concat({badPayload, good}), 1, 1},
        {"start byte as last checksum byte", Concat({cutShort, rest}), 1, 1},
        {"unknown incompatibility flag", Concat({badFlags, good}), 1, 1},
        {"signed frame with a bad checksum", Concat({signedBad, good}), 1, 1},
        {"unknown message id before", Concat({ForeignFrame(false, 1000, Counting(5)), good}), 2, 0},
    };
    for (const Case& c : cases) {
        Receiver r;
        const auto got = r.Feed(c.stream);
        ASSERT_EQ(got.size(), c.frames) << c.name;
        EXPECT_EQ(got.back().msgid, 30u) << c.name;
        EXPECT_EQ(std::memcmp(got.back().payload, Counting(28).data(), 28), 0) << c.name;
        EXPECT_GE(r.channel.parseErrors, c.errors) << c.name;
    }
}

TEST(MavlinkFraming, UnknownIdWithZeroExtraIsAccepted)
{
    // The table has no row: the frame is checked with CRC_EXTRA 0 and no zero fill.
    Receiver r;
    const auto got = r.Feed(ForeignFrame(false, 1000, Counting(5)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msgid, 1000u);
    EXPECT_EQ(got[0].len, 5);
}

TEST(MavlinkFraming, SignedFrameIsAcceptedWhateverItsSignature)
{
    Receiver r;
    const Bytes frame = ForeignFrame(false, 33, Counting(28), kIncompatSigned);
    const auto got = r.Feed(frame);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].incompatFlags, kIncompatSigned);
    EXPECT_EQ(got[0].signature[0], 0xA0);
    EXPECT_EQ(got[0].signature[12], 0xAC);
    // Nothing is reported before the last signature byte.
    Receiver partial;
    EXPECT_TRUE(partial.Feed(Bytes(frame.begin(), frame.end() - 1)).empty());
    EXPECT_EQ(partial.Feed({frame.back()}).size(), 1u);
}

TEST(MavlinkFraming, TruncatedPayloadIsZeroFilledToTheFullLength)
{
    Receiver r;
    // A long frame first leaves its bytes in the channel's buffer.
    ASSERT_EQ(r.Feed(SentFrame(24, Bytes(52, 0xEE))).size(), 1u);
    Bytes shortPayload = Counting(20);
    const auto got = r.Feed(SentFrame(24, shortPayload));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].len, 20);
    for (int i = 20; i < 52; ++i)
        EXPECT_EQ(got[0].payload[i], 0) << i;
}

// The public telemetry log (version 1 frames of a VTOL autopilot, each after an 8-byte time): the
// frames of the common set that node-mavlink's log reader finds valid are found here too, message by
// message, and none of them fails here.
TEST(MavlinkFraming, RecordedTelemetryLogDecodesAsNodeMavlinkReadsIt)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("mavlink/vtol.tlog"));
    BV_REQUIRE_PEER_FILE(path);
    BV_REQUIRE_NODE_MAVLINK(module);
    const QString script = QStringLiteral(R"(
const m = require(process.argv[1]);
const fs = require('fs');
const { Readable } = require('stream');
const common = {...m.minimal.REGISTRY, ...m.standard.REGISTRY, ...m.common.REGISTRY};
const splitter = new m.MavLinkTLogPacketSplitter();
const parser = new m.MavLinkPacketParser();
const counts = {};
Readable.from([fs.readFileSync(process.argv[2])]).pipe(splitter).pipe(parser);
parser.on('data', (p) => { const id = p.header.msgid; if (common[id]) counts[id] = (counts[id] || 0) + 1; });
parser.on('end', () => process.stdout.write(JSON.stringify(counts)));
)");
    const QByteArray json =
        bvtest::RunProgram(QStringLiteral("node"), {QStringLiteral("-e"), script, module, path});
    const QJsonObject expected = QJsonDocument::fromJson(json).object();
    ASSERT_GT(expected.size(), 20);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The frames of the common set as a link carries them: the log's times and the frames of the
    // autopilot's own dialect taken out (a failed frame's last checksum byte may be 0xFD, which
    // starts a new frame at once and so costs the frame that follows it).
    Bytes stream;
    for (qsizetype at = 0; at + 10 <= data.size();) {
        const auto magic = static_cast<std::uint8_t>(data[at + 8]);
        const qsizetype length = static_cast<std::uint8_t>(data[at + 9]) + (magic == kMagicV1 ? 8 : 12);
        ASSERT_TRUE(magic == kMagicV1 || magic == kMagicV2) << at;
        const auto id = static_cast<std::uint8_t>(data[at + 8 + 5]);
        if (magic == kMagicV1 && expected.contains(QString::number(id)))
            stream.insert(stream.end(), data.begin() + at + 8, data.begin() + std::min(data.size(), at + 8 + length));
        at += 8 + length;
    }
    Receiver r;
    std::map<std::uint32_t, int> counts;
    for (const MavlinkMessage& frame : r.Feed(stream)) {
        EXPECT_EQ(frame.magic, kMagicV1);
        ++counts[frame.msgid];
    }
    QJsonObject got;
    for (const auto& [id, n] : counts)
        got.insert(QString::number(id), n);
    EXPECT_EQ(QJsonDocument(got).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(r.channel.parseErrors, 0u);
}
