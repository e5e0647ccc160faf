#pragma once
// What the MAVLink autopilot plug-in makes of frames, as pure functions: the navigation records of
// the position and attitude messages, the messages of the mission upload it answers, and the frames
// it sends (heartbeat, mission count, mission item).
//
// Records are accepted only from the autopilot: the system that sent the first heartbeat of a
// vehicle (not of another ground station). Mission requests and acknowledgements must also be
// addressed to this ground station (or to every system).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/mavlink/MavlinkFraming.h"

class CRawData;

namespace bvmavlink {

enum : std::uint32_t {
    kMsgHeartbeat = 0,
    kMsgGpsRawInt = 24,
    kMsgAttitude = 30,
    kMsgAttitudeQuaternion = 31,
    kMsgGlobalPositionInt = 33,
    kMsgMissionCount = 44,
    kMsgMissionAck = 47,
    kMsgMissionRequestInt = 51,
    kMsgMissionItemInt = 73,
};

// A record to post with its validity flags.
struct AutopilotRecord {
    std::unique_ptr<CRawData> record;
    std::uint16_t flags = 0;
};

// What one received frame asks of the plug-in.
struct AutopilotAction {
    std::vector<AutopilotRecord> records;
    bool replyHeartbeat = false;
    std::optional<std::uint16_t> missionRequest;   // sequence number asked for
    std::optional<std::uint8_t> missionAck;        // acknowledgement type
};

class CAutopilotDecoder {
public:
    // The ids whose contents are decoded (the "Messages" parameter).
    std::vector<std::uint16_t> enabled;
    // The autopilot's system id once its first heartbeat came; -1 before.
    int autopilotSystem = -1;

    bool IsEnabled(std::uint32_t msgid) const;
    AutopilotAction Handle(const MavlinkMessage& frame);

    // The payload of a frame in a zeroed buffer of the message's full length. Version 1 frames
    // are never shortened by their sender, so one below the minimum length is not a frame of the
    // message and gives false; a version 2 frame may be.
    static bool FullPayload(const MavlinkMessage& frame, std::uint8_t minLength, std::uint8_t* out);
};

// Frames to send, ready for FinalizeMavlinkMessage with the row of their message.
MavlinkMessage HeartbeatMessage();
MavlinkMessage MissionCountMessage(std::uint16_t count);
MavlinkMessage MissionItemMessage(std::uint16_t seq, double latitude, double longitude);

// Completes a frame with its table row and writes its bytes.
std::vector<std::uint8_t> FinishFrame(MavlinkMessage& message, MavlinkChannelStatus& sending);

// The enabled ids of a "Messages" value: decimal ids separated by ",", empty pieces skipped, each
// reduced to its low 16 bits.
std::vector<std::uint16_t> ParseMessageList(const std::string& text);

// Roll and pitch (radians) of the rotation a quaternion (w, x, y, z) describes, Z-Y-X convention.
void QuaternionRollPitch(float q1, float q2, float q3, float q4, double& roll, double& pitch);

// The host's fix quality of a GPS_RAW_INT fix type.
std::uint16_t FixQuality(std::uint8_t fixType);

} // namespace bvmavlink
