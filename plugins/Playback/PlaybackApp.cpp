// The playback plug-in: no device link, a window that replays a recorded NMEA 0183 log.
#include <QApplication>
#include <QPointer>

#include "BathovistaVersion.h"
#include "Playback/PlaybackWindow.h"
#include "framework/PluginApp.h"
#include "framework/PluginExports.h"
#include "framework/ui/DeviceWindow.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

class CPlaybackApp : public CPluginApp {
public:
    CPlaybackApp()
        : CPluginApp(QStringLiteral("Playback"))
    {
    }
    QString GetPluginName() const override { return QStringLiteral("Bathovista NMEA0183 Playback Plugin"); }
    QString GetPluginDesc() const override { return QStringLiteral("Plugin for Bathovista NMEA0183 Playback"); }
    QString GetPluginVersion() const override { return QStringLiteral(BV_VERSION); }
    int GetPluginType() const override { return 0x80; }

    QPointer<CPlaybackWindow> window;   // gone already when the main window that owned it went first

protected:
    void OnStart() override { WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin started."); }
    void Process() override { WaitForStop(100); }
    void OnStop() override { WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin stopped"); }
    void OnCreateWindow() override
    {
        if (window || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        // Owned by the main window: above it, below the program's boxes (see HostMainWindow).
        window = new CPlaybackWindow(HostMainWindow(hostWindow.load()));
        GetConfig(window->record);
        window->parser->SetWindow(hostWindow.load());
        window->show();
    }
    void OnDestroyWindow() override
    {
        delete window;
        window = nullptr;
    }
};

CPlaybackApp theApp;

} // namespace
