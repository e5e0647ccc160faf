#pragma once
// The autopilot client library's interface as the SPECTRE plug-ins use it. The plug-ins load the
// library at run time (CSpectreLibrary) and resolve these fourteen C entry points by name, so
// any build of the library that exports them can be used.
//
// Every call may throw an exception derived from std::exception. Calls that start a command
// return an operation id (0 = refused); the command's completion is reported later by an event
// of kind SPECTRE_EVENT_COMMAND_DONE carrying the same id. Events are raised on the thread that
// is inside a library call (ParseData, Process or a command call); the event data and its text
// are valid only during the callback.
#include <cstddef>
#include <cstdint>

extern "C" {

struct SpectreCtrl_LatLonPosition {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
};

struct SpectreCtrl_Waypoint {
    SpectreCtrl_LatLonPosition position;
    const char* name;  // 8-bit text
};

// Event kinds.
enum SpectreCtrl_EventKind : int {
    SPECTRE_EVENT_COMMAND_DONE = 0,   // a command completed; id 0: the autopilot is connected
    SPECTRE_EVENT_WARNING_TEXT = 1,
    SPECTRE_EVENT_ERROR_TEXT = 2,     // with id 0: the autopilot is lost
    SPECTRE_EVENT_DEVICE_TEXT = 3,
    SPECTRE_EVENT_INTERNAL_ERROR = 4,
    SPECTRE_EVENT_FATAL_ERROR = 5,
    SPECTRE_EVENT_FEEDBACK = 7,
};

// What an event carries besides its kind and id.
enum SpectreCtrl_EventClass : int {
    SPECTRE_DATA_PLAIN = 0,
    SPECTRE_DATA_TEXT = 1,          // text
    SPECTRE_DATA_FEEDBACK = 2,      // feedbackType only
    SPECTRE_DATA_AP_MODE = 3,       // feedbackType, mode, controller
    SPECTRE_DATA_NUMERIC = 4,       // feedbackType, number
    SPECTRE_DATA_INTEGER = 5,       // feedbackType, integer
};

// Feedback types.
enum SpectreCtrl_FeedbackType : int {
    SPECTRE_FEEDBACK_MODE = 0,
    SPECTRE_FEEDBACK_HEADING = 1,
    SPECTRE_FEEDBACK_CAPABILITIES = 4,
};

struct SpectreCtrl_EventData {
    int kind;
    std::uint32_t operationId;
    int dataClass;
    const char* text;        // SPECTRE_DATA_TEXT
    int feedbackType;        // the feedback classes
    int mode;                // SPECTRE_DATA_AP_MODE
    int controller;
    double number;           // SPECTRE_DATA_NUMERIC
    std::int64_t integer;    // SPECTRE_DATA_INTEGER
};

// Autopilot modes.
enum SpectreCtrl_AutopilotMode : int {
    SPECTRE_MODE_ESTOP = 0,
    SPECTRE_MODE_MANUAL = 1,
    SPECTRE_MODE_STEER_XY = 2,
    SPECTRE_MODE_TRACK = 3,
    SPECTRE_MODE_POS_HOLD_POINT_AUTO = 4,
    SPECTRE_MODE_POS_HOLD_POINT_USER = 5,
    SPECTRE_MODE_POS_HOLD_AREA_AUTO = 6,
    SPECTRE_MODE_POS_HOLD_AREA_USER = 7,
    SPECTRE_MODE_CIRCLE_HOVER = 8,
    SPECTRE_MODE_HEADING = 9,
};

// The text to send to the autopilot (null-terminated, line ends included).
typedef void (*SpectreCtrl_SendCallback)(const char* text);
typedef void (*SpectreCtrl_EventCallback)(const SpectreCtrl_EventData* event);

// High 16 bits major, low 16 bits minor version.
typedef unsigned (*SpectreCtrl_GetVersion_t)();
typedef void (*SpectreCtrl_EnableDebug_t)(const char* path);
typedef void (*SpectreCtrl_DisableDebug_t)();
typedef void (*SpectreCtrl_InitialiseNMEA0183_t)(SpectreCtrl_SendCallback send, SpectreCtrl_EventCallback event);
// One received line without its line end.
typedef void (*SpectreCtrl_ParseData_t)(const char* line);
typedef void (*SpectreCtrl_Process_t)();
typedef std::uint32_t (*SpectreCtrl_UploadTrack_t)(const SpectreCtrl_Waypoint* points, std::size_t count);
typedef std::uint32_t (*SpectreCtrl_SetAPICtrl_t)(bool nmea0183, bool ssscp);
typedef std::uint32_t (*SpectreCtrl_OfferJoystickControl_t)(bool offer);
typedef std::uint32_t (*SpectreCtrl_OfferHandsetControl_t)(bool offer);
typedef std::uint32_t (*SpectreCtrl_SetAutopilotMode_t)(int mode);
typedef std::uint32_t (*SpectreCtrl_SetHrzThrust_t)(float x, float y, float z);
typedef std::uint32_t (*SpectreCtrl_SetDemandedHeading_t)(double degrees, bool trueHeading);
typedef void (*SpectreCtrl_Terminate_t)();

} // extern "C"
