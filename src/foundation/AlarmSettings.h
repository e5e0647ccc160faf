#pragma once
// Alarm sections of config.xml. Every alarm has the same three switches: "enabled" turns it on,
// "sound" makes the check beep and "pause" pauses raw data recording when it triggers.
#include <QString>
#include <cstdint>

// "crossTrackAlarms": distance off the planned line.
struct CCrossTrackAlarmSettings {
    std::uint8_t enabled = 0;
    std::uint8_t pause = 0;
    std::uint8_t sound = 0;
    double maxDistance = 0.0;

    bool operator==(const CCrossTrackAlarmSettings&) const = default;
};

// "speedAlarms".
struct CSpeedAlarmSettings {
    std::uint8_t enabled = 0;
    std::uint8_t pause = 0;
    std::uint8_t sound = 0;
    double maxSpeed = 0.0;

    bool operator==(const CSpeedAlarmSettings&) const = default;
};

// "sounderAlarms": depth under the echosounder.
struct CSounderAlarmSettings {
    std::uint8_t enabled = 0;
    std::uint8_t pause = 0;
    std::uint8_t sound = 0;
    double minDepth = 0.0;
    double maxDepth = 0.0;

    bool operator==(const CSounderAlarmSettings&) const = default;
};

// "gpsAlarms": quality of the GNSS fix.
struct CGpsAlarmSettings {
    std::uint8_t enabled = 0;
    std::uint8_t sound = 0;
    std::uint8_t pause = 0;
    double maxDop = 0.0;
    std::int32_t minGpsQuality = 0;
    std::int32_t minGpsSats = 0;
    std::int32_t maxAge = 0;
    std::int32_t reqBeaconId = 0;

    bool operator==(const CGpsAlarmSettings&) const = default;
};

// "dredgingAlarms": loaded and written back; the switches are plain integers.
struct CDredgingAlarmSettings {
    std::int32_t enabled = 0;
    std::int32_t sound = 0;
    std::int32_t pause = 0;
    std::int32_t underDredge = 0;
    std::int32_t design = 0;
    std::int32_t overDredge = 0;
    double maxDepth = 0.0;
    double maxAngleV1 = 0.0;             // first vertical angle limit ("maxAngleV")
    double maxAngleV2 = 0.0;             // second vertical angle limit ("maxAngleV" again)
    double maxOffsetH = 0.0;

    bool operator==(const CDredgingAlarmSettings&) const = default;
};

// "boundaryAlarms": entering or leaving a boundary.
struct CBoundaryAlarmSettings {
    std::uint8_t enabled = 0;
    std::uint8_t pause = 0;
    std::uint8_t sound = 0;
    QString boundary;                    // name of the watched boundary

    bool operator==(const CBoundaryAlarmSettings&) const = default;
};
