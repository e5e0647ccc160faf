#pragma once
// Sections of config.xml that steer acquisition corrections and processing: the RTK height
// chain, motion sensor and echosounder calibration, side-scan geometry, the limits for building
// soundings and triangles, automatic bottom detection and the DXF and KML export options.
#include <QString>
#include <cstdint>

// "rtk": antenna height, geoid and tide from RTK heights.
struct CRtkSettings {
    double antennaHeight = 0.0;
    double additionalSeparation = 0.0;
    std::int32_t geoidModel = 0;         // geoid model number of the geodesy database, 0 none
    std::int32_t geoidType = 0;
    std::uint8_t enableTides = 0;
    std::uint8_t useMsl = 0;
    std::uint8_t useOrtho = 0;
    QString geoidFile;                   // grid file of the chosen geoid model

    bool operator==(const CRtkSettings&) const = default;
};

// "calibration": motion sensor and echosounder corrections.
struct CCalibrationSettings {
    std::uint8_t enableMotionSensor = 0;
    std::uint8_t enableBeamSteering = 0;
    std::uint8_t heaveIsCorrected = 0;
    std::uint8_t enableOffsetMotion = 0;
    std::uint8_t enableOffsetSounder = 0;
    std::uint8_t reverseHeave = 0;
    std::uint8_t reversePitch = 0;
    std::uint8_t reverseRoll = 0;
    double offsetSounder = 0.0;
    double offsetHeave = 0.0;
    double offsetPitch = 0.0;
    double offsetRoll = 0.0;
    double beamWidthLo = 0.0;
    double beamWidthHi = 0.0;

    bool operator==(const CCalibrationSettings&) const = default;
};

// "sidescan": side-scan sonar geometry.
struct CSideScanSettings {
    double transmitPower = 1000.0;
    double transducerDraft = 0.0;
    double transducerOffsetX = 0.0;
    double transducerOffsetY = 0.0;
    double frequencyLo = 455.0;
    double frequencyHi = 800.0;
    double beamWidthLoV = 64.0;
    double beamWidthHiV = 46.0;
    double beamWidthLoH = 2.0;
    double beamWidthHiH = 1.0;

    bool operator==(const CSideScanSettings&) const = default;
};

// "advanced": limits for building soundings and triangles from raw data.
struct CAdvancedSettings {
    double maxGapPosition = 5.0;
    double maxGapSounding = 5.0;
    double maxGapBottom = 5.0;
    double maxGapMotion = 0.5;
    double maxTriangleSize = 200.0;
    double maxSoundingDistance = 200.0;
    double bottomLossOffsetHi = 0.0;     // decibels
    double bottomLossOffsetLo = 0.0;     // decibels
    std::uint8_t filterCrossing = 0;
    std::uint8_t stagesDepthFromBottom = 0;
    std::uint32_t maxSoundingRecords = 432000;
    std::uint32_t minGpsFixQuality = 5;  // 0 unknown, 1 autonomous, 2 differential, 4 float, 5 fixed

    bool operator==(const CAdvancedSettings&) const = default;
};

// "bottomDetection": automatic bottom pick on echograms.
struct CBottomDetectionSettings {
    std::uint8_t bottomSmoothing = 1;
    std::uint8_t sideScanSmoothing = 0;  // not stored; set by the side-scan code on its copy
    std::uint8_t bottomUseEuclidian = 0;
    std::uint8_t spare = 0;
    float bottomSearchMin = 1.0f;
    float bottomSearchMax = 5.0f;
    float bottomSearchThreshold = 40.0f;
    std::int32_t reserved[4] = {0, 0, 0, 0};  // not stored
    std::int16_t bottomChannel = 1;

    bool operator==(const CBottomDetectionSettings&) const = default;
};

// "dxfExport": loaded and written back.
struct CDxfExportSettings {
    std::int32_t matrixDecimals = 2;
    std::int32_t soundingDecimals = 2;
    std::int32_t rawfileDecimals = 2;
    std::int32_t matrixShowValues = 2;
    std::int32_t soundingShowValues = 2;
    std::int32_t rawfileShowValues = 2;
    double matrixIntervalX = 5.0;
    double matrixIntervalY = 5.0;
    double soundingInterval = 5.0;
    double rawfileInterval = 5.0;
    std::uint8_t advancedSwapAxisZ = 1;
    std::uint8_t advancedTrueColor = 1;
    std::uint8_t soundingShowTrack = 1;
    std::uint8_t rawfileShowTrack = 1;
    std::uint8_t matrixHatches = 1;

    bool operator==(const CDxfExportSettings&) const = default;
};

// "kmlExport": loaded and written back.
struct CKmlExportSettings {
    std::int32_t matrixDecimals = 2;
    std::int32_t soundingDecimals = 2;
    std::int32_t rawfileDecimals = 2;
    std::int32_t matrixShowValues = 2;
    std::int32_t soundingShowValues = 2;
    std::int32_t rawfileShowValues = 2;
    double matrixIntervalX = 5.0;
    double matrixIntervalY = 5.0;
    double soundingInterval = 5.0;
    double rawfileInterval = 5.0;
    std::uint8_t soundingShowTrack = 1;
    std::uint8_t rawfileShowTrack = 1;
    std::uint8_t matrixAsImage = 1;

    bool operator==(const CKmlExportSettings&) const = default;
};
