// The calculator's main window driven as a user drives it: rows typed and read in each format, the
// layout of each kind of side, pickers, transform against cs2cs, swap, clear, the web-map link, the
// distance dialog against GeodSolve, and the ".ccc" files decoded by Python's struct module.
#include "PositionDesk/GeoTableEditor.h"
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/PositionDeskDlg.h"
#include "PositionDesk/WzdSheet.h"
#include "platform/PlatformPaths.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

namespace {

// BV_REQUIRE_PEER_FILE is given this same path, so the interpreter a test looks for is the one the
// two helpers below run.
const char* const kPython = "/usr/bin/python3";

// The twelve values of a ".ccc" file as Python's struct module reads them.
QStringList DecodeWithPython(const QString& path)
{
    // Starts as a failure, so a run that never reports an exit code is not taken for a success.
    int code = -1;
    // The format '<6i6d' is little-endian without padding: 6 * 4 + 6 * 8 = 72 bytes, and the
    // assertion turns down any other length. repr() writes the shortest text that reads back as
    // the same double, so callers can compare strings exactly: an integer comes out as 4326, a
    // double as 40.75 or 0.0.
    const QByteArray out = bvtest::RunProgram(
        QString::fromLatin1(kPython),
        {"-c", "import struct,sys\nd=open(sys.argv[1],'rb').read()\nassert len(d)==72,len(d)\n"
               "print(' '.join(repr(v) for v in struct.unpack('<6i6d',d)))",
         path},
        {}, &code);
    // The failure is handed back as a list of one text, so the caller's comparison with twelve
    // values fails and prints what Python said.
    if (code != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(out)};
    return QString::fromUtf8(out).trimmed().split(QLatin1Char(' '));
}

// Writes a ".ccc" file with Python's struct module.
bool EncodeWithPython(const QString& path, const QStringList& values)
{
    // The first six values go through int(), the rest through float(), which also takes "nan",
    // "-inf" and "1e308". With any count but twelve, struct.pack raises an error, Python exits
    // with a code other than 0 and the result is false.
    int code = -1;
    bvtest::RunProgram(QString::fromLatin1(kPython),
                       QStringList{"-c",
                                   "import struct,sys\na=sys.argv[2:]\nopen(sys.argv[1],'wb').write(struct.pack("
                                   "'<6i6d',*[int(v) for v in a[:6]],*[float(v) for v in a[6:]]))",
                                   path} +
                           values,
                       {}, &code);
    return code == 0;
}

// Gives each test its own application object and a shown dialog. The hooks openUrl, selectGrid and
// selectDatum let a test answer for the browser and the pickers. The saved state is one file at a
// fixed path, so it is removed before and after each test; otherwise one test's last state could
// reach the next.
struct PositionDeskDialog : ::testing::Test {
    void SetUp() override
    {
        // Has to come before InitInstance and OnInitDialog, so that neither can meet a state left
        // by an earlier run. When there is no file, remove() just returns false, which is ignored.
        QFile::remove(CPositionDeskApp::GetCurrentConfigPath());
        ASSERT_EQ(app.InitInstance(), 0);
        dialog = std::make_unique<CPositionDeskDlg>(app);
        // Links are collected in urls instead of being opened, so no browser starts and a test can
        // compare the exact text.
        dialog->openUrl = [this](const QUrl& url) { urls << url.toString(); };
        dialog->OnInitDialog();
        dialog->show();
        // The tests send real key and mouse events and ask isVisible(), which is false for every
        // child of a window that is not shown. So the body may only start once the window is on
        // the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT in SetUp failed, and then the dialog may not
        // exist yet. hide() sends no close event, unlike close().
        if (dialog)
            dialog->hide();
        // The dialog goes before the file is removed, so nothing it might still write on its way
        // out stays behind.
        dialog.reset();
        QFile::remove(CPositionDeskApp::GetCurrentConfigPath());
    }

    // Widgets carry their numeric id as object name, so findChild needs the id as text and the
    // right widget type. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value; callers use the pointer at once and rely on the id being there with type T.
    template <class T = QLineEdit> T* Control(int id) const
    {
        T* control = dialog->findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QString Text(int id) const { return Control<QLineEdit>(id)->text(); }
    void Type(int id, const QString& text)
    {
        // Selecting all and pressing Backspace empties the field; the text then arrives key by
        // key. This goes through the same signals and input checks as a user's typing, which
        // setText() would bypass. The focus is not moved on afterwards, so whatever a test reads
        // next has to be right without the field being left.
        QLineEdit* field = Control<QLineEdit>(id);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // QAbstractButton covers the push buttons as well as the format radio buttons.
    void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }
    void Trigger(int id)
    {
        // Menu commands are found by id like the controls, but they are QAction objects and no
        // widgets, so Control() and Click() cannot reach them.
        auto* action = dialog->findChild<QAction*>(QString::number(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // Runs a command that shows one message box; returns its text and closes it with the button.
    QString MessageOf(const std::function<void()>& command, QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        // The command blocks in the message box while the second lambda reads and closes it. An
        // ASSERT there leaves only that lambda; the text then stays empty and the caller's
        // comparison fails as well.
        QString text;
        bvtest::RunDialog(
            [&] {
                command();
                return 0;
            },
            [&](QDialog* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                ASSERT_NE(box, nullptr);
                text = box->text();
                QTest::mouseClick(box->button(button), Qt::LeftButton);
            });
        return text;
    }
    // True when the command showed a modal window (which is then closed).
    bool ShowsAWindow(const std::function<void()>& command)
    {
        // The timer also fires inside the event loop of a modal window, so a window that blocks
        // the command is seen and closed from there, and the command can return.
        bool seen = false;
        int looks = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++looks;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = true;
                modal->close();
            }
        });
        // Started before the command, since a blocking command would not return to start it later.
        watch.start(10);
        command();
        // A window the command left open is found at the watch's next look.
        const int after = looks;
        EXPECT_TRUE(bvtest::PumpUntil([&] { return looks > after; }, 10000));
        return seen;
    }
    // Picks through hooks, as the grid and datum pickers would answer.
    void PickGrid(int side, std::int32_t grid)
    {
        // The hook fills both references, the grid and the datum that belongs to it, and returns
        // true for OK. It stays installed after the click, so a test that wants the real editor
        // has to set it to nullptr again.
        dialog->selectGrid = [this, grid](std::int32_t& g, std::int32_t& d) {
            g = grid;
            d = app.GetGridDatum(grid);
            return true;
        };
        Click(side == 0 ? 1002 : 1007);
    }
    void PickDatum(int side, std::int32_t datum)
    {
        // Answers with a datum only. Dropping the grid a side had before is left to the dialog,
        // which the tests check through GridId().
        dialog->selectDatum = [datum](std::int32_t& d) {
            d = datum;
            return true;
        };
        Click(side == 0 ? 1004 : 1009);
    }

    // Declared before the dialog that is built on it, so it is destroyed after it, also when
    // TearDown has not reset the dialog.
    CPositionDeskApp app;
    std::unique_ptr<CPositionDeskDlg> dialog;
    QStringList urls;
};

} // namespace

TEST_F(PositionDeskDialog, RowsAreReadAndWrittenInEachFormat)
{
    // Both sides have a datum and no grid, so the rows hold angles and each format radio button
    // applies.
    PickDatum(0, 4326);
    PickDatum(1, 4326);
    // Degrees and decimal minutes with a lower-case hemisphere.
    Click(1039);
    ASSERT_EQ(dialog->Format(0), 2);
    // A row is four fields with consecutive ids: degrees, minutes, seconds, hemisphere. 1021 to
    // 1024 are the source latitude, 1025 to 1028 the source longitude; the destination rows start
    // at 1029 and 1033.
    Type(1021, QStringLiteral("052"));
    Type(1022, QStringLiteral("30.5"));
    Type(1024, QStringLiteral("s"));
    // 30.5 minutes are 0.508333 degrees, and the S turns 52.508333 into a negative value, although
    // the letter was typed in lower case.
    EXPECT_NEAR(dialog->GetSourceLatitude(), -(52.0 + 30.5 / 60.0), 1e-12);
    EXPECT_EQ(Text(1024), QStringLiteral("S"));
    // A minus before the degrees covers the whole value, with or without the hemisphere letter.
    Type(1021, QStringLiteral("-52"));
    Type(1022, QStringLiteral("30.5"));
    EXPECT_NEAR(dialog->GetSourceLatitude(), -(52.0 + 30.5 / 60.0), 1e-12);
    // With a contradicting N the minus in the degrees wins.
    Type(1024, QStringLiteral("N"));
    EXPECT_NEAR(dialog->GetSourceLatitude(), -(52.0 + 30.5 / 60.0), 1e-12);
    // As a number -0 equals 0, so the sign has to be taken from the text. Testing the degrees for
    // being below zero would give +0.508333 here.
    Type(1021, QStringLiteral("-0"));
    EXPECT_NEAR(dialog->GetSourceLatitude(), -30.5 / 60.0, 1e-12);
    Type(1021, QStringLiteral("052"));
    Type(1024, QStringLiteral("S"));
    // Unreadable texts read as 0.
    Type(1025, QStringLiteral("abc"));
    Type(1026, QStringLiteral("x1"));
    // The digit behind the x is not picked up, which would give 1/60 = 0.016667 degrees.
    EXPECT_EQ(dialog->GetSourceLongitude(), 0.0);

    // A nullptr marks a field that the format does not use and the loop skips. For -12.2575 the
    // fraction gives 0.2575 * 60 = 15.45 minutes and 0.45 * 60 = 27 seconds; the sign moves into
    // the hemisphere field. In the last case 59.99999964 seconds round to 60, which makes 60
    // minutes and so a full degree: 001 00 0.00000.
    const struct {
        int side, format;
        double value;
        const char* degrees;
        const char* minutes;
        const char* seconds;
    } cases[] = {
        {0, 1, 4.5, "4.50000000", nullptr, nullptr},
        {1, 1, 4.5, "4.500000000000", nullptr, nullptr},
        {0, 2, 4.5, "004", "30.00000", nullptr},
        {0, 3, 4.5, "004", "30", "0.00000"},
        {1, 3, -12.2575, "012", "15", "27.00000"},
        // A rounding to 60 seconds carries into the minutes.
        {0, 3, 1.0 - 1e-10, "001", "00", "0.00000"},
    };
    for (const auto& c : cases) {
        // The radio buttons are not numbered in the order of the formats: the middle id of each
        // group, 1038 or 1041, is format 3 and the last one, 1039 or 1042, is format 2.
        Click(c.side == 0 ? (c.format == 1 ? 1037 : c.format == 2 ? 1039 : 1038)
                          : (c.format == 1 ? 1040 : c.format == 2 ? 1042 : 1041));
        ASSERT_EQ(dialog->Format(c.side), c.format);
        const int base = c.side == 0 ? 1021 : 1029;
        if (c.side == 0)
            dialog->SetSourceLatitude(c.value);
        else
            dialog->SetDestinationLatitude(c.value);
        EXPECT_EQ(Text(base), QString::fromLatin1(c.degrees)) << c.value << " format " << c.format;
        if (c.minutes) {
            EXPECT_EQ(Text(base + 1), QString::fromLatin1(c.minutes)) << c.value;
        }
        if (c.seconds) {
            EXPECT_EQ(Text(base + 2), QString::fromLatin1(c.seconds)) << c.value;
        }
        // The hemisphere is the fourth field of the row in every format, also where the minutes
        // and seconds are hidden.
        EXPECT_EQ(Text(base + 3), c.value < 0 ? QStringLiteral("S") : QStringLiteral("N"));
    }
    // Switching the format keeps the position.
    dialog->SetSourceLatitude(-52.508333333);
    dialog->SetSourceLongitude(13.40123456);
    // The last source case above left format 3, so each click is a real change: 3 to 1, 1 to 2, 2
    // to 3 and 3 to 1. Format 2 is the coarsest: half a unit of its last digit is 0.000005 / 60 =
    // 8.3e-8 degrees, so the tolerance leaves little room for further loss in the later steps.
    for (int radio : {1037, 1039, 1038, 1037}) {
        Click(radio);
        // Five decimals of minutes hold the position to 1e-7 degrees.
        EXPECT_NEAR(dialog->GetSourceLatitude(), -52.508333333, 1e-7) << radio;
        EXPECT_NEAR(dialog->GetSourceLongitude(), 13.40123456, 1e-7) << radio;
    }
}

TEST_F(PositionDeskDialog, LayoutFollowsTheKindAndFormatOfEachSide)
{
    // One side is geographic and the other projected, so the checks also show that each side is
    // laid out on its own.
    PickDatum(0, 4326);
    PickGrid(1, 27700);
    // Offset and width are in layout units before kLayoutScale is applied. For a hidden control
    // neither is looked at, so the zeros there mean nothing.
    struct Expect {
        int id;
        bool visible;
        int offset;   // from the degrees field
        int width;
    };
    auto check = [&](const char* what, std::initializer_list<Expect> expected) {
        // The first entry sets the origin, so it has to be the line edit at the left end of the
        // row.
        const int x0 = Control<QLineEdit>(expected.begin()->id)->x();
        for (const Expect& e : expected) {
            QWidget* w = dialog->findChild<QWidget*>(QString::number(e.id));
            ASSERT_NE(w, nullptr) << e.id;
            EXPECT_EQ(w->isVisible(), e.visible) << what << " " << e.id;
            if (e.visible) {
                // The expected distance is scaled first and rounded once, so the distance between
                // two placed controls has to match that to the pixel.
                EXPECT_EQ(w->x() - x0, std::lround(e.offset * CPositionDeskDlg::kLayoutScale)) << what << " " << e.id;
                EXPECT_EQ(w->width(), std::lround(e.width * CPositionDeskDlg::kLayoutScale)) << what << " " << e.id;
            }
        }
    };
    // Projected destination: northing and easting 160 wide with the grid's unit beside them.
    check("projected", {{1029, true, 0, 160}, {1030, false, 0, 0}, {1031, false, 0, 0}, {1032, false, 0, 0},
                        {1033, true, 0, 160}, {1118, true, 170, 100}, {1119, true, 170, 100}, {1040, false, 0, 0}});
    // 1019 and 1020 are the row labels of the destination, 1118 and 1119 its unit labels. The
    // source label 1017 has to stay as it was.
    EXPECT_EQ(Control<QLabel>(1019)->text(), QStringLiteral("Northing:"));
    EXPECT_EQ(Control<QLabel>(1020)->text(), QStringLiteral("Easting:"));
    EXPECT_EQ(Control<QLabel>(1118)->text(), QStringLiteral("metre"));
    EXPECT_EQ(Control<QLabel>(1119)->text(), QStringLiteral("metre"));
    EXPECT_EQ(Control<QLabel>(1017)->text(), QStringLiteral("Latitude:"));
    Click(1037);
    // In all three formats the number fields together end at 130 and the hemisphere stays at 140:
    // one field of 130, then 50 + 80, then 90 + 40. The unit label 1116 belongs to projected sides
    // and is hidden here.
    check("format 1", {{1021, true, 0, 130}, {1022, false, 0, 0}, {1023, false, 0, 0}, {1024, true, 140, 20},
                       {1116, false, 0, 0}});
    Click(1039);
    // Uses the longitude row, so that both source rows are covered by the three checks.
    check("format 2", {{1025, true, 0, 40}, {1026, true, 50, 80}, {1027, false, 0, 0}, {1028, true, 140, 20}});
    Click(1038);
    check("format 3", {{1021, true, 0, 40}, {1022, true, 50, 30}, {1023, true, 90, 40}, {1024, true, 140, 20}});
    EXPECT_TRUE(Control<QRadioButton>(1038)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(1037)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(1039)->isChecked());
    bvtest::SaveScreen(dialog.get(), QStringLiteral("positiondesk-geographic-to-projected"));
}

TEST_F(PositionDeskDialog, TransformSwapAndDistance)
{
    PickDatum(0, 4326);
    PickGrid(1, 32631);
    Click(1037);
    Type(1021, QStringLiteral("52.5"));
    Type(1024, QStringLiteral("n"));
    Type(1025, QStringLiteral("3.25"));
    Type(1028, QStringLiteral("E"));
    // 1130 is the source height and 1149 the destination height.
    Type(1130, QStringLiteral("12.5"));
    Click(1015);
    // The peer's grid position of the same point.
    if (bvtest::HaveProgram(QStringLiteral("cs2cs")) || bvtest::PeersRequired()) {
        // With these definitions cs2cs takes longitude before latitude and answers easting,
        // northing, height. That is why peer[1] is compared with the northing field 1029 and
        // peer[0] with the easting field 1033. simplified() turns its tabs and line end into
        // single blanks for split().
        const QList<QByteArray> peer =
            bvtest::RunProgram("cs2cs", {"-f", "%.4f", "+proj=longlat", "+datum=WGS84", "+to", "+proj=utm", "+zone=31",
                                         "+datum=WGS84"},
                               "3.25 52.5 12.5\n")
                .simplified()
                .split(' ');
        ASSERT_EQ(peer.size(), 3);
        EXPECT_NEAR(Text(1029).toDouble(), peer[1].toDouble(), 0.001);
        EXPECT_NEAR(Text(1033).toDouble(), peer[0].toDouble(), 0.001);
    }
    // Both sides are on the same datum, so the height passes through; only its text becomes the
    // three decimals of the dialog.
    EXPECT_EQ(Text(1149), QStringLiteral("12.500"));
    bvtest::SaveScreen(dialog.get(), QStringLiteral("positiondesk-transformed"));

    // Swap twice gives back every text and number.
    auto state = [&] {
        // Heights and positions are compared as numbers, because a swap may write them anew: a
        // typed 12.5 can come back as 12.500, and format 1 shows 8 decimals on the source side but
        // 12 on the destination side.
        QStringList s;
        for (int id : {1001, 1003, 1006, 1008, 1024, 1028})
            s << Text(id);
        s << QString::number(Text(1130).toDouble()) << QString::number(Text(1149).toDouble());
        for (double v : {dialog->GetSourceLatitude(), dialog->GetSourceLongitude(), dialog->GetDestinationLatitude(),
                         dialog->GetDestinationLongitude()})
            s << QString::asprintf("%.8f", v);
        for (int side = 0; side < 2; ++side)
            s << QString::number(dialog->DatumId(side)) << QString::number(dialog->GridId(side))
              << QString::number(dialog->Format(side));
        return s;
    };
    const QStringList before = state();
    Click(1043);
    // Grid, format, labels and names change sides together with the position.
    EXPECT_EQ(dialog->GridId(0), 32631);
    EXPECT_EQ(dialog->Format(0), 0);
    EXPECT_EQ(dialog->Format(1), 1);
    EXPECT_EQ(Control<QLabel>(1017)->text(), QStringLiteral("Northing:"));
    EXPECT_EQ(Text(1001), QStringLiteral("WGS 84 / UTM zone 31N"));
    EXPECT_EQ(Text(1008), QStringLiteral("WGS 84"));
    EXPECT_NEAR(dialog->GetDestinationLatitude(), 52.5, 1e-12);
    Click(1043);
    // The joined lists are printed so that a difference can be read in the failure message.
    EXPECT_EQ(state(), before) << qPrintable(state().join('|')) << "\n" << qPrintable(before.join('|'));

    // The distance dialog gets both points in WGS 84.
    QStringList texts;
    bvtest::RunDialog(
        [&] {
            Trigger(32783);
            return 0;
        },
        [&](QDialog* shown) {
            // The fields in id order are the latitude and longitude of the first point, those of
            // the second, the distance and the two azimuths.
            for (int id = 1141; id <= 1147; ++id)
                texts << shown->findChild<QLineEdit*>(QString::number(id))->text();
            shown->accept();
        });
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts[0], QStringLiteral("N 52.30'00.00\""));
    EXPECT_EQ(texts[1], QStringLiteral("E 003.15'00.00\""));
    // The second point is held as northing and easting, so this text shows that it was converted
    // back to degrees for the dialog.
    EXPECT_EQ(texts[2], QStringLiteral("N 52.30'00.00\""));
    // The number is padded to three places, and 0 stands for anything below half a metre, which
    // covers the rounding of the grid fields.
    EXPECT_EQ(texts[4], QStringLiteral("  0 Metres"));
}

TEST_F(PositionDeskDialog, PickingAGridOrADatumClearsThePositionOnlyWhenTheKindChanges)
{
    PickDatum(0, 4326);
    Click(1037);
    Type(1021, QStringLiteral("51.5"));
    PickDatum(0, 4277);   // datum to datum: kept
    // The text stays exactly as typed: it is neither converted to the new datum nor written anew
    // in the format's eight decimals.
    EXPECT_EQ(Text(1021), QStringLiteral("51.5"));
    EXPECT_EQ(Text(1003), QStringLiteral("OSGB36"));
    PickGrid(0, 27700);   // datum to grid: cleared, projected
    EXPECT_EQ(dialog->Format(0), 0);
    EXPECT_EQ(dialog->DatumId(0), 4277);
    // A latitude of 51.5 read as a northing would be a valid but wrong number, so a change of kind
    // starts from zero.
    EXPECT_EQ(Text(1021), QStringLiteral("000.000"));
    EXPECT_EQ(Text(1001), QStringLiteral("OSGB36 / British National Grid"));
    Type(1021, QStringLiteral("250000.5"));
    PickGrid(0, 29902);   // grid to grid: kept
    // The number is kept without conversion, though it now counts in another grid; the datum
    // follows the new grid.
    EXPECT_EQ(Text(1021), QStringLiteral("250000.5"));
    EXPECT_EQ(dialog->DatumId(0), 4299);
    PickDatum(0, 4326);   // grid to datum: cleared, degrees minutes seconds
    EXPECT_EQ(dialog->GridId(0), 0);
    // The side comes back in format 3 even though format 1 was chosen before the grid; the earlier
    // choice is not remembered.
    EXPECT_EQ(dialog->Format(0), 3);
    EXPECT_EQ(Text(1021), QStringLiteral("000"));
    EXPECT_EQ(Text(1001), QStringLiteral("Geographic ( Longitude / Latitude )"));
    // Cancel in a picker changes nothing.
    dialog->selectDatum = [](std::int32_t&) { return false; };
    Click(1004);
    EXPECT_EQ(dialog->DatumId(0), 4326);
}

TEST_F(PositionDeskDialog, ThePickersOfTheCatalogue)
{
    // Picks the row of the id in the editor that the command opens, and OK.
    auto pick = [&](int button, CGeoTableEditor::Table table, std::int32_t preset, std::int32_t id) {
        // The click blocks in the modal editor while the second lambda works in it. Rows are
        // matched by the id in the user data of column 0, so the search depends neither on names
        // nor on the sort order.
        bvtest::RunDialog(
            [&] {
                Click(button);
                return 0;
            },
            [&](QDialog* shown) {
                auto* editor = dynamic_cast<CGeoTableEditor*>(shown);
                ASSERT_NE(editor, nullptr);
                EXPECT_EQ(editor->GetTable(), table);
                QTreeWidget* list = editor->List();
                QTreeWidgetItem* found = nullptr;
                for (int i = 0; i < list->topLevelItemCount() && !found; ++i)
                    if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                        found = list->topLevelItem(i);
                ASSERT_NE(found, nullptr) << id;
                // A preset of 0 means that no current row is checked; otherwise the editor has to
                // open on the id the side already has.
                if (preset != 0) {
                    ASSERT_NE(list->currentItem(), nullptr);
                    EXPECT_EQ(list->currentItem()->data(0, Qt::UserRole).toInt(), preset);
                }
                // The row must be scrolled into view first: the click goes to a point of the
                // viewport, and the rectangle of a row out of view lies outside it.
                list->scrollToItem(found);
                // Item views receive their mouse events on the viewport, so a click sent to the
                // tree itself would not select the row.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found).center());
                QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            });
    };
    // The datum editor picks a datum, opened on the current one.
    dialog->selectDatum = nullptr;
    // With an empty hook the button opens the dialog's own editor. The second call expects the
    // datum 4277 that this one picked as its preset.
    pick(1009, CGeoTableEditor::Table::Datums, 0, 4277);
    EXPECT_EQ(dialog->DatumId(1), 4277);
    EXPECT_EQ(Text(1008), QStringLiteral("OSGB36"));
    pick(1009, CGeoTableEditor::Table::Datums, 4277, 4258);
    EXPECT_EQ(dialog->DatumId(1), 4258);

    // The grid editor picks a grid, which brings its datum.
    dialog->selectGrid = nullptr;
    pick(1002, CGeoTableEditor::Table::Grids, 0, 27700);
    EXPECT_EQ(dialog->GridId(0), 27700);
    // The datum comes from the catalogue here, as no hook supplies it.
    EXPECT_EQ(dialog->DatumId(0), 4277);
    EXPECT_EQ(Text(1003), QStringLiteral("OSGB36"));
}

TEST_F(PositionDeskDialog, ClearAsksFirst)
{
    PickGrid(0, 27700);
    PickDatum(1, 4230);
    Type(1021, QStringLiteral("123.5"));
    // No is answered first, so the unchanged grid shows that the question comes before any field
    // is touched.
    EXPECT_EQ(MessageOf([&] { Click(1016); }, QMessageBox::No),
              QStringLiteral("Are you sure you want to reset all fields?"));
    EXPECT_EQ(dialog->GridId(0), 27700);
    EXPECT_EQ(MessageOf([&] { Click(1016); }, QMessageBox::Yes),
              QStringLiteral("Are you sure you want to reset all fields?"));
    // A cleared side is geographic with format 3, also where a grid was selected before.
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(dialog->GridId(side), 0);
        EXPECT_EQ(dialog->DatumId(side), 0);
        EXPECT_EQ(dialog->Format(side), 3);
    }
    EXPECT_EQ(Text(1001), QStringLiteral("Geographic ( Longitude / Latitude )"));
    EXPECT_EQ(Text(1008), QStringLiteral("No datum selected"));
    EXPECT_EQ(Text(1021), QStringLiteral("000"));
    EXPECT_EQ(Text(1130), QStringLiteral("0.000"));
    // The seconds field was hidden while the source was projected, so the layout has to be redone
    // and not only the texts.
    EXPECT_TRUE(Control<QLineEdit>(1023)->isVisible());
    // Without datums a transform is refused with the engine's message.
    EXPECT_EQ(MessageOf([&] { Click(1015); }),
              QStringLiteral("You have to select either a source map grid or map datum to perform translations"));
}

TEST_F(PositionDeskDialog, APositionWithoutAPlaceOnTheGridIsToldNotWritten)
{
    PickDatum(0, 4326);
    // 3395 is a Mercator grid on WGS 84, whose northing grows without limit towards the pole, so
    // latitude 90 has no place on it.
    PickGrid(1, 3395);
    Click(1037);
    Type(1021, QStringLiteral("90"));
    // A marker value: if the failed transform wrote anything into the destination, even zeros,
    // this text would be gone.
    Type(1029, QStringLiteral("123.000"));
    EXPECT_EQ(MessageOf([&] { Click(1015); }),
              QStringLiteral("The position cannot be converted between these systems."));
    EXPECT_EQ(Text(1029), QStringLiteral("123.000"));
}

TEST_F(PositionDeskDialog, WebMapLinkInWgs84)
{
    // Each side has its own link button, 1056 for the source and 1092 for the destination, and its
    // own wording of the refusal.
    EXPECT_EQ(MessageOf([&] { Click(1056); }),
              QStringLiteral("You have to select either a source map grid or map datum to perform translations"));
    EXPECT_EQ(MessageOf([&] { Click(1092); }),
              QStringLiteral("You have to select either a destination map grid or map datum to perform translations"));
    EXPECT_TRUE(urls.isEmpty());

    PickDatum(0, 4326);
    Click(1037);
    Type(1021, QStringLiteral("52.5"));
    Type(1025, QStringLiteral("1.25"));
    Type(1028, QStringLiteral("W"));
    Click(1056);
    ASSERT_EQ(urls.size(), 1);
    // Latitude comes first, and the W turns into a minus, since the link has no hemisphere
    // letters.
    EXPECT_EQ(urls[0], QStringLiteral("https://maps.google.com/maps?q=52.50000000,-1.25000000"));

    // A grid position is converted to WGS 84 first.
    PickGrid(1, 32631);
    // An easting of 500000 is the false easting of UTM, so the point lies on the central meridian:
    // 31 * 6 - 183 = 3 degrees.
    Type(1029, QStringLiteral("5800000"));
    Type(1033, QStringLiteral("500000"));
    Click(1092);
    ASSERT_EQ(urls.size(), 2);
    // The anchors and the fixed eight decimals check the whole link, not just that it contains two
    // numbers.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^https://maps\\.google\\.com/maps\\?q=(-?\\d+\\.\\d{8}),(-?\\d+\\.\\d{8})$"))
            .match(urls[1]);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(urls[1]);
    // On the central meridian of zone 31 the longitude is 3 degrees.
    EXPECT_EQ(m.captured(2), QStringLiteral("3.00000000"));
    if (bvtest::HaveProgram(QStringLiteral("cs2cs")) || bvtest::PeersRequired()) {
        const QList<QByteArray> peer = bvtest::RunProgram("cs2cs", {"-f", "%.10f", "+proj=utm", "+zone=31",
                                                                    "+datum=WGS84", "+to", "+proj=longlat",
                                                                    "+datum=WGS84"},
                                                          "500000 5800000 0\n")
                                           .simplified()
                                           .split(' ');
        ASSERT_EQ(peer.size(), 3);
        // cs2cs answers longitude first, so peer[1] is the latitude. Its ten decimals are rounded
        // to eight here, so that the texts can be compared exactly.
        EXPECT_EQ(m.captured(1), QString::asprintf("%3.8lf", peer[1].toDouble()));
    }
}

TEST_F(PositionDeskDialog, ConfigurationFilesAsPythonReadsThem)
{
    BV_REQUIRE_PEER_FILE(QString::fromLatin1(kPython));
    PickDatum(0, 4326);
    PickGrid(1, 2263);
    Click(1037);
    Type(1021, QStringLiteral("40.75"));
    Type(1025, QStringLiteral("73.5"));
    Type(1028, QStringLiteral("w"));
    Type(1130, QStringLiteral("-3.25"));
    Type(1029, QStringLiteral("212345.125"));
    Type(1033, QStringLiteral("987654.5"));
    Type(1149, QStringLiteral("8"));

    // Saved through the menu's file dialog; the default extension is added.
    const QString folder = bvtest::NewTempFolder();
    bvtest::RunDialog(
        [&] {
            Trigger(32774);
            return 0;
        },
        [&](QDialog* shown) {
            // The handler depends on Qt's own file dialog: fileNameEdit is the object name of its
            // name field, which a native dialog of the desktop does not offer.
            auto* files = qobject_cast<QFileDialog*>(shown);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->defaultSuffix(), QStringLiteral("ccc"));
            files->setDirectory(folder);
            auto* typed = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(typed, nullptr);
            typed->setText(QStringLiteral("survey"));   // typed: selectFile skips a focused name field
            shown->accept();   // as the Save button does
        });
    const QString saved = folder + QStringLiteral("/survey.ccc");
    ASSERT_TRUE(QFileInfo::exists(saved));
    // The order in the file is datum, grid and format, each for source then destination, followed
    // by latitude, longitude and height of the source and the same of the destination. For a
    // projected side the first two numbers are northing and easting. The w typed beside 73.5 is
    // stored as the sign.
    EXPECT_EQ(DecodeWithPython(saved), (QStringList{"4326", "4269", "0", "2263", "1", "0", "40.75", "-73.5", "-3.25",
                                                    "212345.125", "987654.5", "8.0"}));

    // Loaded back after a clear: ids, formats, texts, names and units.
    MessageOf([&] { Click(1016); }, QMessageBox::Yes);
    // Makes sure the clear took effect; otherwise the checks after loading would pass on the old
    // values.
    ASSERT_EQ(dialog->DatumId(0), 0);
    dialog->LoadConfiguration(saved);
    EXPECT_EQ(dialog->DatumId(0), 4326);
    EXPECT_EQ(dialog->GridId(1), 2263);
    EXPECT_EQ(dialog->Format(0), 1);
    EXPECT_EQ(Text(1021), QStringLiteral("40.75000000"));
    EXPECT_EQ(Text(1028), QStringLiteral("W"));
    EXPECT_EQ(Text(1029), QStringLiteral("212345.125"));
    EXPECT_EQ(Text(1149), QStringLiteral("8.000"));
    // The file holds ids only, so the grid name and the unit have to be looked up again from 2263.
    EXPECT_EQ(Text(1006), QStringLiteral("NAD83 / New York Long Island (ftUS)"));
    EXPECT_EQ(Control<QLabel>(1119)->text(), QStringLiteral("US survey foot"));

    // A file Python wrote with inconsistent formats gets the format its side can show.
    const QString odd = folder + QStringLiteral("/odd.ccc");
    // The source has grid 27700 but format 2, which is for angles; the destination has no grid but
    // format 0, which is for projected sides. They become 0 and 3.
    ASSERT_TRUE(EncodeWithPython(odd, {"4277", "4326", "27700", "0", "2", "0", "100.5", "200.25", "0", "1.5", "2.5",
                                       "0"}));
    dialog->LoadConfiguration(odd);
    EXPECT_EQ(dialog->Format(0), 0);
    EXPECT_EQ(dialog->Format(1), 3);
    EXPECT_EQ(Text(1021), QStringLiteral("100.500"));
    EXPECT_NEAR(dialog->GetDestinationLongitude(), 2.5, 1e-9);

    // Values that are no positions show as the C library writes them and read back as 0 or as
    // the number written.
    const QString wild = folder + QStringLiteral("/wild.ccc");
    // A datum id of -7 is kept apart from 0: it shows as "Unknown Datum", while 0 shows as "No
    // datum selected".
    ASSERT_TRUE(EncodeWithPython(wild, {"4326", "-7", "0", "0", "3", "1", "nan", "-inf", "1e308", "1e300", "-0.0",
                                        "nan"}));
    dialog->LoadConfiguration(wild);
    EXPECT_EQ(Text(1003), QStringLiteral("WGS 84"));
    EXPECT_EQ(Text(1008), QStringLiteral("Unknown Datum"));
    EXPECT_EQ(dialog->GetSourceLatitude(), 0.0);
    EXPECT_EQ(dialog->GetSourceLongitude(), 0.0);
    // Compared without a tolerance, so the field has to hold all 309 digits before the decimal
    // point; a shortened text would read back as another number.
    EXPECT_EQ(Text(1130).toDouble(), 1e308);
    EXPECT_EQ(dialog->GetDestinationLatitude(), 1e300);
    EXPECT_EQ(Text(1149).trimmed(), QStringLiteral("nan"));
    // Brings back a known state, on which the datum check after the short file and the decoded
    // file at the end rely.
    dialog->LoadConfiguration(odd);

    // A short file changes nothing and says nothing; a missing user file says so; a missing
    // current.ccc says nothing.
    QFile shortFile(folder + QStringLiteral("/short.ccc"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // One byte less than the 72 of a full file. The bytes are 1 and not 0, so even a partly used
    // file would show as an odd datum id instead of looking like an empty side.
    shortFile.write(QByteArray(71, '\1'));
    shortFile.close();
    EXPECT_FALSE(ShowsAWindow([&] { dialog->LoadConfiguration(shortFile.fileName()); }));
    EXPECT_EQ(dialog->DatumId(0), 4277);
    EXPECT_EQ(MessageOf([&] { dialog->LoadConfiguration(folder + QStringLiteral("/none.ccc")); }),
              QStringLiteral("Failed to open configuration file [%1/none.ccc]: No such file or directory.").arg(folder));
    // The two silent and loud cases differ by file name alone: current.ccc is the program's own
    // state, which does not exist before a first run.
    EXPECT_FALSE(ShowsAWindow([&] { dialog->LoadConfiguration(folder + QStringLiteral("/x/current.ccc")); }));
    // A path below an ordinary file cannot be created by any user, so the failure does not depend
    // on permissions, which would not stop root.
    EXPECT_EQ(MessageOf([&] { dialog->SaveConfiguration(saved + QStringLiteral("/inside-a-file.ccc")); }).toStdString(),
              QStringLiteral("Failed to save configuration file [%1/inside-a-file.ccc]: Not a directory. A file that was there is left "
                             "as it was.")
                  .arg(saved)
                  .toStdString());

    // Closing by the window's close box keeps the state in current.ccc.
    dialog->close();
    // The formats are 0 and 3 and not the 2 and 0 of the loaded file, so the state is written from
    // the dialog as it stands.
    EXPECT_EQ(DecodeWithPython(CPositionDeskApp::GetCurrentConfigPath()),
              (QStringList{"4277", "4326", "27700", "0", "0", "3", "100.5", "200.25", "0.0", "1.5", "2.5", "0.0"}));
}

TEST(PositionDeskProgram, KeepsItsStateBetweenRuns)
{
    BV_REQUIRE_PEER_FILE(QString::fromLatin1(kPython));
    // Runs the staged program as a process of its own, so start, load, save and exit are covered
    // together.
    const QString program = bvtest::StageDir() + QStringLiteral("/Program/PositionDesk");
    ASSERT_TRUE(QFileInfo::exists(program)) << qPrintable(program);
    const QString home = bvtest::NewTempFolder(QStringLiteral("desk-home"));
    const QString dataHome = home + QStringLiteral("/.local/share");
    // Built by hand because the program runs with other environment variables than this process,
    // whose own path would point elsewhere.
    const QString current = dataHome + QStringLiteral("/Tervaloquine/PositionDesk/current.ccc");
    // Python's open() does not create folders, so the path has to exist before the file is
    // written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(current).absolutePath()));
    // Formats and sides agree here and the numbers fit the decimals of the fields, so nothing
    // needs correcting and the file must come back unchanged.
    const QStringList values{"4326", "4277", "0", "27700", "1", "0", "52.5", "-1.25", "12.5", "250000.125",
                             "450000.5", "3.25"};
    ASSERT_TRUE(EncodeWithPython(current, values));

    QProcess process;
    // Starts from the full system environment, so the program still finds its libraries, and then
    // redirects each folder it may write to, which keeps the user's own files out of the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("BATHOVISTA_DATA"), home + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.start(program, {"--offscreen", "--quit-after", "0.2"});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Checked before the exit code, which means something only after a normal exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(DecodeWithPython(current), (QStringList{"4326", "4277", "0", "27700", "1", "0", "52.5", "-1.25", "12.5",
                                                      "250000.125", "450000.5", "3.25"}));
    // The program found the factory catalogue beside its folder and copied it to the data folder.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/data/Database/geo.db")));
}

TEST_F(PositionDeskDialog, AboutTheEditorsAndTheBatchWizard)
{
    BV_REQUIRE_PEER_FILE(QString::fromLatin1(kPython));
    EXPECT_EQ(MessageOf([&] { Trigger(32776); }), QStringLiteral("Tervaloquine Bathovista 9.4.32.1118"));
    // The Manage commands open the editors of the catalogue.
    const struct {
        // Five commands share one editor class, so the table and the title tell whether the right
        // one was opened.
        int id;
        CGeoTableEditor::Table table;
        const char* title;
    } editors[] = {
        {32778, CGeoTableEditor::Table::Grids, "Select Grid"},
        {32779, CGeoTableEditor::Table::Datums, "Select Datum"},
        {32777, CGeoTableEditor::Table::Ellipsoids, "Tervaloquine Coordinate Calculator - Ellipsoid"},
        {32780, CGeoTableEditor::Table::Countries, "Select Country"},
        {32791, CGeoTableEditor::Table::Frames, "Select Frame"},
    };
    for (const auto& e : editors)
        bvtest::RunDialog(
            [&] {
                Trigger(e.id);
                return 0;
            },
            [&](QDialog* shown) {
                auto* editor = dynamic_cast<CGeoTableEditor*>(shown);
                ASSERT_NE(editor, nullptr) << e.id;
                EXPECT_EQ(editor->GetTable(), e.table);
                EXPECT_EQ(editor->windowTitle(), QString::fromLatin1(e.title));
                // More than one row shows that the catalogue was really read and not just the
                // window built.
                EXPECT_GT(editor->List()->topLevelItemCount(), 1) << e.id;
                // Closed by cancelling, so the editors leave the dialog's state alone for the
                // check at the end.
                shown->reject();
            });
    // The Batch command opens the wizard.
    bvtest::RunDialog(
        [&] {
            Trigger(32785);
            return 0;
        },
        [&](QDialog* shown) {
            EXPECT_NE(dynamic_cast<CWzdSheet*>(shown), nullptr);
            EXPECT_EQ(shown->windowTitle(), QStringLiteral("Batch Conversion Wizard"));
            shown->reject();
        });
    // Exit from the menu keeps the state as the close box does.
    PickDatum(1, 4258);
    Trigger(32771);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(DecodeWithPython(CPositionDeskApp::GetCurrentConfigPath()).mid(0, 2), (QStringList{"0", "4258"}));
}
