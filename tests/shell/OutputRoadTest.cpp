// The live state on its way out: the Simulator plug-in moves a vessel, the main frame routes its
// records into the live state and forwards that to the NMEA 0183 output plug-in twice a second,
// which sends it on a loopback UDP socket. gpsdecode reads the sentences back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <unistd.h>

#include "support/LoopbackDatagrams.h"
#include "support/TestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Profile.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

constexpr double kRoadPi = 3.14159265358979323846;

using bvtest::CLoopbackDatagrams;

QWidget* VisibleTopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

QByteArray RoadBytes(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

struct Fix {
    double lat, lon;
    int mode;
};

// The positions gpsdecode reports; bad checksums are counted.
std::vector<Fix> Decode(const QByteArray& stream, int* echoed, bool* badChecksum)
{
    const QByteArray decoded = bvtest::RunProgram(QStringLiteral("sh"),
                                                  {QStringLiteral("-c"), QStringLiteral("gpsdecode -j -D 4 2>&1")}, stream);
    *badChecksum = decoded.contains("bad checksum");
    *echoed = 0;
    std::vector<Fix> fixes;
    for (const QByteArray& line : decoded.split('\n')) {
        *echoed += line.startsWith('$') ? 1 : 0;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("class").toString() == QLatin1String("TPV") && o.contains("lat"))
            fixes.push_back({o.value("lat").toDouble(), o.value("lon").toDouble(), o.value("mode").toInt()});
    }
    return fixes;
}

} // namespace

TEST(OutputRoad, SimulatorStateGoesOutAsSentencesGpsdecodeReads)
{
    BV_REQUIRE_PEER("gpsdecode");
    const double startLat = 51.925635, startLon = 4.111888, heading = 37.5, knots = 12.0;
    const QString section = QStringLiteral("Preferences/Simulator");
    bvplatform::CProfile::WriteBinary(section, QStringLiteral("Lat"), RoadBytes(startLat));
    bvplatform::CProfile::WriteBinary(section, QStringLiteral("Lon"), RoadBytes(startLon));
    bvplatform::CProfile::WriteString(section, QStringLiteral("Heading"), QStringLiteral("37.5"));
    bvplatform::CProfile::WriteString(section, QStringLiteral("Speed"), QStringLiteral("12.0"));
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Fix"), 5);   // RTK float, whatever an earlier test chose

    CLoopbackDatagrams receiver;
    ASSERT_GT(receiver.port, 0);
    int localPort = 0;
    {
        CLoopbackDatagrams probe;   // a free port for the plug-in's own end
        localPort = probe.port;
    }
    CSurveyApp app;
    app.InitCollections();
    auto* simulator = new CDeviceConfig();
    simulator->id = 3;
    simulator->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    auto* output = new CDeviceConfig();
    output->id = 4;
    output->pluginName = QStringLiteral("NMEA0183 OUT Plugin for Bathovista");
    output->connection = 1;
    output->socketType = 1;
    output->hostName = QStringLiteral("127.0.0.1");
    output->socketPortLocal = localPort;
    output->socketPortRemote = receiver.port;
    app.config->SetDevices({simulator, output});
    delete simulator;
    delete output;

    CMainFrame frame(&app);
    app.StartPlugins();
    ASSERT_EQ(app.devices.size(), 2u);
    ASSERT_NE(app.devices[0]->plugin, nullptr) << "Simulator.so did not start";
    ASSERT_NE(app.devices[1]->plugin, nullptr) << "SentenceOutput.so did not start";
    QWidget* window = VisibleTopLevel(QStringLiteral("Tervaloquine Bathovista Simulator"));
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    const double started = GetTimeSeconds();

    // Passes until the vessel's RTK float fix (quality 5) has gone out a few times.
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        receiver.Take();
        int fixes = 0;
        for (const QByteArray& d : receiver.datagrams)
            fixes += d.startsWith("$GPGGA") && d.split(',').value(6) == "5" ? 1 : 0;
        return fixes >= 3;
    }, 30000)) << "datagrams received: " << receiver.datagrams.size() << "; the last: "
               << (receiver.datagrams.empty() ? QByteArray("none") : receiver.datagrams.back()).constData()
               << "; the plug-in's own port " << localPort << " (taken free, then closed for it to bind)";
    const double moving = GetTimeSeconds() - started;

    // The simulation stops; the next passes carry the position where the vessel stays.
    window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    bvtest::PumpFor(300); // fixes of a step under way land within 300 ms; none come after Stop
    const CGlobalData* live = app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    const double stopLat = live->latitude, stopLon = live->longitude;
    receiver.Take();
    const std::size_t before = receiver.datagrams.size();
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        receiver.Take();
        int rmc = 0;
        for (std::size_t i = before; i < receiver.datagrams.size(); ++i)
            rmc += receiver.datagrams[i].startsWith("$GPRMC") ? 1 : 0;
        return rmc >= 3;
    }, 10000));
    app.StopPlugins();

    QByteArray stream;
    int sentences = 0;
    for (const QByteArray& d : receiver.datagrams) {
        stream += d;
        sentences += d.startsWith("$APXTE") ? 0 : 1;   // XTE is not a sentence gpsd reads
    }
    int echoed = 0;
    bool bad = true;
    const std::vector<Fix> fixes = Decode(stream, &echoed, &bad);
    EXPECT_FALSE(bad);
    EXPECT_EQ(echoed, sentences) << "every sentence passed gpsd's checksum test";
    ASSERT_GE(fixes.size(), 3u);

    // Every position lies on the simulated track: from the start along the heading, no further
    // than the vessel can have gone.
    const double cosLat = std::cos(startLat * kRoadPi / 180.0);
    const double reach = knots * 1852.0 / 3600.0 * (moving + 3.0);
    for (const Fix& f : fixes) {
        const double north = (f.lat - startLat) * kRoadPi / 180.0 * 6378137.0;
        const double east = (f.lon - startLon) * kRoadPi / 180.0 * 6378137.0 * cosLat;
        const double distance = std::hypot(north, east);
        EXPECT_LE(distance, reach);
        if (distance > 2.0) {
            EXPECT_NEAR(std::atan2(east, north) * 180.0 / kRoadPi, heading, 0.5);
        }
        EXPECT_EQ(f.mode, 3);
    }
    // The last one is where the Simulator left the vessel, to the sentence's resolution.
    EXPECT_NEAR(fixes.back().lat, stopLat, 1e-7);
    EXPECT_NEAR(fixes.back().lon, stopLon, 1e-7);
}
