// The configuration dialogs of the multi-record sounder plug-ins (dual-frequency, logger,
// columns, survey boat, portable, XDR, altimeter), opened through each staged plug-in's
// ConfigurePlugin export and driven offscreen as a user would: captions, groups, lists, edits
// that follow their list or check box, the saved parameter string; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"
#include "SounderDialogSupport.h"
#include "support/GuiSupport.h"

namespace sounderlinedialogs {

// One plug-in's dialog. What differs too much for plain data, such as edits which follow a check
// box or a list, is checked by the row's own drive function.
struct LineDialogCase {
    const char* deliverable;
    const char* caption;
    QStringList groups;
    // Whether the dialog has a latency field at all. It also decides which latency is expected
    // after OK.
    bool latency;
    // Null for dialogs with nothing of their own to set; the test checks for that before calling.
    std::function<void(QDialog*)> drive;   // checks the defaults, then makes the user's choices
    // Also put in as stored options by the Cancel test.
    const char* saved;                     // the parameter string after OK
};

// Selects by position, not by item data. A failing ASSERT returns from this helper only, and the
// calling drive function carries on.
void Pick(QDialog* dialog, const char* key, int index)
{
    auto* list = dialog->findChild<QComboBox*>(QString::fromLatin1(key));
    ASSERT_NE(list, nullptr) << key;
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

// Gives null when the dialog has no such edit. The Cancel test uses that to find out which fields
// a plug-in has.
QLineEdit* Edit(QDialog* dialog, const char* key)
{
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(key));
}

// Goes through key events instead of setText, so the edit treats the text as user input and a
// disabled edit keeps its value.
void Type(QDialog* dialog, const char* key, const QString& text)
{
    QLineEdit* edit = Edit(dialog, key);
    ASSERT_NE(edit, nullptr) << key;
    edit->setFocus();
    edit->selectAll();
    // Empties the field first, so nothing of the old value is left even when text is empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Compares all texts in order, but the item data of the current entry only.
void ExpectList(QDialog* dialog, const char* key, const QStringList& texts, int currentData)
{
    auto* list = dialog->findChild<QComboBox*>(QString::fromLatin1(key));
    ASSERT_NE(list, nullptr) << key;
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    // Comparing whole lists covers count, order and wording at once.
    EXPECT_EQ(shown, texts);
    EXPECT_EQ(list->currentData().toInt(), currentData);
}

const std::vector<LineDialogCase>& LineDialogCases()
{
    static const std::vector<LineDialogCase> cases = {
        {"UnabaraDualfreq", "Unabara Hydro-2F Configuration", {"Connection", "Device"}, true, nullptr, ""},
        {"UnabaraLogger", "Unabara UnabaraLogger Configuration", {"Connection", "Device"}, true, nullptr, ""},
        {"SounderAscii",
         "Generic Echosounder Plugin",
         {"Connection", "Device", "Echosounder Hi Frequency", "Echosounder Lo Frequency"},
         true,
         [](QDialog* d) {
             auto* useLo = d->findChild<QCheckBox*>(QStringLiteral("1005"));
             ASSERT_NE(useLo, nullptr);
             EXPECT_EQ(useLo->text(), QStringLiteral("Use Lo Frequency"));
             EXPECT_FALSE(useLo->isChecked());
             // Shown with four decimals but saved with three: the 0.01 typed below becomes
             // "scaleLo=0.010;".
             EXPECT_EQ(Edit(d, "scaleLo")->text(), QStringLiteral("1.0000"));
             // The four fields of a group follow its check box.
             for (const char* key : {"headerLo", "offsetLo", "lengthLo", "scaleLo", "headerHi"})
                 EXPECT_FALSE(Edit(d, key)->isEnabled()) << key;
             QTest::mouseClick(useLo, Qt::LeftButton, {}, QPoint(5, useLo->height() / 2));
             for (const char* key : {"headerLo", "offsetLo", "lengthLo", "scaleLo"})
                 EXPECT_TRUE(Edit(d, key)->isEnabled()) << key;
             // The Hi group has its own check box, still clear, so ticking the Lo box must not
             // enable its fields.
             EXPECT_FALSE(Edit(d, "headerHi")->isEnabled());
             Type(d, "headerLo", QStringLiteral("D1"));
             Type(d, "offsetLo", QStringLiteral("4"));
             Type(d, "lengthLo", QStringLiteral("6"));
             Type(d, "scaleLo", QStringLiteral("0.01"));
             Type(d, "scaleHi", QStringLiteral("7"));   // disabled: takes nothing
         },
         "enableHi=0;headerHi=;offsetHi=0;lengthHi=0;scaleHi=1.000;enableLo=1;headerLo=D1;offsetLo=4;lengthLo=6;"
         "scaleLo=0.010;"},
        {"OceanscienceBoat",
         "OceanScience Z-Boat Configuration",
         {"Connection", "Echosounder Device"},
         false,
         [](QDialog* d) {
             // The last argument is item data, not a position.
             ExpectList(d, "protocol",
                        {"ASCII", "OhmexPortable Old", "OhmexPortable New", "NMEA ($SDDBK)", "NMEA ($SDDBS)",
                         "NMEA ($SDDBT)", "NMEA ($SDDPT)", "Odom SBT", "Odom DBT", "Atlas Deso 25"},
                        3);
             // Index 2 is "OhmexPortable New", saved as 09, so a stored value can't be read as a
             // list position.
             Pick(d, "protocol", 2);
         },
         "protocol=09;"},
        {"OhmexPortable",
         "Ohmex OhmexPortable Configuration",
         {"Connection", "Device"},
         true,
         [](QDialog* d) {
             ExpectList(d, "protocol",
                        {"Old OhmexPortable", "Simple ASCII", "DBT NMEA", "DPT NMEA", "Odom SBT", "DESO 25", "System",
                         "New OhmexPortable", "OhmexPortable DFX"},
                        8);
             QLineEdit* quality = Edit(d, "quality");
             ASSERT_NE(quality, nullptr);
             EXPECT_EQ(quality->text(), QStringLiteral("0"));
             EXPECT_TRUE(quality->isEnabled());
             // Only the three formats with a quality value enable the minimum.
             const bool enabled[] = {true, false, false, false, false, false, true, true, false};
             // Walks through every entry in list order, so enabled needs one value for each of the
             // nine texts above. True stands at 0, 6 and 7.
             for (int i = 0; i < 9; ++i) {
                 Pick(d, "protocol", i);
                 EXPECT_EQ(quality->isEnabled(), enabled[i]) << i;
             }
             // The loop ended on index 8, where the quality edit is disabled. An entry that
             // enables it has to be picked before typing.
             Pick(d, "protocol", 6);
             // The quality is saved in hexadecimal: 90 is 5 * 16 + 10, hence "quality=5A;".
             Type(d, "quality", QStringLiteral("90"));
             auto* note = d->findChild<QLabel*>(QStringLiteral("note"));
             ASSERT_NE(note, nullptr);
             EXPECT_TRUE(note->text().contains(QStringLiteral("OhmexPortable DFX")));
         },
         "protocol=07;quality=5A;"},
        {"OhmexCompact",
         "Ohmex OhmexCompact Configuration",
         {"Connection", "Device"},
         true,
         [](QDialog* d) {
             ExpectList(d, "protocol", {"OhmexCompact ASCII", "NMEA", "Odom SBT", "Atlas Deso 22/25", "Old NMEA"}, 0);
             // Index 4, "Old NMEA", is saved as 07.
             Pick(d, "protocol", 4);
         },
         "protocol=07;"},
        {"SightReceiver", "Sight SightReceiver Configuration", {"Connection"}, false, nullptr, ""},
        {"ValeportAltimeter",
         "Valeport VA500(P) Configuration",
         {"Connection", "Device", "Pressure (VA500P Only)"},
         true,
         [](QDialog* d) {
             EXPECT_EQ(Edit(d, "density")->text(), QStringLiteral("1000.00"));
             EXPECT_EQ(Edit(d, "latitude")->text(), QStringLiteral("45.00"));
             EXPECT_TRUE(sounderdialog::LabelShown(d, QStringLiteral("kg/m3")));
             EXPECT_TRUE(sounderdialog::LabelShown(d, QStringLiteral("degrees")));
             // Saved with three decimals as 1025.500, while the field shows two; the Cancel test
             // expects 1025.50 there.
             Type(d, "density", QStringLiteral("1025.5"));
             Type(d, "latitude", QStringLiteral("north"));   // no number: stored as 0.000
         },
         "density=1025.500;latitude=0.000;"},
    };
    return cases;
}

// The parameter is an index into LineDialogCases(), and each test has its own CPlugin object.
class SounderLineDialogs : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const LineDialogCase& c = LineDialogCases()[static_cast<std::size_t>(GetParam())];
        // When loading fails, GoogleTest skips the test body.
        ASSERT_EQ(m_plugin.Load(sounderdialog::StagedPlugin(c.deliverable)), 0);
    }
    CPlugin m_plugin;
};

// Runs the steps common to all rows, the latency among them, and leaves the rest to the row's
// drive function before pressing OK.
TEST_P(SounderLineDialogs, DefaultsChoicesAndTheSavedParameters)
{
    const LineDialogCase& c = LineDialogCases()[static_cast<std::size_t>(GetParam())];
    CDeviceConfig config;
    config.connection = 0;
    config.latency = 250;
    m_plugin.PutConfig(&config);

    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(sounderdialog::GroupTitles(dialog), c.groups);
        EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("Serial Port:")));
        // Compared with the row's flag, so a latency label in a dialog that should have none fails
        // as well.
        EXPECT_EQ(sounderdialog::LabelShown(dialog, QStringLiteral("Latency:")), c.latency);
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        EXPECT_EQ(latency != nullptr, c.latency);
        if (latency) {
            EXPECT_EQ(latency->text(), QStringLiteral("250"));
            // Selecting first makes the typed 120 replace the 250.
            latency->selectAll();
            QTest::keyClicks(latency, QStringLiteral("120"));
        }
        // Calling an empty std::function would throw, and several rows have none.
        if (c.drive)
            c.drive(dialog);
        // Taken after the choices, so the picture shows the edited dialog.
        bvtest::SaveScreen(dialog, QString::fromLatin1(c.deliverable) + QStringLiteral("_config"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved;
    m_plugin.GetConfig(&saved);
    // Compared as std::string, which GoogleTest prints as readable text when the two differ.
    EXPECT_EQ(saved.advancedOptions.toStdString(), std::string(c.saved));
    // Without a latency field the 250 put in has to come through OK unchanged.
    EXPECT_EQ(saved.latency, c.latency ? 120 : 250);
}

// Opens the dialog with the row's saved string and a network connection, notes what two of the
// fields show, changes the protocol list where there is one, and cancels.
TEST_P(SounderLineDialogs, StoredValuesShowAndCancelChangesNothing)
{
    const LineDialogCase& c = LineDialogCases()[static_cast<std::size_t>(GetParam())];
    CDeviceConfig config;
    config.connection = 1;
    config.hostName = QStringLiteral("10.0.0.7");
    config.socketPortLocal = 4001;
    config.latency = 40;
    config.advancedOptions = QString::fromLatin1(c.saved);
    m_plugin.PutConfig(&config);
    // Filled while the dialog is open and checked after it has closed, as only two of the plug-ins
    // have an expected value.
    QString shownDensity;
    QString shownQuality;
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit"))->text(), QStringLiteral("10.0.0.7"));
        if (QLineEdit* density = Edit(dialog, "density"))
            shownDensity = density->text();
        if (QLineEdit* quality = Edit(dialog, "quality"))
            shownQuality = quality->text();
        // The stored strings select index 2, 6 or 4 in the rows with this list, so index 0 is a
        // real change for Cancel to discard. The quality is read before this, while the stored
        // protocol is still selected.
        if (auto* list = dialog->findChild<QComboBox*>(QStringLiteral("protocol")))
            list->setCurrentIndex(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    EXPECT_EQ(result, -1);
    // Checks the way back from the stored 1025.500 to two decimals on screen.
    if (QByteArray(c.deliverable) == "ValeportAltimeter") {
        EXPECT_EQ(shownDensity, QStringLiteral("1025.50"));
    }
    if (QByteArray(c.deliverable) == "OhmexPortable") {
        // The stored 5A is hexadecimal and must appear as decimal 90.
        EXPECT_EQ(shownQuality, QStringLiteral("90"));
    }
    CDeviceConfig after;
    m_plugin.GetConfig(&after);
    // Compares the configuration as a whole, so a protocol change that slipped through Cancel
    // would show up here.
    EXPECT_TRUE(after == config);
}

// The end is written out: 8 rows give indices 0 to 7. Change it together with the table, since a
// new row isn't run until the number grows, and a number above the row count would index past the
// end.
INSTANTIATE_TEST_SUITE_P(Lines, SounderLineDialogs, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Used as the test's name suffix, so deliverable must be unique among
                             // the rows and contain only characters GoogleTest accepts in names.
                             return std::string(LineDialogCases()[static_cast<std::size_t>(info.param)].deliverable);
                         });

} // namespace sounderlinedialogs
