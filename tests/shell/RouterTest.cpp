// The router behind the main window: which records reach the recording file, how they are
// completed and converted on the way, and that each record is stored or freed exactly once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <atomic>
#include <cmath>

#include "support/TestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeartbeat.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

std::atomic<long> g_freed{0};

class CCountedDepth : public CRawDataDepth {
public:
    ~CCountedDepth() override { g_freed.fetch_add(1); }
};

void Drain()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// An application with an open project in the UTM zone 31 north and its main window.
struct Survey {
    Survey()
    {
        app.InitCollections();
        CCoordSys utm;
        utm.gridId = 32631;
        app.cfg->SetMapCoordSys(utm);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("router"));
        CreateProjectFolders(folder);
        app.OpenProject(folder + QStringLiteral("/Router.prj"));
        auto* device = new CDeviceConfig();
        device->id = 3;
        app.devices.push_back(device);
    }
    void Post(CRawData* record, WORD flags, DWORD device = 3)
    {
        ASSERT_TRUE(PostRawData(&frame, record, 1.7e9, 0.0, device, flags));
    }
    CSurveyApp app;
    CMainFrame frame{&app};
};

} // namespace

TEST(Router, EveryRecordIsStoredOrFreedExactlyOnce)
{
    g_freed = 0;
    long stored = 0;
    {
        Survey s;
        auto post = [&](int n) {
            for (int i = 0; i < n; ++i) {
                auto* d = new CCountedDepth();
                d->depthLo = 5.0 + i;
                s.Post(d, 1);
            }
            Drain();
        };
        post(10);   // not recording: the live state takes them, then they are freed
        EXPECT_EQ(g_freed.load(), 10);
        EXPECT_DOUBLE_EQ(s.app.mobiles->GetActiveData()->depthLo, 14.0);

        ASSERT_EQ(s.frame.OnToggleRecording(), 1);
        post(10);
        EXPECT_EQ(s.frame.GetActiveRawDataFile()->GetRecordCount(), 10u);
        EXPECT_TRUE(s.frame.OnTogglePause());
        post(10);   // paused: nothing added
        stored = s.frame.GetActiveRawDataFile()->GetRecordCount();
        EXPECT_EQ(stored, 10);
        EXPECT_FALSE(s.frame.OnTogglePause());

        // A heartbeat stamps its device and is freed; device 0 stamps nobody.
        s.app.devices[0]->lastDataTick = 0;
        s.Post(new CRawDataHeartbeat(), 0, 0);
        Drain();
        EXPECT_EQ(s.app.devices[0]->lastDataTick, 0u);
        s.Post(new CRawDataHeartbeat(), 0, 3);
        Drain();
        EXPECT_NE(s.app.devices[0]->lastDataTick, 0u);
        EXPECT_EQ(s.frame.GetActiveRawDataFile()->GetRecordCount(), 10u);

        // Records still queued when the window goes are routed, not lost.
        for (int i = 0; i < 5; ++i)
            s.Post(new CCountedDepth(), 1);
        ASSERT_EQ(s.frame.OnToggleRecording(), 0);
        EXPECT_EQ(g_freed.load(), 20);
    }
    EXPECT_EQ(g_freed.load(), 35) << "every posted record freed once, the stored ones with their file";
}

TEST(Router, FootProjectConvertsLengthsAndKeepsTheNoValueMark)
{
    Survey s;
    s.app.cfg->EditMapCoordSys([](CCoordSys& c) { c.verticalUnit = 9002; });
    CCalibrationSettings calibration;
    s.app.config->GetCalibration(calibration);
    calibration.enableOffsetSounder = 1;
    calibration.offsetSounder = 0.5;
    s.app.config->SetCalibration(calibration);
    ASSERT_EQ(s.frame.OnToggleRecording(), 1);

    struct Case {
        double lo, hi;
        WORD flags;
        double expectLo, expectHi;
    };
    const double ft = 0.3048;   // the international foot
    const Case cases[] = {
        {10.0, 20.0, 3, 10.5 / ft, 20.5 / ft},
        {-9999.0, 4.0, 3, -9999.0, 4.5 / ft},   // not set: no draft, no conversion
        {0.0, 7.0, 3, 0.0, 7.5 / ft},           // missing stays 0
        {6.0, 8.0, 1, 6.5 / ft, 8.0},           // no bit, no change
    };
    for (const Case& c : cases) {
        auto* d = new CRawDataDepth();
        d->depthLo = c.lo;
        d->depthHi = c.hi;
        s.Post(d, c.flags);
    }
    auto* m = new CRawDataMotion();
    m->heave = 0.0;
    m->pitch = 1.5;
    m->roll = -2.0;
    s.Post(m, 7);
    auto* m2 = new CRawDataMotion();
    m2->heave = 1.0;
    s.Post(m2, 1);
    auto* grid = new CRawDataPosition();   // grid coordinates only: latitude and longitude added
    grid->easting = 500000.0;
    grid->northing = 5750000.0;
    s.Post(grid, 2);
    Drain();

    CRawDataFile* file = s.frame.GetActiveRawDataFile();
    ASSERT_EQ(file->GetRecordCount(), 7u);
    CRawData* r = file->GetFirstRecord();
    for (const Case& c : cases) {
        ASSERT_EQ(r->type, RAWDATA_DEPTH);
        auto* d = static_cast<CRawDataDepth*>(r);
        EXPECT_NEAR(d->depthLo, c.expectLo, 1e-9) << c.lo;
        EXPECT_NEAR(d->depthHi, c.expectHi, 1e-9) << c.hi;
        r = file->GetNextRecord();
    }
    auto* motion = static_cast<CRawDataMotion*>(r);
    EXPECT_EQ(motion->heave, 0.0);
    EXPECT_EQ(motion->pitch, 1.5);
    EXPECT_EQ(motion->roll, -2.0);
    motion = static_cast<CRawDataMotion*>(file->GetNextRecord());
    EXPECT_NEAR(motion->heave, 1.0 / ft, 1e-9);
    auto* position = static_cast<CRawDataPosition*>(file->GetNextRecord());
    EXPECT_EQ(position->flags, 3);
    EXPECT_NEAR(position->longitude, 3.0, 1e-9) << "central meridian of the zone";
    EXPECT_NEAR(position->latitude, 51.9, 0.1);
    ASSERT_EQ(s.frame.OnToggleRecording(), 0);
}

TEST(Router, AFailedSaveKeepsRecordingAndTheRecords)
{
    Survey s;
    ASSERT_EQ(s.frame.OnToggleRecording(), 1);
    auto* d = new CRawDataDepth();
    d->depthLo = 3.0;
    s.Post(d, 1);
    Drain();
    CRawDataFile* file = s.frame.GetActiveRawDataFile();
    const QString good = file->path;
    // A folder that cannot be made: a plain file stands where it would go.
    const QString blocker = bvtest::NewTempFolder(QStringLiteral("routerblock")) + QStringLiteral("/RawData");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    file->path = blocker + QStringLiteral("/RAW00001.RAW");
    EXPECT_EQ(s.frame.OnToggleRecording(), -1);
    EXPECT_TRUE(s.app.options->recording) << "a failed stop does not end the recording";
    EXPECT_EQ(file->GetRecordCount(), 1u);
    file->path = good;
    EXPECT_EQ(s.frame.OnToggleRecording(), 0);
    EXPECT_FALSE(s.app.options->recording);
}
