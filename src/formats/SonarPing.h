#pragma once
// One side-scan ping as the sonar-log readers decode it, before it goes into a side-scan file:
// the navigation of the ping, its side and its samples from the transducer outward.
#include <cstdint>
#include <vector>

enum : std::uint16_t {
    SONAR_SIDE_PORT = 6,
    SONAR_SIDE_STARBOARD = 7,
};

struct CSonarPing {
    std::uint32_t pingNumber = 0;
    std::uint16_t channel = 0;        // SONAR_SIDE_PORT or SONAR_SIDE_STARBOARD
    double time = 0.0;                // UTC seconds since 1970
    double altitude = 0.0;            // metres above the bottom
    double longitude = 0.0;           // WGS84 degrees; 0 and 0 when the ping has no position
    double latitude = 0.0;
    float speed = 0.0f;               // km/h
    float heading = 0.0f;             // degrees
    float shipHeading = 0.0f;         // degrees (magnetic, where the source gives one)
    float range = 0.0f;               // slant range, metres
    float soundVelocity = 0.0f;       // m/s, 0 when the source gives none
    std::uint8_t flagA = 0;           // status bytes of the source
    std::uint8_t flagB = 0;
    std::vector<std::uint16_t> samples;
};
