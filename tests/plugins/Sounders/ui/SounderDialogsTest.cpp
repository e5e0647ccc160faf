// The configuration dialogs of the echosounder plug-ins, opened through each staged plug-in's
// ConfigurePlugin export and driven offscreen as a user would: captions, groups, lists with their
// item data, defaults, the saved parameter string; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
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

using Items = QList<QPair<QString, int>>;

// One drop-down list of a dialog. The key serves twice: findChild looks the list up by it as
// object name, and the saved parameter string writes the choice under it, as in "units=01;".
struct ListExpectation {
    const char* key;
    const char* label;
    // Text and item data in display order. The test compares position by position, so the order
    // counts as much as the content.
    Items items;
    // Item data of the entry selected at first, not its position: OdomSounder has 2 here, which is
    // its second entry, at index 1.
    int defaultData;
    // A position in items, unlike defaultData. In every row it is a different entry from the
    // default, so the saved string can only match when the key presses reached the list.
    int chosenIndex;   // what the test picks
};

// One plug-in's dialog as both tests below expect it. The tests receive only the index of a row
// and look the row up themselves.
struct DialogCase {
    const char* deliverable;
    const char* caption;
    // Visible group boxes only, in order from top to bottom, since GroupTitles sorts them by their
    // y position.
    QStringList groups;
    std::vector<ListExpectation> lists;
    bool swapBox;           // check box 9000 "Swap low and high frequency values"
    const char* note;       // part of the information note, null when the dialog has none
    // The second test uses this string the other way round, as stored options which must bring the
    // same choices back.
    const char* saved;      // the parameter string after the test's choices and OK
};

const Items kUnits = {{"Meter", 0}, {"Feet", 1}};
// Stored channel numbers start at 1 while list positions start at 0, so picking index 2 saves 03.
const Items kChannels = {{"Depth Channel D1", 1}, {"Depth Channel D2", 2}, {"Depth Channel D3", 3}};

// The table is built on the first call and copies kUnits and kChannels, so a call must not come
// before those two are initialised.
const std::vector<DialogCase>& Cases()
{
    // SimradDual as an example of how choices become the saved string: units at index 1 has data
    // 1, depthA at index 2 has data 3, depthB at index 0 has data 1, which gives
    // "units=01;depthA=03;depthB=01;".
    static const std::vector<DialogCase> cases = {
        {"SimradDual", "Simrad EA500 Series Configuration", {"Connection", "Units", "Device", "Channels"},
         {{"units", "Depth Units:", kUnits, 0, 1}, {"depthA", "Low Frequency:", kChannels, 1, 2},
          {"depthB", "High Frequency:", kChannels, 2, 0}},
         false, nullptr, "units=01;depthA=03;depthB=01;"},
        {"SimradMid", "Simrad EA300 Configuration", {"Connection", "Units", "Device"},
         {{"units", "Depth Units:", kUnits, 0, 1}}, false, nullptr, "units=01;"},
        {"SimradCompact", "Simrad EA200 Series Configuration", {"Connection", "Device"}, {}, false, nullptr, ""},
        {"ChartSounder25", "STN Atlas Deso 20/22/25 Configuration", {"Connection", "Device", "Channels"}, {}, true,
         nullptr, "swap=01;"},
        {"ChartSounder17", "STN Atlas Deso 17 Configuration", {"Connection", "Device", "Channels"}, {}, true, nullptr,
         "swap=01;"},
        {"ChartSounder15", "STN Atlas Deso 11/14/15 Configuration", {"Connection", "Device", "Channels"}, {}, true,
         nullptr, "swap=01;"},
        {"OdomSounder", "Odom OdomSounder Configuration", {"Connection", "Device", "Odom OdomSounder Protocol"},
         {{"protocol", "Protocol:", {{"OdomSounder SBT", 1}, {"OdomSounder DBT", 2}}, 2, 0}}, false, "OdomEthernet",
         "protocol=01;"},
        {"OdomRecorder", "Odom OdomRecorder Configuration", {"Connection", "Device"}, {}, false, nullptr, ""},
        {"AirmarSounder", "Airmar AirmarSounder Configuration - Lo Frequency", {"Connection", "Device"}, {}, false,
         "load an instance of this plugin for each channel", ""},
        {"CeehydroSounder", "CeehydroSounder Plugin Configuration", {"Connection", "Device", "Control Window"},
         {{"protocol", "Protocol:",
           {{"ODOM", 1}, {"NMEA DBT", 2}, {"NMEA DBS", 3}, {"CEESTAR", 4}, {"ChartSounder25", 5},
            {"CEEDUCER FORMAT", 6}, {"OhmexPortable OLD", 7}, {"OhmexPortable NEW", 8}, {"OhmexPortable DFX", 9}},
           5, 8},
          {"units", "Units:", {{"Metric", 9001}, {"Imperial", 9002}}, 9001, 1}},
         false, "like Odom or ChartSounder25", "protocol=09;units=9002;"},
        // Lists whose display order is not that of their stored values.
        {"SyqwestSounder", "SyQwest Echosounder Configuration", {"Connection", "Device"},
         {{"protocol", "Protocol:",
           {{"PMC Depth Format", 0}, {"Odom DT Depth Format", 2}, {"Odom ET Depth Format", 1}, {"Deso 25 Depth Format", 3}},
           0, 1}},
         false, nullptr, "protocol=02;"},
        {"ResonSounder", "ResonSounder Series Configuration", {"Connection", "Device", "Protocol"},
         {{"protocol", "Protocol:", {{"NMEA0183 Dual", 1}, {"ChartSounder25", 2}}, 1, 1}}, false, nullptr, "protocol=02;"},
        {"South", "South Echosounder Configuration", {"Connection", "Device"},
         {{"protocol", "Protocol:", {{"South Survey", 0}, {"SDH-13D", 1}, {"SDE-18S", 4}, {"DESO 25", 2}, {"ODOM", 3}}, 0, 2}},
         false, nullptr, "protocol=04;"},
        {"MarineAltimeter", "MarineAltimeter PA200/PA500 Configuration", {"Connection", "Device"},
         {{"protocol", "Protocol:", {{"ASCII", 1}, {"NMEA", 2}}, 1, 1}}, false, nullptr, "protocol=02;"},
        {"Sounder4100", "Elac Sounder4100 Echosounder Configuration", {"Connection", "Device"}, {}, false, nullptr, ""},
        {"Sounder4300", "ELAC Hydrostar Sounder4300 Configuration", {"Connection", "Device"}, {}, false, nullptr, ""},
        {"InnerspaceSounder", "InnerSpace 448 Configuration", {"Connection", "Units", "Device"},
         {{"units", "Depth Units:", kUnits, 0, 1}}, false, nullptr, "units=01;"},
    };
    return cases;
}

using bvtest::SaveScreen;

// The parameter is an index into Cases(). GoogleTest constructs a new fixture for each test, so
// each one works on its own CPlugin object.
class SounderDialogs : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const DialogCase& c = Cases()[static_cast<std::size_t>(GetParam())];
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies can
        // rely on a loaded plug-in.
        ASSERT_EQ(m_plugin.Load(sounderdialog::StagedPlugin(c.deliverable)), 0);
    }
    CPlugin m_plugin;
};

} // namespace

// Puts in a configuration without parameters, checks the defaults the dialog shows, changes every
// list, the box and the latency, and reads the result back after OK.
TEST_P(SounderDialogs, DefaultsAndTheSavedParameters)
{
    const DialogCase& c = Cases()[static_cast<std::size_t>(GetParam())];
    CDeviceConfig config;
    // With connection 0 the dialog is expected to show the serial port; the other test uses 1 and
    // expects the host address.
    config.connection = 0;
    config.latency = 250;
    // Must come before ConfigurePlugin, because the dialog is checked against these values.
    m_plugin.PutConfig(&config);

    // The first function opens the dialog, the second drives it. A failing ASSERT in the second
    // leaves only that function, not the test.
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(sounderdialog::GroupTitles(dialog), c.groups);
        EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("Latency:")));
        EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("ms")));
        EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("Serial Port:")));
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        ASSERT_NE(latency, nullptr);
        EXPECT_EQ(latency->text(), QStringLiteral("250"));
        for (const ListExpectation& wanted : c.lists) {
            // Adds the list's key to any failure message from this pass of the loop.
            SCOPED_TRACE(wanted.key);
            auto* list = dialog->findChild<QComboBox*>(QString::fromLatin1(wanted.key));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->isVisible());
            EXPECT_TRUE(sounderdialog::LabelShown(dialog, QString::fromLatin1(wanted.label)));
            // Fatal, because the loop below indexes wanted.items by the list's own count.
            ASSERT_EQ(list->count(), wanted.items.size());
            for (int i = 0; i < list->count(); ++i) {
                EXPECT_EQ(list->itemText(i), wanted.items[i].first);
                EXPECT_EQ(list->itemData(i).toInt(), wanted.items[i].second);
            }
            EXPECT_EQ(list->currentData().toInt(), wanted.defaultData);
        }
        auto* swap = dialog->findChild<QCheckBox*>(QStringLiteral("9000"));
        // Checks both ways: the box must exist where the row asks for it and must not exist
        // elsewhere.
        EXPECT_EQ(swap != nullptr, c.swapBox);
        if (swap) {
            EXPECT_EQ(swap->text(), QStringLiteral("Swap low and high frequency values"));
            EXPECT_FALSE(swap->isChecked());
        }
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("note"));
        EXPECT_EQ(note != nullptr, c.note != nullptr);
        // The check above doesn't stop on failure, so either pointer can still be null here.
        if (note && c.note) {
            EXPECT_TRUE(note->text().contains(QString::fromLatin1(c.note)));
        }
        // Taken before any choice is made, so the picture shows the defaults.
        SaveScreen(dialog, QString::fromLatin1(c.deliverable) + QStringLiteral("_config"));

        // The user's choices: each list to the test's item, the box ticked, another latency.
        for (const ListExpectation& wanted : c.lists) {
            // Needs no null check: the loop above has already left the function if a list was not
            // found.
            auto* list = dialog->findChild<QComboBox*>(QString::fromLatin1(wanted.key));
            list->setFocus();
            // One of the two loops runs, depending on where the default lies. CeehydroSounder goes
            // from index 4 to 8 with four Down keys, depthB of SimradDual from 1 to 0 with one Up.
            // The loops end only at chosenIndex, so it must be a valid position.
            while (list->currentIndex() < wanted.chosenIndex)
                QTest::keyClick(list, Qt::Key_Down);
            while (list->currentIndex() > wanted.chosenIndex)
                QTest::keyClick(list, Qt::Key_Up);
        }
        // Clicks near the left edge, on the box itself. The default position is the widget's
        // centre, which can lie beyond the caption when the layout stretches the widget.
        if (swap)
            QTest::mouseClick(swap, Qt::LeftButton, {}, QPoint(5, swap->height() / 2));
        // With the old text selected, the typed digits replace 250 instead of being added to it.
        latency->selectAll();
        QTest::keyClicks(latency, QStringLiteral("120"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved;
    m_plugin.GetConfig(&saved);
    // Read back through GetConfig into a fresh object, so the values come from the plug-in and not
    // from the configuration put in.
    EXPECT_EQ(saved.advancedOptions, QString::fromLatin1(c.saved));
    EXPECT_EQ(saved.latency, 120);
    EXPECT_EQ(saved.connection, 0);
}

// Starts from the row's saved string, so it doesn't depend on the other test having run. It checks
// that the stored values are shown, then edits some and cancels.
TEST_P(SounderDialogs, StoredValuesShowAndCancelChangesNothing)
{
    const DialogCase& c = Cases()[static_cast<std::size_t>(GetParam())];
    CDeviceConfig config;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("10.0.0.7");
    config.socketPortLocal = 4001;
    config.latency = 40;
    config.advancedOptions = QString::fromLatin1(c.saved);
    m_plugin.PutConfig(&config);

    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("Host IP:")));
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit"))->text(), QStringLiteral("10.0.0.7"));
        for (const ListExpectation& wanted : c.lists) {
            auto* list = dialog->findChild<QComboBox*>(QString::fromLatin1(wanted.key));
            // The reverse of saving: for South, "protocol=04;" has to select the entry with data
            // 4, which stands at index 2.
            EXPECT_EQ(list->currentIndex(), wanted.chosenIndex) << wanted.key;
        }
        // Every row with this box saves "swap=01;", so it must appear ticked. The click then
        // clears it, to give Cancel a change to discard.
        if (auto* swap = dialog->findChild<QCheckBox*>(QStringLiteral("9000"))) {
            EXPECT_TRUE(swap->isChecked());
            QTest::mouseClick(swap, Qt::LeftButton, {}, QPoint(5, swap->height() / 2));
        }
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        EXPECT_EQ(latency->text(), QStringLiteral("40"));
        latency->selectAll();
        QTest::keyClicks(latency, QStringLiteral("999"));
        // Taken after the edits, so the picture shows the latency 999 that Cancel then drops.
        SaveScreen(dialog, QString::fromLatin1(c.deliverable) + QStringLiteral("_config_network"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    // Cancel is reported as -1, OK as 0 in the test above.
    EXPECT_EQ(result, -1);
    CDeviceConfig after;
    m_plugin.GetConfig(&after);
    EXPECT_TRUE(after == config);
}

// Range leaves out its end, so the indices run from 0 to the last row, and a row added to Cases()
// is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Plugins, SounderDialogs, ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names each test after its plug-in instead of a number. GoogleTest
                             // requires these names to be unique and made of letters and digits,
                             // which limits what deliverable may contain.
                             return std::string(Cases()[static_cast<std::size_t>(info.param)].deliverable);
                         });
