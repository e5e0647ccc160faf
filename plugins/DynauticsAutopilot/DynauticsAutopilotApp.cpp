/*
 * Gives the host its entry points and supplies names, log texts and command handling to an
 * autopilot plug-in built on CSpectrePluginApp. One static application object is constructed when
 * the module loads; the exported Event and Annotate fetch the application through
 * CPluginApp::ForExport and hand their arguments on. HandleCommandDone uses the operation id to
 * tell a new connection, a finished route upload and other commands apart.
 */
#include "DynauticsAutopilot/DynauticsAutopilotApp.h"

#include "foundation/AppServices.h"
#include "framework/PluginExports.h"
#include "framework/spectre/ui/DialogSpectreConfig.h"
#include "foundation/HelperText.h"

namespace {

CDynauticsAutopilotApp theApp;

const QString kRouteAutoPilot = QStringLiteral("AutoPilot");

} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogSpectreConfig)

BV_PLUGIN_EXPORT int Event(int code, void* object)
{
    // The cast is unchecked and relies on the module's application object deriving from
    // CSpectrePluginApp; without an object the host gets -1.
    auto* app = static_cast<CSpectrePluginApp*>(CPluginApp::ForExport());
    return app ? app->OnEvent(code, object) : -1;
}

BV_PLUGIN_EXPORT int Annotate(QString text)
{
    auto* app = static_cast<CSpectrePluginApp*>(CPluginApp::ForExport());
    return app ? app->OnAnnotate(text) : -1;
}

CDynauticsAutopilotApp::CDynauticsAutopilotApp() : CSpectrePluginApp(QStringLiteral("DynauticsAutopilot")) {}

QString CDynauticsAutopilotApp::GetPluginName() const
{
    return QStringLiteral("Dynautics SPECTRE AutoPilot Plugin for Bathovista");
}

QString CDynauticsAutopilotApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for Dynautics SPECTRE AutoPilot");
}

QString CDynauticsAutopilotApp::GetPluginVersion() const
{
    return QStringLiteral("9.4.32.1118");
}

QString CDynauticsAutopilotApp::DefaultLogName() const
{
    // The route planner opens this very file for its autopilot log command.
    return QStringLiteral("DynauticsAutopilot.log");
}

const char* CDynauticsAutopilotApp::ParseExceptionFormat() const
{
    return "Exception: %1";
}

const char* CDynauticsAutopilotApp::ProcessExceptionFormat() const
{
    return "Exception: %1 - Please restart plugin";
}

void CDynauticsAutopilotApp::HandleCommandDone(const SpectreCtrl_EventData& event)
{
    const std::uint32_t id = event.operationId;
    if (id == 0) {
        WriteLog(GetTimeSeconds(), LOG_SUCCESS, kRouteAutoPilot, "Autopilot connected successfully.");
        connected = true;
    } else if (id == uploadOperationId) {
        // Id 0 never stands for the upload: before any upload the stored id is 0 as well.
        NotifyRouteSent();
        WriteLog(GetTimeSeconds(), LOG_INFO, kRouteAutoPilot, "Route has been uploaded successfully (operation_id = %ld)",
                 static_cast<long>(id));
        return;
    }
    // Reached for a connection and for ids other than the upload's. With upload id 7 stored, event
    // 7 has already returned, while event 8 only has its text logged, if it has one.
    const QString text = EventText(event);
    if (!text.isEmpty())
        WriteLogText(GetTimeSeconds(), LOG_INFO, kRouteAutoPilot, text);
}
