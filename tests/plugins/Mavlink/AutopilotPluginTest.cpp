// The staged autopilot plug-in against an autopilot played by node-mavlink on loopback UDP: its
// telemetry becomes records, the plug-in's heartbeat answers it, and a route handed over becomes a
// mission the autopilot asks for item by item; its acknowledgement reaches the host window once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <memory>

#include "AutopilotMicro/AutopilotMicroApp.h"
#include "LinkPeers.h"
#include "Mavlink/MavlinkPeer.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "project/Waypoints.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// A GLOBAL_POSITION_INT from the autopilot (system 1), as one datagram.
QByteArray AutopilotPositionDatagram(std::int32_t lat)
{
    using namespace bvmavlink;
    // Zero fill leaves the fields not written here (boot time, relative altitude, speeds, heading)
    // at 0. Latitude and longitude are in units of 1e-7 degree and altitude in millimetres, so
    // 43000000 is 4.3 degrees and 1000 is 1 m.
    std::uint8_t payload[28] = {};
    WriteField<std::int32_t>(payload, 4, lat);
    WriteField<std::int32_t>(payload, 8, 43000000);
    WriteField<std::int32_t>(payload, 12, 1000);
    QByteArray frame;
    // Length 28, both flag bytes 0, sequence 9, system 1, component 1, then the message id 33 in
    // three bytes, low byte first.
    const std::uint8_t header[] = {kMagicV2, 28, 0, 0, 9, 1, 1, 33, 0, 0};
    frame.append(reinterpret_cast<const char*>(header), sizeof header);
    frame.append(reinterpret_cast<const char*>(payload), sizeof payload);
    // The checksum leaves out the start byte, runs over the rest of the header and the payload,
    // and takes in the message's CRC_EXTRA last. It is sent low byte first; a receiver drops the
    // frame if any of this differs.
    std::uint16_t crc = Crc16(reinterpret_cast<const std::uint8_t*>(frame.constData()) + 1, frame.size() - 1);
    CrcAccumulate(FindMessageInfo(33)->crcExtra, crc);
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

// Builds a route on the heap, its waypoints in the order given. The test passes the pointer to the
// plug-in through Event and neither uses nor deletes it afterwards.
CRoute* NewRoute(std::initializer_list<std::tuple<const char*, double, double>> points)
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

} // namespace

TEST(AutopilotMicroPlugin, NodeMavlinkAutopilotOverUdp)
{
    // Declares `module` in this scope and leaves the test when the package is missing, so it has
    // to stand directly in the test body.
    BV_REQUIRE_NODE_MAVLINK(module);
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
    const QString root = bvtest::NewTempFolder(QStringLiteral("autopilotroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_AUTOPILOTMICRO_SO), root + QStringLiteral("/Plugins/AutopilotMicro.so")));
    // The override is set before the manager is created, so that the name is looked up among the
    // plug-ins staged in the temporary folder.
    bvplatform::SetProgramRootOverride(root);
    auto manager = std::make_unique<CPluginManager>();
    const QString name = QStringLiteral("MAVLink AutoPilot Plugin for Bathovista");
    std::unique_ptr<CPlugin> plugin(manager->CreatePlugin(name));
    ASSERT_NE(plugin, nullptr);
    int type = 0;
    plugin->GetType(&type);
    // The whole mask is compared: bits 0x4000 and 0x0080 and no other. RouteTransferTest stores
    // the same value as the typeMask of its autopilot device.
    EXPECT_EQ(type, 0x4080);

    bvtest::CRecordSink sink;
    HWND window = RegisterMessageWindow(&sink);

    const int pluginPort = bvtest::UnusedUdpPort();
    int autopilotPort = bvtest::UnusedUdpPort();
    // The first port is not bound yet, so the second search may come back with the same number;
    // the two ends need different ones.
    while (autopilotPort == pluginPort)
        autopilotPort = bvtest::UnusedUdpPort();
    CDeviceConfig config;
    // Comes back in the low byte of each record's word, checked below.
    config.id = 6;
    config.pluginName = name;
    config.connection = 1;
    config.socketType = 1;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = pluginPort;
    config.socketPortRemote = autopilotPort;
    // Given in milliseconds; the records carry it in seconds, so 100 is expected as 0.1.
    config.latency = 100;
    // Settings and host window are handed over before the start, since the worker needs the ports
    // and a window to report to.
    plugin->PutConfig(&config);
    plugin->PutParent(window);
    ASSERT_EQ(plugin->StartPlugin(), 0);

    QProcess autopilot;
    autopilot.start(QStringLiteral("node"), {QStringLiteral(BV_AUTOPILOT_PEER_SCRIPT), module,
                                             QString::number(autopilotPort), QString::number(pluginPort),
                                             QStringLiteral("20")});
    ASSERT_TRUE(autopilot.waitForStarted(5000));
    // The records reach the sink as window messages, so the event loop has to run while waiting.
    // Several of each are awaited because the checks below look for two different kinds of
    // position and of motion record.
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            return sink.Count(RAWDATA_POSITION) >= 4 && sink.Count(RAWDATA_MOTION) >= 4 &&
                   sink.Count(RAWDATA_HEADING) >= 2 && sink.Count(RAWDATA_GPS) >= 2 && sink.Count(RAWDATA_DOP) >= 2;
        },
        10000));

    // Records of one message come in the order of their kinds; the device number and latency are on each.
    const auto positions = sink.Of<CRawDataPosition>(RAWDATA_POSITION);
    const CRawDataPosition* raw = nullptr;
    const CRawDataPosition* global = nullptr;
    // The ellipsoid height tells the two sources apart: one message supplies 55.75, the other
    // leaves it 0.0. The last record of each kind is kept.
    for (const auto* p : positions)
        (p->ellipsoidHeight != 0.0 ? raw : global) = p;
    ASSERT_TRUE(raw && global);
    EXPECT_NEAR(raw->latitude, 52.1234567, 1e-9);
    EXPECT_NEAR(raw->longitude, 4.3456789, 1e-9);
    EXPECT_DOUBLE_EQ(raw->mslHeight, 12.5);
    EXPECT_DOUBLE_EQ(raw->ellipsoidHeight, 55.75);
    EXPECT_EQ(raw->flags, 0x5);
    EXPECT_EQ(raw->word & 0xFF, 6u);
    EXPECT_DOUBLE_EQ(raw->latency, 0.1);
    EXPECT_NEAR(global->latitude, 52.1234, 1e-9);
    EXPECT_DOUBLE_EQ(global->mslHeight, 12.0);
    const auto gps = sink.Of<CRawDataGps>(RAWDATA_GPS);
    EXPECT_EQ(gps[0]->fixQuality, 5);
    EXPECT_EQ(gps[0]->satellites, 14);
    const auto dop = sink.Of<CRawDataDop>(RAWDATA_DOP);
    EXPECT_DOUBLE_EQ(dop[0]->hdop, 0.8);
    EXPECT_EQ(dop[0]->flags, 0x1);
    const auto heading = sink.Of<CRawDataHeading>(RAWDATA_HEADING);
    // 331.35211 degrees is the direction of -0.5 rad brought into 0 to 360: -28.64789 + 360.
    EXPECT_NEAR(heading[0]->trueHeading, 331.35211, 1e-4);
    bool level = false, rolled = false;
    // Both attitudes must turn up, in either order: one level, one with a roll of 0.1 rad, which
    // is 5.7295779 degrees.
    for (const auto* m : sink.Of<CRawDataMotion>(RAWDATA_MOTION)) {
        level = level || (m->roll == 0.0 && m->pitch == 0.0);
        rolled = rolled || std::abs(m->roll - 5.7295779) < 1e-4;
    }
    EXPECT_TRUE(level && rolled);

    // A route of three points goes to the autopilot as three mission items, coordinates truncated
    // toward zero.
    CRoute* route = NewRoute({{"A", 52.10000001, 4.30000009}, {"B", 52.2, -4.4}, {"C", -33.87654321, 151.2}});
    EXPECT_EQ(plugin->Event(128, route), 0);
    // This wait runs no event loop, so the upload has to proceed in the plug-in's worker without
    // help from the host thread. Messages posted meanwhile stay queued until the next PumpUntil.
    ASSERT_TRUE(autopilot.waitForFinished(15000));
    const QJsonObject report = QJsonDocument::fromJson(autopilot.readAllStandardOutput()).object();
    ASSERT_FALSE(report.isEmpty()) << autopilot.readAllStandardError().toStdString();
    const QJsonArray heartbeats = report.value(QStringLiteral("heartbeats")).toArray();
    ASSERT_GE(heartbeats.size(), 2);
    const QJsonObject hb = heartbeats[0].toObject();
    // The plug-in speaks as system 255, component 190, in version 2 frames (0xFD). Type 6 is a
    // ground station, autopilot 8 means none, and status 4 is active.
    EXPECT_EQ(hb.value(QStringLiteral("sysid")).toInt(), 255);
    EXPECT_EQ(hb.value(QStringLiteral("compid")).toInt(), 190);
    EXPECT_EQ(hb.value(QStringLiteral("magic")).toInt(), 0xFD);
    EXPECT_EQ(hb.value(QStringLiteral("type")).toInt(), 6);
    EXPECT_EQ(hb.value(QStringLiteral("autopilot")).toInt(), 8);
    EXPECT_EQ(hb.value(QStringLiteral("baseMode")).toInt(), 0xC0);
    EXPECT_EQ(hb.value(QStringLiteral("systemStatus")).toInt(), 4);
    EXPECT_EQ(hb.value(QStringLiteral("version")).toInt(), 3);
    EXPECT_EQ(report.value(QStringLiteral("count")).toInt(), 3);
    const QJsonArray items = report.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 3);
    // Degrees times 1e7, cut toward zero: 4.30000009 gives 43000000.9 and so 43000000, where
    // rounding would give 43000001. -33.87654321 gives -338765432.1 and so -338765432, where
    // rounding down would give -338765433.
    const int expected[3][2] = {{521000000, 43000000}, {522000000, -44000000}, {-338765432, 1512000000}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject item = items[i].toObject();
        EXPECT_EQ(item.value(QStringLiteral("seq")).toInt(), i);
        EXPECT_EQ(item.value(QStringLiteral("x")).toInt(), expected[i][0]) << i;
        EXPECT_EQ(item.value(QStringLiteral("y")).toInt(), expected[i][1]) << i;
        // Command 16 is a navigation waypoint and frame 0 the global frame; the target is system
        // 1, the autopilot's own number.
        EXPECT_EQ(item.value(QStringLiteral("command")).toInt(), 16);
        EXPECT_EQ(item.value(QStringLiteral("frame")).toInt(), 0);
        EXPECT_EQ(item.value(QStringLiteral("autocontinue")).toInt(), 1);
        EXPECT_EQ(item.value(QStringLiteral("targetSystem")).toInt(), 1);
    }
    EXPECT_TRUE(report.value(QStringLiteral("acked")).toBool());
    // The acknowledgement reaches the host window, which hands it to its route planner.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Notices(1047) >= 1; }, 5000))
        << bvtest::TraceLines(QStringLiteral("AutoPilot")).join(QLatin1Char('\n')).toStdString();

    // An annotation wakes the worker without a new route: nothing is uploaded again, and it goes
    // on reading the link. The worker serves the wake before it reads a datagram sent after the
    // annotation, so once that datagram's position is here an upload would have been traced.
    const int before = bvtest::CountTrace(bvtest::TraceLines(QStringLiteral("AutoPilot")), QStringLiteral("MISSION_COUNT"));
    EXPECT_EQ(plugin->Annotate(QStringLiteral("line 12")), 0);
    // The node process has ended, so the test itself sends as the autopilot. -120000000 is exactly
    // -12.0 degrees, far from the 52.12 seen before, so the newest position shows that this
    // datagram was read.
    ASSERT_TRUE(bvtest::SendDatagram(pluginPort, AutopilotPositionDatagram(-120000000)));
    EXPECT_TRUE(bvtest::PumpUntil(
        [&] {
            const auto all = sink.Of<CRawDataPosition>(RAWDATA_POSITION);
            return !all.empty() && all.back()->latitude == -12.0;
        },
        10000));
    EXPECT_EQ(bvtest::CountTrace(bvtest::TraceLines(QStringLiteral("AutoPilot")), QStringLiteral("MISSION_COUNT")), before);
    // Still one notice in all: the annotation caused no second acknowledgement.
    EXPECT_EQ(sink.Notices(1047), 1);

    EXPECT_EQ(plugin->StopPlugin(), 0);
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    EXPECT_GE(bvtest::FindTrace(general, QStringLiteral("MAVLink message #33 has been enabled.")), 0);
    const QStringList autopilotLog = bvtest::TraceLines(QStringLiteral("AutoPilot"));
    // Items are counted from 0, so (2) is the last of the three. Result 0 in the acknowledgement
    // below means the mission was accepted.
    EXPECT_GE(bvtest::FindTrace(autopilotLog, QStringLiteral("Mission item (2) has been sent to the autopilot.")), 0);
    EXPECT_GE(bvtest::FindTrace(autopilotLog, QStringLiteral("Received Mission ACK (0).")), 0);
    // The sink was declared after these two and would otherwise be destroyed before them.
    // Resetting here ends the plug-in while its window's receiver still exists, and before the
    // manager that created it.
    plugin.reset();
    manager.reset();
}
