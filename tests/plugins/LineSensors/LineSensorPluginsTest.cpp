// The line sensor plug-ins as the host meets them: each staged Plugins/<name>.so loaded by a
// test host, fed its device's example lines through a socat pseudo-terminal, the records
// checked as they arrive (type, flags, values, device number, time and latency).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>
#include <memory>
#include <unistd.h>

#include "LinkPeers.h"
#include "StagedPluginHost.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataDredging.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// What a record must be: its type, flags and up to three values (trace: text).
struct Want {
    // Compared before any value, because ExpectValues picks its cast by the record's type and
    // reads this struct accordingly.
    WORD type;
    // Bits that tell which values the record carries: in motion records 1 is heave, 2 pitch and 4
    // roll, in depth records 1 is lo and 2 is hi. The comparison is exact, so one bit too many
    // fails the case as well.
    WORD flags;
    // The meaning depends on the type: heave, pitch, roll for motion; lo, hi for depth; northing,
    // easting, height for a position; hdop, vdop, pdop for DOP; quality, satellites, station for
    // GPS. Single-value records use only a.
    double a = 0, b = 0, c = 0;
    QByteArray text = {};
    // Set for records whose latency field must be 0 although the device is configured with 250 ms.
    bool noLatency = false;
    // Slots not listed here are expected to be 0, so a value that lands in the wrong slot fails
    // twice.
    std::vector<std::pair<int, double>> channels = {};   // dredging: slot and value
};
Want Tr(const char* text) { return {RAWDATA_TRACE, 0, 0, 0, 0, QByteArray(text)}; }
// The value is checked as the magnetic heading; the true heading of the same record has to stay 0.
Want Hd(double magnetic) { return {RAWDATA_HEADING, 2, magnetic}; }
// The order is heave, pitch, roll, whatever order the device line has. The HeaveSensor line
// carries roll before pitch, so its +0150 -0205 becomes pitch -2.05 and roll 1.50 here.
Want Mo(WORD flags, double heave, double pitch, double roll) { return {RAWDATA_MOTION, flags, heave, pitch, roll}; }
Want Dp(WORD flags, double lo, double hi) { return {RAWDATA_DEPTH, flags, lo, hi}; }
// A dredging record: its bits and its values by slot (V1 0, V2 1, V3 2, H1 4, H2 5, H3 6, R 12,
// P 13, draft 14, Y 15).
Want Dg(WORD flags, std::vector<std::pair<int, double>> channels, bool noLatency = false)
{
    // A flag bit cannot be worked out by shifting 1 by the slot: V1, V2, V3 are 0x1, 0x10, 0x100,
    // H1 is 0x2, P 0x4, R 0x40, draft 0x400 and Y 0x4000. V1, V2 and draft together give 0x411.
    return {RAWDATA_DREDGING, flags, 0, 0, 0, {}, noLatency, std::move(channels)};
}
// Motion from a dredging plug-in: no heave, and a latency field of 0.
Want MoN(WORD flags, double pitch, double roll) { return {RAWDATA_MOTION, flags, 0, pitch, roll, {}, true}; }
Want Sv(double v) { return {RAWDATA_SOUND, 0, v}; }
Want Td(double v, bool noLatency = false) { return {RAWDATA_TIDE, 0, v, 0, 0, {}, noLatency}; }
// One position line yields three records in a fixed order. Heights are in metres: the GGA line
// with 12.5,F expects 3.81, because 12.5 feet times 0.3048 is 3.81.
std::vector<Want> PosSet(double n, double e, double h, double quality)
{
    // Only the coordinates and the quality differ between the cases; DOP values of 1, 8 satellites
    // and station 1 are expected whichever protocol the line came in.
    return {{RAWDATA_POSITION, 6, n, e, h}, {RAWDATA_DOP, 7, 1, 1, 1}, {RAWDATA_GPS, 15, quality, 8, 1}};
}
// The left side is taken by value, so it can be extended and returned without touching the
// caller's list.
std::vector<Want> operator+(std::vector<Want> a, const std::vector<Want>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Lets an expectation start with a single trace. In Tr(...) + PosSet(...) + {...} this overload
// runs first and gives a vector, and the one above takes the rest.
std::vector<Want> operator+(const Want& a, const std::vector<Want>& b)
{
    return std::vector<Want>{a} + b;
}

// Ties the library's file name, without .so, to the name and type the plug-in reports about
// itself. The manager creates plug-ins by the reported name, so both are needed.
struct Plugin {
    const char* deliverable;
    const char* name;
    int type;
};
// The types are bit masks. CableArm and Ballastro, whose cases yield motion beside dredging, have
// 0x8004 where most dredging entries have 0x8000. A type need not cover all that is posted:
// TrimbleGrade has 0x8000 and its case still ends with a position.
const Plugin kLineSensorPlugins[] = {
    {"MotionInput", "Bathovista Generic Motion Sensor Plugin", 0x14},
    {"VelocityProbe", "Bathovista Generic Sound Velocity Probe Plugin", 0x1000},
    {"TideReceiver", "Bathovista Generic Tide Plugin", 0x8},
    {"TransducerValues", "NMEA0183 XDR Plugin for Bathovista", 0x6},
    {"TrimbleStation", "Trimble Total Station Plugin", 0x1},
    {"TrimbleTracker", "TrimbleTracker Total Station Plugin", 0x1},
    {"TideTelemetry", "TideTelemetry Tide Receiver Plugin for Bathovista", 0x8},
    {"OhmexTide", "Ohmex OhmexTide Tide Receiver Plugin", 0x8},
    {"SvProfiler", "SvProfiler Plugin for Bathovista", 0x1000},
    {"SbgMotion", "SbgMotion Plugin for Bathovista", 0x4},
    {"HeaveSensor", "TSS1 Plugin for Bathovista", 0x4},
    {"DredgeSensors", "Bathovista Generic Dredging plugin", 0x8000},
    {"TiltSensor", "Bathovista Generic Inclinometer plugin #1", 0x8000},
    {"HiggsBucket", "Higgs DredgeNav Excavator System Plugin", 0x8000},
    {"CableArm", "Cable Arm Positioning Plugin", 0x8004},
    {"TrimbleGrade", "Trimble TrimbleGrade Excavator System Plugin", 0x8000},
    {"Ballastro", "Kestrune Ballastro Plugin", 0x8004},
    {"DredgeMonitor", "DredgeMonitor Dreding Interface Plugin for Bathovista", 0x8000},
};

const char* LineSensorName(const QString& deliverable)
{
    for (const Plugin& p : kLineSensorPlugins)
        if (deliverable == QLatin1String(p.deliverable))
            return p.name;
    // A file name that is not in the table gives an empty name instead of a null pointer, so the
    // QString conversions in the callers stay valid.
    return "";
}

struct LineCase {
    const char* deliverable;
    // Goes unchanged into the device's advanced options; an empty string runs the plug-in on its
    // defaults. With channels=05, for example, TideTelemetry posts tides for A and C, while B is
    // only traced.
    const char* parameters;
    // Written to the link in one call, so the plug-in has to cut the lines itself. Lines that must
    // be ignored stand among the good ones: the XDR line ending in *00 gives no record at all, not
    // even a trace, while the same text without a checksum is decoded.
    QByteArray lines;
    // The complete output in order of arrival; one record more or less fails the case. HiggsBucket
    // shows the scaling: -250 divided by the scale of 100 is -2.5, and 65436 is read as signed 16
    // bits, which is -100, hence -1.0.
    std::vector<Want> records;
    // Checked only if filled. The last entry also serves as the mark that the start has been
    // traced completely, so it must be the last one written.
    std::vector<const char*> startTrace = {};   // settings entries of the start, in this order
};

// Built once, at the first call, and shared by the parameterised tests. The index of a case is the
// test parameter, so a new case also needs the range of the instantiation and the expected size of
// 20 to be raised.
const std::vector<LineCase>& LineCases()
{
    // Offsets count from 0. In $HPR,123.45,0.5 offsetY=5 and lengthY=6 cut out 123.45, and
    // offsetR=12 with lengthR=3 cuts out 0.5, which scaleR=-1 turns into a roll of -0.5. Pitch has
    // length 0 and no header, so its bit stays out of the flags.
    static const std::vector<LineCase> cases = {
        {"MotionInput", "headerY=$HPR;offsetY=5;lengthY=6;headerR=$HPR;offsetR=12;lengthR=3;scaleR=-1.000;",
         "$HPR,123.45,0.5\r\n$XYZ,123.45,0.5\r\n%HPR,1\r\n",
         {Tr("$HPR,123.45,0.5"), Hd(123.45), Mo(4, 0, 0, -0.5), Tr("$XYZ,123.45,0.5"), Tr("%HPR,1")},
         {"[MotionInput] Offset  (Y)  = 5", "[MotionInput] Offset  (R)  = 12", "[MotionInput] Length  (P)  = 0",
          "[MotionInput] Scale   (R)  = -1.0000", "[MotionInput] Header  (Y)  = [$HPR]",
          "[MotionInput] Header  (P)  = []", "[MotionInput] Plugin is running successfully."}},
        {"VelocityProbe", "offset=3;length=7;", "SV=1487.32\r\nSV=  n/a  \r\n",
         {Tr("SV=1487.32"), Sv(1487.32), Tr("SV=  n/a  ")}},
        // Not configured: traces only, no sound velocity of 0.
        {"VelocityProbe", "", "1487.32\r\n", {Tr("1487.32")}},
        {"TideReceiver", "header=T;offset=2;length=3;scale=0.01;", "T 123\r\nX 123\r\n%T 1\r\n",
         {Tr("T 123"), Td(1.23), Tr("X 123"), Tr("%T 1")}},
        {"TransducerValues", "",
         "$IIXDR,D,12.5,M,XDHI,D,40.1,M,XDLO*4F\r\nxx$YXXDR,A,1.5,D,PTCH,A,-0.7,D,ROLL\r\n$IIXDR,D,10,f,XDHI*00\r\n"
         "$IIXDR,D,10,f,XDHI\r\n",
         {Tr("$IIXDR,D,12.5,M,XDHI,D,40.1,M,XDLO*4F"), Dp(3, 40.1, 12.5), Tr("$YXXDR,A,1.5,D,PTCH,A,-0.7,D,ROLL"),
          Mo(6, 0, 1.5, -0.7), Tr("$IIXDR,D,10,f,XDHI"), Dp(2, 0, 3.048)},
         {"[NMEA0183-XDR] XDR field for hi freq: [XDHI].", "[NMEA0183-XDR] XDR field for lo freq: [XDLO].",
          "[NMEA0183-XDR] XDR field for pitch: [PTCH]", "[NMEA0183-XDR] XDR field for roll: [ROLL]."}},
        {"TrimbleStation", "",
         "$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,F,0,M,,\r\n$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0\r\n",
         Tr("$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,F,0,M,,") + PosSet(812.345, 456.789, 3.81, 1) +
             std::vector<Want>{Tr("$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0")}},
        {"TrimbleStation", "protocol=00;fix=04;", "PT1,STN,812.1,456.7,4.2\r\n",
         Tr("PT1,STN,812.1,456.7,4.2") + PosSet(812.1, 456.7, 4.2, 4)},
        {"TrimbleTracker", "", "39=4.200\r\n37=812.100\r\n38=456.700\r\n39=4.300\r\n",
         std::vector<Want>{Tr("39=4.200"), Tr("37=812.100"), Tr("38=456.700")} + PosSet(812.1, 456.7, 4.2, 5) +
             std::vector<Want>{Tr("39=4.300")}},
        {"TideTelemetry", "channels=05;", "A 1.234\r\nB 2.345\r\nC-0.125\r\nA1.23456789\r\n",
         {Tr("A 1.234"), Td(1.234, true), Tr("B 2.345"), Tr("C-0.125"), Td(-0.125, true), Tr("A1.23456789"),
          Td(1.2345, true)}},
        {"OhmexTide", "", "12.1 7.0 0.854\r\n12.1 7.0\r\n", {Tr("12.1 7.0 0.854"), Td(0.854), Tr("12.1 7.0")}},
        {"SvProfiler", "", "1487.32\r\nSVP ready\r\n", {Tr("1487.32"), Sv(1487.32), Tr("SVP ready")}},
        {"SbgMotion", "", "$SbgMotion,1234,1.25,-0.75,0.1,0.2,0.3\r\n$SbgMotion,1,2,3\r\n",
         {Tr("$SbgMotion,1234,1.25,-0.75,0.1,0.2,0.3"), Mo(6, 0, -0.75, 1.25), Tr("$SbgMotion,1,2,3")}},
        {"HeaveSensor", "", "  :00FFE7 -0012F+0150 -0205\r\n:00FFE7 -0012F+0150 -020\r\n",
         {Tr(":00FFE7 -0012F+0150 -0205"), Mo(7, -0.12, -2.05, 1.50), Tr(":00FFE7 -0012F+0150 -020")}},
        // Dredging and machine guidance: an empty field posts nothing for its value.
        {"DredgeSensors", "header=$DRG;fieldSeparator=1;fieldAngle1=2;fieldAngle2=3;fieldDraft=4;",
         "$DRG,12.5,-3.25,7\r\nX$DRG,1,2,3\r\n$DRG,,,8.5\r\n",
         {Tr("$DRG,12.5,-3.25,7"), Dg(0x411, {{0, 12.5}, {1, -3.25}, {14, 7.0}}), Tr("$DRG,,,8.5"), Dg(0x400, {{14, 8.5}})},
         {"[DredgeSensors] Plugin settings loaded: [HD: $DRG, A1: 2, A2: 3, A3: 0, AR: 0, AP: 0, DF: 4"}},
        {"TiltSensor", "sensor=02;offset=6;length=7;scale=1.000;", "INC1: +12.345 deg\r\nINC1\r\n",
         {Tr("INC1: +12.345 deg"), Dg(0x10, {{1, 12.345}}), Tr("INC1")}},
        {"HiggsBucket", "sensorBoom=01;sensorStick=02;sensorBucket=03;sensorCabine=04;sensorScale=100.000;",
         "H1,A1,01,D,-250,125\r\nH1,A1,05,9000\r\nh1,A1,02,X,150\r\nH1,A1,04,X,65436\r\n",
         {Dg(0x03, {{0, -2.5}, {4, 1.25}}, true), Dg(0x4000, {{15, 90.0}}, true), Dg(0x44, {{12, -1.0}, {13, 0.0}}, true)},
         {"[HiggsBucket] Node ID# (Boom)   = 01", "[HiggsBucket] Node ID# (Cabine) = 04",
          "[HiggsBucket] Node ID# (Rotary) = 05", "[HiggsBucket] Sensor Scale      = 100.00"}},
        {"CableArm", "", "$RAW,ERR,-0.25,33.0,0,0,0,0,0\r\n$RAW2,12.0,-4.5,0,0\r\n",
         {Tr("$RAW,ERR,-0.25,33.0,0,0,0,0,0"), MoN(2, -0.25, 0), Dg(0x1, {{0, 33.0}}, true), Tr("$RAW2,12.0,-4.5,0,0"),
          Dg(0x110, {{1, 12.0}, {2, -4.5}}, true)}},
        {"TrimbleGrade", "",
         "$GPHDT,123.4,T*00\r\n$GPHDT,123.4,T\r\nANG,x,y,1.5,-2.5,10,z,20,30,q\r\n$GPHDT,123.4x,T\r\n"
         "$PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,EHT12.345,M*60\r\n",
         {Dg(0x4000, {{15, 123.4}}, true), Dg(0x155, {{13, 1.5}, {12, -2.5}, {0, 10}, {1, 20}, {2, 30}}, true),
          {RAWDATA_POSITION, 6, 812345.678, 456789.012, 12.345, {}, true}}},
        {"Ballastro", "", "#Ba,1.0,T,2.0,F,3.0,t,0,0,4.0,T,5.0,T\r\n#Ba,1.0,T\r\n",
         {Tr("#Ba,1.0,T,2.0,F,3.0,t,0,0,4.0,T,5.0,T"), MoN(2, 1.0, 0), Dg(0x111, {{0, 3.0}, {1, 4.0}, {2, 5.0}}, true),
          Tr("#Ba,1.0,T")}},
        {"DredgeMonitor", "", "PITCHL,4.25\r\nROLLV,abc\r\nDRAFT,7.5*00\r\n",
         {Tr("PITCHL,4.25"), Dg(0x1, {{0, 4.25}}), Tr("ROLLV,abc")}},
    };
    return cases;
}

// The host and the loaded plug-ins are shared by the whole suite, while sink, window and link are
// new for each test. The parameter is an index into LineCases; the TEST_F-style tests below do not
// use it.
class LineSensorHost : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { s_manager = bvtest::StartStagedPluginHost(); }
    static void TearDownTestSuite() { bvtest::EndStagedPluginHost(s_plugins, s_manager); }
    void SetUp() override
    {
        // The sink has to exist before the window is registered, because it is the object that
        // receives the window's messages.
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    void TearDown() override
    {
        // Stopping comes first: a running plug-in could still read from the link or post to the
        // window that the next steps take away.
        if (m_plugin)
            m_plugin->StopPlugin();
        // -1 means that no peer is open. A test that closes the peer itself has to put -1 back, or
        // the same descriptor would be closed twice.
        if (m_peer >= 0)
            ::close(m_peer);
        m_pair.reset();
        UnregisterMessageWindow(m_window);
    }

    // Looks a plug-in up by its file name and keeps it in s_plugins, which outlives the single
    // test. The result is not owned by the caller.
    static CPlugin* Load(const QString& deliverable)
    {
        return bvtest::KeptPlugin(s_plugins, *s_manager, deliverable, QString::fromLatin1(LineSensorName(deliverable)));
    }

    // Builds the whole serial path: plug-in, pseudo-terminal pair, port mapping, device settings,
    // start. False means that some step failed, and TearDown then cleans up whatever had been set
    // up.
    bool StartOnPty(const QString& deliverable, const QString& parameters, int latency)
    {
        m_plugin = Load(deliverable);
        if (!m_plugin)
            return false;
        CDeviceConfig config;
        // Comes back as the word field of the records, which is how the test knows that they
        // belong to this device.
        config.id = 3;
        config.pluginName = QString::fromLatin1(LineSensorName(deliverable));
        config.latency = latency;
        config.advancedOptions = parameters;
        m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
        // The settings name a serial port by number only, so number 45 has to point at the
        // plug-in's end of the pair before the start.
        if (!m_pair->Start() || !bvplatform::MapSerialPort(45, m_pair->linkA))
            return false;
        m_peer = m_pair->OpenPeerEnd();
        // The watch must be armed before the plug-in starts; otherwise the purge could happen
        // unnoticed and the wait further down would run out.
        if (m_peer < 0 || !m_pair->ArmPurgeWatch(m_peer))
            return false;
        // 0 selects the serial link; the network tests below set 1.
        config.connection = 0;
        config.serialPort = 45;
        config.serialSpeed = 9600;
        m_plugin->PutConfig(&config);
        m_plugin->PutParent(m_window);
        if (m_plugin->StartPlugin() != 0)
            return false;
        // Lines written before this purge would be thrown away with the old input, so the test may
        // send only after it.
        if (!m_pair->WaitPurged())   // the serial link purges once it is open
            return false;
        int status = 0;
        m_plugin->GetStatus(&status);
        // A status of 1 means running. A start that returned 0 does not prove this by itself, so
        // it is asked for separately.
        return m_peer >= 0 && status == 1;
    }

    // Sends one more line after the probes and waits until its trace and the record that
    // follows it are here: probes that were still on their way have come by then.
    bool LastProbeThrough(int port, const QByteArray& line)
    {
        if (!bvtest::SendDatagram(port, line + "\r\n"))
            return false;
        return bvtest::PumpUntil([&] {
            const auto& r = m_sink->records;
            // Two records are needed because a decoded line gives its trace first and its value
            // after it. Only when the newest record is a value and the one before it a trace has
            // the pair arrived completely.
            if (r.size() < 2 || r.back()->type == RAWDATA_TRACE || r[r.size() - 2]->type != RAWDATA_TRACE)
                return false;
            // The type was checked just above, so the cast holds. The text is searched, not
            // compared, and must therefore differ from those of the probes sent earlier.
            return QByteArray(static_cast<const CRawDataTrace*>(r[r.size() - 2].record.get())->text).contains(line);
        }, 10000);
    }

    static CPluginManager* s_manager;
    // Filled by Load and handed to EndStagedPluginHost together with the manager when the suite
    // ends.
    static std::map<QString, CPlugin*> s_plugins;
    CPlugin* m_plugin = nullptr;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    int m_peer = -1;
};
CPluginManager* LineSensorHost::s_manager = nullptr;
std::map<QString, CPlugin*> LineSensorHost::s_plugins;

// Compares the values only; flags, device number, latency and time are the caller's part. The
// caller must already have asserted that both types are equal, since the casts rely on it.
void ExpectValues(const CRawData* r, const Want& w)
{
    switch (r->type) {
    case RAWDATA_DREDGING: {
        // Starts with zeros and takes only the expected slots, so the loop below also proves that
        // the other channels were left at 0.
        double expected[CRawDataDredging::CHANNELS] = {};
        // The slot is used as an index without a range check; the tables have to keep it below
        // CHANNELS.
        for (const auto& [slot, value] : w.channels)
            expected[slot] = value;
        for (int i = 0; i < CRawDataDredging::CHANNELS; ++i)
            EXPECT_NEAR(static_cast<const CRawDataDredging*>(r)->channels[i], expected[i], 1e-9) << "slot " << i;
        break;
    }
    case RAWDATA_TRACE:
        // Compared in full and without line ends, so the expected text must not contain the CR LF
        // that was sent.
        EXPECT_EQ(QByteArray(static_cast<const CRawDataTrace*>(r)->text), w.text);
        break;
    case RAWDATA_HEADING:
        EXPECT_NEAR(static_cast<const CRawDataHeading*>(r)->magneticHeading, w.a, 1e-9);
        EXPECT_EQ(static_cast<const CRawDataHeading*>(r)->trueHeading, 0.0);
        break;
    case RAWDATA_MOTION: {
        const auto* m = static_cast<const CRawDataMotion*>(r);
        EXPECT_NEAR(m->heave, w.a, 1e-9);
        EXPECT_NEAR(m->pitch, w.b, 1e-9);
        EXPECT_NEAR(m->roll, w.c, 1e-9);
        break;
    }
    case RAWDATA_DEPTH:
        EXPECT_NEAR(static_cast<const CRawDataDepth*>(r)->depthLo, w.a, 1e-9);
        EXPECT_NEAR(static_cast<const CRawDataDepth*>(r)->depthHi, w.b, 1e-9);
        break;
    case RAWDATA_SOUND:
        EXPECT_NEAR(static_cast<const CRawDataSound*>(r)->soundVelocity, w.a, 1e-9);
        break;
    case RAWDATA_TIDE:
        EXPECT_NEAR(static_cast<const CRawDataTide*>(r)->tide, w.a, 1e-9);
        break;
    case RAWDATA_POSITION: {
        const auto* p = static_cast<const CRawDataPosition*>(r);
        EXPECT_NEAR(p->northing, w.a, 1e-9);
        EXPECT_NEAR(p->easting, w.b, 1e-9);
        EXPECT_NEAR(p->ellipsoidHeight, w.c, 1e-9);
        // These lines give grid coordinates, so the geographic ones must stay exactly 0.
        EXPECT_EQ(p->latitude, 0.0);
        EXPECT_EQ(p->longitude, 0.0);
        break;
    }
    case RAWDATA_DOP: {
        const auto* d = static_cast<const CRawDataDop*>(r);
        EXPECT_EQ(d->hdop, w.a);
        EXPECT_EQ(d->vdop, w.b);
        EXPECT_EQ(d->pdop, w.c);
        break;
    }
    case RAWDATA_GPS: {
        const auto* g = static_cast<const CRawDataGps*>(r);
        // Want holds doubles, the record holds words; the expected value is converted so that
        // whole numbers are compared.
        EXPECT_EQ(g->fixQuality, static_cast<WORD>(w.a));
        EXPECT_EQ(g->satellites, static_cast<WORD>(w.b));
        EXPECT_EQ(g->stationId, static_cast<WORD>(w.c));
        EXPECT_EQ(g->correctionAge, 1);
        break;
    }
    default:
        // A record type without a branch here fails the test instead of passing with its values
        // unchecked.
        ADD_FAILURE() << "unexpected record type " << r->type;
    }
}

} // namespace

TEST_P(LineSensorHost, ExampleLinesThroughAPseudoTerminal)
{
    BV_REQUIRE_PEER("socat");
    const LineCase& c = LineCases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(std::string(c.deliverable) + " " + c.parameters);
    ASSERT_TRUE(StartOnPty(QString::fromLatin1(c.deliverable), QString::fromLatin1(c.parameters), 250));
    // Cases without start entries skip this, since the check costs a wait for the log.
    if (!c.startTrace.empty()) {
        // The worker writes the start's entries on its own time (slowly under memcheck).
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), QString::fromLatin1(c.startTrace.back())) >= 0;
        }, 10000));
        // Read again after the wait, so that the search below works on one fixed list of lines.
        const QStringList lines = bvtest::TraceLines(QStringLiteral("General"));
        int at = bvtest::FindTrace(lines, QStringLiteral("Plugin started."));
        // The log may still hold earlier starts from this suite. The loop moves on to the last
        // "Plugin started." so that old entries cannot satisfy the check.
        while (at >= 0 && bvtest::FindTrace(lines, QStringLiteral("Plugin started."), at + 1) >= 0)
            at = bvtest::FindTrace(lines, QStringLiteral("Plugin started."), at + 1);   // this start
        for (const char* entry : c.startTrace) {
            // Searching on from the previous hit is what enforces the order: an entry that occurs
            // only earlier is not found.
            const int next = bvtest::FindTrace(lines, QString::fromLatin1(entry), at);
            EXPECT_GT(next, at) << entry;
            // A missing entry must not move the position back, so the entries after it are still
            // searched from the last good place.
            at = std::max(at, next);
        }
    }
    // Taken before the write, which makes it a lower bound for the time of reception.
    const double sent = GetTimeSeconds();
    ASSERT_TRUE(bvtest::WriteAll(m_peer, c.lines));
    // Not an ASSERT, so that after a timeout the size check below still reports how many records
    // really came.
    EXPECT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= c.records.size(); }, 10000));
    bvtest::PumpFor(400); // nothing more within 400 ms: the lines give these records only
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same
    // position.
    ASSERT_EQ(m_sink->records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const CRawData* r = m_sink->records[i].record.get();
        const Want& w = c.records[i];
        ASSERT_EQ(r->type, w.type);
        EXPECT_EQ(r->flags, w.flags);
        EXPECT_EQ(r->word, 3u);
        // The 250 ms of the settings appear as 0.25 s. Records with noLatency carry 0 in this
        // field, yet their time is held to the same bounds with 0.25 added.
        EXPECT_NEAR(r->latency, w.noLatency ? 0.0 : 0.25, 1e-9);
        // Stamped when received, plus the latency.
        EXPECT_GE(r->time, sent + 0.25 - 0.05);
        EXPECT_LE(r->time, GetTimeSeconds() + 0.25);
        ExpectValues(r, w);
    }
}

// The range is half open, so it gives the indices 0 to 19. The index is part of the test name
// because plug-ins such as VelocityProbe have two cases and names must be unique.
INSTANTIATE_TEST_SUITE_P(Plugins, LineSensorHost, ::testing::Range(0, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(LineCases()[static_cast<std::size_t>(info.param)].deliverable) + "_" +
                                    std::to_string(info.param);
                         });

// Several lines in one datagram are several measurements, each cut on its own.
TEST_F(LineSensorHost, LinesOfOneDatagramAreDecodedOneByOne)
{
    m_plugin = Load(QStringLiteral("HeaveSensor"));
    ASSERT_TRUE(m_plugin);
    CDeviceConfig config;
    config.id = 3;
    config.pluginName = QString::fromLatin1(LineSensorName(QStringLiteral("HeaveSensor")));
    config.connection = 1;
    // With connection 1 this chooses the transport: 1 is UDP, 0 is TCP.
    config.socketType = 1;
    config.socketPortLocal = bvtest::UnusedUdpPort();
    m_plugin->PutConfig(&config);
    m_plugin->PutParent(m_window);
    ASSERT_EQ(m_plugin->StartPlugin(), 0);
    // Datagrams sent before the port is bound are lost: probe until one comes through.
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [&](int k) {
            return bvtest::SendDatagram(config.socketPortLocal,
                                        QByteArray(":00FFE7 ") + QByteArray::number(1000 + k) + "F+0150 -0205\r\n");
        },
        [&](int) { return !m_sink->records.empty(); }));
    ASSERT_TRUE(LastProbeThrough(config.socketPortLocal, ":00FFE7  0777F+0150 -0205"));
    // Only now are the probes surely through; clearing earlier would let a late one count among
    // the four records.
    m_sink->records.clear();
    // The second line has no line end: the end of the datagram has to close it too.
    ASSERT_TRUE(bvtest::SendDatagram(config.socketPortLocal, ":00FFE7 -0012F+0150 -0205\r\n:00FFE7  0100F-0010  0020"));
    EXPECT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 4; }, 10000));
    bvtest::PumpFor(300); // no fifth record within 300 ms: the two lines give these four
    ASSERT_EQ(m_sink->records.size(), 4u);
    // Records 0 and 2 are the traces of the two lines, 1 and 3 the motions.
    const auto* first = static_cast<const CRawDataMotion*>(m_sink->records[1].record.get());
    const auto* second = static_cast<const CRawDataMotion*>(m_sink->records[3].record.get());
    ASSERT_EQ(first->type, RAWDATA_MOTION);
    ASSERT_EQ(second->type, RAWDATA_MOTION);
    // The fields are hundredths: -0012 is -0.12, 0100 is 1.0, -0010 is a roll of -0.1 and 0020 a
    // pitch of 0.2.
    EXPECT_NEAR(first->heave, -0.12, 1e-9);
    EXPECT_NEAR(second->heave, 1.0, 1e-9);
    EXPECT_NEAR(second->roll, -0.1, 1e-9);
    EXPECT_NEAR(second->pitch, 0.2, 1e-9);
}

// The dredging plug-ins read the same lines from a TCP server and from UDP datagrams.
TEST_F(LineSensorHost, DredgingLinesOverTcpAndUdp)
{
    // TCP: the plug-in connects to the device's server.
    m_plugin = Load(QStringLiteral("CableArm"));
    ASSERT_TRUE(m_plugin);
    CDeviceConfig config;
    config.id = 3;
    config.pluginName = QString::fromLatin1(LineSensorName(QStringLiteral("CableArm")));
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    // For TCP the field named as the local port holds the port of the server to connect to, so the
    // server must be listening before the plug-in starts.
    config.socketPortLocal = server.Port();
    m_plugin->PutConfig(&config);
    m_plugin->PutParent(m_window);
    ASSERT_EQ(m_plugin->StartPlugin(), 0);
    m_peer = server.Accept(10000);
    ASSERT_GE(m_peer, 0);
    // Two lines with a trace and a value record each make four. In the second only the first field
    // is filled, and it is the roll.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "$RAW2,12.0,-4.5,0,0\r\n$RAW,1.5,,,0,0,0,0,0\r\n"));
    EXPECT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 4; }, 10000));
    bvtest::PumpFor(300); // no fifth record within 300 ms: the empty fields post nothing
    ASSERT_EQ(m_sink->records.size(), 4u);
    ASSERT_EQ(m_sink->records[1].record->type, RAWDATA_DREDGING);
    EXPECT_EQ(m_sink->records[1].record->flags, 0x110);
    EXPECT_EQ(static_cast<const CRawDataDredging*>(m_sink->records[1].record.get())->channels[2], -4.5);
    ASSERT_EQ(m_sink->records[3].record->type, RAWDATA_MOTION);   // roll only: the empty fields post nothing
    EXPECT_EQ(m_sink->records[3].record->flags, 4);
    // The first plug-in is stopped here because m_plugin is about to point to another one, and
    // TearDown stops only the one it finds there.
    m_plugin->StopPlugin();
    ::close(m_peer);
    m_peer = -1;
    m_sink->records.clear();

    // UDP: datagrams sent before the port is bound are lost, so probe until one comes through.
    m_plugin = Load(QStringLiteral("DredgeMonitor"));
    ASSERT_TRUE(m_plugin);
    config.pluginName = QString::fromLatin1(LineSensorName(QStringLiteral("DredgeMonitor")));
    config.socketType = 1;
    config.socketPortLocal = bvtest::UnusedUdpPort();
    m_plugin->PutConfig(&config);
    m_plugin->PutParent(m_window);
    ASSERT_EQ(m_plugin->StartPlugin(), 0);
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [&](int k) { return bvtest::SendDatagram(config.socketPortLocal, "DRAFT," + QByteArray::number(k) + "\r\n"); },
        [&](int) { return !m_sink->records.empty(); }));
    ASSERT_TRUE(LastProbeThrough(config.socketPortLocal, "DRAFT,777"));
    m_sink->records.clear();
    // One sensor value per line, so the datagram gives two dredging records, each after its own
    // trace, and not one record with both bits.
    ASSERT_TRUE(bvtest::SendDatagram(config.socketPortLocal, "PITCHV,-1.25\r\nROLLV,0.5\r\n"));
    EXPECT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 4; }, 10000));
    bvtest::PumpFor(300); // no fifth record within 300 ms: the two lines give these four
    ASSERT_EQ(m_sink->records.size(), 4u);
    const auto* pitch = static_cast<const CRawDataDredging*>(m_sink->records[1].record.get());
    const auto* roll = static_cast<const CRawDataDredging*>(m_sink->records[3].record.get());
    ASSERT_EQ(pitch->type, RAWDATA_DREDGING);
    ASSERT_EQ(roll->type, RAWDATA_DREDGING);
    // P has bit 0x4 and slot 13, R has bit 0x40 and slot 12.
    EXPECT_EQ(pitch->flags, 0x4);
    EXPECT_EQ(pitch->channels[13], -1.25);
    EXPECT_EQ(roll->flags, 0x40);
    EXPECT_EQ(roll->channels[12], 0.5);
}

TEST(LineSensorPlugins, EveryPluginHasItsNameTypeAndACase)
{
    // Must come before the manager is used, so that it finds the staged plug-ins. This test runs
    // outside the fixture and prepares its own manager.
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    CPluginManager manager;
    // Guards the fixed range of the instantiation: a case added without raising both numbers would
    // otherwise never run.
    EXPECT_EQ(LineCases().size(), 20u);
    for (const Plugin& p : kLineSensorPlugins) {
        SCOPED_TRACE(p.deliverable);
        std::unique_ptr<CPlugin> plugin(manager.CreatePlugin(QString::fromLatin1(p.name)));
        ASSERT_TRUE(plugin);
        QString name, description;
        plugin->GetName(&name);
        EXPECT_EQ(name, QString::fromLatin1(p.name));
        int type = 0;
        plugin->GetType(&type);
        EXPECT_EQ(type, p.type);
        // Every entry of the table needs at least one line case. The names are compared as
        // strings, since == on two char pointers would compare addresses.
        bool covered = false;
        for (const LineCase& c : LineCases())
            covered = covered || QLatin1String(c.deliverable) == QLatin1String(p.deliverable);
        EXPECT_TRUE(covered);
    }
}
