#pragma once
// One loaded device plug-in library and its exported functions. The host calls the plug-in only
// through these wrappers; an optional export that the library lacks makes its wrapper return a
// fixed value.
#include <QString>

#include "platform/Messages.h"
#include "acquisition/PluginTypes.h"

class CDeviceConfig;
class CGlobalData;

class CPlugin {
public:
    CPlugin();
    virtual ~CPlugin();

    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    // Loads the library and binds its exports. -1 when it cannot be loaded (traced) or lacks a
    // required export (silently); 0 otherwise, with the path kept as the file name.
    int Load(const QString& path);

    void GetFileName(QString* name) const;
    void SetFileName(const QString& name) { fileName = name; }

    // Wrappers of the exports.
    void GetName(QString* name);
    void GetVersion(QString* version);
    void GetStatus(int* status);
    void PutParent(HWND window);
    void GetType(int* type);
    void PutConfig(CDeviceConfig* config);
    void GetConfig(CDeviceConfig* config);
    int StartPlugin();                      // -1 when absent
    int StopPlugin();                       // -1 when absent
    int ConfigurePlugin();                  // 0 when absent (as if accepted)
    int Annotate(const QString& text);      // -1 when absent; the plug-in gets its own copy
    int Forward(const CGlobalData* state);  // -1 when absent; else the plug-in gets a fresh copy
    int Event(int code, void* object);      // -1 when absent

    bool IsLoaded() const { return module != nullptr; }

    using StringFn = void (*)(QString*);
    using IntFn = void (*)(int*);
    using ParentFn = void (*)(HWND);
    using ConfigFn = void (*)(CDeviceConfig*);
    using ActionFn = int (*)();
    using AnnotateFn = int (*)(QString);
    using ForwardFn = int (*)(CGlobalData*);
    using EventFn = int (*)(int, void*);

    void* module = nullptr;   // library handle; null until loaded
    QString fileName;

    StringFn get_Version = nullptr;
    StringFn get_Name = nullptr;
    StringFn get_Desc = nullptr;
    IntFn get_Type = nullptr;
    IntFn get_Mask = nullptr;
    IntFn get_Status = nullptr;
    ParentFn put_Parent = nullptr;
    ConfigFn get_Config = nullptr;
    ConfigFn put_Config = nullptr;
    ActionFn StartPlugin_ = nullptr;
    ActionFn StopPlugin_ = nullptr;
    ActionFn ConfigurePlugin_ = nullptr;
    AnnotateFn Annotate_ = nullptr;
    ForwardFn Forward_ = nullptr;
    EventFn Event_ = nullptr;
};
