// The controlled sounders as the host meets them: each staged plug-in started on a socat
// pseudo-terminal whose other end is a fake sounder (a thread answering the commands it reads),
// the control panel found by its caption and driven with QTest, the bytes that reach the sounder
// checked one by one, the records of its depth lines checked as they arrive.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "StagedPluginHost.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/DeviceConfig.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/GuiSupport.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// A sounder at the far end of the pseudo-terminal: it cuts what it reads into commands (by the
// splitter) and writes the answer the responder gives for each.
class CFakeSounder {
public:
    using Splitter = std::function<std::size_t(const std::string&)>;   // length of the first command, 0 when incomplete
    using Responder = std::function<std::string(const std::string&)>;

    CFakeSounder(int fd, Splitter split, Responder respond)
        : m_fd(fd), m_split(std::move(split)), m_respond(std::move(respond)), m_thread([this] { Run(); })
    {
    }
    ~CFakeSounder()
    {
        m_stop = true;
        m_thread.join();
    }
    std::vector<std::string> Commands() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    void ClearCommands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.clear();
    }

private:
    void Run()
    {
        std::string pending;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t length; (length = m_split(pending)) > 0;) {
                const std::string command = pending.substr(0, length);
                pending.erase(0, length);
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_commands.push_back(command);
                }
                const std::string answer = m_respond(command);
                if (!answer.empty())
                    bvtest::WriteAll(m_fd, QByteArray::fromStdString(answer));
            }
        }
    }

    int m_fd;
    Splitter m_split;
    Responder m_respond;
    mutable std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class ControlledSounders : public ::testing::Test {
protected:
    // The host writes the trace: the plug-ins say in it when their link is open and their
    // start-up dialogue is over.
    static void SetUpTestSuite() { s_manager = bvtest::StartStagedPluginHost(); }
    static void TearDownTestSuite() { bvtest::EndStagedPluginHost(s_plugins, s_manager); }
    void SetUp() override
    {
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    void TearDown() override
    {
        if (m_plugin)
            m_plugin->StopPlugin();
        m_fake.reset();
        if (m_peer >= 0)
            ::close(m_peer);
        m_pair.reset();
        UnregisterMessageWindow(m_window);
    }

    static CPlugin* Load(const QString& name)
    {
        return bvtest::KeptPlugin(s_plugins, *s_manager, name, name);
    }

    // Starts the plug-in on a pseudo-terminal whose far end the fake sounder serves.
    bool StartOn(const QString& name, const QString& parameters, CFakeSounder::Splitter split,
                 CFakeSounder::Responder respond)
    {
        m_plugin = Load(name);
        if (!m_plugin)
            return false;
        m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
        if (!m_pair->Start() || !bvplatform::MapSerialPort(45, m_pair->linkA))
            return false;
        m_peer = m_pair->OpenPeerEnd();
        if (m_peer < 0)
            return false;
        m_fake = std::make_unique<CFakeSounder>(m_peer, std::move(split), std::move(respond));
        bvtrace::ClearTraceFile(QStringLiteral("General"));
        CDeviceConfig config;
        config.id = 5;
        config.pluginName = name;
        config.advancedOptions = parameters;
        config.connection = 0;
        config.serialPort = 45;
        config.serialSpeed = 9600;
        m_plugin->PutConfig(&config);
        m_plugin->PutParent(m_window);
        return m_plugin->StartPlugin() == 0;
    }

    static QDialog* Panel(const QString& caption)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == caption && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    template <class T> static T* Child(QWidget* panel, int id)
    {
        T* child = panel->findChild<T*>(QString::number(id));
        EXPECT_NE(child, nullptr) << id;
        return child;
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void ClickArrow(QWidget* panel, int id, bool up)
    {
        QWidget* arrows = Child<QWidget>(panel, id);
        QTest::mouseClick(arrows->findChild<QToolButton*>(up ? "up" : "down"), Qt::LeftButton);
    }
    // Waits until the plug-in has said it runs (its link open and purged, its start-up dialogue
    // over), then until the panel values it posted before saying so have been delivered.
    static bool Running()
    {
        if (!bvtest::PumpUntil([] {
                return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                         QStringLiteral("Plugin is running successfully")) >= 0;
            }, 20000))
            return false;
        bool delivered = false;
        QMetaObject::invokeMethod(qApp, [&] { delivered = true; }, Qt::QueuedConnection);
        return bvtest::PumpUntil([&] { return delivered; }, 10000);
    }
    // The CEE dialogue has asked for the stored settings after its detection, which a slow
    // machine may have sent more than once (each attempt waits two seconds for the answer).
    bool SettingsRequested() const
    {
        const std::vector<std::string> sent = m_fake->Commands();
        if (sent.empty() || sent.back() != "*G1234567")
            return false;
        return std::all_of(sent.begin(), sent.end() - 1, [](const std::string& c) { return c == "*n1234567"; });
    }

    // Waits until the fake sounder has read the commands, then a little longer for any that
    // should not come.
    std::vector<std::string> CommandsAfter(std::size_t count, unsigned quietMs = 600)
    {
        EXPECT_TRUE(bvtest::PumpUntil([&] { return m_fake->Commands().size() >= count; }, 10000)) << [&] {
            std::string came = "fewer than " + std::to_string(count) + " commands came:";
            for (const std::string& c : m_fake->Commands())
                came += " [" + c + "]";
            return came;
        }();
        bvtest::PumpFor(quietMs); // no further command within quietMs: none beyond those checked
        return m_fake->Commands();
    }
    // Answers the next message box with the button.
    static void AnswerMessageBox(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(50, [button] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->button(button)->click();
        });
    }

    static CPluginManager* s_manager;
    static std::map<QString, CPlugin*> s_plugins;
    CPlugin* m_plugin = nullptr;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    std::unique_ptr<CFakeSounder> m_fake;
    int m_peer = -1;
};
CPluginManager* ControlledSounders::s_manager = nullptr;
std::map<QString, CPlugin*> ControlledSounders::s_plugins;

// ---- Airmar ---------------------------------------------------------------------------------

const QString kAirmarName = QStringLiteral("AirmarSounder Plugin for Bathovista");
const QString kAirmarCaption = QStringLiteral("AirMar AirmarSounder Control");

std::size_t SplitCrLf(const std::string& s)
{
    const std::size_t end = s.find("\r\n");
    return end == std::string::npos ? 0 : end + 2;
}

// A dual-frequency sounder; the master on Medium range, the slave on Auto.
std::string AirmarAnswer(const std::string& command)
{
    static const std::map<std::string, std::string> answers = {
        {"$PAMTC,QPS\r\n", "$PAMTR,QPS,2*4F\r\n"},
        {"$PAMTC,OPTION,Q,SOSTW,M\r\n", "$PAMTR,OPTION,SOSTW,15000\r\n"},
        {"$PAMTC,OPTION,Q,RANGE,M\r\n", "$PAMTR,OPTION,RANGE,MANUAL,1\r\n"},
        {"$PAMTC,OPTION,Q,DBLANK,M\r\n", "$PAMTR,OPTION,DBLANK,3\r\n"},
        {"$PAMTC,OPTION,Q,PINGSPS,M\r\n", "$PAMTR,OPTION,PINGSPS,5,5,4,3\r\n"},
        {"$PAMTC,OPTION,Q,PULSESPP,M\r\n", "$PAMTR,OPTION,PULSESPP,5,20,40,60\r\n"},
        {"$PAMTC,OPTION,Q,SOSTW,S\r\n", "$PAMTR,OPTION,SOSTW,15000\r\n"},
        {"$PAMTC,OPTION,Q,RANGE,S\r\n", "$PAMTR,OPTION,RANGE,AUTO\r\n"},
        {"$PAMTC,OPTION,Q,DBLANK,S\r\n", "$PAMTR,OPTION,DBLANK,3\r\n"},
        {"$PAMTC,OPTION,Q,PINGSPS,S\r\n", "$PAMTR,OPTION,PINGSPS,5,5,4,3\r\n"},
        {"$PAMTC,OPTION,Q,PULSESPP,S\r\n", "$PAMTR,OPTION,PULSESPP,6,12,18,24\r\n"},
    };
    auto it = answers.find(command);
    return it == answers.end() ? std::string() : it->second;
}

TEST_F(ControlledSounders, AirmarPanelShowsTheSounderAndAppliesOnlyTheChangedKey)
{
    ASSERT_TRUE(StartOn(kAirmarName, QStringLiteral("units=9001;"), SplitCrLf, AirmarAnswer));
    QDialog* panel = nullptr;
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        panel = Panel(kAirmarCaption);
        return panel && !Child<QLineEdit>(panel, 1013)->text().isEmpty();
    }, 10000));
    ASSERT_TRUE(Running());   // the values of every key are in the panel
    EXPECT_EQ(m_fake->Commands().size(), 11u);   // detection and ten queries
    EXPECT_EQ(Child<QComboBox>(panel, 1000)->currentText(), "Medium");
    EXPECT_EQ(Child<QComboBox>(panel, 1001)->currentText(), "Auto");
    EXPECT_EQ(Child<QLineEdit>(panel, 1004)->text(), "1500");
    EXPECT_EQ(Child<QLineEdit>(panel, 1010)->text(), "0.3");
    EXPECT_EQ(Child<QLineEdit>(panel, 1012)->text(), "20");   // Medium: the second pulse value
    EXPECT_EQ(Child<QComboBox>(panel, 1008)->currentText(), "5");
    EXPECT_EQ(Child<QLineEdit>(panel, 1013)->text(), "N/A");   // the slave on Auto
    EXPECT_TRUE(Child<QComboBox>(panel, 1001)->isEnabled());   // dual: the slave column is open
    EXPECT_FALSE(Child<QComboBox>(panel, 1009)->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(panel, 1013)->isEnabled());
    EXPECT_EQ(Child<QLabel>(panel, 1021)->text(), "Sound Velocity (m/s):");
    bvtest::SaveScreen(panel, QStringLiteral("airmar_panel_metres"));

    // Only the master's Medium pings change: exactly one command goes out.
    m_fake->ClearCommands();
    QComboBox* pings = Child<QComboBox>(panel, 1008);
    pings->setCurrentIndex(pings->findData(8));
    QTest::mouseClick(Child<QPushButton>(panel, 1), Qt::LeftButton);
    EXPECT_EQ(CommandsAfter(1), std::vector<std::string>{"$PAMTC,OPTION,SET,PINGSPS,5,8,4,3,M\r\n"});

    // Long range allows at most 4 pings (its 4 stays); the velocity typed in m/s goes in tenths.
    m_fake->ClearCommands();
    QComboBox* range = Child<QComboBox>(panel, 1000);
    range->setCurrentIndex(range->findData(2));
    EXPECT_EQ(Child<QLineEdit>(panel, 1012)->text(), "40");
    pings->setCurrentIndex(pings->findData(6));
    Type(Child<QLineEdit>(panel, 1004), QStringLiteral("1490"));
    ClickArrow(panel, 1018, true);   // pulse cycles 40 -> 41
    QTest::mouseClick(Child<QPushButton>(panel, 1), Qt::LeftButton);
    EXPECT_EQ(CommandsAfter(3), (std::vector<std::string>{"$PAMTC,OPTION,SET,RANGE,2,M\r\n",
                                                          "$PAMTC,OPTION,SET,SOSTW,14900,M\r\n",
                                                          "$PAMTC,OPTION,SET,PULSESPP,5,20,41,60,M\r\n"}))
        << "range key 3, velocity key 7, pulses key 21";
}

TEST_F(ControlledSounders, AirmarPanelInFeetAndItsDefaults)
{
    ASSERT_TRUE(StartOn(kAirmarName, QStringLiteral("units=9002;"), SplitCrLf, AirmarAnswer));
    QDialog* panel = nullptr;
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        panel = Panel(kAirmarCaption);
        return panel && !Child<QLineEdit>(panel, 1013)->text().isEmpty();
    }, 10000));
    ASSERT_TRUE(Running());   // the values of every key are in the panel
    EXPECT_EQ(Child<QLabel>(panel, 1021)->text(), "Sound Velocity (ft/s):");
    EXPECT_EQ(Child<QLabel>(panel, 1023)->text(), "Blanking (ft):");
    EXPECT_EQ(Child<QLineEdit>(panel, 1005)->text(), "4921");   // 1500 m/s
    EXPECT_EQ(Child<QLineEdit>(panel, 1011)->text(), "1.0");    // 0.3 m
    bvtest::SaveScreen(panel, QStringLiteral("airmar_panel_feet"));

    // Defaults: the factory values; 4921 ft/s lists back as 14999, 1.0 ft as 3 (unchanged).
    m_fake->ClearCommands();
    AnswerMessageBox(QMessageBox::No);
    QTest::mouseClick(Child<QPushButton>(panel, 2), Qt::LeftButton);
    EXPECT_TRUE(CommandsAfter(0, 300).empty());
    AnswerMessageBox(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(panel, 2), Qt::LeftButton);
    const std::vector<std::string> got = CommandsAfter(3);
    EXPECT_NE(std::find(got.begin(), got.end(), "$PAMTC,OPTION,SET,SOSTW,14999,M\r\n"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "$PAMTC,OPTION,SET,SOSTW,14999,S\r\n"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "$PAMTC,OPTION,SET,RANGE,4,M\r\n"), got.end());
    for (const std::string& c : got)
        EXPECT_EQ(c.find("DBLANK"), std::string::npos) << c;
    EXPECT_EQ(Child<QLineEdit>(panel, 1012)->text(), "N/A");
    EXPECT_FALSE(Child<QComboBox>(panel, 1008)->isEnabled());

    // Closing the panel minimises it; the stop takes it away.
    panel->close();
    EXPECT_TRUE(panel->isMinimized());
    EXPECT_EQ(m_plugin->StopPlugin(), 0);
    m_plugin = nullptr;
    EXPECT_EQ(Panel(kAirmarCaption), nullptr);
}

TEST_F(ControlledSounders, AirmarDepthSentencesArriveAfterTheDialogue)
{
    ASSERT_TRUE(StartOn(kAirmarName, QString(), SplitCrLf, AirmarAnswer));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_fake->Commands().size() >= 11; }, 10000));
    ASSERT_TRUE(Running());
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "xx$SDDPT,14.39,0.00*68\r\nno dollar 5%\r\n"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 4; }, 10000));
    bvtest::PumpFor(300); // no fifth record within 300 ms: the two lines give these four
    // The line as received, then what the sentence parser makes of the part from the '$' on
    // (its depth and its own trace of the sentence), then the line without a sentence.
    auto text = [&](std::size_t i) {
        return QByteArray(static_cast<const CRawDataTrace*>(m_sink->records[i].record.get())->text);
    };
    ASSERT_EQ(m_sink->records.size(), 4u);
    ASSERT_EQ(m_sink->records[0]->type, RAWDATA_TRACE);
    EXPECT_EQ(text(0), "xx$SDDPT,14.39,0.00*68");
    ASSERT_EQ(m_sink->records[1]->type, RAWDATA_DEPTH);
    EXPECT_EQ(m_sink->records[1]->word, 5u);
    EXPECT_NEAR(static_cast<const CRawDataDepth*>(m_sink->records[1].record.get())->depthHi, 14.39, 1e-9);
    ASSERT_EQ(m_sink->records[2]->type, RAWDATA_TRACE);
    EXPECT_EQ(text(2), "$SDDPT,14.39,0.00*68");
    ASSERT_EQ(m_sink->records[3]->type, RAWDATA_TRACE);
    EXPECT_EQ(text(3), "no dollar 5%");
}

// ---- Airmar echo lines ----------------------------------------------------------------------

TEST_F(ControlledSounders, AirmarEchoLineGivesADepthAndAnEchoBlock)
{
    ASSERT_TRUE(StartOn(QStringLiteral("Airmar AirmarSounder Plugin - Lo Frequency Channel"), QString(),
                        [](const std::string&) { return std::size_t(0); }, [](const std::string&) { return std::string(); }));
    ASSERT_TRUE(Running());
    QByteArray line = "$PAMTR,TS,1234,0,0,0,18";
    for (int i = 7; i < 20; ++i)
        line += ",0";
    for (int i = 0; i < 900; ++i)
        line += i == 0 ? ",FF" : i == 1 ? ",0A" : ",00";
    QByteArray shortLine = line.left(line.lastIndexOf(','));   // 919 fields
    ASSERT_TRUE(bvtest::WriteAll(m_peer, shortLine + "\r\n" + line + "\r\n"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 2; }, 10000));
    bvtest::PumpFor(300); // no third record within 300 ms: the short line gives none
    ASSERT_EQ(m_sink->records.size(), 2u);
    ASSERT_EQ(m_sink->records[0]->type, RAWDATA_DEPTH);
    EXPECT_EQ(m_sink->records[0]->flags, 1);
    EXPECT_NEAR(static_cast<const CRawDataDepth*>(m_sink->records[0].record.get())->depthLo, 12.34, 1e-9);
    ASSERT_EQ(m_sink->records[1]->type, RAWDATA_BIN);
    const auto* bin = static_cast<const CRawDataBin*>(m_sink->records[1].record.get());
    ASSERT_EQ(bin->size, 1858u);
    const unsigned char* b = bin->data;
    EXPECT_EQ(b[7], 'M');
    EXPECT_EQ((b[18] << 24) | (b[19] << 16) | (b[20] << 8) | b[21], 1234);
    EXPECT_EQ((b[36] << 8) | b[37], 20250);
    EXPECT_EQ(b[58], 0xFF);
    EXPECT_EQ(b[59], 0x00);
    EXPECT_EQ(b[60], 0x0A);
    EXPECT_EQ(b[61], 0x00);
}

// ---- CEE HydroSystems -----------------------------------------------------------------------

const QString kCeeName = QStringLiteral("CEE HydroSystems CeehydroSounder Plugin for Bathovista");
const QString kCeeCaption = QStringLiteral("CeehydroSounder Control");

// Requests are 9 characters, setting commands 8.
std::size_t SplitCee(const std::string& s)
{
    if (s.size() >= 9 && (s.compare(0, 2, "*n") == 0 || s.compare(0, 2, "*G") == 0))
        return 9;
    if (s.size() >= 2 && (s.compare(0, 2, "*n") == 0 || s.compare(0, 2, "*G") == 0))
        return 0;
    return s.size() >= 8 ? 8 : 0;
}

std::string CeeAnswer(const std::string& command)
{
    if (command == "*n1234567")
        return "CeeEcho Dual v3\r\n";
    if (command == "*G1234567")
        return "*s070000,i10,v1490000,H1,L1,Ht025,Lt025,Hg000,Lg000,HlN,LlN,Hm00300,Lm01500,Hw200,Lw33,Hp01,Lp01,"
               "Ho00000,Lo00000,Hq00000,Lq00000,Hca,Lca\r\n";
    return command == "*p02   H" ? "ERR\r\n" : "OK\r\n";
}

TEST_F(ControlledSounders, CeePanelSendsEightCharacterCommands)
{
    ASSERT_TRUE(StartOn(kCeeName, QStringLiteral("protocol=09;units=9001;"), SplitCee, CeeAnswer));
    QDialog* panel = nullptr;
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        panel = Panel(kCeeCaption);
        return panel && !Child<QLineEdit>(panel, 1016)->text().isEmpty();
    }, 10000));
    // The read-out lasts its two seconds; the panel fills as the items arrive.
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        int status = 0;
        m_plugin->GetStatus(&status);
        return SettingsRequested() && status == 1;
    }, 10000));
    ASSERT_TRUE(Running());
    EXPECT_EQ(Child<QLineEdit>(panel, 1031)->text(), "30");   // gain 0
    EXPECT_EQ(Child<QLineEdit>(panel, 1001)->text(), "70");
    EXPECT_EQ(Child<QLineEdit>(panel, 1002)->text(), "1490");
    EXPECT_EQ(Child<QComboBox>(panel, 1008)->currentText(), "Auto");
    EXPECT_TRUE(Child<QLineEdit>(panel, 1016)->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(panel, 1028)->isEnabled());   // LF pulse cycles: mode Auto
    bvtest::SaveScreen(panel, QStringLiteral("cee_panel_metres"));

    // Manual on the LF channel: enables its manual fields and sends the mode at once.
    m_fake->ClearCommands();
    QComboBox* mode = Child<QComboBox>(panel, 1008);
    mode->setCurrentIndex(mode->findData(int('m')));
    EXPECT_EQ(CommandsAfter(1), std::vector<std::string>{"*cm    L"});
    EXPECT_TRUE(Child<QLineEdit>(panel, 1028)->isEnabled());

    // Typed values, an arrow step and Apply: ascending keys, each acknowledged.
    m_fake->ClearCommands();
    Type(Child<QLineEdit>(panel, 1000), QStringLiteral("5"));
    Type(Child<QLineEdit>(panel, 1002), QStringLiteral("1500"));
    Type(Child<QLineEdit>(panel, 1031), QStringLiteral("100"));   // HF gain: disabled in Auto, takes nothing
    Type(Child<QLineEdit>(panel, 1030), QStringLiteral("100"));   // LF gain: Manual now
    ClickArrow(panel, 1027, true);   // HF blanking 0.30 -> 0.35
    ClickArrow(panel, 1024, false);  // LF frequency 33 -> 32
    Type(Child<QLineEdit>(panel, 1013), QStringLiteral("123.456"));   // HF draft: too wide, refused
    QTest::mouseClick(Child<QPushButton>(panel, 1), Qt::LeftButton);
    EXPECT_EQ(CommandsAfter(5), (std::vector<std::string>{"*i05    ", "*v500000", "*g100  L", "*m00350H", "*w0032 L"}));

    // Depth lines of format 9: status 3 posts high then low, status 2 the low one alone.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "1 5.5 40.5 0 0 3\r\n1 6.5 41.5 0 0 2\r\n"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 5; }, 10000));
    bvtest::PumpFor(300); // no sixth record within 300 ms: the two lines give these five
    ASSERT_EQ(m_sink->records.size(), 5u);
    const WORD types[] = {RAWDATA_TRACE, RAWDATA_DEPTH, RAWDATA_DEPTH, RAWDATA_TRACE, RAWDATA_DEPTH};
    const WORD flags[] = {0, 2, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_sink->records[i]->type, types[i]) << i;
        EXPECT_EQ(m_sink->records[i]->flags, flags[i]) << i;
    }
    EXPECT_NEAR(static_cast<const CRawDataDepth*>(m_sink->records[1].record.get())->depthHi, 5.5, 1e-9);
    EXPECT_NEAR(static_cast<const CRawDataDepth*>(m_sink->records[2].record.get())->depthLo, 40.5, 1e-9);
    EXPECT_NEAR(static_cast<const CRawDataDepth*>(m_sink->records[4].record.get())->depthLo, 41.5, 1e-9);
}

TEST_F(ControlledSounders, CeePanelInFeetResetAndAStopDuringTheDialogue)
{
    // A stop while the stored settings are still being read ends at once.
    ASSERT_TRUE(StartOn(kCeeName, QStringLiteral("units=9002;"), SplitCee, CeeAnswer));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_fake->Commands().size() >= 2; }, 10000));
    // The stop returns while the dialogue still waits for answers (how long it takes is a
    // benchmark's figure, not this test's).
    EXPECT_EQ(m_plugin->StopPlugin(), 0);
    m_fake.reset();
    ::close(m_peer);
    m_peer = -1;
    m_pair.reset();

    ASSERT_TRUE(StartOn(kCeeName, QStringLiteral("units=9002;"), SplitCee, CeeAnswer));
    QDialog* panel = nullptr;
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        panel = Panel(kCeeCaption);
        int status = 0;
        m_plugin->GetStatus(&status);
        return panel && !Child<QLineEdit>(panel, 1016)->text().isEmpty() && SettingsRequested();
    }, 10000));
    ASSERT_TRUE(Running());
    EXPECT_EQ(Child<QLabel>(panel, 1042)->text(), "Range (ft):");
    EXPECT_EQ(Child<QLineEdit>(panel, 1001)->text(), "230");   // 70 m
    bvtest::SaveScreen(panel, QStringLiteral("cee_panel_feet"));

    // Reset: the factory values; the range of 230 ft lists back as 70104 mm.
    m_fake->ClearCommands();
    AnswerMessageBox(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(panel, 2), Qt::LeftButton);
    const std::vector<std::string> got = CommandsAfter(3);
    EXPECT_NE(std::find(got.begin(), got.end(), "*s070104"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "*v499920"), got.end());   // 4921 ft/s
    EXPECT_EQ(Child<QLineEdit>(panel, 1031)->text(), "30");
}

} // namespace
