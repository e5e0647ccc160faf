// The Edit Sounding dialog: headers and reduced values, sorting by the stored values, removing
// and editing records with the dialog's own undo and redo, Prev and Next, OK and Cancel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>

#include "SoundingsTestSupport.h"
#include "acquisition/GlobalOptions.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "processing/ui/DialogPing.h"
#include "processing/ui/DialogSounding.h"
#include "support/GuiSupport.h"

using soundingtest::CAppFixture;

namespace {

QString Header(CDialogSounding& d, int column)
{
    return d.List()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The row is the position in the list, which differs from the record's index in the set once the
// list is sorted.
QString Cell(CDialogSounding& d, int row, int column)
{
    return d.List()->model()->index(row, column).data().toString();
}

// Replaces the selection with the given list rows. The Rows flag widens each one to all columns,
// so it counts as a whole selected row.
void SelectRows(CDialogSounding& d, std::initializer_list<int> rows)
{
    d.List()->clearSelection();
    for (int row : rows)
        d.List()->selectionModel()->select(d.List()->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Runs a command that asks a Yes/No question and answers Yes.
void AnswerYes(const std::function<void()>& command)
{
    // The command blocks inside the message box, so the answer has to come from the second
    // function, which runs while the box is open. The cast relies on that box being a QMessageBox
    // with a Yes button.
    bvtest::RunDialog(
        [&] {
            command();
            return 0;
        },
        [](QDialog* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
}

// Clicks the middle of a section, clear of its edges, where a press would resize the column
// instead of sorting. The position is in viewport coordinates, so the dialog must be laid out and
// the column in view.
void ClickHeader(CDialogSounding& d, int column)
{
    QHeaderView* header = d.List()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

TEST(EditSounding, HeadersAndReducedValuesFollowTheTideAndTheReversedOption)
{
    CAppFixture f;
    CGlobalSettings globals;
    f.app.config->GetGlobals(globals);
    // Set before the dialog is built, so that it starts with Easting and Northing whatever the
    // configuration held.
    globals.useProjection = 1;
    f.app.config->SetGlobals(globals);
    CSounding* plain = f.AddSet(3);
    {
        CDialogSounding d(plain, nullptr);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Edit Sounding"));
        const char* headers[] = {"Time", "Easting", "Northing", "Depth Hi", "Depth Lo", "Tide", "EHT"};
        for (int c = 0; c < CDialogSounding::ColCount; ++c)
            EXPECT_EQ(Header(d, c), QString::fromLatin1(headers[c])) << c;
        // AddSet numbers its records: record i has the Hi depth 10 + i and the easting 500000 + i,
        // so row 1 shows 11 and 500001. Later tests tell records apart by these values.
        EXPECT_EQ(Cell(d, 1, CDialogSounding::ColHi), QStringLiteral("11.000"));
        EXPECT_EQ(Cell(d, 1, CDialogSounding::ColX), QStringLiteral("500001.000"));
        EXPECT_EQ(Cell(d, 1, CDialogSounding::ColTide), QStringLiteral("N/A"));
        // Grid switches to geographic coordinates and stores the choice.
        d.Action(CDialogSounding::ID_GRID)->trigger();
        EXPECT_EQ(Header(d, CDialogSounding::ColX), QStringLiteral("Longitude"));
        EXPECT_EQ(Header(d, CDialogSounding::ColY), QStringLiteral("Latitude"));
        // The settings are read afresh from the configuration, since the local copy still holds
        // the 1 written above.
        f.app.config->GetGlobals(globals);
        EXPECT_EQ(globals.useProjection, 0);
    }
    CSounding* tidal = f.AddSet(3);
    // Giving records a tide is what turns the depth headings into elevations. The correction on
    // record 1 makes its reduced value differ from the stored one.
    tidal->GetRecord(0)->tide = 1.5;
    tidal->GetRecord(1)->svCorrHi = 0.5;
    tidal->GetRecord(1)->tide = 2.0;
    for (bool reversed : {false, true}) {
        // The option is set before the dialog is constructed, so each pass gets a window built
        // under its own setting.
        f.app.options->reversed = reversed ? 1 : 0;
        CDialogSounding d(tidal, nullptr);
        EXPECT_EQ(Header(d, CDialogSounding::ColHi), QStringLiteral("Elev Hi"));
        EXPECT_EQ(Header(d, CDialogSounding::ColLo), QStringLiteral("Elev Lo"));
        const CSoundingRecord* r = tidal->GetRecord(1);
        // The expected text comes from the record's own reduction, so this checks that the list
        // shows that result under both settings, not the formula itself.
        const double shown = r->GetReducedDepthHi(reversed ? 1 : 0);
        EXPECT_EQ(Cell(d, 1, CDialogSounding::ColHi), FormatText("%.3lf", shown)) << reversed;
        EXPECT_EQ(Cell(d, 1, CDialogSounding::ColTide), QStringLiteral("2.000"));
        if (!reversed) {
            d.resize(720, 360);
            d.show();
            bvtest::SaveScreen(&d, QStringLiteral("edit_sounding_with_tide"));
        }
    }
    f.app.options->reversed = 0;
}

TEST(EditSounding, HeaderClicksSortByTheStoredValues)
{
    CAppFixture f;
    CSounding* set = f.AddSet(5);
    const double tides[] = {0.3, -0.1, 0.9, 0.5, 0.0};
    for (int i = 0; i < 5; ++i) {
        set->GetRecord(i)->tide = tides[i];
        // Stored Hi depths in the reverse order of the reduced ones.
        set->GetRecord(i)->svCorrHi = -2.0 * i;
    }
    // The tides and corrections are in place before the dialog is built, so its list starts from
    // the final values.
    CDialogSounding d(set, nullptr);
    d.resize(720, 360);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.Records()[0], set->GetRecord(0)) << "stored order before any click";
    // The cases run in sequence on one dialog and depend on each other: a click on a new column
    // sorts largest first, and a second click on the same column turns the order round. Tides 0.3,
    // -0.1, 0.9, 0.5, 0.0 sorted downwards give the records 2, 3, 0, 4, 1.
    struct Case {
        int column;
        std::vector<int> order;   // record indices as listed
    } cases[] = {
        {CDialogSounding::ColTide, {2, 3, 0, 4, 1}},   // first click: largest first
        {CDialogSounding::ColTide, {1, 4, 0, 3, 2}},   // second click: smallest first
        {CDialogSounding::ColHi, {4, 3, 2, 1, 0}},     // stored Hi depth 10 + i, not the corrected one
        {CDialogSounding::ColTime, {4, 3, 2, 1, 0}},
        {CDialogSounding::ColTime, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        ClickHeader(d, c.column);
        // Stops the test if the count is wrong, because the loop below indexes five entries.
        ASSERT_EQ(d.Records().size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(d.Records()[static_cast<size_t>(i)], set->GetRecord(c.order[static_cast<size_t>(i)]))
                << c.column << " row " << i;
        EXPECT_EQ(d.SortColumn(), c.column);
    }
}

TEST(EditSounding, RemoveUndoRedo)
{
    CAppFixture f;
    CSounding* set = f.AddSet(8);
    CDialogSounding d(set, nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_FALSE(d.Action(CDialogSounding::ID_UNDO)->isEnabled());
    EXPECT_FALSE(d.Action(CDialogSounding::ID_REMOVE)->isEnabled());
    // Rows 1, 4 and 6 hold the depths 11, 14 and 16, which are the ones absent from the list after
    // the removal.
    SelectRows(d, {1, 4, 6});
    EXPECT_TRUE(d.Action(CDialogSounding::ID_REMOVE)->isEnabled());
    EXPECT_FALSE(d.Action(CDialogSounding::ID_EDIT)->isEnabled()) << "edit takes exactly one row";
    AnswerYes([&] { d.Action(CDialogSounding::ID_REMOVE)->trigger(); });
    // Reads the depths from the set, not from the table, so the data and the row count of the view
    // are checked separately.
    const auto depths = [&] {
        std::vector<double> v;
        for (int i = 0; i < set->GetRecordCount(); ++i)
            v.push_back(set->GetRecord(i)->depthHi);
        return v;
    };
    EXPECT_EQ(depths(), (std::vector<double>{10, 12, 13, 15, 17}));
    EXPECT_EQ(d.List()->model()->rowCount(), 5);
    EXPECT_TRUE(set->modified);
    ASSERT_TRUE(d.Action(CDialogSounding::ID_UNDO)->isEnabled());

    // Shortcuts reach a window only while it is active, so the key presses below need the
    // activation and the focus first.
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.List()->setFocus();
    QTest::keyClick(d.List(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(depths(), (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17})) << "undo restores the three";
    EXPECT_EQ(d.List()->model()->rowCount(), 8);
    EXPECT_TRUE(d.Action(CDialogSounding::ID_REDO)->isEnabled());
    EXPECT_GT(f.notifications.NoticeCount(1124u), 0);

    QTest::keyClick(d.List(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(depths(), (std::vector<double>{10, 12, 13, 15, 17})) << "redo removes them again";
    EXPECT_EQ(d.List()->model()->rowCount(), 5);

    // Cancel keeps the removal in the set, which stays modified for the project's next save.
    d.reject();
    EXPECT_EQ(set->GetRecordCount(), 5);
    EXPECT_TRUE(set->modified);
}

TEST(EditSounding, EditingADepthInPingDataIsUndone)
{
    CAppFixture f;
    CSounding* set = f.AddSet(4);
    CDialogSounding d(set, nullptr);
    d.resize(760, 400);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Aims at the time cell of row 2, so the depth is changed through the record's own dialog and
    // not in the list.
    const QModelIndex cell = d.List()->model()->index(2, CDialogSounding::ColTime);
    const QRect rect = d.List()->visualRect(cell);
    bvtest::RunDialog(
        [&] {
            // A single click goes first, as with a real mouse, and the double click then opens the
            // record's dialog. That dialog is modal, so the call returns after the second function
            // has closed it.
            QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            QTest::mouseDClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            return 0;
        },
        [](QDialog* ping) {
            // The name is checked before the cast below, which would be wrong for any other
            // dialog.
            ASSERT_EQ(ping->objectName(), QStringLiteral("CDialogPing"));
            auto* hi = static_cast<CDialogPing*>(ping)->Field(CDialogPing::IDC_DEPTH_HI);
            EXPECT_EQ(hi->text(), QStringLiteral("12.000"));
            hi->setText(QStringLiteral("99.5"));
            ping->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
    // The new depth is in the set as soon as the inner dialog closes, without OK in the outer one.
    // The outer dialog's undo then has to bring back both the record and the cell.
    EXPECT_EQ(set->GetRecord(2)->depthHi, 99.5);
    EXPECT_EQ(Cell(d, 2, CDialogSounding::ColHi), QStringLiteral("99.500"));
    d.Action(CDialogSounding::ID_UNDO)->trigger();
    EXPECT_EQ(set->GetRecord(2)->depthHi, 12.0);
    EXPECT_EQ(Cell(d, 2, CDialogSounding::ColHi), QStringLiteral("12.000"));
}

TEST(EditSounding, PrevNextAndOkWritesNameCommentAndFile)
{
    CAppFixture f;
    CSounding* first = f.AddSet(2);
    CSounding* last = f.AddSet(3);
    CDialogSounding d(last, nullptr);
    // Typed but not saved. The text serves as a marker: it must survive a Next that goes nowhere
    // and vanish when Prev loads another set.
    d.findChild<QLineEdit*>(QStringLiteral("1453"))->setText(QStringLiteral("dropped"));
    d.findChild<QPushButton*>(QStringLiteral("1304"))->click();
    EXPECT_EQ(d.Current(), last) << "Next on the last set does nothing";
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1453"))->text(), QStringLiteral("dropped"));
    // Prev moves from the last set to the first and refills name, path, comment and list from it.
    d.findChild<QPushButton*>(QStringLiteral("1303"))->click();
    ASSERT_EQ(d.Current(), first);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1033"))->text(), first->name);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1077"))->text(), first->path);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1453"))->text(), QString()) << "unsaved comment dropped";
    EXPECT_EQ(d.List()->model()->rowCount(), 2);

    d.findChild<QLineEdit*>(QStringLiteral("1453"))->setText(QStringLiteral("first line of the day"));
    // With the old file gone, a successful load below can only come from a file that OK has
    // written.
    QFile::remove(first->path);
    d.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(first->comment, QStringLiteral("first line of the day"));
    // Loads into an empty object, so the comment and the records come from disk and not from the
    // set in memory.
    CSounding reread;
    ASSERT_TRUE(reread.Load(first->path)) << "OK writes the set's file";
    EXPECT_EQ(reread.comment, QStringLiteral("first line of the day"));
    EXPECT_EQ(reread.GetRecordCount(), 2);
}

TEST(EditSounding, SortsAHundredThousandRecordsByTheStoredDepth)
{
    CAppFixture f;
    CSounding* set = f.app.soundings->AddNew(f.folder);
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        auto* r = new CSoundingRecord;
        // 7919 shares no factor with 100000, so each remainder turns up once and no two depths are
        // equal: i = 1 gives 79.19, i = 13 gives 29.47. The largest product, 99999 * 7919, still
        // fits an int.
        r->depthHi = static_cast<double>((i * 7919) % n) / 100.0;   // a permutation of 0 .. 999.99
        // Adding 50 to every second record would mix up the order if the sort took the corrected
        // depth.
        r->svCorrHi = (i % 2) ? 50.0 : 0.0;                          // the corrected depth is another order
        r->easting = 500000.0 + i;
        r->northing = 5800000.0;
        set->AddRecord(r);
    }
    CDialogSounding d(set, nullptr);
    d.resize(720, 400);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ClickHeader(d, CDialogSounding::ColHi);
    ASSERT_EQ(d.Records().size(), static_cast<size_t>(n));
    // Largest first, row i must hold (n - 1 - i) / 100, from 999.99 down to 0. Exact comparison
    // holds because both sides divide the same whole number by 100. The assertion ends the test at
    // the first wrong row instead of reporting thousands.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(d.Records()[static_cast<size_t>(i)]->depthHi, static_cast<double>(n - 1 - i) / 100.0) << i;
    ClickHeader(d, CDialogSounding::ColHi);
    EXPECT_EQ(d.Records().front()->depthHi, 0.0);
    EXPECT_EQ(d.Records().back()->depthHi, 999.99);
    bvtest::SaveScreen(&d, QStringLiteral("edit_sounding_sorted_100k"));
}

TEST(EditSounding, RemovingManyRecordsKeepsTheRestInOrder)
{
    CAppFixture f;
    CSounding* set = f.AddSet(20000);
    CDialogSounding d(set, nullptr);
    // Every third record, as a selection of ranges.
    QItemSelection selection;
    // Rows 0, 3, ... 19998 make 6667 separate ranges. Each spans all columns, so they count as
    // full rows without the Rows flag, and the whole selection is applied in one call.
    for (int row = 0; row < 20000; row += 3)
        selection.select(d.List()->model()->index(row, 0), d.List()->model()->index(row, CDialogSounding::ColCount - 1));
    d.List()->selectionModel()->select(selection, QItemSelectionModel::Select);
    AnswerYes([&] { d.OnCommand(CDialogSounding::ID_REMOVE); });
    ASSERT_EQ(set->GetRecordCount(), 20000 - 6667);
    // Walks the remaining records with k while i runs over the original numbers. Records 1, 2, 4,
    // 5 must now stand at 0, 1, 2, 3 with the depths 11, 12, 14, 15.
    int k = 0;
    for (int i = 0; i < 20000; ++i) {
        if (i % 3 != 0) {
            ASSERT_EQ(set->GetRecord(k++)->depthHi, 10.0 + i) << i;
        }
    }
    // A single undo brings back all 6667 records, since they were removed by one command.
    d.OnCommand(CDialogSounding::ID_UNDO);
    EXPECT_EQ(set->GetRecordCount(), 20000);

    // Only records the set holds go; one named twice goes once.
    CSoundingRecord foreign;
    CSoundingRecord* first = set->GetRecord(0);
    // Three pointers, but one match: the count falls from 20000 to 19999, and the record with
    // depth 11 moves up to the front.
    set->RemoveRecords({first, &foreign, first});
    EXPECT_EQ(set->GetRecordCount(), 19999);
    EXPECT_EQ(set->GetRecord(0)->depthHi, 11.0);
}

TEST(EditSounding, ContextMenuAndShowOnMap)
{
    CAppFixture f;
    CSounding* set = f.AddSet(5);
    CDialogSounding d(set, nullptr);
    d.resize(760, 400);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The expected text joins the menu entries with a bar. A separator has empty text and shows as
    // two bars in a row, and the default action, if there is one, is added at the end.
    struct Case {
        std::initializer_list<int> rows;
        const char* texts;
    } cases[] = {
        {{1}, "&Edit sounding data...||&Remove selected sounding data...|default:&Edit sounding data..."},
        {{1, 3}, "&Remove selected sounding data..."},
    };
    for (const Case& c : cases) {
        SelectRows(d, c.rows);
        QStringList seen;
        // The open menu holds up the call that requests it, so a timer has to read it from inside
        // the menu's own event loop. Ticks that find no popup do nothing.
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    seen << (a->isSeparator() ? QString() : a->text());
                if (menu->defaultAction())
                    seen << QStringLiteral("default:") + menu->defaultAction()->text();
                // Closing the menu ends its loop and lets the request below return.
                menu->close();
            }
        });
        reader.start(10);
        // Sends the view's signal directly in place of a right click. The point lies on row 1,
        // which is selected in both cases.
        emit d.List()->customContextMenuRequested(d.List()->visualRect(d.List()->model()->index(1, 0)).center());
        reader.stop();
        EXPECT_EQ(seen.join(QLatin1Char('|')), QString::fromLatin1(c.texts));
    }

    // Show on map centres the chart on the record of the selection mark.
    CChartView chart;
    chart.SetScreenSize(400, 400);
    // The chart starts centred on (50, 50), far from the records, so the centre found below has to
    // come from the command.
    chart.SetExtent(0.0, 0.0, 100.0, 100.0);
    // The context holds a plain pointer to this local chart, which is why it is cleared again at
    // the end of the test.
    MapContext().chartView = &chart;
    const QPoint at = d.List()->visualRect(d.List()->model()->index(3, 0)).center();
    QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(set->GetRecord(3)->selected) << "the selected row's record is highlighted on the map";
    // The redraw does not happen within the click, so events are pumped for up to two seconds
    // until it is recorded.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !f.mapView.empty(); }, 2000)) << "the map is redrawn on the timer";
    d.Action(CDialogSounding::ID_SHOW_ON_MAP)->trigger();
    double cx = 0.0, cy = 0.0;
    chart.GetCenter(cx, cy);
    // Row 3 is record 3, as the list is unsorted: its easting is 500000 + 3.
    EXPECT_DOUBLE_EQ(cx, 500003.0);
    EXPECT_DOUBLE_EQ(cy, 5800006.0);
    MapContext().chartView = nullptr;
}
