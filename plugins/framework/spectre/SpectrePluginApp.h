#pragma once
// What the two SPECTRE autopilot plug-ins share: the autopilot client library on the plug-in's
// link (start, shut-down, received lines, the periodic call), the upload of the route handed over
// by the route planner as a track, the route planner's notice once the autopilot has it, and the
// library's events. Worker thread 1 makes every library call, so both callbacks run on it.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/PluginApp.h"
#include "framework/spectre/SpectreLibrary.h"

class CWaypoints;

// The route planner's window caption and the message code telling it a route was sent.
inline const QString kSpectreRoutePlannerCaption = QStringLiteral("Tervaloquine Bathovista - Route Planner");
constexpr unsigned kSpectreRouteSentCode = 1047;

class CSpectrePluginApp : public CPluginApp {
public:
    explicit CSpectrePluginApp(const QString& shortName);
    ~CSpectrePluginApp() override;

    int GetPluginType() const override;

    // The Event export: a route (code 128, non-null) becomes the pending route, replacing (and
    // freeing) one the worker has not taken yet. Always 0.
    int OnEvent(int code, void* object);
    // The Annotate export: wakes the worker, which does not use the text. Always 0.
    int OnAnnotate(const QString& text);

    // The library's callbacks; they reach the library's application object.
    static void SpectreSendCallback(const char* text);
    static void SpectreEventCallback(const SpectreCtrl_EventData* event);

    std::atomic<bool> connected{false};   // the autopilot reported itself connected
    std::atomic<bool> apiReady{false};    // the library was started; the worker talks to it
    QString debugFile;
    std::uint32_t uploadOperationId = 0;
    std::unique_ptr<CWaypoints> routeCopy;   // exists only during an upload
    CSpectreLibrary library;

protected:
    void OnStart() override;
    void OnStop() override;
    void Process() override;

    bool OpenApi();
    void CloseApi();

    // The route step for a route taken from the pending slot (the object is freed here).
    void RouteStep(void* object);
    bool CopyRoute(void* object);
    bool UploadRoute();

    // What the two plug-ins do differently.
    virtual QString DefaultLogName() const = 0;
    // Runs when the worker was woken (after a route, if any, was handled).
    virtual void OnWake() {}
    // Received a line: the helm plug-in posts a heartbeat.
    virtual void OnLineReceived() {}
    // The connection state changed (the helm plug-in tells its panel).
    virtual void OnConnectionChanged(bool) {}
    // Event kind 0 and kind 7.
    virtual void HandleCommandDone(const SpectreCtrl_EventData& event) = 0;
    virtual void HandleFeedbackEvent(const SpectreCtrl_EventData&) {}
    // Exception texts of received lines and of the periodic call ("%s" is the exception's text).
    virtual const char* ParseExceptionFormat() const = 0;
    virtual const char* ProcessExceptionFormat() const = 0;

    // Tells the route planner (when its window exists) that the autopilot has the route.
    void NotifyRouteSent();
    // Event dispatch by kind (the library's event callback).
    void HandleEvent(const SpectreCtrl_EventData& event);
    // Runs a re-initialisation an internal or fatal error asked for.
    void RunPendingReinit();

    // An event's text when it is a text event with a text; empty otherwise.
    static QString EventText(const SpectreCtrl_EventData& event);
    static bool IsTextEvent(const SpectreCtrl_EventData& event);

private:
    void Wake();
    void ReceiveLines();
    int m_reinitKind = 0;   // 4 or 5 while a re-initialisation waits for the worker
};
