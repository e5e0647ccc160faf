// The XYZ import window driven as a user drives it: choosing the file, the numeric format and the
// spacing, pressing OK, answering its questions; what lands in the project's Matrices folder and
// in the layer list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <cmath>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogProjection.h"
#include "map/Layers.h"
#include "processing/Grid.h"
#include "processing/ui/DialogImportGrid.h"
#include "foundation/ui/DialogNumericFormat.h"
#include "project/Areas.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// The open project: a folder with its Matrices folder, the layer and boundary lists.
struct SImportFixture {
    CSurveyApp app;
    bvtest::CLogCapture services;
    CLayers layers;
    CAreas areas;
    QString folder;
    QString matrices;
    // The document is set as survey.bvp inside the temporary folder, next to a Matrices folder
    // that exists already, and the tests later look for their .mtx files there. The services,
    // lists and file chooser are process-wide, so only one fixture can be alive at a time.
    SImportFixture()
    {
        app.InitCollections();
        folder = bvtest::NewTempFolder();
        matrices = folder + QStringLiteral("/Matrices");
        QDir().mkpath(matrices);
        services.SetDocument(folder + QStringLiteral("/survey.bvp"));
        SetAppServices(&services);
        ProjectLists().layers = &layers;
        ProjectLists().areas = &areas;
    }
    // The body of a destructor runs before the members are destroyed, so the process-wide pointers
    // are cleared while layers, areas and services still exist. Resetting the chooser override
    // keeps one test's input path from answering the Browse button of the next.
    ~SImportFixture()
    {
        ProjectLists().layers = nullptr;
        ProjectLists().areas = nullptr;
        FileChooserOverride() = nullptr;
        SetAppServices(nullptr);
    }
    // The bytes go out exactly as given, because the file is opened without the text flag; the
    // UTF-16 and CR LF inputs depend on that. The local QFile closes on return, so the whole
    // content is on disk before a dialog opens the path.
    QString Write(const QString& name, const QByteArray& text) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
};

// Answers every message box that comes up with the button given, keeping its text.
class CBoxAnswerer {
public:
    // A modal box runs its own event loop inside the call that opened it, so the test cannot reach
    // the box from its own code. The timer keeps firing in that nested loop and presses the button
    // from there. It has to be running before the action that may bring up a box.
    explicit CBoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal window is up or when it is of another type, so
            // other dialogs are left to whoever drives them.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts.append(box->text());
            // A box without the wanted button gets its first one pressed instead, so that an
            // unexpected box is closed and recorded rather than holding the test up.
            QAbstractButton* button = box->button(m_answer);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        });
        m_timer.start();
    }
    // Texts in the order the boxes appeared, so last() is the box that ended a run and an empty
    // list means nothing was asked or told.
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// Controls carry their numeric id, written in decimal, as object name. The result is null when no
// child has both that name and type T. OK and Cancel are looked up by the names IDOK and IDCANCEL
// instead.
template <class T> T* Control(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

// The override stands in for the file chooser, so the click runs the Browse button's own handling
// without a file window. The path is captured by value because the override stays installed after
// this function returns, until another call replaces it or the fixture clears it.
void ChooseInput(CDialogImportGrid& dialog, const QString& path)
{
    FileChooserOverride() = [path](SFileRequest&) { return QStringList{path}; };
    QTest::mouseClick(Control<QPushButton>(&dialog, CDialogImportGrid::IDC_BROWSE), Qt::LeftButton);
}

void TypeSpacing(CDialogImportGrid& dialog, const QString& text)
{
    // The field starts out as "1.0"; selecting all of it makes the typed keys replace that text
    // instead of being inserted into it.
    QLineEdit* spacing = Control<QLineEdit>(&dialog, CDialogImportGrid::IDC_SPACING);
    spacing->selectAll();
    QTest::keyClicks(spacing, text);
}

// Presses OK and waits for the run to end; true when the dialog accepted.
bool PressOk(CDialogImportGrid& dialog)
{
    // The click returns while the run may still be going on, so events are pumped until
    // IsRunning() turns false. A dialog's result stays Rejected until it accepts, so a run that
    // fails and leaves the window open gives false here.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_TRUE(bvtest::PumpUntil([&] { return !dialog.IsRunning(); }, 60000)) << "the run did not end";
    return dialog.result() == QDialog::Accepted;
}

// An empty vector stands for a layer that is not in the list or has no grid. Callers must check
// for it before comparing two results, since two missing layers would compare equal. The cast is
// unchecked and holds for matrix layers only.
std::vector<double> LayerValues(const CLayers& layers, const QString& path)
{
    const CLayer* layer = layers.Find(path);
    if (!layer || !layer->grid)
        return {};
    return static_cast<const CGrid*>(layer->grid)->Values(0);
}

TEST(ImportGridWindow, ControlsAndDefaults)
{
    SImportFixture f;
    CDialogImportGrid dialog(&f.app);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Import Matrix or XYZ data"));
    EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogImportGrid::IDC_INPUT)->text(),
              QStringLiteral("<click 'Browse...' to select an ASCII file>"));
    EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogImportGrid::IDC_SPACING)->text(), QStringLiteral("1.0"));
    EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogImportGrid::IDC_NUMERIC)->text(), QStringLiteral("en-US"));
    EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogImportGrid::IDC_BOUNDARIES)->text(),
              QStringLiteral("<None selected, optional>"));
    // The three arrays run in parallel, one entry per field control. The first three fields cannot
    // go below 1, while the fourth both starts at 0 and allows it.
    const int ids[] = {CDialogImportGrid::IDC_X_FIELD, CDialogImportGrid::IDC_Y_FIELD, CDialogImportGrid::IDC_Z_FIELD,
                       CDialogImportGrid::IDC_TIDE_FIELD};
    const int values[] = {1, 2, 3, 0};
    const int minima[] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        QSpinBox* spin = Control<QSpinBox>(&dialog, ids[i]);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), values[i]);
        EXPECT_EQ(spin->minimum(), minima[i]);
        EXPECT_EQ(spin->maximum(), 255);
    }
    dialog.show();
    QWidget* format = Control<QWidget>(&dialog, CDialogImportGrid::IDC_FORMAT);
    // The format control is usable only while the geographic choice is on, so it is checked
    // before, during and after that choice.
    EXPECT_FALSE(format->isEnabled());
    // The click goes near the corner and not to the centre, where QTest would put it by default:
    // Qt's radio and check buttons react only over their indicator and label, and the centre of a
    // wide one can lie outside both.
    QTest::mouseClick(Control<QWidget>(&dialog, CDialogImportGrid::IDC_GEOGRAPHIC), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(format->isEnabled());
    QTest::mouseClick(Control<QWidget>(&dialog, CDialogImportGrid::IDC_PROJECTED), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(format->isEnabled());
    QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
    dialog.grab().save(QStringLiteral(BV_SCREENS_DIR "/import_grid_window.png"));
}

TEST(ImportGridWindow, DecimalCommaAndSemicolonsGiveTheSameMatrix)
{
    SImportFixture f;
    QByteArray dots = "X Y Z\n", commas = "X;Y;Z\n";
    // 37 and 61 share no factor, so the 60 values of x all differ and no point occurs twice. For i
    // = 1 the point is 55.75, 21.75, -1.125. Coordinates are multiples of 0.25 and depths of
    // 0.125, so three decimals write them without rounding.
    for (int i = 0; i < 60; ++i) {
        const double x = (i * 37 % 61) * 1.5 + 0.25, y = (i * 17 % 53) * 1.25 + 0.5, z = -(i % 7) - 0.125 * i;
        dots += QByteArray::number(x, 'f', 3) + ' ' + QByteArray::number(y, 'f', 3) + ' ' + QByteArray::number(z, 'f', 3) + '\n';
        QByteArray line = QByteArray::number(x, 'f', 3) + ';' + QByteArray::number(y, 'f', 3) + ';' +
                          QByteArray::number(z, 'f', 3);
        // The delimiter is a semicolon, so turning each point into a comma touches the decimals
        // alone: 55.750;21.750;-1.125 becomes 55,750;21,750;-1,125.
        commas += line.replace('.', ',') + '\n';
    }
    const QString dotted = f.Write(QStringLiteral("dots.xyz"), dots);
    const QString commaed = f.Write(QStringLiteral("commas.txt"), commas);

    {
        // Each import gets its own dialog and block, while both matrices collect in the one
        // fixture for the comparison below. The answerer is declared after the dialog and so stops
        // polling before the dialog is destroyed.
        CDialogImportGrid dialog(&f.app);
        dialog.show();
        ChooseInput(dialog, dotted);
        TypeSpacing(dialog, QStringLiteral("0.5"));
        CBoxAnswerer boxes(QMessageBox::Ok);
        EXPECT_TRUE(PressOk(dialog)) << boxes.texts.join(QLatin1Char('|')).toStdString();
    }
    {
        CDialogImportGrid dialog(&f.app);
        dialog.show();
        ChooseInput(dialog, commaed);
        TypeSpacing(dialog, QStringLiteral("0.5"));
        // The numeric format chosen in its window.
        QTimer picking;
        picking.setInterval(10);
        QObject::connect(&picking, &QTimer::timeout, [] {
            auto* picker = dynamic_cast<CDialogNumericFormat*>(QApplication::activeModalWidget());
            if (!picker)
                return;
            auto* regions = picker->findChild<QComboBox*>(QString::number(CDialogNumericFormat::IDC_REGION));
            regions->setCurrentIndex(regions->findData(QStringLiteral("de-DE")));
            QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        });
        // Started before the click, because the click does not return until the modal format
        // window has closed. Later ticks find no such window and do nothing, and the timer ends
        // with the block.
        picking.start();
        QTest::mouseClick(Control<QPushButton>(&dialog, CDialogImportGrid::IDC_SELECT_NUMERIC), Qt::LeftButton);
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogImportGrid::IDC_NUMERIC)->text(), QStringLiteral("de-DE"));
        CBoxAnswerer boxes(QMessageBox::Ok);
        EXPECT_TRUE(PressOk(dialog)) << boxes.texts.join(QLatin1Char('|')).toStdString();
    }
    // The matrix takes the input's base name with the ending .mtx, whatever the input's own ending
    // was.
    const QString dotMatrix = f.matrices + QStringLiteral("/dots.mtx");
    const QString commaMatrix = f.matrices + QStringLiteral("/commas.mtx");
    EXPECT_TRUE(QFile::exists(dotMatrix));
    EXPECT_TRUE(QFile::exists(commaMatrix));
    ASSERT_EQ(f.layers.GetCount(), 2);
    const std::vector<double> a = LayerValues(f.layers, dotMatrix);
    const std::vector<double> b = LayerValues(f.layers, commaMatrix);
    ASSERT_FALSE(a.empty());
    // Compared without a tolerance: both texts spell the same numbers, so any difference comes
    // from reading them and not from rounding.
    EXPECT_EQ(a, b);
    QFile fa(dotMatrix), fb(commaMatrix);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    // Equal bytes also mean that the matrix file holds nothing that differs between the two runs,
    // such as the name of its input.
    EXPECT_EQ(fa.readAll(), fb.readAll());
    const CLayer* layer = f.layers.Find(dotMatrix);
    EXPECT_EQ(layer->kind, LAYER_MATRIX);
    EXPECT_EQ(layer->format, MAP_MATRIX);
    EXPECT_EQ(layer->name, QStringLiteral("dots.mtx"));
    // The cell size of the layer is the spacing typed into the dialog.
    EXPECT_EQ(layer->scaleX, 0.5);
}

// The same points saved by a spreadsheet as "CSV UTF-8" (a byte-order mark) and as "Unicode text"
// (UTF-16 with its mark, tabs, CR LF): the same matrix, byte for byte, as from plain text, and no
// line refused.
TEST(ImportGridWindow, SpreadsheetTextGivesTheSameMatrixAsPlainText)
{
    SImportFixture f;
    // Two of the texts open with a header line and the CSV has none. No box may come up for either
    // kind, so a header at the top is passed over without being reported as refused.
    QString plain = QStringLiteral("X Y Z\n"), csv, unicode = QStringLiteral("X\tY\tZ\r\n");
    for (int i = 0; i < 60; ++i) {
        const QString x = QString::number((i * 37 % 61) * 1.5 + 0.25, 'f', 3);
        const QString y = QString::number((i * 17 % 53) * 1.25 + 0.5, 'f', 3);
        const QString z = QString::number(-(i % 7) - 0.125 * i, 'f', 3);
        plain += x + QLatin1Char(' ') + y + QLatin1Char(' ') + z + QLatin1Char('\n');
        csv += x + QLatin1Char(',') + y + QLatin1Char(',') + z + QStringLiteral("\r\n");
        unicode += x + QLatin1Char('\t') + y + QLatin1Char('\t') + z + QStringLiteral("\r\n");
    }
    // This encoder writes no byte-order mark unless asked to, so the mark is put in front by hand
    // when the file is written.
    QStringEncoder utf16le(QStringEncoder::Utf16LE);
    const QString inputs[] = {
        f.Write(QStringLiteral("plain.xyz"), plain.toUtf8()),
        f.Write(QStringLiteral("csv.csv"), QByteArray("\xEF\xBB\xBF") + csv.toUtf8()),
        f.Write(QStringLiteral("unicode.txt"), QByteArray("\xFF\xFE") + QByteArray(utf16le(unicode))),
    };
    int loaded = 0;
    for (const QString& input : inputs) {
        CDialogImportGrid dialog(&f.app);
        dialog.show();
        ChooseInput(dialog, input);
        TypeSpacing(dialog, QStringLiteral("0.5"));
        CBoxAnswerer boxes(QMessageBox::Ok);
        EXPECT_TRUE(PressOk(dialog)) << input.toStdString() << ": " << boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.texts.isEmpty()) << input.toStdString() << ": " << boxes.texts.join(QLatin1Char('|')).toStdString();
        // The log belongs to the fixture and gathers over all three inputs, so the expected count
        // grows by one per run: 1, 2, 3. The 60 in the text is the number of points, without the
        // header.
        EXPECT_EQ(f.services.Count(LOG_INFO, QStringLiteral("[Matrix-Import] Loaded [60] data points from the input file.")),
                  ++loaded)
            << input.toStdString();
    }
    ASSERT_EQ(f.layers.GetCount(), 3);
    QByteArray matrices[3];
    const char* names[] = {"plain.mtx", "csv.mtx", "unicode.mtx"};
    for (int i = 0; i < 3; ++i) {
        QFile file(f.matrices + QLatin1Char('/') + QLatin1String(names[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << names[i];
        matrices[i] = file.readAll();
    }
    // Checked first, since three empty files would also be equal to each other.
    ASSERT_FALSE(matrices[0].isEmpty());
    EXPECT_EQ(matrices[1], matrices[0]);
    EXPECT_EQ(matrices[2], matrices[0]);
}

// Lines that are no point (a header, a depth of "N/A", "12.5m" or "1e999", an empty column) are
// left out: the matrix is the one the good lines alone make, byte for byte, and the lines left out
// are counted by reason in the log and in a box.
TEST(ImportGridWindow, LinesThatAreNoPointAreLeftOutAndTold)
{
    SImportFixture f;
    const QByteArray good = "500000.0,6000000.0,10.5\n500040.0,6000000.0,11.0\n500000.0,6000030.0,12.0\n"
                            "500040.0,6000030.0,12.5\n500020.0,6000015.0,11.5\n";
    // Each good line has 24 characters, so 48 cuts after the second one and the bad lines land
    // between whole lines. Changing the width of a coordinate in the good text means changing this
    // number too.
    const QByteArray bad = "Easting,Northing,Depth\n" + good.left(48) + "500010.0,6000010.0,N/A\n"
                           "Easting,Northing,Depth\n500015.0,,12.5\n500030.0,6000020.0,12.5m\n" + good.mid(48)
                           + "500025.0,6000025.0,1e999\n";
    const QString clean = f.Write(QStringLiteral("clean.xyz"), good);
    const QString dirty = f.Write(QStringLiteral("dirty.xyz"), bad);
    QStringList told;
    for (const QString& input : {clean, dirty}) {
        CDialogImportGrid dialog(&f.app);
        dialog.show();
        ChooseInput(dialog, input);
        TypeSpacing(dialog, QStringLiteral("1.0"));
        CBoxAnswerer boxes(QMessageBox::Ok);
        EXPECT_TRUE(PressOk(dialog)) << boxes.texts.join(QLatin1Char('|')).toStdString();
        told << boxes.texts;
    }
    // The three depths are N/A, 12.5m and 1e999, which is too large for a double; the easting is
    // the header repeated in the middle, and the missing northing is the empty column. The header
    // on the first line is not counted, which is why the total is 5 and not 6.
    const QString refused = QStringLiteral("5 lines refused: 3 with a depth that is no number, 1 with an easting that is "
                                           "no number, 1 without a northing field");
    // The list covers both runs and must hold this one text, so it also proves that the clean file
    // brought up no box.
    EXPECT_EQ(told, QStringList{QStringLiteral("The matrix was made from [%1]; %2.\n\nThe refused lines were left out.")
                                    .arg(dirty, refused)});
    EXPECT_TRUE(f.services.Contains(LOG_WARNING, QStringLiteral("[Matrix-Import] 5 data point(s) read from [%1]; %2.")
                                                     .arg(dirty, refused)));
    QFile a(f.matrices + QStringLiteral("/clean.mtx")), b(f.matrices + QStringLiteral("/dirty.mtx"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray cleanBytes = a.readAll();
    EXPECT_FALSE(cleanBytes.isEmpty());
    EXPECT_EQ(cleanBytes, b.readAll());
}

TEST(ImportGridWindow, BadInputGivesAMessageAndChangesNothing)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* spacing;
        QMessageBox::StandardButton answer;
        const char* message;  // a part of the last message box
    };
    // The three points of line.xyz lie on y = x and span no triangle. The spacing 0.194 is refused
    // outright, while 0.2 in the case before gets as far as the size question. The limit of 65535
    // is the largest value of the 16-bit column and row counts a grid is created with.
    const Case cases[] = {
        {"words.xyz", "X Y Z\nno numbers here\n", "1.0", QMessageBox::Ok, "No data points could be read"},
        // No delimiter splits these into an easting, a northing and a depth: the box says why.
        {"hemispheres.xyz", "45.27N;13.71E;211.2\n45.28N;13.72E;212\n", "1.0", QMessageBox::Ok,
         "No data points could be read from the selected file; please check the field indices and the numeric "
         "format.\n\n2 lines refused: 2 with an easting that is no number."},
        {"line.xyz", "1 1 5\n2 2 6\n3 3 7\n", "1.0", QMessageBox::Ok, "could not be triangulated"},
        // 7500 x 7000 cells at 0.2: the size question, answered No.
        {"large.xyz", "1 1 1\n1499 1 2\n1 1399 3\n", "0.2", QMessageBox::No, "too much matrix data"},
        {"spacing.xyz", "1 1 1\n10 1 2\n1 10 3\n", "0.194", QMessageBox::Ok, "Invalid matrix spacing"},
        // 70000 columns at 1.0: refused before any allocation.
        {"wide.xyz", "1 1 1\n69999 1 2\n1 10 3\n", "1.0", QMessageBox::Ok, "more than the 65535"},
    };
    for (const Case& c : cases) {
        // A new fixture for every case gives it an empty Matrices folder and layer list, so the
        // checks for nothing left behind cannot be upset by the case before.
        SImportFixture f;
        const QString input = f.Write(QString::fromLatin1(c.name), c.text);
        CDialogImportGrid dialog(&f.app);
        dialog.show();
        ChooseInput(dialog, input);
        TypeSpacing(dialog, QString::fromLatin1(c.spacing));
        CBoxAnswerer boxes(c.answer);
        EXPECT_FALSE(PressOk(dialog)) << c.name;
        // This has to stop the test and not merely record a failure, because last() on an empty
        // list is undefined.
        ASSERT_FALSE(boxes.texts.isEmpty()) << c.name;
        EXPECT_TRUE(boxes.texts.last().contains(QString::fromLatin1(c.message))) << c.name << ": "
                                                                                   << boxes.texts.last().toStdString();
        // A refused import must leave no trace in any of the three places: no matrix file, not
        // even a partial one, no layer, and no notice sent through the services.
        EXPECT_TRUE(QDir(f.matrices).entryList(QDir::Files).isEmpty()) << c.name;
        EXPECT_EQ(f.layers.GetCount(), 0) << c.name;
        EXPECT_TRUE(f.services.NoticeCodes().empty()) << c.name;
        // The dialog stays open and can be run again.
        EXPECT_TRUE(dialog.isVisible()) << c.name;
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("IDOK"))->isEnabled()) << c.name;
    }
}

} // namespace

namespace {

TEST(ImportGridWindow, CancelDuringARunLeavesNoFileAndKeepsTheWindow)
{
    SImportFixture f;
    QByteArray text;
    // Remainder and quotient by 997 lay the points out in rows of 997, no two alike: i = 1000
    // gives 3.5, 1.25, -12. The number of points matters, as the run must still be busy when
    // Cancel is pressed; a much smaller file could be finished by then.
    for (int i = 1; i <= 200000; ++i)
        text += QByteArray::number(i % 997 + 0.5) + ' ' + QByteArray::number(i / 997 + 0.25) + ' ' +
                QByteArray::number(-(i % 13)) + '\n';
    const QString input = f.Write(QStringLiteral("many.xyz"), text);
    CDialogImportGrid dialog(&f.app);
    dialog.show();
    ChooseInput(dialog, input);
    CBoxAnswerer boxes(QMessageBox::Ok);
    // PressOk is not used here because it would wait for the run to end, leaving nothing to
    // cancel.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    ASSERT_TRUE(dialog.IsRunning());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("IDOK"))->isEnabled());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    // Checked without pumping events in between: the run must count as ended by the time the click
    // on Cancel returns, with OK ready for another try.
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("IDOK"))->isEnabled());
    // Whatever the stopped threads posted before they ended is delivered before this marker.
    bool drained = false;
    QMetaObject::invokeMethod(&dialog, [&] { drained = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return drained; }, 10000));
    bvtest::PumpFor(200); // no file, layer or message box within 200 ms: the run was abandoned
    EXPECT_TRUE(QDir(f.matrices).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(f.layers.GetCount(), 0);
    // Cancelling is the user's own choice, so it is not reported as an error.
    EXPECT_TRUE(boxes.texts.isEmpty());
    // A second Cancel closes the window.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace

namespace {

TEST(ImportGridWindow, HeightsInFeetAreConvertedToTheMapUnit)
{
    SImportFixture f;
    // The map's vertical unit is the metre, EPSG code 9001. The expected heights below rest on it.
    ASSERT_EQ(f.app.cfg->GetVerticalUnits(), 9001);
    const QString input = f.Write(QStringLiteral("feet.xyz"), "1 1 10\n11 1 20\n1 11 30\n11 11 40\n");
    CDialogImportGrid dialog(&f.app);
    dialog.show();
    ChooseInput(dialog, input);
    QComboBox* units = Control<QComboBox>(&dialog, CDialogImportGrid::IDC_UNITS);
    // The file's unit starts out as the map's, so feet have to be chosen explicitly.
    ASSERT_EQ(units->itemData(units->currentIndex()).toInt(), 9001);
    const int foot = units->findData(9002);
    // findData gives -1 for a code that is not in the list; selecting that would clear the choice.
    ASSERT_GE(foot, 0);
    units->setCurrentIndex(foot);
    CBoxAnswerer boxes(QMessageBox::Ok);
    ASSERT_TRUE(PressOk(dialog)) << boxes.texts.join(QLatin1Char('|')).toStdString();
    const CLayer* layer = f.layers.Find(f.matrices + QStringLiteral("/feet.mtx"));
    ASSERT_NE(layer, nullptr);
    const auto* grid = static_cast<const CGrid*>(layer->grid);
    // Read at the positions of the first and last input points, where the surface must pass
    // through the given heights: 10 feet is 3.048 m and 40 feet is 12.192 m.
    EXPECT_NEAR(grid->GetValue(1, 1), 10 * 0.3048, 1e-9);
    EXPECT_NEAR(grid->GetValue(11, 11), 40 * 0.3048, 1e-9);
}

} // namespace

namespace {

TEST(ImportGridWindow, GeographicFileIsTakenIntoTheMapGrid)
{
    // The expected extent comes from running cs2cs, so the test depends on that program being
    // present.
    BV_REQUIRE_PEER("cs2cs");
    SImportFixture f;
    CCoordSys utm;
    ASSERT_EQ(f.app.cfg->LoadGrid(32631, utm), 0);
    // The map grid, UTM zone 31 north, is set before the dialog is created, so the import has a
    // projected system to convert the file's degrees into.
    f.app.cfg->SetMapCoordSys(utm);
    const double corners[4][2] = {{3.001, 51.001}, {3.011, 51.001}, {3.001, 51.009}, {3.011, 51.009}};
    // The same corners twice, with the same three decimals: with a depth for the import, without
    // one as input for cs2cs.
    QByteArray text, lonLat;
    for (const auto& c : corners) {
        text += QByteArray::number(c[0], 'f', 3) + ' ' + QByteArray::number(c[1], 'f', 3) + " 5\n";
        lonLat += QByteArray::number(c[0], 'f', 3) + ' ' + QByteArray::number(c[1], 'f', 3) + '\n';
    }
    const QString input = f.Write(QStringLiteral("lonlat.xyz"), text);
    CDialogImportGrid dialog(&f.app);
    dialog.show();
    ChooseInput(dialog, input);
    QTest::mouseClick(Control<QWidget>(&dialog, CDialogImportGrid::IDC_GEOGRAPHIC), Qt::LeftButton, {}, QPoint(5, 5));
    // The file's system: the map's datum, geographic, chosen in the projection window.
    QTimer choosing;
    choosing.setInterval(10);
    QObject::connect(&choosing, &QTimer::timeout, [] {
        auto* picker = dynamic_cast<CDialogProjection*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        QTest::mouseClick(picker->findChild<QRadioButton*>(QStringLiteral("1144")), Qt::LeftButton);
        QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    // Must run before the click, which returns only after the modal projection window has closed.
    choosing.start();
    QTest::mouseClick(Control<QPushButton>(&dialog, CDialogImportGrid::IDC_SELECT_PROJECTION), Qt::LeftButton);
    choosing.stop();
    CBoxAnswerer boxes(QMessageBox::Ok);
    ASSERT_TRUE(PressOk(dialog)) << boxes.texts.join(QLatin1Char('|')).toStdString();
    const CLayer* layer = f.layers.Find(f.matrices + QStringLiteral("/lonlat.mtx"));
    ASSERT_NE(layer, nullptr);

    // The extent is the snapped bounds of the corners as PROJ places them in the grid.
    int code = -1;
    // The +init form takes longitude before latitude, the order of the corners above; a plain
    // EPSG:4326 would expect latitude first.
    const QByteArray projected = bvtest::RunProgram(
        QStringLiteral("cs2cs"),
        {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("+init=epsg:4326"), QStringLiteral("+to"),
         QStringLiteral("+init=epsg:32631")},
        lonLat, &code);
    ASSERT_EQ(code, 0);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const QByteArray& line : projected.split('\n')) {
        // cs2cs separates its numbers by tabs as well as spaces, and simplified() makes them all
        // single spaces. The empty piece after the last line end has fewer than two fields and is
        // skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        minX = std::min(minX, fields[0].toDouble());
        maxX = std::max(maxX, fields[0].toDouble());
        minY = std::min(minY, fields[1].toDouble());
        maxY = std::max(maxY, fields[1].toDouble());
    }
    // At the default spacing of 1.0 the bounds snap outwards to whole metres: corners from 500.3
    // to 1200.7 would give 500 to 1201. Truncation rounds down here because the coordinates are
    // positive.
    EXPECT_EQ(layer->minX, std::trunc(minX));
    EXPECT_EQ(layer->minY, std::trunc(minY));
    EXPECT_EQ(layer->maxX, std::trunc(maxX) + 1);
    EXPECT_EQ(layer->maxY, std::trunc(maxY) + 1);
    // The two triangles are some 700 m wide, beyond the default limit of 200 m: left void.
    EXPECT_EQ(static_cast<const CGrid*>(layer->grid)->CountUsedCells(0), 0);
}

} // namespace
