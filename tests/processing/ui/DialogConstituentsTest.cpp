// The tidal station manager over a copy of geo.db: the list and the shown station, adding with
// names and numbers that would break a statement built from text, the first identifier of an empty
// table, modifying in feet, deleting a station with its constituents, importing and exporting
// constituent files, and the validation messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "AnsweredBoxes.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "processing/ui/DialogConstituents.h"
#include "shell/dialogs/FileChooser.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using Mode = CDialogConstituents::Mode;

// A real CDialogConstituents is driven with mouse and key events over a private copy of the
// factory database, and what it stored is read back through separate connections instead of being
// asked of the dialog. SStationsFixture makes the copy, adds three stations and points cfg at it;
// it is declared before the dialog, which receives the address of that cfg. A modal box holds up
// the click that raised it, so a CAnsweredBoxes has to be alive before such a click. File choosers
// are replaced through the global FileChooserOverride, which the fixture's destructor clears.
struct SStationsFixture {
    QString path;
    CCfg cfg;
    SStationsFixture()
    {
        path = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
        QFile::copy(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")), path);
        // A copied file takes over the permissions of its source, so a read-only factory file
        // would give a copy that refuses the inserts below.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The values are identifier, country, units, name, level in metres and time offset.
        // Stations and constituents are inserted out of order on purpose of the checks: neither
        // the identifiers nor the insertion order match the order the dialog has to show.
        Exec("INSERT INTO tblTidalStations VALUES ( 7, 826, 9002, 'Dover', 1.0, 0.0 );"
             "INSERT INTO tblTidalStations VALUES ( 9, 826, 9001, 'Appledore', 0.5, 1.0 );"
             "INSERT INTO tblTidalStations VALUES ( 4, 276, 9001, 'Bremen', 0.0, 1.0 );"
             "INSERT INTO tblTidalConstituents VALUES ( 7, 'K1', 0.3, 45.0 );"
             "INSERT INTO tblTidalConstituents VALUES ( 7, 'M2', 2.0, 120.0 );");
        cfg.SetDatabasePath(path);
    }
    // The override is global and the tests' lambdas capture locals by reference, so one left in
    // place would reach into a finished test.
    ~SStationsFixture() { FileChooserOverride() = nullptr; }
    // Opens and closes its own connection, so none stays open beside the dialog's. One string may
    // hold several statements.
    void Exec(const char* sql)
    {
        CSQLite db;
        db.Initialize();
        db.Open(path);
        EXPECT_EQ(db.ExecuteA(sql), 0) << sql;
        db.Close();
    }
    // Flattens a result into one text, with bars between fields and semicolons between rows. The
    // query must name its columns a to d; a name it lacks stays empty, so a count of 3 reads
    // "3|||" and a result without rows is an empty text.
    QString Rows(const QString& sql)
    {
        CSQLite db;
        db.Initialize();
        db.Open(path);
        QStringList rows;
        for (int row = db.Query(sql); row == 1; row = db.NextRow()) {
            // Declared inside the loop so that a field the query lacks cannot keep the previous
            // row's value.
            QString a, b, c, d;
            db.GetFieldString("a", a);
            db.GetFieldString("b", b);
            db.GetFieldString("c", c);
            db.GetFieldString("d", d);
            rows << QStringList{a, b, c, d}.join(QLatin1Char('|'));
        }
        db.Close();
        return rows.join(QLatin1Char(';'));
    }
};

// The dialog's controls carry their number as object name. The result is null when no child has
// both that name and the type T, so the type asked for must fit. IDOK and IDCANCEL are named by
// word and are looked up directly.
template <class T> T* Item(QWidget& w, int id)
{
    return w.findChild<T*>(QString::number(id));
}

void Click(QWidget& w, int id)
{
    QTest::mouseClick(Item<QPushButton>(w, id), Qt::LeftButton);
}

// Works through key events, as a user would, so the field's own input handling takes part. An
// empty text just leaves the field cleared, which the validation cases use.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A tree takes clicks on its viewport, and visualItemRect is given in viewport coordinates. The
// row has to be laid out, so the dialog is shown first.
void SelectRow(QTreeWidget* list, int row)
{
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Gives name, amplitude and phase as displayed, such as "M2 2.0000 120.00". A row must have an
// item in its first three columns, since they are read without a null check.
QStringList GridRows(QTableWidget* grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text() + QLatin1Char(' ') +
                    grid->item(r, 2)->text();
    return rows;
}

TEST(TidalStationManager, ListsStationsAndShowsTheSelectedOne)
{
    SStationsFixture f;
    // Station 7 is handed in, yet the checks before the first click expect no station to be shown.
    CDialogConstituents dialog(&f.cfg, 7);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage Tidal Stations"));
    auto* list = Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Ascending country identifier, then name.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Bremen"));
    // Both remaining stations have country 826, so the name decides, although Appledore has the
    // higher identifier.
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Appledore"));
    EXPECT_EQ(list->topLevelItem(2)->text(1), QStringLiteral("Dover"));
    EXPECT_FALSE(list->topLevelItem(2)->icon(0).isNull());
    EXPECT_EQ(Item<QLineEdit>(dialog, CDialogConstituents::IDC_NAME)->text(), QStringLiteral("N/A"));
    EXPECT_EQ(Item<QTableWidget>(dialog, CDialogConstituents::IDC_GRID)->rowCount(), 0);
    EXPECT_FALSE(Item<QComboBox>(dialog, CDialogConstituents::IDC_UNITS)->isEnabled());
    EXPECT_EQ(Item<QComboBox>(dialog, CDialogConstituents::IDC_UNITS)->currentData().toInt(), 9001);

    // Row 2 is Dover. Its level of 1.0 m divided by 0.3048 shows as 3.28 feet.
    SelectRow(list, 2);
    EXPECT_EQ(dialog.CurrentStation(), 7);
    EXPECT_EQ(Item<QLineEdit>(dialog, CDialogConstituents::IDC_NAME)->text(), QStringLiteral("Dover"));
    // The level is kept in metres and shown in the station's feet.
    EXPECT_EQ(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM)->text(), QStringLiteral("3.28"));
    EXPECT_EQ(Item<QLineEdit>(dialog, CDialogConstituents::IDC_TIMEZONE)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(Item<QComboBox>(dialog, CDialogConstituents::IDC_UNITS)->currentData().toInt(), 9002);
    EXPECT_EQ(Item<QComboBox>(dialog, CDialogConstituents::IDC_COUNTRY)->currentData().toInt(), 826);
    // The larger amplitude comes first, so M2 with 2.0 precedes K1 with 0.3, which was inserted
    // before it.
    EXPECT_EQ(GridRows(Item<QTableWidget>(dialog, CDialogConstituents::IDC_GRID)),
              (QStringList{QStringLiteral("M2 2.0000 120.00"), QStringLiteral("K1 0.3000 45.00")}));

    // QPixmap::save does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
    dialog.grab().save(QStringLiteral(BV_SCREENS_DIR "/tidal_stations.png"));
}

TEST(TidalStationManager, AddingStoresQuotesRefusesCommasAndCopiesTheShownConstituents)
{
    SStationsFixture f;
    CDialogConstituents dialog(&f.cfg, 0);
    dialog.show();
    auto* list = Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST);
    SelectRow(list, 2); // Dover, with two constituents
    // Adding starts from the shown station: its constituents and country stay, while the name is
    // emptied and the datum goes back to 0.00. The country is not touched again below, yet 826 is
    // stored.
    Click(dialog, CDialogConstituents::IDC_ADD);
    EXPECT_EQ(dialog.GetMode(), Mode::Adding);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("IDOK"))->text(), QStringLiteral("&Save"));
    // The list is locked during an edit, so the selection cannot move to another station halfway.
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(Item<QPushButton>(dialog, CDialogConstituents::IDC_DELETE)->isEnabled());
    EXPECT_EQ(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM)->text(), QStringLiteral("0.00"));
    // The apostrophe would end the text literal early if the name were pasted into an SQL
    // statement.
    QTest::keyClicks(Item<QLineEdit>(dialog, CDialogConstituents::IDC_NAME), QStringLiteral("St Mary's"));
    auto* units = Item<QComboBox>(dialog, CDialogConstituents::IDC_UNITS);
    units->setCurrentIndex(units->findData(9001));
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test emits it. The unit is picked before the datum is typed, so 1.5 is meant
    // in metres and stored unchanged.
    emit units->activated(units->currentIndex());
    Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM), QStringLiteral("1,5"));
    {
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("datum as a number")));
    }
    // A refused Save keeps the edit open and writes nothing, so correcting the one field below is
    // enough.
    EXPECT_EQ(dialog.GetMode(), Mode::Adding);
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT COUNT(*) AS a FROM tblTidalStations")), QStringLiteral("3|||"));

    Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM), QStringLiteral("1.5"));
    // The new row gets the placeholder XXXX with zeros, and Save stores it like the others.
    Click(dialog, CDialogConstituents::IDC_ADD_ROW);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.GetMode(), Mode::Browsing);
    EXPECT_EQ(dialog.CurrentStation(), 10); // the largest identifier was 9
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT strStation AS a, numCountry AS b, numUnits AS c, dblLevel AS d FROM "
                                    "tblTidalStations WHERE numId = 10")),
              QStringLiteral("St Mary's|826|9001|1.5"));
    // The copied constituents must be stored under the new number 10, not only shown in the grid.
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT strConstituent AS a, dblAmplitude AS b, dblPhase AS c FROM "
                                    "tblTidalConstituents WHERE numStation = 10 ORDER BY dblAmplitude DESC")),
              QStringLiteral("M2|2.0|120.0|;K1|0.3|45.0|;XXXX|0.0|0.0|"));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(1), QStringLiteral("St Mary's"));
    // Current and selected are separate states in Qt, so both are checked.
    EXPECT_TRUE(list->currentItem()->isSelected());
}

TEST(TidalStationManager, FirstStationOfAnEmptyTableGetsOne)
{
    SStationsFixture f;
    // With no station left there is no largest identifier to count up from; the new station must
    // still get 1.
    f.Exec("DELETE FROM tblTidalStations; DELETE FROM tblTidalConstituents;");
    CDialogConstituents dialog(&f.cfg, 0);
    dialog.show();
    Click(dialog, CDialogConstituents::IDC_ADD);
    QTest::keyClicks(Item<QLineEdit>(dialog, CDialogConstituents::IDC_NAME), QStringLiteral("First"));
    {
        // No station was shown when adding began, so there is no country to take over and Save has
        // to ask for one.
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Please select a country for the tidal station.")});
    }
    auto* country = Item<QComboBox>(dialog, CDialogConstituents::IDC_COUNTRY);
    // Only the index is set, without activated: Save takes the country from the combo box itself.
    country->setCurrentIndex(country->findData(276));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentStation(), 1);
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT numId AS a, strStation AS b FROM tblTidalStations")), QStringLiteral("1|First||"));
}

TEST(TidalStationManager, ValidationMessagesComeOneAtATime)
{
    SStationsFixture f;
    CDialogConstituents dialog(&f.cfg, 0);
    dialog.show();
    // The shown station supplies a country, so the country message cannot get in the way of the
    // ones tested here.
    SelectRow(Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST), 0);
    Click(dialog, CDialogConstituents::IDC_ADD);
    struct Case {
        const char* name;
        const char* datum;
        const char* zone;
        const char* message;
    };
    // Each row has exactly one bad field, so exactly one message is due. In "1.5x" the number is
    // followed by a stray letter: the whole field has to be a number, not just its beginning.
    const Case cases[] = {
        {"", "1", "0", "Please enter a name for the tidal station."},
        {"A", "", "0", "Please enter a datum or offset for the tidal station."},
        {"A", "1.5x", "0", "Please enter the datum as a number with a decimal point, for example 1.5."},
        {"A", "1", "one",
         "Please enter the time zone as a number of hours with a decimal point, for example -5.0."},
    };
    for (const Case& c : cases) {
        // The edit stays open from case to case, so the three fields are retyped to get rid of the
        // previous bad value.
        Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_NAME), QString::fromLatin1(c.name));
        Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM), QString::fromLatin1(c.datum));
        Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_TIMEZONE), QString::fromLatin1(c.zone));
        // A new object for each case starts with an empty list, so a second box or a missing one
        // fails the comparison.
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{QString::fromLatin1(c.message)}) << c.name << c.datum << c.zone;
        EXPECT_EQ(dialog.GetMode(), Mode::Adding);
    }
    // Cancel abandons the edit, a second Cancel closes.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    EXPECT_EQ(dialog.GetMode(), Mode::Browsing);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Neither the refused saves nor the abandoned edit left a row behind.
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT COUNT(*) AS a FROM tblTidalStations")), QStringLiteral("3|||"));
}

TEST(TidalStationManager, ModifyKeepsFeetAndDeleteTakesTheConstituents)
{
    SStationsFixture f;
    CDialogConstituents dialog(&f.cfg, 7);
    dialog.show();
    // Modify acts on the caller's station before anything is selected; nothing is shown yet, so the
    // station is selected first as the user would.
    SelectRow(Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST), 2);
    Click(dialog, CDialogConstituents::IDC_MODIFY);
    EXPECT_EQ(dialog.GetMode(), Mode::Modifying);
    // When modifying, the name is locked; datum and time zone remain open to change.
    EXPECT_TRUE(Item<QLineEdit>(dialog, CDialogConstituents::IDC_NAME)->isReadOnly());
    // Typed in the station's feet: 10 x 0.3048 = 3.048 is what the table holds, and dividing again
    // shows 10.00 after saving.
    Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM), QStringLiteral("10"));
    Retype(Item<QLineEdit>(dialog, CDialogConstituents::IDC_TIMEZONE), QStringLiteral("-5"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT numUnits AS a, dblLevel AS b, dblOffset AS c FROM tblTidalStations "
                                    "WHERE numId = 7")),
              QStringLiteral("9002|3.048|-5.0|"));
    EXPECT_EQ(Item<QLineEdit>(dialog, CDialogConstituents::IDC_DATUM)->text(), QStringLiteral("10.00"));

    {
        // Answering No must leave the station and its two constituents in place, which the count
        // below confirms.
        processingtest::CAnsweredBoxes no(QMessageBox::No);
        Click(dialog, CDialogConstituents::IDC_DELETE);
        EXPECT_EQ(no.texts,
                  QStringList{QStringLiteral("Are you sure you want to delete the selected tidal station from the list?")});
    }
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT COUNT(*) AS a FROM tblTidalConstituents WHERE numStation = 7")),
              QStringLiteral("2|||"));
    {
        processingtest::CAnsweredBoxes yes(QMessageBox::Yes);
        Click(dialog, CDialogConstituents::IDC_DELETE);
    }
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT COUNT(*) AS a FROM tblTidalStations WHERE numId = 7")), QStringLiteral("0|||"));
    // Constituents left behind could turn up under a later station, because new identifiers are
    // counted up from the largest one in use and a number can come back.
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT COUNT(*) AS a FROM tblTidalConstituents WHERE numStation = 7")),
              QStringLiteral("0|||"));
    EXPECT_EQ(Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST)->topLevelItemCount(), 2);
}

TEST(TidalStationManager, ImportAndExportConstituentFiles)
{
    SStationsFixture f;
    CDialogConstituents dialog(&f.cfg, 0);
    dialog.show();
    SelectRow(Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST), 0); // Bremen, no constituents
    Click(dialog, CDialogConstituents::IDC_MODIFY);
    const QString folder = bvtest::NewTempFolder();
    const QString input = folder + QStringLiteral("/in.txt");
    {
        // The inner scope closes the file, so its content is on disk before the dialog reads it.
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("M2  0.5   120\n"
                   "#M2 0.5 120\n"
                   "S2 1 2\n"            // 7 characters: skipped
                   "K1\t0.25\t300.456\r\n"
                   "O1 abc 12\n"
                   "Q1 0.1\n"
                   "NAME-LONGER-THAN-EIGHT 1 2\n");
    }
    // The request tells which chooser was asked for: importing must ask to open a file, exporting
    // to save one.
    FileChooserOverride() = [&](SFileRequest& r) {
        EXPECT_FALSE(r.save);
        return QStringList{input};
    };
    {
        processingtest::CAnsweredBoxes boxes;
        Click(dialog, CDialogConstituents::IDC_IMPORT);
        EXPECT_EQ(boxes.texts,
                  QStringList{QStringLiteral("3 constituent(s) read from [%1]; 3 line(s) refused and left out of the "
                                             "grid: line 3 \"S2 1 2\": a line of 8 characters or fewer is no "
                                             "constituent line; line 5 \"O1 abc 12\": the amplitude \"abc\" is no "
                                             "number with a decimal point; line 6 \"Q1 0.1\": a line of 8 characters "
                                             "or fewer is no constituent line.")
                                  .arg(input)});
    }
    auto* grid = Item<QTableWidget>(dialog, CDialogConstituents::IDC_GRID);
    // The grid rounds to four and two decimals, so the phase 300.456 becomes 300.46.
    EXPECT_EQ(GridRows(grid), (QStringList{QStringLiteral("M2 0.5000 120.00"), QStringLiteral("K1 0.2500 300.46"),
                                           QStringLiteral("NAME-LONGER-THAN-EIGHT 1.0000 2.00")}));
    // Remove acts on the row of the current cell, here the long name.
    grid->setCurrentCell(2, 0);
    Click(dialog, CDialogConstituents::IDC_REMOVE_ROW);
    ASSERT_EQ(grid->rowCount(), 2);

    const QString output = folder + QStringLiteral("/out.txt");
    FileChooserOverride() = [&](SFileRequest& r) {
        EXPECT_TRUE(r.save);
        return QStringList{output};
    };
    // The edit is not saved yet and the table holds nothing for Bremen, so the export has to come
    // from the grid.
    Click(dialog, CDialogConstituents::IDC_EXPORT);
    QFile out(output);
    // Opened without text mode, so the CRLF endings arrive as they were written.
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("M2\t0.5000\t120.00\r\nK1\t0.2500\t300.46\r\n"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    // Save takes what the grid shows, so the rounded 300.46 is stored and not the 300.456 of the
    // file.
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT strConstituent AS a, dblAmplitude AS b, dblPhase AS c FROM "
                                    "tblTidalConstituents WHERE numStation = 4 ORDER BY dblAmplitude DESC")),
              QStringLiteral("M2|0.5|120.0|;K1|0.25|300.46|"));
}

// A constituent file read into the grid keeps every constituent (a byte-order mark does not
// become part of the first name) and tells, in a box and the general log, which lines were
// refused and why; a file that cannot be opened is told with its reason. Save refuses a typed
// amplitude or phase that is no number instead of storing 0, and writes nothing.
TEST(TidalStationManager, ImportTellsRefusedLinesAndSaveRefusesNumbersItCannotRead)
{
    SStationsFixture f;
    // Set up before the dialog so that lines logged from its construction onwards are captured.
    bvtest::CLogCapture log;
    CDialogConstituents dialog(&f.cfg, 0);
    dialog.show();
    SelectRow(Item<QTreeWidget>(dialog, CDialogConstituents::IDC_LIST), 0); // Bremen, no constituents
    Click(dialog, CDialogConstituents::IDC_MODIFY);
    const QString folder = bvtest::NewTempFolder();
    const QString input = folder + QStringLiteral("/harmonics.txt");
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first three bytes are the UTF-8 byte-order mark. The escape \xBF ends at M because M
        // is no hexadecimal digit; a name starting with A to F would be drawn into it.
        file.write("\xEF\xBB\xBFM2\t0.4120\t120.5\r\nS2\t0,1500\t150.25\r\nK1\t0.0980m\t300.0\r\nO1\t0.0700\t280.1\r\n");
    }
    QString chosen = input;
    // The lambda captures by reference, so assigning to chosen later redirects the same override
    // to another file.
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{chosen}; };
    const auto generalLines = [&log] {
        QStringList lines;
        for (const auto& l : log.Lines(QStringLiteral("General")))
            lines << l.text;
        return lines;
    };
    auto* grid = Item<QTableWidget>(dialog, CDialogConstituents::IDC_GRID);
    // Both refused amplitudes begin with a readable number: "0,1500" must not be taken as 0, nor
    // "0.0980m" as 0.098.
    const QString refusedText =
        QStringLiteral("2 constituent(s) read from [%1]; 2 line(s) refused and left out of the grid: line 2 \"S2 0,1500 "
                       "150.25\": the amplitude \"0,1500\" is no number with a decimal point; line 3 \"K1 0.0980m "
                       "300.0\": the amplitude \"0.0980m\" is no number with a decimal point.")
            .arg(input);
    {
        processingtest::CAnsweredBoxes boxes(QMessageBox::Ok, QStringLiteral("tidal_constituents_refused"));
        Click(dialog, CDialogConstituents::IDC_IMPORT);
        EXPECT_EQ(boxes.texts, QStringList{refusedText});
    }
    // The refused lines lay between the good ones, so M2 and O1 close up in file order.
    EXPECT_EQ(GridRows(grid), (QStringList{QStringLiteral("M2 0.4120 120.50"), QStringLiteral("O1 0.0700 280.10")}));
    EXPECT_EQ(generalLines(), QStringList{QStringLiteral("[Tides] ") + refusedText});

    chosen = folder + QStringLiteral("/missing.txt");
    const QString missingText =
        QStringLiteral("The constituents could not be read from [%1]: No such file or directory. The grid was left as "
                       "it was.")
            .arg(chosen);
    {
        processingtest::CAnsweredBoxes boxes;
        Click(dialog, CDialogConstituents::IDC_IMPORT);
        EXPECT_EQ(boxes.texts, QStringList{missingText});
    }
    // The capture keeps collecting, so the earlier line is still expected before the new one.
    EXPECT_EQ(generalLines(), (QStringList{QStringLiteral("[Tides] ") + refusedText, QStringLiteral("[Tides] ") + missingText}));
    EXPECT_EQ(grid->rowCount(), 2);

    // A typed decimal comma is refused at Save; nothing is written and the edit goes on.
    grid->item(1, 1)->setText(QStringLiteral("0,412"));
    {
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Please enter the amplitude of O1 (row 2) as a number with a "
                                                          "decimal point, not below 0, for example 0.412.")});
    }
    EXPECT_EQ(dialog.GetMode(), Mode::Modifying);
    // The amplitude is put right first; otherwise its message would come again and the phase would
    // not be reached.
    grid->item(1, 1)->setText(QStringLiteral("0.0700"));
    grid->item(0, 2)->setText(QStringLiteral("120.5 deg"));
    {
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Please enter the phase of M2 (row 1) as a number of degrees "
                                                          "with a decimal point, for example 120.5.")});
    }
    EXPECT_EQ(dialog.GetMode(), Mode::Modifying);
    // M2 was faultless at the first refused Save, so a Save that wrote row by row before checking
    // the rest would have left it here.
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT COUNT(*) AS a FROM tblTidalConstituents WHERE numStation = 4")),
              QStringLiteral("0|||"));
    // Blanks around a number are accepted, unlike the letters after it above.
    grid->item(0, 2)->setText(QStringLiteral(" 120.5 "));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.GetMode(), Mode::Browsing);
    // The values go in as numbers: 0.4120 in the grid reads back as 0.412, and 0.0700 as 0.07.
    EXPECT_EQ(f.Rows(QStringLiteral("SELECT strConstituent AS a, dblAmplitude AS b, dblPhase AS c FROM "
                                    "tblTidalConstituents WHERE numStation = 4 ORDER BY dblAmplitude DESC")),
              QStringLiteral("M2|0.412|120.5|;O1|0.07|280.1|"));
}

} // namespace
