/*
 * Loads one device plug-in as a shared library, looks up its exported functions by name and passes
 * the host's calls on to them. Load comes first: it fills the function pointers that the wrappers
 * use. Each wrapper of an export tests its own pointer, so a call without it leaves the output
 * argument alone or returns a fixed value.
 */
#include "acquisition/Plugin.h"

#include <QFile>
#include <dlfcn.h>

#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "acquisition/GlobalData.h"
#include "foundation/HelperText.h"

namespace {

// A name the library does not export gives null. Nothing checks the signature: Fn has to agree
// with the plug-in's own declaration, or the call through it is undefined.
template <typename Fn>
Fn Bind(void* module, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(module, name));
}

} // namespace

CPlugin::CPlugin() = default;

// Because of RTLD_NODELETE this gives back the handle but leaves the library's code and static
// data in place.
CPlugin::~CPlugin()
{
    if (module)
        dlclose(module);
}

int CPlugin::Load(const QString& path)
{
    // A library stays mapped once loaded (RTLD_NODELETE): a plug-in thread abandoned after a
    // stop time-out may still run its code, and a later load must find the same object.
    module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "Failed to initialize plugin [%s]. Most probably a DLL file is missing. Reinstalling Bathovista might help.",
                  qUtf8Printable(path));
        return -1;
    }
    get_Name = Bind<StringFn>(module, "get_Name");
    get_Status = Bind<IntFn>(module, "get_Status");
    put_Parent = Bind<ParentFn>(module, "put_Parent");
    get_Type = Bind<IntFn>(module, "get_Type");
    put_Config = Bind<ConfigFn>(module, "put_Config");
    get_Config = Bind<ConfigFn>(module, "get_Config");
    // The handle stays set on this failure and the destructor gives it back. IsLoaded is then
    // true, so the result of Load is what tells whether the plug-in can be used.
    if (!get_Name || !get_Status || !put_Parent || !get_Type || !put_Config || !get_Config)
        return -1;
    StartPlugin_ = Bind<ActionFn>(module, "StartPlugin");
    StopPlugin_ = Bind<ActionFn>(module, "StopPlugin");
    if (!StartPlugin_ || !StopPlugin_)
        return -1;
    // These exports are optional; a missing one stays null and does not fail the load.
    get_Version = Bind<StringFn>(module, "get_Version");
    get_Desc = Bind<StringFn>(module, "get_Desc");
    get_Mask = Bind<IntFn>(module, "get_Mask");
    ConfigurePlugin_ = Bind<ActionFn>(module, "ConfigurePlugin");
    Annotate_ = Bind<AnnotateFn>(module, "Annotate");
    Forward_ = Bind<ForwardFn>(module, "Forward");
    Event_ = Bind<EventFn>(module, "Event");
    fileName = path;
    return 0;
}

void CPlugin::GetFileName(QString* name) const
{
    if (name)
        *name = fileName;
}

void CPlugin::GetName(QString* name)
{
    if (get_Name)
        get_Name(name);
}

void CPlugin::GetVersion(QString* version)
{
    if (get_Version)
        get_Version(version);
}

void CPlugin::GetStatus(int* status)
{
    if (get_Status)
        get_Status(status);
}

void CPlugin::PutParent(HWND window)
{
    if (put_Parent)
        put_Parent(window);
}

void CPlugin::GetType(int* type)
{
    if (get_Type)
        get_Type(type);
}

void CPlugin::PutConfig(CDeviceConfig* config)
{
    if (put_Config)
        put_Config(config);
}

void CPlugin::GetConfig(CDeviceConfig* config)
{
    if (get_Config)
        get_Config(config);
}

int CPlugin::StartPlugin()
{
    return StartPlugin_ ? StartPlugin_() : -1;
}

int CPlugin::StopPlugin()
{
    return StopPlugin_ ? StopPlugin_() : -1;
}

int CPlugin::ConfigurePlugin()
{
    return ConfigurePlugin_ ? ConfigurePlugin_() : 0;
}

int CPlugin::Annotate(const QString& text)
{
    return Annotate_ ? Annotate_(QString(text)) : -1;
}

int CPlugin::Forward(const CGlobalData* state)
{
    if (!Forward_ || !state)
        return -1;
    // The clone is not deleted here: it passes to the plug-in, while the caller keeps state.
    return Forward_(state->Clone());
}

int CPlugin::Event(int code, void* object)
{
    return Event_ ? Event_(code, object) : -1;
}
