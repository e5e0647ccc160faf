#pragma once
// The exported C functions of a device plug-in. The framework exports the required ones
// (get_Name, get_Desc, get_Version, get_Status, get_Type, put_Parent, put_Config, get_Config,
// StartPlugin, StopPlugin) from every plug-in library. A plug-in that takes annotations, routes,
// live-state snapshots or reports sensor channels adds the matching optional export with one of
// the macros below in one of its source files. Strings pass as QString objects owned by the
// caller.
#include <QString>

#include "foundation/DeviceConfig.h"
#include "platform/Messages.h"
#include "framework/PluginApp.h"

class CGlobalData;

#define BV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

BV_PLUGIN_EXPORT void get_Name(QString* name);
BV_PLUGIN_EXPORT void get_Desc(QString* description);
BV_PLUGIN_EXPORT void get_Version(QString* version);
BV_PLUGIN_EXPORT void get_Status(int* status);
BV_PLUGIN_EXPORT void get_Type(int* type);
BV_PLUGIN_EXPORT void put_Parent(HWND window);
BV_PLUGIN_EXPORT void put_Config(CDeviceConfig* config);
BV_PLUGIN_EXPORT void get_Config(CDeviceConfig* config);
BV_PLUGIN_EXPORT int StartPlugin();
BV_PLUGIN_EXPORT int StopPlugin();

// Annotate(text): the text becomes the pending command for worker thread 1.
#define BV_PLUGIN_EXPORT_ANNOTATE()                                                              \
    BV_PLUGIN_EXPORT int Annotate(QString text)                                                  \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        return app ? app->PostCommand(text) : -1;                                                \
    }

// Event(code, object): code 128 hands a route to worker thread 1.
#define BV_PLUGIN_EXPORT_EVENT()                                                                 \
    BV_PLUGIN_EXPORT int Event(int code, void* object)                                           \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        return app ? app->PostEvent(code, object) : -1;                                          \
    }

// Forward(snapshot): the plug-in copies what it needs and deletes the snapshot. Its lengths are
// metres (CGlobalData::LengthsToMetres).
#define BV_PLUGIN_EXPORT_FORWARD()                                                               \
    BV_PLUGIN_EXPORT int Forward(CGlobalData* snapshot)                                          \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        return app ? app->Forward(snapshot) : -1;                                                \
    }

// get_Mask(mask): the sensor channel bits of a dredging plug-in.
#define BV_PLUGIN_EXPORT_GET_MASK()                                                              \
    BV_PLUGIN_EXPORT void get_Mask(int* mask)                                                    \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        if (app && mask)                                                                         \
            *mask = app->GetPluginMask();                                                        \
    }
