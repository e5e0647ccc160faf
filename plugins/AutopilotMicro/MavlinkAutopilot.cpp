/*
 * Turns received MAVLink frames into navigation records and mission requests, and builds the
 * heartbeat, mission count and mission item frames to send. Handle first learns from heartbeats
 * which system is the autopilot, then drops frames of other systems and reads fields at fixed
 * offsets from a zeroed copy of the payload that FullPayload makes. Between frames the decoder
 * keeps just the autopilot's system id and the list of enabled ids. The frame builders fill in the
 * message id and payload, so their result has to pass through FinishFrame, which looks up the
 * lengths and checksum seed, before it can be sent.
 */
#include "AutopilotMicro/MavlinkAutopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"

namespace bvmavlink {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr std::uint8_t kAutopilotInvalid = 8;   // MAV_AUTOPILOT_INVALID: a ground station

template <typename T>
T Field(const std::uint8_t* p, std::size_t offset)
{
    return ReadField<T>(p, offset);
}

std::int32_t ScaledDegrees(double degrees)
{
    // Degrees become whole 1e-7 degree steps, cut toward zero: 51.23456789 gives 512345678.
    const double scaled = std::trunc(degrees * 1e7);
    // NaN is the one value unequal to itself. It has to be caught here, because clamp would let it
    // through and converting it to an integer is undefined.
    if (!(scaled == scaled))
        return 0;
    // Converting a value outside the 32-bit range is undefined too, so it is limited first: 300
    // degrees would be 3000000000 and becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// Expects the zeroed buffer from FullPayload, not the raw payload: a target byte the sender cut
// off then reads as 0, which addresses every system. Messages without a table row or without a
// target field count as addressed to us.
bool AddressedToUs(const std::uint8_t* payload, const MessageInfo* info)
{
    if (!info || !(info->flags & 0x1))
        return true;
    const std::uint8_t target = payload[info->targetSystemOffset];
    return target == 0 || target == kOwnSystemId;
}

} // namespace

// Asked only for the position and attitude messages; heartbeats and mission messages are handled
// whatever the list holds.
bool CAutopilotDecoder::IsEnabled(std::uint32_t msgid) const
{
    return std::find(enabled.begin(), enabled.end(), msgid) != enabled.end();
}

bool CAutopilotDecoder::FullPayload(const MavlinkMessage& frame, std::uint8_t minLength, std::uint8_t* out)
{
    const MessageInfo* info = FindMessageInfo(frame.msgid);
    // Bytes beyond the length in the message table are dropped by the copy below; a message
    // without a table row keeps its received length.
    const std::size_t full = info ? info->maxLength : frame.len;
    // Cleared before the length check, so the buffer holds zeros even when the result is false.
    std::memset(out, 0, kMaxPayload);
    if (frame.magic == kMagicV1 && frame.len < minLength)
        return false;
    std::memcpy(out, frame.payload, std::min<std::size_t>(frame.len, full));
    return true;
}

AutopilotAction CAutopilotDecoder::Handle(const MavlinkMessage& frame)
{
    AutopilotAction action;
    std::uint8_t p[kMaxPayload] = {};
    const MessageInfo* info = FindMessageInfo(frame.msgid);
    if (frame.msgid == kMsgHeartbeat) {
        if (!FullPayload(frame, 9, p))
            return action;
        // The first vehicle heard is the autopilot; other ground stations are not.
        if (autopilotSystem < 0 && p[5] != kAutopilotInvalid && frame.sysid != kOwnSystemId)
            autopilotSystem = frame.sysid;
        // Asked for on each heartbeat of sufficient length, also from systems that are not the
        // autopilot, since the sender check comes later.
        action.replyHeartbeat = true;
        return action;
    }
    // The filter takes effect once an autopilot is known; while the id is -1, frames of every
    // system go on to the switch.
    if (autopilotSystem >= 0 && frame.sysid != autopilotSystem)
        return action;
    switch (frame.msgid) {
    case kMsgGpsRawInt: {
        if (!IsEnabled(frame.msgid) || !FullPayload(frame, 30, p))
            return action;
        auto pos = std::make_unique<CRawDataPosition>();
        // Positions arrive as integers of 1e-7 degrees, so 512345678 becomes 51.2345678; heights
        // arrive in millimetres.
        pos->latitude = Field<std::int32_t>(p, 8) * 1e-7;
        pos->longitude = Field<std::int32_t>(p, 12) * 1e-7;
        // alt is above mean sea level; the height above the ellipsoid is the extension
        // alt_ellipsoid, when the sender has it.
        pos->mslHeight = Field<std::int32_t>(p, 16) / 1000.0;
        // The received length decides, because in the zeroed buffer an absent extension would look
        // like a height of 0.
        if (frame.len > 30)
            pos->ellipsoidHeight = Field<std::int32_t>(p, 30) / 1000.0;
        action.records.push_back({std::move(pos), 0x5});
        auto gps = std::make_unique<CRawDataGps>();
        gps->fixQuality = FixQuality(p[28]);
        gps->satellites = p[29];
        action.records.push_back({std::move(gps), 0x3});
        auto dop = std::make_unique<CRawDataDop>();
        const auto eph = Field<std::uint16_t>(p, 20);
        const auto epv = Field<std::uint16_t>(p, 22);
        dop->hdop = eph / 100.0;
        dop->vdop = epv / 100.0;
        // 65535 means unknown in this message, so that value's bit stays clear. With eph 120 and
        // epv 65535 the record has hdop 1.2 and flags 0x1.
        const std::uint16_t flags = static_cast<std::uint16_t>((eph != 65535 ? 0x1 : 0) | (epv != 65535 ? 0x2 : 0));
        action.records.push_back({std::move(dop), flags});
        break;
    }
    case kMsgAttitude: {
        if (!IsEnabled(frame.msgid) || !FullPayload(frame, 28, p))
            return action;
        auto motion = std::make_unique<CRawDataMotion>();
        motion->roll = Field<float>(p, 4) * kDegreesPerRadian;
        motion->pitch = Field<float>(p, 8) * kDegreesPerRadian;
        action.records.push_back({std::move(motion), 0x6});
        double heading = Field<float>(p, 12) * kDegreesPerRadian;
        if (std::isfinite(heading)) {
            // fmod keeps the sign of its argument, so a heading of -90 stays -90 here and becomes
            // 270 below.
            heading = std::fmod(heading, 360.0);
            if (heading < 0)
                heading += 360.0;
            // A tiny negative heading plus 360 can round to exactly 360, which this turns into 0
            // to keep the range below 360.
            if (heading >= 360.0)
                heading -= 360.0;
        }
        auto head = std::make_unique<CRawDataHeading>();
        head->trueHeading = heading;
        action.records.push_back({std::move(head), 0x1});
        break;
    }
    case kMsgAttitudeQuaternion: {
        if (!IsEnabled(frame.msgid) || !FullPayload(frame, 32, p))
            return action;
        double roll = 0, pitch = 0;
        QuaternionRollPitch(Field<float>(p, 4), Field<float>(p, 8), Field<float>(p, 12), Field<float>(p, 16), roll,
                            pitch);
        auto motion = std::make_unique<CRawDataMotion>();
        motion->roll = roll * kDegreesPerRadian;
        motion->pitch = pitch * kDegreesPerRadian;
        action.records.push_back({std::move(motion), 0x6});
        break;
    }
    case kMsgGlobalPositionInt: {
        if (!IsEnabled(frame.msgid) || !FullPayload(frame, 28, p))
            return action;
        auto pos = std::make_unique<CRawDataPosition>();
        pos->latitude = Field<std::int32_t>(p, 4) * 1e-7;
        pos->longitude = Field<std::int32_t>(p, 8) * 1e-7;
        pos->mslHeight = Field<std::int32_t>(p, 12) / 1000.0;
        action.records.push_back({std::move(pos), 0x5});
        break;
    }
    case kMsgMissionAck:
        // With a minimum of 0 this cannot fail, so the result is not needed; the call is there to
        // fill the buffer for the address check.
        FullPayload(frame, 0, p);
        // Version 2 senders cut trailing zero bytes, so an acknowledgement of type 0 (accepted)
        // can arrive with fewer than three bytes. A short frame is therefore taken as type 0.
        if (AddressedToUs(p, info))
            action.missionAck = frame.len >= 3 ? frame.payload[2] : 0;
        break;
    case kMsgMissionRequestInt:
        if (FullPayload(frame, 4, p) && AddressedToUs(p, info))
            action.missionRequest = Field<std::uint16_t>(p, 0);
        break;
    default:
        break;
    }
    return action;
}

MavlinkMessage HeartbeatMessage()
{
    MavlinkMessage m;
    m.msgid = kMsgHeartbeat;
    WriteField<std::uint32_t>(m.payload, 0, 0);
    m.payload[4] = 6;      // ground control station
    m.payload[5] = kAutopilotInvalid;
    m.payload[6] = 0xC0;   // base mode
    m.payload[7] = 4;      // active
    m.payload[8] = 3;      // MAVLink version
    return m;
}

MavlinkMessage MissionCountMessage(std::uint16_t count)
{
    MavlinkMessage m;
    m.msgid = kMsgMissionCount;
    WriteField<std::uint16_t>(m.payload, 0, count);
    // The mission is addressed to system 1, component 1, as are the items in MissionItemMessage.
    m.payload[2] = 1;
    m.payload[3] = 1;
    m.payload[4] = 0;
    return m;
}

MavlinkMessage MissionItemMessage(std::uint16_t seq, double latitude, double longitude)
{
    MavlinkMessage m;
    m.msgid = kMsgMissionItemInt;
    // params 1 to 4 at 0..15 stay 0
    WriteField<std::int32_t>(m.payload, 16, ScaledDegrees(latitude));
    WriteField<std::int32_t>(m.payload, 20, ScaledDegrees(longitude));
    WriteField<float>(m.payload, 24, 0.0f);
    WriteField<std::uint16_t>(m.payload, 28, seq);
    WriteField<std::uint16_t>(m.payload, 30, 16);   // navigate to waypoint
    m.payload[32] = 1;   // target system
    m.payload[33] = 1;   // target component
    m.payload[34] = 0;   // global frame, altitude above mean sea level
    m.payload[35] = 0;   // current
    m.payload[36] = 1;   // autocontinue
    m.payload[37] = 0;   // mission type
    return m;
}

std::vector<std::uint8_t> FinishFrame(MavlinkMessage& message, MavlinkChannelStatus& sending)
{
    const MessageInfo* info = FindMessageInfo(message.msgid);
    // An id without a table row has no lengths or checksum seed, so the result is empty and the
    // message stays untouched. Otherwise the caller's message is completed in place.
    if (!info)
        return {};
    FinalizeMavlinkMessage(message, sending, info->minLength, info->maxLength, info->crcExtra);
    return SerializeMavlinkMessage(message);
}

std::vector<std::uint16_t> ParseMessageList(const std::string& text)
{
    std::vector<std::uint16_t> ids;
    std::size_t start = 0;
    // The comparison includes the end of the text so that the last piece is handled; start then
    // moves to size + 1 and ends the loop. Empty text gives one empty piece and thus no ids.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        // "24,,65560" gives 24 twice: the empty piece is skipped and 65560 is 65536 + 24. A piece
        // that does not start with a number converts to 0, the heartbeat id.
        if (!piece.empty())
            ids.push_back(static_cast<std::uint16_t>(std::strtoul(piece.c_str(), nullptr, 10) & 0xFFFF));
        start = end + 1;
    }
    return ids;
}

void QuaternionRollPitch(float q1, float q2, float q3, float q4, double& roll, double& pitch)
{
    const double w = q1, x = q2, y = q3, z = q4;
    const double a = 2.0 * (w * x + y * z);
    const double b = w * w - x * x - y * y + z * z;
    constexpr double eps = 1.1920929e-7;
    // Both terms shrink with the cosine of the pitch, so near 90 degrees up or down their ratio is
    // noise. There roll and yaw turn about the same axis, and the whole turn is given to roll. For
    // w = y = 0.7071 and x = z = 0, both terms are 0, roll is 0 and pitch is 90 degrees.
    roll = std::fabs(a) < eps && std::fabs(b) < eps ? 2.0 * std::atan2(x, w) : std::atan2(a, b);
    // Rounding can push the sine slightly past 1, for which asin would return NaN.
    pitch = std::asin(std::clamp(2.0 * (w * y - z * x), -1.0, 1.0));
}

std::uint16_t FixQuality(std::uint8_t fixType)
{
    // 2D and 3D fixes share quality 1; values not listed, such as no fix, give 0.
    switch (fixType) {
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 4;
    case 6:
        return 5;
    default:
        return 0;
    }
}

} // namespace bvmavlink
