#pragma once
// Settings of one configured vessel, as stored in config.xml.
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

class CMobileConfig {
public:
    CMobileConfig() = default;

    std::uint8_t master = 0;             // the active (own) vessel
    std::uint8_t drawOffsets = 0;
    std::uint8_t drawMovement = 0;
    std::int32_t headingMode = 0;        // 0 true heading (GNSS), 1 magnetic heading (compass)
    std::int32_t drawRings = 0;
    COLORREF colorRings = 0x0000FF;
    COLORREF colorShape = 0x0000FF;
    COLORREF colorBearing = 0x0000FF;
    std::int32_t lineWidth = 1;
    double headingOffset = 0.0;          // degrees
    double ringInterval = 25.0;
    std::int32_t id = 0;                 // vessel number
    std::int32_t type = 0;               // vessel type

    // 3-D model of the vessel ("shapes3D").
    QString fileMeshes;
    std::int32_t unitsMeshes = 9001;     // EPSG unit code
    std::int32_t axisUp = 2;
    std::int32_t axisForward = 6;
    float colorRed = 0.7f;
    float colorGreen = 0.7f;
    float colorBlue = 0.7f;
    double originX = 0.0, originY = 0.0, originZ = 0.0;
    double pivotX = 0.0, pivotY = 0.0, pivotZ = 0.0;

    QString name;
    QString shapes;                      // vessel shape file
    std::vector<std::uint16_t> plugins;  // device numbers assigned to this vessel

    bool operator==(const CMobileConfig&) const = default;
};
