// Lengths in the unit they say, in metre and feet projects side by side: the vessel 149.7 m to the
// right of the active section and a 10 m depth, routed as records through the main window. The
// navigation data pane and Edit Cross Section show distances on the map plane in the horizontal
// unit; the NMEA 0183 and ASCII output plug-ins send what their sentences and settings name, on
// loopback UDP sockets. Expected figures are worked out by hand; the geodesic to the target comes
// from GeographicLib's GeodSolve.
#include <QLabel>
#include <QLineEdit>
#include <QDockWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/ui/ViewData.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "foundation/SurveySettings.h"
#include "foundation/HelperText.h"
#include "processing/ui/DialogEditSection.h"
#include "project/Sections.h"
#include "support/GuiSupport.h"
#include "support/LoopbackDatagrams.h"

namespace {

constexpr double kUnitsUsFoot = 1200.0 / 3937.0;

// The lines sent to a loopback UDP socket.
struct CUnitsDatagrams : bvtest::CLoopbackDatagrams {
    void Take()
    {
        datagrams.clear();
        CLoopbackDatagrams::Take();
        for (const QByteArray& datagram : datagrams)
            for (const QByteArray& line : datagram.split('\n'))
                if (!line.trimmed().isEmpty())
                    lines.push_back(line.trimmed());
    }
    // The last line that starts so, without its checksum; empty when none came.
    QByteArray Last(const char* head) const
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->startsWith(head))
                return it->left(it->indexOf('*') >= 0 ? it->indexOf('*') : it->size());
        return QByteArray();
    }
    std::vector<QByteArray> lines;
};

int UnitsFreePort()
{
    CUnitsDatagrams probe;
    return probe.port;
}

CDeviceConfig* UnitsUdpDevice(int id, const char* plugin, int remotePort)
{
    auto* d = new CDeviceConfig();
    d->id = id;
    d->pluginName = QString::fromLatin1(plugin);
    d->connection = 1;
    d->socketType = 1;
    d->hostName = QStringLiteral("127.0.0.1");
    d->socketPortLocal = UnitsFreePort();
    d->socketPortRemote = remotePort;
    return d;
}

// GeodSolve's answer to one problem: "lat lon azimuth" for a direct one, "s12" for an inverse one.
QList<QByteArray> UnitsGeod(const QStringList& args, const QByteArray& input)
{
    return bvtest::RunProgram(QStringLiteral("GeodSolve"), QStringList{QStringLiteral("-p"), QStringLiteral("12")} + args,
                              input)
        .simplified()
        .split(' ');
}

struct UnitsProject {
    const char* name;
    // The grid: an EPSG code as the catalogue holds it, then the units a user set for it
    // (0: as held).
    int gridId;
    int horizontalUnit, verticalUnit;
    double eastingOfLine, northingOfStart;   // the section runs 4300 units grid north from here
    double metresPerH;                       // one horizontal unit in metres, by hand
    const char* hName;                       // its short name
    const char* xte;                         // 149.7 m in the horizontal unit, two decimals
    int asciiUnit;                           // the ASCII output's unit setting (9001 or 9003)
    const char* asciiDepth;                  // 10 m in that unit, three decimals
};

// 149.7 m = 149.7 x 3937 / 1200 = 491.1408 ftUS; 149.7 m = 149.7 / 0.3048 = 491.1417 ft.
// 10 m = 32.8083 ftUS; 10 m = 32.8084 ft.
const UnitsProject kUnitsProjects[] = {
    {"metre UTM", 32631, 0, 0, 500000.0, 5800000.0, 1.0, "m", "149.70 m", 9001, "10.000"},
    {"EPSG 2263 as held: ftUS across, metres down", 2263, 0, 0, 984250.0, 200000.0, kUnitsUsFoot, "ftUS",
     "491.14 ftUS", 9003, "32.808"},
    {"user grid in US survey feet both ways", 2263, 9003, 9003, 984250.0, 200000.0, kUnitsUsFoot, "ftUS", "491.14 ftUS",
     9001, "10.000"},
    {"user grid in international feet", 2263, 9002, 9002, 984250.0, 200000.0, 0.3048, "ft", "491.14 ft", 9003,
     "32.808"},
};

} // namespace

TEST(ProjectUnits, DistancesOnScreenAndValuesSentOutSayTheirUnit)
{
    BV_REQUIRE_PEER("GeodSolve");
    for (const UnitsProject& p : kUnitsProjects) {
        SCOPED_TRACE(p.name);
        CUnitsDatagrams nmea, ascii;
        ASSERT_GT(nmea.port, 0);
        ASSERT_GT(ascii.port, 0);

        CSurveyApp app;
        CProjectObjects objects(&app);
        CWiring::PlugAll(app, objects);
        app.InitCollections();
        app.config->SetCalibration(CCalibrationSettings());
        CCoordSys grid;
        ASSERT_EQ(app.cfg->LoadGrid(p.gridId, grid), 0);
        if (p.horizontalUnit) {
            grid.gridId = 131071;   // a user's grid
            grid.horizontalUnit = p.horizontalUnit;
            grid.verticalUnit = p.verticalUnit;
        }
        app.cfg->SetMapCoordSys(grid);
        CGlobalSettings globals;
        app.config->GetGlobals(globals);
        globals.dataViewItems = 0xFFFF;
        app.config->SetGlobals(globals);

        CDeviceConfig* sentences = UnitsUdpDevice(4, "NMEA0183 OUT Plugin for Bathovista", nmea.port);
        CDeviceConfig* lines = UnitsUdpDevice(5, "ASCII output Plugin for Bathovista", ascii.port);
        lines->advancedOptions = QStringLiteral("format=E <%EASTING%> <%HUNITS%> D <%DEPTH%> <%VUNITS%><CR><LF>;"
                                                "interval=100;unitsH=%1;unitsV=%1;")
                                     .arg(p.asciiUnit);
        app.config->SetDevices({sentences, lines});
        delete sentences;
        delete lines;
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("units"), QStringLiteral("Units.bvp")));
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
        app.StartPlugins();
        ASSERT_EQ(app.devices.size(), 2u);
        ASSERT_NE(app.devices[0]->plugin, nullptr) << "SentenceOutput.so did not start";
        ASSERT_NE(app.devices[1]->plugin, nullptr) << "AsciiOutput.so did not start";

        // The section, 4300 units grid north, active; its ends as the program places them.
        auto* section = new CSection(p.eastingOfLine, p.northingOfStart, p.eastingOfLine, p.northingOfStart + 4300.0);
        section->name = QStringLiteral("LINE");
        app.sections->Add(section);
        double aLat = 0, aLon = 0, bLat = 0, bLon = 0;
        app.cfg->MapToWGS84(p.northingOfStart, p.eastingOfLine, aLat, aLon);
        app.cfg->MapToWGS84(p.northingOfStart + 4300.0, p.eastingOfLine, bLat, bLon);
        // The vessel 149.7 m square to the right of the line at its start.
        const QByteArray startText = FormatText("%.12f %.12f", aLat, aLon).toLatin1();
        const QList<QByteArray> line = UnitsGeod({QStringLiteral("-i")}, startText + FormatText(" %.12f %.12f\n", bLat, bLon).toLatin1());
        ASSERT_EQ(line.size(), 3);
        const QList<QByteArray> vessel =
            UnitsGeod({}, startText + FormatText(" %.12f 149.7\n", line[0].toDouble() + 90.0).toLatin1());
        ASSERT_EQ(vessel.size(), 3);
        const double lat = vessel[0].toDouble(), lon = vessel[1].toDouble();
        const QList<QByteArray> toTarget =
            UnitsGeod({QStringLiteral("-i")}, FormatText("%.12f %.12f %.12f %.12f\n", lat, lon, bLat, bLon).toLatin1());
        ASSERT_EQ(toTarget.size(), 3);
        const double targetMetres = toTarget[2].toDouble();

        const auto post = [&] {
            auto* gps = new CRawDataGps();
            gps->fixQuality = 1;
            ASSERT_TRUE(PostRawData(frame.get(), gps, GetTimeSeconds(), 0.0, 0, 0x1));
            auto* position = new CRawDataPosition();
            position->latitude = lat;
            position->longitude = lon;
            ASSERT_TRUE(PostRawData(frame.get(), position, GetTimeSeconds(), 0.0, 0, 0x1));
            auto* depth = new CRawDataDepth();
            depth->depthHi = 10.0;
            ASSERT_TRUE(PostRawData(frame.get(), depth, GetTimeSeconds(), 0.0, 0, 0x2));
            QApplication::processEvents();
            frame->OnTimer(3);
        };
        ASSERT_NO_FATAL_FAILURE(post());
        app.sections->SetActive(section);
        frame->OnUser(1104, 0);   // the section is activated
        // Until what goes out is the vessel's state beside the line.
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            post();
            frame->OnTimer(4);
            nmea.Take();
            ascii.Take();
            return nmea.Last("$APXTE").startsWith("$APXTE,A") && !ascii.lines.empty();
        }, 15000));
        const double sent = GetTimeSeconds();
        nmea.lines.clear();
        ascii.lines.clear();
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            post();
            frame->OnTimer(4);
            nmea.Take();
            ascii.Take();
            return !nmea.Last("$APXTE").isEmpty() && !nmea.Last("$SDDPT").isEmpty() && !ascii.lines.empty() &&
                   GetTimeSeconds() - sent > 0.3;
        }, 15000));
        const CGlobalData* live = app.mobiles->GetActiveData();
        ASSERT_NE(live, nullptr);
        const double easting = live->easting;
        app.StopPlugins();

        // 10 m = 32.81 ft = 5.47 fathoms; 149.7 m = 0.08 NM, one decimal; to the right: steer left.
        EXPECT_EQ(nmea.Last("$SDDBT"), QByteArray("$SDDBT,32.81,f,10.00,M,5.47,F"));
        EXPECT_EQ(nmea.Last("$SDDPT"), QByteArray("$SDDPT,10.00,0.00,F"));
        EXPECT_EQ(nmea.Last("$APXTE"), QByteArray("$APXTE,A,A,0.1,L,N,,"));
        // The ASCII line: the easting from the project's horizontal unit into the setting's unit.
        const double asciiPerUnit = p.asciiUnit == 9003 ? kUnitsUsFoot : 1.0;
        const char* asciiName = p.asciiUnit == 9003 ? "ft" : "m";
        EXPECT_EQ(ascii.lines.back(), FormatText("E %.3f %s D %s %s", easting * p.metresPerH / asciiPerUnit, asciiName,
                                                 p.asciiDepth, asciiName)
                                          .toLatin1());

        // The navigation data pane.
        auto* view = dynamic_cast<CViewData*>(frame->Pane(156)->widget());
        ASSERT_NE(view, nullptr);
        view->Rebuild();
        view->Refresh();
        const QString h = QString::fromLatin1(p.hName);
        ASSERT_NE(view->FindItem(40), nullptr);
        EXPECT_EQ(view->FindItem(41)->text(1), QString::fromLatin1(p.xte));
        EXPECT_EQ(view->FindItem(40)->text(1), FormatText("%.2lf ", targetMetres / p.metresPerH) + h);

        // Edit Cross Section.
        bvtest::RunDialog(
            [&] { return app.RunDialog(QStringLiteral("CDialogEditSection"), frame.get(), QStringLiteral("Edit Section"), section); },
            [&](QDialog* d) {
                auto* length = d->findChild<QLineEdit*>(QString::number(CDialogEditSection::IDC_LENGTH));
                auto* unit = d->findChild<QLabel*>(QString::number(CDialogEditSection::IDC_LENGTH_UNIT));
                ASSERT_NE(length, nullptr);
                ASSERT_NE(unit, nullptr);
                EXPECT_EQ(length->text(), QStringLiteral("4300.000"));
                EXPECT_EQ(unit->text(), h);
                bvtest::SaveScreen(d, QStringLiteral("edit_section_") + h);
            });
    }
}
