// The "Preferences" sheet as a user meets it: the ten tabs, what each page stores and when, every
// control of the Units, Map, ECDIS and Grid pages surviving OK and a reload of config.xml, the
// enable rules, and the "Preferences..." command writing config.xml and asking for a redraw.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAction>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextStream>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "ShellTestHelpers.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "shell/preferences/ColorButton.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/preferences/PropertyPage.h"
#include "shell/preferences/PropertyPageMovingMap.h"
#include "shell/preferences/PropertySheetPreferences.h"
#include "shell/mainframe/SurveyApp.h"

using namespace shelltest;
using PreferencesSheet = CPropertySheetPreferences;

namespace {

// A fresh store and vessel list for each test (config.xml removed first).
struct Prefs {
    CSurveyApp app;
    Prefs()
    {
        // The member app is already constructed when this body runs, so only InitCollections has
        // to wait for the removal. Both files go first, so nothing an earlier test saved can
        // become this test's starting values.
        QFile::remove(GetConfigFolder() + QStringLiteral("config.xml"));
        QFile::remove(GetConfigFolder() + QStringLiteral("config.bak"));
        app.InitCollections();
    }
};

// Searches one page only, by object name, because the same ids recur on several pages: "1077" and
// "1164" exist on Map, ECDIS and Grid alike. A failed lookup is recorded and null is returned, as
// ASSERT macros cannot be used in a function that returns a value. A caller that goes on to use
// the pointer can stop the test with its own ASSERT_NE.
template <typename T = QWidget>
T* Control(PreferencesSheet& sheet, int tab, const char* id)
{
    T* w = sheet.Page(tab)->findChild<T*>(QLatin1String(id));
    EXPECT_NE(w, nullptr) << "tab " << tab << " control " << id;
    return w;
}

// Sets a control as a user would: a text, a list entry, a click on a check box or a colour.
void Set(QWidget* w, const QVariant& value)
{
    // The widget's real type picks the branch. A negative list index means the last entry, so -1
    // in a list of nine selects 8. A check box ignores the value: the click flips whatever state
    // the page loaded, so the expected result depends on the default. setText also works on a
    // greyed edit, which a user could not type into. A null pointer matches no branch and nothing
    // happens.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(value.toString());
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(value.toInt() < 0 ? c->count() - 1 : value.toInt());
    else if (auto* b = qobject_cast<QCheckBox*>(w))
        b->click();
    else if (auto* cb = dynamic_cast<CColorButton*>(w))
        cb->SetColor(value.toUInt());
}

void ShowTab(PreferencesSheet& sheet, int tab)
{
    // The tab widget reports a change only when the index differs, so asking for the tab that is
    // already current does not activate the page again.
    sheet.Tabs()->setCurrentIndex(tab);
}

// What the command does after OK (vessels and devices into the store, then the file).
void SaveLikeTheCommand(CSurveyApp& app)
{
    // The vessels and devices have to be in the store before Save, which writes the store to disk.
    // The global options are saved by their own object. A failed ASSERT leaves only this helper;
    // the calling test carries on.
    app.mobiles->SaveToConfig(app.config.get());
    app.config->SetDevices(app.devices);
    ASSERT_EQ(app.config->Save(), 0);
    app.options->Save();
}

} // namespace

// Compares the captions as one list, so a missing, extra or swapped tab fails the same check. It
// then visits every tab and takes a picture of each.
TEST(Preferences, TenTabsInOrderAndTheSheetTitle)
{
    Prefs p;
    PreferencesSheet sheet(&p.app);
    const QStringList expected = {"Units", "Devices", "Calibration", "RTK", "Map", "Miscellaneous", "Alarms",
                                  "ECDIS", "Grid", "SideScan"};
    QStringList captions;
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        captions << sheet.Tabs()->tabText(i);
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Preferences"));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The tab number also indexes the expected captions, so TabCount must not exceed the ten names
    // listed above.
    for (int tab = 0; tab < PreferencesSheet::TabCount; ++tab) {
        ShowTab(sheet, tab);
        sheet.resize(760, 560);
        ASSERT_TRUE(DeliverQueued());
        // The number is padded to two digits so that the pictures sort in tab order: tab 0 gives
        // preferences_01_Units and tab 9 gives preferences_10_SideScan.
        SaveScreen(Grab(&sheet), QStringLiteral("preferences_%1").arg(tab + 1, 2, 10, QLatin1Char('0')) + QLatin1Char('_') +
                                     expected[tab]);
    }
    sheet.reject();
}

// Every control: a value other than its default, OK, config.xml read again: the value is back.
// Map and Grid both edit "globals" in the same sheet; both sets of edits survive.
TEST(Preferences, EveryControlSurvivesOkAndAReloadFromDisk)
{
    // The table drives three passes: a check that no value is there beforehand, the edits in the
    // sheet, and the comparison after the reload. Adding a control means adding a row, in a place
    // that respects the order rules of the table.
    Prefs p;
    struct Case {
        int tab;
        const char* id;
        QVariant value;
        // Takes all three places where a setting may end up: the configuration store, the first
        // vessel's settings and the global options. One signature lets the same row be read from
        // the running program before the edits and from the reloaded objects afterwards.
        std::function<QString(const CConfiguration&, const CMobileConfig&, const CGlobalOptions&)> read;
        QString expected;
    };
    using C = const CConfiguration&;
    using V = const CMobileConfig&;
    using O = const CGlobalOptions&;
    // The store's getters fill a structure passed by reference. These wrappers return it by value,
    // so that a row can pick one field in a single expression.
    auto units = [](C c) { CUnitsSettings u; c.GetUnits(u); return u; };
    auto globals = [](C c) { CGlobalSettings g; c.GetGlobals(g); return g; };
    auto ecdis = [](C c) { CEcdisSettings e; c.GetEcdis(e); return e; };
    // Everything is compared as text. QString::number writes a double with six significant digits,
    // so 0x123456, which is 1193046, becomes "1.19305e+06". That is why the expected colours go
    // through n as well; a plain "1193046" would not match.
    auto n = [](double v) { return QString::number(v); };
    // The last area and volume units of the table (the lists hold them in table order).
    QString lastArea, lastVolume;
    // GetNextUnit takes no argument, so the table itself keeps the position of the walk, and a
    // second walk must not start inside this one. Each hit overwrites the one before, which leaves
    // the last area (dimension 2) and the last volume (dimension 3). They match the rows that pass
    // -1 to Set.
    for (const CUnitEntry* u = p.app.units->GetFirstUnit(); u; u = p.app.units->GetNextUnit()) {
        if (u->dimension == 2)
            lastArea = QString::number(u->id);
        if (u->dimension == 3)
            lastVolume = QString::number(u->id);
    }
    ASSERT_FALSE(lastArea.isEmpty());
    ASSERT_FALSE(lastVolume.isEmpty());
    // Row order matters. A disabled check box ignores click(), and Grid's "1164" is greyed while
    // its type list "1015" stands at 0, so the type row comes first. Rows of one tab stay
    // together, so each page is visited once. Check boxes carry an empty value, and their expected
    // text is the opposite of the default: "1" for the boxes that start off, "0" for those that
    // start on.
    const std::vector<Case> cases = {
        {PreferencesSheet::Units, "1046", 1, [&](C c, V, O) { return n(units(c).displayFormat); }, "1"},
        {PreferencesSheet::Units, "1045", 2, [&](C c, V, O) { return n(units(c).speedUnits); }, "2"},
        {PreferencesSheet::Units, "1015", -1, [&](C c, V, O) { return n(units(c).areaUnits); }, lastArea},
        {PreferencesSheet::Units, "1017", -1, [&](C c, V, O) { return n(units(c).volumeUnits); }, lastVolume},
        {PreferencesSheet::Units, "1175", 1, [&](C c, V, O) { return n(units(c).velocityUnits); }, "1"},
        {PreferencesSheet::Map, "1691", "4", [&](C, V v, O) { return n(v.drawRings); }, "4"},
        {PreferencesSheet::Map, "1077", "12.5", [&](C, V v, O) { return n(v.ringInterval); }, "12.5"},
        {PreferencesSheet::Map, "1178", 0x00FF00u, [&](C, V v, O) { return n(v.colorRings); }, n(0x00FF00)},
        {PreferencesSheet::Map, "1422", "3", [&](C, V v, O) { return n(v.lineWidth); }, "3"},
        {PreferencesSheet::Map, "1421", 0xFF0000u, [&](C, V v, O) { return n(v.colorBearing); }, n(0xFF0000)},
        {PreferencesSheet::Map, "1164", {}, [&](C c, V, O) { return n(globals(c).mapScale); }, "1"},
        {PreferencesSheet::Map, "1689", {}, [&](C c, V, O) { return n(globals(c).showLowFreq); }, "1"},
        {PreferencesSheet::Map, "1193", {}, [&](C c, V, O) { return n(globals(c).northArrow); }, "1"},
        {PreferencesSheet::Map, "1165", {}, [&](C, V, O o) { return n(o.reversed); }, "1"},
        {PreferencesSheet::Map, "1192", 0x123456u, [&](C c, V, O) { return n(globals(c).backColor); }, n(0x123456)},
        {PreferencesSheet::Map, "1194", 0x00FFFFu, [&](C, V v, O) { return n(v.colorShape); }, n(0x00FFFF)},
        {PreferencesSheet::Ecdis, "1077", "5.5", [&](C c, V, O) { return n(ecdis(c).depthShallow); }, "5.5"},
        {PreferencesSheet::Ecdis, "1078", "12", [&](C c, V, O) { return n(ecdis(c).depthSafety); }, "12"},
        {PreferencesSheet::Ecdis, "1345", "40.25", [&](C c, V, O) { return n(ecdis(c).depthDeep); }, "40.25"},
        {PreferencesSheet::Ecdis, "1193", {}, [&](C c, V, O) { return n(ecdis(c).showSoundings); }, "0"},
        {PreferencesSheet::Ecdis, "1266", {}, [&](C c, V, O) { return n(ecdis(c).showText); }, "0"},
        {PreferencesSheet::Ecdis, "1018", {}, [&](C c, V, O) { return n(ecdis(c).showSymbols); }, "0"},
        {PreferencesSheet::Ecdis, "1164", {}, [&](C c, V, O) { return n(ecdis(c).showSymbolsSimplified); }, "1"},
        {PreferencesSheet::Ecdis, "1372", {}, [&](C c, V, O) { return n(ecdis(c).processUpdates); }, "0"},
        {PreferencesSheet::Grid, "1015", 1, [&](C c, V, O) { return n(globals(c).gridType1); }, "1"},
        {PreferencesSheet::Grid, "1016", 2, [&](C c, V, O) { return n(globals(c).gridType2); }, "2"},
        {PreferencesSheet::Grid, "1019", 3, [&](C c, V, O) { return n(globals(c).gridType3); }, "3"},
        {PreferencesSheet::Grid, "1164", {}, [&](C c, V, O) { return n(globals(c).gridAuto1); }, "1"},
        {PreferencesSheet::Grid, "1193", {}, [&](C c, V, O) { return n(globals(c).gridAuto2); }, "1"},
        {PreferencesSheet::Grid, "1077", "250", [&](C c, V, O) { return n(globals(c).gridInterval1); }, "250"},
        {PreferencesSheet::Grid, "1078", "0.5", [&](C c, V, O) { return n(globals(c).gridInterval2); }, "0.5"},
        {PreferencesSheet::Grid, "1017", 1, [&](C c, V, O) { return n(globals(c).gridLineType1); }, "1"},
        {PreferencesSheet::Grid, "1018", 2, [&](C c, V, O) { return n(globals(c).gridLineType2); }, "2"},
        {PreferencesSheet::Grid, "1020", 1, [&](C c, V, O) { return n(globals(c).gridLineType3); }, "1"},
        {PreferencesSheet::Grid, "1187", 0x0000FFu, [&](C c, V, O) { return n(globals(c).gridColor1); }, n(0x0000FF)},
        {PreferencesSheet::Grid, "1188", 0x00FF00u, [&](C c, V, O) { return n(globals(c).gridColor2); }, n(0x00FF00)},
        {PreferencesSheet::Grid, "1189", 0xFF00FFu, [&](C c, V, O) { return n(globals(c).gridColor3); }, n(0xFF00FF)},
    };
    // None of the values is the default already.
    for (const Case& c : cases)
        ASSERT_NE(c.read(*p.app.config, p.app.mobiles->GetAt(0)->settings, *p.app.options), c.expected) << c.id;

    {
        // The sheet lives in its own block, so it is gone before the save and the reload, and no
        // control can supply a value to the comparison.
        PreferencesSheet sheet(&p.app);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Map reloads whenever it becomes active, so its edits are made in one visit.
        for (const Case& c : cases) {
            // Does nothing for the second and later rows of a tab, which is what keeps the earlier
            // Map edits from being replaced by a reload.
            ShowTab(sheet, c.tab);
            Set(Control(sheet, c.tab, c.id), c.value);
            // "1194" is the last Map row, so the vessel file is chosen during the same visit as
            // the other Map edits. The name is given without an extension, and the check at the
            // end of the test expects ".xml" to have been added.
            if (c.tab == PreferencesSheet::Map && QLatin1String(c.id) == QLatin1String("1194"))
                static_cast<CPropertyPageMovingMap*>(sheet.Page(PreferencesSheet::Map))->SetChosenFile(QStringLiteral("/data/Vessel/Boat"));
        }
        ShowTab(sheet, PreferencesSheet::Units);   // OK with another tab active still stores Map
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    // Accepting the sheet changes the store in memory only. Without this call there would be no
    // config.xml to load.
    SaveLikeTheCommand(p.app);

    // New objects that share nothing with p.app, so a value that matches can only have come from
    // disk. The vessels are read out of the reloaded store, so the configuration has to be loaded
    // first.
    CConfiguration reloaded;
    ASSERT_EQ(reloaded.Load(), 0);
    CMobiles vessels;
    ASSERT_EQ(vessels.LoadFromConfig(&reloaded), 0);
    CGlobalOptions options;
    // "1165" (reversed) is the only row read from these options; they have a Load and Save apart
    // from config.xml's store.
    options.Load();
    for (const Case& c : cases)
        EXPECT_EQ(c.read(reloaded, vessels.GetAt(0)->settings, options), c.expected)
            << "tab " << c.tab << " control " << c.id;
    EXPECT_EQ(vessels.GetAt(0)->settings.shapes, QStringLiteral("/data/Vessel/Boat.xml"));
}

// Units stores on OK only; Map reloads each time it becomes active; a page never shown stores
// nothing; Cancel calls no page.
TEST(Preferences, PagesLoadAndStoreWhenTheSheetSaysSo)
{
    Prefs p;
    CEcdisSettings ecdis;
    // A marker value placed in the store before any sheet exists. If the ECDIS page stored its
    // controls without having been shown, the check near the end would find some other number.
    ecdis.depthShallow = 7.0;
    p.app.config->SetEcdis(ecdis);
    {
        PreferencesSheet sheet(&p.app);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Units is the first tab and already active, so the edit needs no ShowTab. It must be lost
        // when this sheet is cancelled.
        Set(Control(sheet, PreferencesSheet::Units, "1045"), 3);
        // Map is loaded once and left again before the store changes behind the sheet's back. The
        // box found checked after the return can therefore only come from a second load, not from
        // the first.
        ShowTab(sheet, PreferencesSheet::Map);
        ShowTab(sheet, PreferencesSheet::Devices);
        CGlobalSettings g;
        p.app.config->GetGlobals(g);
        g.mapScale = 1;
        // GetGlobals and SetGlobals carry the whole structure, so it is read first and only
        // mapScale changes. Writing a fresh structure would also reset the other global settings.
        p.app.config->SetGlobals(g);
        ShowTab(sheet, PreferencesSheet::Map);
        EXPECT_TRUE(Control<QCheckBox>(sheet, PreferencesSheet::Map, "1164")->isChecked()) << "Map reloads on activation";
        sheet.reject();
    }
    CUnitsSettings units;
    p.app.config->GetUnits(units);
    // The list stood at entry 3 when Cancel was pressed; the 0 read here is the value from before.
    EXPECT_EQ(units.speedUnits, 0) << "Cancel stores nothing of the Units page";
    {
        // A second sheet, accepted while only its first tab has been active. Starting anew matters
        // because the first sheet had already shown Map and Devices.
        PreferencesSheet sheet(&p.app);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        sheet.accept();
    }
    p.app.config->GetEcdis(ecdis);
    EXPECT_EQ(ecdis.depthShallow, 7.0) << "the ECDIS page was never shown and stores nothing";
    // Prefs removed config.xml at the start, so a file found here would have been written by one
    // of the two sheets.
    EXPECT_FALSE(QFile::exists(GetConfigFolder() + QStringLiteral("config.xml"))) << "the sheet itself writes no file";
}

// With no "units" section: the first entries of position and speed and the first area and volume
// units of the table; the two lengths are the coordinate system's, read-only.
TEST(Preferences, UnitsPageWithoutAUnitsSection)
{
    Prefs p;
    // The two units differ on purpose, foot (9002) down and metre (9001) across, so that a page
    // that mixed them up would fail. They are set before the sheet is built, so the page finds
    // them when it loads.
    p.app.cfg->EditMapCoordSys([](CCoordSys& c) {
        c.horizontalUnit = 9001;
        c.verticalUnit = 9002;
    });
    PreferencesSheet sheet(&p.app);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Captions are compared here rather than indexes, which would not notice a list filled in the
    // wrong order.
    EXPECT_EQ(Control<QComboBox>(sheet, PreferencesSheet::Units, "1046")->currentText(), QStringLiteral("H DDD.DDDDD"));
    EXPECT_EQ(Control<QComboBox>(sheet, PreferencesSheet::Units, "1045")->currentText(), QStringLiteral("Miles per Hour"));
    EXPECT_EQ(Control<QComboBox>(sheet, PreferencesSheet::Units, "1015")->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(sheet, PreferencesSheet::Units, "1017")->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(sheet, PreferencesSheet::Units, "1175")->currentText(), QStringLiteral("Meters per Second"));
    const CUnitEntry* firstArea = nullptr;
    // The condition is tested again after each step, so the walk ends as soon as the first area is
    // found. The pointer refers to an entry of the unit table and must not be deleted.
    for (const CUnitEntry* u = p.app.units->GetFirstUnit(); u && !firstArea; u = p.app.units->GetNextUnit())
        if (u->dimension == 2)
            firstArea = u;
    ASSERT_NE(firstArea, nullptr);
    EXPECT_EQ(Control<QComboBox>(sheet, PreferencesSheet::Units, "1015")->currentText(), firstArea->name);
    // Read-only rather than disabled: "1350" shows the vertical unit and "1078" the horizontal
    // one.
    auto* vertical = Control<QLineEdit>(sheet, PreferencesSheet::Units, "1350");
    EXPECT_TRUE(vertical->isReadOnly());
    EXPECT_EQ(vertical->text(), p.app.units->FindUnit(9002)->name);
    EXPECT_EQ(Control<QLineEdit>(sheet, PreferencesSheet::Units, "1078")->text(), p.app.units->FindUnit(9001)->name);
    // Nothing was touched, yet OK stores what the page shows. The area code then read from the
    // store is a real entry of the table.
    sheet.accept();
    CUnitsSettings units;
    p.app.config->GetUnits(units);
    EXPECT_EQ(units.areaUnits, firstArea->id) << "OK stores the unit shown, not the missing code 0";
}

// The area and volume lists hold the factory unit table's areas and volumes, square and cubic
// metre first, and nothing else (no angle or scale unit); a unit picked from each by typing its
// first letter, as a user does in a closed list, is what OK stores.
TEST(Preferences, UnitsPageListsAreasAndVolumes)
{
    Prefs p;
    PreferencesSheet sheet(&p.app);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* area = Control<QComboBox>(sheet, PreferencesSheet::Units, "1015");
    auto* volume = Control<QComboBox>(sheet, PreferencesSheet::Units, "1017");
    // The lists are dereferenced throughout the test, so a missing one ends it here instead of at
    // a null pointer.
    ASSERT_NE(area, nullptr);
    ASSERT_NE(volume, nullptr);
    // Nine areas and seven volumes in the order the lists must show them. The lists are compared
    // as a whole, so an extra unit, a missing one or a changed order all fail.
    const struct {
        QComboBox* list;
        QStringList names;
    } lists[] = {
        {area,
         {"square metre", "square kilometre", "hectare", "square foot", "square US survey foot", "square yard", "acre",
          "square mile", "square nautical mile"}},
        {volume,
         {"cubic metre", "litre", "cubic foot", "cubic US survey foot", "cubic yard", "US gallon", "acre-foot"}},
    };
    for (const auto& l : lists) {
        QStringList shown;
        for (int i = 0; i < l.list->count(); ++i)
            shown << l.list->itemText(i);
        EXPECT_EQ(shown, l.names);
        EXPECT_EQ(l.list->currentIndex(), 0);
        for (int i = 0; i < l.list->count(); ++i) {
            // The entry's data holds the unit code that the page stores, while the user sees only
            // the name. Looking the code up again proves that both belong to the same unit; a
            // shifted code would otherwise store a unit the user never chose.
            const CUnitEntry* u = p.app.units->FindUnit(l.list->itemData(i).toInt());
            ASSERT_NE(u, nullptr) << l.list->itemText(i).toStdString();
            EXPECT_EQ(u->name, l.list->itemText(i));
        }
    }

    ShowTab(sheet, PreferencesSheet::Units);
    // The key goes to the closed list, which then searches its entries. "acre" is the only area
    // that begins with a, and "litre" the only volume that begins with l, so one key is enough
    // whichever entry was current.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_A);
    EXPECT_EQ(area->currentText(), QStringLiteral("acre"));
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_L);
    EXPECT_EQ(volume->currentText(), QStringLiteral("litre"));
    sheet.accept();
    CUnitsSettings units;
    p.app.config->GetUnits(units);
    EXPECT_EQ(units.areaUnits, 9916);
    EXPECT_EQ(units.volumeUnits, 9931);
    // Ties the stored codes to real sizes: 2 acres are 8093.7128448 square metres, and 1000 litres
    // are 1 cubic metre. A code that had the right name but the wrong factor would fail here.
    EXPECT_DOUBLE_EQ(p.app.units->Convert(units.areaUnits, 9910, 2.0), 2.0 * 4046.8564224);
    EXPECT_DOUBLE_EQ(p.app.units->Convert(units.volumeUnits, 9930, 1000.0), 1.0);
}

// Ring count and interval limits, the spin buttons and enable rules, the ".xml" rule, and the
// vertical unit on the Map and ECDIS pages (2 m shows 6.56 in a foot project).
TEST(Preferences, MapAndEcdisLimitsUnitsAndEnableRules)
{
    Prefs p;
    // Feet across, metres down: the rings are drawn on the map plane, in the horizontal unit.
    p.app.cfg->EditMapCoordSys([](CCoordSys& c) {
        c.horizontalUnit = 9002;
        c.verticalUnit = 9001;
    });
    // The ring count is held between 0 and 9 and the interval loses its sign. "12" and "-50" give
    // 9 rings at 50 ft, stored as 15.24 m. "-3" gives no rings, yet its interval of 10 ft is still
    // stored, as 3.048 m. An interval of 0 is accepted.
    const struct {
        const char* rings;
        const char* interval;
        int storedRings;
        double storedMetres;
    } limits[] = {{"12", "-50", 9, 50 * 0.3048}, {"-3", "10", 0, 10 * 0.3048}, {"5", "0", 5, 0}};
    for (const auto& l : limits) {
        // A new sheet for every row, since accepting closes it. Each one starts from what the row
        // before has stored.
        PreferencesSheet sheet(&p.app);
        sheet.show();
        ShowTab(sheet, PreferencesSheet::Map);
        Set(Control(sheet, PreferencesSheet::Map, "1691"), QString::fromLatin1(l.rings));
        Set(Control(sheet, PreferencesSheet::Map, "1077"), QString::fromLatin1(l.interval));
        sheet.accept();
        const CMobileConfig& v = p.app.mobiles->GetAt(0)->settings;
        EXPECT_EQ(v.drawRings, l.storedRings) << l.rings;
        EXPECT_NEAR(v.ringInterval, l.storedMetres, 1e-9) << l.interval;
    }

    // Only the vertical unit changes; the horizontal one stays in feet from the start of the test.
    p.app.cfg->EditMapCoordSys([](CCoordSys& c) { c.verticalUnit = 9002; });   // ECDIS depths in feet
    // The last row above left 5 rings. Rings and line width are set to 0 in the vessel itself,
    // before the sheet is built, so the Map page opens with the controls that depend on them
    // greyed.
    p.app.mobiles->GetAt(0)->settings.drawRings = 0;
    p.app.mobiles->GetAt(0)->settings.lineWidth = 0;
    PreferencesSheet sheet(&p.app);
    sheet.show();
    ShowTab(sheet, PreferencesSheet::Map);
    auto* interval = Control(sheet, PreferencesSheet::Map, "1077");
    auto* ringColor = Control(sheet, PreferencesSheet::Map, "1178");
    auto* unit = Control<QLabel>(sheet, PreferencesSheet::Map, "1253");
    auto* lineColor = Control(sheet, PreferencesSheet::Map, "1421");
    EXPECT_EQ(unit->text(), p.app.units->FindUnit(9002)->name);
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_FALSE(ringColor->isEnabled());
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_FALSE(lineColor->isEnabled());
    // The spin button is named after its own number, not that of the edit it changes: "1690Up"
    // raises "1691". Going from 0 to 1 also has to enable the interval and the ring colour at
    // once, without leaving the page.
    Control<QToolButton>(sheet, PreferencesSheet::Map, "1690Up")->click();
    EXPECT_EQ(Control<QLineEdit>(sheet, PreferencesSheet::Map, "1691")->text(), QStringLiteral("1"));
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_TRUE(ringColor->isEnabled());
    // The width is already 0, so this click tests the lower end: the text stays "0" and not "-1",
    // and the line colour stays greyed.
    Control<QToolButton>(sheet, PreferencesSheet::Map, "1702Down")->click();
    EXPECT_EQ(Control<QLineEdit>(sheet, PreferencesSheet::Map, "1422")->text(), QStringLiteral("0")) << "width stays at 0";
    EXPECT_FALSE(lineColor->isEnabled());
    // Twelve clicks from 1 would reach 13; the count stops at 9, the same limit that typed values
    // get.
    for (int i = 0; i < 12; ++i)
        Control<QToolButton>(sheet, PreferencesSheet::Map, "1690Up")->click();
    EXPECT_EQ(Control<QLineEdit>(sheet, PreferencesSheet::Map, "1691")->text(), QStringLiteral("9"));

    ShowTab(sheet, PreferencesSheet::Ecdis);
    // The store holds metres and the page shows feet with two decimals: 2 / 0.3048 is 6.5617,
    // shown as "6.56", and 30 / 0.3048 is 98.4252, shown as "98.43".
    EXPECT_EQ(Control<QLineEdit>(sheet, PreferencesSheet::Ecdis, "1077")->text(), QStringLiteral("6.56"));
    EXPECT_EQ(Control<QLineEdit>(sheet, PreferencesSheet::Ecdis, "1078")->text(), QStringLiteral("98.43"));
    sheet.resize(760, 560);
    ASSERT_TRUE(DeliverQueued());
    SaveScreen(Grab(&sheet), QStringLiteral("preferences_ecdis_feet"));
    Set(Control(sheet, PreferencesSheet::Ecdis, "1078"), QStringLiteral("200"));   // safety deeper than deep: accepted
    sheet.accept();
    CEcdisSettings e;
    p.app.config->GetEcdis(e);
    // The way back multiplies: 200 ft are stored as 60.96 m.
    EXPECT_NEAR(e.depthSafety, 200 * 0.3048, 1e-9);

    // ".XML" in capitals counts as the extension, so nothing is added to it. A bare name gains
    // ".xml". "a.xml.bak" comes back unchanged although ".xml" is not at its end.
    const struct {
        const char* chosen;
        const char* shown;
    } files[] = {{"/v/Boat.XML", "/v/Boat.XML"}, {"/v/Boat", "/v/Boat.xml"}, {"/v/a.xml.bak", "/v/a.xml.bak"}};
    for (const auto& f : files)
        EXPECT_EQ(CPropertyPageMovingMap::WithXmlExtension(QLatin1String(f.chosen)), QLatin1String(f.shown));
}

TEST(Preferences, GridEnableRules)
{
    Prefs p;
    PreferencesSheet sheet(&p.app);
    sheet.show();
    ShowTab(sheet, PreferencesSheet::Grid);
    auto* type = Control<QComboBox>(sheet, PreferencesSheet::Grid, "1015");
    auto* lineType = Control(sheet, PreferencesSheet::Grid, "1017");
    auto* color = Control(sheet, PreferencesSheet::Grid, "1187");
    auto* autoBox = Control<QCheckBox>(sheet, PreferencesSheet::Grid, "1164");
    auto* interval = Control(sheet, PreferencesSheet::Grid, "1077");
    // One row for each grid type: the state to set up, then whether the line type, colour, auto
    // box and interval must be enabled. The last row is the only one with auto on, and it leaves
    // the page in that state for the checks after the loop.
    const struct {
        int type;
        bool autoOn;
        bool lineType, color, autoEnabled, interval;
    } rules[] = {
        {0, false, false, false, false, false},   // Hide Grid greys all but the type
        {1, false, true, true, true, true},       // Lines
        {2, false, false, true, true, true},      // Crosses greys the line type
        {3, true, false, true, true, false},      // Auto greys the interval
    };
    for (const auto& r : rules) {
        // The type comes before the box because a greyed auto box ignores click(). In the last row
        // type 3 enables the box first, and only then can the click turn auto on.
        type->setCurrentIndex(r.type);
        if (autoBox->isChecked() != r.autoOn)
            autoBox->click();
        EXPECT_EQ(lineType->isEnabled(), r.lineType) << r.type;
        EXPECT_EQ(color->isEnabled(), r.color) << r.type;
        EXPECT_EQ(autoBox->isEnabled(), r.autoEnabled) << r.type;
        EXPECT_EQ(interval->isEnabled(), r.interval) << r.type;
    }
    Set(interval, QStringLiteral("75"));   // typed while greyed: still stored
    sheet.accept();
    CGlobalSettings g;
    p.app.config->GetGlobals(g);
    EXPECT_EQ(g.gridInterval1, 75.0);
    // Auto is still on from the last row of the table, so both the flag and the interval typed
    // while it was greyed reach the store.
    EXPECT_EQ(g.gridAuto1, 1);
}

// The hub buttons of dialogs that other parts of the program supply say "not available yet", in
// the words of the button's group.
TEST(Preferences, HubButtonsOfDialogsNotBuiltSayNotAvailableYet)
{
    Prefs p;
    PreferencesSheet sheet(&p.app);
    sheet.show();
    // The class name only decides which outcome a button must have; the words are what the message
    // has to show. Ids repeat between the tabs ("1420" is on both), so the tab belongs to the key.
    const struct {
        int tab;
        const char* id;
        const char* className;
        const char* words;
    } buttons[] = {
        {PreferencesSheet::Misc, "1236", "CDialogDataView", "Navigation View"},
        {PreferencesSheet::Misc, "1509", "CDialogAnnotation", "Chart annotation"},
        {PreferencesSheet::Misc, "1420", "CDialogEchogramSettings", "Echogram Settings"},
        {PreferencesSheet::Misc, "1443", "CDialogAdvanced", "Advanced Data Processing Options"},
        {PreferencesSheet::Alarms, "1251", "CDialogGpsAlarms", "GPS Alarm"},
        {PreferencesSheet::Alarms, "1279", "CDialogSounderAlarms", "Sounder Alarm"},
        {PreferencesSheet::Alarms, "1280", "CDialogSpeedAlarm", "Speed Alarm"},
        {PreferencesSheet::Alarms, "1030", "CDialogBoundaryAlarm", "Boundary Alarm"},
        {PreferencesSheet::Alarms, "1420", "CDialogCrossTrackAlarm", "Cross Track Alarm"},
    };
    QStringList opened;
    // Dialogs are supplied by class name through this map. One handler is registered, for
    // CDialogAdvanced, so the same loop covers a button whose dialog is supplied and eight whose
    // dialogs are not. The handler refers to opened, which therefore has to outlive the clicks.
    p.app.shellSlots.dialogs[QStringLiteral("CDialogAdvanced")] = [&](QWidget*, const CDialogSubject&) {
        opened << QStringLiteral("CDialogAdvanced");
        return 1;
    };
    for (const auto& b : buttons) {
        ShowTab(sheet, b.tab);
        // Created before the click, because the click is what brings up the box. A new one for
        // each button starts with no texts, so the count of one below covers this button alone.
        CBoxAnswerer answer(QMessageBox::Ok);
        Control<QPushButton>(sheet, b.tab, b.id)->click();
        if (QLatin1String(b.className) == QLatin1String("CDialogAdvanced")) {
            ASSERT_TRUE(answer.Sweep());
            EXPECT_TRUE(answer.texts.isEmpty());
        } else {
            // Waits for the text instead of reading it at once, since the box may be answered only
            // after click() has returned.
            ASSERT_TRUE(PumpUntil([&] { return !answer.texts.isEmpty(); }, 10000)) << b.className;
            ASSERT_EQ(answer.texts.size(), 1) << b.className;
            EXPECT_EQ(answer.texts[0], QStringLiteral("%1: not available yet.").arg(QLatin1String(b.words)));
        }
    }
    // A single entry shows that the handler ran once, and for its own button only.
    EXPECT_EQ(opened, QStringList{QStringLiteral("CDialogAdvanced")});
    sheet.reject();
}

// "Preferences..." with OK and nothing touched writes config.xml and config.bak and sends 1124;
// Cancel writes nothing.
TEST(Preferences, PreferencesCommandWritesTheFileAndAsksForARedraw)
{
    Prefs p;
    // The backup is then removed, so a config.bak found later proves that a further save took
    // place after this point.
    ASSERT_EQ(p.app.config->Save(), 0);   // a first file, so the next save keeps a backup
    QFile::remove(GetConfigFolder() + QStringLiteral("config.bak"));
    std::vector<unsigned> codes;
    // Stands in for the map view and records each code sent to it. It is set before the frame is
    // built, so codes sent during construction are recorded too.
    p.app.shellSlots.mapView = [&](unsigned code, std::intptr_t) { codes.push_back(code); };
    CMainFrame frame(&p.app);
    // Arms the answer before the action is triggered: the timer then fires while the sheet is open
    // and closes it. The button is captured by value because the timer runs after press has
    // returned. The search goes through the top-level windows because the command creates the
    // sheet itself and the test has no pointer to it; sheets that are not visible are skipped.
    auto press = [](QDialogButtonBox::StandardButton which) {
        QTimer::singleShot(50, [which]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* sheet = dynamic_cast<CPropertySheetPreferences*>(w); sheet && sheet->isVisible())
                    which == QDialogButtonBox::Ok ? sheet->accept() : sheet->reject();
        });
    };
    // Cancel comes first, while the list of codes and the folder still show no trace of a
    // completed command. After an OK, neither check could tell the two apart.
    press(QDialogButtonBox::Cancel);
    frame.Action(32805)->trigger();
    EXPECT_FALSE(QFile::exists(GetConfigFolder() + QStringLiteral("config.bak")));
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), 1124u) == codes.end());

    press(QDialogButtonBox::Ok);
    frame.Action(32805)->trigger();
    EXPECT_TRUE(QFile::exists(GetConfigFolder() + QStringLiteral("config.xml")));
    EXPECT_TRUE(QFile::exists(GetConfigFolder() + QStringLiteral("config.bak")));
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), 1124u) != codes.end());
}

// The vessel designer gets the vessel file as one argument, whatever characters its path holds.
TEST(Preferences, VesselDesignerGetsTheFileAsOneArgument)
{
    Prefs p;
    // A program folder of the test's own, in which a small script takes the place of the vessel
    // designer. Starting the designer then runs the script, which records how it was called.
    const QString root = bvtest::NewTempFolder(QStringLiteral("designerroot"));
    QDir().mkpath(root + QStringLiteral("/Program"));
    const QString out = root + QStringLiteral("/args.txt");
    // The script writes the number of its arguments, then each argument on a line of its own. The
    // output path fills all three "%1" marks.
    QFile script(root + QStringLiteral("/Program/HullShaper"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written aside and moved into place, so the file the test waits for is complete when it appears.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.part' && mv '%1.part' '%1'\n")
                     .arg(out)
                     .toUtf8());
    // Closing writes out the buffered text and releases the file; Linux refuses to run a file that
    // is still open for writing. The execute permission is needed as well, since a new file does
    // not have it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bvplatform::SetProgramRootOverride(root);
    // Holds spaces, a semicolon and "$( )", which a shell would split or expand. The file need not
    // exist, because only the text of the path is compared.
    const QString vessel = QStringLiteral("/tmp/my boat; touch /tmp/pwned $(id).xml");
    {
        PreferencesSheet sheet(&p.app);
        sheet.show();
        ShowTab(sheet, PreferencesSheet::Map);
        static_cast<CPropertyPageMovingMap*>(sheet.Page(PreferencesSheet::Map))->SetChosenFile(vessel);
        Control<QPushButton>(sheet, PreferencesSheet::Map, "1354")->click();
        sheet.reject();
    }
    // The designer is a separate process that may still be running when the sheet has closed, so
    // the test waits for its output. The program root is put back only after that.
    ASSERT_TRUE(PumpUntil([&out] { return QFile::exists(out); }, 20000));
    bvplatform::SetProgramRootOverride(bvtest::StageDir());   // as the test main set it
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "1" on the first line means one argument, and the path must follow unchanged to the last
    // character.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("1\n") + vessel + QLatin1Char('\n'));
}
