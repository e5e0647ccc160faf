// The staged SPECTRE plug-ins with the stand-in autopilot library, over a loopback TCP link whose
// far end (the test) reads the library's sentences and drives the simulated autopilot: the
// panel's commands reach the library in order and come back once acknowledged, routes arrive as
// tracks of points "1".."N" and reach the route planner once, and the library's events do what
// they stand for.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <memory>

#include "PluginTestSupport.h"
#include "Spectre/SpectrePeer.h"
#include "acquisition/Plugin.h"
#include "acquisition/RawData.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"
#include "platform/WindowMessage.h"
#include "project/Waypoints.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

const QString kPanelCaption = QStringLiteral("Dynautics Spectre Autopilot Control Dialog");
const QString kPlannerCaption = QStringLiteral("Tervaloquine Bathovista - Route Planner");

// Stands in for the route planner: counts the route-sent notices it is sent.
class CSpectrePlannerStandIn : public QObject {
public:
    int routeSent = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == 1047 && m->lParam == 0)
            ++routeSent;
        return true;
    }
};

CRoute* SpectreRoute(std::initializer_list<std::tuple<const char*, double, double>> points)
{
    auto* route = new CRoute;
    route->name = QStringLiteral("Survey lines");
    for (const auto& [name, lat, lon] : points) {
        auto* w = new CWaypoint;
        w->name = QString::fromLatin1(name);
        w->latitude = lat;
        w->longitude = lon;
        route->Add(w);
    }
    return route;
}

CDeviceConfig LoopbackConfig(const QString& name, int port, const QString& options = QString())
{
    CDeviceConfig config;
    config.id = 4;
    config.pluginName = name;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = port;
    config.latency = 100;
    config.advancedOptions = options;
    return config;
}

std::unique_ptr<CPlugin> LoadStaged(const QString& file)
{
    auto plugin = std::make_unique<CPlugin>();
    if (plugin->Load(QStringLiteral(BV_STAGE_DIR) + QStringLiteral("/Plugins/") + file) != 0)
        return nullptr;
    return plugin;
}

int Status(CPlugin& plugin)
{
    int status = -1;
    plugin.GetStatus(&status);
    return status;
}

QWidget* Panel()
{
    return qobject_cast<QWidget*>(MessageWindowObject(FindWindowW(kPanelCaption)));
}

template <class T>
T* Control(const char* id)
{
    QWidget* panel = Panel();
    return panel ? panel->findChild<T*>(QString::fromLatin1(id)) : nullptr;
}

bool Traced(const QString& category, const QString& text)
{
    return bvtest::FindTrace(bvtest::TraceLines(category), text) >= 0;
}

// Field i of a received sentence.
QByteArray Field(const QByteArray& line, int i)
{
    return line.split(',').value(i);
}

// Runs the event loop until what was posted to the windows so far has been delivered.
bool Delivered()
{
    bool delivered = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
    return bvtest::PumpUntil([&] { return delivered; }, 10000);
}

// Traces are kept once a host has started them.
void StartTraces()
{
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
}

} // namespace

TEST(SpectreHelmPlugin, StartAndStopWithPanel)
{
    StartTraces();
    auto plugin = LoadStaged(QStringLiteral("DynauticsHelm.so"));
    ASSERT_NE(plugin, nullptr);
    bvtest::CRecordSink sink;
    HWND host = RegisterMessageWindow(&sink);
    plugin->PutParent(host);

    // Without the autopilot library the plug-in fails to start. (The library stays loaded once
    // it was, so this comes before the other tests of the plug-in.)
    CDeviceConfig missing = LoopbackConfig(QStringLiteral("helm"), bvtest::UnusedTcpPort(),
                                           QStringLiteral("SpectreLibrary=/nonexistent/libSpectreCtrl.so"));
    plugin->PutConfig(&missing);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return Status(*plugin) == 2; }, 10000));
    plugin->StopPlugin();
    EXPECT_EQ(Panel(), nullptr);

    // With it: the panel comes with the start and goes with the stop, which does not wait on
    // the panel (the worker's last feedback is posted to it, not sent).
    bvtest::CSpectrePeer peer;
    CDeviceConfig config = LoopbackConfig(QStringLiteral("helm"), peer.server.Port());
    plugin->PutConfig(&config);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,HELLO") >= 0; }));
    ASSERT_TRUE(peer.Send("PSIMA,HELLO"));
    auto* modeEdit = Control<QLineEdit>("1027");
    ASSERT_NE(modeEdit, nullptr);
    ASSERT_TRUE(peer.WaitFor([&] { return modeEdit->text() == QStringLiteral("MANUAL"); }));
    EXPECT_EQ(plugin->StopPlugin(), 0);
    EXPECT_EQ(Panel(), nullptr);
    // The worker's last feedback, posted to the panel that is gone, is delivered (and dropped).
    ASSERT_TRUE(Delivered());
}

TEST(SpectreHelmPlugin, PanelCommandsRouteAndEvents)
{
    StartTraces();
    auto plugin = LoadStaged(QStringLiteral("DynauticsHelm.so"));
    ASSERT_NE(plugin, nullptr);
    QString name;
    plugin->GetName(&name);
    EXPECT_EQ(name, QStringLiteral("Dynautics SPECTRE AutoPilot Plugin (with Controller)"));
    int type = 0;
    plugin->GetType(&type);
    EXPECT_EQ(type, 0x4000);

    bvtest::CRecordSink sink;
    HWND host = RegisterMessageWindow(&sink);
    CSpectrePlannerStandIn planner;
    RegisterMessageWindow(&planner, kPlannerCaption);
    bvtest::CSpectrePeer peer;
    ASSERT_TRUE(peer.server.Listening());
    const QString debug = bvtest::NewTempFolder(QStringLiteral("helmdebug")) + QStringLiteral("/helm.log");
    CDeviceConfig config = LoopbackConfig(name, peer.server.Port(), QStringLiteral("LogFile=") + debug);
    plugin->PutConfig(&config);
    plugin->PutParent(host);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Panel()->isVisible());

    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,HELLO") >= 0; }));
    // The autopilot answers: connected, position hold available, manual mode under our control.
    ASSERT_TRUE(peer.Send("PSIMA,HELLO"));
    auto* modeEdit = Control<QLineEdit>("1027");
    auto* posHold = Control<QPushButton>("1003");
    ASSERT_TRUE(modeEdit && posHold);
    ASSERT_TRUE(peer.WaitFor([&] { return modeEdit->text() == QStringLiteral("MANUAL") && posHold->isEnabled(); }));
    // The mode report makes the panel offer the joystick.
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,JOYSTICK") >= 0; }));
    EXPECT_EQ(Field(peer.lines[peer.Find("PSIMC,JOYSTICK")], 3), "1");
    EXPECT_GE(sink.Count(RAWDATA_HEARTBEAT), 1);
    EXPECT_TRUE(Traced(QStringLiteral("AutoPilot"), QStringLiteral("|32|[DynauticsHelm] Autopilot connected successfully.")));

    // HEADING: API control, joystick off, handset off, then the mode; then the thrust.
    QTest::mouseClick(Control<QPushButton>("1001"), Qt::LeftButton);
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,THRUST") >= 0; }));
    const int api = peer.Find("PSIMC,APICTRL");
    const int joystickOff = peer.Find("PSIMC,JOYSTICK", api);
    const int handset = peer.Find("PSIMC,HANDSET", api);
    const int mode = peer.Find("PSIMC,MODE", api);
    const int thrust = peer.Find("PSIMC,THRUST", api);
    ASSERT_GE(api, 0);
    EXPECT_TRUE(api < joystickOff && joystickOff < handset && handset < mode && mode < thrust)
        << peer.lines.join('\n').toStdString();
    EXPECT_EQ(Field(peer.lines[api], 3) + "," + Field(peer.lines[api], 4), "1,1");
    EXPECT_EQ(Field(peer.lines[joystickOff], 3), "0");
    EXPECT_EQ(Field(peer.lines[handset], 3), "0");
    EXPECT_EQ(Field(peer.lines[mode], 3), "9");
    EXPECT_EQ(Field(peer.lines[thrust], 3), "0.0");

    // The autopilot's mode report colours HEADING green and frees the slider and the dial.
    auto* headingButton = Control<QPushButton>("1001");
    auto* slider = Control<QSlider>("1026");
    QWidget* dial = Control<QWidget>("1019");
    ASSERT_TRUE(peer.WaitFor([&] {
        return headingButton->palette().color(QPalette::Button) == QColor(0, 200, 0) && slider->isEnabled() &&
               dial->isEnabled();
    }));

    // The slider sends its thrust once left still; the thrust comes back once acknowledged.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    auto* thrustEdit = Control<QLineEdit>("1008");
    ASSERT_TRUE(peer.WaitFor([&] { return thrustEdit->text() == QStringLiteral("20.0"); }));
    EXPECT_EQ(peer.Count("PSIMC,THRUST"), 2);
    EXPECT_EQ(Field(peer.lines[peer.Find("PSIMC,THRUST", thrust + 1)], 3), "20.0");

    // The dial likewise; the heading report sets the heading field.
    dial->setFocus();
    QTest::keyClick(dial, Qt::Key_PageUp);
    auto* headingEdit = Control<QLineEdit>("1011");
    ASSERT_TRUE(peer.WaitFor([&] { return headingEdit->text() == QStringLiteral("15"); }));
    const int heading = peer.Find("PSIMC,HEADING");
    ASSERT_GE(heading, 0);
    EXPECT_EQ(peer.lines[heading].mid(peer.lines[heading].indexOf(',', 14) + 1), "15.0,T");

    // A route of four waypoints, two sharing a name, goes up as three points "1" to "3".
    CRoute* route = SpectreRoute({{"A", 52.123456789, 4.5}, {"B", 52.2, -4.25}, {"A", 1.0, 1.0}, {"C", -33.5, 151.125}});
    EXPECT_EQ(plugin->Event(128, route), 0);
    ASSERT_TRUE(peer.WaitFor([&] { return planner.routeSent == 1 && peer.Count("PSIMC,WPT") == 3; }));
    const int track = peer.Find("PSIMC,TRACK");
    ASSERT_GE(track, 0);
    EXPECT_EQ(Field(peer.lines[track], 3), "3");
    const char* expected[3][3] = {{"1", "52.123456789", "4.500000000"},
                                  {"2", "52.200000000", "-4.250000000"},
                                  {"3", "-33.500000000", "151.125000000"}};
    for (int i = 0; i < 3; ++i) {
        const QByteArray& w = peer.lines.value(track + 1 + i);
        ASSERT_TRUE(w.startsWith("PSIMC,WPT,")) << w.toStdString();
        EXPECT_EQ(Field(w, 4), expected[i][0]);
        EXPECT_EQ(Field(w, 5), expected[i][1]);
        EXPECT_EQ(Field(w, 6), expected[i][2]);
    }
    EXPECT_TRUE(peer.WaitFor([&] { return Traced(QStringLiteral("AutoPilot"), QStringLiteral("Route upload has been completed successfully")); }));
    // Each mode report offered the joystick once; the mode command itself was not echoed.
    auto offers = [&] {
        int n = 0;
        for (const QByteArray& l : peer.lines)
            n += l.startsWith("PSIMC,JOYSTICK") && Field(l, 3) == "1" ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(peer.WaitFor([&] { return offers() >= 2; }));
    bvtest::PumpFor(300); // no third offer within 300 ms
    peer.Read();
    EXPECT_EQ(offers(), 2);

    // A command call that throws is logged and ends the walk; the command stays queued and goes
    // with the next one.
    ASSERT_TRUE(peer.Send("PSIMA,THROW,COMMAND"));
    // A device text sent after it is logged once the library has read both.
    ASSERT_TRUE(peer.Send("PSIMA,TEXT,3,0,Throw armed"));
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(QStringLiteral("AutoPilot"), QStringLiteral("[DynauticsHelm] Throw armed")); }));
    auto* estop = Control<QPushButton>("1004");
    QTest::mouseClick(estop, Qt::LeftButton);
    const QString category = QStringLiteral("AutoPilot");
    ASSERT_TRUE(peer.WaitFor([&] {
        return Traced(category, QStringLiteral("|1|[DynauticsHelm] (SpectreCtrl_SetAPICtrl) Exception Caught: Command could not be queued"));
    }));
    bvtest::PumpFor(200); // no MODE command within 200 ms: it stays queued
    peer.Read();
    auto estops = [&] {
        int n = 0;
        for (const QByteArray& l : peer.lines)
            n += l.startsWith("PSIMC,MODE") && Field(l, 3) == "0" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(estops(), 0);
    QTest::mouseClick(estop, Qt::LeftButton);
    ASSERT_TRUE(peer.WaitFor([&] { return estops() == 2; }));
    ASSERT_TRUE(peer.WaitFor([&] { return estop->palette().color(QPalette::Button) == QColor(200, 0, 0); }));

    // The library's texts by kind; an error text with id 0 means the autopilot is lost.
    ASSERT_TRUE(peer.Send("PSIMA,TEXT,1,0,Battery low"));
    ASSERT_TRUE(peer.Send("PSIMA,TEXT,3,0,Raw status 17"));
    ASSERT_TRUE(peer.Send("PSIMA,TEXT,2,0,Autopilot lost"));
    ASSERT_TRUE(peer.WaitFor([&] { return modeEdit->text() == QStringLiteral("[DISCONNECTED]"); }));
    // (Each entry is written after what it reports was done.)
    EXPECT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("|1|[DynauticsHelm] Autopilot lost")); }));
    EXPECT_TRUE(Traced(category, QStringLiteral("|2|[DynauticsHelm] Battery low")));
    EXPECT_TRUE(Traced(category, QStringLiteral("|64|[DynauticsHelm] Raw status 17")));
    // A route now is refused and never uploaded.
    EXPECT_EQ(plugin->Event(128, SpectreRoute({{"A", 1.0, 2.0}, {"B", 3.0, 4.0}})), 0);
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("Failure: autopilot not connected")); }));
    // A line the library cannot read is logged and the worker goes on.
    ASSERT_TRUE(bvtest::WriteAll(peer.fd, "$PSIMA,HELLO*00\r\n"));
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("An exception has occured: NMEA 0183 checksum mismatch")); }));

    // An internal error: the library is shut down and started again, the link reopened.
    ASSERT_TRUE(peer.Send("PSIMA,FAULT,4"));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("Internal error has occurred. The API has been re-initialized.")); }));
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    const int terminated = bvtest::FindTrace(general, QStringLiteral("SpectreCtrl API Terminated."));
    EXPECT_GE(bvtest::FindTrace(general, QStringLiteral("SpectreCtrl API Initialized."), terminated), 0);
    EXPECT_EQ(Status(*plugin), 1);
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,HELLO") >= 0; }));

    // An exception of the periodic call stops the worker: state 2.
    ASSERT_TRUE(peer.Send("PSIMA,THROW,PROCESS"));
    ASSERT_TRUE(peer.WaitFor([&] { return Status(*plugin) == 2; }));
    EXPECT_TRUE(peer.WaitFor([&] {
        return Traced(category, QStringLiteral("An exception has occured: Serial exchange with the autopilot failed - Please restart plugin"));
    }));
    EXPECT_EQ(plugin->StopPlugin(), 0);
    EXPECT_EQ(Panel(), nullptr);
    QFile log(debug);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("TX PSIMC,TRACK"));
}

TEST(SpectreAutopilotPlugin, RouteUploadWithoutPanel)
{
    StartTraces();
    auto plugin = LoadStaged(QStringLiteral("DynauticsAutopilot.so"));
    ASSERT_NE(plugin, nullptr);
    QString name;
    plugin->GetName(&name);
    EXPECT_EQ(name, QStringLiteral("Dynautics SPECTRE AutoPilot Plugin for Bathovista"));
    int type = 0;
    plugin->GetType(&type);
    EXPECT_EQ(type, 0x4000);

    bvtest::CRecordSink sink;
    HWND host = RegisterMessageWindow(&sink);
    CSpectrePlannerStandIn planner;
    RegisterMessageWindow(&planner, kPlannerCaption);
    // Without the autopilot library the plug-in fails to start and says why.
    CDeviceConfig missing = LoopbackConfig(name, bvtest::UnusedTcpPort(), QStringLiteral("SpectreLibrary=/nonexistent/libSpectreCtrl.so"));
    plugin->PutConfig(&missing);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return Status(*plugin) == 2; }, 10000));
    EXPECT_TRUE(bvtest::PumpUntil(
        [] { return Traced(QStringLiteral("General"), QStringLiteral("|1|[DynauticsAutopilot] Failed to load the autopilot library: ")); },
        5000));
    plugin->StopPlugin();

    bvtest::CSpectrePeer peer;
    const QString debug = bvtest::NewTempFolder(QStringLiteral("apdebug")) + QStringLiteral("/ap.log");
    CDeviceConfig config = LoopbackConfig(name, peer.server.Port(), QStringLiteral("LogFile=") + debug);
    plugin->PutConfig(&config);
    plugin->PutParent(host);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    EXPECT_EQ(Panel(), nullptr);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,HELLO") >= 0; }));
    const QString category = QStringLiteral("AutoPilot");

    // Before the autopilot is connected a route is refused, and not uploaded later.
    const int before = bvtest::TraceLines(category).size();
    EXPECT_EQ(plugin->Event(128, SpectreRoute({{"A", 1.0, 2.0}, {"B", 3.0, 4.0}})), 0);
    ASSERT_TRUE(peer.WaitFor([&] {
        return bvtest::FindTrace(bvtest::TraceLines(category), QStringLiteral("|1|[DynauticsAutopilot] Failure: autopilot not connected or API not initialized !"), before) >= 0;
    }));
    ASSERT_TRUE(peer.Send("PSIMA,HELLO"));
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("[DynauticsAutopilot] Autopilot connected successfully.")); }));
    // The connection (id 0) is not taken for a completed upload.
    bvtest::PumpFor(200); // no upload notice and no TRACK within 200 ms
    EXPECT_EQ(planner.routeSent, 0);
    EXPECT_EQ(peer.Find("PSIMC,TRACK"), -1);

    EXPECT_EQ(plugin->Event(128, SpectreRoute({{"P", 10.0, 20.0}, {"Q", 11.0, 21.0}})), 0);
    // (The points may come a little after the notice: small writes wait for the link's ACK.)
    ASSERT_TRUE(peer.WaitFor([&] { return planner.routeSent == 1 && peer.Count("PSIMC,WPT") == 2; }));
    const int track = peer.Find("PSIMC,TRACK");
    ASSERT_GE(track, 0);
    EXPECT_EQ(Field(peer.lines[track], 3), "2");
    EXPECT_EQ(Field(peer.lines.value(track + 1), 4), "1");
    EXPECT_EQ(Field(peer.lines.value(track + 2), 4), "2");
    const QString uploaded = QStringLiteral("Route has been uploaded successfully (operation_id = %1)").arg(QString::fromLatin1(Field(peer.lines[track], 2)));
    EXPECT_TRUE(peer.WaitFor([&] { return Traced(category, uploaded); }));

    // A later wake (an annotation) does not upload the same route again.
    EXPECT_EQ(plugin->Annotate(QStringLiteral("note")), 0);
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("[DynauticsAutopilot] Event Received.")); }));
    bvtest::PumpFor(300); // no second TRACK and no second notice within 300 ms
    peer.Read();
    EXPECT_EQ(peer.Count("PSIMC,TRACK"), 1);
    EXPECT_EQ(planner.routeSent, 1);

    // Lines reach the library but no heartbeat reaches the host; an unreadable one is logged.
    ASSERT_TRUE(bvtest::WriteAll(peer.fd, "no sentence\r\n"));
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("|1|[DynauticsAutopilot] Exception: Not an NMEA 0183 sentence")); }));
    EXPECT_EQ(sink.Count(RAWDATA_HEARTBEAT), 0);

    // A fatal error re-initialises the library on a new link.
    ASSERT_TRUE(peer.Send("PSIMA,FAULT,5"));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.WaitFor([&] { return Traced(category, QStringLiteral("|64|[DynauticsAutopilot] Fatal error has occurred. The API has been re-initialized.")); }));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Find("PSIMC,HELLO") >= 0; }));
    EXPECT_EQ(Status(*plugin), 1);
    EXPECT_EQ(plugin->StopPlugin(), 0);
    EXPECT_EQ(Status(*plugin), 0);
}
