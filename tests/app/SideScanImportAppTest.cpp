// Background side-scan imports in the running program: a job file for the public XTF recording
// becomes a ".bvs", a matrix and a side-scan layer of the project, added by the main window from
// the worker's posted request; a job naming a folder outside a project's side-scan folder is not
// run.
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/SideScanFile.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "processing/ThreadSideScan.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/TestSupport.h"

TEST(SideScanImportInMainWindow, JobBecomesASideScanLayer)
{
    const QString xtf = bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf"));
    BV_REQUIRE_PEER_FILE(xtf);
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    // The map in the UTM zone of the recording.
    CSideScanFile probe;
    ASSERT_TRUE(probe.Import(xtf, 2));
    const double lon = probe.GetPing(0)->X(), lat = probe.GetPing(0)->Y();
    CCoordSys utm;
    ASSERT_EQ(app.cfg->LoadGrid((lat >= 0 ? 32600 : 32700) + static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1, utm), 0);
    app.cfg->SetMapCoordSys(utm);
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("sidescan_app"), QStringLiteral("Scan.bvp"), &project));
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        CLayers* layers = MapContext().layers;
        ASSERT_NE(layers, nullptr);

        SSideScanJob elsewhere;
        elsewhere.fileName = xtf;
        elsewhere.folder = project;   // not its SideScan folder
        elsewhere.format = 2;
        const QString refused = WriteSideScanJobFile(elsewhere, GetTempFolder());
        ASSERT_FALSE(refused.isEmpty());
        ASSERT_TRUE(bvtest::PumpUntil([&] { return !QFile::exists(refused); }, 10000));

        SSideScanJob job = elsewhere;
        job.folder = project + QStringLiteral("/SideScan");
        job.filterType = 6;
        job.gainTVG = 20.0;
        ASSERT_FALSE(WriteSideScanJobFile(job, GetTempFolder()).isEmpty());
        ASSERT_TRUE(bvtest::PumpUntil([&] { return layers->GetCount() == 1; }, 60000));
        const CLayer* layer = layers->GetAt(0);
        EXPECT_EQ(layer->kind, LAYER_SIDESCAN);
        EXPECT_EQ(layer->format, MAP_MATRIX);
        EXPECT_FALSE(layer->failed);
        EXPECT_EQ(QDir::cleanPath(layer->path), QDir::cleanPath(project + QStringLiteral("/SideScan/scotsman-iver2.mtx")));
        EXPECT_TRUE(QFile::exists(project + QStringLiteral("/SideScan/scotsman-iver2.bvs")));
        EXPECT_FALSE(QFile::exists(project + QStringLiteral("/scotsman-iver2.mtx")));
        EXPECT_GT(layer->grid->CountUsedCells(), 1000);
    }
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}
