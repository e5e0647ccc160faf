/*
 * Maps the autopilot library into the process and fills one function pointer per entry point, all
 * or nothing: a successful Load leaves every pointer set, a failed one leaves them null with the
 * module closed. Callers must see Load succeed before they call through a pointer. Destroying the
 * object does not unmap the code.
 */
#include "framework/spectre/SpectreLibrary.h"

#include <QFile>
#include <dlfcn.h>

CSpectreLibrary::~CSpectreLibrary()
{
    // The library stays mapped: a worker abandoned by a stop that timed out may still be in it.
}

bool CSpectreLibrary::Load(const QString& file)
{
    // A second call keeps the library already mapped, whatever file it names.
    if (m_module)
        return true;
    const QByteArray name = file.isEmpty() ? QByteArray(kDefaultFile) : QFile::encodeName(file);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    m_module = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const char* reason = dlerror();
        errorText = QString::fromLocal8Bit(reason ? reason : "cannot be loaded");
        return false;
    }
    bool complete = true;
    auto resolve = [&](auto& function, const char* symbol) {
        dlerror();
        void* address = dlsym(m_module, symbol);
        if (!address) {
            // Only the first missing name is kept for errorText; the remaining lookups still run.
            if (complete)
                errorText = QStringLiteral("%1 is missing").arg(QLatin1String(symbol));
            complete = false;
        }
        // decltype gives a reference type here, while the cast needs the plain function pointer
        // type.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    resolve(GetVersion, "SpectreCtrl_GetVersion");
    resolve(EnableDebug, "SpectreCtrl_EnableDebug");
    resolve(DisableDebug, "SpectreCtrl_DisableDebug");
    resolve(InitialiseNMEA0183, "SpectreCtrl_InitialiseNMEA0183");
    resolve(ParseData, "SpectreCtrl_ParseData");
    resolve(Process, "SpectreCtrl_Process");
    resolve(UploadTrack, "SpectreCtrl_UploadTrack");
    resolve(SetAPICtrl, "SpectreCtrl_SetAPICtrl");
    resolve(OfferJoystickControl, "SpectreCtrl_OfferJoystickControl");
    resolve(OfferHandsetControl, "SpectreCtrl_OfferHandsetControl");
    resolve(SetAutopilotMode, "SpectreCtrl_SetAutopilotMode");
    resolve(SetHrzThrust, "SpectreCtrl_SetHrzThrust");
    resolve(SetDemandedHeading, "SpectreCtrl_SetDemandedHeading");
    resolve(Terminate, "SpectreCtrl_Terminate");
    if (!complete)
        Unload();
    return complete;
}

void CSpectreLibrary::Unload()
{
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
    // After dlclose the old addresses would point into unmapped code.
    GetVersion = nullptr;
    EnableDebug = nullptr;
    DisableDebug = nullptr;
    InitialiseNMEA0183 = nullptr;
    ParseData = nullptr;
    Process = nullptr;
    UploadTrack = nullptr;
    SetAPICtrl = nullptr;
    OfferJoystickControl = nullptr;
    OfferHandsetControl = nullptr;
    SetAutopilotMode = nullptr;
    SetHrzThrust = nullptr;
    SetDemandedHeading = nullptr;
    Terminate = nullptr;
}
