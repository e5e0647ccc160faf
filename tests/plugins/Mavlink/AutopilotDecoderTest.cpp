// The autopilot plug-in's decoding of frames: records and their flags, the message filter, length
// conditions on truncated and version 1 frames, the autopilot's system id, mission messages, and
// the frames it sends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AutopilotMicro/MavlinkAutopilot.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"

using namespace bvmavlink;

namespace {

// A received frame: the bytes of a version 2 (or 1) frame from a system, read by the parser.
MavlinkMessage Received(std::uint32_t msgid, const std::vector<std::uint8_t>& payload, std::uint8_t sysid = 1,
                        bool v1 = false)
{
    MavlinkMessage m;
    m.msgid = msgid;
    std::memcpy(m.payload, payload.data(), payload.size());
    MavlinkChannelStatus sending;
    const MessageInfo* info = FindMessageInfo(msgid);
    FinalizeMavlinkMessage(m, sending, info->minLength, static_cast<std::uint8_t>(payload.size()), info->crcExtra);
    m.sysid = sysid;
    if (v1) {
        m.magic = kMagicV1;
        m.len = static_cast<std::uint8_t>(payload.size());
    }
    // Parsed as it arrives: zero-filled to the message's full length.
    std::memset(m.payload + m.len, 0, sizeof m.payload - m.len);
    return m;
}

std::vector<std::uint8_t> GpsRawInt(std::int32_t lat, std::int32_t lon, std::int32_t alt, std::uint16_t eph,
                                    std::uint16_t epv, std::uint8_t fix, std::uint8_t sats, std::int32_t altEllipsoid)
{
    std::vector<std::uint8_t> p(52, 0);
    WriteField<std::int32_t>(p.data(), 8, lat);
    WriteField<std::int32_t>(p.data(), 12, lon);
    WriteField<std::int32_t>(p.data(), 16, alt);
    WriteField<std::uint16_t>(p.data(), 20, eph);
    WriteField<std::uint16_t>(p.data(), 22, epv);
    p[28] = fix;
    p[29] = sats;
    WriteField<std::int32_t>(p.data(), 30, altEllipsoid);
    return p;
}

std::vector<std::uint8_t> Attitude(float roll, float pitch, float yaw, float yawspeed = 0.0f)
{
    std::vector<std::uint8_t> p(28, 0);
    WriteField<float>(p.data(), 4, roll);
    WriteField<float>(p.data(), 8, pitch);
    WriteField<float>(p.data(), 12, yaw);
    WriteField<float>(p.data(), 24, yawspeed);
    return p;
}

std::vector<std::uint8_t> Heartbeat(std::uint8_t autopilot)
{
    return {0, 0, 0, 0, 11, autopilot, 0x81, 4, 3};
}

template <typename T>
const T& As(const AutopilotRecord& r)
{
    return static_cast<const T&>(*r.record);
}

} // namespace

TEST(AutopilotDecoder, GpsRawIntGivesPositionFixAndDop)
{
    CAutopilotDecoder d;
    d.enabled = {24};
    // eph known, epv unknown; an RTK fixed solution; the height above the ellipsoid from its own field.
    auto a = d.Handle(Received(24, GpsRawInt(521234567, -43456789, 12500, 80, 65535, 6, 14, 55750)));
    ASSERT_EQ(a.records.size(), 3u);
    const auto& pos = As<CRawDataPosition>(a.records[0]);
    EXPECT_NEAR(pos.latitude, 52.1234567, 1e-9);
    EXPECT_NEAR(pos.longitude, -4.3456789, 1e-9);
    EXPECT_DOUBLE_EQ(pos.mslHeight, 12.5);
    EXPECT_DOUBLE_EQ(pos.ellipsoidHeight, 55.75);
    EXPECT_EQ(a.records[0].flags, 0x5);
    EXPECT_EQ(As<CRawDataGps>(a.records[1]).fixQuality, 5);
    EXPECT_EQ(As<CRawDataGps>(a.records[1]).satellites, 14);
    EXPECT_EQ(a.records[1].flags, 0x3);
    EXPECT_DOUBLE_EQ(As<CRawDataDop>(a.records[2]).hdop, 0.8);
    EXPECT_EQ(a.records[2].flags, 0x1);

    // A sender without the ellipsoid height: only the height above mean sea level is known.
    const auto noEllipsoid = GpsRawInt(1, 1, 3000, 65535, 120, 3, 5, 0);
    a = d.Handle(Received(24, std::vector<std::uint8_t>(noEllipsoid.begin(), noEllipsoid.begin() + 30)));
    ASSERT_EQ(a.records.size(), 3u);
    EXPECT_DOUBLE_EQ(As<CRawDataPosition>(a.records[0]).mslHeight, 3.0);
    EXPECT_DOUBLE_EQ(As<CRawDataPosition>(a.records[0]).ellipsoidHeight, 0.0);
    EXPECT_EQ(a.records[2].flags, 0x2);
}

TEST(AutopilotDecoder, FixTypesMapToTheHostsQualities)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 4}, {6, 5}, {7, 0}, {8, 0}, {255, 0}};
    for (const auto& [fix, quality] : cases)
        EXPECT_EQ(FixQuality(static_cast<std::uint8_t>(fix)), quality) << fix;
}

TEST(AutopilotDecoder, AttitudeGivesMotionAndHeadingInDegrees)
{
    CAutopilotDecoder d;
    d.enabled = {30, 31};
    auto a = d.Handle(Received(30, Attitude(0.1f, -0.05f, -0.5f, 0.25f)));
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_NEAR(As<CRawDataMotion>(a.records[0]).roll, 5.7295779, 1e-5);
    EXPECT_NEAR(As<CRawDataMotion>(a.records[0]).pitch, -2.8647890, 1e-5);
    EXPECT_EQ(a.records[0].flags, 0x6);
    EXPECT_NEAR(As<CRawDataHeading>(a.records[1]).trueHeading, 331.35211, 1e-4);
    EXPECT_EQ(a.records[1].flags, 0x1);
    // yaw of exactly 2 pi stays below 360.
    a = d.Handle(Received(30, Attitude(0, 0, 6.2831855f, 1.0f)));
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_GE(As<CRawDataHeading>(a.records[1]).trueHeading, 0.0);
    EXPECT_LT(As<CRawDataHeading>(a.records[1]).trueHeading, 360.0);

    // Quaternions (w, x, y, z): identity, 30 degrees of roll, 20 degrees of pitch.
    struct Q {
        float w, x, y, z;
        double roll, pitch;
    };
    const double r30 = 30 * M_PI / 180, p20 = 20 * M_PI / 180;
    const Q qs[] = {{1, 0, 0, 0, 0, 0},
                    {static_cast<float>(std::cos(r30 / 2)), static_cast<float>(std::sin(r30 / 2)), 0, 0, 30, 0},
                    {static_cast<float>(std::cos(p20 / 2)), 0, static_cast<float>(std::sin(p20 / 2)), 0, 0, 20}};
    for (const Q& q : qs) {
        std::vector<std::uint8_t> p(48, 0);
        WriteField<float>(p.data(), 4, q.w);
        WriteField<float>(p.data(), 8, q.x);
        WriteField<float>(p.data(), 12, q.y);
        WriteField<float>(p.data(), 16, q.z);
        WriteField<float>(p.data(), 28, 1.0f);   // a yaw rate, so the frame is sent at 32 bytes
        a = d.Handle(Received(31, p));
        ASSERT_EQ(a.records.size(), 1u);
        EXPECT_NEAR(As<CRawDataMotion>(a.records[0]).roll, q.roll, 1e-4);
        EXPECT_NEAR(As<CRawDataMotion>(a.records[0]).pitch, q.pitch, 1e-4);
    }
}

TEST(AutopilotDecoder, GlobalPositionIsAboveMeanSeaLevel)
{
    CAutopilotDecoder d;
    d.enabled = {33};
    std::vector<std::uint8_t> p(28, 0);
    WriteField<std::int32_t>(p.data(), 4, -335000000);
    WriteField<std::int32_t>(p.data(), 8, 1512345678);
    WriteField<std::int32_t>(p.data(), 12, -2500);
    WriteField<std::uint16_t>(p.data(), 26, 9000);
    const auto a = d.Handle(Received(33, p));
    ASSERT_EQ(a.records.size(), 1u);
    const auto& pos = As<CRawDataPosition>(a.records[0]);
    EXPECT_NEAR(pos.latitude, -33.5, 1e-9);
    EXPECT_NEAR(pos.longitude, 151.2345678, 1e-9);
    EXPECT_DOUBLE_EQ(pos.mslHeight, -2.5);
    EXPECT_DOUBLE_EQ(pos.ellipsoidHeight, 0.0);
    EXPECT_EQ(a.records[0].flags, 0x5);
}

TEST(AutopilotDecoder, FilterAndLengthConditions)
{
    CAutopilotDecoder onlyGps;
    onlyGps.enabled = ParseMessageList("24");
    EXPECT_TRUE(onlyGps.Handle(Received(30, Attitude(0.1f, 0.1f, 0.1f))).records.empty());
    EXPECT_EQ(onlyGps.Handle(Received(24, GpsRawInt(1, 1, 1, 1, 1, 3, 1, 1))).records.size(), 3u);

    CAutopilotDecoder d;
    d.enabled = {24, 30};
    // Version 2 senders drop trailing zero bytes: an ATTITUDE of a boat at rest (no turn rates)
    // arrives with 16 bytes, a GPS_RAW_INT without fix, satellites, speed or course with 23; both
    // are whole messages.
    const auto att = Received(30, Attitude(0.1f, 0.1f, 0.1f, 0.0f));
    EXPECT_EQ(att.len, 16);
    EXPECT_EQ(d.Handle(att).records.size(), 2u);
    const auto gps = Received(24, GpsRawInt(1, 1, 1, 1, 1, 0, 0, 0));
    EXPECT_EQ(gps.len, 23);
    EXPECT_EQ(d.Handle(gps).records.size(), 3u);
    // Version 1 frames always carry the whole message: a short one is not this message.
    EXPECT_TRUE(d.Handle(Received(24, std::vector<std::uint8_t>(29, 1), 1, true)).records.empty());
    EXPECT_EQ(d.Handle(Received(24, GpsRawInt(1, 1, 1, 1, 1, 3, 1, 1), 1, true)).records.size(), 3u);
    // Every heartbeat is answered, however short.
    EXPECT_TRUE(d.Handle(Received(0, Heartbeat(3))).replyHeartbeat);

    const std::pair<const char*, std::vector<std::uint16_t>> lists[] = {
        {"24,30,31,33", {24, 30, 31, 33}}, {"", {}}, {",24,,99,", {24, 99}}, {"65560", {24}}, {"x,30", {0, 30}}};
    for (const auto& [text, ids] : lists)
        EXPECT_EQ(ParseMessageList(text), ids) << text;
}

TEST(AutopilotDecoder, OnlyTheAutopilotIsHeard)
{
    CAutopilotDecoder d;
    d.enabled = {30};
    // Another ground station's heartbeat is answered but does not make it the autopilot.
    EXPECT_TRUE(d.Handle(Received(0, Heartbeat(8), 200)).replyHeartbeat);
    EXPECT_EQ(d.autopilotSystem, -1);
    EXPECT_TRUE(d.Handle(Received(0, Heartbeat(3), 7)).replyHeartbeat);
    EXPECT_EQ(d.autopilotSystem, 7);
    EXPECT_EQ(d.Handle(Received(30, Attitude(0.1f, 0.1f, 0.1f), 7)).records.size(), 2u);
    EXPECT_TRUE(d.Handle(Received(30, Attitude(0.1f, 0.1f, 0.1f), 9)).records.empty());
    // Mission messages from another system or addressed to another ground station are ignored.
    const std::vector<std::uint8_t> request = {2, 0, 255, 190};
    EXPECT_EQ(d.Handle(Received(51, request, 7)).missionRequest, std::optional<std::uint16_t>(2));
    EXPECT_FALSE(d.Handle(Received(51, request, 9)).missionRequest);
    EXPECT_FALSE(d.Handle(Received(51, {2, 0, 254, 190}, 7)).missionRequest);
    EXPECT_EQ(d.Handle(Received(47, {255, 190, 0}, 7)).missionAck, std::optional<std::uint8_t>(0));
    EXPECT_EQ(d.Handle(Received(47, {255, 190, 13}, 7)).missionAck, std::optional<std::uint8_t>(13));
    EXPECT_FALSE(d.Handle(Received(47, {254, 190, 0}, 7)).missionAck);
    EXPECT_FALSE(d.Handle(Received(40, {2, 0, 255, 190}, 7)).missionRequest);
}

TEST(AutopilotDecoder, SentFramesHaveTheirFields)
{
    MavlinkChannelStatus sending;
    MavlinkMessage hb = HeartbeatMessage();
    auto bytes = FinishFrame(hb, sending);
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(bytes[5], 255);
    EXPECT_EQ(bytes[6], 190);
    const std::vector<std::uint8_t> hbPayload = {0, 0, 0, 0, 6, 8, 0xC0, 4, 3};
    EXPECT_TRUE(std::equal(hbPayload.begin(), hbPayload.end(), bytes.begin() + 10));

    MavlinkMessage count = MissionCountMessage(3);
    bytes = FinishFrame(count, sending);
    EXPECT_EQ(bytes[4], 1);   // second frame of the channel
    const std::vector<std::uint8_t> countPayload = {3, 0, 1, 1};
    ASSERT_EQ(bytes[1], 4);
    EXPECT_TRUE(std::equal(countPayload.begin(), countPayload.end(), bytes.begin() + 10));

    // Coordinates truncated toward zero.
    MavlinkMessage item = MissionItemMessage(2, 52.12345678, -4.99999999);
    EXPECT_EQ(ReadField<std::int32_t>(item.payload, 16), 521234567);
    EXPECT_EQ(ReadField<std::int32_t>(item.payload, 20), -49999999);
    EXPECT_EQ(ReadField<std::uint16_t>(item.payload, 28), 2);
    EXPECT_EQ(ReadField<std::uint16_t>(item.payload, 30), 16);
    bytes = FinishFrame(item, sending);
    EXPECT_EQ(bytes[1], 37);   // the mission type 0 is left off
    MavlinkChannelStatus receiving;
    MavlinkMessage buffer;
    const auto back = FeedMavlinkBytes(receiving, buffer, bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].payload[36], 1);   // autocontinue
}
