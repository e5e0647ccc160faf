#pragma once
// The remaining sections of config.xml: system, geocoding, annotation, auto-save and the plot
// footer, plus the sections that the main program only reads (3-D viewer, dredging log,
// dredging echosounder and the dredging views).
#include <QString>
#include <cstdint>

#include "platform/WinTypes.h"

// "system": start-up behaviour, date and time formats, proxy server. The proxy password is held
// here in memory only; on disk it lives in the credentials file of the Config folder.
struct CSystemSettings {
    std::uint8_t disableScreenSaver = 0;
    std::uint8_t disablePowerSaver = 0;
    std::uint8_t recentOnStartup = 0;    // open the most recent project at start-up
    std::int32_t locale = 0;
    QString formatDateLong;
    QString formatDateShort;
    QString formatTime;
    std::uint8_t proxyServerUse = 0;
    std::uint8_t proxyServerAuth = 0;
    QString proxyServer;
    QString proxyServerAccount;
    QString proxyServerPassword;

    bool operator==(const CSystemSettings&) const = default;
};

// "geoCoding": the last address query; loaded and written back.
struct CGeoCodingSettings {
    QString lastAddress;
    QString lastCountry;
    QString lastZipCode;
    QString lastCity;
    std::uint8_t useProjection = 0;

    bool operator==(const CGeoCodingSettings&) const = default;
};

// "annotation": echogram annotation.
struct CAnnotationSettings {
    std::uint8_t enabled = 1;
    std::uint8_t label = 1;
    QString text;

    bool operator==(const CAnnotationSettings&) const = default;
};

// "autoSave": the main frame's auto-save timer.
struct CAutoSaveSettings {
    static constexpr std::int32_t MinimumInterval = 120;   // seconds

    std::uint8_t enabled = 1;
    std::int32_t interval = 120;         // seconds; values below 120 read from the file become 120

    bool operator==(const CAutoSaveSettings&) const = default;
};

// "printer": the plot footer.
struct CPrinterSettings {
    std::uint8_t enabled = 0;
    std::uint8_t plotUnitsH = 0;
    std::uint8_t plotUnitsV = 0;
    std::uint8_t plotProjection = 0;
    std::uint8_t plotDate = 0;
    std::int32_t dateDay = 0;
    std::int32_t dateMonth = 0;
    std::int32_t dateYear = 0;
    QString comment1;
    QString comment2;
    QString comment3;
    QString comment4;
    QString comment5;

    bool operator==(const CPrinterSettings&) const = default;
};

// ---- Sections read but not written by the main program ----

// "terrainScopeer": the matrix viewer's display options; the viewer's own build reads and writes
// it in mviewer.xml. The defaults are the viewer's (unlit).
struct CMatrix3dSettings {
    std::uint8_t enableColors = 1;
    std::uint8_t enableLighting = 0;
    std::uint8_t inverseAxisZ = 0;
    std::int32_t viewMode = 2;
    std::int32_t lightAzimuth = 0;
    std::int32_t lightDirection = 0;
    std::int32_t pointSize = 1;
    std::int32_t lineWidth = 1;
    double amplificationFactor = 2.0;
    COLORREF colorLight = 0xFFFFFFFF;
    COLORREF colorDiffuse = 0xFFFFFFFF;
    COLORREF colorBackground = 0;

    bool operator==(const CMatrix3dSettings&) const = default;
};
// The main program's name for the same section, which it reads from config.xml but never writes.
using CViewer3DSettings = CMatrix3dSettings;

// "dredging": the dredging log.
struct CDredgingSettings {
    std::int32_t logginInterval = 5;
    double loggingDepthMin = 0.5;
    QString loggingFormat;

    bool operator==(const CDredgingSettings&) const = default;
};

// "dredgingSounder": the dredging echosounder.
struct CDredgingSounderSettings {
    std::uint8_t enabled = 0;
    std::uint8_t useDraft = 0;
    QString matrix;
    std::uint8_t channel = 1;
    double draft = 0.0;

    bool operator==(const CDredgingSounderSettings&) const = default;
};

// "diggingView1" and "diggingView2".
struct CDiggingViewSettings {
    std::uint8_t showGrid = 1;
    std::uint8_t showGridLabels = 1;
    std::uint8_t showScale = 1;
    std::uint8_t showCrossSection = 1;
    std::uint8_t showSurface = 1;
    std::uint8_t showAlarm = 1;
    std::uint8_t showDepth = 1;
    std::uint8_t showTide = 1;
    std::uint8_t showDesignElevation = 1;
    std::uint8_t showVessel = 1;
    std::uint8_t showDesign = 1;
    std::uint8_t showOverDredge = 1;
    std::uint8_t showUnderDredge = 1;
    std::int32_t vesselColor = 0;        // read in base 10
    std::int32_t refreshRate = 4;
    double displayMinX = -20.0;
    double displayMinY = -20.0;
    double displayMaxX = 20.0;
    double displayMaxY = 20.0;
    std::int32_t viewMode = 0;
    std::int32_t dredger = 0;

    bool operator==(const CDiggingViewSettings&) const = default;
};

// "diggingView3".
struct CDiggingView3Settings {
    std::uint8_t showSurface = 1;
    std::uint8_t showDepth = 1;
    std::uint8_t showBackground = 1;
    std::uint8_t showVessel = 1;
    std::uint8_t showNorth = 1;
    std::uint8_t showMatrix = 1;
    std::uint8_t showDesign = 1;
    std::int32_t dredger = 0;
    std::int32_t refreshRate = 5;

    bool operator==(const CDiggingView3Settings&) const = default;
};

// "diggingViewColors".
struct CDiggingViewColorSettings {
    COLORREF colorCrossHair = 0x0000FF;
    COLORREF colorDesign = 0x00FF00;
    COLORREF colorSurface = 0x7F0000;
    COLORREF colorAlarm = 0x0000FF;
    COLORREF colorSection = 0x00007F;
    COLORREF colorUnder = 0x00FF00;
    COLORREF colorOverDredge = 0x0000FF;

    bool operator==(const CDiggingViewColorSettings&) const = default;
};
