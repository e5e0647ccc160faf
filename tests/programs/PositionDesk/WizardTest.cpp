// The batch conversion wizard driven as a user drives it: a text file through every page to a
// completed run, the shapefile road and the system pickers, and the main window's Batch button.
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/PositionDeskDlg.h"
#include "PositionDesk/WzdSheet.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the conversion wizard through real button presses and checks the page ids, control texts,
// messages and output that follow. The fixture builds the application object and a visible sheet
// for each test, and replaces message boxes and file dialogs with callbacks that work on its own
// fields, so nothing waits for a person. A test sets those fields or the sheet's settings first,
// then presses buttons, then reads the current page. Conversions run beside the event loop, so
// tests pump events until the conversion page reports an end. The last test does without the
// fixture and opens the wizard from the main window.
struct BatchWizard : ::testing::Test {
    void SetUp() override
    {
        // Must come before InitInstance, so that settings saved by an earlier run cannot change
        // the starting state.
        QFile::remove(CPositionDeskApp::GetCurrentConfigPath());
        ASSERT_EQ(app.InitInstance(), 0);
        // The application and the sheet append to the same list, so an index into messages counts
        // the reports of both in order of arrival.
        app.showMessage = [this](const QString& text) { messages << text; };
        folder = bvtest::NewTempFolder(QStringLiteral("wizard"));
        sheet = std::make_unique<CWzdSheet>(app, QStringLiteral("Batch Conversion Wizard"));
        sheet->showMessage = [this](const QString& text) { messages << text; };
        // The paths are read when the dialog would open, not here, so a test can change openPath
        // or saveAs between two clicks. The caption and filter arguments are ignored.
        sheet->chooseFile = [this](bool save, const QString&, const QString&) { return save ? saveAs : openPath; };
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    void TearDown() override
    {
        // GoogleTest still calls TearDown after a fatal failure in SetUp, when the sheet may not
        // have been built.
        if (sheet)
            sheet->hide();
        // The sheet's callbacks write to messages, which is declared after the sheet and so would
        // be destroyed before it. Resetting here ends the sheet while everything it refers to is
        // alive.
        sheet.reset();
    }
    // Looks up a control by its number, which is its object name, on the current page alone. The
    // same number can stand on several pages: 1111 sets the source on page 4 and the destination
    // on page 5. A pointer obtained here belongs to the page that was current at the time.
    template <typename W>
    W* Control(int id)
    {
        W* w = sheet->currentPage()->findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Qt's click() does nothing on a disabled button, so a wrongly disabled control shows up in
    // the checks that follow.
    void Click(int id) { Control<QAbstractButton>(id)->click(); }
    void Press(QWizard::WizardButton which) { QTest::mouseClick(sheet->button(which), Qt::LeftButton); }
    // The file is closed when f leaves scope, so the contents are on disk before the caller passes
    // the path on.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Declared before the sheet, which is constructed with it, so that it is destroyed after it.
    CPositionDeskApp app;
    std::unique_ptr<CWzdSheet> sheet;
    QStringList messages;
    QString folder, openPath, saveAs;
};

} // namespace

TEST_F(BatchWizard, TextFileThroughEveryPageToACompletedRun)
{
    // Filled in ahead so pages 4 and 5 can be passed without the pickers. No source grid is set,
    // which is why page 4 shows the geographic text.
    sheet->settings.sourceDatum = 4326;
    sheet->settings.destinationGrid = 32631;
    sheet->settings.destinationDatum = 4326;
    ASSERT_EQ(sheet->currentId(), 1);
    Click(1093);
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 2);

    Press(QWizard::NextButton);
    EXPECT_EQ(messages, QStringList{"You did not specify a valid filename."});
    // The second record has no depth. That gap is followed into the preview and the output file.
    openPath = Write(QStringLiteral("points.csv"), "id,lon,lat,depth\n1,3.1,52.1,4.5\n2,3.2,52.2,\n3,3.3,52.3,6\n");
    saveAs = openPath;
    Click(1127);
    Click(1102);
    Press(QWizard::NextButton);
    // value() returns an empty string for a missing index, so an absent message fails the
    // comparison instead of ending the program.
    EXPECT_EQ(messages.value(1), QStringLiteral("You cannot specify the same file as source and destination file."));
    saveAs = folder + QStringLiteral("/utm.csv");
    Click(1102);
    Press(QWizard::NextButton);
    // Page 3 belongs to the database road, so a text file goes from 2 to 4.
    ASSERT_EQ(sheet->currentId(), 4);
    EXPECT_EQ(Control<QLineEdit>(1101)->text(), QStringLiteral("Geographic ( Longitude / Latitude )"));
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 5);
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 6);

    auto* x = Control<QComboBox>(1107);
    // One entry for each name in the header line: id, lon, lat, depth.
    EXPECT_EQ(x->count(), 4);
    EXPECT_EQ(x->itemText(1), QStringLiteral("lon"));
    EXPECT_EQ(Control<QComboBox>(1108)->itemText(0), QStringLiteral("N/A"));
    x->setCurrentIndex(1);
    Control<QComboBox>(1148)->setCurrentIndex(2);
    // This list has N/A in front, which shifts the columns by one: depth is the fourth column and
    // has index 4, while lat in the list without N/A has index 2.
    Control<QComboBox>(1108)->setCurrentIndex(4);
    // The file has four lines. With the box ticked, three rows are expected in the preview and the
    // names come through unchanged in the output.
    Control<QCheckBox>(1106)->setChecked(true);
    bvtest::SaveScreen(sheet.get(), QStringLiteral("batch_wizard_layout"));
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 9);
    auto* list = Control<QTreeWidget>(1113);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Longitude"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Altitude"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("3.2"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString());
    bvtest::SaveScreen(sheet.get(), QStringLiteral("batch_wizard_preview"));

    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 10);
    CWzdPage10* page = sheet->ConversionPage();
    EXPECT_FALSE(Control<QPushButton>(1056)->isEnabled());
    EXPECT_TRUE(sheet->button(QWizard::BackButton)->isEnabled());
    // On this page Finish starts the run. The wizard closes on a second press, after completion.
    Press(QWizard::FinishButton);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return page->IsDone(); }, 20000)) << page->StatusText().toStdString();
    EXPECT_EQ(page->StatusText(), QStringLiteral("Conversion completed. Press 'Finish' to continue."));
    EXPECT_EQ(Control<QProgressBar>(1128)->value(), 100);
    EXPECT_FALSE(sheet->button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(1056)->isEnabled());
    bvtest::SaveScreen(sheet.get(), QStringLiteral("batch_wizard_completed"));
    QFile out(saveAs);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = out.readAll().split('\n');
    // Header, three records and the empty piece that split() yields after the last line break.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("id,lon,lat,depth"));
    EXPECT_TRUE(lines[2].startsWith("2,5")) << lines[2].constData();   // easting about 514 km
    EXPECT_TRUE(lines[2].endsWith(",")) << lines[2].constData();        // the empty height stays empty
    // Still the two refusals from page 2: a successful run reports through the status text and
    // adds no message.
    EXPECT_EQ(messages.size(), 2);

    Press(QWizard::FinishButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(BatchWizard, ShapefileRoadPickersAndChecks)
{
    Click(1123);
    ASSERT_EQ(sheet->settings.kind, SWzdSettings::ShapeFile);
    Press(QWizard::NextButton);
    // A single byte is enough to get past the file page; the contents matter when the run starts.
    openPath = Write(QStringLiteral("in.shp"), "x");
    saveAs = folder + QStringLiteral("/out.shp");
    Click(1127);
    Click(1102);
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 4);
    Press(QWizard::NextButton);
    EXPECT_EQ(messages.value(0),
              QStringLiteral("You have to select either a source map grid or map datum to perform translations"));
    ASSERT_EQ(sheet->currentId(), 4);

    // A grid brings its datum; a datum picked after it clears the grid.
    sheet->selectGrid = [&](std::int32_t& grid, std::int32_t& datum) {
        grid = 27700;
        datum = app.GetGridDatum(27700);
        return true;
    };
    sheet->selectDatum = [](std::int32_t& datum) {
        datum = 4326;
        return true;
    };
    Click(1111);
    EXPECT_EQ(sheet->settings.sourceGrid, 27700);
    EXPECT_NE(Control<QLineEdit>(1101)->text(), QStringLiteral("Geographic ( Longitude / Latitude )"));
    Click(1112);
    EXPECT_EQ(sheet->settings.sourceGrid, 0);
    EXPECT_EQ(sheet->settings.sourceDatum, 4326);
    EXPECT_EQ(Control<QLineEdit>(1101)->text(), QStringLiteral("Geographic ( Longitude / Latitude )"));
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 5);
    Press(QWizard::NextButton);
    EXPECT_EQ(messages.value(1),
              QStringLiteral("You have to select either a destination map grid or map datum to perform translations"));
    // Same picker and number as on page 4, but page 5 is current, so the destination is filled.
    Click(1111);
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 10);   // straight to the conversion page
    Press(QWizard::BackButton);
    EXPECT_EQ(sheet->currentId(), 5);
    EXPECT_FALSE(sheet->visitedIds().contains(8));

    // A run over a file that is no shapefile fails and can be started again.
    Press(QWizard::NextButton);
    Press(QWizard::FinishButton);
    CWzdPage10* page = sheet->ConversionPage();
    // Not running is also true before a run begins, so the status prefix is needed to tell that
    // this one has ended in failure.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !page->IsRunning() && page->StatusText().startsWith("Conversion f"); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("Conversion failed. Press 'Finish' to restart."));
    EXPECT_EQ(messages.value(2), QStringLiteral("Error during conversion: Failed to open input file [%1.shx]: the file does "
                                                "not exist.")
                                     .arg(openPath.chopped(4)));
    // A failed run leaves Back usable so the choices can be corrected, unlike a completed one.
    EXPECT_TRUE(sheet->button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(QFile::exists(saveAs));
}

TEST_F(BatchWizard, DatabaseTableFieldsPreviewAndRun)
{
    BV_REQUIRE_PEER("sqlite3");
    const QString db = folder + QStringLiteral("/points.db");
    // Starts at a failing value, so an exit code that was never written cannot pass for success.
    int code = -1;
    bvtest::RunProgram(QStringLiteral("sqlite3"),
                       {db, "CREATE TABLE pts (id INTEGER PRIMARY KEY, lat REAL, lon REAL, n REAL, e REAL);"
                            "INSERT INTO pts (lat, lon) VALUES (52.1, 3.1), (52.2, 3.2), (52.3, 3.3);"},
                       {}, &code);
    ASSERT_EQ(code, 0);
    sheet->settings.sourceDatum = 4326;
    sheet->settings.destinationGrid = 32631;
    sheet->settings.destinationDatum = 4326;
    Click(1125);
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 3);
    EXPECT_FALSE(Control<QLineEdit>(1118)->isEnabled());
    // The path is typed here and the disabled field 1118 shows the connection string made from it.
    Control<QLineEdit>(1130)->setText(db);
    EXPECT_EQ(Control<QLineEdit>(1118)->text(), QStringLiteral("Provider=SQLite;Data Source=%1;").arg(db));
    Press(QWizard::NextButton);   // runs the connection test
    ASSERT_EQ(sheet->currentId(), 4) << messages.join('\n').toStdString();
    Press(QWizard::NextButton);
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 7);
    EXPECT_EQ(Control<QLabel>(1136)->text(), QStringLiteral("Source Latitude Field:"));
    EXPECT_EQ(Control<QLabel>(1138)->text(), QStringLiteral("Destination Northing Field:"));
    Press(QWizard::NextButton);
    EXPECT_EQ(messages.value(0), QStringLiteral("You have to select a database table first."));
    auto* table = Control<QComboBox>(1122);
    // The one table is listed but not yet chosen, hence the refusal above. The Down key picks it
    // as a user would.
    ASSERT_EQ(table->count(), 1);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->currentText(), QStringLiteral("pts"));
    ASSERT_EQ(Control<QComboBox>(1131)->count(), 5);
    // In order: source latitude, source longitude, destination northing, destination easting. The
    // third is wrong on purpose, as lat is already a source field, and the page must refuse it
    // until n is chosen.
    const char* chosen[] = {"lat", "lon", "lat", "e"};
    for (int i = 0; i < 4; ++i)
        Control<QComboBox>(1131 + i)->setCurrentText(QString::fromLatin1(chosen[i]));
    Press(QWizard::NextButton);
    EXPECT_TRUE(messages.value(1).startsWith(QStringLiteral("The destination fields must be two other fields")))
        << messages.value(1).toStdString();
    Control<QComboBox>(1133)->setCurrentText(QStringLiteral("n"));
    Press(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), 9);
    auto* list = Control<QTreeWidget>(1113);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("3.300000"));   // the last read row on top
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("52.300000"));
    Press(QWizard::NextButton);
    Press(QWizard::FinishButton);
    CWzdPage10* page = sheet->ConversionPage();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return page->IsDone(); }, 20000)) << page->StatusText().toStdString();
    // A NULL fails both comparisons, so a row the run missed is not counted. Swapped fields fail
    // too: an easting of about 514000 in n is below 5700000.
    EXPECT_EQ(bvtest::RunProgram(QStringLiteral("sqlite3"), {db, "SELECT count(*) FROM pts WHERE n > 5700000 AND "
                                                             "e > 500000"}).trimmed(),
              QByteArray("3"));
}

TEST_F(BatchWizard, CancelDuringARunStopsItAndClosesWhenTheWorkerHasEnded)
{
    // Enough lines that the run is still going when the buttons are looked at.
    QByteArray lines;
    for (int i = 0; i < 200000; ++i)
        lines += QByteArray::number(i) + ",3." + QByteArray::number(i % 1000) + ",52." + QByteArray::number(i % 997) + "\n";
    sheet->settings.sourceDatum = 4326;
    sheet->settings.destinationDatum = 4326;
    sheet->settings.destinationGrid = 32631;
    sheet->settings.separatorChoice = 1;
    // Columns count from 1 here: the index is column 1, the longitude 2 and the latitude 3. Zero
    // for the altitude means none.
    sheet->settings.xColumn = 2;
    sheet->settings.yColumn = 3;
    sheet->settings.altitudeColumn = 0;
    sheet->settings.sourcePath = Write(QStringLiteral("many.csv"), lines);
    // An existing destination file, so the test can show that an aborted run leaves the earlier
    // contents in place.
    sheet->settings.destinationPath = Write(QStringLiteral("earlier.csv"), "kept\n");
    // Opens directly on the conversion page, so the settings above have to be complete by now.
    sheet->setStartId(10);
    sheet->restart();
    ASSERT_EQ(sheet->currentId(), 10);
    CWzdPage10* page = sheet->ConversionPage();

    Press(QWizard::FinishButton);
    ASSERT_TRUE(page->IsRunning());
    EXPECT_TRUE(Control<QPushButton>(1056)->isEnabled());
    EXPECT_FALSE(sheet->button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(sheet->button(QWizard::FinishButton)->isEnabled());

    // The wizard's own Cancel stops the run; the wizard closes once the worker has ended.
    Press(QWizard::CancelButton);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !sheet->isVisible(); }, 20000));
    EXPECT_FALSE(page->IsRunning());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Conversion aborted. Press 'Finish' to restart."));
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    QFile kept(sheet->settings.destinationPath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept\n"));
    // Stopping on request is not an error, so no message may appear.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST(BatchWizardOpening, BatchButtonOpensTheWizardWithTheWindowsSystems)
{
    QFile::remove(CPositionDeskApp::GetCurrentConfigPath());
    CPositionDeskApp app;
    ASSERT_EQ(app.InitInstance(), 0);
    CPositionDeskDlg dialog(app);
    dialog.OnInitDialog();
    dialog.show();
    SWzdSettings seen;
    QString caption;
    // The hook receives the wizard the button has made. It copies the settings, since the sheet
    // need not outlive the click, and queues a reject that takes effect once the event loop runs,
    // so the wizard closes unattended. Giving the sheet as context drops the call if the sheet is
    // gone first.
    dialog.prepareBatch = [&](CWzdSheet& sheet) {
        seen = sheet.settings;
        caption = sheet.windowTitle();
        QTimer::singleShot(0, &sheet, [&sheet] { sheet.reject(); });
    };
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1115")), Qt::LeftButton);
    // The caption stays empty unless the hook ran, so this also proves that the button opened the
    // wizard.
    EXPECT_EQ(caption, QStringLiteral("Batch Conversion Wizard"));
    EXPECT_EQ(seen.sourceDatum, dialog.DatumId(CPositionDeskDlg::Source));
    EXPECT_EQ(seen.destinationGrid, dialog.GridId(CPositionDeskDlg::Destination));
    dialog.hide();
}
