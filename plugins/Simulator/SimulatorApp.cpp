#include "Simulator/SimulatorApp.h"

#include "BathovistaVersion.h"
#include "Simulator/DialogConfig.h"
#include "acquisition/PluginTypes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "framework/ui/DeviceWindow.h"

namespace {
CSimulatorApp theApp;
} // namespace

CSimulatorApp::CSimulatorApp() : CPluginApp(QStringLiteral("Simulator")) {}

QString CSimulatorApp::GetPluginName() const
{
    return QStringLiteral("Bathovista Simulator Plugin");
}

QString CSimulatorApp::GetPluginDesc() const
{
    return GetPluginName();
}

QString CSimulatorApp::GetPluginVersion() const
{
    return QStringLiteral(BV_VERSION);
}

int CSimulatorApp::GetPluginType() const
{
    return PLUGIN_TYPE_NMEA;
}

void CSimulatorApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin started.");
}

void CSimulatorApp::Process()
{
    // The simulation's clock: one step every 100 ms while the window's Start is in force.
    simulation.Pace([this](unsigned ms) { return WaitForStop(ms); }, hostWindow.load(), &GetTimeSeconds);
}

void CSimulatorApp::OnStop()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin stopped.");
}

void CSimulatorApp::OnCreateWindow()
{
    if (window)
        return;
    // Owned by the main window: above it, below the program's boxes (see HostMainWindow).
    QWidget* owner = HostMainWindow(hostWindow.load());
    window = new CDialogConfig(this, owner);
    // The first time, below the main window's bars rather than centred over it, where a window as
    // high as this one would cover them; later at its stored place, brought below the bars and onto
    // the screen as it is now (the place may have been stored on a larger screen).
    ShowBelowHostBars(window, owner, window->PlacementRestored());
}

void CSimulatorApp::OnDestroyWindow()
{
    if (!window)
        return;
    // Gone already when the main window that owned it was destroyed first.
    CDialogConfig* w = window;
    window = nullptr;
    delete w;
}
