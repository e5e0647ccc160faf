// The router on its own, fed as the main window feeds it: which records reach the recording
// file, how they are completed and converted on the way, what the live state takes, the echo
// blocks' draft patch and display copies, and that each record is stored or freed exactly once,
// also when a device thread posts them through a window handle.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <thread>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataHeartbeat.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataRouter.h"
#include "acquisition/Targets.h"
#include "acquisition/ThreadBinary.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "foundation/SurveySettings.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"

namespace {

std::atomic<long> g_routerFreed{0};

class CCountedDepth : public CRawDataDepth {
public:
    ~CCountedDepth() override { g_routerFreed.fetch_add(1); }
};

// The collections the main window points the router at: a project in the UTM zone 31 north,
// one vessel, device 3, and the recording switch.
struct RouterRig {
    RouterRig()
    {
        units.Load();
        cfg.SetUnitConverter(&units);
        CCoordSys utm;
        utm.gridId = 32631;
        cfg.SetMapCoordSys(utm);
        mobiles.AddDefaultVessel();
        folder = bvtest::NewTempFolder(QStringLiteral("router"));
        CreateProjectFolders(folder);
        auto* device = new CDeviceConfig();
        device->id = 3;
        devices.push_back(device);
        router.devices = &devices;
        router.mobiles = &mobiles;
        router.targets = &targets;
        router.options = &options;
        router.cfg = &cfg;
        router.config = &config;
        router.files = &files;
        router.threadBinary = &threadBinary;
    }
    ~RouterRig()
    {
        for (CDeviceConfig* d : devices)
            delete d;
    }
    void StartRecording()
    {
        router.recordingFile = files.NewFile(folder);
        ASSERT_NE(router.recordingFile, nullptr);
        options.recording = 1;
    }
    void Route(CRawData* record, WORD flags, DWORD device = 3)
    {
        record->time = 1.7e9;
        record->word = device;
        record->flags = flags;
        router.Route(record);
    }
    CRawDataFile* File() const { return router.recordingFile; }

    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;
    CMobiles mobiles;
    CTargets targets;
    CGlobalOptions options;
    CRawDataFiles files;
    CThreadBinary threadBinary;
    std::vector<CDeviceConfig*> devices;
    QString folder;
    CRawDataRouter router;
};

// Stands in for the main window: routes every record posted to its handle.
class CRouterWindow : public QObject {
public:
    explicit CRouterWindow(CRawDataRouter& router) : m_router(router) { handle = RegisterMessageWindow(this); }
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == UM_RAW_DATA)
            m_router.Route(reinterpret_cast<CRawData*>(m->lParam));
        return true;
    }
    HWND handle = nullptr;

private:
    CRawDataRouter& m_router;
};

QByteArray EchoBlock(char channel, quint32 depth, quint16 draft, int size = 60)
{
    QByteArray b(size, '\0');
    b[5] = channel;
    for (int i = 0; i < 4 && 18 + i < size; ++i)
        b[18 + i] = char(depth >> (24 - 8 * i));
    if (size >= 24) {
        b[22] = char(draft >> 8);
        b[23] = char(draft);
    }
    return b;
}

quint32 EchoDepth(const QByteArray& b)
{
    return (quint32(quint8(b[18])) << 24) | (quint32(quint8(b[19])) << 16) | (quint32(quint8(b[20])) << 8) |
           quint8(b[21]);
}

quint16 EchoDraft(const QByteArray& b)
{
    return static_cast<quint16>((quint8(b[22]) << 8) | quint8(b[23]));
}

} // namespace

TEST(Router, EveryRecordIsStoredOrFreedExactlyOnce)
{
    g_routerFreed = 0;
    long stored = 0;
    {
        RouterRig s;
        auto route = [&](int n) {
            for (int i = 0; i < n; ++i) {
                auto* d = new CCountedDepth();
                d->depthLo = 5.0 + i;
                s.Route(d, 1);
            }
        };
        route(10);   // not recording: the live state takes them, then they are freed
        EXPECT_EQ(g_routerFreed.load(), 10);
        EXPECT_DOUBLE_EQ(s.mobiles.GetActiveData()->depthLo, 14.0);

        s.StartRecording();
        route(10);
        EXPECT_EQ(s.File()->GetRecordCount(), 10u);
        s.options.paused = 1;
        route(10);   // paused: nothing added
        stored = s.File()->GetRecordCount();
        EXPECT_EQ(stored, 10);
        s.options.paused = 0;

        // A heartbeat stamps its device and is freed; device 0 stamps nobody.
        s.devices[0]->lastDataTick = 0;
        s.Route(new CRawDataHeartbeat(), 0, 0);
        EXPECT_EQ(s.devices[0]->lastDataTick, 0u);
        s.Route(new CRawDataHeartbeat(), 0, 3);
        EXPECT_NE(s.devices[0]->lastDataTick, 0u);
        EXPECT_EQ(s.File()->GetRecordCount(), 10u);

        // A recording file the collection no longer holds takes nothing.
        CRawDataFile* recording = s.router.recordingFile;
        CRawDataFile stranger;
        stranger.name = QStringLiteral("RAW09999");
        stranger.path = s.folder + QStringLiteral("/RawData/RAW09999.RAW");
        s.router.recordingFile = &stranger;
        route(5);
        EXPECT_EQ(stranger.GetRecordCount(), 0u);
        EXPECT_EQ(g_routerFreed.load(), 25);
        s.router.recordingFile = recording;
    }
    EXPECT_EQ(g_routerFreed.load(), 35) << "every routed record freed once, the stored ones with their file";
}

// A device thread posts through the window handle as fast as it can: every record arrives, in
// posting order, and is stored or freed once; posts after the window went fail and stay with
// the sender.
TEST(Router, RecordsPostedFromAThreadArriveInOrder)
{
    g_routerFreed = 0;
    constexpr int kCount = 20000;
    {
        RouterRig s;
        s.StartRecording();
        CRouterWindow window(s.router);
        std::thread device([handle = window.handle] {
            for (int i = 0; i < kCount; ++i) {
                auto* d = new CCountedDepth();
                d->time = i;
                d->word = 3;
                d->flags = 1;
                d->depthLo = 1.0 + i % 7;
                if (!PostMessageW(handle, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(d)))
                    delete d;
            }
        });
        while (s.File()->GetRecordCount() < static_cast<std::uint32_t>(kCount) / 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        s.options.paused = 1;   // halfway: the rest is freed
        device.join();
        QCoreApplication::sendPostedEvents(&window);
        const std::uint32_t stored = s.File()->GetRecordCount();
        EXPECT_GE(stored, static_cast<std::uint32_t>(kCount) / 2);
        EXPECT_EQ(g_routerFreed.load() + static_cast<long>(stored), kCount);
        double last = -1.0;
        for (CRawData* r = s.File()->GetFirstRecord(); r; r = s.File()->GetNextRecord()) {
            ASSERT_GT(r->time, last);
            last = r->time;
        }
    }
    EXPECT_EQ(g_routerFreed.load(), kCount);
}

TEST(Router, FootProjectConvertsLengthsAndKeepsTheNoValueMark)
{
    RouterRig s;
    s.cfg.EditMapCoordSys([](CCoordSys& c) { c.verticalUnit = 9002; });
    CCalibrationSettings calibration;
    s.config.GetCalibration(calibration);
    calibration.enableOffsetSounder = 1;
    calibration.offsetSounder = 0.5;
    s.config.SetCalibration(calibration);
    s.StartRecording();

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
        s.Route(d, c.flags);
    }
    // The live state has the last depth in feet with the offset converted too.
    EXPECT_NEAR(s.mobiles.GetActiveData()->depthLo, 6.0 / ft + 0.5 / ft, 1e-9);
    auto* m = new CRawDataMotion();
    m->heave = 0.0;
    m->pitch = 1.5;
    m->roll = -2.0;
    s.Route(m, 7);
    auto* m2 = new CRawDataMotion();
    m2->heave = 1.0;
    s.Route(m2, 1);
    auto* grid = new CRawDataPosition();   // grid coordinates only: latitude and longitude added
    grid->easting = 500000.0;
    grid->northing = 5750000.0;
    s.Route(grid, 2);
    auto* geo = new CRawDataPosition();    // geographic only: easting and northing added
    geo->latitude = 51.9;
    geo->longitude = 3.0;
    geo->ellipsoidHeight = 45.0;
    geo->mslHeight = -9999.0;
    s.Route(geo, 5);

    CRawDataFile* file = s.File();
    ASSERT_EQ(file->GetRecordCount(), 8u);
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
    position = static_cast<CRawDataPosition*>(file->GetNextRecord());
    EXPECT_EQ(position->flags, 7);
    EXPECT_NEAR(position->easting, 500000.0, 1e-6) << "central meridian of the zone";
    double northing = 0.0, easting = 0.0;
    s.cfg.WGS84ToMap(51.9, 3.0, northing, easting);
    EXPECT_EQ(position->northing, northing) << "the same projection as the live state";
    EXPECT_EQ(s.mobiles.GetActiveData()->northing, northing);
    EXPECT_NEAR(position->ellipsoidHeight, 45.0 / ft, 1e-9);
    EXPECT_EQ(position->mslHeight, -9999.0);
}

// Settings changed while records flow reach both the live state and the recorded records.
TEST(Router, ChangedSettingsApplyToTheNextRecord)
{
    RouterRig s;
    s.StartRecording();
    struct Step {
        double offset;
        bool reverseHeave;
        double expectLive, expectStored, expectLiveHeave;
    } steps[] = {
        {0.0, false, 10.0, 10.0, 1.0},
        {0.25, true, 10.25, 10.25, -1.0},
        {-1.0, false, 9.0, 9.0, 1.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offset);
        CCalibrationSettings c;
        s.config.GetCalibration(c);
        c.enableOffsetSounder = 1;
        c.offsetSounder = step.offset;
        c.reverseHeave = step.reverseHeave ? 1 : 0;
        s.config.SetCalibration(c);
        auto* d = new CRawDataDepth();
        d->depthLo = 10.0;
        s.Route(d, 1);
        auto* m = new CRawDataMotion();
        m->heave = 1.0;
        s.Route(m, 1);
        EXPECT_DOUBLE_EQ(s.mobiles.GetActiveData()->depthLo, step.expectLive);
        EXPECT_DOUBLE_EQ(s.mobiles.GetActiveData()->heave, step.expectLiveHeave);
        CRawData* stored = s.File()->records[s.File()->records.size() - 2];
        EXPECT_DOUBLE_EQ(static_cast<CRawDataDepth*>(stored)->depthLo, step.expectStored);
    }
}

TEST(Router, EchoBlocksGetTheDraftAndGoToTheShownPane)
{
    RouterRig s;
    std::map<int, std::vector<QByteArray>> shown;
    std::map<int, bool> visible{{1, false}, {2, false}, {5, false}};
    s.router.paneShown = [&](int channel) { return visible[channel]; };
    s.router.showEcho = [&](int channel, CRawData* copy) {
        auto* bin = static_cast<CRawDataBin*>(copy);
        shown[channel].push_back(QByteArray(reinterpret_cast<const char*>(bin->data), static_cast<int>(bin->size)));
        delete copy;
    };
    auto post = [&](const QByteArray& payload) {
        auto* r = new CRawDataBin;
        r->SetData(payload.constData(), static_cast<DWORD>(payload.size()));
        s.Route(r, 0, 0);
    };
    auto offset = [&](double metres) {
        CCalibrationSettings c;
        s.config.GetCalibration(c);
        c.enableOffsetSounder = 1;
        c.offsetSounder = metres;
        s.config.SetCalibration(c);
    };

    // Hidden panes get nothing.
    post(EchoBlock('2', 1000, 0x0102));
    EXPECT_TRUE(shown[2].empty());

    visible[2] = visible[5] = true;
    const struct {
        double offset;
        quint32 depth;
        quint16 draft;
    } cases[] = {
        {0.0, 1000, 0x0102},     // no offset: unchanged
        {0.5, 1050, 50},         // 50 cm written into the draft and added to the depth
        {-0.25, 975, 0x0102},    // a negative offset is taken off the depth; the draft stays
        {-20.0, 0, 0x0102},      // never below 0 (no wrap to 4 294 965 296)
        {-0.004, 1000, 0x0102},  // less than a centimetre: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        offset(c.offset);
        shown[2].clear();
        post(EchoBlock('2', 1000, 0x0102));
        ASSERT_EQ(shown[2].size(), 1u);
        EXPECT_EQ(EchoDepth(shown[2][0]), c.depth);
        EXPECT_EQ(EchoDraft(shown[2][0]), c.draft);
    }
    // A block of 23 bytes gets the draft added to its depth but has no draft field.
    offset(0.5);
    shown[2].clear();
    post(EchoBlock('2', 1000, 0, 23));
    ASSERT_EQ(shown[2].size(), 1u);
    EXPECT_EQ(EchoDepth(shown[2][0]), 1050u);
    EXPECT_EQ(shown[2][0].size(), 23);

    // Sub-bottom blocks go to their pane untouched; high-frequency blocks to the (hidden) hi pane.
    shown[2].clear();
    post(EchoBlock('3', 1000, 7));
    post(EchoBlock('1', 1000, 7));
    ASSERT_EQ(shown[5].size(), 1u);
    EXPECT_EQ(EchoDepth(shown[5][0]), 1000u);
    EXPECT_TRUE(shown[1].empty());
    EXPECT_TRUE(shown[2].empty());

    // Echo blocks never join the recording file; while recording the logger writes them, with
    // the draft, into the BIN file beside it.
    s.StartRecording();
    ASSERT_EQ(s.threadBinary.Start(0), 0);
    s.threadBinary.PostSetLogging(true);
    s.threadBinary.PostSetFile(s.File());
    post(EchoBlock('2', 1000, 0));
    post(EchoBlock('S', 2000, 0));
    EXPECT_EQ(s.File()->GetRecordCount(), 0u);
    ASSERT_EQ(s.threadBinary.Stop(5000), 1);
    QFile bin(CRawDataFile::BinPathOf(s.File()->path));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    const QByteArray bytes = bin.readAll();
    const int record = static_cast<int>(CThreadBinary::kPrefixSize) + 60;
    ASSERT_EQ(bytes.size(), 2 * record);
    EXPECT_EQ(EchoDepth(bytes.mid(CThreadBinary::kPrefixSize, 60)), 1050u);
    EXPECT_EQ(EchoDraft(bytes.mid(CThreadBinary::kPrefixSize, 60)), 50u);
    EXPECT_EQ(EchoDepth(bytes.mid(record + CThreadBinary::kPrefixSize, 60)), 2000u) << "channel S: no draft";
}

TEST(Router, RtkTideUsesTheChosenGeoidModel)
{
    // The shipped EGM96 grid, looked up where the settings name it.
    const QString file = QStringLiteral("egm96_15.geo");
    ASSERT_FALSE(bvplatform::EnsureDataFile(QStringLiteral("Geoids/") + file).isEmpty()) << "the geoid grid is not staged";
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(GetGeoidsFolder() + file), 0);
    RouterRig s;
    CRtkSettings rtk;
    s.config.GetRtk(rtk);
    rtk.enableTides = 1;
    rtk.antennaHeight = 2.0;
    rtk.geoidModel = 1;
    rtk.geoidFile = file;
    s.config.SetRtk(rtk);
    CAdvancedSettings advanced;
    s.config.GetAdvanced(advanced);
    advanced.minGpsFixQuality = 0;
    s.config.SetAdvanced(advanced);
    const struct {
        double latitude, longitude;
    } places[] = {{51.9, 3.0}, {-33.9, 151.2}, {21.3, -157.9}};
    for (const auto& p : places) {
        auto* pos = new CRawDataPosition();
        pos->latitude = p.latitude;
        pos->longitude = p.longitude;
        pos->ellipsoidHeight = 45.0;
        s.Route(pos, 0x1 | 0x4);
        const double n = grid.GetHeight(p.longitude, p.latitude).value_or(NAN);
        ASSERT_GT(std::fabs(n), 1.0) << "a place where the separation shows";
        EXPECT_NEAR(s.mobiles.GetActiveData()->tide, 45.0 - n - 2.0, 1e-9) << p.latitude;
    }
    // Over the Indian Ocean low, where the separation lies between -88 and -89 m nearby: PROJ's
    // vgridshift gives N = -87.2741 at 74.40 E 14.10 N, so a height of -85.274 m with a 2 m antenna
    // is a tide of 0.000 bilinearly; the bicubic look-up of the router lies 6.5 cm beside it on
    // this steep slope of the geoid.
    {
        auto* pos = new CRawDataPosition();
        pos->latitude = 14.10;
        pos->longitude = 74.40;
        pos->ellipsoidHeight = -85.274;
        s.Route(pos, 0x1 | 0x4);
        EXPECT_NEAR(s.mobiles.GetActiveData()->tide, 0.0, 0.1);
    }
    // A model whose file names a folder is not looked for: no separation, so no tide either (the
    // height over the ellipsoid would pass for one); the log says why.
    bvtest::CLogCapture log;
    s.mobiles.GetActiveData()->tide = 7.5;
    rtk.geoidFile = QStringLiteral("../Geoids/") + file;
    s.config.SetRtk(rtk);
    for (int i = 0; i < 2; ++i) {
        auto* pos = new CRawDataPosition();
        pos->latitude = 51.9;
        pos->longitude = 3.0;
        pos->ellipsoidHeight = 45.0;
        s.Route(pos, 0x1 | 0x4);
        EXPECT_EQ(s.mobiles.GetActiveData()->tide, 7.5);
        EXPECT_EQ(s.mobiles.GetActiveData()->ellipsoidHeight, 45.0);
    }
    EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")),
              QStringList{QStringLiteral("[Survey] Cannot read the geoid grid [../Geoids/egm96_15.geo]; no tide is "
                                         "computed from RTK heights")});
}

// Where the grid of the chosen model gives no separation (beside a node without data, outside
// it) the tide is not computed, as for a fix without heights; the log says so once for each run
// of such fixes, and the next fix with a separation gives a tide again.
TEST(Router, RtkTideIsNotComputedWhereTheGeoidHasNoValue)
{
    // 21 x 21 nodes over 0 .. 20 E, 30 .. 50 N, every separation 30 m but the node at 10 E 40 N.
    QDir().mkpath(GetGeoidsFolder());
    {
        QFile f(GetGeoidsFolder() + QStringLiteral("gap.geo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data("GEOD");
        for (double h : {0.0, 30.0, 20.0, 50.0, 1.0, 1.0}) {
            char b[8];
            qToLittleEndian(h, b);
            data.append(b, 8);
        }
        for (int row = 0; row < 21; ++row)
            for (int col = 0; col < 21; ++col) {
                char b[4];
                qToLittleEndian(row == 10 && col == 10 ? -9999.0f : 30.0f, b);
                data.append(b, 4);
            }
        ASSERT_EQ(f.write(data), data.size());
    }
    RouterRig s;
    CRtkSettings rtk;
    s.config.GetRtk(rtk);
    rtk.enableTides = 1;
    rtk.antennaHeight = -2.0;
    rtk.geoidModel = 1;
    rtk.geoidFile = QStringLiteral("gap.geo");
    s.config.SetRtk(rtk);
    CAdvancedSettings advanced;
    s.config.GetAdvanced(advanced);
    advanced.minGpsFixQuality = 0;
    s.config.SetAdvanced(advanced);
    bvtest::CLogCapture log;
    const QString told =
        QStringLiteral("[Survey] The geoid grid [gap.geo] gives no separation at %1; no tide is computed from RTK "
                       "heights until it gives one");
    const struct Case {
        const char* name;
        double longitude, latitude, height;
        double tide;          // the live tide after the fix
        QStringList logged;   // the lines the fix adds to the log
    } cases[] = {
        {"a separation", 15.5, 45.5, 40.0, 40.0 - 30.0 - 2.0, {}},
        {"beside the node without data", 10.5, 40.5, 41.0, 8.0, {told.arg(QStringLiteral("40.500000, 10.500000"))}},
        {"its 4 x 4 neighbourhood holds it", 8.5, 38.5, 42.0, 8.0, {}},
        {"outside the grid", 25.0, 40.0, 43.0, 8.0, {}},
        {"a separation again", 5.25, 35.75, 44.0, 44.0 - 30.0 - 2.0, {}},
        {"no separation again", 10.0, 40.0, 45.0, 12.0, {told.arg(QStringLiteral("40.000000, 10.000000"))}},
        {"outside again", 0.0, 29.0, 46.0, 12.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        auto* pos = new CRawDataPosition();
        pos->latitude = c.latitude;
        pos->longitude = c.longitude;
        pos->ellipsoidHeight = c.height;
        s.Route(pos, 0x1 | 0x4);
        const CGlobalData* live = s.mobiles.GetActiveData();
        EXPECT_NEAR(live->tide, c.tide, 1e-9);
        EXPECT_EQ(live->ellipsoidHeight, c.height);
        EXPECT_EQ(live->latitude, c.latitude);
        EXPECT_EQ(live->longitude, c.longitude);
        EXPECT_EQ(log.Texts(0, QStringLiteral("General")), c.logged);
    }
}
