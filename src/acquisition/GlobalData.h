#pragma once
// The live state of one vessel: position, depths, heading, motion, speed, tide, sound velocity,
// GNSS status, navigation values, alarm state and the freshness of each value. The router updates
// the active vessel's state from every record; displays, alarms and output plug-ins read it.
#include <cstdint>

#include "platform/WinTypes.h"

// Slots of CGlobalData::fresh and CGlobalData::stamps.
enum : int {
    FRESH_NONE = 0,
    FRESH_DEPTH_LO = 1,
    FRESH_DEPTH_HI = 2,
    FRESH_SPEED = 3,
    FRESH_HEADING = 4,
    FRESH_POSITION = 5,
    FRESH_HEAVE = 6,
    FRESH_PITCH = 7,
    FRESH_ROLL = 8,
    FRESH_SOUND_VELOCITY = 9,
    FRESH_AUX = 10,
    FRESH_SLOTS = 11,
};

class CGlobalData {
public:
    CGlobalData();
    virtual ~CGlobalData();

    // A heap copy with every value, flag and stamp; null when memory runs out.
    CGlobalData* Clone() const;

    // True when the other state is null or differs in what the map draws: heading, position,
    // reference point, the 5th to 8th of auxValues3, fix quality or the alarm flag.
    bool Differs(const CGlobalData* other) const;

    // Re-evaluates the freshness flags at 'now' (whole seconds since 1970): a value is fresh while
    // its stamp is at most 2 s old (or lies in the future); depths must also be non-zero and the
    // position needs a fix. Slots 0 and 10 are never fresh.
    void UpdateFreshness(std::uint64_t now);

    // Turns the lengths from the project's units into metres, as the host hands the state to
    // plug-ins: the plane lengths (positions in map coordinates, target distance, cross-track
    // distance) times the metres of one horizontal unit, the ellipsoidal height, depths and tide
    // times the metres of one vertical unit. An unset value (-9999) stays unset; a factor of 1
    // leaves every value as it was, bit for bit.
    void LengthsToMetres(double metresPerHorizontalUnit, double metresPerVerticalUnit);

    double pitch = 0.0, roll = 0.0, heave = 0.0;   // with calibration applied; heave in metres
    double auxValues1[7] = {};
    double auxValues2[5] = {};
    double auxValues3[16] = {};
    double easting = 0.0, northing = 0.0;          // GNSS antenna, project map coordinates
    double latitude = 0.0, longitude = 0.0;        // GNSS antenna, WGS84 degrees
    double ellipsoidHeight = 0.0;                  // project vertical unit
    double referenceEasting = 0.0, referenceNorthing = 0.0;
    double transducerEasting = 0.0, transducerNorthing = 0.0;
    double depthLo = 0.0, depthHi = 0.0;           // project vertical unit, draft included
    double tide = 0.0;                             // project vertical unit
    double speed = 0.0;                            // km/h
    double heading = 0.0;                          // heading in use, offset applied
    double trueHeading = 0.0, magneticHeading = 0.0;
    double soundVelocity = 1500.0;                 // m/s
    double pdop = 0.0, hdop = 0.0, vdop = 0.0;
    WORD satellites = 0, correctionAge = 0, stationId = 0, fixQuality = 0;
    double targetBearing = 0.0;
    double targetDistance = 0.0;                   // project horizontal unit
    double crossTrack = 0.0;                       // signed, project horizontal unit
    double targetLatitude = 0.0, targetLongitude = 0.0;
    std::int32_t alarmActive = 0;
    std::int32_t fresh[FRESH_SLOTS] = {};
    std::uint64_t stamps[FRESH_SLOTS] = {};        // whole seconds since 1970
};
