// The application's commands: enabling rules, section stepping, a waypoint at the vessel,
// configuration export and import, the map catalogue, and the project waypoint dialog.
#include <gtest/gtest.h>

#include <optional>

#include <bit>
#include <cmath>
#include <cstdint>
#include <variant>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ShellTestHelpers.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "support/LogCapture.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "foundation/MobileConfig.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "platform/Profile.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "project/MapCatalogue.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/dialogs/DialogProjectWaypoint.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;
using namespace shelltest;

namespace {

// Fixture shared by the tests below. ProjectLists() is global state, so SetUp aims it at the lists
// owned by the fixture and TearDown clears it before those lists are destroyed. The helpers are
// called from a test when it needs a project, a grid or the map database.
class AppCommandsFixture : public ::testing::Test {
protected:
    // The whole structure is reset to a default one first, so a pointer left by an earlier test
    // cannot survive in a field that is not set here. The frame is not made here, because some
    // tests first store settings or open a project.
    void SetUp() override
    {
        app.InitCollections();
        CProjectLists& l = ProjectLists();
        l = CProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.routes = &routes;
        l.areas = &areas;
        l.layers = &layers;
        l.history = &history;
        l.viewPort = &viewPort;
    }

    // The frame goes first, while the application it was built with is still alive, and then the
    // application's pointer to it is cleared. The file chooser and dialog handlers capture locals
    // of the test by reference; those locals are already gone here, so the handlers must not stay
    // registered.
    void TearDown() override
    {
        frame.reset();
        app.SetMainFrame(nullptr);
        ProjectLists() = CProjectLists();
        FileChooserOverride() = nullptr;
        app.shellSlots.dialogs.clear();
    }

    // Creates the project folders in a new temporary folder and opens <name>.prj in it. A failing
    // ASSERT leaves only this helper and not the calling test, so the test runs on after the
    // failure is recorded.
    void OpenProject(const QString& name)
    {
        const QString folder = bvtest::NewTempFolder(name);
        ASSERT_TRUE(CreateProjectFolders(folder));
        ASSERT_TRUE(app.OpenProject(folder + QLatin1Char('/') + name + QStringLiteral(".prj")));
    }

    // Replaces the whole map system with a default one that differs only in its grid id, then
    // reads the id back. Units or other values set before the call are lost. Grid 0 gives a
    // geographic project.
    void UseGrid(int grid)
    {
        CCoordSys system;
        system.gridId = grid;
        app.cfg->SetMapCoordSys(system);
        ASSERT_EQ(app.cfg->GetMapCoordSys().gridId, grid);
    }

    // Puts a fresh copy of the staged database where the application looks for it. The old file
    // has to be removed because QFile::copy does not overwrite, and the folder must exist
    // beforehand. The copy also takes over the permissions of its source, so write access is set
    // explicitly; the catalogue test inserts rows into it.
    void InstallGeoDatabase()
    {
        QFile::remove(GetGeoDatabasePath());
        QDir().mkpath(QFileInfo(GetGeoDatabasePath()).absolutePath());
        ASSERT_TRUE(QFile::copy(bvtest::StageDir() + QStringLiteral("/data/Database/geo.db"), GetGeoDatabasePath()));
        QFile::setPermissions(GetGeoDatabasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Members are destroyed in reverse order, so the lists and the view port go before the
    // application does. That is why TearDown has to detach them from the global lists.
    CSurveyApp app;
    std::unique_ptr<CMainFrame> frame;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CMapLayerRecords layers;
    CUndoRedo history;
    CViewPort viewPort;
};

// The numbers of a line of a peer's output.
std::vector<double> Numbers(const QByteArray& line)
{
    // simplified() turns tabs and line ends into single spaces, so one split serves output with
    // any of these separators. Empty output gives an empty vector, which the callers catch by
    // asking for at least two values. A word that is no number becomes 0 instead of being dropped,
    // so positions are kept.
    std::vector<double> values;
    for (const QByteArray& f : line.simplified().split(' '))
        if (!f.isEmpty())
            values.push_back(std::strtod(f.constData(), nullptr));
    return values;
}

} // namespace

TEST_F(AppCommandsFixture, EnablingRules)
{
    // A stored tool is set before there is a project, so the unchecked actions below show that the
    // rule ignores it and not merely that nothing was stored.
    app.options->cursorTool = 1;
    // A view of all zeros has no extent. The measuring tools stay off on this account even after
    // the project is open.
    viewPort.SetView(0, 0, 0, 0, 0, 0);
    frame = std::make_unique<CMainFrame>(&app);
    frame->UpdateCommandUI();
    // No project: every tool off and unchecked, whatever is stored.
    for (int id : {32885, 32773, 32776, 32779, 32811, 33124, 33147, 33195, 33855}) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
        EXPECT_FALSE(frame->Action(id)->isChecked()) << id;
    }
    // Exporting the configuration needs no project, unlike stepping to the next section.
    EXPECT_TRUE(frame->Action(33659)->isEnabled());
    EXPECT_FALSE(frame->Action(35061)->isEnabled());

    OpenProject(QStringLiteral("rules"));
    // Stored again after opening, so the expected check mark does not depend on what opening a
    // project leaves in the options. Value 1 belongs to action 32773.
    app.options->cursorTool = 1;
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(32773)->isChecked());
    EXPECT_TRUE(frame->Action(32885)->isEnabled());
    // The measuring tools need a chart with an extent; section stepping needs a section.
    for (int id : {32811, 33195, 33855})
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    EXPECT_FALSE(frame->Action(35061)->isEnabled());
    // Both missing conditions are now met together: the chart gets an extent of 1000 by 500 and
    // the project gets its first section. One update must then enable both groups of actions.
    viewPort.SetScreenSize(200, 100);
    viewPort.SetExtent(0, 0, 1000, 500);
    app.sections->Add(new CSection(0, 0, 10, 10));
    frame->UpdateCommandUI();
    for (int id : {32811, 33195, 33855, 35060, 35061})
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;

    frame->UpdateCommandUI();
    frame->Action(32811)->trigger();
    frame->UpdateCommandUI();
    // The check marks follow the one stored tool number. Triggering 32811 stores 5, and the next
    // update therefore checks it and unchecks 32773 without the two actions knowing each other.
    EXPECT_EQ(app.options->cursorTool, 5);
    EXPECT_TRUE(frame->Action(32811)->isChecked());
    EXPECT_FALSE(frame->Action(32773)->isChecked());
}

TEST_F(AppCommandsFixture, NextSectionOnTheLastKeepsItAndCentresTheMap)
{
    OpenProject(QStringLiteral("sections"));
    // The view starts 100 units wide, and each section added below is 400 wide. A command that
    // zoomed to fit the section would change the width, which is checked further down.
    viewPort.SetScreenSize(200, 200);
    viewPort.SetExtent(0, 0, 100, 100);
    for (int i = 0; i < 3; ++i)
        app.sections->Add(new CSection(1000, 100.0 * i, 1400, 100.0 * i + 60));
    int refreshed = 0;
    app.shellSlots.refreshProjectExplorer = [&refreshed]() { ++refreshed; };
    CAppCommands::Run(&app, 35061, nullptr);
    EXPECT_EQ(app.sections->GetActive(), app.sections->GetAt(0)) << "none active: the first";
    // Activating the last section directly sets up the edge case: the next step has nowhere to go,
    // so it must keep this section and still move the map to it.
    app.sections->SetActive(app.sections->GetAt(2));
    CAppCommands::Run(&app, 35061, nullptr);
    EXPECT_EQ(app.sections->GetActive(), app.sections->GetAt(2));
    double x = 0, y = 0;
    viewPort.GetCenter(x, y);
    // The last section runs from (1000, 200) to (1400, 260), so its middle is x = (1000 + 1400) /
    // 2 = 1200 and y = (200 + 260) / 2 = 230.
    EXPECT_NEAR(x, 1200, 1e-6);
    EXPECT_NEAR(y, 230, 1e-6);
    EXPECT_NEAR(viewPort.GetMaxX() - viewPort.GetMinX(), 100, 1e-6) << "the scale stays";
    CAppCommands::Run(&app, 35060, nullptr);
    EXPECT_EQ(app.sections->GetActive(), app.sections->GetAt(1));
    // Three commands were run, and the count must be three although one of them found no further
    // section. SetActive was called directly and is not expected to add to it.
    EXPECT_EQ(refreshed, 3);
}

TEST_F(AppCommandsFixture, PlaceWaypointAtTheSimulatedVessel)
{
    const QString section = QStringLiteral("Preferences/Simulator");
    const double lat = 51.925635, lon = 4.111888;
    // The position is stored as the raw bytes of the double, so no digits are lost to text, while
    // the speed is stored as text. This has to happen before the plugins start, as the position is
    // expected back from the simulator.
    CProfile::WriteBinary(section, QStringLiteral("Lat"), QByteArray(reinterpret_cast<const char*>(&lat), sizeof lat));
    CProfile::WriteBinary(section, QStringLiteral("Lon"), QByteArray(reinterpret_cast<const char*>(&lon), sizeof lon));
    CProfile::WriteString(section, QStringLiteral("Speed"), QStringLiteral("8.0"));
    auto* device = new CDeviceConfig();
    device->id = 3;
    device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    // The test deletes its own object right after this call, so the configuration must not depend
    // on it afterwards.
    app.config->SetDevices({device});
    delete device;
    OpenProject(QStringLiteral("vessel"));
    frame = std::make_unique<CMainFrame>(&app);
    app.StartPlugins();
    ASSERT_EQ(app.devices.size(), 1u);
    ASSERT_NE(app.devices[0]->plugin, nullptr) << "Simulator.so did not start";
    QWidget* window = nullptr;
    // The plugin's window is looked up by title among the top-level widgets, since the test holds
    // no pointer to it. Hidden windows are passed over, and if several match, the last one is
    // used.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    // Positions arrive while events are being processed, so the test waits up to 20 s for one near
    // the start. There may be no active data yet, hence the null check before the latitude is
    // read.
    ASSERT_TRUE(PumpUntil([&] {
        const CGlobalData* now = app.mobiles->GetActiveData();
        return now && std::abs(now->latitude - lat) < 0.01;
    }, 20000));
    window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    bvtest::PumpFor(100); // fixes of a step under way land within 100 ms; none come after Stop
    // Read only after the simulator has stopped. The waypoint is later compared with this data for
    // exact equality, which a further fix would spoil.
    CGlobalData* live = app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    ASSERT_NEAR(live->latitude, lat, 0.01) << "the simulator's positions reached the vessel";

    // The handler returns this variable by reference, so changing it changes the next answer of
    // the waypoint editor: 2 cancels and 1 accepts.
    int answer = 2;
    app.shellSlots.dialogs[QStringLiteral("CDialogWaypoint")] = [&answer](QWidget*, const CDialogSubject& subject) {
        CWaypoint* const* w = std::get_if<CWaypoint*>(&subject);
        EXPECT_TRUE(w && *w);
        return answer;
    };
    frame->UpdateCommandUI();
    frame->Action(33661)->trigger();
    EXPECT_EQ(waypoints.GetCount(), 0) << "cancelled";
    answer = 1;
    frame->UpdateCommandUI();
    frame->Action(33661)->trigger();
    ASSERT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(waypoints.GetAt(0)->name, QStringLiteral("WPT001"));
    // Compared without a tolerance: the waypoint must take the vessel's position unchanged, not a
    // rounded copy of it.
    EXPECT_EQ(waypoints.GetAt(0)->latitude, live->latitude);
    EXPECT_EQ(waypoints.GetAt(0)->longitude, live->longitude);
    EXPECT_EQ(frame->Action(33661)->shortcut(), QKeySequence(Qt::Key_F7));
    frame->UpdateCommandUI();
    frame->Action(57643)->trigger();
    EXPECT_EQ(waypoints.GetCount(), 0) << "Undo takes it away again";
    // Stopped while the frame and the application still exist; TearDown destroys the frame next.
    app.StopPlugins();
}

TEST_F(AppCommandsFixture, ConfigurationExportAndImport)
{
    BV_REQUIRE_PEER("xmllint");
    // The value the export carries, whatever earlier suites left in the executable's shared store.
    CGlobalSettings exported;
    app.config->GetGlobals(exported);
    exported.projectViewSize = 90;
    app.config->SetGlobals(exported);
    auto* device = new CDeviceConfig();
    device->id = 7;
    device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    app.config->SetDevices({device});
    delete device;
    // Writes the vessels in use to the configuration, so the export has at least one to carry and
    // the count can be compared after the restart.
    app.mobiles->SaveToConfig(app.config.get());
    // GetMobiles fills the vector with objects that the caller has to delete. The vector is used
    // again at the end of the test, so it is also cleared, or the deleted pointers would still be
    // in it.
    std::vector<CMobileConfig*> vessels;
    app.config->GetMobiles(vessels);
    const size_t vesselCount = vessels.size();
    ASSERT_GE(vesselCount, 1u);
    for (CMobileConfig* v : vessels)
        delete v;
    vessels.clear();

    // The import can only be seen to work if the exported value differs from the 130 stored later.
    // Here 90 is exported, 130 is set, and the import must bring 90 back.
    ASSERT_NE(exported.projectViewSize, 130);
    // The name is given without an extension on purpose. The command has to add it, as the checks
    // below read settings.xml.
    const QString file = bvtest::NewTempFolder(QStringLiteral("export")) + QStringLiteral("/settings");
    FileChooserOverride() = [&file](SFileRequest& r) {
        EXPECT_EQ(r.filter, QStringLiteral("Bathovista Configuration Files (*.xml)|*.xml||"));
        return QStringList{file};
    };
    {
        CBoxAnswerer ok(QMessageBox::Ok);
        CAppCommands::Run(&app, 33659, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !ok.texts.isEmpty(); }, 10000));
        EXPECT_EQ(ok.texts, QStringList({"The current configuration has been exported successfuly."}));
    }
    int code = -1;
    // With --noout the program prints no document and only reports errors, so exit code 0 means
    // the export is well-formed XML.
    const QByteArray lint = bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file + QStringLiteral(".xml")}, {}, &code);
    EXPECT_EQ(code, 0) << lint.constData();

    // Cancel keeps the settings as they are.
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    globals.projectViewSize = 130;
    app.config->SetGlobals(globals);
    FileChooserOverride() = [&file](SFileRequest&) { return QStringList{file + QStringLiteral(".xml")}; };
    {
        // Cancel answers the question that comes before the import. The chosen file is valid, so
        // only this answer can keep the value at 130.
        CBoxAnswerer cancel(QMessageBox::Cancel);
        CAppCommands::Run(&app, 33660, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !cancel.texts.isEmpty(); }, 10000));
        EXPECT_EQ(cancel.texts.value(0),
                  QStringLiteral("Are you sure you want to overwrite current configuration settings with the ones in the "
                                 "selected file ?"));
    }
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.projectViewSize, 130);

    {
        CBoxAnswerer ok(QMessageBox::Ok);
        CAppCommands::Run(&app, 33660, nullptr);
        // Two boxes are expected, the question and then the success message, and both are answered
        // with OK. value(1) gives an empty string if the second is missing, so the check fails
        // without an index out of range.
        ASSERT_TRUE(PumpUntil([&] { return ok.texts.size() >= 2; }, 10000));
        EXPECT_EQ(ok.texts.value(1), QStringLiteral("The selected configuration file has been imported successfuly."));
    }
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.projectViewSize, exported.projectViewSize);

    // The way a restart sees it: shut-down writes the store, the next start reads it.
    app.ExitInstance();
    // A separate configuration object reads the store, so the values come from what shut-down
    // wrote and not from the memory of the running application.
    CConfiguration restarted;
    ASSERT_EQ(restarted.Load(), 0);
    std::vector<CDeviceConfig*> devices;
    restarted.GetDevices(devices);
    EXPECT_EQ(devices.size(), 1u);
    for (CDeviceConfig* d : devices)
        delete d;
    restarted.GetMobiles(vessels);
    EXPECT_EQ(vessels.size(), vesselCount);
    for (CMobileConfig* v : vessels)
        delete v;
}

// An export that cannot be written and an import that cannot be read are told in a box and the
// log, with the file and the reason; the file that was there and the settings in use stay as they
// were.
TEST_F(AppCommandsFixture, ConfigurationExportAndImportFailuresAreTold)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("export-fail"));
    const QString kept = folder + QStringLiteral("/kept.xml");
    // Known content for the file that is already there. It is compared byte for byte after the
    // failed export, so a partly written or emptied file would show.
    const QByteArray before = "<configuration/>\n";
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // An empty ordinary file. Using it as a folder in the second path makes the system refuse with
    // "Not a directory".
    const QString plain = folder + QStringLiteral("/plain");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each case pairs a target with the system's own error text that must appear in the message.
    // The first fails on the size of the file, the second on its path.
    const struct {
        const char* what;
        QString path;
        std::uint64_t sizeLimit;   // 0: none
        QString reason;
    } cases[] = {
        {"a disk that is nearly full", kept, 2000, QStringLiteral("File too large")},
        {"a folder that is a file", plain + QStringLiteral("/settings.xml"), 0, QStringLiteral("Not a directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileChooserOverride() = [&c](SFileRequest&) { return QStringList{c.path}; };
        bvtest::CLogCapture log;
        CBoxAnswerer ok(QMessageBox::Ok);
        {
            // The limit lasts only for the inner block. It is lifted before the boxes and the log
            // are examined, so the checks themselves are not bound by it.
            std::optional<bvtest::CFileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            CAppCommands::Run(&app, 33659, nullptr);
        }
        ASSERT_TRUE(ok.Sweep());
        const QString text = QStringLiteral("The configuration could not be exported to [%1]: %2. A file that was there is "
                                            "left as it was.").arg(c.path, c.reason);
        // The list must hold exactly this one text, so a success message shown beside the failure
        // would also fail the test.
        EXPECT_EQ(ok.texts, QStringList{text});
        EXPECT_TRUE(log.Texts(LOG_ERROR, QStringLiteral("General")).contains(QStringLiteral("[Survey] ") + text));
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(QFileInfo(plain).isFile());

    // A damaged file: nothing of it is taken.
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    const int size = globals.projectViewSize;
    const QString damaged = folder + QStringLiteral("/damaged.xml");
    {
        QFile d(damaged);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("<configuration>\n <globals>\n  <projectViewSize>77</projectViewSize>\n <globals>\n");
    }
    FileChooserOverride() = [&damaged](SFileRequest&) { return QStringList{damaged}; };
    bvtest::CLogCapture log;
    CBoxAnswerer ok(QMessageBox::Ok);
    CAppCommands::Run(&app, 33660, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ok.texts.size() >= 2; }, 10000));
    const QString text = QStringLiteral("The configuration could not be imported from [%1]: line 5, column 1: Premature end "
                                        "of document. The current configuration is left as it was.").arg(damaged);
    // The first box is the question about overwriting, so the failure is the second text.
    EXPECT_EQ(ok.texts.value(1), text);
    EXPECT_TRUE(log.Texts(LOG_ERROR, QStringLiteral("General")).contains(QStringLiteral("[Survey] ") + text));
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.projectViewSize, size);
}

TEST_F(AppCommandsFixture, MapCatalogueLookups)
{
    BV_REQUIRE_PEER("sqlite3");
    BV_REQUIRE_PEER_FILE(bvtest::StageDir() + QStringLiteral("/data/Database/geo.db"));
    InstallGeoDatabase();
    OpenProject(QStringLiteral("catalogue"));
    const QString quoted = QStringLiteral("/charts/O'Brien's bay.tif");
    const QString covering = QStringLiteral("/charts/harbour.tif");
    int code = -1;
    // Inside an SQL string a quote is written twice, so the first path is stored with single
    // quotes, equal to the variable above. The second map covers x from 1000 to 2000 and y from
    // 5000 to 6000 in grid 32631.
    const QByteArray sql =
        "INSERT INTO tblMaps (strFile, numMinX, numMaxX, numMinY, numMaxY, numProjection, numType, numFormat) VALUES "
        "('/charts/O''Brien''s bay.tif', 0, 10, 0, 10, 32631, 2, 3), "
        "('/charts/harbour.tif', 1000, 2000, 5000, 6000, 32631, 2, 3);";
    bvtest::RunProgram(QStringLiteral("sqlite3"), {GetGeoDatabasePath(), QString::fromLatin1(sql)}, {}, &code);
    ASSERT_EQ(code, 0);
    // Reads the row back with the same outside program, so a later lookup that fails points to the
    // application and not to the insert.
    const QByteArray rows = bvtest::RunProgram(QStringLiteral("sqlite3"),
                                               {GetGeoDatabasePath(), QStringLiteral("SELECT strFile FROM tblMaps WHERE numProjection = 32631;")});
    ASSERT_TRUE(rows.contains("O'Brien's bay.tif")) << rows.constData();

    EXPECT_EQ(CMapCatalogue::LookupGridId(quoted), 32631) << "a quote in the path is data";
    // A file that is not in the catalogue gives 0, the same value that stands for no grid.
    EXPECT_EQ(CMapCatalogue::LookupGridId(QStringLiteral("/charts/unknown.tif")), 0);

    UseGrid(0);
    EXPECT_EQ(CAppCommands::LoadMapAt(&app, 1500, 5500), -1) << "geographic project";
    UseGrid(32631);
    // The limits of a map do not count as inside: x = 1000 and y = 6000 lie on the edges of the
    // harbour map, and (0, 0) on a corner of the other, and all give -1. The point that succeeds
    // comes last, because the loop expects no layer at all until then.
    const struct {
        double x, y;
        int result;
    } points[] = {{1000, 5500, -1}, {1500, 6000, -1}, {2500, 5500, -1}, {0, 0, -1}, {1500, 5500, 0}};
    for (const auto& p : points) {
        EXPECT_EQ(CAppCommands::LoadMapAt(&app, p.x, p.y), p.result) << p.x << " " << p.y;
        EXPECT_EQ(layers.GetLayerCount(), p.result == 0 ? 1 : 0);
    }
    EXPECT_EQ(layers.layers[0].file, covering);
    EXPECT_EQ(layers.layers[0].mapGrid, 32631);
    EXPECT_EQ(CAppCommands::LoadMapAt(&app, 1500, 5500), 0);
    EXPECT_EQ(layers.GetLayerCount(), 1) << "a map already loaded is left alone";

    // Import Map with the GeoTIFF filter: the quoted path keeps its grid id; the filter is kept.
    std::vector<int> shownFilters;
    // Records the filter the dialog was opened with before choosing 9. The first two calls return
    // the file; any further call acts as a cancelled dialog, so a repeated request cannot go on
    // for ever.
    FileChooserOverride() = [&](SFileRequest& r) {
        shownFilters.push_back(r.filterIndex);
        if (shownFilters.size() > 2)
            return QStringList();
        r.filterIndex = 9;
        return QStringList{quoted};
    };
    {
        CBoxAnswerer no(QMessageBox::No);
        CAppCommands::Run(&app, 33052, nullptr);
        CAppCommands::Run(&app, 33052, nullptr);
    }
    ASSERT_EQ(shownFilters.size(), 2u);
    // The second dialog must open with the 9 chosen in the first. The profile check below shows
    // that the choice is also stored outside the running program.
    EXPECT_EQ(shownFilters[1], 9);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionImportMap"), 0), 9);
    // The harbour map and the quoted one. Importing the same file twice has added only one layer.
    ASSERT_EQ(layers.GetLayerCount(), 2);
    EXPECT_EQ(layers.layers[1].file, quoted);
    // Grid, kind and format match the 32631, 2 and 3 of the row inserted for this path, so the
    // quote did not hinder the lookup.
    EXPECT_EQ(layers.layers[1].mapGrid, 32631);
    EXPECT_EQ(layers.layers[1].kind, 2);
    EXPECT_EQ(layers.layers[1].format, 3);
}

TEST_F(AppCommandsFixture, ImportMapFormatDialogCancelStartsAgain)
{
    OpenProject(QStringLiteral("formats"));
    int shown = 0;
    // The first call hands over three files, the second cancels. Without the second answer the
    // restart of the file dialog would keep offering the same files.
    FileChooserOverride() = [&shown](SFileRequest& r) {
        if (++shown > 1)
            return QStringList();
        r.filterIndex = 1;
        return QStringList{QStringLiteral("/charts/a.tif"), QStringLiteral("/charts/b.xyz"), QStringLiteral("/charts/c.png")};
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogSelectFormat")] = [](QWidget*, const CDialogSubject&) { return 2; };
    CBoxAnswerer no(QMessageBox::No);
    CAppCommands::Run(&app, 33052, nullptr);
    EXPECT_EQ(shown, 2) << "the file dialog opens again";
    // The first file was added before the format dialog was cancelled and stays. The cancel ends
    // the rest of the selection, so the third file is not added either.
    ASSERT_EQ(layers.GetLayerCount(), 1);
    EXPECT_EQ(layers.layers[0].file, QStringLiteral("/charts/a.tif"));
}

TEST_F(AppCommandsFixture, ProjectWaypointAgreesWithGeodSolve)
{
    BV_REQUIRE_PEER("GeodSolve");
    OpenProject(QStringLiteral("projectwp"));
    int editorAnswer = 1;
    app.shellSlots.dialogs[QStringLiteral("CDialogWaypoint")] = [&editorAnswer](QWidget*, const CDialogSubject&) {
        return editorAnswer;
    };

    // The distance is on the map plane: in the horizontal unit, whatever the depths are in.
    struct Case {
        // The typed distance is read in the horizontal unit: 1000 in unit 9002 is 304.8 m, while
        // in unit 9001 it stays 1000 m. The third case changes only the vertical unit and must
        // give the same result as the first.
        int horizontalUnit;
        int verticalUnit;
        double typed;
        double metres;
    };
    for (const Case& c : {Case{9001, 9001, 1000, 1000}, Case{9002, 9001, 1000, 304.8}, Case{9001, 9002, 1000, 1000}}) {
        SCOPED_TRACE(c.horizontalUnit);
        SCOPED_TRACE(c.verticalUnit);
        app.cfg->EditMapCoordSys([&c](CCoordSys& s) {
            s.horizontalUnit = c.horizontalUnit;
            s.verticalUnit = c.verticalUnit;
        });
        waypoints.RemoveAll();
        // Built anew for each case, after the units are set and the list is emptied, so neither
        // earlier values nor an earlier waypoint can affect the result.
        CDialogProjectWaypoint dialog(&app);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Latitude:"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1078"))->text(), QStringLiteral("0.000"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1168"))->text(), QStringLiteral("0.0"));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("1"))->text(), QStringLiteral("&Project..."));
        dialog.findChild<QLineEdit*>(QStringLiteral("1078"))->setText(QString::number(c.typed));
        dialog.findChild<QLineEdit*>(QStringLiteral("1168"))->setText(QStringLiteral("90"));
        dialog.show();

        // The editor cancelled: nothing added, the dialog stays with its values.
        editorAnswer = 2;
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(waypoints.GetCount(), 0);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1168"))->text(), QStringLiteral("90"));

        editorAnswer = 1;
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(waypoints.GetCount(), 1);
        // GeodSolve gets start latitude, start longitude, azimuth and distance in metres, and
        // returns the end point with extra digits. The start is 0, 0 as in the untouched dialog.
        // Heading 90 along the equator for 1000 m, the latitude stays 0 and the longitude becomes
        // about 0.00898315 degrees.
        const QByteArray out = bvtest::RunProgram(QStringLiteral("GeodSolve"), {QStringLiteral("-p"), QStringLiteral("10")},
                                                  QStringLiteral("0 0 90 %1\n").arg(c.metres, 0, 'f', 4).toLatin1());
        const std::vector<double> expected = Numbers(out);
        ASSERT_GE(expected.size(), 2u) << out.constData();
        // 0.1 mm is about 9e-10 degrees.
        EXPECT_NEAR(waypoints.GetAt(0)->latitude, expected[0], 9e-10);
        EXPECT_NEAR(waypoints.GetAt(0)->longitude, expected[1], 9e-10);
    }
}

// A start chosen from the waypoints and projected over no distance gives a waypoint at that very
// start, bit for bit, shown as seconds or as grid coordinates: the rounded texts are not read back.
TEST_F(AppCommandsFixture, ProjectWaypointKeepsTheChosenStartBitForBit)
{
    BV_REQUIRE_PEER_FILE(bvtest::StageDir() + QStringLiteral("/data/Database/geo.db"));
    InstallGeoDatabase();
    UseGrid(32631);
    CWaypoint start;
    start.name = QStringLiteral("Pier head");
    // Awkward values for any rounded display. With three decimals of seconds the longitude 4° 59'
    // 59.99995" rounds up to 5°, so a start read back from the text would not match.
    start.latitude = 52.0 + 30.0 / 60.0 + 59.99 / 3600.0;
    start.longitude = 4.0 + 59.0 / 60.0 + 59.99995 / 3600.0;
    // The subject carries the address of a waypoint pointer. The handler sets that pointer to the
    // local start and returns 1, as if the user had picked it and pressed OK.
    app.shellSlots.dialogs[QStringLiteral("CDialogSelectWaypoint")] = [&start](QWidget*, const CDialogSubject& subject) {
        *std::get<CWaypoint**>(subject) = &start;
        return 1;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogWaypoint")] = [](QWidget*, const CDialogSubject&) { return 1; };
    for (const int projection : {0, 1}) {
        SCOPED_TRACE(projection);
        CUnitsSettings units;
        app.config->GetUnits(units);
        units.displayFormat = 2;
        app.config->SetUnits(units);
        CGlobalSettings globals;
        app.config->GetGlobals(globals);
        globals.useProjection = projection;
        app.config->SetGlobals(globals);
        waypoints.RemoveAll();
        // Made after the units and the projection setting are stored, so each round opens in the
        // display mode under test.
        CDialogProjectWaypoint dialog(&app);
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("1126"))->click();
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1077"))->text(), QStringLiteral("Pier head"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1078"))->text(), QStringLiteral("0.000"));
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(waypoints.GetCount(), 1);
        // Comparing the bit patterns accepts no difference at all; even 0.0 and -0.0 would count
        // as different. The difference is printed to show how far off a failing value is.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(waypoints.GetAt(0)->latitude), std::bit_cast<std::uint64_t>(start.latitude))
            << waypoints.GetAt(0)->latitude - start.latitude;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(waypoints.GetAt(0)->longitude), std::bit_cast<std::uint64_t>(start.longitude))
            << waypoints.GetAt(0)->longitude - start.longitude;
    }
}

TEST_F(AppCommandsFixture, ProjectWaypointGridModeShowsCs2csCoordinates)
{
    BV_REQUIRE_PEER("cs2cs");
    BV_REQUIRE_PEER_FILE(bvtest::StageDir() + QStringLiteral("/data/Database/geo.db"));
    InstallGeoDatabase();
    UseGrid(32631);
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    // Starts from geographic display, so the click on the check box below switches to grid
    // coordinates and not away from them.
    globals.useProjection = 0;
    app.config->SetGlobals(globals);
    {
        CDialogProjectWaypoint dialog(&app);
        auto* first = dialog.findChild<CEditLatLon*>(QStringLiteral("1022"));
        auto* second = dialog.findChild<CEditLatLon*>(QStringLiteral("1023"));
        first->SetLatitude(51.92563);
        second->SetLongitude(4.11188);
        dialog.findChild<QCheckBox*>(QStringLiteral("1098"))->click();
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Northing:"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1100"))->text(), QStringLiteral("Easting:"));
        // EPSG:4326 takes latitude before longitude, and the grid system answers with easting
        // before northing. The order therefore turns round: the first result belongs to the second
        // field and the second result to the first field.
        const QByteArray out = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                  {QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("EPSG:4326"),
                                                   QStringLiteral("EPSG:32631")},
                                                  "51.92563 4.11188\n");
        const std::vector<double> expected = Numbers(out);
        ASSERT_GE(expected.size(), 2u) << out.constData();
        EXPECT_NEAR(second->text().toDouble(), expected[0], 0.0015) << "easting";
        EXPECT_NEAR(first->text().toDouble(), expected[1], 0.0015) << "northing";
        SaveScreen(Grab(&dialog), QStringLiteral("project_waypoint_grid"));
    }
    // The dialog was neither accepted nor cancelled before it was destroyed, and the setting must
    // be stored all the same.
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.useProjection, 1);
    CDialogProjectWaypoint again(&app);
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("1098"))->isChecked()) << "remembered";
    EXPECT_EQ(again.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Northing:"));
    again.show();
    // Leaving through Cancel must give Rejected and add no waypoint, although the dialog opened in
    // the remembered grid mode.
    again.findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(waypoints.GetCount(), 0);
}
