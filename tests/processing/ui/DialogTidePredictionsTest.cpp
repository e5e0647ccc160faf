// The tide predictions window over a copy of geo.db with two small stations: what it shows when
// opened, how the curve follows the datum, the time zone and the date, the tide file it writes,
// a file that cannot be written, names that match no constituent, and the preferences OK keeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "echogram/ui/MFCGraph.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "processing/TidePredictor.h"
#include "processing/ui/DialogTidePredictions.h"
#include "shell/dialogs/FileChooser.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Runs the dialog through its own widgets and compares the curve, the fields and the saved file
// with levels worked out beside it. Tests that need stations build an STideFixture first, change
// its database if they must, and only then construct the dialog on its CCfg. Expected levels come
// from Dover, which uses the predictor itself, or from HandSum, which adds up the cosines one by
// one. The profile section, FileChooserOverride, the static stationManager and TZ belong to the
// whole process, so they are reset or put back and do not reach the next test.
constexpr double kTideUiRad = 3.14159265358979323846 / 180.0;

// Country 826 with a station in feet (M2, K1 and a lower-case "m2" row that matches nothing) and a
// station in metres; country 276 with a station whose only row is "m2".
struct STideFixture {
    // The writable copy; tests open it again through CSQLite to change rows behind the dialog.
    QString path;
    // The dialogs are given a pointer to it, so a test declares the fixture before its dialog and
    // the dialog is destroyed first.
    CCfg cfg;
    // Order matters: the copy is made writable before the inserts, the connection is closed before
    // a dialog opens the same file, and the preferences are set before a dialog reads them.
    STideFixture()
    {
        path = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
        QFile::copy(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")), path);
        // QFile::copy carries the source's permissions over, so a read-only factory file would
        // give a copy that refuses the inserts below.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        CSQLite db;
        db.Initialize();
        db.Open(path);
        // A station row holds id, country, unit code, name, datum and time zone in hours; a
        // constituent row holds station, name, amplitude and phase in degrees. The datum is in
        // metres whatever the unit, but amplitudes are in the station's unit: 501 has 2.0 ft of M2
        // over 1.0 m of datum. The doubled quote is SQL for a single one.
        db.ExecuteA("INSERT INTO tblTidalStations VALUES ( 501, 826, 9002, 'Dover''s Pier', 1.0, 0.0 );"
                    "INSERT INTO tblTidalStations VALUES ( 502, 826, 9001, 'Appledore', 0.5, 1.0 );"
                    "INSERT INTO tblTidalStations VALUES ( 503, 276, 9001, 'Bremen', 0.0, 0.0 );"
                    "INSERT INTO tblTidalConstituents VALUES ( 501, 'M2', 2.0, 120.0 );"
                    "INSERT INTO tblTidalConstituents VALUES ( 501, 'K1', 0.3, 45.0 );"
                    "INSERT INTO tblTidalConstituents VALUES ( 501, 'm2', 9.0, 0.0 );"
                    "INSERT INTO tblTidalConstituents VALUES ( 502, 'S2', 1.0, 10.0 );"
                    "INSERT INTO tblTidalConstituents VALUES ( 503, 'm2', 1.0, 0.0 );");
        db.Close();
        cfg.SetDatabasePath(path);
        // Clears what an earlier test or run kept, the preferred country included, so the window
        // starts from its defaults except for the station written next.
        bvplatform::CProfile::DeleteSection(QString::fromLatin1(CDialogTidePredictions::kSection));
        bvplatform::CProfile::WriteInt(QString::fromLatin1(CDialogTidePredictions::kSection),
                                       QStringLiteral("PreferredStation"), 501);
    }
    // The overrides are lambdas holding references to a test's locals, so none may stay installed
    // once the test has returned.
    ~STideFixture() { FileChooserOverride() = nullptr; }
};

// Station 501's level in metres, worked out with the engine alone: its amplitudes are in
// international feet.
double Dover(int64_t t, double hours, double datumMetres)
{
    // LoadTables has to come before FindByName, whose pointers are used unchecked. The rows store
    // degrees while the engine takes radians, hence the factor. The datum is added after the
    // change to metres because it is in metres already.
    CTideConstituents list;
    list.LoadTables();
    list.FindByName("M2")->amplitude = 2.0;
    list.FindByName("M2")->phase = 120.0 * kTideUiRad;
    list.FindByName("K1")->amplitude = 0.3;
    list.FindByName("K1")->phase = 45.0 * kTideUiRad;
    CTidePredictor p;
    return p.GetLevel(&list, t, hours) * 0.3048 + datumMetres;
}

// One constituent row as the database stores it, before any conversion, so the expected sums start
// from the same numbers as the dialog.
struct SHandConstituent {
    const char* name;
    double amplitude; // in the station's unit
    double phase;     // degrees
};

// The sum of a station's constituents at t, each f H cos(speed dt + (V0+u) - g) with the node
// factor and the equilibrium argument of the UTC year and dt from that year's start.
double HandSum(const std::vector<SHandConstituent>& rows, int64_t t, double hours)
{
    // The year is that of t itself, not of t moved by the hours. At 1 January 00:00 UTC with -5 h,
    // dt is therefore -18000 s and the factors are still those of the new year. The hours are cut
    // to whole seconds: 2.5 h gives 9000 s.
    CTidePredictor p;
    CTideConstituents table;
    table.LoadTables();
    const int year = CTidePredictor::GetYear(t);
    const double dt = static_cast<double>(t + static_cast<int64_t>(hours * 3600.0) - CTidePredictor::GetYearStart(year));
    double sum = 0.0;
    for (const SHandConstituent& row : rows) {
        CTideConstituent* c = table.FindByName(row.name);
        const double f = p.GetNodeFactor(c, year);
        const double v = p.GetEquilibriumArgument(c, year);
        // speed times dt is already in radians; only the equilibrium argument and the phase are in
        // degrees, so the factor covers just their difference.
        sum += f * row.amplitude * std::cos(c->speed * dt + (v - row.phase) * kTideUiRad);
    }
    return sum;
}

// The dialog's widgets carry their control id in decimal as object name. An id with no widget of
// type T gives a null pointer, so the type asked for must fit the control.
template <class T> T* Child(QWidget& w, int id)
{
    return w.findChild<T*>(QString::number(id));
}

// Goes through key events instead of setText, so the field reacts as it does to a user: QLineEdit
// sends textEdited for typing but not for setText. With an empty text the Delete alone leaves the
// field empty.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

TEST(TidePredictionsWindow, OpensOnThePreferredStationAndDrawsItsDay)
{
    STideFixture f;
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tide Predictions"));
    auto* country = Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY);
    auto* station = Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION);
    // Only countries with stations, in name order; the preferred country 1172 is not there.
    ASSERT_EQ(country->count(), 2);
    // The preferred station 501 lies in country 826, yet the window opens on the first country:
    // the country is not derived from the station.
    EXPECT_EQ(country->itemData(0).toInt(), 276);
    EXPECT_EQ(country->currentIndex(), 0);
    EXPECT_FALSE(country->itemIcon(0).isNull());
    // Choosing the other country lists its stations by name and picks the preferred one.
    country->setCurrentIndex(1);
    ASSERT_EQ(station->count(), 2);
    EXPECT_EQ(station->itemText(0), QStringLiteral("Appledore"));
    EXPECT_EQ(station->itemText(1), QStringLiteral("Dover's Pier"));
    EXPECT_EQ(dialog.SelectedStation(), 501);
    // dblLevel 1.0 m shown in international feet; the curve adds 3.281 ft = 1.0000488 m.
    EXPECT_EQ(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_DATUM)->text(), QStringLiteral("3.281"));
    EXPECT_EQ(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_TIME_ZONE)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(Child<QLabel>(dialog, CDialogTidePredictions::IDC_UNIT)->text(), QStringLiteral("ft"));
    EXPECT_TRUE(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_STATIONS)->isEnabled());

    CMFCGraph* graph = dialog.Graph();
    EXPECT_EQ(graph->title, QStringLiteral("Water Levels"));
    EXPECT_EQ(graph->xAxisTitle, QStringLiteral("Time (UTC)"));
    EXPECT_EQ(graph->yAxisTitle, QStringLiteral("Level (m)"));
    // A day in half hours with both midnights is 24 * 2 + 1 = 49 points. The size is asserted, not
    // just expected, because the loop below indexes up to 48.
    ASSERT_EQ(graph->Series1().size(), 49u);
    ASSERT_EQ(graph->Series3().size(), 49u);
    const int64_t midnight = dialog.DayStart();
    double least = 1e9, greatest = -1e9;
    for (int i = 0; i <= 48; ++i) {
        // The datum is taken from the rounded text in the field, not from the 1.0 m in the
        // database. The 0.0000488 m between them is far above the tolerance of 1e-12.
        const double expected = Dover(midnight + 1800 * i, 0.0, 3.281 * 0.3048);
        EXPECT_DOUBLE_EQ(graph->Series1()[i].x, i / 2.0);
        EXPECT_NEAR(graph->Series1()[i].y, expected, 1e-12);
        // The third series is the zero line and has a point at the same 49 steps.
        EXPECT_EQ(graph->Series3()[i].y, 0.0);
        least = std::min(least, expected);
        greatest = std::max(greatest, expected);
    }
    EXPECT_EQ(graph->Extent().xMin, 0.0);
    EXPECT_EQ(graph->Extent().xMax, 24.0);
    // The level axis is widened outwards to whole metres, so a day running from -0.4 to 1.7 would
    // get -1 to 2.
    EXPECT_EQ(graph->Extent().yMin, std::floor(least));
    EXPECT_EQ(graph->Extent().yMax, std::ceil(greatest));

    // The picture is only kept for looking at; no check depends on it.
    QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
    dialog.grab().save(QStringLiteral(BV_SCREENS_DIR "/tide_predictions.png"));
}

TEST(TidePredictionsWindow, DatumTimeZoneAndDateRedrawTheCurve)
{
    STideFixture f;
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->setCurrentIndex(1);
    auto* date = Child<QDateEdit>(dialog, CDialogTidePredictions::IDC_DATE);
    // A fixed date keeps the expected levels independent of the day the test runs.
    date->setDate(QDate(2026, 3, 10));
    const int64_t midnight = dialog.DayStart();
    // Taken once and read after every edit below: a redraw refills this same graph object.
    CMFCGraph* graph = dialog.Graph();
    EXPECT_NEAR(graph->Series1()[0].y, Dover(midnight, 0.0, 3.281 * 0.3048), 1e-12);

    // What is typed, beside the datum in metres and the hours it must come to. The datum is typed
    // in the station's feet, so "10" is 3.048 m.
    struct Case {
        const char* datum;
        const char* zone;
        double datumMetres;
        double hours;
    };
    // The last two rows hold input that is not a clean number: an empty datum and a zone of "abc"
    // count as 0, and "1.5x" counts as 1.5 ft, which is 0.4572 m.
    const Case cases[] = {
        {"0", "0.0", 0.0, 0.0},    {"10", "0", 3.048, 0.0}, {"10", "-5.00", 3.048, -5.0},
        {"", "abc", 0.0, 0.0},     {"1.5x", "2.5", 1.5 * 0.3048, 2.5},
    };
    for (const Case& c : cases) {
        TypeInto(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_DATUM), QString::fromLatin1(c.datum));
        TypeInto(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_TIME_ZONE), QString::fromLatin1(c.zone));
        ASSERT_EQ(graph->Series1().size(), 49u);
        // The first midnight, 03:30 and the closing midnight stand for the whole curve.
        for (int i : {0, 7, 48})
            EXPECT_NEAR(graph->Series1()[i].y, Dover(midnight + 1800 * i, c.hours, c.datumMetres), 1e-12)
                << c.datum << " " << c.zone << " " << i;
    }
    // -5 h evaluates the sum 18 000 s earlier.
    TypeInto(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_TIME_ZONE), QStringLiteral("-5.00"));
    // Point 20 is 10:00, so with -5 h it must equal the sum at 05:00 without a shift: 36000 -
    // 18000 = 18000 s after midnight. The datum is still the "1.5x" left by the last case above.
    EXPECT_NEAR(graph->Series1()[20].y, Dover(midnight + 1800 * 20 - 18000, 0.0, 1.5 * 0.3048), 1e-12);
    TypeInto(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_TIME_ZONE), QStringLiteral("2.5"));

    date->setDate(QDate(2026, 3, 11));
    // Holds as long as the local zone does not change its clocks on 10 March 2026, since DayStart
    // is local midnight; a day with a change would last 23 or 25 hours.
    EXPECT_EQ(dialog.DayStart(), midnight + 86400);
    EXPECT_NEAR(graph->Series1()[0].y, Dover(midnight + 86400, 2.5, 1.5 * 0.3048), 1e-12);
}

TEST(TidePredictionsWindow, MidnightHasTheDaylightSavingTimeOfTheChosenDate)
{
    STideFixture f;
    const char* kept = std::getenv("TZ");
    // Copied because setenv may overwrite or move the text getenv pointed to. After this, kept is
    // only tested for null, to tell an unset TZ from an empty one.
    const std::string keptZone = kept ? kept : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read the changed TZ; it is called again after the old value is back.
    tzset();
    {
        // The inner block ends the dialog while Berlin time still applies. The checks are EXPECT
        // and not ASSERT, because an ASSERT would leave the function before TZ is restored and
        // shift the tests that follow.
        CDialogTidePredictions dialog(&f.cfg);
        auto* date = Child<QDateEdit>(dialog, CDialogTidePredictions::IDC_DATE);
        date->setDate(QDate(2026, 1, 15));
        EXPECT_EQ(dialog.DayStart(), 1768431600); // 2026-01-14 23:00 UTC
        date->setDate(QDate(2026, 7, 1));
        EXPECT_EQ(dialog.DayStart(), 1782856800); // 2026-06-30 22:00 UTC
    }
    if (kept)
        setenv("TZ", keptZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TidePredictionsWindow, SaveWritesTheDayEveryQuarterHour)
{
    STideFixture f;
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->setCurrentIndex(1);
    Child<QDateEdit>(dialog, CDialogTidePredictions::IDC_DATE)->setDate(QDate(2026, 5, 2));
    const QString file = bvtest::NewTempFolder() + QStringLiteral("/day.tid");
    SFileRequest asked;
    // Stands in for the file dialog: it keeps the request for the checks below and answers with a
    // path at once, so nothing waits for a user.
    FileChooserOverride() = [&](SFileRequest& r) {
        asked = r;
        return QStringList{file};
    };
    QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_SAVE), Qt::LeftButton);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.defaultExtension, QStringLiteral("tid"));
    EXPECT_EQ(asked.filter, QStringLiteral("Tide Files (*.tid)|*.tid|"));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    // Quarter hours with both midnights make 24 * 4 + 1 = 97 lines; the split adds an empty piece
    // after the last line feed.
    ASSERT_EQ(lines.size(), 98); // 97 lines ended by CR LF
    const int64_t midnight = dialog.DayStart();
    for (int k : {0, 1, 50, 96}) {
        // Each line is the time in seconds since 1970 and the level in metres, both with three
        // decimals. The carriage return stays on the line because the split is at the line feed
        // only; k = 96 is the closing midnight, 86400 s on.
        const QByteArray expected =
            QString::asprintf("%.3f %.3fm\r", double(midnight + 900 * k), Dover(midnight + 900 * k, 0.0, 3.281 * 0.3048))
                .toLatin1();
        EXPECT_EQ(lines[k], expected) << k;
    }
    EXPECT_TRUE(lines[97].isEmpty());

    // A file that cannot be written says so.
    const QString blocked = bvtest::NewTempFolder() + QStringLiteral("/missing/folder/day.tid");
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{blocked}; };
    QStringList messages;
    QTimer closer;
    closer.setInterval(10);
    // The message box is modal and holds up the mouseClick call that raised it, but its own event
    // loop still runs timers. This one notes the text and presses the first button, so it must be
    // started before the click or the test would hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.append(box->text());
            box->buttons().value(0)->click();
        }
    });
    closer.start();
    QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_SAVE), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(blocked));
    // Cancelled: nothing is written.
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{}; };
    // The first save left this file behind; it has to go so that finding it afterwards would prove
    // a write.
    QFile::remove(file);
    QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_SAVE), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(TidePredictionsWindow, NamesThatMatchNoConstituentGiveAnEmptyCurveAndTheDatum)
{
    STideFixture f;
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    // Bremen (the first country) has only a row named "m2".
    EXPECT_EQ(dialog.SelectedStation(), 503);
    EXPECT_TRUE(dialog.Graph()->Series1().empty());
    // False tells that no row was matched: constituent names are compared with their case, and
    // "m2" is not "M2".
    EXPECT_FALSE(dialog.LoadStationConstituents(503));
    TypeInto(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_DATUM), QStringLiteral("0.75"));
    const QString file = bvtest::NewTempFolder() + QStringLiteral("/flat.tid");
    // Saving still works without any constituent. The sum is then zero and each of the 97 levels
    // is the datum typed above, 0.75 m; had the "m2" row counted, its amplitude of 1.0 would move
    // them.
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{file}; };
    QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_SAVE), Qt::LeftButton);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    ASSERT_EQ(lines.size(), 98);
    for (int k = 0; k < 97; ++k)
        EXPECT_TRUE(lines[k].endsWith(" 0.750m\r")) << lines[k].constData();
}

// A row stored by an older version with the byte-order mark of its file kept in the name
// ("ï»¿S2", the mark's bytes read as Latin-1) is S2 to the predictions.
TEST(TidePredictionsWindow, ANameStoredWithAByteOrderMarkIsItsConstituent)
{
    STideFixture f;
    {
        CSQLite db;
        db.Initialize();
        ASSERT_EQ(db.Open(f.path), 0);
        // These are the UTF-8 bytes of the three Latin-1 characters. The last escape ends at the S
        // because S is no hexadecimal digit; a name starting with A to F would be swallowed by it
        // and need a split literal.
        ASSERT_EQ(db.ExecuteA("UPDATE tblTidalConstituents SET strConstituent = '\xC3\xAF\xC2\xBB\xC2\xBFS2' "
                              "WHERE numStation = 502;"),
                  0);
        db.Close();
    }
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    auto* country = Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY);
    auto* station = Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION);
    country->setCurrentIndex(1);
    // Index 0 is Appledore, as stations are sorted by name; without this the preferred station 501
    // would stay chosen.
    station->setCurrentIndex(0);
    ASSERT_EQ(dialog.SelectedStation(), 502);
    EXPECT_TRUE(dialog.LoadStationConstituents(502));
    // Appledore: S2 1.0 m at 10 degrees, datum 0.5 m, time zone 1 h.
    CTideConstituents list;
    list.LoadTables();
    list.FindByName("S2")->amplitude = 1.0;
    list.FindByName("S2")->phase = 10.0 * kTideUiRad;
    CTidePredictor predictor;
    CMFCGraph* graph = dialog.Graph();
    ASSERT_EQ(graph->Series1().size(), 49u);
    const int64_t midnight = dialog.DayStart();
    for (int i = 0; i <= 48; ++i) {
        EXPECT_DOUBLE_EQ(graph->Series1()[i].x, i / 2.0);
        // The station's unit is the metre, so the engine's sum needs no factor before the datum.
        EXPECT_NEAR(graph->Series1()[i].y, predictor.GetLevel(&list, midnight + 1800 * i, 1.0) + 0.5, 1e-12) << i;
    }
}

// The constituents are in the station's unit: their sum is turned into metres before the datum
// in metres is added, alike in the curve, in LevelAt and in every line of the tide file. A station
// in metres gives, to the last bit, what it always gave.
TEST(TidePredictionsWindow, StationsInFeetArePredictedInMetres)
{
    STideFixture f;
    {
        CSQLite db;
        db.Initialize();
        ASSERT_EQ(db.Open(f.path), 0);
        // 2 US survey feet of datum; time zone -5 h.
        ASSERT_EQ(db.ExecuteA("INSERT INTO tblTidalStations VALUES ( 504, 826, 9003, 'Sandy Hook', 0.6096012192024384, -5.0 );"
                              "INSERT INTO tblTidalConstituents VALUES ( 504, 'M2', 2.25, 210.5 );"
                              "INSERT INTO tblTidalConstituents VALUES ( 504, 'O1', 0.4, 30.0 );"
                              "INSERT INTO tblTidalConstituents VALUES ( 504, 'S2', 0.5, 240.0 );"),
                  0);
        db.Close();
    }
    // The datum is written as the shown text times the unit, since the dialog computes from the
    // field. For 501 that is 3.281 * 0.3048 = 1.0000488 m, not the stored 1.0.
    const struct {
        std::int32_t station;
        const char* datumShown;
        const char* unitShown;
        double metresPerUnit;
        double datumMetres;
        double hours;
        std::vector<SHandConstituent> rows;
    } cases[] = {
        {501, "3.281", "ft", 0.3048, 3.281 * 0.3048, 0.0, {{"M2", 2.0, 120.0}, {"K1", 0.3, 45.0}}},
        {504, "2.000", "ftUS", 1200.0 / 3937.0, 2.0 * 1200.0 / 3937.0, -5.0,
         {{"M2", 2.25, 210.5}, {"O1", 0.4, 30.0}, {"S2", 0.5, 240.0}}},
        {502, "0.500", "m", 1.0, 0.5, 1.0, {{"S2", 1.0, 10.0}}},
    };
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->setCurrentIndex(1);
    Child<QDateEdit>(dialog, CDialogTidePredictions::IDC_DATE)->setDate(QDate(2026, 6, 15));
    auto* station = Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        // Looked up by station id because the position in the list follows the names.
        station->setCurrentIndex(station->findData(c.station));
        ASSERT_EQ(dialog.SelectedStation(), c.station);
        EXPECT_EQ(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_DATUM)->text(), QString::fromLatin1(c.datumShown));
        EXPECT_EQ(Child<QLabel>(dialog, CDialogTidePredictions::IDC_UNIT)->text(), QString::fromLatin1(c.unitShown));
        EXPECT_EQ(dialog.Graph()->yAxisTitle, QStringLiteral("Level (m)"));
        const int64_t midnight = dialog.DayStart();
        // The factor applies to the sum alone. Multiplying the datum as well would put station 501
        // near 0.30 m instead of 1.00 m.
        auto metres = [&](int64_t t) { return HandSum(c.rows, t, c.hours) * c.metresPerUnit + c.datumMetres; };

        // The curve, every half hour.
        const auto& curve = dialog.Graph()->Series1();
        ASSERT_EQ(curve.size(), 49u);
        for (int i = 0; i <= 48; ++i) {
            EXPECT_DOUBLE_EQ(curve[i].x, i / 2.0);
            // The tolerance is tight enough to tell the two feet apart: on a level of 2 ft they
            // differ by about 1.2e-6 m, over a thousand times 1e-9.
            EXPECT_NEAR(curve[i].y, metres(midnight + 1800 * i), 1e-9) << i;
        }
        // LevelAt is not bound to the grid or to the chosen day: the second time lies 17 s past a
        // whole hour, and the third falls 40 days later.
        for (int64_t t : {midnight, midnight + 3 * 3600 + 17, midnight + 86400 * 40 + 1234})
            EXPECT_NEAR(dialog.LevelAt(t), metres(t), 1e-9) << t;

        // The tide file, every quarter of an hour.
        const QString file = bvtest::NewTempFolder() + QStringLiteral("/day.tid");
        FileChooserOverride() = [&](SFileRequest&) { return QStringList{file}; };
        QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_SAVE), Qt::LeftButton);
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = in.readAll().split('\n');
        ASSERT_EQ(lines.size(), 98);
        EXPECT_TRUE(lines[97].isEmpty());
        for (int k = 0; k <= 96; ++k) {
            const int64_t t = midnight + 900 * k;
            const QList<QByteArray> fields = lines[k].split(' ');
            ASSERT_EQ(fields.size(), 2) << lines[k].constData();
            EXPECT_EQ(fields[0], QString::asprintf("%.3f", double(t)).toLatin1()) << k;
            ASSERT_TRUE(fields[1].endsWith("m\r")) << lines[k].constData();
            // The last two characters, the unit letter and the carriage return, are cut off before
            // the number is read. Three decimals round by at most 0.0005 m, and 1e-9 is left for
            // the arithmetic.
            EXPECT_NEAR(fields[1].chopped(2).toDouble(), metres(t), 0.0005 + 1e-9) << k;
        }
        // Here the comparison is exact, so the engine's own sum is used; HandSum adds in its own
        // way and may differ in the last bits.
        if (c.metresPerUnit == 1.0) {
            // Unchanged for a station in metres: the engine's sum plus the datum, bit for bit and
            // byte for byte.
            CTideConstituents list;
            list.LoadTables();
            for (const SHandConstituent& row : c.rows) {
                list.FindByName(row.name)->amplitude = row.amplitude;
                list.FindByName(row.name)->phase = row.phase * kTideUiRad;
            }
            CTidePredictor p;
            for (int i = 0; i <= 48; ++i)
                EXPECT_EQ(curve[i].y, p.GetLevel(&list, midnight + 1800 * i, c.hours) + c.datumMetres) << i;
            for (int k = 0; k <= 96; ++k) {
                const int64_t t = midnight + 900 * k;
                EXPECT_EQ(lines[k], QString::asprintf("%.3f %.3fm\r", double(t), p.GetLevel(&list, t, c.hours) + c.datumMetres)
                                        .toLatin1())
                    << k;
            }
        }
    }
}

// A station whose unit is no length (a degree picked in the station manager) has no level in
// metres: it is told in the log, no curve is drawn, and no tide file of NaN levels is written.
TEST(TidePredictionsWindow, AStationWhoseUnitIsNoLengthIsNotPredicted)
{
    STideFixture f;
    {
        CSQLite db;
        db.Initialize();
        ASSERT_EQ(db.Open(f.path), 0);
        ASSERT_EQ(db.ExecuteA("INSERT INTO tblTidalStations VALUES ( 505, 826, 9102, 'Angle Bay', 0.0, 0.0 );"
                              "INSERT INTO tblTidalConstituents VALUES ( 505, 'M2', 1.0, 0.0 );"),
                  0);
        db.Close();
    }
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->setCurrentIndex(1);
    auto* station = Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION);
    // Starts only now, so the log holds nothing from opening the window or from the stations
    // chosen on the way.
    bvtest::CLogCapture log;
    station->setCurrentIndex(station->findData(505));
    ASSERT_EQ(dialog.SelectedStation(), 505);
    EXPECT_TRUE(dialog.Graph()->Series1().empty());
    const QString told =
        QStringLiteral("[Tides] The unit (code 9102) of tidal station 505 is no length: its levels cannot be predicted.");
    EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{told});

    const QString file = bvtest::NewTempFolder() + QStringLiteral("/day.tid");
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{file}; };
    QStringList messages;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.append(box->text());
            box->buttons().value(0)->click();
        }
    });
    closer.start();
    QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_SAVE), Qt::LeftButton);
    const QString refused =
        QStringLiteral("The unit (code 9102) of the tidal station is no length: the tide file %1 was not written.").arg(file);
    EXPECT_EQ(messages, QStringList{refused});
    // Choosing the station logs the reason once, and saving logs it again before the refusal. The
    // refusal has the "[Tides] " prefix in the log but not in the box.
    EXPECT_EQ(log.Texts(LOG_ERROR), (QStringList{told, told, QStringLiteral("[Tides] ") + refused}));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A station whose unit and datum were changed in the station manager is shown and predicted as
// the manager left it once it ends with OK.
TEST(TidePredictionsWindow, AStationChangedInTheManagerIsPredictedAsItIsNow)
{
    STideFixture f;
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->setCurrentIndex(1);
    ASSERT_EQ(dialog.SelectedStation(), 501);
    ASSERT_EQ(Child<QLabel>(dialog, CDialogTidePredictions::IDC_UNIT)->text(), QStringLiteral("ft"));
    // Takes the place of the station manager, and a result of 1 counts as its OK. It changes the
    // row through its own connection while the window is open, so the new values can only show if
    // the window reads the station again.
    CDialogTidePredictions::stationManager = [&](QWidget*, std::int32_t station) {
        CSQLite db;
        db.Initialize();
        db.Open(f.path);
        EXPECT_EQ(db.ExecuteA("UPDATE tblTidalStations SET numUnits = 9001, dblLevel = 0.25 WHERE numId = 501;"), 0);
        db.Close();
        // A station id other than the selected one ends as if cancelled, which would leave the old
        // unit and datum and fail the checks below.
        return station == 501 ? 1 : 0;
    };
    QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_STATIONS), Qt::LeftButton);
    // The hook is static and its lambda refers to this test's locals, so it is cleared as soon as
    // the click has returned.
    CDialogTidePredictions::stationManager = nullptr;
    EXPECT_EQ(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_DATUM)->text(), QStringLiteral("0.250"));
    EXPECT_EQ(Child<QLabel>(dialog, CDialogTidePredictions::IDC_UNIT)->text(), QStringLiteral("m"));
    // The stored amplitudes are unchanged but now count as metres: M2 is 2.0 m where it was 2.0
    // ft, or 0.6096 m. No factor is therefore applied below.
    const std::vector<SHandConstituent> rows = {{"M2", 2.0, 120.0}, {"K1", 0.3, 45.0}};
    const int64_t midnight = dialog.DayStart();
    const auto& curve = dialog.Graph()->Series1();
    ASSERT_EQ(curve.size(), 49u);
    for (int i = 0; i <= 48; ++i)
        EXPECT_NEAR(curve[i].y, HandSum(rows, midnight + 1800 * i, 0.0) + 0.25, 1e-9) << i;
}

TEST(TidePredictionsWindow, OkKeepsTheChoiceAndTheStationManagerRedraws)
{
    STideFixture f;
    const QString section = QString::fromLatin1(CDialogTidePredictions::kSection);
    {
        CDialogTidePredictions dialog(&f.cfg);
        dialog.show();
        Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->setCurrentIndex(1);
        Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION)->setCurrentIndex(0);
        EXPECT_EQ(dialog.SelectedStation(), 502);
        EXPECT_EQ(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_TIME_ZONE)->text(), QStringLiteral("1.00"));
        EXPECT_EQ(Child<QLineEdit>(dialog, CDialogTidePredictions::IDC_DATUM)->text(), QStringLiteral("0.500"));

        int opened = 0;
        CDialogTidePredictions::stationManager = [&](QWidget*, std::int32_t station) {
            EXPECT_EQ(station, 502);
            ++opened;
            // Empties the graph while the manager is open, so the 49 points checked afterwards
            // must come from a new drawing and not from the old one.
            dialog.Graph()->RemoveAll();
            return 1;
        };
        QTest::mouseClick(Child<QPushButton>(dialog, CDialogTidePredictions::IDC_STATIONS), Qt::LeftButton);
        CDialogTidePredictions::stationManager = nullptr;
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(dialog.Graph()->Series1().size(), 49u) << "the curve is drawn again after OK";

        // The OK button is found by the name "IDOK", not by a decimal id, so Child does not serve
        // here.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The fixture wrote no preferred country, and the default of 0 shows that 826 was stored by
    // OK.
    EXPECT_EQ(bvplatform::CProfile::GetInt(section, QStringLiteral("PreferredCountry"), 0), 826);
    EXPECT_EQ(bvplatform::CProfile::GetInt(section, QStringLiteral("PreferredStation"), 0), 502);
    // Closed otherwise, nothing is written.
    {
        CDialogTidePredictions dialog(&f.cfg);
        dialog.show();
        // The country is not set here: the one kept by OK above is 826, so the window opens on it.
        // Index 1 is station 501, a choice that differs from the stored 502 and would show if it
        // were written.
        Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION)->setCurrentIndex(1);
        dialog.reject();
    }
    EXPECT_EQ(bvplatform::CProfile::GetInt(section, QStringLiteral("PreferredStation"), 0), 502);
}

} // namespace

namespace {

// A database without stations: the station manager is reachable to add the first one, and the
// boxes are filled when it ends with OK.
// A database that cannot be opened is told in the log and in a box over the window, with the file
// and the reason; a missing one is not created empty.
TEST(TidePredictionsWindow, ADatabaseThatCannotBeOpenedIsTold)
{
    const QString folder = bvtest::NewTempFolder();
    // Both paths lie in one fresh folder: the first names a file that is not there, the second is
    // the folder itself.
    const struct {
        const char* name;
        QString path;
        QString reason;
    } cases[] = {
        {"missing", folder + QStringLiteral("/geo.db"), QStringLiteral("the file does not exist")},
        {"a folder", folder, QStringLiteral("it is no file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCfg cfg;
        cfg.SetDatabasePath(c.path);
        // Both texts go in with one arg call, so a percent sign in the path is not taken for a
        // place marker.
        const QString told = QStringLiteral("The geodesy database [%1] cannot be opened: %2. No tidal stations can be listed.")
                                 .arg(c.path, c.reason);
        // Made anew for each case and before the dialog, so that exactly one error is counted per
        // case and those raised during construction are caught.
        bvtest::CLogCapture log;
        QStringList messages;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.append(box->text());
                box->buttons().value(0)->click();
            }
        });
        // Runs before the dialog exists, so the box is answered whenever it comes up; PumpUntil
        // then runs the event loop until a text has been noted, for 5 s at most.
        closer.start();
        CDialogTidePredictions dialog(&cfg);
        dialog.show();
        ASSERT_TRUE(bvtest::PumpUntil([&] { return !messages.isEmpty(); }, 5000));
        EXPECT_EQ(messages, QStringList{told});
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{QStringLiteral("[Tides] ") + told});
        EXPECT_EQ(Child<QComboBox>(dialog, CDialogTidePredictions::IDC_STATION)->count(), 0);
        // SQLite creates a missing file when told to open it for writing with creation allowed,
        // and that empty database would look like one without stations.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/geo.db")));
    }
}

TEST(TidePredictionsWindow, WithoutStationsTheManagerAddsTheFirst)
{
    STideFixture f;
    {
        CSQLite db;
        db.Initialize();
        db.Open(f.path);
        // The constituents go too, so the rows added later under station 1 are the only ones in
        // the table.
        db.ExecuteA("DELETE FROM tblTidalStations; DELETE FROM tblTidalConstituents;");
        db.Close();
    }
    CDialogTidePredictions dialog(&f.cfg);
    dialog.show();
    EXPECT_EQ(Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->count(), 0);
    EXPECT_TRUE(dialog.Graph()->Series1().empty());
    auto* button = Child<QPushButton>(dialog, CDialogTidePredictions::IDC_STATIONS);
    ASSERT_TRUE(button->isEnabled());
    CDialogTidePredictions::stationManager = [&](QWidget*, std::int32_t station) {
        // With no station to select, the manager is opened with 0, and the button must stay
        // enabled for that.
        EXPECT_EQ(station, 0);
        CSQLite db;
        db.Initialize();
        db.Open(f.path);
        db.ExecuteA("INSERT INTO tblTidalStations VALUES ( 1, 826, 9001, 'First', 0.0, 0.0 );"
                    "INSERT INTO tblTidalConstituents VALUES ( 1, 'M2', 1.0, 0.0 );");
        db.Close();
        return 1;
    };
    QTest::mouseClick(button, Qt::LeftButton);
    CDialogTidePredictions::stationManager = nullptr;
    EXPECT_EQ(Child<QComboBox>(dialog, CDialogTidePredictions::IDC_COUNTRY)->count(), 1);
    // The preferred station 501 no longer exists, so the new one is selected, and its M2 row is
    // enough for a full curve.
    EXPECT_EQ(dialog.SelectedStation(), 1);
    EXPECT_EQ(dialog.Graph()->Series1().size(), 49u);
}

} // namespace
