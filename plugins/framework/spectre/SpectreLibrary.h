#pragma once
// The autopilot client library, loaded at run time. The file is the one named by the device
// parameter "SpectreLibrary" when it is set, else "libSpectreCtrl.so" found on the plug-in's
// library path (the program's lib folder, where the stand-in of this project is staged). All
// fourteen calls must resolve, or the library is not used.
#include <QString>

#include "framework/spectre/SpectreCtrl.h"

class CSpectreLibrary {
public:
    static constexpr const char* kDefaultFile = "libSpectreCtrl.so";

    CSpectreLibrary() = default;
    ~CSpectreLibrary();
    CSpectreLibrary(const CSpectreLibrary&) = delete;
    CSpectreLibrary& operator=(const CSpectreLibrary&) = delete;

    // Loads the file (kDefaultFile when empty). True when every call resolved; otherwise the
    // reason is in errorText and nothing stays loaded. A loaded library stays loaded.
    bool Load(const QString& file);
    bool IsLoaded() const { return m_module != nullptr; }

    QString errorText;

    SpectreCtrl_GetVersion_t GetVersion = nullptr;
    SpectreCtrl_EnableDebug_t EnableDebug = nullptr;
    SpectreCtrl_DisableDebug_t DisableDebug = nullptr;
    SpectreCtrl_InitialiseNMEA0183_t InitialiseNMEA0183 = nullptr;
    SpectreCtrl_ParseData_t ParseData = nullptr;
    SpectreCtrl_Process_t Process = nullptr;
    SpectreCtrl_UploadTrack_t UploadTrack = nullptr;
    SpectreCtrl_SetAPICtrl_t SetAPICtrl = nullptr;
    SpectreCtrl_OfferJoystickControl_t OfferJoystickControl = nullptr;
    SpectreCtrl_OfferHandsetControl_t OfferHandsetControl = nullptr;
    SpectreCtrl_SetAutopilotMode_t SetAutopilotMode = nullptr;
    SpectreCtrl_SetHrzThrust_t SetHrzThrust = nullptr;
    SpectreCtrl_SetDemandedHeading_t SetDemandedHeading = nullptr;
    SpectreCtrl_Terminate_t Terminate = nullptr;

private:
    void Unload();
    void* m_module = nullptr;
};
