// The route planner hands its route to the staged autopilot plug-in, which uploads it to an
// autopilot played by node-mavlink; the plug-in's answer comes back through the host window to the
// planner, which tells the user and offers the transfer again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "LinkPeers.h"
#include "Mavlink/MavlinkPeer.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "exchange/ui/DialogRoutePlanner.h"
#include "foundation/DeviceConfig.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "project/Waypoints.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// The main window's part: takes the plug-in's records and hands its route-sent notice (1047) to
// the open route planner.
class CTransferHost : public bvtest::CRecordSink {
public:
    CDialogRoutePlanner* planner = nullptr;
    bool event(QEvent* e) override
    {
        const bool isMessage = e->type() == CWindowMessage::EventType();
        const bool routeSent = isMessage && static_cast<CWindowMessage*>(e)->wParam == 1047;
        const bool handled = CRecordSink::event(e);
        if (routeSent && planner)
            planner->OnRouteSent();
        return handled;
    }
};

} // namespace

TEST(RouteTransfer, PlannerRouteReachesTheAutopilotAndItsAnswerThePlanner)
{
    BV_REQUIRE_NODE_MAVLINK(module);
    const QString root = bvtest::NewTempFolder(QStringLiteral("transferroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_AUTOPILOTMICRO_SO), root + QStringLiteral("/Plugins/AutopilotMicro.so")));
    bvplatform::SetProgramRootOverride(root);
    auto manager = std::make_unique<CPluginManager>();
    const QString name = QStringLiteral("MAVLink AutoPilot Plugin for Bathovista");
    std::unique_ptr<CPlugin> plugin(manager->CreatePlugin(name));
    ASSERT_NE(plugin, nullptr);

    CTransferHost host;
    HWND window = RegisterMessageWindow(&host);
    const int pluginPort = bvtest::UnusedUdpPort();
    int autopilotPort = bvtest::UnusedUdpPort();
    while (autopilotPort == pluginPort)
        autopilotPort = bvtest::UnusedUdpPort();
    CDeviceConfig config;
    config.id = 3;
    config.pluginName = name;
    config.connection = 1;
    config.socketType = 1;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = pluginPort;
    config.socketPortRemote = autopilotPort;
    plugin->PutConfig(&config);
    plugin->PutParent(window);
    ASSERT_EQ(plugin->StartPlugin(), 0);

    // The device list as the application keeps it: a depth device, then the autopilot.
    CDeviceConfig sounder;
    sounder.typeMask = 0x0002;
    CDeviceConfig autopilotDevice;
    int type = 0;
    plugin->GetType(&type);
    autopilotDevice.typeMask = static_cast<std::uint32_t>(type);
    autopilotDevice.plugin = plugin.get();
    autopilotDevice.pluginName = name;
    const std::vector<CDeviceConfig*> devices = {&sounder, &autopilotDevice};

    CRoute route;
    for (auto [lat, lon] : {std::pair{52.5, 4.25}, std::pair{-33.87654321, 151.2}}) {
        CWaypoint* p = route.AddNew();
        p->latitude = lat;
        p->longitude = lon;
    }
    SRoutePlannerContext context;
    context.devices = &devices;
    CDialogRoutePlanner planner(&route, context);
    host.planner = &planner;
    planner.show();
    ASSERT_TRUE(planner.TransferButton()->isEnabled());

    QProcess autopilot;
    autopilot.start(QStringLiteral("node"), {QStringLiteral(BV_AUTOPILOT_PEER_SCRIPT), module,
                                             QString::number(autopilotPort), QString::number(pluginPort),
                                             QStringLiteral("20")});
    ASSERT_TRUE(autopilot.waitForStarted(5000));
    // The autopilot sends its telemetry once its socket is bound: from then on it hears the
    // plug-in (node may take seconds to get there on a busy machine).
    ASSERT_TRUE(bvtest::PumpUntil([&] { return host.Count(RAWDATA_POSITION) > 0; }, 20000));
    QTest::mouseClick(planner.TransferButton(), Qt::LeftButton);
    // Outstanding: the button waits for the answer.
    EXPECT_FALSE(planner.TransferButton()->isEnabled());
    ASSERT_TRUE(bvtest::PumpUntil([&] { return planner.SentBox() != nullptr; }, 15000));
    EXPECT_TRUE(planner.SentBox()->isVisible());
    EXPECT_FALSE(planner.SentBox()->isModal());
    EXPECT_TRUE(planner.SentBox()->text().startsWith(QStringLiteral("The active route has been sent to the autopilot!")));
    EXPECT_TRUE(planner.TransferButton()->isEnabled());
    EXPECT_EQ(host.Notices(1047), 1);

    ASSERT_TRUE(autopilot.waitForFinished(15000));
    const QJsonObject report = QJsonDocument::fromJson(autopilot.readAllStandardOutput()).object();
    EXPECT_EQ(report.value(QStringLiteral("count")).toInt(), 2);
    const QJsonArray items = report.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("x")).toInt(), 525000000);
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("y")).toInt(), 1512000000);
    EXPECT_TRUE(report.value(QStringLiteral("acked")).toBool());
    // The planner's route is untouched: the plug-in got a copy.
    EXPECT_EQ(route.GetCount(), 2);

    EXPECT_EQ(plugin->StopPlugin(), 0);
    host.planner = nullptr;
    plugin.reset();
    manager.reset();
}
