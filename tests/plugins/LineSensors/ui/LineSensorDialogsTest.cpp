// The configuration dialogs of the line sensor plug-ins, opened through each staged plug-in's
// ConfigurePlugin export and driven offscreen as a user would: defaults, lists whose display
// order is not that of their stored codes, field definitions and scale factors, channel boxes,
// the saved parameter string; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"
#include "support/GuiSupport.h"

namespace {

// Returns the value of the first token whose name is exactly key. A key stored with no value gives
// an empty string, while a missing key gives the absent marker. Tests rely on that difference:
// "fieldH=;" yields "" and a string without fieldH yields "<absent>".
QString Key(const CDeviceConfig& config, const char* key, const QString& absent = QStringLiteral("<absent>"))
{
    // Parameter strings are "key=value;" tokens.
    for (const QString& token : config.advancedOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The split is at the first equals sign, so a value may itself contain one. A position of
        // 0 (no name) or -1 (no equals sign) is skipped.
        const qsizetype equals = token.indexOf(QLatin1Char('='));
        if (equals > 0 && token.left(equals) == QLatin1String(key))
            return token.mid(equals + 1);
    }
    return absent;
}

// Must be called while the dialog is on screen, because isVisible() is false for the children of a
// hidden window. Hidden group boxes are left out, so the result is what the user can read, from
// top to bottom.
QStringList VisibleGroupTitles(QDialog* dialog)
{
    QList<QGroupBox*> boxes;
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
        if (box->isVisible())
            boxes << box;
    // findChildren follows the object tree, not the layout, so the boxes are ordered by their
    // vertical position. y() is relative to the parent widget, which makes the order meaningful
    // for boxes that share a parent.
    std::sort(boxes.begin(), boxes.end(), [](QGroupBox* a, QGroupBox* b) { return a->y() < b->y(); });
    QStringList titles;
    for (QGroupBox* box : boxes)
        titles << box->title();
    return titles;
}

// Finds a control by its numeric id, which the dialogs use in decimal as the object name: id 4004
// is the widget named "4004". A missing or wrongly typed control is recorded as a failure and null
// is returned. ASSERT_ macros cannot be used here because they need a void function, so callers
// that go on to use the pointer repeatedly assert it themselves.
template <typename T>
T* Control(QDialog* dialog, int id)
{
    T* widget = dialog->findChild<T*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Replaces the whole text with real key events. Typing passes through a validator or input
// handling on the field, which setText() would bypass, so the text that ends up there can differ
// from the text given.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Moves the selection with the arrow keys until it reaches the wanted display index; from 0 to 2
// that is two Down presses. The index counts rows as shown, not stored codes. It must lie within
// the list, since the loops end only when the current index gets there.
void ChooseIndex(QComboBox* list, int index)
{
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

// Presses a button found by object name, such as "okButton". The click is handled before this
// returns, so if the handler opens a modal box, the call does not come back until that box is
// closed.
void Click(QDialog* dialog, const char* button)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

// Fixture holding one plug-in for the usual sequence: Open loads and configures it, the test
// drives its dialog, and Saved reads back what the plug-in now holds. The assertions after the
// dialog therefore check the plug-in's own state, not the widgets.
class LineSensorDialogs : public ::testing::Test {
protected:
    // The deliverable is the library's base name without ".so"; it is looked up in the Plugins
    // directory of the stage tree. Load must return 0 before a configuration is handed over.
    void Open(const char* deliverable, const CDeviceConfig& config)
    {
        ASSERT_EQ(m_plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/") + deliverable + QStringLiteral(".so")), 0);
        // The plug-in is given a local copy, so the caller's configuration stays as the test wrote
        // it.
        CDeviceConfig copy;
        copy.CopyFrom(config);
        m_plugin.PutConfig(&copy);
    }
    CDeviceConfig Saved()
    {
        CDeviceConfig saved;
        m_plugin.GetConfig(&saved);
        return saved;
    }
    // GoogleTest builds a new fixture for each test, so no configuration carries over from one
    // test to the next through this member.
    CPlugin m_plugin;
};

} // namespace

// Each axis has a block of controls five ids apart: header, offset, length and scale are 1001 to
// 1004 for yaw, and the same fields start at 1011 for roll. Hence 1009 is the pitch scale and 1014
// the roll scale.
TEST_F(LineSensorDialogs, MotionFieldsShowDefaultsAndKeepEveryDigitOfTheScale)
{
    CDeviceConfig config;
    config.latency = 250;
    // Only the roll scale is stored, so the other fields must come up with their defaults.
    config.advancedOptions = QStringLiteral("scaleR=0.00004;");
    Open("MotionInput", config);
    // The first callable opens the dialog and supplies the result; the second drives the dialog
    // while it is open. In these tests OK gives 0 and Cancel gives -1.
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generic Motion Sensor Plugin (Yaw-Pitch-Roll)"));
        EXPECT_EQ(VisibleGroupTitles(dialog), (QStringList{QStringLiteral("Connection"), QStringLiteral("Device"),
                                                           QStringLiteral("Motion - YAW"), QStringLiteral("Motion - PITCH"),
                                                           QStringLiteral("Motion - ROLL")}));
        EXPECT_EQ(Control<QLineEdit>(dialog, 4004)->text(), QStringLiteral("250"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 1001)->text(), QString());
        EXPECT_EQ(Control<QLineEdit>(dialog, 1002)->text(), QStringLiteral("0"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 1003)->text(), QStringLiteral("0"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 1004)->text(), QStringLiteral("1.0000"));
        // Four decimals would show 0.0000: the stored factor is shown whole.
        EXPECT_EQ(Control<QLineEdit>(dialog, 1014)->text(), QStringLiteral("4e-05"));
        bvtest::SaveScreen(dialog, QStringLiteral("MotionInput_config"));
        Retype(Control<QLineEdit>(dialog, 1001), QStringLiteral("$HPR"));
        Retype(Control<QLineEdit>(dialog, 1002), QStringLiteral("5"));
        // Mixed text in a numeric field must be saved as its number: "6 characters" becomes
        // lengthY=6. The plain "x" typed into the roll offset below must be saved as 0.
        Retype(Control<QLineEdit>(dialog, 1003), QStringLiteral("6 characters"));
        Retype(Control<QLineEdit>(dialog, 1004), QStringLiteral("0.0004"));
        Retype(Control<QLineEdit>(dialog, 1009), QStringLiteral("-1"));
        // A header is free text, so the question mark must survive into the saved string.
        Retype(Control<QLineEdit>(dialog, 1011), QStringLiteral("scale?"));
        Retype(Control<QLineEdit>(dialog, 1012), QStringLiteral("x"));
        Click(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    const CDeviceConfig saved = Saved();
    EXPECT_EQ(Key(saved, "headerY"), QStringLiteral("$HPR"));
    EXPECT_EQ(Key(saved, "offsetY"), QStringLiteral("5"));
    EXPECT_EQ(Key(saved, "lengthY"), QStringLiteral("6"));
    EXPECT_EQ(Key(saved, "scaleY"), QStringLiteral("0.0004"));
    EXPECT_EQ(Key(saved, "scaleP"), QStringLiteral("-1"));
    EXPECT_EQ(Key(saved, "headerR"), QStringLiteral("scale?"));
    EXPECT_EQ(Key(saved, "offsetR"), QStringLiteral("0"));
    // This field was not edited. The factor was given as 0.00004 and comes back as 4e-05, the same
    // value in the form the dialog showed; rounding to four decimals would have lost it.
    EXPECT_EQ(Key(saved, "scaleR"), QStringLiteral("4e-05"));
    EXPECT_EQ(saved.latency, 250);
}

// The fix list is sorted by name, so a row number is not a code: RTK Fixed is row 2 with code 5,
// and RTK Floating is row 3 with code 4. Saving the row instead of the code would fail here.
TEST_F(LineSensorDialogs, TotalStationListShowsSortedNamesAndStoresCodes)
{
    CDeviceConfig config;
    Open("TrimbleStation", config);
    int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Trimble Total Station"));
        auto* format = Control<QComboBox>(dialog, 4003);
        auto* fix = Control<QComboBox>(dialog, 4005);
        ASSERT_TRUE(format && fix);
        EXPECT_EQ(format->currentText(), QStringLiteral("NMEA"));
        // Names are gathered in display order, so the comparison fixes the sorting as well as the
        // content.
        QStringList names;
        for (int i = 0; i < fix->count(); ++i)
            names << fix->itemText(i);
        EXPECT_EQ(names, (QStringList{QStringLiteral("Autonomous"), QStringLiteral("Differential"),
                                      QStringLiteral("RTK Fixed"), QStringLiteral("RTK Floating")}));
        EXPECT_EQ(fix->currentText(), QStringLiteral("Autonomous"));
        bvtest::SaveScreen(dialog, QStringLiteral("TrimbleStation_config"));
        // Row 0 is CSV: it is saved as protocol 00, and the second dialog shows that code as
        // "CSV".
        ChooseIndex(format, 0);
        ChooseIndex(fix, 2);   // third shown, code 5
        Click(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig saved = Saved();
    EXPECT_EQ(Key(saved, "protocol"), QStringLiteral("00"));
    EXPECT_EQ(Key(saved, "fix"), QStringLiteral("05"));

    // RTK Floating (4) is shown last; Cancel keeps everything as it was.
    saved.advancedOptions = QStringLiteral("protocol=00;fix=04;");
    // The latency differs from the 999 typed below, so an edit that leaked through Cancel would
    // show in the final comparison.
    saved.latency = 40;
    m_plugin.PutConfig(&saved);
    result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        auto* fix = Control<QComboBox>(dialog, 4005);
        ASSERT_TRUE(fix);
        // Code 4 must select row 3, the reverse of the lookup made when saving.
        EXPECT_EQ(fix->currentIndex(), 3);
        EXPECT_EQ(Control<QComboBox>(dialog, 4003)->currentText(), QStringLiteral("CSV"));
        ChooseIndex(fix, 0);
        Retype(Control<QLineEdit>(dialog, 4004), QStringLiteral("999"));
        Click(dialog, "cancelButton");
    });
    EXPECT_EQ(result, -1);
    const CDeviceConfig after = Saved();
    // Compares the configuration objects rather than just the two settings that were edited.
    EXPECT_TRUE(after == saved);
}

// The same control 4005 starts at Autonomous for the total station but at RTK Fixed here.
// Accepting the dialog untouched must still write that default, as code 05.
TEST_F(LineSensorDialogs, TrackerDefaultsToRtkFixed)
{
    Open("TrimbleTracker", CDeviceConfig());
    bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Trimble TrimbleTracker Configuration"));
        auto* fix = Control<QComboBox>(dialog, 4005);
        ASSERT_TRUE(fix);
        EXPECT_EQ(fix->currentText(), QStringLiteral("RTK Fixed"));
        Click(dialog, "okButton");
    });
    EXPECT_EQ(Key(Saved(), "fix"), QStringLiteral("05"));
}

// Channel n is bit n of one mask, saved in hexadecimal. A, C and J are bits 0, 2 and 9: 0x001 +
// 0x004 + 0x200 = 0x205.
TEST_F(LineSensorDialogs, TideChannelsMakeOneMask)
{
    CDeviceConfig config;
    config.latency = 70;
    Open("TideTelemetry", config);
    bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("TideTelemetry Tide Receiver Configuration"));
        // Looked up directly because Control would report the expected absence as a failure.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("4004")), nullptr);   // no latency here
        for (int n = 0; n < 10; ++n) {
            auto* box = Control<QCheckBox>(dialog, 2000 + n);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), QStringLiteral("Channel \"%1\"").arg(QChar(u'A' + n)));
            EXPECT_EQ(box->isChecked(), n == 0);   // channel A by default
        }
        bvtest::SaveScreen(dialog, QStringLiteral("TideTelemetry_config"));
        auto* c = Control<QCheckBox>(dialog, 2002);
        // mouseClick aims at the widget's centre by default. A check box stretched by its layout
        // may not react there, so the click goes 5 pixels from the left edge, over the indicator.
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, c->height() / 2));
        auto* j = Control<QCheckBox>(dialog, 2009);
        QTest::mouseClick(j, Qt::LeftButton, {}, QPoint(5, j->height() / 2));
        Click(dialog, "okButton");
    });
    CDeviceConfig saved = Saved();
    EXPECT_EQ(Key(saved, "channels"), QStringLiteral("205"));
    // The dialog has no latency field, yet pressing OK must keep the value it was given.
    EXPECT_EQ(saved.latency, 70);

    // 0A is binary 1010, so bits 1 and 3 check channels B and D. Channel A must be clear, as its
    // default applies only when no mask is stored.
    saved.advancedOptions = QStringLiteral("channels=0A;");
    m_plugin.PutConfig(&saved);
    bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        for (int n = 0; n < 10; ++n)
            EXPECT_EQ(Control<QCheckBox>(dialog, 2000 + n)->isChecked(), n == 1 || n == 3) << n;
        Click(dialog, "cancelButton");
    });
}

// A name that is stored but empty is a user's choice and stays empty; a name whose key is missing
// takes its default.
TEST_F(LineSensorDialogs, TransducerNamesDefaultOnlyWhenAbsent)
{
    // A new device starts with the four default names stored.
    {
        // This instance is never given a configuration, so GetConfig shows what the plug-in starts
        // with. The inner scope ends its life before the fixture loads the same library.
        CPlugin fresh;
        ASSERT_EQ(fresh.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/TransducerValues.so")), 0);
        CDeviceConfig initial;
        fresh.GetConfig(&initial);
        EXPECT_EQ(initial.advancedOptions, QStringLiteral("fieldL=XDLO;fieldH=XDHI;fieldP=PTCH;fieldR=ROLL;"));
    }
    CDeviceConfig config;
    // Covers the three cases at once: fieldH is present but empty, fieldP has its own value, and
    // fieldL and fieldR are missing.
    config.advancedOptions = QStringLiteral("fieldH=;fieldP=PITCH;");
    Open("TransducerValues", config);
    bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("NMEA0183 - XDR - Configuration"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 5002)->text(), QString());
        EXPECT_EQ(Control<QLineEdit>(dialog, 5003)->text(), QStringLiteral("XDLO"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 5000)->text(), QStringLiteral("PITCH"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 5001)->text(), QStringLiteral("ROLL"));
        bvtest::SaveScreen(dialog, QStringLiteral("TransducerValues_config"));
        Retype(Control<QLineEdit>(dialog, 5001), QStringLiteral("HEEL"));
        Click(dialog, "okButton");
    });
    const CDeviceConfig saved = Saved();
    // An empty result proves the key was written with no value, since a dropped key would read
    // "<absent>".
    EXPECT_EQ(Key(saved, "fieldH"), QString());
    EXPECT_EQ(Key(saved, "fieldL"), QStringLiteral("XDLO"));
    EXPECT_EQ(Key(saved, "fieldP"), QStringLiteral("PITCH"));
    EXPECT_EQ(Key(saved, "fieldR"), QStringLiteral("HEEL"));
}

TEST_F(LineSensorDialogs, SensorsWithoutSettingsShowTheConnectionOnly)
{
    // One row per plug-in: library name, expected window title, and whether the dialog offers the
    // latency field 4004.
    struct Case {
        const char* deliverable;
        const char* caption;
        bool latency;
    };
    const Case cases[] = {{"OhmexTide", "Ohmex OhmexTide Configuration", false},
                          {"SvProfiler", "SvProfiler SVP Configuration", false},
                          {"SbgMotion", "SBG Systems SbgMotion protocol plugin", true},
                          {"HeaveSensor", "TSS1 Input Configuration", true},
                          {"VelocityProbe", "Generic Sound Velocity Probe Plugin", false},
                          {"TideReceiver", "Generic Tide Plugin", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deliverable);
        // Each case loads its own plug-in and leaves the fixture's member unused. A failed load
        // ends the whole test, so later rows are not tried.
        CPlugin plugin;
        ASSERT_EQ(plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/") + c.deliverable + QStringLiteral(".so")), 0);
        CDeviceConfig config;
        config.latency = 30;
        plugin.PutConfig(&config);
        bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.caption));
            EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("4004")) != nullptr, c.latency);
            if (QString::fromLatin1(c.deliverable) == QStringLiteral("TideReceiver"))
                bvtest::SaveScreen(dialog, QStringLiteral("TideReceiver_config"));
            Click(dialog, "okButton");
        });
        CDeviceConfig saved;
        plugin.GetConfig(&saved);
        // Checked for every row, so the latency must survive both where the field is shown and
        // where it is missing.
        EXPECT_EQ(saved.latency, 30);
    }
}

// The separator is stored as a code that differs from its row: Pipe is row 3 and is saved as 4.
// Code 5 must come up as SemiColon.
TEST_F(LineSensorDialogs, DredgingSentenceFieldsAndSeparatorAreStored)
{
    CDeviceConfig config;
    config.latency = 120;
    config.advancedOptions = QStringLiteral("fieldSeparator=5;fieldAngle2=3;");
    Open("DredgeSensors", config);
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generic Dredging Plugin"));
        EXPECT_EQ(VisibleGroupTitles(dialog), (QStringList{QStringLiteral("Connection"), QStringLiteral("Parser"),
                                                           QStringLiteral("Field Assignments")}));
        auto* separator = Control<QComboBox>(dialog, 2002);
        ASSERT_TRUE(separator);
        EXPECT_EQ(separator->currentText(), QStringLiteral("SemiColon"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 2003)->text(), QStringLiteral("0"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 2004)->text(), QStringLiteral("3"));
        bvtest::SaveScreen(dialog, QStringLiteral("DredgeSensors_config"));
        Retype(Control<QLineEdit>(dialog, 2001), QStringLiteral("$DRG"));
        ChooseIndex(separator, 3);   // Pipe
        Retype(Control<QLineEdit>(dialog, 2003), QStringLiteral("2"));
        Retype(Control<QLineEdit>(dialog, 2008), QStringLiteral("4"));
        Click(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    const CDeviceConfig saved = Saved();
    EXPECT_EQ(Key(saved, "header"), QStringLiteral("$DRG"));
    // Compared as a number, so the test does not depend on leading zeros. A missing key would
    // convert to 0 and fail.
    EXPECT_EQ(Key(saved, "fieldSeparator").toInt(), 4);
    EXPECT_EQ(Key(saved, "fieldAngle1"), QStringLiteral("2"));
    // This field was not retyped, so it shows that editing its neighbours leaves the stored 3
    // alone.
    EXPECT_EQ(Key(saved, "fieldAngle2"), QStringLiteral("3"));
    EXPECT_EQ(Key(saved, "fieldDraft"), QStringLiteral("4"));
    EXPECT_EQ(saved.latency, 120);
}

// Row i of a node list stands for address i + 1, shown and stored in hexadecimal. Row 10 is
// therefore 11, saved as "0B", and the last of the 16 rows, 15, reads "0x10".
TEST_F(LineSensorDialogs, ExcavatorNodeListsDefaultToOneToFourAndStoreHex)
{
    CDeviceConfig config;
    // Gives the stick a stored node of 0C while the other three lists have no key and fall back to
    // 1, 3 and 4.
    config.advancedOptions = QStringLiteral("sensorStick=0C;");
    Open("HiggsBucket", config);
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Higgs Excavator Sensors Configuration"));
        auto* boom = Control<QComboBox>(dialog, 3001);
        auto* stick = Control<QComboBox>(dialog, 3002);
        ASSERT_TRUE(boom && stick);
        EXPECT_EQ(boom->count(), 16);
        EXPECT_EQ(boom->itemText(15), QStringLiteral("0x10"));
        EXPECT_EQ(boom->currentText(), QStringLiteral("0x01"));
        EXPECT_EQ(stick->currentText(), QStringLiteral("0x0C"));
        EXPECT_EQ(Control<QComboBox>(dialog, 3003)->currentText(), QStringLiteral("0x03"));
        EXPECT_EQ(Control<QComboBox>(dialog, 3004)->currentText(), QStringLiteral("0x04"));
        bvtest::SaveScreen(dialog, QStringLiteral("HiggsBucket_config"));
        auto* unit = Control<QComboBox>(dialog, 3005);
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->currentText(), QStringLiteral("0.10 Degree"));
        ChooseIndex(boom, 10);
        ChooseIndex(unit, 1);
        Click(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    const CDeviceConfig saved = Saved();
    EXPECT_EQ(Key(saved, "sensorBoom"), QStringLiteral("0B"));
    EXPECT_EQ(Key(saved, "sensorStick"), QStringLiteral("0C"));
    // Nobody touched this list, so its default is written out on OK rather than left missing.
    EXPECT_EQ(Key(saved, "sensorCabine"), QStringLiteral("04"));
    EXPECT_EQ(Key(saved, "sensorScale"), QStringLiteral("100.000"));
}

// Each of the four rows has a device, register, count, scale and sensor, saved under keys ending
// in the row number. The device, register and count are hexadecimal while the scale is decimal.
TEST_F(LineSensorDialogs, ModbusRowsShowHexAndRefuseAScaleOfZero)
{
    CDeviceConfig config;
    // Row 1 is fully stored, row 3 has just a mask that matches no list item, and rows 2 and 4
    // have no keys. Siz1=1 also checks that a short value is shown padded as 01.
    config.advancedOptions = QStringLiteral("Dev1=81;Reg1=1A;Siz1=1;Scl1=1000;Msk1=4;Msk3=999;");
    Open("FieldbusReader", config);
    int warnings = 0;
    const int result = bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Modbus-RTU plugin for Bathovista Dredging"));
        // Field names are a word plus the row number, so device and 2 give "device2".
        auto edit = [&](const char* name, int row) {
            auto* e = dialog->findChild<QLineEdit*>(QLatin1String(name) + QString::number(row));
            EXPECT_NE(e, nullptr) << name << row;
            return e;
        };
        auto sensor = [&](int row) { return dialog->findChild<QComboBox*>(QStringLiteral("sensor%1").arg(row)); };
        ASSERT_TRUE(sensor(1) && sensor(2) && sensor(3) && sensor(4));
        QStringList items;
        for (int i = 0; i < sensor(1)->count(); ++i)
            items << sensor(1)->itemText(i);
        EXPECT_EQ(items, (QStringList{"N/A", "V1", "V2", "V3", "H1", "H2", "H3", "Y", "P", "R"}));
        // Stored values as hexadecimal "%02X" and decimal scale; absent keys take the defaults;
        // an unknown channel bit shows the first item.
        EXPECT_EQ(edit("device", 1)->text(), QStringLiteral("81"));
        EXPECT_EQ(edit("register", 1)->text(), QStringLiteral("1A"));
        EXPECT_EQ(edit("count", 1)->text(), QStringLiteral("01"));
        EXPECT_EQ(edit("scale", 1)->text(), QStringLiteral("1000"));
        // Masks do not follow the list order: P is row 8 but is stored as 4, while Y at row 7 is
        // saved as 16384.
        EXPECT_EQ(sensor(1)->currentText(), QStringLiteral("P"));
        EXPECT_EQ(edit("device", 2)->text(), QStringLiteral("7F"));
        EXPECT_EQ(edit("register", 2)->text(), QStringLiteral("02"));
        EXPECT_EQ(edit("count", 2)->text(), QStringLiteral("02"));
        EXPECT_EQ(edit("scale", 2)->text(), QStringLiteral("100"));
        EXPECT_EQ(sensor(2)->currentText(), QStringLiteral("N/A"));
        EXPECT_EQ(sensor(3)->currentText(), QStringLiteral("N/A"));
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("formatList"));
        ASSERT_TRUE(formats);
        EXPECT_EQ(formats->itemText(formats->count() - 1), QStringLiteral("E-8-1"));
        // The item data carries the stored format code, which must be 4 for this last entry.
        EXPECT_EQ(formats->itemData(formats->count() - 1).toInt(), 4);
        auto* link = dialog->findChild<QLabel*>(QStringLiteral("helpLink"));
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->text().contains(QStringLiteral("Click here to learn more on using Modbus enabled devices")));
        EXPECT_TRUE(link->text().contains(link->toolTip()));
        bvtest::SaveScreen(dialog, QStringLiteral("FieldbusReader_config"));

        // Sensor 2 becomes Y on slave 0x0A with a scale of 0: refused, the dialog stays.
        ChooseIndex(sensor(2), 7);
        Retype(edit("device", 2), QStringLiteral("a"));
        Retype(edit("scale", 2), QStringLiteral("0"));
        // Has to be armed before the click: the warning is modal, so Click does not return until
        // the box closes. The timer fires inside the box's own event loop and dismisses it.
        QTimer::singleShot(50, [&] {
            // The message box is a window of its own, so it is sought among the application's
            // top-level widgets.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ++warnings;
                    // The warning must name the row at fault, so the user knows which scale to
                    // correct.
                    EXPECT_TRUE(box->text().contains(QStringLiteral("sensor 2")));
                    box->button(QMessageBox::Ok)->click();
                }
        });
        Click(dialog, "okButton");
        EXPECT_TRUE(dialog->isVisible());
        // Only the scale is corrected. The sensor and device chosen before the refusal are not
        // entered again, so the saved row shows that they were kept.
        Retype(edit("scale", 2), QStringLiteral("250"));
        Click(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    // Without this check a dialog that raised no warning, or a timer that found no box, could go
    // unnoticed.
    EXPECT_EQ(warnings, 1);
    const CDeviceConfig saved = Saved();
    // Typed "a" is saved padded and in capitals as "0A". The unknown mask of row 3 is shown as N/A
    // and so saved as 0, and untouched row 4 is written with its defaults.
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"Dev1", "81"}, {"Reg1", "1A"}, {"Siz1", "01"}, {"Scl1", "1000"}, {"Msk1", "4"},
        {"Dev2", "0A"}, {"Reg2", "02"}, {"Siz2", "02"}, {"Scl2", "250"},  {"Msk2", "16384"},
        {"Msk3", "0"},  {"Dev4", "7F"}, {"Scl4", "100"}, {"Msk4", "0"},
    };
    for (const auto& [key, value] : keys)
        EXPECT_EQ(Key(saved, key), QLatin1String(value)) << key;
}

// The format codes have a gap: the fifth entry, O-7-1, has code 5 and not 4. Choosing row 4 must
// therefore save 5, which a stored row number would get wrong.
TEST_F(LineSensorDialogs, PanelMeterShowsTheConnectionWithOddParity)
{
    CDeviceConfig config;
    config.serialSpeed = 4800;
    Open("PanelMeter", config);
    bvtest::RunDialog([&] { return m_plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PanelMeter PAX Configuration"));
        EXPECT_EQ(VisibleGroupTitles(dialog), QStringList{QStringLiteral("Connection")});
        auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("formatList"));
        auto* speeds = dialog->findChild<QComboBox*>(QStringLiteral("speedList"));
        ASSERT_TRUE(formats && speeds);
        QStringList shown;
        // Joins each label with its code, so one comparison checks the text, the code and the
        // order of the entries.
        for (int i = 0; i < formats->count(); ++i)
            shown << formats->itemText(i) + QLatin1Char('=') + QString::number(formats->itemData(i).toInt());
        EXPECT_EQ(shown, (QStringList{"N-8-1=0", "E-7-1=1", "N-8-2=2", "E-7-2=3", "O-7-1=5"}));
        EXPECT_EQ(speeds->currentText(), QStringLiteral("4800"));
        bvtest::SaveScreen(dialog, QStringLiteral("PanelMeter_config"));
        ChooseIndex(formats, 4);
        Click(dialog, "okButton");
    });
    const CDeviceConfig saved = Saved();
    EXPECT_EQ(saved.serialFormat, 5);
    // The speed came from the configuration and was not changed in the dialog, so it must return
    // unaltered beside the new format.
    EXPECT_EQ(saved.serialSpeed, 4800);
}
