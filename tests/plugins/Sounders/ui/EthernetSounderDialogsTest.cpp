// The configuration dialogs of the Ethernet echosounder plug-ins, opened through each staged
// plug-in's ConfigurePlugin export and driven offscreen as a user would: no connection rows, the
// port edits, channel lists, talker edit, check box and latency with their defaults, the
// sentence dialog, the saved parameter string; Cancel changes nothing.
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
#include <QTreeWidget>

#include "SounderDialogSupport.h"
#include "support/GuiSupport.h"
#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"

namespace ethdialogs {

// One entry describes a plug-in and what its dialog must show when nothing is stored. The group
// titles are compared as a whole list, so their order counts. The first entry of edits must be a
// port field, because the test overwrites edits[0] and expects the new number in the saved string.
// The numbers in lists are item data, not positions in the combo box.
struct DialogCase {
    const char* deliverable;
    const char* caption;
    QStringList groups;
    QList<QPair<const char*, const char*>> edits;   // object name, default text
    QList<QPair<const char*, int>> lists;           // key, default item data
    const char* note;                               // part of the information note
};

// The list is built at the first call and kept until the program ends, so references to its
// entries stay valid throughout a test. An entry's position is its test parameter: 0 is
// KongsbergSounder, 1 CeehydroImaging, 2 OdomEthernet. A new entry also needs a wider Range in the
// instantiation below and its own branch in the expected string.
const QList<DialogCase>& DialogCases()
{
    static const QList<DialogCase> cases = {
        {"KongsbergSounder", "Kongsberg KongsbergSounder Series Configuration",
         {"TCP/IP Settings", "Channel Assignment", "NMEA0183 Settings", "Advanced"},
         {{"port", "20000"}, {"Talkers", ""}, {"latency", "0"}},
         {{"channelHi", 1}, {"channelLo", 2}},
         "By default this port is set to 20000."},
        {"CeehydroImaging", "CeehydroImaging Ethernet Plugin Configuration",
         {"TCP/IP Settings", "Channel Assignment", "Advanced"},
         {{"portP", "1234"}, {"portD", "1235"}, {"latency", "0"}},
         {{"channelHi", 1}, {"channelLo", 2}},
         "Make sure you set the latency to zero"},
        {"OdomEthernet", "Odom MK3 Ethernet Plugin Config", {"TCP/IP Settings", "Channel Assignment", "Advanced"},
         {{"portD", "1600"}, {"portC", "1601"}, {"latency", "0"}},
         {{"channelHi", 1}, {"channelLo", 2}},
         "please use the \"OdomSounder\" plugin."},
    };
    return cases;
}

class EthernetDialogs : public ::testing::TestWithParam<int> {
protected:
    const DialogCase& Case() const { return DialogCases()[GetParam()]; }
    // A fatal failure in SetUp keeps the test body from running, so the body can use m_plugin
    // without checking again that the library was loaded.
    void SetUp() override
    {
        ASSERT_EQ(m_plugin.Load(sounderdialog::StagedPlugin(Case().deliverable)), 0);
    }
    CPlugin m_plugin;
};

TEST_P(EthernetDialogs, DefaultsAndTheSavedParameters)
{
    const DialogCase& c = Case();
    CDeviceConfig config;
    // Reading the settings first means that PutConfig below changes the options and the latency
    // and hands the other fields back as they were.
    m_plugin.GetConfig(&config);
    EXPECT_EQ(config.connection, 1);
    EXPECT_EQ(config.socketType, 1);
    config.advancedOptions.clear();   // the library may be loaded from an earlier test
    config.latency = 0;
    m_plugin.PutConfig(&config);

    // RunDialog takes the call that opens the dialog and the steps to perform in it, and passes on
    // what ConfigurePlugin returned: 0 after OK, -1 after Cancel. A failed ASSERT within the steps
    // leaves the lambda, not the test.
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(sounderdialog::GroupTitles(dialog), c.groups);
        EXPECT_FALSE(sounderdialog::LabelShown(dialog, QStringLiteral("Connection:")));
        EXPECT_FALSE(sounderdialog::LabelShown(dialog, QStringLiteral("Host IP:")));
        for (const auto& [name, text] : c.edits) {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr) << name;
            // findChild also returns hidden widgets, so finding the edit does not yet show that
            // the user can see it.
            EXPECT_TRUE(edit->isVisible()) << name;
            EXPECT_EQ(edit->text(), QString::fromLatin1(text)) << name;
        }
        for (const auto& [key, data] : c.lists) {
            auto* list = dialog->findChild<QComboBox*>(QString::fromLatin1(key));
            ASSERT_NE(list, nullptr) << key;
            EXPECT_EQ(list->currentData().toInt(), data) << key;
        }
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("note"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QString::fromLatin1(c.note)));
        bvtest::SaveScreen(dialog, QString::fromLatin1(c.deliverable) + QStringLiteral("_config"));

        // The user's choices: the first port edit, the low channel to its last item, the box
        // ticked where there is one, the talkers, another latency.
        sounderdialog::TypeInto(dialog->findChild<QLineEdit*>(QString::fromLatin1(c.edits[0].first)), QStringLiteral("20001"));
        auto* low = dialog->findChild<QComboBox*>(QStringLiteral("channelLo"));
        // For KongsbergSounder and OdomEthernet this moves the low channel from its default 2 to
        // 3. For CeehydroImaging the last item is the default itself, so 2 is expected again in
        // the saved string.
        sounderdialog::PickItem(low, low->count() - 1);
        // keyClicks adds to the text already there. The field was found empty above, so it now
        // holds exactly GP.
        if (auto* talkers = dialog->findChild<QLineEdit*>(QStringLiteral("Talkers")))
            QTest::keyClicks(talkers, QStringLiteral("GP"));
        // The click goes 5 pixels from the left edge, where the tick mark sits. A check box can be
        // laid out wider than its mark and text, and a click in the middle of the widget could
        // then miss both.
        if (auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("timeStamps")))
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        sounderdialog::TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("latency")), QStringLiteral("120"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved;
    m_plugin.GetConfig(&saved);
    // KongsbergSounder as an example: port goes from 20000 to 20001, channelHi keeps its default
    // 1, channelLo goes from 2 to 3 and Talkers from empty to GP. In the two-port dialogs the
    // second port keeps its default, 1235 or 1601. The last branch serves whatever deliverable is
    // not named before it.
    const QString expected = QString::fromLatin1(c.deliverable) == QStringLiteral("KongsbergSounder")
                                 ? QStringLiteral("port=20001;channelHi=1;channelLo=3;Talkers=GP;")
                             : QString::fromLatin1(c.deliverable) == QStringLiteral("CeehydroImaging")
                                 ? QStringLiteral("portP=20001;portD=1235;channelHi=1;channelLo=2;timeStamps=1;")
                                 : QStringLiteral("portD=20001;portC=1601;channelHi=1;channelLo=3;");
    // The whole string is compared, so the order of the keys and the closing semicolon matter too.
    // The latency is not part of it; it comes back in its own field.
    EXPECT_EQ(saved.advancedOptions, expected);
    EXPECT_EQ(saved.latency, 120);
    EXPECT_EQ(saved.connection, 1);

    // Stored values show again; Cancel keeps the settings as they were.
    const int cancelled = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QString::fromLatin1(c.edits[0].first))->text(), QStringLiteral("20001"));
        auto* low = dialog->findChild<QComboBox*>(QStringLiteral("channelLo"));
        EXPECT_EQ(low->currentIndex(), low->count() - 1);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("latency"))->text(), QStringLiteral("120"));
        // This leaves an unsaved change in the dialog, so the comparison after Cancel has
        // something to detect.
        sounderdialog::TypeInto(dialog->findChild<QLineEdit*>(QString::fromLatin1(c.edits[0].first)), QStringLiteral("not a port"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    EXPECT_EQ(cancelled, -1);
    CDeviceConfig after;
    m_plugin.GetConfig(&after);
    EXPECT_TRUE(after == saved);
}

// Range leaves out its upper end, so 0, 1 and 2 are run, one for each entry of DialogCases().
// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which binds the deliverable strings as well.
INSTANTIATE_TEST_SUITE_P(Plugins, EthernetDialogs, ::testing::Range(0, 3), [](const ::testing::TestParamInfo<int>& info) {
    return std::string(DialogCases()[info.param].deliverable);
});

// The sentence dialog of the UDP sounder: its fifteen rows in order, all checked without a stored
// mask; Select All stores 70F17F, Select None 00, Cancel leaves the mask.
TEST(KongsbergSentenceDialog, SelectAllNoneAndCancel)
{
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/KongsbergSounder.so")), 0);
    CDeviceConfig config;
    plugin.GetConfig(&config);
    // Clearing the options removes a stored sentence mask, which the first run below depends on.
    config.advancedOptions.clear();
    plugin.PutConfig(&config);

    // Runs the sentence dialog from the configuration dialog; action gets the sentence dialog.
    auto sentences = [&](const std::function<void(QDialog*)>& action) {
        // Two dialogs are nested here. The outer RunDialog drives the configuration dialog, and
        // its steps start an inner RunDialog whose opening call is the click on the sentences
        // button. The value passed on to the tests is the result of the outer dialog.
        return bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("sentencesButton"));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(sounderdialog::LabelShown(dialog, QStringLiteral("Sentences:")));
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return 0;
                },
                action);
            // The configuration dialog is closed with OK whatever was done in the sentence dialog.
            // After a Cancel there, it is therefore that Cancel alone that must keep the mask
            // unchanged.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        });
    };
    // Buttons are matched by their exact visible text. If no button has it, nothing is clicked.
    auto clickButton = [](QDialog* dialog, const QString& text) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                QTest::mouseClick(b, Qt::LeftButton);
    };

    EXPECT_EQ(sentences([&](QDialog* dialog) {
                  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("NMEA0183 Sentences"));
                  auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("sentenceList"));
                  ASSERT_NE(list, nullptr);
                  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Code"));
                  QStringList codes;
                  int checked = 0;
                  for (int i = 0; i < list->topLevelItemCount(); ++i) {
                      codes << list->topLevelItem(i)->text(0);
                      checked += list->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
                  }
                  EXPECT_EQ(codes.join(','), QStringLiteral("GGA,GLL,RMC,VTG,ZDA,GSA,GSV,GGK,DBK,DBS,DBT,DPT,HDG,HDM,HDT"));
                  EXPECT_EQ(checked, 15);
                  // Row 4, counted from 0, is ZDA, and column 1 holds its description.
                  EXPECT_EQ(list->topLevelItem(4)->text(1), QStringLiteral("GPS - Time and Date"));
                  bvtest::SaveScreen(dialog, QStringLiteral("KongsbergSounder_sentences"));
                  // The rows start out checked, so Select All would have nothing to change.
                  // Clearing them first makes the mask below depend on both buttons.
                  clickButton(dialog, QStringLiteral("Select None"));
                  clickButton(dialog, QStringLiteral("Select All"));
                  clickButton(dialog, QStringLiteral("OK"));
              }),
              0);
    plugin.GetConfig(&config);
    // The mask has one set bit for each of the fifteen rows: read as hexadecimal, 70 has three, F1
    // five and 7F seven. The check uses contains because the same string carries the other
    // settings of the dialog.
    EXPECT_TRUE(config.advancedOptions.contains(QStringLiteral("sentences=70F17F;"))) << config.advancedOptions.toStdString();

    EXPECT_EQ(sentences([&](QDialog* dialog) {
                  clickButton(dialog, QStringLiteral("Select None"));
                  clickButton(dialog, QStringLiteral("OK"));
              }),
              0);
    plugin.GetConfig(&config);
    // An empty choice has to be stored as 00 and not left out, since a missing mask shows the rows
    // as checked. The semicolon in the searched text makes sure that 00 is the complete value.
    EXPECT_TRUE(config.advancedOptions.contains(QStringLiteral("sentences=00;"))) << config.advancedOptions.toStdString();

    EXPECT_EQ(sentences([&](QDialog* dialog) {
                  auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("sentenceList"));
                  // Unchecked rows show that the stored 00 was read back and not taken for a
                  // missing mask.
                  for (int i = 0; i < list->topLevelItemCount(); ++i)
                      EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked);
                  clickButton(dialog, QStringLiteral("Select All"));
                  clickButton(dialog, QStringLiteral("Cancel"));
              }),
              0);
    plugin.GetConfig(&config);
    EXPECT_TRUE(config.advancedOptions.contains(QStringLiteral("sentences=00;"))) << config.advancedOptions.toStdString();
}

} // namespace ethdialogs
