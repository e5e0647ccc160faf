// The advanced processing options and the matrix display options as a user meets them: the
// stored values in the project's unit, the validation of the bottom-loss offsets, Restore
// Defaults, Cancel, the enable rules and the exclusive raster / coloured values pair.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../acquisition/ui/UiTestGeo.h"
#include "acquisition/ui/DialogText.h"
#include "geodesy/CfgHost.h"
#include "shell/dialogs/DialogAdvanced.h"
#include "shell/dialogs/DialogMatrixOptions.h"

using dlgtext::Find;
using namespace shelltest;

namespace {

// Short forms of Find with the widget type filled in. The dialogs' controls are addressed by
// number, and one number may stand for different controls in the two dialogs: 1179 is a gap in one
// and the font size in the other.
QLineEdit* OptionsEdit(QWidget* w, int id) { return Find<QLineEdit>(w, id); }
QCheckBox* OptionsCheck(QWidget* w, int id) { return Find<QCheckBox>(w, id); }
QComboBox* List(QWidget* w, int id) { return Find<QComboBox>(w, id); }

void OptionsType(QLineEdit* edit, const QString& text)
{
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it. Key events take the path of real typing, which setText would bypass.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Answers the plug-in question of the advanced options: which library files are loaded.
class CPluginsHost : public ICfgHost {
public:
    // Knows one library by its exact file name and says no to every other question, so the plug-in
    // is the only thing that differs from having no host.
    explicit CPluginsHost(QString loaded) : m_loaded(std::move(loaded)) {}
    bool GetActiveLiveData(CCfgLiveData&) const override { return false; }
    bool GetActiveSectionName(QString&) const override { return false; }
    bool GetRecordingFileName(QString&) const override { return false; }
    bool IsPluginLoaded(const QString& fileName) const override { return fileName == m_loaded; }

private:
    QString m_loaded;
};

// Bundles the services a dialog needs. The pointers in s and the captured this refer to this very
// object, so it must not be copied or moved and has to outlive the dialog. The display flag and
// the list of opened dialogs stay readable from the test.
struct OptionsServices {
    uitest::Geo geo;
    bool displayMatrices = true;
    QStringList dialogsRun;
    CPageServices s;
    explicit OptionsServices(int verticalUnit = 9001, int horizontalUnit = 9001) : geo(verticalUnit, horizontalUnit)
    {
        s.config = &geo.config;
        s.cfg = &geo.cfg;
        s.displayMatrices = &displayMatrices;
        // Opens nothing: it notes the name and returns 0, so a test can see which dialog a button
        // asked for.
        s.runDialog = [this](const QString& name, const QString&, QWidget*) {
            dialogsRun << name;
            return 0;
        };
    }
};

} // namespace

TEST(DialogAdvanced, ShowsTheStoreInTheProjectUnitAndStoresOnOk)
{
    // Metres down, feet across. The dialog's distances follow the horizontal unit.
    OptionsServices s(9001, 9002);
    CAdvancedSettings stored;
    // The dialog has no control for this field. It is set so that the end of the test can tell
    // whether OK writes back the whole stored structure or only the visible fields.
    stored.stagesDepthFromBottom = 1;
    stored.minGpsFixQuality = 2;
    stored.filterCrossing = 1;
    s.geo.config.SetAdvanced(stored);
    CDialogAdvanced dialog(s.s);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Advanced Data Processing Options");
    struct Field { int id; const char* text; };
    // The two distances are 200 m in the store: 200 / 0.3048 gives 656.168, shown as "656.17". The
    // record count is shown without decimals.
    for (const Field f : {Field{1077, "5.00"}, Field{1078, "5.00"}, Field{1125, "5.00"}, Field{1179, "0.50"},
                          Field{1418, "656.17"}, Field{1532, "656.17"}, Field{1321, "0.00"}, Field{1322, "0.00"},
                          Field{1320, "432000"}})
        EXPECT_EQ(OptionsEdit(&dialog, f.id)->text(), f.text) << f.id;
    EXPECT_EQ(Find<QLabel>(&dialog, 1253)->text(), "ft");
    EXPECT_EQ(List(&dialog, 1015)->currentText(), "Differential Fix");
    QStringList fixes;
    for (int i = 0; i < List(&dialog, 1015)->count(); ++i)
        fixes << List(&dialog, 1015)->itemText(i) + "=" + List(&dialog, 1015)->itemData(i).toString();
    // Each entry carries its fix code as data. The codes jump from 2 to 4, so the index in the
    // list is not the code.
    EXPECT_EQ(fixes, (QStringList{"Unknown Fix=0", "Autonomous Fix=1", "Differential Fix=2", "Floating RTK Fix=4",
                                  "Fixed RTK Fix=5"}));
    EXPECT_TRUE(OptionsCheck(&dialog, 1671)->isChecked());
    // No dual-frequency plug-in: the bottom-loss fields are greyed, their values still stored.
    EXPECT_FALSE(OptionsEdit(&dialog, 1321)->isEnabled());
    EXPECT_FALSE(Find<QLabel>(&dialog, 1161)->isEnabled());
    SaveScreen(Grab(&dialog), QStringLiteral("DialogAdvanced"));

    OptionsType(OptionsEdit(&dialog, 1418), QStringLiteral("100"));
    OptionsType(OptionsEdit(&dialog, 1078), QStringLiteral("2.5"));
    OptionsType(OptionsEdit(&dialog, 1320), QStringLiteral("1000"));
    // Index 3 is "Floating RTK Fix", whose code is 4; the check below expects that 4.
    List(&dialog, 1015)->setCurrentIndex(3);
    dialog.accept();
    CAdvancedSettings a;
    s.geo.config.GetAdvanced(a);
    // 100 ft are stored as 30.48 m.
    EXPECT_NEAR(a.maxTriangleSize, 30.48, 1e-12);
    // This field was not touched, yet it is read back from its rounded text: 656.17 ft make
    // 200.0006 m. Hence the wider tolerance.
    EXPECT_NEAR(a.maxSoundingDistance, 200.0, 0.001);
    EXPECT_EQ(a.maxGapSounding, 2.5);
    EXPECT_EQ(a.maxSoundingRecords, 1000u);
    EXPECT_EQ(a.minGpsFixQuality, 4u);
    EXPECT_EQ(a.filterCrossing, 1);
    EXPECT_EQ(a.stagesDepthFromBottom, 1) << "a value the dialog does not show survives its OK";
}

TEST(DialogAdvanced, BottomLossLimits)
{
    struct Case { const char* hi; const char* lo; bool taken; };
    // Both limits belong to the range: 10 and -10 pass, 10.5 and -10.01 do not. The two offsets
    // are not compared with each other, so 9.99 with 10 is accepted. "abc" raises no message and
    // is stored as whatever ReadDouble makes of it.
    const Case cases[] = {{"10", "0", true},     {"-10", "-10", true}, {"10.5", "0", false},
                          {"0", "-10.01", false}, {"9.99", "10", true}, {"abc", "0", true}};
    for (const Case& k : cases) {
        OptionsServices s;
        // Without a loaded plug-in the two fields are greyed and could not be typed into. The host
        // is set before the dialog is built, so the dialog finds the plug-in when it asks.
        CPluginsHost host(QStringLiteral("UnabaraDualfreq.so"));
        s.geo.cfg.SetHost(&host);
        CDialogAdvanced dialog(s.s);
        EXPECT_TRUE(OptionsEdit(&dialog, 1321)->isEnabled()) << "the dual-frequency plug-in is loaded";
        OptionsType(OptionsEdit(&dialog, 1321), QString::fromLatin1(k.hi));
        OptionsType(OptionsEdit(&dialog, 1322), QString::fromLatin1(k.lo));
        CBoxAnswerer answer(QMessageBox::Ok);
        // open() returns at once, unlike exec(), so the test itself can press OK and look at the
        // dialog afterwards.
        dialog.open();
        dialog.accept();
        if (k.taken) {
            ASSERT_TRUE(answer.Sweep()) << k.hi;
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !answer.texts.isEmpty(); }, 10000)) << k.hi;
        }
        CAdvancedSettings a;
        s.geo.config.GetAdvanced(a);
        if (k.taken) {
            EXPECT_TRUE(answer.texts.isEmpty()) << k.hi;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << k.hi;
            EXPECT_EQ(a.bottomLossOffsetHi, dlgtext::ReadDouble(QString::fromLatin1(k.hi)));
            EXPECT_EQ(a.bottomLossOffsetLo, dlgtext::ReadDouble(QString::fromLatin1(k.lo)));
        } else {
            EXPECT_EQ(answer.texts, QStringList{"Please enter a value between -10.0...+10.0 dB."}) << k.hi;
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
            // Every case has its own store, so an untouched one still equals a default structure.
            EXPECT_EQ(a, CAdvancedSettings()) << "nothing stored";
        }
        // The host is a local object destroyed before s, so the pointer to it is taken out first.
        s.geo.cfg.SetHost(nullptr);
    }
}

TEST(DialogAdvanced, RestoreDefaultsThenCancelStoresNothing)
{
    OptionsServices s(9001, 9002);
    // Each of these values must differ from its default, or the restored fields would look the
    // same as the stored ones.
    CAdvancedSettings stored;
    stored.maxGapMotion = 2;
    stored.maxTriangleSize = 50;
    stored.minGpsFixQuality = 1;
    stored.filterCrossing = 1;
    s.geo.config.SetAdvanced(stored);
    CDialogAdvanced dialog(s.s);
    {
        CBoxAnswerer answer(QMessageBox::No);
        Find<QPushButton>(&dialog, 1141)->click();
        EXPECT_EQ(answer.texts, QStringList{"Are you sure you want to overwrite the settings in this window with "
                                            "their default values ?"});
    }
    // The gap still shows the stored 2, not the default 0.50.
    EXPECT_EQ(OptionsEdit(&dialog, 1179)->text(), "2.00") << "No keeps the fields";
    {
        CBoxAnswerer answer(QMessageBox::Yes);
        Find<QPushButton>(&dialog, 1141)->click();
    }
    // Yes puts the defaults into the controls, again in the project's unit: the triangle size of
    // 200 m shows as 656.17 ft.
    EXPECT_EQ(OptionsEdit(&dialog, 1179)->text(), "0.50");
    EXPECT_EQ(OptionsEdit(&dialog, 1418)->text(), "656.17");
    EXPECT_EQ(List(&dialog, 1015)->currentText(), "Fixed RTK Fix");
    EXPECT_FALSE(OptionsCheck(&dialog, 1671)->isChecked());
    dialog.reject();
    CAdvancedSettings a;
    s.geo.config.GetAdvanced(a);
    // Restoring changed only the controls, so Cancel leaves the store exactly as it was set.
    EXPECT_EQ(a, stored);
}

TEST(DialogMatrixOptions, LoadsStoresAndKeepsRasterAndColouredValuesApart)
{
    OptionsServices s(9001, 9002);   // the intervals lie on the map plane: feet across, metres down
    CMatrixSettings stored;
    // Raster and coloured values are both on in the store, a pair the dialog does not allow.
    // Loading has to settle on one of them.
    stored.showAsColors = 1;
    stored.showAsTextColor = 1;
    stored.showAsText = 1;
    // The list has no entry for 7, so "Default" is shown instead, and OK then stores 4.
    stored.depthResolution = 7;
    stored.fontUnits = 2;
    stored.fontSize = 14;
    // 3.048 m are 10 ft, so the field shows a round "10.00". The other interval keeps its default
    // of 5 m, shown as "16.40".
    stored.intervalX = 3.048;
    // No control shows this value; it has to come through OK unchanged.
    stored.showColorLegend = 5;
    s.geo.config.SetMatrix(stored);
    CDialogMatrixOptions dialog(s.s);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Matrix Display Options");
    EXPECT_TRUE(OptionsCheck(&dialog, 1193)->isChecked());
    EXPECT_TRUE(OptionsCheck(&dialog, 1019)->isChecked());
    EXPECT_FALSE(OptionsCheck(&dialog, 1018)->isChecked()) << "raster wins over coloured values";
    EXPECT_EQ(List(&dialog, 1015)->currentText(), "Default");
    EXPECT_EQ(List(&dialog, 1175)->currentText(), "Feet");
    EXPECT_EQ(OptionsEdit(&dialog, 1179)->text(), "14");
    EXPECT_EQ(OptionsEdit(&dialog, 1077)->text(), "10.00");
    EXPECT_EQ(OptionsEdit(&dialog, 1078)->text(), "16.40");
    EXPECT_EQ(Find<QLabel>(&dialog, 1253)->text(), "ft");
    SaveScreen(Grab(&dialog), QStringLiteral("DialogMatrixOptions"));

    // Each of the pair clears the other when it is checked.
    OptionsCheck(&dialog, 1018)->click();
    EXPECT_TRUE(OptionsCheck(&dialog, 1018)->isChecked());
    EXPECT_FALSE(OptionsCheck(&dialog, 1019)->isChecked());
    OptionsCheck(&dialog, 1019)->click();
    EXPECT_TRUE(OptionsCheck(&dialog, 1019)->isChecked());
    EXPECT_FALSE(OptionsCheck(&dialog, 1018)->isChecked());
    // Both boxes may be off together. Only checking one of them acts on the other.
    OptionsCheck(&dialog, 1019)->click();
    EXPECT_FALSE(OptionsCheck(&dialog, 1019)->isChecked());
    EXPECT_FALSE(OptionsCheck(&dialog, 1018)->isChecked()) << "unchecking clears nothing";
    OptionsCheck(&dialog, 1019)->click();

    // The colours dialog is requested by name through runDialog, which here only records it.
    Find<QPushButton>(&dialog, 1250)->click();
    EXPECT_EQ(s.dialogsRun, QStringList{"CDialogColors"});

    OptionsType(OptionsEdit(&dialog, 1077), QStringLiteral("20"));
    // Turns the matrix display off. The flag lies outside the matrix settings and is written
    // through the pointer in the services when OK is pressed.
    OptionsCheck(&dialog, 1193)->click();
    dialog.accept();
    CMatrixSettings m;
    s.geo.config.GetMatrix(m);
    EXPECT_EQ(m.showAsTextColor, 0);
    EXPECT_EQ(m.showAsColors, 1);
    EXPECT_EQ(m.depthResolution, 4);
    EXPECT_EQ(m.fontUnits, 2);
    // 20 ft typed on the page become 6.096 m.
    EXPECT_NEAR(m.intervalX, 6.096, 1e-12);
    EXPECT_EQ(m.showColorLegend, 5);
    EXPECT_FALSE(s.displayMatrices);
}

TEST(DialogMatrixOptions, EnableRulesAndCancel)
{
    OptionsServices s;
    CDialogMatrixOptions dialog(s.s);
    // The controls that need both the display box 1193 and the text box 1164. The raster box 1019
    // and 1164 itself depend on the display box alone.
    const int textControls[] = {1018, 1179, 1175, 1015, 1077, 1078, 1253, 1225};
    struct Case { bool display, text; };
    for (const Case k : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
        // The display is switched on first, because the text box is greyed without it and would
        // ignore the click. For display off with text on, the text box is set while it can still
        // be clicked, and the display goes off last.
        if (OptionsCheck(&dialog, 1193)->isChecked() != true)
            OptionsCheck(&dialog, 1193)->click();
        if (OptionsCheck(&dialog, 1164)->isChecked() != k.text)
            OptionsCheck(&dialog, 1164)->click();
        if (OptionsCheck(&dialog, 1193)->isChecked() != k.display)
            OptionsCheck(&dialog, 1193)->click();
        EXPECT_EQ(OptionsCheck(&dialog, 1019)->isEnabled(), k.display);
        EXPECT_EQ(OptionsCheck(&dialog, 1164)->isEnabled(), k.display);
        // Looked up as plain widgets, since the ids cover check boxes, edits, lists and labels.
        for (int id : textControls)
            EXPECT_EQ(dialog.findChild<QWidget*>(QString::number(id))->isEnabled(), k.display && k.text) << id;
        EXPECT_TRUE(Find<QPushButton>(&dialog, 1250)->isEnabled());
    }
    dialog.reject();
    CMatrixSettings m;
    s.geo.config.GetMatrix(m);
    EXPECT_EQ(m, CMatrixSettings());
    // The last case left the display box off, so the flag still being true shows that the box
    // alone changes nothing before OK.
    EXPECT_TRUE(s.displayMatrices);
}
