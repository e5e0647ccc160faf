// The main window feeding the router: records posted to the window reach the recording file
// that its recording switch opened, each is stored or freed exactly once (also those still
// queued when the window goes), and a failed save keeps the recording and its records. The
// routing itself is tested on the router alone (tests/acquisition).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <atomic>

#include "support/TestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeartbeat.h"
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
        // The settings file is shared by the tests of this program: no calibration from another.
        app.config->SetCalibration(CCalibrationSettings());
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

TEST(FrameRouter, EveryRecordIsStoredOrFreedExactlyOnce)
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

TEST(FrameRouter, AFailedSaveKeepsRecordingAndTheRecords)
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
