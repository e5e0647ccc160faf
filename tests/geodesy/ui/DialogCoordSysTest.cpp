// The coordinate system selection over a copy of the generated geodesy database: labels, the
// search rules checked against the sqlite3 command-line tool, shortcuts in the profile, the
// context menus, the country layout and OK with and without a record.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "geodesy/ui/DialogImages.h"
#include "geodesy/ui/GeodesyUiTestSupport.h"
#include "platform/Profile.h"
#include "shell/ShellTestHelpers.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Both shortcut lists live in this profile section, under the values "Favorites" and "Recents", as
// grid numbers each followed by a space. Tests seed them before opening a dialog and read them
// back after it closes.
const QString kSection = QStringLiteral("Preferences\\CoordSys");

// Gives each test its own database path and an emptied shortcut section. The dialog fills its tree
// while it is constructed, so rows added with Execute and shortcuts written to the profile must be
// in place before a CDialogCoordSys is created.
class CoordSysDialog : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
    // database. Clearing the section matters to tests that expect empty lists or check that
    // "Recents" was never written.
    void SetUp() override
    {
        db = geoui::CopyOfGeoDb();
        ASSERT_FALSE(db.isEmpty()) << "the generated geo.db is not staged";
        cfg.SetDatabasePath(db);
        bvplatform::CProfile::DeleteSection(kSection);
    }
    // Uses a connection of its own, closed again before the dialog reads the rows. One call may
    // hold several statements separated by semicolons. The ASSERT macros leave only this helper:
    // after a failure the test is marked failed but its body runs on.
    void Execute(const char* sql)
    {
        CSQLite s;
        s.Initialize();
        ASSERT_EQ(s.Open(db), 0);
        ASSERT_EQ(s.ExecuteA(sql), 0) << sql;
        s.Close();
    }
    // Every grid shown under the country items of "Sorted By Area", per country item.
    static std::vector<int> GridsByArea(CDialogCoordSys& d)
    {
        // Repeated numbers are kept, so callers can compare counts as well as membership. Only
        // grids below the fourth root count; an orphan's grid placed at the top level of the tree
        // is not included.
        std::vector<int> grids;
        QTreeWidgetItem* area = d.RootItem(3);
        for (int i = 0; i < area->childCount(); ++i)
            for (int g : geoui::GridsUnder(area->child(i)))
                grids.push_back(g);
        return grids;
    }
    // Searches depth first and returns the first match, or null when there is none. The starting
    // item itself is not tested. An item with no number stored under GridRole reads as 0, so
    // search for non-zero numbers only.
    static QTreeWidgetItem* FindGrid(QTreeWidgetItem* under, int grid)
    {
        for (int i = 0; i < under->childCount(); ++i) {
            QTreeWidgetItem* c = under->child(i);
            if (c->data(0, CDialogCoordSys::GridRole).toInt() == grid)
                return c;
            if (QTreeWidgetItem* deeper = FindGrid(c, grid))
                return deeper;
        }
        return nullptr;
    }
    // The path is kept beside cfg because Execute and the direct queries open the same file
    // without the dialog. Dialogs hold a pointer to cfg and are locals of the test body, so they
    // are gone before these members are destroyed.
    QString db;
    CCfg cfg;
};

} // namespace

TEST(CoordSysLabels, SuffixByNumberRangeAndShortcutLists)
{
    // The numbers sit on both sides of each range edge: 32767 still gets EPSG but 32768 gets
    // nothing, ESRI covers 102000 to 103999, and USER starts at 131071, with 131070 still bare.
    const struct {
        int grid;
        const char* label;
    } cases[] = {
        {32631, "G (EPSG:32631)"}, {32767, "G (EPSG:32767)"}, {32768, "G"},           {101999, "G"},
        {102000, "G (ESRI:102000)"}, {103999, "G (ESRI:103999)"}, {104000, "G"},      {131070, "G"},
        {131071, "G (USER:131071)"}, {200000, "G (USER:200000)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDialogCoordSys::GridLabel(c.grid, QStringLiteral("G")), QString::fromLatin1(c.label)) << c.grid;

    // Ascending, no duplicates, every number followed by one space; junk is no grid.
    const std::set<std::int32_t> read = CDialogCoordSys::ParseList(QStringLiteral("32631 4326  27700 32631 x "));
    EXPECT_EQ(read, (std::set<std::int32_t>{4326, 27700, 32631}));
    EXPECT_EQ(CDialogCoordSys::FormatList(read), QStringLiteral("4326 27700 32631 "));
    EXPECT_TRUE(CDialogCoordSys::ParseList(QString()).empty());
    // An empty list is written as an empty text, without the trailing space. QString compares null
    // and empty as equal, so this does not tell the two apart.
    EXPECT_EQ(CDialogCoordSys::FormatList({}), QString());
}

TEST_F(CoordSysDialog, TextsAndEditingCommands)
{
    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Coordinate System"));
    EXPECT_EQ(d.SearchBox()->placeholderText(),
              QStringLiteral("<Enter a coordinate system name, area or code to start searching...>"));
    // Widgets are looked up by object name, which here is a number written as text. The tests that
    // click OK find its button the same way, under "1".
    for (const char* id : {"1027", "1042", "1386", "1387"})
        EXPECT_TRUE(d.findChild<QWidget*>(QString::fromLatin1(id))->isEnabled()) << id;
    // Four roots is the count when every listed country has its place. A grid whose country names
    // a parent that is not in the table adds a further top-level item, as the test on orphans
    // shows.
    ASSERT_EQ(d.Tree()->topLevelItemCount(), 4);
    const char* roots[] = {"Recently Used", "Favorites", "User Defined", "Sorted By Area"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.RootItem(i)->text(0), QString::fromLatin1(roots[i]));
        // Pictures 1 to 4 belong to the roots in their order. Grids use other numbers: 5 below a
        // country and 6 below "Recently Used".
        EXPECT_EQ(d.RootItem(i)->data(0, CDialogCoordSys::ImageRole).toInt(), i + 1);
    }
    EXPECT_TRUE(d.RootItem(0)->isExpanded());
    EXPECT_FALSE(d.RootItem(3)->isExpanded());
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("coordsys_dialog"));
}

TEST_F(CoordSysDialog, SearchForZealandListsWhatSqliteFindsWithTheSameFilter)
{
    BV_REQUIRE_PEER("sqlite3");
    // The filter: the name (the suffix holds no letters) or the country contains the text; the
    // text holds no digits, so no number matches.
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("sqlite3"),
        {db, QStringLiteral("SELECT tblGrids.numId FROM tblCountries INNER JOIN tblGrids ON tblCountries.numId = "
                            "tblGrids.numCountry WHERE tblGrids.strGrid LIKE '%zealand%' OR tblCountries.strCountry "
                            "LIKE '%zealand%';")});
    // A multiset ignores the order of the rows but still notices a grid listed twice or left out.
    // SQLite's LIKE ignores case for ASCII letters, so '%zealand%' also finds "Zealand".
    std::multiset<int> expected;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            expected.insert(line.trimmed().toInt());
    // Guards against an empty match: if the tool printed nothing and the dialog showed nothing,
    // the comparison below would pass without proving anything.
    ASSERT_GT(expected.size(), 5u);

    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.show();
    // Typing sends one key at a time, so the tree passes through each shorter text, from "Z" on,
    // before it reaches the whole word.
    QTest::keyClicks(d.SearchBox(), QStringLiteral("Zealand"));
    const std::vector<int> shown = GridsByArea(d);
    EXPECT_EQ(std::multiset<int>(shown.begin(), shown.end()), expected);
    EXPECT_TRUE(d.RootItem(3)->isExpanded());
    // Every country with a matching grid is open (a parent listed for its children has none).
    for (int i = 0; i < d.RootItem(3)->childCount(); ++i)
        if (d.RootItem(3)->child(i)->childCount() > 0) {
            EXPECT_TRUE(d.RootItem(3)->child(i)->isExpanded());
        }
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("coordsys_search_zealand"));
}

TEST_F(CoordSysDialog, SearchLengthDecidesFilteringAndExpansion)
{
    CSQLite s;
    s.Initialize();
    ASSERT_EQ(s.Open(db), 0);
    int all = 0;
    // The inner join leaves out grids whose country is not in the table, so the total is
    // comparable with what is listed under the countries.
    ASSERT_EQ(s.QueryA("SELECT count(*) AS n FROM tblCountries INNER JOIN tblGrids ON tblCountries.numId = "
                       "tblGrids.numCountry"),
              1);
    s.GetFieldInt("n", all);
    s.Close();
    ASSERT_GT(all, 5000);

    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.show();
    EXPECT_EQ(static_cast<int>(GridsByArea(d).size()), all);
    // The two thresholds differ: one or two characters change nothing, three filter the list but
    // leave it closed, and four also open the root and countries. "Zea" is the step that tells
    // filtering and opening apart.
    const struct {
        const char* text;
        bool filtered;
        bool open;
    } steps[] = {{"Z", false, false}, {"Ze", false, false}, {"Zea", true, false}, {"Zeal", true, true}};
    // The steps share one dialog, so each text is applied to the tree left by the previous one.
    // The open states must come out right after a change, not just in a new dialog.
    for (const auto& step : steps) {
        d.SearchBox()->setText(QString::fromLatin1(step.text));
        const int n = static_cast<int>(GridsByArea(d).size());
        EXPECT_EQ(n < all, step.filtered) << step.text;
        EXPECT_GT(n, 0) << step.text;
        EXPECT_EQ(d.RootItem(3)->isExpanded(), step.open) << step.text;
        bool anyOpen = false;
        for (int i = 0; i < d.RootItem(3)->childCount(); ++i)
            anyOpen = anyOpen || d.RootItem(3)->child(i)->isExpanded();
        EXPECT_EQ(anyOpen, step.open) << step.text;
    }
}

TEST_F(CoordSysDialog, EpsgCodeSearchKeepsTheGridAndOkLoadsItAndWritesRecents)
{
    CCoordSys target;
    CDialogCoordSys d(&target, nullptr, &cfg);
    d.show();
    // The text is found in the label's suffix, " (EPSG:32631)", not in the stored name, so
    // searching must work on the label as shown.
    QTest::keyClicks(d.SearchBox(), QStringLiteral("EPSG:32631"));
    QTreeWidgetItem* item = FindGrid(d.RootItem(3), 32631);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->data(0, CDialogCoordSys::ImageRole).toInt(), 5);
    EXPECT_TRUE(item->text(0).endsWith(QStringLiteral(" (EPSG:32631)")));
    d.Tree()->setCurrentItem(item);
    // The click is handled before mouseClick returns, so the result, the profile and the target
    // can be read straight away.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.GetSelectedGrid(), 32631);
    EXPECT_EQ(bvplatform::CProfile::GetString(kSection, QStringLiteral("Recents")), QStringLiteral("32631 "));
    // The target is filled only on OK. 32631 is UTM zone 31N on WGS84, whose false easting is
    // 500000 m, so that value shows that the parameters were loaded and not just the number.
    EXPECT_EQ(target.gridId, 32631);
    EXPECT_NE(target.projectionMethod, 0);
    EXPECT_DOUBLE_EQ(target.falseEasting, 500000.0);

    // Opened again, the grid is listed under "Recently Used" whatever the search says.
    CDialogCoordSys again(nullptr, nullptr, &cfg);
    // The dialog is constructed after OK wrote the profile, so it starts with the new recent. The
    // search text fits no grid, which shows that the filter does not reach the shortcut folders.
    again.SearchBox()->setText(QStringLiteral("nothing matches this"));
    ASSERT_EQ(again.RootItem(0)->childCount(), 1);
    EXPECT_EQ(again.RootItem(0)->child(0)->data(0, CDialogCoordSys::GridRole).toInt(), 32631);
    EXPECT_EQ(again.RootItem(0)->child(0)->data(0, CDialogCoordSys::ImageRole).toInt(), 6);
}

TEST_F(CoordSysDialog, ShortcutsMoveBetweenFoldersAndReachTheProfileOnlyByOk)
{
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Favorites"), QStringLiteral("27700 "));
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Recents"), QStringLiteral("27700 32631 "));
    {
        CDialogCoordSys d(nullptr, nullptr, &cfg);
        d.show();
        // In both lists: shown under "Favorites" only.
        EXPECT_EQ(geoui::GridsUnder(d.RootItem(1)), std::vector<int>{27700});
        EXPECT_EQ(geoui::GridsUnder(d.RootItem(0)), std::vector<int>{32631});
        // The commands act on the tree's current item, so it has to be set before each call. Child
        // 0 is 32631 here, because 27700 is hidden from this folder while it is a favourite.
        d.Tree()->setCurrentItem(d.RootItem(0)->child(0));
        d.OnMakeFavorite();
        EXPECT_EQ(geoui::GridsUnder(d.RootItem(0)), std::vector<int>{});
        EXPECT_EQ(geoui::GridsUnder(d.RootItem(1)).size(), 2u);
        d.Tree()->setCurrentItem(d.RootItem(1)->child(0));
        // Favourites held 27700 and 32631 after the move, so one remains. No box answerer is set
        // up, as removing a shortcut is not expected to ask, unlike deleting a user grid.
        d.OnDelete();
        EXPECT_EQ(geoui::GridsUnder(d.RootItem(1)).size(), 1u);
        d.reject();
    }
    // Cancel: the profile holds what it held when the dialog opened.
    EXPECT_EQ(bvplatform::CProfile::GetString(kSection, QStringLiteral("Favorites")), QStringLiteral("27700 "));
    EXPECT_EQ(bvplatform::CProfile::GetString(kSection, QStringLiteral("Recents")), QStringLiteral("27700 32631 "));

    // This dialog starts from the unchanged profile, so the first recent is 32631 again. Moving it
    // gives Favorites "27700 32631 " and leaves Recents "27700 ".
    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.Tree()->setCurrentItem(d.RootItem(0)->child(0));
    d.OnMakeFavorite();
    d.Tree()->setCurrentItem(d.RootItem(3));   // a folder: OK chooses nothing
    // OK on a folder still closes and stores the shortcut changes, though the selected grid stays
    // 0 and nothing is added to the recents.
    d.OnOK();
    EXPECT_EQ(d.GetSelectedGrid(), 0);
    EXPECT_EQ(bvplatform::CProfile::GetString(kSection, QStringLiteral("Favorites")), QStringLiteral("27700 32631 "));
    // 27700 stays a recent as well; it is only shown under "Favorites".
    EXPECT_EQ(bvplatform::CProfile::GetString(kSection, QStringLiteral("Recents")), QStringLiteral("27700 "));
}

TEST_F(CoordSysDialog, DoubleClickOnACountryClosesWithNoGridAndTheTargetUnchanged)
{
    CCoordSys target;
    // Marker values: if accepting without a grid loaded or reset the target, 27700 or 1.5 would be
    // lost.
    target.gridId = 27700;
    target.falseEasting = 1.5;
    CDialogCoordSys d(&target, nullptr, &cfg);
    d.show();
    d.SearchBox()->setText(QStringLiteral("Zealand"));
    QTreeWidgetItem* country = d.RootItem(3)->child(0);
    ASSERT_NE(country, nullptr);
    // The rectangle is in viewport coordinates, so the mouse events go to viewport() and not to
    // the tree. It is valid only while the item is shown: the dialog must be visible, and the
    // seven-letter search has opened the root.
    const QRect r = d.Tree()->visualItemRect(country);
    QTest::mouseClick(d.Tree()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(d.Tree()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.GetSelectedGrid(), 0);
    EXPECT_EQ(target.gridId, 27700);
    EXPECT_DOUBLE_EQ(target.falseEasting, 1.5);
}

TEST_F(CoordSysDialog, ContextMenusByWhereTheItemSits)
{
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Favorites"), QStringLiteral("27700 "));
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Recents"), QStringLiteral("32631 "));
    // Copying the row of 32631 gives the new grid a valid country, projection and datum. Its
    // number, 131071, is what puts it under "User Defined".
    Execute("INSERT INTO tblGrids (numId, strGrid, numCountry, numProjection, numDatum, numUnitsH, numUnitsV) "
            "SELECT 131071, 'My grid', numCountry, numProjection, numDatum, numUnitsH, numUnitsV FROM tblGrids WHERE "
            "numId = 32631;");
    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.SearchBox()->setText(QStringLiteral("32631"));
    // Turns a menu into a list of texts, with "-" for a separator and " [off]" after a disabled
    // entry, so one comparison covers order, grouping and state. The caller owns the menu, hence
    // the unique_ptr; a null menu becomes "(none)".
    auto entries = [&](QTreeWidgetItem* item) {
        QStringList texts;
        std::unique_ptr<QMenu> menu(d.BuildContextMenu(item));
        if (!menu)
            return QStringList{QStringLiteral("(none)")};
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " [off]"));
        return texts;
    };
    // The lists differ by folder: a favourite lacks "Make Favorite", a shortcut can only lose its
    // shortcut, a user grid can be deleted itself, and a grid below a country offers a modified
    // copy instead.
    const QStringList recent = {"&Modify Coordinate System...", "-", "&Make Favorite", "-", "&Delete Shortcut"};
    const QStringList favourite = {"&Modify Coordinate System...", "-", "&Delete Shortcut"};
    const QStringList user = {"&Modify Coordinate System...", "-", "&Make Favorite", "-",
                              "&Delete Coordinate System..."};
    const QStringList country = {"&Modify Coordinate System...", "-", "&Make Favorite", "-",
                                 "&Modify Copy..."};
    EXPECT_EQ(entries(d.RootItem(0)->child(0)), recent);
    EXPECT_EQ(entries(d.RootItem(1)->child(0)), favourite);
    ASSERT_EQ(d.RootItem(2)->childCount(), 1);
    EXPECT_EQ(d.RootItem(2)->child(0)->text(0), QStringLiteral("My grid (USER:131071)"));
    EXPECT_EQ(entries(d.RootItem(2)->child(0)), user);
    QTreeWidgetItem* byArea = FindGrid(d.RootItem(3), 32631);
    ASSERT_NE(byArea, nullptr);
    EXPECT_EQ(entries(byArea), country);
    EXPECT_EQ(entries(d.RootItem(3)), QStringList{"(none)"});
    EXPECT_EQ(entries(byArea->parent()), QStringList{"(none)"});
}

TEST_F(CoordSysDialog, DeletingAUserGridAsksAndKeepsItsShortcutNumber)
{
    Execute("INSERT INTO tblGrids (numId, strGrid, numCountry, numProjection, numDatum, numUnitsH, numUnitsV) "
            "SELECT 131071, 'My grid', numCountry, numProjection, numDatum, numUnitsH, numUnitsV FROM tblGrids WHERE "
            "numId = 32631;");
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Favorites"), QStringLiteral("131071 "));
    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.show();
    ASSERT_EQ(d.RootItem(2)->childCount(), 1);
    {
        // The answerer must exist before OnDelete, which opens the question while it runs. Its
        // block ends before the second one is created, so the two answers, Cancel and then Ok,
        // cannot mix.
        shelltest::CBoxAnswerer no(QMessageBox::Cancel);
        d.Tree()->setCurrentItem(d.RootItem(2)->child(0));
        d.OnDelete();
        EXPECT_EQ(no.texts, QStringList{"Are you sure you want to delete the selected coordinate system ?"});
    }
    EXPECT_EQ(d.RootItem(2)->childCount(), 1);
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Ok);
        d.Tree()->setCurrentItem(d.RootItem(2)->child(0));
        d.OnDelete();
    }
    EXPECT_EQ(d.RootItem(2)->childCount(), 0);
    EXPECT_EQ(d.RootItem(1)->childCount(), 0);
    // The favourite's item disappears with the grid, but its number stays in the set. OK therefore
    // writes "131071 " back, although nothing in the tree shows it.
    EXPECT_EQ(d.Favourites(), (std::set<std::int32_t>{131071}));
    d.OnOK();
    EXPECT_EQ(bvplatform::CProfile::GetString(kSection, QStringLiteral("Favorites")), QStringLiteral("131071 "));
}

TEST_F(CoordSysDialog, CountriesAreOneFlatListWithParentsFirstAndOrphansAtTheTop)
{
    // Two made-up countries: a parent without grids of its own and its child, and a country whose
    // parent is not in the table.
    Execute("INSERT INTO tblCountries VALUES (9001, 0, 'Aaa Parent', ''); "
            "INSERT INTO tblCountries VALUES (9002, 9001, 'Aab Child', ''); "
            "INSERT INTO tblCountries VALUES (9003, 8999, 'Aac Orphan', ''); "
            "INSERT INTO tblGrids (numId, strGrid, numCountry) VALUES (5, 'Child grid', 9002); "
            "INSERT INTO tblGrids (numId, strGrid, numCountry) VALUES (6, 'Orphan grid', 9003);");
    CDialogCoordSys d(nullptr, nullptr, &cfg);
    QTreeWidgetItem* area = d.RootItem(3);
    QStringList first;
    // The made-up names begin with "Aa" so that they sort before the real countries. Parent and
    // child are both direct children of the root, the parent first, even though it has no grids.
    for (int i = 0; i < 2; ++i)
        first << area->child(i)->text(0);
    EXPECT_EQ(first, (QStringList{"Aaa Parent", "Aab Child"}));
    EXPECT_EQ(area->child(0)->childCount(), 0);
    EXPECT_EQ(geoui::GridsUnder(area->child(1)), std::vector<int>{5});
    // The four roots plus the orphan country's grid, which stands at the top level as a grid item
    // without a country item around it.
    ASSERT_EQ(d.Tree()->topLevelItemCount(), 5);
    EXPECT_EQ(d.Tree()->topLevelItem(4)->data(0, CDialogCoordSys::GridRole).toInt(), 6);
    for (int i = 0; i < area->childCount(); ++i)
        EXPECT_NE(area->child(i)->text(0), QStringLiteral("Aac Orphan"));
}

TEST_F(CoordSysDialog, OkOnAGridThatCannotBeLoadedSaysSoAndStaysOpen)
{
    // The row itself is complete enough to be listed, but it refers to projection 9999 and datum
    // 987654, so the failure comes only when OK tries to load it.
    Execute("INSERT INTO tblGrids (numId, strGrid, numCountry, numProjection, numDatum) "
            "SELECT 131072, 'Broken grid', numCountry, 9999, 987654 FROM tblGrids WHERE numId = 32631;");
    CCoordSys target;
    target.gridId = 27700;
    CDialogCoordSys d(&target, nullptr, &cfg);
    d.show();
    ASSERT_EQ(d.RootItem(2)->childCount(), 1);
    d.Tree()->setCurrentItem(d.RootItem(2)->child(0));
    // Created before the click, because the message box opens inside mouseClick and would
    // otherwise wait for an answer.
    shelltest::CBoxAnswerer answer(QMessageBox::Ok);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    ASSERT_EQ(answer.texts.size(), 1);
    EXPECT_TRUE(answer.texts[0].contains(QStringLiteral("could not be loaded")));
    EXPECT_TRUE(d.isVisible());
    // A failed load must leave no trace: no selected grid, the target still at 27700, and no
    // recents value. The last check relies on SetUp having removed the section.
    EXPECT_EQ(d.GetSelectedGrid(), 0);
    EXPECT_EQ(target.gridId, 27700);
    EXPECT_FALSE(bvplatform::CProfile::HasValue(kSection, QStringLiteral("Recents")));
}

// An export to a file that cannot be written says which file and why, in a box and the log,
// instead of ending without a word.
TEST_F(CoordSysDialog, ExportThatCannotWriteSaysWhichFileAndWhy)
{
    bvtest::CLogCapture log;
    CCoordSys target;
    CDialogCoordSys d(&target, nullptr, &cfg);
    d.show();
    QTest::keyClicks(d.SearchBox(), QStringLiteral("EPSG:32631"));
    QTreeWidgetItem* item = FindGrid(d.RootItem(3), 32631);
    ASSERT_NE(item, nullptr);
    d.Tree()->setCurrentItem(item);
    // A regular file where the folder should be.
    const QString notAFolder = bvtest::NewTempFolder() + QStringLiteral("/stick");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = notAFolder + QStringLiteral("/utm31.prj");
    QAction* toWkt = nullptr;
    for (QAction* a : d.findChildren<QAction*>())
        if (a->text() == QStringLiteral("To WKT..."))
            toWkt = a;
    ASSERT_NE(toWkt, nullptr);
    // The user types the path into the file name box of the save dialog and presses Save. The
    // name box, not selectFile(): a path whose folder is a file made the dialog take "stick"
    // itself and ask whether to replace it, depending on how far its folder view had loaded
    // (on a loaded machine the test then waited for ever).
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&path] {
        // The timer repeats until the file dialog is the active modal window. Before that, and
        // when the message box is up, the cast gives null and the tick does nothing.
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(path);
            // Called by name because QFileDialog's accept() is protected.
            QMetaObject::invokeMethod(chooser, "accept");
        }
    });
    user.start(10);
    shelltest::CBoxAnswerer answer(QMessageBox::Ok);
    toWkt->trigger();
    user.stop();
    // The two-argument arg() fills both places in one pass, so a percent sign in the first path
    // cannot be taken for a placeholder. %1 is the chosen file, %2 the part of its path that
    // blocks it.
    const QString text =
        QStringLiteral("The projection file [%1] could not be saved: [%2] is a file, not a folder.").arg(path, notAFolder);
    EXPECT_EQ(answer.texts, QStringList{text});
    EXPECT_EQ(log.Count(LOG_ERROR, text), 1);
}

TEST(CoordSysImages, TreeAndButtonPicturesHaveTheirShapes)
{
    // The grid picture: a 11 x 11 frame from (2.5, 2.5) with lines at 6.5 and 10 in both
    // directions, white between them.
    const QImage grid = CoordSysTreeImage(5).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(grid.pixel(0, 0)), 0);
    EXPECT_GT(qGreen(grid.pixel(2, 8)), qRed(grid.pixel(2, 8)));   // the green frame
    EXPECT_EQ(grid.pixel(4, 4), qRgba(255, 255, 255, 255));         // a white cell
    // Column 8 lies between the lines at 6.5 and 10, and row 12 between the line at 10 and the
    // frame's lower edge at 13.5, so this is a cell in the bottom row.
    EXPECT_EQ(grid.pixel(8, 12), qRgba(255, 255, 255, 255));
    const QImage cancel = DialogButtonImage(350).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qRed(cancel.pixel(8, 8)), 150);                       // the crossing of the red lines
    EXPECT_EQ(qAlpha(cancel.pixel(8, 1)), 0);
    // One 96 x 16 strip for looking at by eye: picture i is drawn at x = (i - 1) * 16, so the
    // sixth starts at 80.
    QImage sheet(16 * 6, 16, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 1; i <= 6; ++i)
        p.drawPixmap((i - 1) * 16, 0, CoordSysTreeImage(i).pixmap(16, 16));
    // The painter must be finished before the image it draws on is saved.
    p.end();
    shelltest::SaveScreen(sheet, QStringLiteral("coordsys_tree_images"));
}
