// The Korvosound control panels and configuration dialogs, driven as a user would with QTest:
// what the panels show of the shared settings, what Apply writes, the refresh a worker posts,
// the dialogs' lists and what OK and Cancel keep; then the staged plug-in with its panel on a
// fake sounder behind a pseudo-terminal: Apply reaches the sounder as command bytes, and a stop
// while a refresh is queued ends in time. Pictures of the panels and the dialog go to
// build/screens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "../SounderPeer.h"
#include "Korvosound/family/DialogKorvosoundConfig.h"
#include "Korvosound/family/KorvosoundPanel.h"
#include "Korvosound/protocol/KorvosoundCommands.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Clock.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/GuiSupport.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

using bvkorvo::CControlParameters;

namespace {

void SavePicture(QWidget* w, const QString& name)
{
    bvtest::SaveScreen(w, name);
}

QString Selected(CKorvosoundPanel& panel, const char* key)
{
    QComboBox* list = panel.List(QString::fromLatin1(key));
    return list && list->currentIndex() >= 0 ? list->currentText() : QString();
}

void Refresh(CKorvosoundPanel& panel)
{
    QCoreApplication::postEvent(&panel, new QEvent(CKorvosoundPanel::RefreshEventType()));
    QCoreApplication::sendPostedEvents(&panel);
}

// Picks an item of a list by its text, with the keyboard as a user would.
void Choose(QComboBox* list, const QString& text)
{
    ASSERT_NE(list, nullptr);
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setFocus();
    list->setCurrentIndex(index == 0 ? 1 : 0);
    if (index == 0)
        QTest::keyClick(list, Qt::Key_Up);
    else
        while (list->currentIndex() != index)
            QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

} // namespace

TEST(KorvosoundPanels, SinglePanelShowsAndAppliesTheSettings)
{
    CControlParameters parameters;
    parameters.SetText(QStringLiteral("Range=15000.000;TxLength=500.000;Interval=0.250;TxPower=-6.000;Gain=-6.000;"
                                      "TvgAbsorb=0.100;Sound=1480.5;Offset=10.000;"));
    CDialogControlSingle panel(&parameters);
    panel.show();
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Korvosound Control"));
    // Disabled until the worker's first refresh.
    EXPECT_FALSE(panel.applyButton->isEnabled());
    EXPECT_FALSE(panel.List(QStringLiteral("Range"))->isEnabled());
    Refresh(panel);
    EXPECT_TRUE(panel.applyButton->isEnabled());
    EXPECT_EQ(Selected(panel, "Range"), QStringLiteral("15"));
    EXPECT_EQ(Selected(panel, "TxLength"), QString());   // no 500 on the single panel
    EXPECT_EQ(Selected(panel, "Interval"), QStringLiteral("0.25"));
    EXPECT_EQ(Selected(panel, "TvgAbsorb"), QStringLiteral("0.10"));
    EXPECT_EQ(Selected(panel, "Offset"), QStringLiteral("+10.0"));
    EXPECT_EQ(panel.soundEdit->text(), QStringLiteral("1480.50"));
    EXPECT_EQ(panel.List(QStringLiteral("Range"))->count(), 18);
    EXPECT_EQ(panel.List(QStringLiteral("TxLength"))->count(), 10);
    SavePicture(&panel, QStringLiteral("korvosound_panel_single"));

    // 16000 matches no item: the selection stays.
    parameters.SetDouble(QStringLiteral("Range"), 16000);
    Refresh(panel);
    EXPECT_EQ(Selected(panel, "Range"), QStringLiteral("15"));

    // Apply: every list's value (0 where nothing is selected), the sound speed, "Apply" = 1.
    Choose(panel.List(QStringLiteral("Range")), QStringLiteral("30"));
    Choose(panel.List(QStringLiteral("Gain")), QStringLiteral("12.0"));
    panel.soundEdit->clear();
    QTest::keyClicks(panel.soundEdit, QStringLiteral("fast"));
    QTest::mouseClick(panel.applyButton, Qt::LeftButton);
    EXPECT_EQ(parameters.Get(QStringLiteral("Range")), QStringLiteral("30000.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Gain")), QStringLiteral("12.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("TxLength")), QStringLiteral("0.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Deadzone")), QStringLiteral("0.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Sound")), QStringLiteral("0.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Apply")), QStringLiteral("1"));
    EXPECT_FALSE(panel.applyButton->isEnabled());   // until the worker has sent them

    // Closing only minimises it.
    panel.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.isHidden());
}

TEST(KorvosoundPanels, DualPanelFrequenciesAndRangeLists)
{
    CControlParameters parameters;
    CDialogControlDual panel(&parameters);
    panel.show();
    Refresh(panel);
    // Before detection: 0 kHz, and both channels may reach 200 m.
    EXPECT_EQ(panel.frequencyLoText->text(), QStringLiteral("0 kHz"));
    EXPECT_EQ(panel.List(QStringLiteral("RangeLo"))->count(), 18);
    EXPECT_EQ(panel.List(QStringLiteral("RangeHi"))->count(), 18);

    parameters.SetText(QStringLiteral("FrequencyLo=200000;FrequencyHi=450000;RangeLo=150000.000;RangeHi=20000.000;"
                                      "TxLengthLo=500.000;Interval=1.000;Sound=1500.000;"));
    Refresh(panel);
    EXPECT_EQ(panel.frequencyLoText->text(), QStringLiteral("200 kHz"));
    EXPECT_EQ(panel.frequencyHiText->text(), QStringLiteral("450 kHz"));
    EXPECT_EQ(panel.List(QStringLiteral("RangeLo"))->count(), 18);
    EXPECT_EQ(panel.List(QStringLiteral("RangeHi"))->count(), 15);
    EXPECT_EQ(panel.List(QStringLiteral("RangeHi"))->itemText(14), QStringLiteral("100"));
    EXPECT_EQ(Selected(panel, "RangeLo"), QStringLiteral("150"));
    EXPECT_EQ(Selected(panel, "RangeHi"), QStringLiteral("20"));
    EXPECT_EQ(Selected(panel, "TxLengthLo"), QStringLiteral("500"));
    SavePicture(&panel, QStringLiteral("korvosound_panel_dual"));

    QTest::mouseClick(panel.applyButton, Qt::LeftButton);
    EXPECT_EQ(parameters.Get(QStringLiteral("RangeLo")), QStringLiteral("150000.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("GainHi")), QStringLiteral("0.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Apply")), QStringLiteral("1"));
}

TEST(KorvosoundPanels, SeriesFourHundredPanel)
{
    CControlParameters parameters;
    parameters.SetText(QStringLiteral("Range=20000.000;TxLength=100.000;"));
    CDialogControl panel(&parameters);
    panel.show();
    Refresh(panel);
    EXPECT_EQ(Selected(panel, "Range"), QStringLiteral("20"));
    EXPECT_EQ(panel.List(QStringLiteral("Range"))->count(), 15);
    EXPECT_EQ(panel.List(QStringLiteral("TxLength"))->count(), 5);
    EXPECT_EQ(panel.List(QStringLiteral("TxPower")), nullptr);
    EXPECT_EQ(panel.List(QStringLiteral("TvgSpread")), nullptr);
    SavePicture(&panel, QStringLiteral("korvosound_panel_400"));
}

TEST(KorvosoundPanels, ConfigurationDialog)
{
    struct Case {
        int protocol;
        int speed;
        QString parameters;
        int shownProtocol;
        int storedSpeed;
        QString storedParameters;
    };
    const Case cases[] = {
        {3, 9600, QStringLiteral("Mode=2;"), 0, 115200, QStringLiteral("Mode=2;")},
        {7, 3000000, QString(), 7, 3000000, QStringLiteral("Mode=0;")},
        {9, 460800, QStringLiteral("x=1;Mode=1;"), 9, 460800, QStringLiteral("x=1;Mode=1;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        CDialogKorvosoundConfig dialog;
        dialog.record.connection = 0;
        dialog.record.protocol = c.protocol;
        dialog.record.serialSpeed = c.speed;
        dialog.record.advancedOptions = c.parameters;
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Korvosound Configuration"));
        EXPECT_EQ(dialog.connectionList->count(), 1);
        EXPECT_EQ(dialog.protocolList->currentData().toInt(), c.shownProtocol);
        EXPECT_EQ(dialog.speedList->count(), 5);
        ASSERT_NE(dialog.modeList, nullptr);
        if (c.protocol == 3)
            SavePicture(&dialog, QStringLiteral("korvosound_config"));
        QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(CDialogConfig::IDC_OK)), Qt::LeftButton);
        EXPECT_EQ(dialog.record.protocol, c.shownProtocol);
        EXPECT_EQ(dialog.record.serialSpeed, c.storedSpeed);
        EXPECT_EQ(dialog.record.advancedOptions, c.storedParameters);
    }
    // Cancel keeps the record as it came.
    CDialogKorvosoundConfig dialog;
    dialog.record.protocol = 5;
    dialog.record.advancedOptions = QStringLiteral("Mode=1;");
    dialog.show();
    QCoreApplication::processEvents();
    Choose(dialog.modeList, QStringLiteral("Dual Frequency"));
    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(CDialogConfig::IDC_CANCEL)), Qt::LeftButton);
    EXPECT_EQ(dialog.record.advancedOptions, QStringLiteral("Mode=1;"));
    EXPECT_EQ(dialog.record.protocol, 5);

    // The 400 series: its own caption and protocols, no mode.
    CDialogKorvosound400Config d400;
    d400.record.protocol = 0;
    d400.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(d400.windowTitle(), QStringLiteral("Korvosound Config"));
    EXPECT_EQ(d400.modeList, nullptr);
    EXPECT_EQ(d400.protocolList->count(), 6);
    EXPECT_EQ(d400.protocolList->currentText(), QStringLiteral("EU400 (Echosounder)"));
    SavePicture(&d400, QStringLiteral("korvosound400_config"));
}

TEST(KorvosoundPanels, PositionKeptAcrossPanels)
{
    CControlParameters parameters;
    {
        CDialogControlSingle panel(&parameters);
        panel.show();
        panel.move(123, 77);
        QCoreApplication::processEvents();
    }
    // The next panel (a stop and start later) comes back where the last one was, with its size.
    CDialogControlSingle again(&parameters);
    EXPECT_EQ(again.pos(), QPoint(123, 77));
}

TEST(KorvosoundPanels, RefreshesPostedWhileThePanelGoes)
{
    // A worker posting refreshes as fast as it can while the user-interface thread makes and
    // destroys the panel, 200 times: no refresh reaches a destroyed panel and nobody waits.
    CControlParameters parameters;
    CPanelLink link;
    for (int round = 0; round < 200; ++round) {
        link.Attach(new CDialogControlSingle(&parameters));
        std::atomic<bool> run{true};
        std::atomic<int> posted{0};
        std::thread worker([&] {
            while (run) {
                link.PostRefresh();
                ++posted;
            }
        });
        while (posted < 3)
            std::this_thread::yield();
        // The detach neither waits for the worker nor deadlocks with it: it returns.
        delete link.Detach();
        run = false;
        worker.join();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(link.Exists());
}

// ---------------------------------------------------------------------------------------------
// The staged plug-in with its panel

class KorvosoundPanelPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
        bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
        s_manager = new CPluginManager;
        s_plugin = s_manager->CreatePlugin(QStringLiteral("Korvosound Plugin for Bathovista"));
    }
    static void TearDownTestSuite()
    {
        delete s_plugin;
        s_plugin = nullptr;
        delete s_manager;
        s_manager = nullptr;
    }
    void SetUp() override
    {
        BV_REQUIRE_PEER("socat");
        ASSERT_NE(s_plugin, nullptr);
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
        m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
        ASSERT_TRUE(m_pair->Start());
        ASSERT_TRUE(bvplatform::MapSerialPort(46, m_pair->linkA));
        m_peerFd = m_pair->OpenPeerEnd();
        ASSERT_GE(m_peerFd, 0);
        m_peer = std::make_unique<bvtest::SounderPeer>(m_peerFd);
        m_peer->Start();
    }
    void TearDown() override
    {
        s_plugin->StopPlugin();
        m_peer.reset();
        if (m_peerFd >= 0)
            ::close(m_peerFd);
        m_pair.reset();
        UnregisterMessageWindow(m_window);
    }
    void Configure(const QString& parameters)
    {
        CDeviceConfig config;
        config.id = 6;
        config.pluginName = QStringLiteral("Korvosound Plugin for Bathovista");
        config.serialPort = 46;
        config.serialSpeed = 115200;
        config.protocol = 0;
        config.advancedOptions = parameters;
        s_plugin->PutConfig(&config);
        s_plugin->PutParent(m_window);
    }
    // The plug-in's panel, found as the host would by its caption (its class lives in the
    // plug-in, so the test reaches its controls by their names).
    static QWidget* Panel()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Korvosound Control"))
                return w;
        return nullptr;
    }
    static QComboBox* ListOf(QWidget* panel, const char* key)
    {
        return panel->findChild<QComboBox*>(QString::fromLatin1(key));
    }

    static CPluginManager* s_manager;
    static CPlugin* s_plugin;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    std::unique_ptr<bvtest::SounderPeer> m_peer;
    int m_peerFd = -1;
};
CPluginManager* KorvosoundPanelPlugin::s_manager = nullptr;
CPlugin* KorvosoundPanelPlugin::s_plugin = nullptr;

TEST_F(KorvosoundPanelPlugin, ApplyReachesTheSounderAsCommandBytes)
{
    Configure(QStringLiteral("Mode=0;"));
    ASSERT_EQ(s_plugin->StartPlugin(), 0);
    QWidget* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("KorvosoundSingle"));
    auto* apply = panel->findChild<QPushButton*>(QStringLiteral("Apply"));
    auto* sound = panel->findChild<QLineEdit*>(QStringLiteral("Sound"));
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(sound, nullptr);
    // The worker read the settings and asked for a refresh: the panel shows them, enabled.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return apply->isEnabled(); }, 20000));
    EXPECT_EQ(ListOf(panel, "Range")->currentText(), QStringLiteral("20"));
    EXPECT_EQ(ListOf(panel, "Interval")->currentText(), QStringLiteral("0.50"));
    EXPECT_EQ(sound->text(), QStringLiteral("1480.50"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_peer->Saw("#go"); }, 5000));
    const std::size_t before = m_peer->Bytes().size();

    Choose(ListOf(panel, "Range"), QStringLiteral("30"));
    Choose(ListOf(panel, "Gain"), QStringLiteral("-6.0"));
    sound->clear();
    QTest::keyClicks(sound, QStringLiteral("1490.5"));
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());
    // The panel is refreshed before the closing "#go".
    ASSERT_TRUE(bvtest::PumpUntil([&] { return apply->isEnabled(); }, 10000));
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            const auto c = m_peer->Commands();
            return std::count(c.begin(), c.end(), std::string("#go")) >= 2;
        },
        5000));
    const std::string sent = m_peer->Bytes().substr(before);
    // Command mode, then interval, power and sound speed, the nine plain settings, go.
    EXPECT_EQ(sent, " \r\r#interval 0.50\r#txpower -6\r#sound 1490.50\r#range 30000\r#txlength 0\r#gain -6\r"
                    "#tvgsprd 0\r#tvgabs 0.00\r#attn 0\r#deadzone 0\r#threshold 0\r#offset 0\r#go\r");
}

TEST_F(KorvosoundPanelPlugin, StopWhileARefreshIsQueued)
{
    // The worker's refresh is left queued (the test does not run the event loop) when the stop
    // comes: the stop neither waits for the panel nor leaves a refresh for a deleted panel.
    Configure(QStringLiteral("Mode=2;"));
    m_peer->sounder.d24 = true;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(s_plugin->StartPlugin(), 0);
        ASSERT_NE(Panel(), nullptr);
        EXPECT_EQ(Panel()->objectName(), QStringLiteral("KorvosoundDual"));
        const std::uint64_t end = bvplatform::TickCount64() + 20000;
        while (!m_peer->Saw("#setfd") && bvplatform::TickCount64() < end)
            bvplatform::SleepMilliseconds(5);
        // The stop returns without waiting for the panel (how long it takes is a benchmark's figure).
        EXPECT_EQ(s_plugin->StopPlugin(), 0);
        EXPECT_EQ(Panel(), nullptr);
        QCoreApplication::processEvents();
        m_peer->Clear();
    }
}
