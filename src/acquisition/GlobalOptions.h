#pragma once
// Recording and display switches and the survey options of the open project. The application
// object owns one record and every project copy carries one. The lock guards the recording
// switch and the strings that processing dialogs store.
#include <QString>
#include <cstdint>
#include <mutex>

// The map's cursor tools (CGlobalOptions::cursorTool): what a click on the map does.
enum ECursorTool : std::int32_t {
    TOOL_INFO = 0,
    TOOL_ZOOM_IN = 1,
    TOOL_ZOOM_OUT = 2,
    TOOL_ZOOM_WINDOW = 3,
    TOOL_MOVE_MAP = 4,
    TOOL_DISTANCE = 5,
    TOOL_DRAW_BOUNDARY = 7,
    TOOL_DRAG_MAP = 8,
    TOOL_AREA = 9,
    TOOL_CROSS_SECTION = 10,
};

class CGlobalOptions {
public:
    CGlobalOptions();
    virtual ~CGlobalOptions();

    // Copies every member of another record except the lock.
    void CopyFrom(const CGlobalOptions& other);

    // Back to the constructor defaults, except the five switches kept in the profile
    // (headingUp, movingChart, reversed, elevation, autoSelect).
    void Reset();

    // The five switches from the profile section "GlobalOptions"; any non-zero value is set.
    void Load();
    // Writes the five switches as 0 or 1 to the same section.
    void Save() const;

    void Lock() { lock.lock(); }
    void Unlock() { lock.unlock(); }

    std::int32_t cursorTool = TOOL_DRAG_MAP; // the map's cursor tool (ECursorTool); not saved
    std::int32_t reservedInt1 = 65535;  // carried and copied
    std::int32_t colorPalette = 12;     // project option "colorPalette"
    std::int32_t reservedInt2 = 0;      // carried and copied
    std::uint8_t recording = 0;         // raw data recording is on (change it under the lock)
    std::uint8_t paused = 0;            // recording paused by the alarms
    std::uint8_t headingUp = 0;         // profile "HeadingUp"
    std::uint8_t movingChart = 0;       // profile "MovingChart"
    std::uint8_t reversed = 0;          // profile "Reversed"
    std::uint8_t elevation = 1;         // profile "Elevation"
    std::uint8_t reservedFlag = 0;      // carried and copied
    std::uint8_t autoSelect = 0;        // profile "AutoSelect": select the nearest section
    std::uint8_t swapDesignMatrix = 0;  // project option "swapDesignMatrix"
    double gainTimeVariableGain = 0.0;  // project options of the same names
    double gainAcousticLoss = 0.0;
    double reservedDoubles[4] = {};     // carried and copied
    double underDredge = 0.0;
    double overDredge = 0.0;
    QString designMatrix;               // project option "designMatrix"
    QString reservedStrings[3];         // carried and copied
    QString projectName;                // project option "name"
    QString projectDescription;         // project option "desc"
    QString reservedString;             // carried and copied
    QString surveyor;                   // project option "surveyor"
    // The boundaries last chosen in the matrix-from-drawing window (";"-separated; change it under
    // the lock); kept until the program ends.
    QString selectedBoundaries;

private:
    CGlobalOptions(const CGlobalOptions&) = delete;
    CGlobalOptions& operator=(const CGlobalOptions&) = delete;

    std::recursive_mutex lock;
};
