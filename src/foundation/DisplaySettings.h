#pragma once
// Settings sections of config.xml that describe how things are shown: the chart window and its
// panes, display units, matrices, routes, survey sections, boundaries, sounding sets, raw data
// tracks, the depth colour range, chart symbology, echograms and the activity log colours.
// Plain records; CConfiguration hands out copies and takes them back.
#include <QString>
#include <cstdint>

#include "platform/WinTypes.h"

// "globals": the chart, its grid overlays and the pane sizes.
struct CGlobalSettings {
    std::uint8_t useProjection = 0;      // 1 projected grid coordinates, 0 latitude/longitude
    std::uint8_t mapScale = 0;
    std::uint8_t showLowFreq = 0;
    std::uint8_t northArrow = 0;
    std::uint8_t gridAuto1 = 0;          // automatic spacing of the first grid
    std::uint8_t gridAuto2 = 0;
    double gridInterval1 = 0.0;          // fixed spacing of the first grid
    double gridInterval2 = 0.0;
    std::int32_t gridType1 = 0;          // 0 none, 1 lines, 2 crosses, 3 points
    std::int32_t gridType2 = 0;
    std::int32_t gridType3 = 0;
    std::int32_t gridLineType1 = 0;      // 0 solid, 1 dashed, 2 dotted
    std::int32_t gridLineType2 = 0;
    std::int32_t gridLineType3 = 0;
    COLORREF gridColor1 = 0x000000;
    COLORREF gridColor2 = 0x000000;
    COLORREF gridColor3 = 0x000000;
    COLORREF backColor = 0xFFFFFF;
    std::int32_t dataViewInterval = 1000;
    std::int32_t dataViewItems = 65535;  // bit mask of the items of the navigation data view
    std::int32_t dataViewSize = 90;
    std::int32_t dataViewSource = 0;
    std::int32_t activityViewSize = 90;
    std::int32_t projectViewSize = 90;
    std::uint8_t projectViewComments = 1;

    bool operator==(const CGlobalSettings&) const = default;
};

// "activityView": the log pane. Each line is drawn in the colour of its trace level.
struct CActivityViewSettings {
    COLORREF colorInfo = 0x000000;       // level 4
    COLORREF colorLog = 0x000064;        // level 64, raw device data
    COLORREF colorWarning = 0x006464;    // level 2
    COLORREF colorSuccess = 0x006464;    // level 32
    COLORREF colorError = 0x000064;      // level 1
    std::uint32_t numberEntries = 256;
    std::int32_t useColors = 1;          // flag

    bool operator==(const CActivityViewSettings&) const = default;
};

// "units": display units (unit codes of the unit table) and the coordinate format.
struct CUnitsSettings {
    std::int32_t displayFormat = 0;      // 0 H DDD.DDDDD, 1 H DD MM.MMM, 2 H DD MM SS.SS
    std::int32_t speedUnits = 0;         // 0 mph, 1 km/h, 2 knots, 3 m/s
    std::int32_t areaUnits = 0;
    std::int32_t volumeUnits = 0;
    std::int32_t velocityUnits = 0;      // 0 m/s, 1 ft/s

    bool operator==(const CUnitsSettings&) const = default;
};

// "matrix": matrices on the chart.
struct CMatrixSettings {
    double intervalX = 5.0;
    double intervalY = 5.0;
    std::uint8_t showAsColors = 0;
    std::uint8_t showAsText = 0;
    std::uint8_t showAsTextColor = 0;
    std::int32_t showColorLegend = 0;
    std::int32_t depthResolution = 0;
    std::int32_t fontSize = 12;
    std::int32_t fontUnits = 0;

    bool operator==(const CMatrixSettings&) const = default;
};

// "route": planned routes on the chart.
struct CRouteSettings {
    std::uint8_t displayBlobAtStart = 1;
    std::uint8_t displayTextLabels = 1;
    std::int32_t sizeBlob = 6;
    std::int32_t sizeFont = 12;
    std::int32_t sizeArrow = 4;
    std::int32_t sizeUnits = 0;
    COLORREF textColor = 0x000088;
    COLORREF lineColor = 0x00A5FF;
    std::int32_t lineWidth = 2;

    bool operator==(const CRouteSettings&) const = default;
};

// "sections": survey sections on the chart.
struct CSectionsSettings {
    std::uint8_t displayTextLabels = 1;
    std::int32_t sizeBlob = 1;
    std::int32_t sizeFont = 1;
    std::int32_t sizeArrow = 1;
    std::int32_t sizeUnits = 1;
    COLORREF textColor = 0x800000;
    COLORREF lineColor = 0xFF7F7F;
    std::int32_t lineWidth = 2;

    bool operator==(const CSectionsSettings&) const = default;
};

// "boundaries": boundaries and shorelines on the chart.
struct CBoundariesSettings {
    COLORREF boundariesColor = 0x0000FF;
    COLORREF shorelinesColor = 0x007F00;
    std::int32_t lineWidth = 2;
    std::int32_t sizePoint = 3;
    std::uint8_t displayCoordinates = 1;

    bool operator==(const CBoundariesSettings&) const = default;
};

// "soundings": sounding sets on the chart.
struct CSoundingsSettings {
    std::uint8_t showPositions = 0;
    std::uint8_t showValues = 0;
    std::uint8_t showTrack = 0;
    std::uint8_t showTextInColor = 0;
    COLORREF trackColor = 0xFF0000;
    std::int32_t depthResolution = 0;
    std::int32_t fontSize = 8;
    std::int32_t fontUnits = 0;
    std::int32_t fixShape = 0;
    std::int32_t fixShapeSize = 3;

    bool operator==(const CSoundingsSettings&) const = default;
};

// "rawData": raw data tracks on the chart.
struct CRawDataSettings {
    std::uint8_t showPositions = 0;
    std::uint8_t showValues = 0;
    std::uint8_t showTextInColor = 0;
    std::uint8_t showTrack = 0;
    std::uint8_t showElevations = 0;
    COLORREF trackColor = 0xFF0000;
    std::int32_t depthResolution = 0;
    std::int32_t fontSize = 8;
    std::int32_t fontUnits = 0;
    std::int32_t fixShape = 0;
    std::int32_t fixShapeSize = 3;
    std::int32_t fixShapeUnits = 0;

    bool operator==(const CRawDataSettings&) const = default;
};

// "colors": the depth colour range.
struct CColorRangeSettings {
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    double rangeInt = 0.0;
    std::int32_t rangeSchema = 0;
    std::uint8_t rangeReversed = 0;

    bool operator==(const CColorRangeSettings&) const = default;
};

// "ecdis": presentation of electronic navigational charts.
struct CEcdisSettings {
    double depthShallow = 2.0;
    double depthSafety = 30.0;
    double depthDeep = 30.0;
    std::uint8_t showSoundings = 1;
    std::uint8_t showText = 1;
    std::uint8_t showSymbols = 1;
    std::uint8_t showSymbolsSimplified = 0;
    std::uint8_t processUpdates = 1;
    QString s63Certificate;

    bool operator==(const CEcdisSettings&) const = default;
};

// "echoGram": echogram windows.
struct CEchoGramSettings {
    std::uint8_t rangeAuto = 1;
    std::uint8_t digitizedDepthAsPoints = 0;
    double runtimeValue = 0.0;           // kept in memory only, never stored in the file
    double offset = 0.0;
    double rangeMin = 0.0;
    double rangeMax = 25.0;
    std::int32_t refreshInterval = 100;
    std::int32_t displayAnnotations = 2;
    double intensityMin = 0.05;
    double intensityMax = 1.0;

    bool operator==(const CEchoGramSettings&) const = default;
};
