// RTK heights on the road of a measurement with a geoid model chosen: the Simulator plug-in posts
// fixes with an ellipsoidal height, the router turns them into the vessel's tide with the model's
// grid and records them into a RAW file of the project; the file read back gives elevations from
// the same grid, looked up here independently.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cmath>

#include "support/TestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "foundation/SurveySettings.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;

namespace {

QWidget* FindGeoidRecordingSimulator()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
            return w;
    return nullptr;
}

QByteArray GeoidRecordingBytes(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

TEST(GeoidRecording, SimulatorFixesGiveTideAndElevationsFromTheChosenGeoidModel)
{
    const QString geoidFile = QStringLiteral("egm96_15.geo");
    ASSERT_FALSE(bvplatform::EnsureDataFile(QStringLiteral("Geoids/") + geoidFile).isEmpty())
        << "the geoid grid is not staged";
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(GetGeoidsFolder() + geoidFile), 0);

    // Off the Dutch coast, where the EGM96 separation is over 40 m.
    const double startLat = 51.925635, startLon = 4.111888;
    const double eht = 47.85, antenna = 2.35, depthLo = 12.25;
    ASSERT_GT(grid.GetHeight(startLon, startLat).value_or(0.0), 20.0);
    const QString section = QStringLiteral("Preferences/Simulator");
    CProfile::WriteBinary(section, QStringLiteral("Lat"), GeoidRecordingBytes(startLat));
    CProfile::WriteBinary(section, QStringLiteral("Lon"), GeoidRecordingBytes(startLon));
    CProfile::WriteString(section, QStringLiteral("Heading"), QStringLiteral("300.0"));
    CProfile::WriteString(section, QStringLiteral("Speed"), QStringLiteral("15.0"));
    CProfile::WriteString(section, QStringLiteral("Elevation"), QStringLiteral("47.85"));
    CProfile::WriteString(section, QStringLiteral("DepthL"), QStringLiteral("12.25"));
    CProfile::WriteString(section, QStringLiteral("DepthH"), QStringLiteral("0.00"));
    CProfile::WriteInt(section, QStringLiteral("Fix"), 5);
    CProfile::WriteInt(section, QStringLiteral("EnableSounder"), 1);

    CSurveyApp app;
    app.InitCollections();
    CCoordSys utm;
    utm.gridId = 32631;
    app.cfg->SetMapCoordSys(utm);
    CRtkSettings rtk;
    app.config->GetRtk(rtk);
    rtk.enableTides = 1;
    rtk.geoidModel = 1;
    rtk.geoidFile = geoidFile;
    rtk.antennaHeight = antenna;
    rtk.useMsl = rtk.useOrtho = 0;
    app.config->SetRtk(rtk);
    // No sounder offset left from an earlier run's settings: the depths stay as posted.
    CCalibrationSettings calibration;
    app.config->GetCalibration(calibration);
    calibration.enableOffsetSounder = 0;
    app.config->SetCalibration(calibration);
    auto* device = new CDeviceConfig();
    device->id = 3;
    device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    app.config->SetDevices({device});
    delete device;

    const QString folder = bvtest::NewTempFolder(QStringLiteral("geoidrec"));
    ASSERT_TRUE(CreateProjectFolders(folder));
    ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Heights.prj")));

    CMainFrame frame(&app);
    app.StartPlugins();
    ASSERT_EQ(app.devices.size(), 1u);
    ASSERT_NE(app.devices[0]->plugin, nullptr) << "Simulator.so did not start";
    QWidget* window = FindGeoidRecordingSimulator();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(frame.OnToggleRecording(), 1);
    CRawDataFile* recording = frame.GetActiveRawDataFile();
    ASSERT_NE(recording, nullptr);
    const QString path = recording->path;

    window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    ASSERT_TRUE(bvtest::PumpUntil([recording] {
        int positions = 0;
        for (const CRawData* r : recording->records)
            positions += r->type == RAWDATA_POSITION ? 1 : 0;
        return positions >= 12;
    }, 30000));
    window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    bvtest::PumpFor(100); // fixes of a step under way land within 100 ms; none come after Stop

    // The live tide of the last fix: H - N - |A| with N where the vessel is.
    const CGlobalData* live = app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    const double liveN = grid.GetHeight(live->longitude, live->latitude).value_or(NAN);
    EXPECT_NEAR(live->ellipsoidHeight, eht, 1e-9);
    EXPECT_NEAR(live->tide, eht - liveN - antenna, 0.001);
    EXPECT_GT(std::fabs(live->tide - (eht - antenna)), 20.0) << "the separation was applied";

    ASSERT_EQ(frame.OnToggleRecording(), 0);
    app.StopPlugins();

    // The file as written: the chosen model and antenna in its header, the heights of the fixes.
    CRawDataFile file;
    ASSERT_EQ(file.Load(&path), 0) << qPrintable(path);
    EXPECT_EQ(file.geoidModel, 1);
    EXPECT_TRUE(file.geoidText.contains(geoidFile)) << qPrintable(file.geoidText);
    EXPECT_NEAR(file.antennaHeight, antenna, 1e-9);

    CRawDataDrawContext context;
    context.config = app.config.get();
    context.cfg = app.cfg.get();
    const CRawDataPosition* fix = nullptr;
    int positions = 0, elevations = 0;
    double lastLat = 0.0;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        if (r->GetDevice() != 3)
            continue;
        if (r->type == RAWDATA_POSITION) {
            fix = static_cast<const CRawDataPosition*>(r);
            ++positions;
            EXPECT_EQ(fix->flags & 0x5, 0x5);
            EXPECT_NEAR(fix->ellipsoidHeight, eht, 0.001);
            EXPECT_NE(fix->latitude, lastLat) << "the vessel moves";
            lastLat = fix->latitude;
        } else if (r->type == RAWDATA_DEPTH && fix) {
            const auto* d = static_cast<const CRawDataDepth*>(r);
            ASSERT_NEAR(d->depthLo, depthLo, 0.001);
            const double n = grid.GetHeight(fix->longitude, fix->latitude).value_or(NAN);
            ASSERT_GT(n, 20.0);
            const double elevation =
                file.GetRtkElevation(context, d->depthLo, fix->longitude, fix->latitude, fix->ellipsoidHeight)
                    .value_or(NAN);
            EXPECT_NEAR(elevation, fix->ellipsoidHeight - n - antenna - d->depthLo, 0.001) << "fix " << positions;
            EXPECT_GT(std::fabs(elevation - (fix->ellipsoidHeight - antenna - d->depthLo)), 20.0);
            ++elevations;
        }
    }
    EXPECT_GE(positions, 10);
    EXPECT_GE(elevations, 10);

    // Without a model (the RTK page clears the file with it) no geoid is applied: the depth stays.
    rtk.geoidModel = 0;
    rtk.geoidFile.clear();
    app.config->SetRtk(rtk);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(file.GetRtkElevation(context, depthLo, fix->longitude, fix->latitude, fix->ellipsoidHeight), depthLo);

    CProfile::WriteString(section, QStringLiteral("Elevation"), QStringLiteral("0.00"));
}
