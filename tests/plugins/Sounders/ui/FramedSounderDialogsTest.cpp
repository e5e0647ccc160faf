// The configuration dialogs of the binary-framed sounder plug-ins, opened through each staged
// plug-in's ConfigurePlugin export and driven offscreen as a user would: the server address and
// port, the channel lists kept as decimal numbers, the latency; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SounderDialogSupport.h"
#include "support/GuiSupport.h"
#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"

namespace {

// Finds the button by object name, not by caption. Clicking okButton or cancelButton is the last
// step in each dialog here, as it ends the dialog and lets ConfigurePlugin return.
void ClickButton(QDialog* dialog, const char* name)
{
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Each test names its own plug-in, so loading is a helper called first in the test body and not
// part of SetUp. GoogleTest creates a new fixture for each test, and with it a new CPlugin.
class FramedSounderDialogs : public ::testing::Test {
protected:
    void Load(const char* deliverable)
    {
        ASSERT_EQ(m_plugin.Load(sounderdialog::StagedPlugin(QString::fromLatin1(deliverable))), 0);
    }
    CPlugin m_plugin;
};

} // namespace

TEST_F(FramedSounderDialogs, InnomarServerChannelsAndLatency)
{
    Load("InnomarParametric");
    CDeviceConfig config;
    m_plugin.GetConfig(&config);
    // The plug-in's own defaults: TCP to this computer's port 4001.
    EXPECT_EQ(config.connection, 1);
    EXPECT_EQ(config.socketType, 0);
    EXPECT_EQ(config.hostName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.socketPortLocal, 4001);
    config.latency = 0;
    m_plugin.PutConfig(&config);

    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Innomar InnomarParametric Configuration"));
        // The extra parentheses keep the commas of the braced list from being read as separators
        // between macro arguments.
        EXPECT_EQ(sounderdialog::GroupTitles(dialog),
                  (QStringList{"TCP/IP Settings", "Channel Assignment", "Advanced"}));
        for (const char* label : {"TCP/IP Address:", "TCP Data Port:", "Hi Frequency:", "Lo Frequency:", "Latency:", "ms"})
            EXPECT_TRUE(sounderdialog::LabelShown(dialog, QString::fromLatin1(label))) << label;
        EXPECT_FALSE(sounderdialog::LabelShown(dialog, QStringLiteral("Connection Type:")));
        auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("address"));
        auto* port = dialog->findChild<QLineEdit*>(QStringLiteral("port"));
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        auto* hi = dialog->findChild<QComboBox*>(QStringLiteral("channelHi"));
        auto* lo = dialog->findChild<QComboBox*>(QStringLiteral("channelLo"));
        // findChild returns null for a name it does not find, so the five pointers are checked
        // together before the first one is used.
        ASSERT_TRUE(address && port && latency && hi && lo);
        EXPECT_EQ(address->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(port->text(), QStringLiteral("4001"));
        EXPECT_EQ(latency->text(), QStringLiteral("0"));
        // With exactly two items, index 1 is valid in the checks and picks below.
        ASSERT_EQ(hi->count(), 2);
        EXPECT_EQ(hi->itemText(0), QStringLiteral("Channel 1"));
        EXPECT_EQ(hi->itemData(1).toInt(), 2);
        // The defaults are crossed, high on channel 2 and low on channel 1, unlike the Ethernet
        // dialogs, where high is 1 and low is 2.
        EXPECT_EQ(hi->currentData().toInt(), 2);
        EXPECT_EQ(lo->currentData().toInt(), 1);
        bvtest::SaveScreen(dialog, QStringLiteral("InnomarParametric_config"));

        sounderdialog::TypeInto(address, QStringLiteral("192.168.1.20"));
        sounderdialog::TypeInto(port, QStringLiteral("4100"));
        sounderdialog::TypeInto(latency, QStringLiteral("35"));
        // PickItem takes a position, while the saved string holds the item data. Position 0 gives
        // channelHi=1 and position 1 gives channelLo=2. Both lists thus leave their defaults, 2
        // and 1, so the saved string cannot come from untouched lists.
        sounderdialog::PickItem(hi, 0);
        sounderdialog::PickItem(lo, 1);
        ClickButton(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved;
    m_plugin.GetConfig(&saved);
    EXPECT_EQ(saved.hostName, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(saved.socketPortLocal, 4100);
    EXPECT_EQ(saved.latency, 35);
    // Address, port and latency are stored in fields of their own, which leaves the two channels
    // for the options string.
    EXPECT_EQ(saved.advancedOptions, QStringLiteral("channelHi=1;channelLo=2;"));

    // The stored choices show again; Cancel keeps them.
    const int cancelled = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("channelHi"))->currentData().toInt(), 1);
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("channelLo"))->currentData().toInt(), 2);
        // Port 1 differs from the stored 4100, so a Cancel that saved anyway would show in the
        // comparison below.
        sounderdialog::TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("port")), QStringLiteral("1"));
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(cancelled, -1);
    CDeviceConfig after;
    m_plugin.GetConfig(&after);
    EXPECT_TRUE(after == saved);
}

TEST_F(FramedSounderDialogs, ControlServerPortServesBothEnds)
{
    Load("SonarsuiteClient");
    CDeviceConfig config;
    m_plugin.GetConfig(&config);
    // The local and the remote port start out equal. The dialog has one port edit for both, and
    // the checks after OK expect 52010 in each field.
    EXPECT_EQ(config.socketPortLocal, 52000);
    EXPECT_EQ(config.socketPortRemote, 52000);

    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("SonarsuiteClient Ethernet Plugin Configuration"));
        EXPECT_EQ(sounderdialog::GroupTitles(dialog), QStringList{"TCP/IP Settings"});
        for (const char* label : {"Server:", "TCP Port: ", "(default: 52000)"})
            EXPECT_TRUE(sounderdialog::LabelShown(dialog, QString::fromLatin1(label))) << label;
        // The lookup must fail altogether: a hidden latency edit would be found too and would fail
        // this check.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("latency")), nullptr);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("port"))->text(), QStringLiteral("52000"));
        bvtest::SaveScreen(dialog, QStringLiteral("SonarsuiteClient_config"));
        // The server may be given by name as well as by number, and the text must come back
        // unchanged in hostName.
        sounderdialog::TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("address")), QStringLiteral("survey-pc"));
        sounderdialog::TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("port")), QStringLiteral("52010"));
        ClickButton(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved;
    m_plugin.GetConfig(&saved);
    EXPECT_EQ(saved.hostName, QStringLiteral("survey-pc"));
    EXPECT_EQ(saved.socketPortLocal, 52010);
    EXPECT_EQ(saved.socketPortRemote, 52010);
    // With neither channel lists nor other extra settings in this dialog, OK must leave the
    // options string empty.
    EXPECT_TRUE(saved.advancedOptions.isEmpty());
}

TEST_F(FramedSounderDialogs, PingSonarLinkAndLatency)
{
    Load("PingSonar");
    // This test fills a new CDeviceConfig itself and does not start from GetConfig, so the host,
    // link kind and latency the dialog shows can be compared with values chosen here.
    CDeviceConfig config;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("10.0.0.9");
    config.socketPortLocal = 9090;
    config.latency = 20;
    m_plugin.PutConfig(&config);

    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Blue Robotics Ping Sonar Configuration"));
        EXPECT_EQ(sounderdialog::GroupTitles(dialog), (QStringList{"Connection", "Device"}));
        EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("Host IP Port:")));
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit"))->text(), QStringLiteral("10.0.0.9"));
        // The link kind shown is the stored one, so OK does not turn a TCP link into UDP.
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("socketTypeList"))->currentData().toInt(), 0);
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        ASSERT_NE(latency, nullptr);
        EXPECT_EQ(latency->text(), QStringLiteral("20"));
        bvtest::SaveScreen(dialog, QStringLiteral("PingSonar_config"));
        // The latency is the one field changed. Connection 1, socket type 0 and port 9090 are left
        // alone, and the checks after OK make sure that saving the dialog writes them back as they
        // were.
        sounderdialog::TypeInto(latency, QStringLiteral("75"));
        ClickButton(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved;
    m_plugin.GetConfig(&saved);
    EXPECT_EQ(saved.latency, 75);
    EXPECT_EQ(saved.connection, 1);
    EXPECT_EQ(saved.socketType, 0);
    EXPECT_EQ(saved.socketPortLocal, 9090);
}
