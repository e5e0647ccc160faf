// The five alarm settings dialogs driven as a user would: their texts, what they show of the
// stored settings in the project's units, what OK stores, and that Cancel stores nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CanvasTestSupport.h"
#include "acquisition/ui/AlarmDialogs.h"
#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"

namespace {

// Drives the alarm dialogs with simulated clicks and keys and compares what they show and store
// with a configuration object. A test puts settings into the configuration before it builds a
// dialog, because the dialog fills its fields on construction, then edits, presses a button and
// reads the settings back. Depths and distances are stored in metres and speeds in km/h, whatever
// unit is displayed, so many expected values are conversions. The helpers stand in for the user's
// hands, and a small project fixture supplies a map system in feet.
void Press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    // A fatal assertion leaves only this helper, not the calling test, which then goes on without
    // the button having been pressed.
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// Clicks a check box on its box (the widget may be wider than its text).
void Click(QCheckBox* check)
{
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
}

void Type(QLineEdit* edit, const QString& text)
{
    // Selecting everything makes the first key replace the old text; otherwise 50 typed into
    // "100.00" would be added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QStringList Texts(const QWidget& w)
{
    QStringList out;
    // The search goes through nested children too, so labels inside group boxes are found. The
    // result is ordered by widget kind, not by place on screen, which is why callers only ask
    // whether it contains a text.
    for (const QLabel* l : w.findChildren<QLabel*>())
        out << l->text();
    for (const QGroupBox* g : w.findChildren<QGroupBox*>())
        out << g->title();
    for (const QCheckBox* c : w.findChildren<QCheckBox*>())
        out << c->text();
    return out;
}

void Shot(QDialog& dialog, const char* name)
{
    // The dialog stays open afterwards, so a test that took a picture can go on clicking and
    // typing.
    dialog.show();
    QCoreApplication::processEvents();
    canvastest::SaveScreen(dialog.grab().toImage(), QLatin1String(name));
}

// A map system in international feet, vertical and horizontal.
struct FootProject {
    // Declared before the configuration that keeps a pointer to it, so it is destroyed after it.
    CUnitConverter units;
    CCfg cfg;
    FootProject()
    {
        units.Load();
        cfg.SetUnitConverter(&units);
        cfg.EditMapCoordSys([](CCoordSys& m) {
            // One international foot is 0.3048 m, the factor behind the metre values in the tests
            // using this fixture.
            m.verticalUnit = 9002;
            m.horizontalUnit = 9002;
        });
    }
};

} // namespace

TEST(AlarmDialogsTest, GnssDialog)
{
    CConfiguration config;
    CGpsAlarmSettings stored;
    stored.enabled = 1;
    stored.sound = 1;
    stored.minGpsQuality = 4;
    stored.minGpsSats = 6;
    // 2.25 is exact in binary, so rounding to one decimal is a true tie and goes to the even
    // digit, 2.2.
    stored.maxDop = 2.25;
    stored.maxAge = 30;
    stored.reqBeaconId = 0;
    config.SetGpsAlarms(stored);

    CDialogGpsAlarms dialog(&config);
    Shot(dialog, "alarm_gnss_dialog");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("GPS Alarm"));
    const QStringList texts = Texts(dialog);
    for (const char* t : {"Enable alarm on invalid and inaccurate GPS positions.", "GPS Tresholds",
                          "Minimum GPS quality value:", "Minimum GPS satellite count:", "Maximum HDOP value:",
                          "Maximum DGPS age:", "Require DGPS beacon id:", "Actions", "Pause recording", "Sound alarm"})
        EXPECT_TRUE(texts.contains(QLatin1String(t))) << t;
    ASSERT_EQ(dialog.qualityList->count(), 5);
    // Rows and codes drift apart because no item carries code 3: row 3 holds 4 and row 4 holds 5.
    // Stored quality 4 therefore has to select "RTK Floating" by its data, not by its row.
    const std::pair<const char*, int> items[] = {
        {"No Fix", 0}, {"GPS Fix", 1}, {"DGPS Fix", 2}, {"RTK Floating", 4}, {"RTK Fixed", 5}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dialog.qualityList->itemText(i), QLatin1String(items[i].first));
        EXPECT_EQ(dialog.qualityList->itemData(i).toInt(), items[i].second);
    }
    EXPECT_EQ(dialog.qualityList->currentText(), QStringLiteral("RTK Floating"));
    EXPECT_EQ(dialog.satellitesEdit->text(), QStringLiteral("6"));
    EXPECT_EQ(dialog.hdopEdit->text(), QStringLiteral("2.2"));   // one decimal, as printf rounds 2.25
    EXPECT_EQ(dialog.ageEdit->text(), QStringLiteral("30"));
    EXPECT_TRUE(dialog.soundCheck->isChecked());
    EXPECT_FALSE(dialog.pauseCheck->isChecked());

    // The enable check switches everything else.
    EXPECT_TRUE(dialog.hdopEdit->isEnabled());
    // The alarm was stored as enabled, so this first click turns it off and the second one turns
    // it on again, which the edits below need.
    Click(dialog.enableCheck);
    for (QWidget* w : {static_cast<QWidget*>(dialog.qualityList), static_cast<QWidget*>(dialog.hdopEdit),
                       static_cast<QWidget*>(dialog.pauseCheck), static_cast<QWidget*>(dialog.soundCheck)})
        EXPECT_FALSE(w->isEnabled());
    Click(dialog.enableCheck);
    EXPECT_TRUE(dialog.soundCheck->isEnabled());

    // Row 4 carries code 5, the value expected in the settings after OK.
    dialog.qualityList->setCurrentIndex(4);
    // The edit accepts trailing text and the leading number counts, so 7 is stored.
    Type(dialog.satellitesEdit, QStringLiteral("7 sats"));
    Type(dialog.hdopEdit, QStringLiteral("1.5"));
    Type(dialog.beaconEdit, QStringLiteral("none"));
    Click(dialog.pauseCheck);
    Press(dialog, QDialogButtonBox::Ok);
    CGpsAlarmSettings s;
    config.GetGpsAlarms(s);
    EXPECT_EQ(s.minGpsQuality, 5);
    EXPECT_EQ(s.minGpsSats, 7);
    EXPECT_DOUBLE_EQ(s.maxDop, 1.5);
    // The age was not edited, so 30 has to survive the way through its text and back.
    EXPECT_EQ(s.maxAge, 30);
    EXPECT_EQ(s.reqBeaconId, 0);   // no number: 0
    EXPECT_EQ(s.pause, 1);
    EXPECT_EQ(s.sound, 1);

    // A stored code no item carries selects the first item.
    stored.minGpsQuality = 3;
    // The local struct still holds the values from the start of the test, so this overwrites what
    // OK stored, with only the quality changed.
    config.SetGpsAlarms(stored);
    CDialogGpsAlarms again(&config);
    EXPECT_EQ(again.qualityList->currentIndex(), 0);
}

TEST(AlarmDialogsTest, CancelStoresNothing)
{
    CConfiguration config;
    FootProject feet;
    CAreas areas;
    // Gives the boundary list an entry to choose, so that Cancel has a selection to discard there
    // as well.
    CArea* a = areas.AddNew();
    a->name = QStringLiteral("Harbour");
    // Takes the common base class, so one routine changes the checks, edits and lists of each
    // dialog before cancelling. The enable check comes first because the other controls follow its
    // state.
    auto run = [&](CDialogAlarmBase& dialog) {
        dialog.show();
        Click(dialog.enableCheck);
        Click(dialog.soundCheck);
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            Type(e, QStringLiteral("42"));
        // The last row is chosen; for the boundary list with its single area that is row 0.
        for (QComboBox* c : dialog.findChildren<QComboBox*>())
            c->setCurrentIndex(c->count() - 1);
        Press(dialog, QDialogButtonBox::Cancel);
    };
    CDialogGpsAlarms gps(&config);
    run(gps);
    CDialogBoundaryAlarm boundary(&config, &areas);
    run(boundary);
    CDialogSounderAlarms sounder(&config, &feet.cfg);
    run(sounder);
    CDialogSpeedAlarm speed(&config);
    run(speed);
    CDialogCrossTrackAlarm crossTrack(&config, &feet.cfg);
    run(crossTrack);
    // No dialog has touched this one, so it holds the defaults. All five dialogs shared the other
    // configuration, and comparing each group only at the end also catches a dialog that writes
    // into another's settings.
    CConfiguration fresh;
    CGpsAlarmSettings g1, g2;
    config.GetGpsAlarms(g1), fresh.GetGpsAlarms(g2);
    EXPECT_EQ(g1, g2);
    CBoundaryAlarmSettings b1, b2;
    config.GetBoundaryAlarms(b1), fresh.GetBoundaryAlarms(b2);
    EXPECT_EQ(b1, b2);
    CSounderAlarmSettings d1, d2;
    config.GetSounderAlarms(d1), fresh.GetSounderAlarms(d2);
    EXPECT_EQ(d1, d2);
    CSpeedAlarmSettings s1, s2;
    config.GetSpeedAlarms(s1), fresh.GetSpeedAlarms(s2);
    EXPECT_EQ(s1, s2);
    CCrossTrackAlarmSettings c1, c2;
    config.GetCrossTrackAlarms(c1), fresh.GetCrossTrackAlarms(c2);
    EXPECT_EQ(c1, c2);
}

TEST(AlarmDialogsTest, DepthAndDistanceInTheProjectsUnits)
{
    CConfiguration config;
    CSounderAlarmSettings sounder;
    sounder.enabled = 1;
    sounder.minDepth = 1.524;    // 5 ft
    sounder.maxDepth = 30.48;    // 100 ft
    config.SetSounderAlarms(sounder);
    CCrossTrackAlarmSettings crossTrack;
    crossTrack.maxDistance = 3.048;   // 10 ft (the alarm is off: its edit takes nothing until it is on)
    config.SetCrossTrackAlarms(crossTrack);
    {
        // Without a map system yet: metres, named "meter".
        CDialogSounderAlarms dialog(&config, nullptr);
        // 1.524 m cut to two decimals; without a map system no conversion takes place.
        EXPECT_EQ(dialog.minEdit->text(), QStringLiteral("1.52"));
        EXPECT_EQ(dialog.minUnit->text(), QStringLiteral("meter"));
    }
    FootProject feet;
    QString foot, ft;
    // The expected names are asked from the converter rather than spelled out. The sounder dialog
    // shows the long name, the cross track dialog the short one.
    feet.units.GetUnitName(9002, foot);
    feet.units.GetUnitShortName(9002, ft);
    {
        CDialogSounderAlarms dialog(&config, &feet.cfg);
        Shot(dialog, "alarm_sounder_dialog_feet");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sounder Alarm"));
        EXPECT_TRUE(Texts(dialog).contains(QStringLiteral("Enable alarm on invalid and out-of-range soundings.")));
        EXPECT_TRUE(Texts(dialog).contains(QStringLiteral("Sounder Limits")));
        EXPECT_EQ(dialog.minEdit->text(), QStringLiteral("5.00"));
        EXPECT_EQ(dialog.maxEdit->text(), QStringLiteral("100.00"));
        EXPECT_EQ(dialog.minUnit->text(), foot);
        EXPECT_EQ(dialog.maxUnit->text(), foot);
        Type(dialog.maxEdit, QStringLiteral("50"));
        Press(dialog, QDialogButtonBox::Ok);
        config.GetSounderAlarms(sounder);
        // 50 ft typed is 50 × 0.3048 = 15.24 m stored. The minimum was left alone and must come
        // back as 1.524 m from its 5.00 ft.
        EXPECT_NEAR(sounder.maxDepth, 15.24, 1e-12);
        EXPECT_NEAR(sounder.minDepth, 1.524, 1e-12);
    }
    {
        CDialogCrossTrackAlarm dialog(&config, &feet.cfg);
        Shot(dialog, "alarm_crosstrack_dialog_feet");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Cross Track Alarm"));
        EXPECT_TRUE(Texts(dialog).contains(QStringLiteral("Cross Track Error")));
        EXPECT_EQ(dialog.distanceEdit->text(), QStringLiteral("10.0"));
        EXPECT_EQ(dialog.unitLabel->text(), ft);
        // The alarm is off at first, so it has to be enabled before the typing below has an
        // effect.
        EXPECT_FALSE(dialog.distanceEdit->isEnabled());
        Click(dialog.enableCheck);
        Type(dialog.distanceEdit, QStringLiteral("25"));
        Press(dialog, QDialogButtonBox::Ok);
        config.GetCrossTrackAlarms(crossTrack);
        // 25 ft × 0.3048 = 7.62 m.
        EXPECT_NEAR(crossTrack.maxDistance, 7.62, 1e-12);
        EXPECT_EQ(crossTrack.enabled, 1);
    }
}

TEST(AlarmDialogsTest, SpeedInEveryUnitBothWays)
{
    // Each row gives the unit code, the stored speed in km/h, the text and unit shown for it, the
    // text typed and the speed stored after OK. For mph, 16.09344 / 1.609344 = 10.0 is shown, and
    // 20 typed becomes 32.18688. Knots use 1.852, so 5 becomes 9.26, and m/s use 3.6, so 2.5
    // becomes 9.0.
    const struct {
        int code;
        double storedKmh;
        const char* shown;
        const char* unit;
        const char* typed;
        double storedAfter;
    } cases[] = {
        {0, 16.09344, "10.0", "mph", "20", 32.18688},
        {1, 12.5, "12.5", "km/h", "8.25", 8.25},
        {2, 18.52, "10.0", "kts", "5", 9.26},
        {3, 36.0, "10.00", "m/s", "2.5", 9.0},
        {7, 33.0, "6.0", "km/h", "99", 33.0},   // an unknown unit keeps the stored speed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new configuration for each row keeps the result of one unit out of the next.
        CConfiguration config;
        CUnitsSettings units;
        config.GetUnits(units);
        units.speedUnits = c.code;
        // Must precede the dialog, which picks its unit label and conversion from these settings.
        config.SetUnits(units);
        CSpeedAlarmSettings s;
        s.enabled = 1;
        s.maxSpeed = c.storedKmh;
        config.SetSpeedAlarms(s);
        CDialogSpeedAlarm dialog(&config);
        if (c.code == 2)
            Shot(dialog, "alarm_speed_dialog_kts");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Speed Alarm"));
        EXPECT_TRUE(Texts(dialog).contains(QStringLiteral("Enable alarm on speed limit.")));
        EXPECT_TRUE(Texts(dialog).contains(QStringLiteral("Speed Limit")));
        EXPECT_EQ(dialog.speedEdit->text(), QLatin1String(c.shown));
        EXPECT_EQ(dialog.unitLabel->text(), QLatin1String(c.unit));
        // Only the knots row was shown by the picture above; the others have to be shown here
        // before typing.
        dialog.show();
        Type(dialog.speedEdit, QLatin1String(c.typed));
        Press(dialog, QDialogButtonBox::Ok);
        config.GetSpeedAlarms(s);
        EXPECT_NEAR(s.maxSpeed, c.storedAfter, 1e-12);
    }
}

TEST(AlarmDialogsTest, BoundaryDialogListsTheProjectsBoundaries)
{
    CAreas areas;
    // Two names differ only in case, so a match that ignored case would stop at row 1 instead of
    // row 2.
    for (const char* name : {"North", "Harbour", "harbour"})
        areas.AddNew()->name = QLatin1String(name);
    // Row 1 becomes the active boundary, while the stored name selects row 2: being active and
    // being chosen for the alarm are separate.
    areas.SetActive(areas.GetAt(1));
    CConfiguration config;
    CBoundaryAlarmSettings s;
    s.enabled = 1;
    s.boundary = QStringLiteral("harbour");
    config.SetBoundaryAlarms(s);

    CDialogBoundaryAlarm dialog(&config, &areas);
    Shot(dialog, "alarm_boundary_dialog");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Boundary Alarm"));
    for (const char* t : {"Enable alarm on vessel position", "Boundary", "Select Boundary:"})
        EXPECT_TRUE(Texts(dialog).contains(QLatin1String(t))) << t;
    ASSERT_EQ(dialog.boundaryList->count(), 3);
    EXPECT_EQ(dialog.boundaryList->itemText(0), QStringLiteral("North"));
    EXPECT_EQ(dialog.boundaryList->currentIndex(), 2);   // exact, case-sensitive match
    // The active boundary has its own icon.
    EXPECT_NE(dialog.boundaryList->itemIcon(1).pixmap(16).toImage(), dialog.boundaryList->itemIcon(0).pixmap(16).toImage());
    // Icons are compared as rendered 16-pixel images. Rows 0 and 2 are both inactive and must look
    // the same, though row 2 is the selected one.
    EXPECT_EQ(dialog.boundaryList->itemIcon(0).pixmap(16).toImage(), dialog.boundaryList->itemIcon(2).pixmap(16).toImage());
    dialog.boundaryList->setCurrentIndex(1);
    Press(dialog, QDialogButtonBox::Ok);
    config.GetBoundaryAlarms(s);
    // The name is stored, not the row, and with its own spelling: "Harbour" replaces "harbour".
    EXPECT_EQ(s.boundary, QStringLiteral("Harbour"));

    // A stored name no boundary has selects nothing, and OK then stores an empty name.
    s.boundary = QStringLiteral("Gone");
    config.SetBoundaryAlarms(s);
    CDialogBoundaryAlarm gone(&config, &areas);
    // The list must not fall back to the first row, as the quality list does, because OK would
    // then store a boundary nobody chose.
    EXPECT_EQ(gone.boundaryList->currentIndex(), -1);
    gone.show();
    Press(gone, QDialogButtonBox::Ok);
    config.GetBoundaryAlarms(s);
    EXPECT_TRUE(s.boundary.isEmpty());
}
