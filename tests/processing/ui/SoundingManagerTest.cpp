// The Sounding Manager: the list, merging, new sets kept or dropped with their files, removal,
// activation, the two kinds of visibility switch, select all and the zoom on the selection.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTest>

#include "SoundingsTestSupport.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "processing/ui/DialogSounding.h"
#include "processing/ui/DialogSoundings.h"
#include "support/GuiSupport.h"

using soundingtest::CAppFixture;

namespace {

// Makes the given rows the whole selection. It goes through the selection model, adding row by row
// after the clearing, so several rows can be selected without keys held down and the current row
// does not move. An empty list leaves nothing selected.
void SelectManagerRows(CDialogSoundings& d, std::initializer_list<int> rows)
{
    d.List()->clearSelection();
    for (int row : rows)
        d.List()->selectionModel()->select(d.List()->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The cell must have an item: QTableWidget returns null for a cell never filled, and the result is
// used without a check.
QString ManagerCell(CDialogSoundings& d, int row, int column)
{
    return d.List()->item(row, column)->text();
}

} // namespace

TEST(SoundingManager, ListsEverySetWithItsColumns)
{
    CAppFixture f;
    CSounding* a = f.AddSet(3);
    CSounding* empty = f.AddSet(0);
    f.app.soundings->SetActive(a);
    // Set before the dialog is built, so that the list shows this row unticked from the start.
    empty->visible = false;
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Sounding Manager"));
    const char* headers[] = {"Sounding Name", "Date", "Time", "Active", "Records", "File Size"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(d.List()->horizontalHeaderItem(c)->text(), QString::fromLatin1(headers[c]));
    ASSERT_EQ(d.List()->rowCount(), 2);
    EXPECT_EQ(ManagerCell(d, 0, 0), a->name);
    EXPECT_NE(ManagerCell(d, 0, 1), QStringLiteral("N/A"));
    EXPECT_EQ(ManagerCell(d, 0, 3), QStringLiteral("YES"));
    EXPECT_EQ(ManagerCell(d, 0, 4), QStringLiteral("3"));
    // The expected size is taken from the file on disk, so AddSet must have written it by now.
    EXPECT_EQ(ManagerCell(d, 0, 5), CDialogSoundings::FormatKB(QFileInfo(a->path).size()));
    EXPECT_EQ(ManagerCell(d, 1, 1), QStringLiteral("N/A"));
    EXPECT_EQ(ManagerCell(d, 1, 2), QStringLiteral("N/A"));
    EXPECT_EQ(ManagerCell(d, 1, 3), QStringLiteral("NO"));
    EXPECT_EQ(d.List()->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(CDialogSoundings::FormatKB(0), QStringLiteral("0 KB"));
    EXPECT_EQ(CDialogSoundings::FormatKB(12 * 1024), QStringLiteral("12 KB"));

    // Command states with none, one and two rows selected.
    struct State {
        // Edit and Activate share one flag since both need exactly one row. Remove takes one or
        // more, Merge needs the two, and New is enabled in every state.
        std::initializer_list<int> rows;
        bool edit, remove, merge;
    } states[] = {{{}, false, false, false}, {{0}, true, true, false}, {{0, 1}, false, true, true}};
    for (const State& s : states) {
        SelectManagerRows(d, s.rows);
        EXPECT_EQ(d.Action(CDialogSoundings::ID_EDIT)->isEnabled(), s.edit);
        EXPECT_EQ(d.Action(CDialogSoundings::ID_ACTIVATE)->isEnabled(), s.edit);
        EXPECT_EQ(d.Action(CDialogSoundings::ID_REMOVE)->isEnabled(), s.remove);
        EXPECT_EQ(d.Action(CDialogSoundings::ID_MERGE)->isEnabled(), s.merge);
        EXPECT_TRUE(d.Action(CDialogSoundings::ID_NEW)->isEnabled());
    }
    d.show();
    bvtest::SaveScreen(&d, QStringLiteral("sounding_manager"));
}

TEST(SoundingManager, MergeKeepsTheSourcesAndWritesTheNewSet)
{
    CAppFixture f;
    CSounding* a = f.AddSet(3);
    CSounding* b = f.AddSet(2);
    // A depth that the other records do not have, so the first record of the second set can be
    // recognised after the merge.
    b->GetRecord(0)->depthHi = 77.0;
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    SelectManagerRows(d, {0, 1});
    d.Action(CDialogSoundings::ID_MERGE)->trigger();
    ASSERT_EQ(f.app.soundings->GetCount(), 3);
    // The merged set is expected at the end of the list, after its sources.
    CSounding* merged = f.app.soundings->Elements().back();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SNDG\\d{5}$")).match(merged->name).hasMatch()) << qPrintable(merged->name);
    // Two sets exist already, so the new one takes number 3, padded to five digits.
    EXPECT_EQ(merged->name, QStringLiteral("SNDG00003"));
    ASSERT_EQ(merged->GetRecordCount(), 5);
    // The records of the first set come first (10, 11, 12), then those of the second (77, 11), so
    // the 77 lands at index 3.
    const double expected[] = {10, 11, 12, 77, 11};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(merged->GetRecord(i)->depthHi, expected[i]) << i;
    // The sources keep their records: the merge must copy them and not move them.
    EXPECT_EQ(a->GetRecordCount(), 3);
    EXPECT_EQ(b->GetRecordCount(), 2);
    // Reading the file into a separate object proves what was written, not just what the merged
    // set holds in memory.
    CSounding reread;
    ASSERT_TRUE(reread.Load(merged->path)) << "the merged set's file is on disk";
    EXPECT_EQ(reread.GetRecordCount(), 5);
    EXPECT_EQ(reread.GetRecord(3)->depthHi, 77.0);
    EXPECT_EQ(d.List()->rowCount(), 3);
    EXPECT_FALSE(f.mapView.empty());
}

// A merged set whose file cannot be written is told in a box with the file and the reason.
TEST(SoundingManager, AMergeThatCannotBeWrittenIsTold)
{
    CAppFixture f;
    f.AddSet(3);
    f.AddSet(2);
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    SelectManagerRows(d, {0, 1});
    QString told;
    {
        bvtest::CFileSizeLimit full(40);
        // Without a working limit the merge would succeed and no box would come, so this is
        // asserted first.
        ASSERT_TRUE(full.IsActive());
        // The trigger does not return while the box is open, so the second function reads and
        // closes it from inside. The text is copied out because the box cannot be relied on
        // afterwards.
        bvtest::RunDialog([&] { d.Action(CDialogSoundings::ID_MERGE)->trigger(); return 1; }, [&](QDialog* box) {
            told = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
    }
    // The last set in the list supplies the path expected in the message, so the merged set must
    // be in the list although its file could not be written.
    CSounding* merged = f.app.soundings->Elements().back();
    EXPECT_EQ(told.toStdString(), QStringLiteral("The sounding file [%1] cannot be written: File too large. The file there before is left "
                                   "as it was.")
                        .arg(merged->path).toStdString());
}

TEST(SoundingManager, NewSetIsKeptOnOkAndDroppedWithItsFileOnCancel)
{
    CAppFixture f;
    f.AddSet(1);
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    QString cancelledPath;
    // The first function opens the editor and the second acts on it while it is open. Here it
    // leaves with the button named 2, which cancels; the second run uses the button named 1, which
    // accepts.
    bvtest::RunDialog(
        [&] {
            d.Action(CDialogSoundings::ID_NEW)->trigger();
            return 0;
        },
        [&](QDialog* edit) {
            auto* sounding = static_cast<CDialogSounding*>(edit);
            // The path has to be taken while the editor is open, because cancelling drops the set
            // and leaves nothing to ask.
            cancelledPath = sounding->Current()->path;
            EXPECT_TRUE(QFile::exists(cancelledPath)) << "the new set's file is written at once";
            edit->findChild<QPushButton*>(QStringLiteral("2"))->click();
        });
    EXPECT_EQ(f.app.soundings->GetCount(), 1);
    EXPECT_FALSE(QFile::exists(cancelledPath));

    bvtest::RunDialog(
        [&] {
            d.Action(CDialogSoundings::ID_NEW)->trigger();
            return 0;
        },
        [&](QDialog* edit) { edit->findChild<QPushButton*>(QStringLiteral("1"))->click(); });
    // Asserted before the list is used: one set from the start and the accepted one. The cancelled
    // set must not be counted.
    ASSERT_EQ(f.app.soundings->GetCount(), 2);
    EXPECT_EQ(f.app.soundings->GetActive(), f.app.soundings->Elements().back()) << "OK makes it the active set";
    EXPECT_EQ(ManagerCell(d, 1, 3), QStringLiteral("YES"));
}

TEST(SoundingManager, RemoveActivateAndSelectAll)
{
    CAppFixture f;
    f.AddSet(1);
    CSounding* b = f.AddSet(1);
    f.AddSet(1);
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    SelectManagerRows(d, {1});
    d.Action(CDialogSoundings::ID_ACTIVATE)->trigger();
    EXPECT_EQ(f.app.soundings->GetActive(), b);
    EXPECT_EQ(ManagerCell(d, 1, 3), QStringLiteral("YES"));

    // The rows are not adjacent on purpose. Once row 0 is gone the old row 2 sits at index 1, so a
    // removal that went on using the old indexes would not leave just the middle set.
    SelectManagerRows(d, {0, 2});
    // Copied now, because the set that owns the path is gone after the removal.
    const QString pathA = f.app.soundings->Elements()[0]->path;
    bvtest::RunDialog(
        [&] {
            d.Action(CDialogSoundings::ID_REMOVE)->trigger();
            return 0;
        },
        [](QDialog* box) {
            EXPECT_EQ(static_cast<QMessageBox*>(box)->text(),
                      QStringLiteral("Are you sure you want to delete the selected sounding(s) from the sounding list?"));
            static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
    ASSERT_EQ(f.app.soundings->GetCount(), 1);
    EXPECT_EQ(f.app.soundings->Elements()[0], b);
    // Removing a set from the list also removes its file.
    EXPECT_FALSE(QFile::exists(pathA));
    ASSERT_EQ(d.List()->rowCount(), 1);

    // With one row, Select All selects it and puts the mark on it; again deselects.
    d.Action(CDialogSoundings::ID_SELECT_ALL)->trigger();
    EXPECT_TRUE(d.List()->item(0, 0)->isSelected());
    EXPECT_EQ(d.List()->currentRow(), 0);
    d.Action(CDialogSoundings::ID_SELECT_ALL)->trigger();
    EXPECT_FALSE(d.List()->item(0, 0)->isSelected());
}

TEST(SoundingManager, CheckBoxShowsWithoutModifyingWhileToggleMarksModified)
{
    CAppFixture f;
    CSounding* a = f.AddSet(1);
    CSounding* b = f.AddSet(1);
    a->visible = false;
    // Both flags are cleared before the dialog is built, so a flag found set later can only come
    // from what the dialog did.
    a->SetModified(false);
    b->SetModified(false);
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.List()->item(0, 0)->setCheckState(Qt::Checked);   // as a click on the box does
    EXPECT_TRUE(a->visible);
    // The check box changes just what is shown, so it must not mark the set as having changes to
    // save.
    EXPECT_FALSE(a->modified);

    SelectManagerRows(d, {0, 1});
    // The first set was made visible by its check box above, so the toggle finds it on and turns
    // it off along with the second.
    d.Action(CDialogSoundings::ID_TOGGLE)->trigger();
    EXPECT_FALSE(a->visible);
    EXPECT_FALSE(b->visible);
    EXPECT_TRUE(a->modified);
    EXPECT_TRUE(b->modified);
    EXPECT_EQ(d.List()->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(d.List()->item(0, 0)->isSelected() && d.List()->item(1, 0)->isSelected()) << "selection kept";
    // Only that a notice with this number was sent matters here, not how often.
    EXPECT_GT(f.notifications.NoticeCount(1054u), 0);
}

TEST(SoundingManager, SelectingSetsZoomsToTheirRecords)
{
    CAppFixture f;
    CChartView chart;
    // The global context now points at a local chart, so it is set back to null at the end of the
    // test.
    MapContext().chartView = &chart;
    chart.SetScreenSize(400, 400);
    // The view starts far from the records, so finding it around them later shows that a zoom took
    // place.
    chart.SetExtent(0.0, 0.0, 10.0, 10.0);
    f.AddSet(11);                 // 500000 .. 500010, 5800000 .. 5800020
    // An empty set is given one record by hand, 100 east and 100 north of the first record of the
    // other set. It stretches the common box well beyond what the eleven records cover.
    CSounding* far = f.AddSet(0);
    auto* r = new CSoundingRecord;
    r->easting = 500100.0;
    r->northing = 5800100.0;
    far->AddRecord(r);
    // This third set stays empty, for the last part of the test.
    f.AddSet(0);
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    SelectManagerRows(d, {0, 1});
    // The list is emptied after the selection and a new entry is then awaited, so the redraw has
    // to come from the event loop and not from within the selection change.
    f.mapView.clear();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !f.mapView.empty(); }, 2000));
    double x0 = chart.GetMinX(), y0 = chart.GetMinY(), x1 = chart.GetMaxX(), y1 = chart.GetMaxY();
    // The view must hold the records of both sets together: 500000 comes from the first, 500100
    // from the second. Fitting either set alone would fail one side.
    EXPECT_LE(x0, 500000.0);
    EXPECT_LE(y0, 5800000.0);
    EXPECT_GE(x1, 500100.0);
    EXPECT_GE(y1, 5800100.0);
    // The view fits the records (a box of 100 by 100), not the grid's origin with them.
    EXPECT_GT(x0, 500000.0 - 100.0);
    EXPECT_GT(y0, 5800000.0 - 100.0);
    EXPECT_LT(x1, 500100.0 + 100.0);
    EXPECT_LT(y1, 5800100.0 + 100.0);
    // The dialog mirrors the selection of rows in a flag on the sets themselves.
    EXPECT_TRUE(f.app.soundings->Elements()[0]->selected && far->selected);

    // A set without records zooms nothing but the map is still redrawn.
    chart.SetExtent(0.0, 0.0, 10.0, 10.0);
    SelectManagerRows(d, {2});
    f.mapView.clear();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !f.mapView.empty(); }, 2000));
    // The limit leaves some slack above the 10 that was set, yet a zoom to the sets selected
    // before would put this edge beyond 500000.
    EXPECT_LT(chart.GetMaxX(), 100.0);
    EXPECT_FALSE(far->selected);
    // Closing the dialog clears the flag, so no set stays marked as selected after it.
    d.accept();
    EXPECT_FALSE(f.app.soundings->Elements()[2]->selected);
    MapContext().chartView = nullptr;
}

TEST(SoundingManager, ContextMenusAndDoubleClick)
{
    CAppFixture f;
    f.AddSet(2);
    f.AddSet(1);
    CDialogSoundings d(f.app.soundings.get(), f.folder, nullptr);
    d.resize(820, 480);
    d.show();
    // The rectangles of the cells, used below for the positions, need a window that has been laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    struct Case {
        std::initializer_list<int> rows;
        // The texts are joined with a bar and a separator counts as an empty text, so a double bar
        // marks a separator in the menu.
        const char* texts;
    } cases[] = {
        {{0}, "&Edit Sounding...|&Remove Sounding...||Toggle Visibility||Show Echogram...||Export Sounding..."},
        {{0, 1}, "&Remove Soundings...||Merge Soundings...||Toggle Visibility||Export Soundings..."},
    };
    for (const Case& c : cases) {
        SelectManagerRows(d, c.rows);
        QStringList seen;
        QTimer reader;
        // The menu runs its own event loop, so the emit below does not return until it closes. The
        // timer fires inside that loop, reads the entries and closes the menu; without the close
        // the test would hang.
        QObject::connect(&reader, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    seen << (a->isSeparator() ? QString() : a->text());
                if (menu->defaultAction())
                    seen << QStringLiteral("default:") + menu->defaultAction()->text();
                menu->close();
            }
        });
        reader.start(10);
        const QPoint at = d.List()->visualItemRect(d.List()->item(0, 1)).center();
        // The signal is emitted directly, so no mouse press can change the selection that was just
        // made.
        emit d.List()->customContextMenuRequested(at);
        reader.stop();
        QString expected = QString::fromLatin1(c.texts);
        // Only the menu for a single row has a default entry; the one for several rows must have
        // none, or the texts differ.
        if (c.rows.size() == 1)
            expected += QStringLiteral("|default:&Edit Sounding...");
        EXPECT_EQ(seen.join(QLatin1Char('|')), expected);
    }

    // A double click opens the set's editor.
    const QPoint at = d.List()->visualItemRect(d.List()->item(1, 1)).center();
    bvtest::RunDialog(
        [&] {
            // A plain click comes first, as with a real mouse, since both rows are still selected
            // from the last menu.
            QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            return 0;
        },
        [&](QDialog* edit) {
            // The name is checked before the cast on the next line, which would not notice another
            // kind of dialog.
            ASSERT_EQ(edit->objectName(), QStringLiteral("CDialogSounding"));
            EXPECT_EQ(static_cast<CDialogSounding*>(edit)->Current(), f.app.soundings->Elements()[1]);
            edit->findChild<QPushButton*>(QStringLiteral("2"))->click();
        });
}

TEST(SoundingManager, WithoutAProjectFolderNewAndMergeWriteNothing)
{
    CAppFixture f;
    f.AddSet(1);
    f.AddSet(1);
    CDialogSoundings d(f.app.soundings.get(), QString(), nullptr);
    // Triggered without a helper to close a dialog, so the test counts on no editor opening here.
    d.Action(CDialogSoundings::ID_NEW)->trigger();
    SelectManagerRows(d, {0, 1});
    d.Action(CDialogSoundings::ID_MERGE)->trigger();
    // Two sets were added above and two remain, so neither command put a set in the list.
    EXPECT_EQ(f.app.soundings->GetCount(), 2);
    // With no folder the name alone would be a path relative to the working folder; 3 is the
    // number the next set would take.
    EXPECT_FALSE(QFile::exists(QStringLiteral("SNDG00003"))) << "nothing written to the working folder";
}
