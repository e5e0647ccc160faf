#pragma once
// Capability bits a plug-in reports through get_Type (a plug-in may set several). The host
// tests PLUGIN_TYPE_DEPTH (annotations) and PLUGIN_TYPE_AUTOPILOT (routes).
enum : int {
    PLUGIN_TYPE_POSITION = 0x1,
    PLUGIN_TYPE_DEPTH = 0x2,
    PLUGIN_TYPE_MOTION = 0x4,
    PLUGIN_TYPE_TIDE = 0x8,
    PLUGIN_TYPE_HEADING = 0x10,
    PLUGIN_TYPE_NMEA = 0x80,
    PLUGIN_TYPE_AIS = 0x200,
    PLUGIN_TYPE_ECHOGRAM = 0x800,
    PLUGIN_TYPE_SOUND_VELOCITY = 0x1000,
    PLUGIN_TYPE_BOTTOM = 0x2000,   // posts bottom records (eight bottom values per sounding)
    PLUGIN_TYPE_AUTOPILOT = 0x4000,
    PLUGIN_TYPE_DREDGING = 0x8000,
};

// Run states reported by get_Status.
enum : int {
    PLUGIN_STATE_STOPPED = 0,
    PLUGIN_STATE_RUNNING = 1,
    PLUGIN_STATE_FAILED = 2,
};

// Event code that hands a route to an autopilot plug-in.
constexpr int PLUGIN_EVENT_ROUTE = 128;
