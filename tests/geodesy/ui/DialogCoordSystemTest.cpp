// The reference system editor and its parameter dialogs over a copy of the generated geodesy
// database, driven as a user would: the parameter layout by method, datum and ellipsoid
// definition stored in geo.db (read back with the sqlite3 tool), the record changed only by OK,
// epochs, time-dependent frame parameters and the two-point local grid.
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "geodesy/ui/DialogCoordSystem.h"
#include "geodesy/ui/DialogEpoch.h"
#include "geodesy/ui/DialogFrameTransformation.h"
#include "geodesy/ui/DialogLocalGrid.h"
#include "geodesy/ui/DialogLocalGridCalc.h"
#include "geodesy/ui/GeodesyUiTestSupport.h"
#include "platform/Profile.h"
#include "shell/ShellTestHelpers.h"

namespace {

// Runs 'act' once a modal window of type T is the active one (also inside nested event loops).
template <class T>
void WhenModalOpens(std::function<void(T*)> act)
{
    // The timer has no parent, so the callback below frees it. Arm the watcher before the call
    // that opens the window: such a call blocks in its own event loop, and the timer fires inside
    // that loop. With no matching window the timer goes on polling every 10 ms.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // With no modal window, or one of another type, the cast gives null and the next tick
        // tries again. Two watchers for different types can therefore be armed together and wait
        // for their own windows.
        auto* w = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            // Stopping comes before act, because act may run a nested event loop in which a
            // further tick would call it a second time. The deletion is deferred because this
            // lambda, with its captured act, belongs to the timer's connection and is still
            // running.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Picks a file in an open file dialog as a user typing its name in its folder would, and accepts.
void PickFile(QFileDialog* f, const QString& path)
{
    // The name is that of the line edit inside Qt's own widget file dialog, so a native platform
    // dialog would have no such child. A failed ASSERT leaves this helper only; the calling test
    // goes on.
    auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Selects by the item's data, so a test does not depend on row order or on the shown text. Setting
// the index emits currentIndexChanged, but only if the row really changes; choosing the current
// value again triggers nothing in the dialog.
void ChooseData(QComboBox* combo, int value)
{
    const int at = combo->findData(value);
    ASSERT_GE(at, 0) << value;
    combo->setCurrentIndex(at);
}

// Sends real key events, so validators and the read-only state apply as they do for a user, which
// setText would bypass. Selecting first makes the first key replace the old content. An empty text
// sends no key and leaves the field as it was.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// GoogleTest builds a new fixture object for each test, so every test has its own database copy
// and CCfg; grids stored or rows deleted by one test do not show up in another.
class CoordSystemEditor : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against an empty
    // path.
    void SetUp() override
    {
        db = geoui::CopyOfGeoDb();
        ASSERT_FALSE(db.isEmpty()) << "the generated geo.db is not staged";
        cfg.SetDatabasePath(db);
    }
    // Reads the file through a separate process, so a test sees what really reached the disk and
    // not what CCfg holds in memory. The sqlite3 tool joins columns with "|", as in
    // "6378300.5|296.5"; trimming removes the final line break. Tests that call this first require
    // the tool with BV_REQUIRE_PEER.
    QString Sql(const QString& query)
    {
        return QString::fromUtf8(bvtest::RunProgram(QStringLiteral("sqlite3"), {db, query})).trimmed();
    }
    QString db;
    CCfg cfg;
};

} // namespace

TEST_F(CoordSystemEditor, NewRecordNeedsAMethodAndCancelLeavesTheRecordAlone)
{
    CCoordSys record;   // WGS84 geographic, no projection method
    // Taken before the dialog gets the pointer, so the comparison after Cancel has an untouched
    // reference.
    const CCoordSys before = record;
    CDialogCoordSystem d(&record, nullptr, &cfg);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Modify Coordinate Reference System"));
    // Index -1 means that no row is selected, which is the state in which a combo box shows its
    // placeholder text.
    EXPECT_EQ(d.Combo(1209)->currentIndex(), -1);
    EXPECT_EQ(d.Combo(1209)->placeholderText(), QStringLiteral("<Please select a projection method>"));
    EXPECT_EQ(d.Combo(1017)->currentData().toInt(), 4326);
    EXPECT_EQ(d.Combo(1015)->itemText(0), QStringLiteral("<Define a new ellipsoid>"));
    EXPECT_EQ(d.Combo(1017)->itemText(0), QStringLiteral("<Define new datum>"));
    EXPECT_EQ(d.Combo(1212)->currentText(), QStringLiteral("World")) << "country 0 becomes 1";
    EXPECT_FALSE(d.SlotLabel(0)->isVisible());
    EXPECT_FALSE(d.UnitLabel(0)->isVisible());
    {
        // The answerer has to exist before the click, since the message box blocks inside
        // mouseClick until something answers it. Its scope ends before the next steps.
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(d.Button(1), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{"You have to select a map projection method !"});
    }
    EXPECT_TRUE(d.isVisible());
    // Choices change the working copy only; Cancel hands nothing back.
    ChooseData(d.Combo(1209), 160);
    ChooseData(d.Combo(1612), 9003);
    QTest::mouseClick(d.Button(2), Qt::LeftButton);
    EXPECT_EQ(record.IsEqual(before), 1);
    EXPECT_EQ(record.projectedName, before.projectedName);
}

// Switches the projection method twice on one loaded grid and compares the visible slots after
// each switch, to show that the layout changes while the values stay in the edited record.
TEST_F(CoordSystemEditor, ParameterSlotsFollowTheMethodsMaskAndKeepValues)
{
    CCoordSys record;
    ASSERT_EQ(cfg.LoadGrid(27700, record), 0);
    CDialogCoordSystem d(&record, nullptr, &cfg);
    d.show();
    // Reads the live widgets on each call. Hidden slots are skipped, and isVisible is true only
    // for children of a shown window, so d.show() must come first.
    auto labels = [&] {
        QStringList l;
        for (int i = 0; i < 7; ++i)
            if (d.SlotLabel(i)->isVisible())
                l << d.SlotLabel(i)->text() + QLatin1Char(' ') + d.SlotEdit(i)->text();
        return l;
    };
    // Transverse Mercator: bits 1, 2, 4, 64 and 512 in the slot order.
    EXPECT_EQ(labels(), (QStringList{"False Easting: 400000", "False Northing: -100000", "Central Meridian: -2",
                                     "Origin Latitude: 49", "Scale Factor: 0.99960127"}));
    EXPECT_TRUE(d.UnitLabel(0)->isVisible());
    EXPECT_TRUE(d.UnitLabel(1)->isVisible());
    EXPECT_FALSE(d.UnitLabel(0)->text().isEmpty());
    // A typed value goes with the record into the next layout.
    Type(d.SlotEdit(2), QStringLiteral("-3.5"));
    // The four parameters that both methods use keep their values, including the typed -3.5. The
    // scale factor slot gives way to the two parallels, which the loaded grid left at 0.
    ChooseData(d.Combo(1209), 110);
    EXPECT_EQ(labels(), (QStringList{"False Easting: 400000", "False Northing: -100000", "Central Meridian: -3.5",
                                     "Origin Latitude: 49", "Parallel North: 0", "Parallel South: 0"}));
    ChooseData(d.Combo(1209), 260);
    EXPECT_EQ(labels().size(), 3);
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("coordsystem_editor"));
}

TEST_F(CoordSystemEditor, NewDatumAndEllipsoidAreStoredWithTheGridOnOk)
{
    BV_REQUIRE_PEER("sqlite3");
    CCoordSys record;
    ASSERT_EQ(cfg.LoadGrid(23031, record), 0);
    // A grid id of 0 marks the record as new, while its datum and ellipsoid still refer to the
    // stored ones.
    record.gridId = 0;   // as "Add" and "Modify Copy" hand it over
    CDialogCoordSystem d(&record, nullptr, &cfg);
    d.show();
    // An existing datum locks its parameters.
    EXPECT_FALSE(d.DefiningNewDatum());
    EXPECT_TRUE(d.Edit(1618)->isVisible());
    EXPECT_TRUE(d.Edit(1618)->isReadOnly());
    EXPECT_FALSE(d.Combo(1405)->isEnabled());
    EXPECT_EQ(d.Edit(1618)->text(), QStringLiteral("-87"));

    // The entry for a new definition carries the data value 0. Choosing it is what unlocks the
    // datum fields; the ellipsoid fields are unlocked by the same kind of choice further down.
    ChooseData(d.Combo(1017), 0);   // "<Define new datum>"
    EXPECT_TRUE(d.DefiningNewDatum());
    EXPECT_FALSE(d.Edit(1618)->isReadOnly());
    EXPECT_TRUE(d.Combo(1405)->isEnabled());
    EXPECT_TRUE(d.Combo(1015)->isEnabled());
    ChooseData(d.Combo(1175), 8903);   // Paris
    ChooseData(d.Combo(1405), 2);   // Bursa-Wolf shows rotations and scale
    EXPECT_TRUE(d.Edit(1622)->isVisible());
    EXPECT_TRUE(d.Button(1664)->isVisible());
    ChooseData(d.Combo(1015), 0);   // "<Define a new ellipsoid>"
    EXPECT_FALSE(d.Edit(1058)->isReadOnly());
    // The fields can be typed into only after both choices above, because a read-only line edit
    // ignores keys and the old values would be stored instead.
    Type(d.Edit(1058), QStringLiteral("6378300.5"));
    Type(d.Edit(1552), QStringLiteral("296.5"));
    Type(d.Edit(1618), QStringLiteral("-90.25"));
    Type(d.Edit(1619), QStringLiteral("-100"));
    Type(d.Edit(1620), QStringLiteral("-120"));
    Type(d.Edit(1622), QStringLiteral("0.5"));
    Type(d.Edit(1138), QStringLiteral("1.25"));
    // The apostrophe is deliberate test data: it would end an SQL string literal if the name were
    // stored without quoting.
    Type(d.Edit(1024), QStringLiteral("O'Neil harbour grid"));
    EXPECT_EQ(record.datumId, 4230) << "the caller's record waits for OK";
    QTest::mouseClick(d.Button(1), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // The ids are assigned on saving, so the test checks lower bounds and then uses the ids handed
    // back in the record to find the rows.
    EXPECT_GE(record.gridId, 131071);
    EXPECT_GE(record.datumId, 131072);
    EXPECT_GE(record.ellipsoidId, 131071);
    EXPECT_EQ(record.projectedName, QStringLiteral("O'Neil harbour grid"));
    // What sqlite3 reads from the file: the ellipsoid first, the datum on it, the grid on the datum.
    EXPECT_EQ(Sql(QStringLiteral("SELECT dblAxisA, dblInverseFlattening FROM tblEllipsoids WHERE numId = %1").arg(record.ellipsoidId)),
              QStringLiteral("6378300.5|296.5"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT numEllipsoid, numPrime, numMethod, dblDeltaX, dblRotationX, dblScaleFactor FROM "
                                 "tblDatums WHERE numId = %1").arg(record.datumId)),
              QStringLiteral("%1|8903|2|-90.25|0.5|1.25").arg(record.ellipsoidId));
    EXPECT_EQ(Sql(QStringLiteral("SELECT strGrid, numDatum, numProjection FROM tblGrids WHERE numId = %1").arg(record.gridId)),
              QStringLiteral("O'Neil harbour grid|%1|160").arg(record.datumId));
    // Loading by the new grid id alone must bring back the datum shift and the ellipsoid axis,
    // which proves that the stored links from grid to datum to ellipsoid can be followed by CCfg
    // as well.
    CCoordSys back;
    ASSERT_EQ(cfg.LoadGrid(record.gridId, back), 0);
    EXPECT_DOUBLE_EQ(back.deltaX, -90.25);
    EXPECT_DOUBLE_EQ(back.axisA, 6378300.5);
}

TEST_F(CoordSystemEditor, AStandardGridIsSavedAsAUserGridAndAShiftFileLosesItsFolder)
{
    BV_REQUIRE_PEER("sqlite3");
    CCoordSys record;
    // The grid id is kept here, unlike in the test above, so that OK has to decide by itself not
    // to overwrite the standard grid.
    ASSERT_EQ(cfg.LoadGrid(32631, record), 0);
    CDialogCoordSystem d(&record, nullptr, &cfg);
    d.show();
    ChooseData(d.Combo(1017), 0);
    ChooseData(d.Combo(1405), 5);   // NTv2
    EXPECT_TRUE(d.Edit(1616)->isVisible());
    EXPECT_TRUE(d.Button(1097)->isEnabled());
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        // This method needs a shift file. Without one, OK reports it and leaves the dialog open,
        // so the same dialog can be completed and accepted below.
        QTest::mouseClick(d.Button(1), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{"Please select the file that contains the datum correction grid !"});
    }
    d.SetShiftFile(GetNtv2Folder() + QStringLiteral("ntf_r93.gsb"));
    EXPECT_EQ(d.Edit(1616)->text(), QStringLiteral("ntf_r93.gsb"));
    QTest::mouseClick(d.Button(1), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_GE(record.gridId, 131071) << "EPSG:32631 is kept, the change is a user grid";
    // The standard row must still point to its old datum, although the edited record now has a new
    // one.
    EXPECT_EQ(Sql(QStringLiteral("SELECT numDatum FROM tblGrids WHERE numId = 32631")), QStringLiteral("4326"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT strFile, numMethod FROM tblDatums WHERE numId = %1").arg(record.datumId)),
              QStringLiteral("ntf_r93.gsb|5"));
}

TEST_F(CoordSystemEditor, TimeDependentParametersReachOnlyTheTexts)
{
    CCoordSys record;
    ASSERT_EQ(cfg.LoadGrid(23031, record), 0);
    record.datumMethod = 2;
    CDialogCoordSystem d(&record, nullptr, &cfg);
    d.show();
    ChooseData(d.Combo(1405), 2);
    // The first callable opens the dialog and blocks in it; the second drives the dialog while it
    // is open.
    bvtest::RunDialog([&] { QTest::mouseClick(d.Button(1664), Qt::LeftButton); return 0; },
                      [&](QDialog* dialog) {
                          auto* frames = static_cast<CDialogFrameTransformation*>(dialog);
                          ChooseData(frames->Frames(), 8999);
                          ChooseData(frames->Targets(), 4283);
                          Type(frames->DateText(), QStringLiteral("1994"));
                          // Button 1141 computes the parameters for the typed date and button 1
                          // accepts them. The order matters, as the editor takes over what has
                          // been computed by then.
                          QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1141")), Qt::LeftButton);
                          QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                      });
    EXPECT_EQ(d.Edit(1618)->text(), QStringLiteral("0.08468"));
    EXPECT_EQ(d.Edit(1138)->text(), QStringLiteral("-0.0097100"));
    // Text and record differ on purpose: the field shows 0.08468 while the edited record still
    // holds -87, the value of the stored datum.
    EXPECT_DOUBLE_EQ(d.Edited().deltaX, -87.0) << "an existing datum keeps its values";
}

TEST(ParameterDialogs, EpochOfCalendarDates)
{
    CDialogEpoch d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Calculate Epoch"));
    // The expected values agree with year + (day of year - 0.5) / 365.25, the middle of the day. 1
    // July 2020 is day 183: 182.5 / 365.25 = 0.4997. Day 366 of a leap year gives 365.5 / 365.25 =
    // 1.0007, so the text already reads 2021.
    const struct {
        QDate date;
        const char* epoch;
    } cases[] = {
        {QDate(2020, 1, 1), "2020.0014"},
        {QDate(2020, 7, 1), "2020.4997"},
        {QDate(2020, 12, 31), "2021.0007"},
        {QDate(2021, 12, 31), "2021.9979"},
    };
    for (const auto& c : cases) {
        d.Calendar()->setSelectedDate(c.date);
        EXPECT_EQ(d.GetEpochText(), QString::fromLatin1(c.epoch)) << c.date.toString().toStdString();
    }
    // An invalid date yields a text too: the value matches a year of -1 and a day of -1, since -1
    // - 1.5 / 365.25 = -1.0041.
    EXPECT_EQ(CDialogEpoch::EpochText(QDate()), QStringLiteral("-1.0041"));
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("epoch_dialog"));
}

TEST_F(CoordSystemEditor, FrameParametersAtTheirEpochAndForAPairWithoutARow)
{
    CDialogFrameTransformation d(nullptr, &cfg);
    d.show();
    EXPECT_EQ(d.DateText()->text(), QStringLiteral("2020.000"));
    EXPECT_EQ(d.UsedText()->text(), QStringLiteral("N/A"));
    ChooseData(d.Frames(), 8999);
    ChooseData(d.Targets(), 4283);
    Type(d.DateText(), QStringLiteral("1994.0"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1141")), Qt::LeftButton);
    // Three translations with five decimals, then three rotations and the scale with seven. The
    // typed date equals the epoch of the row, so the yearly rates add nothing.
    const std::array<QString, 7> atEpoch = {"0.08468", "0.01942", "-0.03201", "-0.0004254", "0.0022578", "0.0024015",
                                            "-0.0097100"};
    EXPECT_EQ(d.GetResults(), atEpoch);
    EXPECT_EQ(d.UsedText()->text(), QStringLiteral("EPSG:6276 - ITRF2008 to GDA94 (1) (epoch:1994.000)"));
    // Ten years on: the rates count (translations in metres a year, rotations in mas a year).
    Type(d.DateText(), QStringLiteral("2004.0"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1141")), Qt::LeftButton);
    // Results are shown with the sign reversed. Ten years at 0.00142 on a stored -0.08468 make
    // -0.07048, shown as 0.07048.
    EXPECT_EQ(d.GetResults()[0], QString::asprintf("%.5lf", -(10 * 0.00142 - 0.08468)));
    // Dividing by 1000 turns milliarcseconds into arcseconds: -(-0.015461 + 0.0004254) =
    // 0.0150356.
    EXPECT_EQ(d.GetResults()[3], QString::asprintf("%.7lf", -(10 * -1.5461 / 1000 + 0.4254 / 1000)));
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("frame_transformation_dialog"));

    // "Select..." takes the epoch of a date and clears the results.
    bvtest::RunDialog([&] { QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1666")), Qt::LeftButton); return 0; },
                      [&](QDialog* dialog) {
                          static_cast<CDialogEpoch*>(dialog)->Calendar()->setSelectedDate(QDate(2020, 7, 1));
                          QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                      });
    // The old results belonged to the previous date, so a new epoch resets them until the next
    // calculation.
    EXPECT_EQ(d.DateText()->text(), QStringLiteral("2020.4997"));
    EXPECT_EQ(d.GetResults()[0], QStringLiteral("0.00000"));
    EXPECT_EQ(d.UsedText()->text(), QStringLiteral("N/A"));

    // The row gone: every parameter is a negated zero.
    CSQLite s;
    // A second connection changes the same file behind the dialog's back. It is closed before the
    // click, so the dialog's own read meets no open connection from here.
    s.Initialize();
    ASSERT_EQ(s.Open(db), 0);
    ASSERT_EQ(s.ExecuteA("DELETE FROM tblFrames WHERE numId = 6276;"), 0);
    s.Close();
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1141")), Qt::LeftButton);
    // The minus sign tells a computed result from a cleared one: negating 0.0 prints "-0.00000",
    // whereas the reset above shows "0.00000".
    EXPECT_EQ(d.GetResults()[0], QStringLiteral("-0.00000"));
    EXPECT_EQ(d.GetResults()[6], QStringLiteral("-0.0000000"));
    EXPECT_EQ(d.UsedText()->text(), QStringLiteral("EPSG:0 -  (epoch:0.000)"));
}

TEST(ParameterDialogs, LocalGridFromTwoPointsAndItsDialog)
{
    const QString section = QStringLiteral("Preferences\\LocalGridCalc");
    // The calculation dialog restores its texts from this profile section, so values left by an
    // earlier run would replace the zeros that the test relies on.
    bvplatform::CProfile::DeleteSection(section);
    CCoordSys record;
    record.localScaleFactor = 1.0;
    CDialogLocalGrid grid(&record);
    grid.show();
    EXPECT_EQ(grid.Field(5)->text(), QStringLiteral("1.00000000"));
    EXPECT_EQ(grid.Field(0)->text(), QStringLiteral("0.000"));
    bvtest::RunDialog([&] { QTest::mouseClick(grid.findChild<QPushButton*>(QStringLiteral("1141")), Qt::LeftButton); return 0; },
                      [&](QDialog* dialog) {
                          auto* calc = static_cast<CDialogLocalGridCalc*>(dialog);
                          EXPECT_EQ(calc->windowTitle(), QStringLiteral("Calculate Local Grid Parameters"));
                          // Map points (0, 0) and (0, -100); local points (0, 0) and (-100, 0).
                          Type(calc->Field(5), QStringLiteral("-100"));
                          Type(calc->Field(6), QStringLiteral("-100"));
                          shelltest::SaveScreen(shelltest::Grab(calc), QStringLiteral("local_grid_calc_dialog"));
                          QTest::mouseClick(calc->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                      });
    // Both point pairs are 100 apart, so the scale is 100 / 100 = 1. The direction turns from (0,
    // -100) to (-100, 0), a quarter turn clockwise, hence 90. The record has these values already
    // after the inner OK, while the outer dialog is still open.
    EXPECT_DOUBLE_EQ(record.localScaleFactor, 1.0);
    EXPECT_DOUBLE_EQ(record.localAxisRotation, 90.0);
    EXPECT_EQ(grid.Field(4)->text(), QStringLiteral("90.00000000"));
    EXPECT_EQ(bvplatform::CProfile::GetString(section, QStringLiteral("LocalX2")), QStringLiteral("-100"));
    shelltest::SaveScreen(shelltest::Grab(&grid), QStringLiteral("local_grid_dialog"));
    // Clear Fields touches the texts only; OK writes them.
    QTest::mouseClick(grid.findChild<QPushButton*>(QStringLiteral("1437")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(record.localAxisRotation, 90.0);
    Type(grid.Field(0), QStringLiteral("1000.5"));
    QTest::mouseClick(grid.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    // The outer OK writes the cleared fields as well as the typed one, so the rotation of 90 drops
    // to 0 together with the new origin.
    EXPECT_DOUBLE_EQ(record.localOriginX, 1000.5);
    EXPECT_DOUBLE_EQ(record.localAxisRotation, 0.0);

    // Two reference points at one map position give no grid: the dialog says so and stays.
    CCoordSys untouched;
    CDialogLocalGridCalc calc(&untouched);
    calc.show();
    EXPECT_EQ(calc.Field(6)->text(), QStringLiteral("-100")) << "the texts come back from the profile";
    // Field 5 is the map ordinate of the second point. At 0 it coincides with the first point, and
    // a zero distance defines neither scale nor rotation.
    Type(calc.Field(5), QStringLiteral("0"));
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(calc.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{"The two reference points must lie at different map positions."});
    }
    EXPECT_TRUE(calc.isVisible());
    EXPECT_EQ(untouched.localAxisRotation, 0.0);
    // Compared with a fresh record, so the check holds whatever the default scale factor is.
    EXPECT_EQ(untouched.localScaleFactor, CCoordSys().localScaleFactor);
}

TEST_F(CoordSystemEditor, SelectionDialogImportsModifiesCopiesAndExports)
{
    BV_REQUIRE_PEER("gdalsrsinfo");
    const QString folder = bvtest::NewTempFolder();
    const QString wkt = folder + QStringLiteral("/2227.prj");
    {
        // The inner scope closes the file, and so flushes it, before the import opens it by name.
        QFile f(wkt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bvtest::RunProgram(QStringLiteral("gdalsrsinfo"), {QStringLiteral("-o"), QStringLiteral("wkt_esri"),
                                                                   QStringLiteral("EPSG:2227")}));
    }
    CDialogCoordSys d(nullptr, nullptr, &cfg);
    d.show();
    ASSERT_EQ(d.RootItem(2)->childCount(), 0);

    // Import from WKT: the file, then the editor on the read record, OK.
    QString editorName;
    // Both watchers are armed before OnImport, which returns only after the two windows have been
    // dealt with: the file dialog first, then the editor.
    WhenModalOpens<QFileDialog>([&](QFileDialog* f) {
        PickFile(f, wkt);
    });
    WhenModalOpens<CDialogCoordSystem>([&](CDialogCoordSystem* editor) {
        editor->Edit(1024)->text();
        editorName = editor->Edit(1024)->text();
        shelltest::SaveScreen(shelltest::Grab(editor), QStringLiteral("coordsystem_editor_imported"));
        QTest::mouseClick(editor->Button(1), Qt::LeftButton);
    });
    {
        // Expects no message box. If one appears it is answered and recorded, so the test fails on
        // the text list instead of hanging.
        shelltest::CBoxAnswerer none(QMessageBox::Ok);
        d.OnImport(33714);
        EXPECT_EQ(none.texts, QStringList());
    }
    EXPECT_EQ(editorName, QStringLiteral("(Imported) - NAD83 / California zone 3 (ftUS)"));
    ASSERT_EQ(d.RootItem(2)->childCount(), 1);
    const int imported = d.RootItem(2)->child(0)->data(0, CDialogCoordSys::GridRole).toInt();
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(imported, r), 0);
    EXPECT_EQ(r.projectionMethod, 110);
    EXPECT_EQ(r.horizontalUnit, 9003);
    // The false easting stays in the grid's own unit: 2,000,000 m are 6561666.667 US survey feet.
    // The tolerance covers the rounding of the expected number to three decimals.
    EXPECT_NEAR(r.falseEasting, 6561666.667, 1e-3);

    // A text that is no reference system.
    const QString bad = folder + QStringLiteral("/bad.prj");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PROJCS[");
    }
    // No editor watcher this time: reading fails before an editor would open, and the message is
    // the sole window after the file dialog.
    WhenModalOpens<QFileDialog>([&](QFileDialog* f) {
        PickFile(f, bad);
    });
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        d.OnImport(33714);
        EXPECT_EQ(ok.texts, QStringList{"Failed to import the selected coordinate system file. Please check the format "
                                        "of the file."});
    }

    // Modify Copy of the imported grid: a second user grid named as a copy; Modify renames in place.
    d.Tree()->setCurrentItem(d.RootItem(2)->child(0));
    WhenModalOpens<CDialogCoordSystem>([&](CDialogCoordSystem* editor) {
        editorName = editor->Edit(1024)->text();
        QTest::mouseClick(editor->Button(1), Qt::LeftButton);
    });
    // True asks for a copy, false for a change in place. Both work on the tree's current item,
    // which has to be set before the call.
    d.OnModify(true);
    EXPECT_EQ(editorName, QStringLiteral("(COPY) - (Imported) - NAD83 / California zone 3 (ftUS)"));
    ASSERT_EQ(d.RootItem(2)->childCount(), 2);
    d.Tree()->setCurrentItem(d.RootItem(2)->child(1));
    // The id is remembered before the rename. Finding the new name under the same id, with the
    // count still 2, proves that no third grid was added.
    const int second = d.RootItem(2)->child(1)->data(0, CDialogCoordSys::GridRole).toInt();
    WhenModalOpens<CDialogCoordSystem>([&](CDialogCoordSystem* editor) {
        Type(editor->Edit(1024), QStringLiteral("Renamed"));
        QTest::mouseClick(editor->Button(1), Qt::LeftButton);
    });
    d.OnModify(false);
    ASSERT_EQ(d.RootItem(2)->childCount(), 2);
    QString name;
    // The name is read between an explicit OpenDatabase and CloseDatabase, unlike LoadGrid, which
    // is called above without them.
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    cfg.GetGridName(second, name);
    cfg.CloseDatabase();
    EXPECT_EQ(name, QStringLiteral("Renamed"));

    // Export to WKT: the written file reads in GDAL as the grid.
    const QString out = folder + QStringLiteral("/out.prj");
    d.Tree()->setCurrentItem(d.RootItem(2)->child(0));
    WhenModalOpens<QFileDialog>([&](QFileDialog* f) {
        PickFile(f, out);
    });
    {
        // Without a program to show text files, the file saved is told not to be shown.
        const QByteArray path = qgetenv("PATH");
        // An empty folder as the whole search path guarantees that xdg-open is not found, even
        // where it is installed. The old value is put back right after the export, because
        // gdalsrsinfo below is started by its bare name.
        qputenv("PATH", bvtest::NewTempFolder(QStringLiteral("no-programs")).toLocal8Bit());
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        d.OnExport(33716);
        qputenv("PATH", path);
        EXPECT_EQ(ok.texts, QStringList({QStringLiteral("Projection file has been saved successfuly."),
                                         QStringLiteral("The file [%1] cannot be shown: no program to show text files is "
                                                        "installed (xdg-open was not found). The file is kept as it is.")
                                             .arg(out)}));
    }
    // Starts at -1 so that a program that could not be run is not mistaken for one that ended with
    // 0.
    int rc = -1;
    const QString info = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("gdalsrsinfo"),
                                                              {QStringLiteral("-o"), QStringLiteral("proj4"), out}, {}, &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(info.contains(QStringLiteral("+proj=lcc"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("+units=us-ft"))) << info.toStdString();
}
