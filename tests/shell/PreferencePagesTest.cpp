// The Calibration, RTK and SideScan pages in a settings sheet, driven as a user does: what they
// show of the stored settings in the project's unit, what leaving a tab stores, the enable rules
// and the exclusive choices; the geoid names against the geodesy database read by sqlite3.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../acquisition/ui/UiTestGeo.h"
#include "PageHarness.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "acquisition/ui/DialogText.h"
#include "geodesy/GeoidGrid.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/preferences/PropPageSideScan.h"
#include "shell/preferences/PropertyPageGrid.h"
#include "shell/preferences/PropertyPageCalibration.h"
#include "shell/preferences/PropertyPageRtk.h"

using dlgtext::Find;
using namespace shelltest;

namespace {

// Controls are found by number. The motion sensor dialog uses the same numbers as the calibration
// page for the same values (1491, 1488), so these helpers serve both.
QLineEdit* Edit(QWidget* w, int id) { return Find<QLineEdit>(w, id); }
QCheckBox* Check(QWidget* w, int id) { return Find<QCheckBox>(w, id); }

// Selecting first makes the keys replace the old text. Real key events pass through the field's
// validator and edit signals, which setText would bypass. A disabled field ignores keys, so it has
// to be enabled beforehand.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// click() is used instead of setChecked() so that the clicked signal fires as it does for a user.
// On a disabled box click() does nothing, so callers must enable the box first.
void SetChecked(QCheckBox* box, bool on)
{
    if (box->isChecked() != on)
        box->click();
}

// Everything a page needs without a main window. s holds pointers to the members beside it, so
// this object must outlive the pages built from it and must not be copied, as a copy would still
// point into the original. The tests declare it before the sheet, which makes the sheet go first.
struct Services {
    uitest::Geo geo;
    CMobiles mobiles;
    CGeoidGrid grid;
    bool displayMatrices = true;
    CPageServices s;

    // The units are EPSG codes: 9001 metre, 9002 foot, 9003 US survey foot. The vertical unit
    // comes first, as the tests mostly vary that one.
    explicit Services(int verticalUnit = 9001, int horizontalUnit = 9001) : geo(verticalUnit, horizontalUnit)
    {
        // Gives Vessel() an entry at index 0; the calibration page takes its heading settings from
        // this vessel.
        mobiles.AddDefaultVessel();
        s.config = &geo.config;
        s.cfg = &geo.cfg;
        s.mobiles = &mobiles;
        s.geoidGrid = &grid;
        s.displayMatrices = &displayMatrices;
    }
    CMobile* Vessel() { return mobiles.GetAt(0); }
};

// A sheet with a page first and an empty page second, to leave the first.
struct PageSheet {
    CPageHarness sheet;
    CPropertyPage* other = new CPropertyPage(QStringLiteral("Other"));
    explicit PageSheet(CPropertyPage* page)
    {
        // Adding the first page activates it, so it loads its settings here. Whatever a test wants
        // shown must be in the store before the sheet is built. The tab widget becomes the parent
        // of both pages and deletes them with the sheet.
        sheet.Add(page);
        sheet.Add(other);
        sheet.show();
    }
    // Leaving runs the page's OnKillActive, which is where the pages store their values.
    void Leave() { sheet.Select(1); }
    // The page was initialised when first shown, so coming back runs just its OnSetActive.
    void Return() { sheet.Select(0); }
};

} // namespace

// Settings are held in metres and shown in the vertical unit with three decimals. For US survey
// feet, 1 m times 3937/1200 is 3.2808, shown as 3.281; typing that back stores 3.281 * 1200/3937,
// about 1.00005 m.
TEST(CalibrationPage, UnitsShownAndStored)
{
    struct Case { int unit; double stored; const char* shown; const char* typed; double storedBack; const char* name; };
    const Case cases[] = {
        {9002, 0.3048, "1.000", "1.000", 0.3048, "foot"},
        {9003, 1.0, "3.281", "3.281", 3.281 * 1200.0 / 3937.0, "US survey foot"},
        {9001, 0.125, "0.125", "0.125", 0.125, "metre"},
    };
    for (const Case& k : cases) {
        Services s(k.unit);
        CCalibrationSettings c;
        c.offsetSounder = k.stored;
        c.offsetHeave = k.stored;
        // Pitch and roll are angles: they show the same two-decimal text whatever the length unit.
        c.offsetPitch = 1.25;
        c.offsetRoll = -0.5;
        // Has no field on the page, so it survives only if the page changes the stored settings
        // instead of writing a new set.
        c.beamWidthLo = 30;
        // With these off the offset fields would be greyed and would not take the typing below.
        c.enableOffsetSounder = c.enableMotionSensor = c.enableOffsetMotion = 1;
        s.geo.config.SetCalibration(c);
        auto* page = new CPropertyPageCalibration(s.s);
        PageSheet sheet(page);
        EXPECT_EQ(Edit(page, 1081)->text(), k.shown) << k.unit;
        EXPECT_EQ(Edit(page, 1491)->text(), k.shown) << k.unit;
        EXPECT_EQ(Edit(page, 1125)->text(), "1.25");
        EXPECT_EQ(Edit(page, 1488)->text(), "-0.50");
        QString name;
        s.geo.cfg.GetUnitName(k.unit, name);
        EXPECT_FALSE(name.isEmpty());
        if (k.unit == 9002)
            SaveScreen(Grab(&sheet.sheet), QStringLiteral("CalibrationPage_feet"));
        // The typed text equals the shown text, but the stored value must now come from the text
        // and not from the earlier number.
        Type(Edit(page, 1081), QString::fromLatin1(k.typed));
        Type(Edit(page, 1491), QString::fromLatin1(k.typed));
        sheet.Leave();
        CCalibrationSettings after;
        s.geo.config.GetCalibration(after);
        EXPECT_NEAR(after.offsetSounder, k.storedBack, 1e-12) << k.unit;
        EXPECT_NEAR(after.offsetHeave, k.storedBack, 1e-12) << k.unit;
        EXPECT_EQ(after.beamWidthLo, 30.0) << "fields the page does not show are kept";
        if (k.unit == 9003) {
            // Confirms that the rounding to three decimals reached the store: about 0.05 mm more
            // than the original metre.
            EXPECT_NEAR(after.offsetSounder, 1.00005, 1e-5);
        }

    }
}

// Leaving the tab writes back what the lists show, even when nothing was touched. Values the lists
// do not offer are therefore replaced: an offset of 45 becomes 0 and mode 7 becomes mode 0.
TEST(CalibrationPage, HeadingSettingsOfTheFirstVessel)
{
    struct Case { int mode; double offset; const char* modeText; const char* offsetText; double storedOffset; };
    const Case cases[] = {
        {0, 0, "Use True heading (GNSS)", "Do not apply heading offset", 0},
        {1, 90, "Use Magnetic heading (Compass)", "Apply heading offset (90 degrees)", 90},
        {0, 180, "Use True heading (GNSS)", "Apply heading offset (180 degrees)", 180},
        {1, 270, "Use Magnetic heading (Compass)", "Apply heading offset (270 degrees)", 270},
        {0, 45, "Use True heading (GNSS)", "Do not apply heading offset", 0},
        {7, 0, "Use True heading (GNSS)", "Do not apply heading offset", 0},
    };
    for (const Case& k : cases) {
        Services s;
        // Set before the page exists, because it reads the vessel when it is first shown.
        s.Vessel()->settings.headingMode = k.mode;
        s.Vessel()->settings.headingOffset = k.offset;
        auto* page = new CPropertyPageCalibration(s.s);
        PageSheet sheet(page);
        EXPECT_EQ(Find<QComboBox>(page, 1015)->currentText(), k.modeText) << k.mode;
        EXPECT_EQ(Find<QComboBox>(page, 1017)->currentText(), k.offsetText) << k.offset;
        sheet.Leave();
        EXPECT_EQ(s.Vessel()->settings.headingOffset, k.storedOffset);
        EXPECT_EQ(s.Vessel()->settings.headingMode, k.mode == 7 ? 0 : k.mode);
    }
    // A choice made on the page reaches the vessel when the tab is left.
    Services s;
    auto* page = new CPropertyPageCalibration(s.s);
    PageSheet sheet(page);
    // Index 1 is the magnetic heading and index 2 the offset of 180 degrees, as the stored values
    // below confirm.
    Find<QComboBox>(page, 1015)->setCurrentIndex(1);
    Find<QComboBox>(page, 1017)->setCurrentIndex(2);
    sheet.Leave();
    EXPECT_EQ(s.Vessel()->settings.headingMode, 1);
    EXPECT_EQ(s.Vessel()->settings.headingOffset, 180.0);
}

// Goes through the eight combinations of the three check boxes. 1164 governs the transducer
// offset, 1777 governs the motion button and box 1492, and the three motion offsets need both 1777
// and 1492. With bits 5 (sounder and offsets, no motion), 1081 is enabled while 1492 is checked
// but greyed, so the motion offsets are greyed too.
TEST(CalibrationPage, EnableRulesAndGreyedValuesStillStored)
{
    Services s;
    auto* page = new CPropertyPageCalibration(s.s);
    PageSheet sheet(page);
    struct Case { bool sounder, motion, offsets; };
    for (int bits = 0; bits < 8; ++bits) {
        const Case k{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        SetChecked(Check(page, 1777), true);   // 1492 must be enabled to be set
        SetChecked(Check(page, 1492), k.offsets);
        // Comes after 1492 has been set, since turning motion off greys that box and further
        // clicks on it would be lost.
        SetChecked(Check(page, 1777), k.motion);
        SetChecked(Check(page, 1164), k.sounder);
        EXPECT_EQ(Edit(page, 1081)->isEnabled(), k.sounder) << bits;
        EXPECT_EQ(Check(page, 1492)->isEnabled(), k.motion) << bits;
        EXPECT_EQ(Find<QPushButton>(page, 1443)->isEnabled(), k.motion) << bits;
        for (int id : {1491, 1125, 1488})
            EXPECT_EQ(Edit(page, id)->isEnabled(), k.motion && k.offsets) << bits << " " << id;
    }
    // The transducer offset is stored although its field is greyed.
    SetChecked(Check(page, 1164), true);
    // Typed while the field is enabled; the box is switched off again afterwards.
    Type(Edit(page, 1081), QStringLiteral("2.5"));
    SetChecked(Check(page, 1164), false);
    sheet.Leave();
    CCalibrationSettings c;
    s.geo.config.GetCalibration(c);
    EXPECT_EQ(c.offsetSounder, 2.5);
    EXPECT_EQ(c.enableOffsetSounder, 0);
    // Back on the tab the page shows the store again.
    s.geo.config.GetCalibration(c);
    // Changes the store behind the page's back. A page that kept its own 2.5 instead of reloading
    // on activation would fail here.
    c.offsetSounder = 4.0;
    s.geo.config.SetCalibration(c);
    sheet.Return();
    EXPECT_EQ(Edit(page, 1081)->text(), "4.000");
}

// The dialog must show values typed on the page although the tab has not been left, and the page
// must pick up what the dialog changes. The typed 2.000 feet end up in the store as 2 * 0.3048 =
// 0.6096 m.
TEST(CalibrationPage, MotionSensorDialogSeesWhatThePageHolds)
{
    Services s(9002);
    auto* page = new CPropertyPageCalibration(s.s);
    PageSheet sheet(page);
    SetChecked(Check(page, 1777), true);
    SetChecked(Check(page, 1492), true);
    Type(Edit(page, 1491), QStringLiteral("2.000"));
    QString seen;
    // The click below does not return until the dialog is closed, so its handling is queued first
    // and runs inside the dialog's own event loop.
    QTimer::singleShot(100, [&] {
        // The list of top-level widgets includes hidden ones, hence the test for visibility beside
        // the title.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == "Advanced Motion Sensor Configuration" && w->isVisible()) {
                seen = Edit(w, 1491)->text();
                SaveScreen(Grab(w), QStringLiteral("DialogMotion_fromPage"));
                // A value the page does not have yet, which shows that it reloads once the dialog
                // is accepted.
                Type(Edit(w, 1488), QStringLiteral("3.5"));
                static_cast<QDialog*>(w)->accept();
            }
    });
    Find<QPushButton>(page, 1443)->click();
    EXPECT_EQ(seen, "2.000");
    EXPECT_EQ(Edit(page, 1488)->text(), "3.50") << "the page reloads after OK";
    CCalibrationSettings c;
    s.geo.config.GetCalibration(c);
    EXPECT_NEAR(c.offsetHeave, 0.6096, 1e-12);
}

// Checks both the text of the saved file and the numbers read from it. 0.3333 has more decimals
// than the page displays, so it must be stored from the typed text and written out in full.
TEST(CalibrationPage, OffsetsReadBackEqualAfterARestart)
{
    Services s;
    auto* page = new CPropertyPageCalibration(s.s);
    PageSheet sheet(page);
    SetChecked(Check(page, 1164), true);
    Type(Edit(page, 1081), QStringLiteral("0.125"));
    SetChecked(Check(page, 1777), true);
    SetChecked(Check(page, 1492), true);
    Type(Edit(page, 1491), QStringLiteral("0.3333"));
    sheet.Leave();
    // Save and Load return 0 on success. The file is read only after that, since leaving the tab
    // changes the settings in memory.
    ASSERT_EQ(s.geo.config.Save(), 0);
    QFile file(s.geo.config.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<offsetSounder>0.125</offsetSounder>")) << text.constData();
    EXPECT_TRUE(text.contains("<offsetHeave>0.3333</offsetHeave>"));
    EXPECT_TRUE(text.contains("<offsetPitch>0.00</offsetPitch>")) << "values that fit keep the file's format";
    EXPECT_TRUE(text.contains("<transducerDraft>0.000</transducerDraft>"));

    // A second configuration object holds nothing from the first, so its values can come only from
    // the file. They are compared exactly: the written decimals must give back the same doubles.
    CConfiguration restarted;
    ASSERT_EQ(restarted.Load(), 0);
    CCalibrationSettings c;
    restarted.GetCalibration(c);
    EXPECT_EQ(c.offsetSounder, 0.125);
    EXPECT_EQ(c.offsetHeave, 0.3333);
    EXPECT_EQ(c.enableOffsetSounder, 1);
}

// Lengths are converted between feet and metres while the beam widths stay as typed: 40.5 is
// stored as 40.5, but 10 becomes 3.048 and -3.5 becomes -1.0668.
TEST(SideScanPage, DefaultsUnitsAndStore)
{
    Services s(9002);
    auto* page = new CPropPageSideScan(s.s);
    PageSheet sheet(page);
    struct Field { int id; const char* text; };
    for (const Field f : {Field{1730, "64.00"}, Field{1731, "46.00"}, Field{1728, "2.00"}, Field{1729, "1.00"},
                          Field{1078, "0.000"}, Field{1179, "0.000"}, Field{1532, "0.000"}})
        EXPECT_EQ(Edit(page, f.id)->text(), f.text) << f.id;
    SaveScreen(Grab(&sheet.sheet), QStringLiteral("SideScanPage"));
    Type(Edit(page, 1078), QStringLiteral("10"));
    Type(Edit(page, 1179), QStringLiteral("-3.5"));
    // Text that is no number must leave the offset at 0.
    Type(Edit(page, 1532), QStringLiteral("x"));
    Type(Edit(page, 1731), QStringLiteral("40.5"));
    sheet.Leave();
    CSideScanSettings ss;
    s.geo.config.GetSideScan(ss);
    EXPECT_NEAR(ss.transducerDraft, 3.048, 1e-12);
    EXPECT_NEAR(ss.transducerOffsetX, -1.0668, 1e-12);
    EXPECT_EQ(ss.transducerOffsetY, 0.0);
    EXPECT_EQ(ss.beamWidthHiV, 40.5);
    // Neither this nor the frequency was typed into, so both must come through the store
    // unchanged.
    EXPECT_EQ(ss.transmitPower, 1000.0);
    EXPECT_EQ(ss.frequencyHi, 800.0);
    // Back on the tab: the stored values in feet.
    sheet.Return();
    EXPECT_EQ(Edit(page, 1078)->text(), "10.000");
}

// ---------------------------------------------------------------------------------------------

namespace {

// A private copy of the generated geodesy database.
QString CopyOfGeoDb()
{
    // The tests work on a copy in a folder of their own, so the factory file is not opened by
    // them. QFile::copy carries over the permissions of the source, which may be read-only, so
    // write access is set explicitly.
    const QString copy = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
    QFile::copy(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")), copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

} // namespace

// Reads the model table with a separate program and expects the page to show the same name for
// each id. On leaving, the file name must be taken from the table, while the separation and the
// geoid type pass through untouched.
TEST(RtkPage, GeoidNamesAndFilesAgainstTheDatabase)
{
    BV_REQUIRE_PEER("sqlite3");
    Services s;
    const QString db = CopyOfGeoDb();
    // Must be set before the pages are built, as they look up the model name when first shown.
    s.geo.cfg.SetDatabasePath(db);
    int code = -1;
    const QByteArray rows = bvtest::RunProgram(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-separator"), QStringLiteral("\t"), db,
         QStringLiteral("SELECT numId, strDescription, strFile FROM tblGeoidModels ORDER BY numId")},
        {}, &code);
    ASSERT_EQ(code, 0);
    struct Model { int id; QString name, file; };
    std::vector<Model> models;
    for (const QByteArray& line : rows.split('\n'))
        if (!line.isEmpty()) {
            const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
            // value(2) gives an empty string when a row has no file field, where f[2] would be out
            // of range.
            models.push_back({f[0].toInt(), f[1], f.value(2)});
        }
    ASSERT_FALSE(models.empty());
    // Two cases beyond the table: id 0 means no model, and 987654 is an id the table is not
    // expected to hold. Both must end with an empty file name, yet the unknown id itself is kept.
    models.push_back({0, QStringLiteral("No geoid selected"), QString()});
    models.push_back({987654, QStringLiteral("Unknown Geoid"), QString()});
    for (const Model& m : models) {
        CRtkSettings r;
        r.geoidModel = m.id;
        // A wrong name on purpose: if the page merely kept the stored name, the comparison with
        // the table would fail.
        r.geoidFile = QStringLiteral("stale.geo");
        r.additionalSeparation = 1.5;
        r.geoidType = 2;
        s.geo.config.SetRtk(r);
        auto* page = new CPropertyPageRtk(s.s);
        PageSheet sheet(page);
        EXPECT_EQ(Edit(page, 1078)->text(), m.name) << m.id;
        sheet.Leave();
        CRtkSettings after;
        s.geo.config.GetRtk(after);
        EXPECT_EQ(after.geoidModel, m.id);
        EXPECT_EQ(after.geoidFile, m.file) << m.id;
        EXPECT_EQ(after.additionalSeparation, 1.5);
        EXPECT_EQ(after.geoidType, 2);
    }
}

// Follows one model through clearing, storing and choosing again. The antenna height is converted
// on the way: 3.048 m shows as 10.000 ft, and 5 ft is stored as 1.524 m.
TEST(RtkPage, ClearThenLeavingStoresNoModelAndEmptiesTheGrid)
{
    Services s(9002);
    s.geo.cfg.SetDatabasePath(CopyOfGeoDb());
    CRtkSettings r;
    // The Clear and Select buttons are enabled only with tides on and neither of the exclusive
    // boxes checked; clicks on greyed buttons would have no effect.
    r.enableTides = 1;
    r.geoidModel = 1;
    r.geoidFile = QStringLiteral("egm96_15.geo");
    r.antennaHeight = 3.048;
    s.geo.config.SetRtk(r);
    auto* page = new CPropertyPageRtk(s.s);
    PageSheet sheet(page);
    EXPECT_EQ(Edit(page, 1077)->text(), "10.000");
    EXPECT_EQ(Find<QLabel>(page, 1253)->text(), "ft");
    SaveScreen(Grab(&sheet.sheet), QStringLiteral("RtkPage"));
    // One value is enough for the grid to have something to lose; Clear must empty it at once,
    // before the tab is left.
    s.grid.values = {1.0f};
    Find<QPushButton>(page, 1196)->click();
    EXPECT_EQ(Edit(page, 1078)->text(), "No geoid selected");
    EXPECT_FALSE(s.grid.IsLoaded());
    Type(Edit(page, 1077), QStringLiteral("5"));
    // Filled again, because after Clear the grid is already empty and the check after leaving
    // would prove nothing.
    s.grid.values = {1.0f};
    sheet.Leave();
    s.geo.config.GetRtk(r);
    EXPECT_EQ(r.geoidModel, 0);
    EXPECT_TRUE(r.geoidFile.isEmpty());
    EXPECT_NEAR(r.antennaHeight, 1.524, 1e-12);
    EXPECT_FALSE(s.grid.IsLoaded()) << "leaving the tab always empties the grid";

    // "Select..." opens the geoid model chooser; a chosen model is shown and stored.
    sheet.Return();
    // Takes the place of the chooser dialog. It answers 1 only when given 0, so the page must pass
    // the cleared model and not the one it started with.
    page->selectGeoid = [](std::int32_t current, QWidget*) { return current == 0 ? 1 : -1; };
    Find<QPushButton>(page, 1392)->click();
    EXPECT_EQ(page->SelectedModel(), 1);
    sheet.Leave();
    s.geo.config.GetRtk(r);
    EXPECT_EQ(r.geoidModel, 1);
    // The name was emptied by Clear, so it must have been looked up again for the chosen model.
    EXPECT_FALSE(r.geoidFile.isEmpty());
}

// The steps cover switching between the pair, clearing a box by clicking it twice, and turning
// tides off. In the last step the orthometric box stays checked although it is greyed, and is
// stored that way.
TEST(RtkPage, EnableRulesAndTheExclusivePair)
{
    Services s;
    auto* page = new CPropertyPageRtk(s.s);
    PageSheet sheet(page);
    // (enable, msl, ortho) after clicks, in order; each click on one of the pair clears the other.
    struct Step { int click; bool enable, msl, ortho; };
    // A click of 0 touches nothing and checks the starting state.
    const Step steps[] = {{0, false, false, false}, {1164, true, false, false}, {1018, true, true, false},
                          {1538, true, false, true}, {1018, true, true, false}, {1018, true, false, false},
                          {1538, true, false, true}, {1164, false, false, true}};
    for (const Step& st : steps) {
        if (st.click)
            Check(page, st.click)->click();
        EXPECT_EQ(Check(page, 1164)->isChecked(), st.enable) << st.click;
        EXPECT_EQ(Check(page, 1018)->isChecked(), st.msl) << st.click;
        EXPECT_EQ(Check(page, 1538)->isChecked(), st.ortho) << st.click;
        for (QWidget* w : {static_cast<QWidget*>(Check(page, 1018)), static_cast<QWidget*>(Check(page, 1538)),
                           static_cast<QWidget*>(Edit(page, 1077)), static_cast<QWidget*>(Find<QLabel>(page, 1253))})
            EXPECT_EQ(w->isEnabled(), st.enable) << qPrintable(w->objectName());
        // The model controls need tides on and both boxes clear: after the second click in a row
        // on 1018 they are enabled again, and the next click on 1538 greys them.
        const bool model = st.enable && !st.msl && !st.ortho;
        for (QWidget* w : {static_cast<QWidget*>(Find<QPushButton>(page, 1392)),
                           static_cast<QWidget*>(Find<QPushButton>(page, 1196)), static_cast<QWidget*>(Edit(page, 1078))})
            EXPECT_EQ(w->isEnabled(), model) << qPrintable(w->objectName()) << " after " << st.click;
    }
    // This label does not follow the tides box, which is off at this point.
    EXPECT_TRUE(Find<QLabel>(page, 1378)->isEnabled());
    // With tides off the (unchanged) values are still stored on leaving.
    sheet.Leave();
    CRtkSettings r;
    s.geo.config.GetRtk(r);
    EXPECT_EQ(r.enableTides, 0);
    EXPECT_EQ(r.useOrtho, 1);
    EXPECT_EQ(r.useMsl, 0);
}

TEST(GridPage, TheIntervalIsInMapUnits)
{
    // The grid is drawn every interval of map coordinates: its unit is the horizontal one, also
    // where depths are in another unit.
    struct Case {
        const char* name;
        int grid, horizontal, vertical;   // units 0: as the catalogue holds the grid
        const char* unit;
    };
    // The third row tells the two units apart: metres across and survey feet down must still show
    // m. The second and fourth share a grid number but differ in the kind of foot.
    const Case cases[] = {
        {"metre UTM", 32631, 0, 0, "m"},
        {"EPSG 2263 as held: ftUS across, metres down", 2263, 0, 0, "ftUS"},
        {"metres across, US survey feet down", 32631, 9001, 9003, "m"},
        {"international feet both ways", 2263, 9002, 9002, "ft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurveyApp app;
        app.InitCollections();
        CCoordSys grid;
        ASSERT_EQ(app.cfg->LoadGrid(c.grid, grid), 0);
        if (c.horizontal) {
            grid.gridId = 131071;   // a user's grid
            grid.horizontalUnit = c.horizontal;
            grid.verticalUnit = c.vertical;
        }
        // The page reads the unit when it is added to the sheet, so the grid must be in place
        // before that.
        app.cfg->SetMapCoordSys(grid);
        CPageHarness sheet;
        sheet.Add(new CPropertyPageGrid(&app));
        sheet.show();
        for (int id : {1253, 1225}) {
            auto* label = Find<QLabel>(&sheet, id);
            // Stops the test before a missing label is dereferenced on the next line.
            ASSERT_NE(label, nullptr) << id;
            EXPECT_EQ(label->text(), QString::fromLatin1(c.unit)) << id;
        }
        // The grid number alone would also match the row in international feet, so the unit
        // override is tested as well.
        if (c.grid == 2263 && !c.horizontal)
            SaveScreen(Grab(&sheet), QStringLiteral("GridPage_ftUS"));
    }
}
