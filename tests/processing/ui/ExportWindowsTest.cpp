// The column chooser, the name-list pickers and the sounding export window, driven with mouse and
// keyboard.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "AnsweredBoxes.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "processing/ui/DialogExportAsciiFields.h"
#include "processing/ui/DialogExportSoundings.h"
#include "processing/ui/DialogSelect.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Reads the texts in row order, so one comparison against a QStringList checks both which names a
// list holds and how they are ordered.
QStringList ExportListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Clicks the items of that list with these texts (multiple selection toggles each).
void ExportClickItems(QListWidget* list, const QStringList& texts)
{
    // A text that matches no item is passed over without a failure, so the expectations that
    // follow have to show whether the click took effect. The rectangles are in viewport
    // coordinates, which is why the click goes to the viewport and not to the list itself.
    for (int i = 0; i < list->count(); ++i)
        if (texts.contains(list->item(i)->text()))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(i)).center());
}

// Looks a widget up by object name. A missing one is recorded with EXPECT, because ASSERT cannot
// be used in a function that returns a value; the null pointer still goes back to the caller,
// after the name has been logged.
template <class T>
T* ExportChild(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Opens the chooser of that kind on a field list, lets the test act, and returns what OK gives.
QString RunChooser(int kind, const QString& fields, const std::function<void(CDialogExportAsciiFields&)>& act)
{
    // The dialog is shown, not run with exec(), so nothing blocks: the callback, the click on OK
    // and the reading of fieldList follow each other directly.
    CDialogExportAsciiFields d(kind);
    // Has to be set before show(), since the first case reads the filled lists straight after the
    // window opens.
    d.fieldList = fields;
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    act(d);
    QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
    return d.fieldList;
}

} // namespace

// Each RunChooser call builds its own dialog, so the cases do not affect each other. Expectations
// inside a callback see the lists before OK; the text compared at the end of each call is what OK
// wrote back.
TEST(ExportFieldChooser, OpeningIncludingMovingAndExcluding)
{
    // Names of another catalogue and blanks are dropped.
    EXPECT_EQ(RunChooser(4, QStringLiteral(" Easting , Northing,Z-Value"), [](CDialogExportAsciiFields& d) {
                  // Z-Value belongs to the catalogue of kind 32, as the include-all case below
                  // shows, so kind 4 keeps two of the three names given.
                  EXPECT_EQ(ExportListTexts(ExportChild<QListWidget>(&d, "included")),
                            (QStringList{"Easting", "Northing"}));
                  // With the 2 included fields this makes 31 for kind 4; adding a field to that
                  // catalogue changes the number here.
                  EXPECT_EQ(ExportChild<QListWidget>(&d, "excluded")->count(), 29);
              }),
              QStringLiteral("Easting,Northing"));
    // Top exchanges the selected field with the first one.
    EXPECT_EQ(RunChooser(4, QStringLiteral("Easting,Northing,Tide"), [](CDialogExportAsciiFields& d) {
                  auto* included = ExportChild<QListWidget>(&d, "included");
                  ExportClickItems(included, {"Tide"});
                  QTest::mouseClick(ExportChild<QPushButton>(&d, "top"), Qt::LeftButton);
                  // This tells an exchange from an insertion at the front: Easting goes to the
                  // third place Tide came from, where an insertion would have given Tide, Easting,
                  // Northing.
                  EXPECT_EQ(ExportListTexts(included), (QStringList{"Tide", "Northing", "Easting"}));
                  // The selection follows the field to its new row, so Down below acts on Tide
                  // without another click.
                  EXPECT_EQ(included->selectedItems().value(0)->text(), QStringLiteral("Tide"));
                  QTest::mouseClick(ExportChild<QPushButton>(&d, "down"), Qt::LeftButton);
                  EXPECT_EQ(ExportListTexts(included), (QStringList{"Northing", "Tide", "Easting"}));
              }),
              QStringLiteral("Northing,Tide,Easting"));
    // Two adjacent fields leave together; the move buttons stay off with two selected.
    EXPECT_EQ(RunChooser(4, QStringLiteral("Easting,Northing,Tide,Heading"), [](CDialogExportAsciiFields& d) {
                  auto* included = ExportChild<QListWidget>(&d, "included");
                  ExportClickItems(included, {"Northing", "Tide"});
                  for (const char* name : {"top", "up", "down", "bottom"})
                      EXPECT_FALSE(ExportChild<QPushButton>(&d, name)->isEnabled()) << name;
                  // Unlike the move buttons, this one does not need exactly one selected field.
                  EXPECT_TRUE(ExportChild<QPushButton>(&d, "excludeAll")->isEnabled());
                  QTest::mouseClick(ExportChild<QPushButton>(&d, "exclude"), Qt::LeftButton);
                  EXPECT_EQ(ExportListTexts(included), (QStringList{"Easting", "Heading"}));
                  // A double click on an excluded field includes it at the end.
                  auto* excluded = ExportChild<QListWidget>(&d, "excluded");
                  ExportClickItems(excluded, {"Speed"});
                  // The click only selects Speed; this button moves it. It is appended after
                  // Heading, whatever its place in the excluded list was.
                  QTest::mouseClick(ExportChild<QPushButton>(&d, "include"), Qt::LeftButton);
                  bvtest::SaveScreen(&d, QStringLiteral("export-field-chooser"));
              }),
              QStringLiteral("Easting,Heading,Speed"));
    // With no fields on entry, Include All takes over everything, so the returned text spells out
    // the whole catalogue of kind 32 in its own order.
    EXPECT_EQ(RunChooser(32, QString(), [](CDialogExportAsciiFields& d) {
                  QTest::mouseClick(ExportChild<QPushButton>(&d, "includeAll"), Qt::LeftButton);
                  EXPECT_EQ(ExportChild<QListWidget>(&d, "excluded")->count(), 0);
                  EXPECT_FALSE(ExportChild<QPushButton>(&d, "includeAll")->isEnabled());
              }),
              QStringLiteral("Easting,Northing,Longitude,Latitude,Z-Value"));
    EXPECT_EQ(RunChooser(2, QStringLiteral("Easting"), [](CDialogExportAsciiFields& d) {
                  // Kind 2 offers no fields: both lists stay empty, even Easting from the entry
                  // text is dropped, and OK therefore returns an empty string.
                  EXPECT_EQ(ExportChild<QListWidget>(&d, "excluded")->count() + ExportChild<QListWidget>(&d, "included")->count(), 0);
              }),
              QString());
    // Cancel leaves the caller's text.
    CDialogExportAsciiFields d(4);
    d.fieldList = QStringLiteral("Tide");
    d.show();
    // Emptying the included list changes only the widgets. fieldList is left alone until OK, which
    // is why Cancel below still finds "Tide".
    QTest::mouseClick(ExportChild<QPushButton>(&d, "excludeAll"), Qt::LeftButton);
    QTest::mouseClick(ExportChild<QPushButton>(&d, "IDCANCEL"), Qt::LeftButton);
    EXPECT_EQ(d.fieldList, QStringLiteral("Tide"));
}

// The pickers exchange selections as text in which each name is followed by a semicolon, such as
// "L1;L3;". Each dialog lives in a block of its own, so it is gone before the next one opens on
// the same collection.
TEST(SelectDialogs, NameListsVisibleAndWaypoints)
{
    CRawDataFiles files;
    for (const char* name : {"RAW00001", "RAW00002", "RAW00003"}) {
        // The test keeps no pointer and never deletes these objects; once added they are left to
        // the collection. The same goes for the soundings, sections and waypoints below.
        auto* f = new CRawDataFile;
        f->name = QLatin1String(name);
        files.Add(f);
    }
    files.Files()[0]->comment = QStringLiteral("harbour");
    {
        CDialogSelectFiles d(&files, false);
        // RAW00002 exists and RAW00009 does not. OK rebuilds the text from the ticked rows, so the
        // unknown name disappears from the result.
        d.nameList = QStringLiteral("RAW00002;RAW00009;");
        d.show();
        auto* tree = ExportChild<QTreeWidget>(&d, "tree");
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("RAW00001")) << "comments off";
        QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
        EXPECT_EQ(d.nameList, QStringLiteral("RAW00002;"));
    }
    {
        CDialogSelectFiles d(&files, true);
        d.show();
        // The second constructor argument switches comments on. They are appended to the displayed
        // text, so a row's text is no longer the bare file name.
        EXPECT_EQ(ExportChild<QTreeWidget>(&d, "tree")->topLevelItem(0)->text(0), QStringLiteral("RAW00001 - (harbour)"));
        QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
        EXPECT_EQ(d.nameList, QString()) << "nothing ticked";
    }
    CSoundings soundings;
    for (const char* name : {"L1", "L2", "L3"}) {
        auto* s = new CSounding;
        s->name = QLatin1String(name);
        soundings.Add(s);
    }
    soundings.Elements()[1]->visible = false;
    {
        CDialogSelectSoundings d(&soundings, false);
        // L2 is ticked on entry but was hidden above. The result "L1;L3;" proves that Select
        // Visible replaces the ticks: had it only added to them, L2 would still be in the list.
        d.nameList = QStringLiteral("L2;");
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(ExportChild<QPushButton>(&d, "selectVisible"), Qt::LeftButton);
        bvtest::SaveScreen(&d, QStringLiteral("select-soundings"));
        QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
        EXPECT_EQ(d.nameList, QStringLiteral("L1;L3;"));
    }
    CSections sections;
    auto* section = new CSection;
    section->name = QStringLiteral("XS1");
    sections.Add(section);
    {
        CDialogSelectSections d(&sections);
        // XS1 does exist in the collection, so a picker that ticked its rows from this text would
        // return "XS1;" and not the empty string expected below.
        d.nameList = QStringLiteral("XS1;");
        d.show();
        QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
        EXPECT_EQ(d.nameList, QString()) << "a name list on entry is not used";
    }

    CWaypoints waypoints;
    for (const char* name : {"WP1", "WP2"}) {
        auto* w = new CWaypoint;
        w->name = QLatin1String(name);
        waypoints.Add(w);
    }
    {
        // With 0 as second argument the picker takes a single waypoint and returns its bare name;
        // with 1, further down, it takes several and returns a semicolon list.
        CDialogSelectWaypoint d(&waypoints, 0);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "nothing chosen: stays open";
        auto* list = ExportChild<QListWidget>(&d, "waypoints");
        // Taken once the window is exposed, and used for both the click and the double click so
        // that they hit the same row.
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        bvtest::SaveScreen(&d, QStringLiteral("select-waypoint"));
        // A double click chooses the row and accepts the dialog in one go, without the OK button.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Compares pointers: the dialog hands back the waypoint held by the collection, not a copy
        // of it.
        EXPECT_EQ(d.GetSelectedWaypoint(), waypoints.Elements()[1]);
        EXPECT_EQ(d.nameList, QStringLiteral("WP2"));
    }
    {
        CDialogSelectWaypoint d(&waypoints, 1);
        d.show();
        auto* list = ExportChild<QListWidget>(&d, "waypoints");
        list->selectAll();
        QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
        EXPECT_EQ(d.nameList, QStringLiteral("WP1;WP2;"));
    }
}

// One window is taken through its checks in the order OK makes them: folder, selection, existing
// files, then writing. Each refusal leaves it open, so the next step can correct one thing and
// press OK again.
TEST(SoundingExportWindow, ChecksAskOnceAndWrites)
{
    CSoundings soundings;
    for (const char* name : {"L1", "L2", "L3"}) {
        auto* s = new CSounding;
        s->name = QLatin1String(name);
        CSoundingRecord r;
        r.easting = 100.5;
        r.northing = 200.25;
        r.depthHi = 12.34;
        // The record r lives for one pass of the loop only, so the sounding is given a clone and
        // not its address.
        s->AddRecord(r.Clone());
        soundings.Add(s);
    }
    // Must be written before the window is constructed, because the field list it shows on opening
    // comes from this profile entry.
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\ExportSoundings"), QStringLiteral("AsciiFields"),
                                      QStringLiteral("Easting,Northing,Corrected Depth (Hi)"));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("export-window"));
    QStringList opened;
    // Replaces what happens after a successful export: the folder is noted here and not opened.
    // The hook is static and refers to a local of this test, so it has to be reset before the test
    // ends.
    CDialogExportSoundings::openFolder = [&](const QString& f) { opened << f; };
    CCfg cfg;   // on UTM zone 31N: the grid columns suit it
    CCoordSys utm;
    ASSERT_EQ(cfg.LoadGrid(32631, utm), 0);
    cfg.SetMapCoordSys(utm);
    // The context carries plain pointers, so the soundings and the configuration are declared
    // before the dialog and outlive it.
    CDialogExportSoundings::Context context;
    context.soundings = &soundings;
    context.cfg = &cfg;
    CDialogExportSoundings d(context);
    d.SetOutputFolder(folder + QStringLiteral("/missing"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(ExportChild<QLineEdit>(&d, "fields")->text(), QStringLiteral("Easting,Northing,Corrected Depth (Hi)"));
    QPushButton* ok = ExportChild<QPushButton>(&d, "IDOK");
    {
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(ok, Qt::LeftButton);
        // With a valid folder the second click gets past the first check and meets the next one,
        // the empty selection. That is why the two messages arrive in this order.
        d.SetOutputFolder(folder);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, (QStringList{"The folder name supplied is invalid, or the folder does not exist.",
                                            "In order to export sounding data, you have to select at least one "
                                            "existing sounding."}));
    }
    // The sounding picker fills the selection.
    bvtest::RunDialog([&] { QTest::mouseClick(ExportChild<QPushButton>(&d, "selectSoundings"), Qt::LeftButton); return 0; },
                      [&](QDialog* picker) {
                          QTest::mouseClick(ExportChild<QPushButton>(picker, "selectAll"), Qt::LeftButton);
                          QTest::mouseClick(ExportChild<QPushButton>(picker, "IDOK"), Qt::LeftButton);
                      });
    // The picker was closed with all rows ticked, and its text arrives in the window in the same
    // semicolon form.
    EXPECT_EQ(ExportChild<QLineEdit>(&d, "selection")->text(), QStringLiteral("L1;L2;L3;"));
    // Two of the three targets exist beforehand, as empty files. That allows the single question
    // to be checked, and any later content shows that a file was written.
    for (const char* name : {"L1.csv", "L3.csv"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bvtest::SaveScreen(&d, QStringLiteral("sounding-export"));
    {
        processingtest::CAnsweredBoxes no(QMessageBox::No);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(no.texts, QStringList{"One or more files already exist. Do you want to overwrite these file(s) ?"})
            << "asked once for two files";
        EXPECT_TRUE(d.isVisible());
        // Still empty, so answering No stops the export before the first file is touched.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/L1.csv")).size(), 0);
    }
    {
        processingtest::CAnsweredBoxes yes(QMessageBox::Yes);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Entry 0 is the overwrite question asked again, entry 1 the closing message. value()
        // gives an empty string where there is no second box, so the test fails here without
        // reading past the end.
        EXPECT_EQ(yes.texts.value(1), QStringLiteral("Data has been exported successfuly"));
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(opened, QStringList{folder});
    QFile l2(folder + QStringLiteral("/L2.csv"));
    ASSERT_TRUE(l2.open(QIODevice::ReadOnly));
    // The header repeats the chosen field names, and numbers get three decimals: 100.5 becomes
    // 100.500. The file is opened without text mode, so the CRLF line ends are compared as they
    // are on disk.
    EXPECT_EQ(l2.readAll(), "Easting,Northing,Corrected Depth (Hi)\r\n100.500,200.250,12.340\r\n");
    // The lambda refers to the local list "opened"; leaving it installed would let a later export
    // write to a list that no longer exists.
    CDialogExportSoundings::openFolder = nullptr;
}

// A file that cannot be written is a failure the user is told about; the window stays open.
TEST(SoundingExportWindow, FailedFileIsReported)
{
    CSoundings soundings;
    auto* s = new CSounding;
    s->name = QStringLiteral("L1");
    soundings.Add(s);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("export-window-fail"));
    // A directory that already has the target's name makes opening the file fail whatever rights
    // the test runs with, which removing write permission would not do for root.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("L1.csv"))) << "a folder where the file should go";
    CCfg cfg;   // on UTM zone 31N: the grid columns suit it
    CCoordSys utm;
    ASSERT_EQ(cfg.LoadGrid(32631, utm), 0);
    cfg.SetMapCoordSys(utm);
    CDialogExportSoundings::Context context;
    context.soundings = &soundings;
    context.cfg = &cfg;
    CDialogExportSoundings d(context);
    d.SetOutputFolder(folder);
    d.SetSelection(QStringLiteral("L1;"));
    // Suppresses the overwrite question that the existing name would bring up, so the failure
    // report is the only box to appear.
    ExportChild<QCheckBox>(&d, "overwrite")->setChecked(true);
    d.show();
    processingtest::CAnsweredBoxes boxes;
    QTest::mouseClick(ExportChild<QPushButton>(&d, "IDOK"), Qt::LeftButton);
    // ASSERT and not EXPECT, because the next statement reads entry 0.
    ASSERT_EQ(boxes.texts.size(), 1);
    // The file, the system's reason, and what was kept.
    EXPECT_EQ(boxes.texts[0].toStdString(),
              QStringLiteral("1 of 1 file(s) could not be written:\n[%1/L1.csv]: Is a directory\nA file that was there is "
                             "left as it was.").arg(folder).toStdString());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/L1.csv")).isDir());
    EXPECT_TRUE(d.isVisible());
}
