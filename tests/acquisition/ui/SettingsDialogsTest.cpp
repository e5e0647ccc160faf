// The motion sensor and raw data display dialogs as a user meets them: what they show of the
// stored settings in the project's unit, what OK and Cancel store, and which controls each check
// box enables.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "UiTestGeo.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ui/DialogMotion.h"
#include "acquisition/ui/DialogRawDataOptions.h"
#include "acquisition/ui/DialogText.h"

using dlgtext::Find;
using namespace shelltest;

namespace {

// The three lookups fix the widget class, so the tests name a control by its number alone. Their
// callers use the returned pointer unchecked, so a changed control number has to be changed here
// in the tests as well.
QLineEdit* Edit(QWidget* w, int id) { return Find<QLineEdit>(w, id); }
QCheckBox* Check(QWidget* w, int id) { return Find<QCheckBox>(w, id); }
QComboBox* List(QWidget* w, int id) { return Find<QComboBox>(w, id); }

// Selecting everything first makes the first key replace the old text; without it the keys would
// be inserted into what the field already shows. Real key events are used instead of setText, so
// the field must be enabled before this is called. An empty text sends no key and leaves the field
// as it was.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(DialogMotion, HeaveOffsetInFeetReadsAndStoresMetres)
{
    // Only the vertical unit is the foot here; the horizontal one stays at its default 9001. The
    // "foot" label and the converted heave therefore show that the dialog follows the vertical
    // unit.
    uitest::Geo geo(9002);
    CCalibrationSettings c;
    // One international foot is 0.3048 m, so this stored value must read "1.000" in the heave
    // field. Pitch and roll are shown as stored, with two decimals.
    c.offsetHeave = 0.3048;
    c.offsetPitch = 1.5;
    c.offsetRoll = -2.25;
    c.beamWidthHi = 8;
    c.beamWidthLo = 20;
    c.enableOffsetMotion = 1;
    c.reverseRoll = 1;
    // The two sounder values have no field checked in this dialog. They are set to something other
    // than zero so that the comparison after OK notices if accept() stores a fresh structure
    // instead of changing the existing one.
    c.enableOffsetSounder = 1;
    c.offsetSounder = 0.7;
    geo.config.SetCalibration(c);

    CDialogMotion dialog(&geo.config, &geo.cfg);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Advanced Motion Sensor Configuration");
    EXPECT_EQ(Edit(&dialog, 1491)->text(), "1.000");
    EXPECT_EQ(Edit(&dialog, 1125)->text(), "1.50");
    EXPECT_EQ(Edit(&dialog, 1488)->text(), "-2.25");
    EXPECT_EQ(Edit(&dialog, 1077)->text(), "8.0");
    EXPECT_EQ(Edit(&dialog, 1078)->text(), "20.0");
    EXPECT_EQ(Find<QLabel>(&dialog, 1225)->text(), "foot");
    EXPECT_EQ(List(&dialog, 1015)->currentText(), "Positive Downwards");
    EXPECT_EQ(List(&dialog, 1017)->currentText(), "Positive Bow Up");
    EXPECT_EQ(List(&dialog, 1175)->currentText(), "Positive Starboard Up");
    SaveScreen(Grab(&dialog), QStringLiteral("DialogMotion"));

    // Unticking the offsets keeps their values; only the flag changes. The sounder fields stay.
    Check(&dialog, 1778)->click();
    // Index 0 of this list is stored as reverseHeave 1, so the position in the list is not the
    // value of the flag.
    List(&dialog, 1015)->setCurrentIndex(0);
    dialog.accept();
    CCalibrationSettings after;
    geo.config.GetCalibration(after);
    EXPECT_EQ(after.enableOffsetMotion, 0);
    // The heave field is disabled by now, yet its value has to come through the trip from metres
    // to feet and back unchanged.
    EXPECT_DOUBLE_EQ(after.offsetHeave, 0.3048);
    EXPECT_EQ(after.reverseHeave, 1);
    EXPECT_EQ(after.enableOffsetSounder, 1);
    EXPECT_DOUBLE_EQ(after.offsetSounder, 0.7);
    EXPECT_DOUBLE_EQ(after.offsetRoll, -2.25);
}

TEST(DialogMotion, TypedValuesAndCancel)
{
    // A US survey foot is 1200/3937 m, slightly longer than the 0.3048 m of the test above.
    uitest::Geo geo(9003);   // US survey foot
    {
        // The cancelled dialog has its own block, so it is gone before the second one opens on the
        // same configuration. It gets the same kind of input, including the unreadable pitch, to
        // show that none of it leaks out.
        CDialogMotion dialog(&geo.config, &geo.cfg);
        dialog.show();
        // The offset fields accept keys only while this box is ticked, so the click comes before
        // the typing. It relies on the box starting unticked, as it does with default settings.
        Check(&dialog, 1778)->click();
        TypeInto(Edit(&dialog, 1491), QStringLiteral("3.281"));
        TypeInto(Edit(&dialog, 1125), QStringLiteral("abc"));
        dialog.reject();
    }
    CCalibrationSettings c;
    geo.config.GetCalibration(c);
    EXPECT_EQ(c, CCalibrationSettings()) << "Cancel stores nothing";

    CDialogMotion dialog(&geo.config, &geo.cfg);
    dialog.show();
    Check(&dialog, 1778)->click();
    TypeInto(Edit(&dialog, 1491), QStringLiteral("3.281"));
    TypeInto(Edit(&dialog, 1125), QStringLiteral("abc"));
    TypeInto(Edit(&dialog, 1488), QStringLiteral("0.5"));
    dialog.accept();
    geo.config.GetCalibration(c);
    // 3.281 * 1200 / 3937 is 1.0000508. The international foot would give 1.0000488, so only this
    // narrow tolerance tells the two units apart; the next check is a readable cross-check that
    // the result is about one metre.
    EXPECT_NEAR(c.offsetHeave, 3.281 * 1200.0 / 3937.0, 1e-12);
    EXPECT_NEAR(c.offsetHeave, 1.00005, 1e-5);
    EXPECT_EQ(c.offsetPitch, 0.0) << "text that is no number reads as 0";
    EXPECT_EQ(c.offsetRoll, 0.5);
}

TEST(DialogMotion, EnableRules)
{
    uitest::Geo geo;
    CDialogMotion dialog(&geo.config, &geo.cfg);
    dialog.show();
    struct Case { bool offsets, steering; };
    // The four combinations show that the two boxes act independently. A box is clicked only when
    // its state differs from the wanted one, so the loop does not depend on how the dialog starts
    // or on the previous case.
    for (const Case k : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        if (Check(&dialog, 1778)->isChecked() != k.offsets)
            Check(&dialog, 1778)->click();
        if (Check(&dialog, 1779)->isChecked() != k.steering)
            Check(&dialog, 1779)->click();
        for (int id : {1491, 1125, 1488})
            EXPECT_EQ(Edit(&dialog, id)->isEnabled(), k.offsets) << id;
        EXPECT_EQ(Find<QLabel>(&dialog, 1225)->isEnabled(), k.offsets);
        for (int id : {1077, 1078})
            EXPECT_EQ(Edit(&dialog, id)->isEnabled(), k.steering) << id;
        // This box stays available in every combination.
        EXPECT_TRUE(Check(&dialog, 1193)->isEnabled());
    }
}

TEST(DialogRawDataOptions, ShowsAndStoresEveryField)
{
    uitest::Geo geo;
    CRawDataFiles files;
    CRawDataSettings r;
    r.showPositions = 1;
    r.showTrack = 1;
    r.showValues = 1;
    r.showElevations = 1;
    r.trackColor = 0x00FF00;
    r.fixShape = 1;
    r.fixShapeSize = 7;
    // Both unit lists get different values, 2 for the shape and 1 for the font, so a mix-up of the
    // two would show as "Feet" and "Meter" swapped.
    r.fixShapeUnits = 2;
    r.fontSize = 11;
    r.fontUnits = 1;
    r.depthResolution = 2;
    geo.config.SetRawData(r);

    CDialogRawDataOptions dialog(&geo.config, &files);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Raw Data Display Options");
    EXPECT_TRUE(Check(&dialog, 1486)->isChecked());
    EXPECT_TRUE(Check(&dialog, 1038)->isChecked());
    EXPECT_TRUE(Check(&dialog, 1193)->isChecked());
    EXPECT_TRUE(Check(&dialog, 1018)->isChecked());
    // The one flag left at its default, so the test also sees a box that must stay clear.
    EXPECT_FALSE(Check(&dialog, 1164)->isChecked());
    EXPECT_TRUE(Check(&dialog, 1512)->isChecked());
    EXPECT_EQ(List(&dialog, 1017)->currentText(), "Circle");
    EXPECT_EQ(Edit(&dialog, 1078)->text(), "7");
    EXPECT_EQ(List(&dialog, 1526)->currentText(), "Feet");
    EXPECT_EQ(Edit(&dialog, 1077)->text(), "11");
    EXPECT_EQ(List(&dialog, 1084)->currentText(), "Meter");
    EXPECT_EQ(List(&dialog, 1015)->currentText(), "2 Decimals");
    SaveScreen(Grab(&dialog), QStringLiteral("DialogRawDataOptions"));
    // The track colour button shows the stored colour (red in the low byte).
    const QImage swatch = Grab(Find<QPushButton>(&dialog, 1194));
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(0, 255, 0));

    // Clearing "Display raw data" hides the list and keeps every other setting.
    TypeInto(Edit(&dialog, 1078), QStringLiteral("x"));
    // The size is typed before this click because clearing the box disables the size field along
    // with the rest.
    Check(&dialog, 1486)->click();
    dialog.accept();
    // The main switch is kept in the files object and not in the settings, which is why the
    // structure compared below differs from the stored one only in the shape size.
    EXPECT_EQ(files.visible, 0);
    CRawDataSettings after;
    geo.config.GetRawData(after);
    r.fixShapeSize = 0;   // typed "x"
    EXPECT_EQ(after, r);
}

TEST(DialogRawDataOptions, ResolutionEntriesAndCancel)
{
    struct Case { int stored; const char* shown; int storedByOk; };
    // Each row gives the stored value, the entry shown and the value after OK. Values outside the
    // list fall back to "Default": 7 is shown as "Default", stays 7 after Cancel and becomes 4
    // only through OK.
    const Case cases[] = {{4, "Default", 4}, {0, "No Decimal", 0}, {1, "1 Decimal", 1},
                          {3, "3 Decimals", 3}, {7, "Default", 4}, {-1, "Default", 4}};
    for (const Case& k : cases) {
        uitest::Geo geo;
        CRawDataSettings r;
        r.depthResolution = k.stored;
        geo.config.SetRawData(r);
        // The dialog also has to work without a files object, both when it is built and when it
        // stores.
        CDialogRawDataOptions dialog(&geo.config, nullptr);
        EXPECT_EQ(List(&dialog, 1015)->currentText(), k.shown) << k.stored;
        dialog.reject();
        CRawDataSettings after;
        geo.config.GetRawData(after);
        EXPECT_EQ(after.depthResolution, k.stored) << "Cancel";
        // The same dialog object is accepted after its rejection, so both outcomes are checked
        // from one starting state.
        dialog.accept();
        geo.config.GetRawData(after);
        EXPECT_EQ(after.depthResolution, k.storedByOk) << k.stored;
    }
}

TEST(DialogRawDataOptions, EnableRules)
{
    uitest::Geo geo;
    CRawDataFiles files;
    CDialogRawDataOptions dialog(&geo.config, &files);
    dialog.show();
    struct Case { bool all, positions, track, values; };
    const Case cases[] = {{true, false, false, false}, {true, true, false, false}, {true, false, true, false},
                          {true, false, false, true}, {true, true, true, true}, {false, true, true, true}};
    // A click is used as a user would make it, and only when the state has to change.
    auto set = [&](int id, bool on) {
        if (Check(&dialog, id)->isChecked() != on)
            Check(&dialog, id)->click();
    };
    // The main box is ticked first because click() does nothing on a disabled button, and the last
    // case would leave the three others locked. Its final state is set last for the same reason.
    // In the case false, true, true, true the three boxes therefore stay ticked while everything
    // they control is disabled.
    for (const Case& k : cases) {
        set(1486, true);
        set(1038, k.positions);
        set(1193, k.track);
        set(1018, k.values);
        set(1486, k.all);
        // The flags print as digits, so the last case reads "case 0111" in a failure message.
        const QString at = QStringLiteral("case %1%2%3%4").arg(k.all).arg(k.positions).arg(k.track).arg(k.values);
        for (int id : {1038, 1193, 1018})
            EXPECT_EQ(Check(&dialog, id)->isEnabled(), k.all) << qPrintable(at) << id;
        EXPECT_EQ(Find<QPushButton>(&dialog, 1194)->isEnabled(), k.all && k.track) << qPrintable(at);
        // The casts give the list one element type, as the controls are of different classes.
        for (QWidget* w : {static_cast<QWidget*>(Check(&dialog, 1164)), static_cast<QWidget*>(Check(&dialog, 1512)),
                           static_cast<QWidget*>(Edit(&dialog, 1077)), static_cast<QWidget*>(List(&dialog, 1084)),
                           static_cast<QWidget*>(List(&dialog, 1015))})
            EXPECT_EQ(w->isEnabled(), k.all && k.values) << qPrintable(at) << qPrintable(w->objectName());
        for (QWidget* w : {static_cast<QWidget*>(List(&dialog, 1017)), static_cast<QWidget*>(Edit(&dialog, 1078)),
                           static_cast<QWidget*>(List(&dialog, 1526))})
            EXPECT_EQ(w->isEnabled(), k.all && k.positions) << qPrintable(at) << qPrintable(w->objectName());
    }
    // "Colors..." belongs to the colour set manager, which is not there yet.
    CBoxAnswerer answer(QMessageBox::Ok);
    // The answerer has to exist before the click, since a modal box keeps click() from returning
    // until it is answered.
    Find<QPushButton>(&dialog, 1250)->click();
    EXPECT_EQ(answer.texts, QStringList{"Colors: not available yet."});
}
