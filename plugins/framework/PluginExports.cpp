/*
 * Hands each exported C call on to the application object, which is looked up through
 * CPluginApp::ForExport on every call. The getters write through the caller's pointer only when
 * both the object and the pointer are non-null, so an output left unchanged is the only sign of
 * failure there. StartPlugin and StopPlugin answer -1 without an object, and put_Parent accepts a
 * null window.
 */
#include "framework/PluginExports.h"

void get_Name(QString* name)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && name)
        *name = app->GetPluginName();
}

void get_Desc(QString* description)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && description)
        *description = app->GetPluginDesc();
}

void get_Version(QString* version)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && version)
        *version = app->GetPluginVersion();
}

void get_Status(int* status)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && status)
        *status = app->GetState();
}

void get_Type(int* type)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && type)
        *type = app->GetPluginType();
}

void put_Parent(HWND window)
{
    if (CPluginApp* app = CPluginApp::ForExport())
        app->hostWindow = window;
}

void put_Config(CDeviceConfig* config)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && config)
        app->PutConfig(*config);
}

void get_Config(CDeviceConfig* config)
{
    CPluginApp* app = CPluginApp::ForExport();
    if (app && config)
        app->GetConfig(*config);
}

int StartPlugin()
{
    CPluginApp* app = CPluginApp::ForExport();
    return app ? app->StartPlugin() : -1;
}

int StopPlugin()
{
    CPluginApp* app = CPluginApp::ForExport();
    return app ? app->StopPlugin() : -1;
}
