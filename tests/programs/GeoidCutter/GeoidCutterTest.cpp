// The EGM2008 extractor on a sparse full-size grid file (made with truncate) holding known heights
// and record markers at their offsets; the ".geo" files read back by GDAL through a raw VRT band
// and by the main program's geoid grid reader; and the window as a user drives it.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "GeoidCutterDlg.h"
#include "GeoidExtract.h"
#include "geodesy/GeoidGrid.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// The height the fixture stores at file row r, column c: unique per node, exact in float32.
float Known(int row, int column)
{
    // The row gives the whole part and the column the fraction, since file columns stay below
    // 32768. Row 2222, column 301 gives 222 + 301 / 32768, about 222.0092, so a value that comes
    // out wrong hints at whether the row or the column slipped.
    return static_cast<float>(row % 1000) + static_cast<float>(column) / 32768.0f;
}

// Regions of the table below, in file rows and columns (column ranges may pass the end of a row).
struct SFixtureRegion {
    const char* name;
    double minLon, minLat, maxLon, maxLat;
    int westColumn;   // file column of the western edge
    int northRow;     // file row of the northern edge
    // Node counts with both edges included, so 2 degrees at one node a minute make 2 * 60 + 1 =
    // 121.
    int cols, rows;
};
// File rows count minutes south from 90 N and columns count minutes east from Greenwich. The
// northern edge 53 N is row (90 - 53) * 60 = 2220 and 5 E is column 300; a western longitude has
// 21600 added, so -0.5 becomes 21600 - 30 = 21570. The cases gather where this arithmetic is
// delicate: at 0, at both signs of 180 and at the two poles.
const SFixtureRegion kRegions[] = {
    {"default 5..7 E, 51..53 N", 5.0, 51.0, 7.0, 53.0, 300, 2220, 121, 121},
    {"touching 0: 0..1 E", 0.0, 10.0, 1.0, 11.0, 0, 4740, 61, 61},
    {"crossing 0: -0.5..0.5", -0.5, -20.0, 0.5, -19.5, 21570, 6570, 61, 31},
    {"west edge -3", -3.0, 30.0, -2.0, 30.5, 21420, 3570, 61, 31},
    {"east edge 180", 179.0, -40.0, 180.0, -39.5, 10740, 7770, 61, 31},
    {"west edge -180", -180.0, 60.0, -179.5, 61.0, 10800, 1740, 31, 61},
    {"south pole", 100.0, -90.0, 100.5, -89.5, 6000, 10770, 31, 31},
    {"north pole", 20.0, 89.5, 20.5, 90.0, 1200, 0, 31, 31},
};

int FileColumn(int column)
{
    return column % egm2008::kColumns;
}

// One sparse file for the whole suite: every node of every region holds Known(), every record of
// those rows its markers (86400, the record length), everything else zero.
QString SparseEgm2008()
{
    // Kept between calls so that the tests of one run share a single file. They must only read it;
    // a test that changes its input or the file's permissions has to make its own.
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString file = bvtest::NewTempFolder(QStringLiteral("egm")) + QStringLiteral("/Und_min1x1_egm2008.dat");
    int code = -1;
    // truncate sets the length without writing data, so the untouched parts are holes that read as
    // zero and the full-size grid takes little disk space. The checks in this function are EXPECT
    // because ASSERT can't be used in a function that returns a value.
    bvtest::RunProgram(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(egm2008::kFileSize), file}, {}, &code);
    EXPECT_EQ(code, 0);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    char b[4];
    for (const SFixtureRegion& r : kRegions) {
        for (int row = r.northRow; row < r.northRow + r.rows; ++row) {
            // A record is 21600 columns of 4 bytes, 86400 in all, and that length stands both
            // before and after the data. The first marker therefore lies 4 bytes before column 0.
            qToLittleEndian<std::int32_t>(86400, b);
            f.seek(egm2008::Offset(row, 0) - 4);
            f.write(b, 4);
            // One column past the last is where the closing marker starts. The buffer still holds
            // the same number.
            f.seek(egm2008::Offset(row, egm2008::kColumns));
            f.write(b, 4);
            for (int c = r.westColumn; c < r.westColumn + r.cols; ++c) {
                qToLittleEndian<float>(Known(row, FileColumn(c)), b);
                // The wrapped column keeps the write inside the row's own data. Unwrapped, column
                // 21600 of a region crossing 0 would land on the closing marker just written.
                f.seek(egm2008::Offset(row, FileColumn(c)));
                f.write(b, 4);
            }
        }
    }
    f.close();
    EXPECT_EQ(QFileInfo(file).size(), egm2008::kFileSize);
    // Set last, once the file is filled and closed, because a path that isn't empty tells later
    // calls that the file is ready.
    path = file;
    return path;
}

// The heights of a ".geo" file as GDAL reads them through a raw band (north row first), one line
// per node asked, in the order of 'pixels' (column, line).
std::vector<double> GdalValues(const QString& geo, int cols, int rows, const std::vector<std::pair<int, int>>& pixels)
{
    const QString vrt = geo + QStringLiteral(".vrt");
    QFile f(vrt);
    f.open(QIODevice::WriteOnly);
    // The file stores the southern row first: start at the last row and step back one row a line.
    f.write(QStringLiteral("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%2\">\n"
                           "  <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
                           "    <SourceFilename relativeToVRT=\"0\">%3</SourceFilename>\n"
                           "    <ImageOffset>%4</ImageOffset><PixelOffset>4</PixelOffset><LineOffset>%5</LineOffset>\n"
                           "    <ByteOrder>LSB</ByteOrder>\n"
                           "  </VRTRasterBand>\n</VRTDataset>\n")
                .arg(cols)
                .arg(rows)
                .arg(geo)
                .arg(52 + 4LL * cols * (rows - 1))
                .arg(-4 * cols)
                .toUtf8());
    // The text must be on disk before the other process opens it.
    f.close();
    QByteArray input;
    // All nodes go to the program's standard input, one pair a line, so one process answers for
    // the whole region instead of one for each node.
    for (const auto& [x, y] : pixels)
        input += QByteArray::number(x) + ' ' + QByteArray::number(y) + '\n';
    int code = -1;
    const QByteArray out =
        bvtest::RunProgram(QStringLiteral("gdallocationinfo"), {QStringLiteral("-valonly"), vrt}, input, &code);
    EXPECT_EQ(code, 0);
    std::vector<double> values;
    // Blank lines are dropped, so a node without an answer makes the list shorter. The caller must
    // compare the sizes before it pairs values with nodes by index.
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            values.push_back(line.trimmed().toDouble());
    return values;
}

} // namespace

// Each region is cut and then judged by two independent readers, so an error shared by the writer
// and one reader would still show in the other.
TEST(GeoidCutterExtract, RegionsReadBackByGdalNodeByNode)
{
    BV_REQUIRE_PEER("gdallocationinfo");
    BV_REQUIRE_PEER("truncate");
    const QString input = SparseEgm2008();
    const QString folder = bvtest::NewTempFolder();
    for (const SFixtureRegion& r : kRegions) {
        SCOPED_TRACE(r.name);
        // The address difference is the region's index and names the files 0.geo to 7.geo. It
        // works only because the loop variable is a reference into the table; a copy would have an
        // unrelated address.
        const QString output = folder + QStringLiteral("/") + QString::number(&r - kRegions) + QStringLiteral(".geo");
        // A fresh, changeable copy for each entry, as Extract writes the bounds it used back into
        // the region.
        egm2008::SRegion region{r.minLon, r.minLat, r.maxLon, r.maxLat};
        ASSERT_EQ(egm2008::Validate(input, output, region), 0);
        ASSERT_EQ(egm2008::Extract(input, output, region), 0);
        // Header plus one float32 a node: 52 + 4 * 121 * 121 = 58616 for the first region.
        EXPECT_EQ(QFileInfo(output).size(), 52 + 4LL * r.cols * r.rows);
        // A western longitude must come back signed, as -0.5 and not as 359.5.
        EXPECT_DOUBLE_EQ(region.minLon, r.minLon) << "the header keeps the western edge as given";

        std::vector<std::pair<int, int>> pixels;
        for (int line = 0; line < r.rows; ++line)
            for (int x = 0; x < r.cols; ++x)
                pixels.emplace_back(x, line);
        const std::vector<double> values = GdalValues(output, r.cols, r.rows, pixels);
        ASSERT_EQ(values.size(), pixels.size());
        int wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const auto [x, line] = pixels[i];
            const float expected = Known(r.northRow + line, FileColumn(r.westColumn + x));
            // The tolerance is below the step between two columns, 1 / 32768 or about 0.00003.
            // Every mismatch is counted, but only the first four are printed, since a shifted grid
            // would otherwise report thousands of nodes.
            if (std::fabs(values[i] - expected) > 1e-5 && ++wrong < 5)
                ADD_FAILURE() << "node " << x << "," << line << ": " << values[i] << " instead of " << expected;
        }
        EXPECT_EQ(wrong, 0);

        // The main program accepts the file and finds the nodes where GDAL does.
        CGeoidGrid grid;
        ASSERT_EQ(grid.Load(output), 0);
        EXPECT_EQ(grid.cols, r.cols);
        EXPECT_EQ(grid.rows, r.rows);
        grid.method = 1;
        double n = 0.0;
        // One minute east and two minutes south of the north-west corner. The unequal steps
        // matter: swapped axes or rows read from the wrong end would hit a node with another
        // height.
        ASSERT_TRUE(grid.GetHeight(r.minLon + 1.0 / 60.0, r.maxLat - 2.0 / 60.0, n));
        EXPECT_NEAR(n, Known(r.northRow + 2, FileColumn(r.westColumn + 1)), 1e-4);
    }
}

TEST(GeoidCutterExtract, SnapsOutwardToWholeMinutes)
{
    BV_REQUIRE_PEER("truncate");
    const QString input = SparseEgm2008();
    const QString output = bvtest::NewTempFolder() + QStringLiteral("/snap.geo");
    // In minutes the bounds are 300.6, 3060.3, 419.4 and 3179.4. West and south go down to 300 and
    // 3060, east and north up to 420 and 3180, so the cut never covers less than was asked for.
    egm2008::SRegion region{5.01, 51.005, 6.99, 52.99};
    ASSERT_EQ(egm2008::Extract(input, output, region), 0);
    EXPECT_DOUBLE_EQ(region.minLon, 5.0);
    EXPECT_DOUBLE_EQ(region.maxLon, 7.0);
    EXPECT_DOUBLE_EQ(region.minLat, 51.0);
    EXPECT_DOUBLE_EQ(region.maxLat, 53.0);
    EXPECT_EQ(QFileInfo(output).size(), 58616);
    // Typed decimals that lie on a minute stay on it (7 * 60 must not become 421 minutes).
    egm2008::SRegion exact{5.0, 51.0, 7.0, 53.0};
    // One column too many would show in the size: 52 + 4 * 122 * 121 = 59100 instead of 58616.
    ASSERT_EQ(egm2008::Extract(input, output, exact), 0);
    EXPECT_EQ(QFileInfo(output).size(), 58616);
}

TEST(GeoidCutterExtract, RefusesWhatItCannotCut)
{
    BV_REQUIRE_PEER("truncate");
    const QString folder = bvtest::NewTempFolder();
    const QString input = SparseEgm2008();
    const QString output = folder + QStringLiteral("/out.geo");
    const QString deflt = CGeoidCutterDlg::DefaultPathText();
    struct Case {
        const char* what;
        QString input, output;
        egm2008::SRegion region;
        int message;
    } cases[] = {
        {"default input text", deflt, output, {5, 51, 7, 53}, egm2008::kMsgBadInput},
        {"default output text", input, deflt, {5, 51, 7, 53}, egm2008::kMsgBadOutput},
        {"empty output", input, QString(), {5, 51, 7, 53}, egm2008::kMsgBadOutput},
        {"latitude 95", input, output, {5, 51, 7, 95}, egm2008::kMsgBadRange},
        {"longitude -181", input, output, {-181, 51, -180, 53}, egm2008::kMsgBadRange},
        {"not a number", input, output, {std::nan(""), 51, 7, 53}, egm2008::kMsgBadRange},
        {"west not west of east", input, output, {7, 51, 7, 53}, egm2008::kMsgLonOrder},
        {"south not south of north", input, output, {5, 53, 7, 52}, egm2008::kMsgLatOrder},
        {"2.0001 wide", input, output, {5, 51, 7.0001, 53}, egm2008::kMsgTooBig},
        {"exactly 2 x 2", input, output, {5, 51, 7, 53}, 0},
    };
    // The order of the checks counts too: latitude 95 also makes the region 44 degrees high, yet
    // the range message must win over the size message. The case that is not a number needs care,
    // because every < or > comparison with it is false. The last two cases pin the limit of 2
    // degrees as inclusive.
    for (const Case& c : cases)
        EXPECT_EQ(egm2008::Validate(c.input, c.output, c.region), c.message) << c.what;
    // Text that is no number reads as 0, which is itself a valid bound, so Validate can't tell it
    // from a typed 0.
    EXPECT_DOUBLE_EQ(egm2008::BoundValue(QStringLiteral("abc")), 0.0);
    EXPECT_DOUBLE_EQ(egm2008::BoundValue(QStringLiteral(" 5.25 ")), 5.25);

    // Files that are no EGM2008 grid, one byte short or long, and paths that cannot be used.
    for (qint64 size : {egm2008::kFileSize - 1, egm2008::kFileSize + 1}) {
        const QString wrong = folder + QStringLiteral("/wrong.dat");
        QFile f(wrong);
        // Opening for writing empties the file, so the second round starts afresh under the same
        // name.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.close();
        egm2008::SRegion region{5, 51, 7, 53};
        EXPECT_EQ(egm2008::Extract(wrong, output, region), egm2008::kMsgNotEgm2008) << size;
    }
    egm2008::SRegion region{5, 51, 7, 53};
    EXPECT_EQ(egm2008::Extract(folder + QStringLiteral("/none.dat"), output, region), egm2008::kMsgOpenInput);
    EXPECT_EQ(egm2008::Extract(input, folder + QStringLiteral("/no/such/folder/out.geo"), region), egm2008::kMsgOpenOutput);
    // The failed calls given this output path must leave nothing there, not even an empty file.
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST(GeoidCutterExtract, ReadsAnInputItMayNotWrite)
{
    BV_REQUIRE_PEER("truncate");
    // The reference grid may sit on a read-only share: it is opened for reading only.
    const QString folder = bvtest::NewUnprivilegedFolder(QStringLiteral("cutter"));
    // A file of its own, as its owner and permissions are changed below. It holds nothing but
    // zeros, so the cut succeeds here without any record markers.
    const QString input = folder + QStringLiteral("/egm.dat");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(egm2008::kFileSize), input}, {}, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(input));
    ASSERT_TRUE(QFile::setPermissions(input, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString output = folder + QStringLiteral("/out.geo");
    // Run without privileges because root may write a file whatever its permission bits say, and
    // the test would then pass even if the input were opened for writing. The result comes back as
    // one string that shows both the code and the size on failure.
    const std::string outcome = bvtest::RunUnprivileged([&] {
        egm2008::SRegion region{5, 51, 7, 53};
        const int message = egm2008::Extract(input, output, region);
        return "message " + std::to_string(message) + ", size " + std::to_string(QFile(output).size());
    });
    EXPECT_EQ(outcome, "message 0, size 58616");
}

TEST(GeoidCutterWindow, RefusesTheDefaultPaths)
{
    CGeoidCutterDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - EGM2008 Conversion Utility"));
    QString message;
    bvtest::RunDialog([&] { return dialog.exec(); },
                      [&](QDialog*) {
                          // Set explicitly, since a new dialog starts with the paths kept from an
                          // earlier one.
                          dialog.SetInputPath(CGeoidCutterDlg::DefaultPathText());
                          bvtest::RunDialog(
                              [&] {
                                  // This click brings up a message box inside the dialog's own
                                  // event loop, so it needs a second RunDialog to answer it.
                                  // Button 1 starts the extraction and button 2 closes the window.
                                  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                                  return 0;
                              },
                              [&](QDialog* box) {
                                  message = static_cast<QMessageBox*>(box)->text();
                                  box->accept();
                              });
                          QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
                      });
    EXPECT_EQ(message, QStringLiteral("Please select a valid EGM2008 input file."));
}

TEST(GeoidCutterWindow, BrowseTypeStartAndCloseKeepsTheTexts)
{
    BV_REQUIRE_PEER("truncate");
    const QString input = SparseEgm2008();
    const QString output = bvtest::NewTempFolder() + QStringLiteral("/cut.geo");
    CGeoidCutterDlg dialog;
    auto* minLon = dialog.findChild<QLineEdit*>(QStringLiteral("1003"));
    auto* maxLon = dialog.findChild<QLineEdit*>(QStringLiteral("1004"));
    ASSERT_TRUE(minLon && maxLon);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("1001"))->isReadOnly());
    QString message;
    bvtest::RunDialog(
        [&] { return dialog.exec(); },
        [&](QDialog*) {
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1007")), Qt::LeftButton);
                    return 0;
                },
                [&](QDialog* browser) {
                    auto* picker = qobject_cast<QFileDialog*>(browser);
                    // A failed ASSERT leaves only this lambda, not the test.
                    ASSERT_TRUE(picker);
                    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
                    // Typed as a user would: selectFile leaves the name field alone once it has the focus.
                    auto* typed = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_TRUE(typed);
                    typed->setText(input);
                    // The picker takes up typed text with a delay. Accepting before the selection
                    // matches could return an earlier choice, so the test waits for up to 10
                    // seconds; value(0) is an empty string while nothing is selected.
                    ASSERT_TRUE(bvtest::PumpUntil([&] { return picker->selectedFiles().value(0) == input; }, 10000));
                    browser->accept();
                });
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1008")), Qt::LeftButton);
                    return 0;
                },
                [&](QDialog* browser) {
                    auto* picker = qobject_cast<QFileDialog*>(browser);
                    ASSERT_TRUE(picker);
                    EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
                    EXPECT_EQ(picker->defaultSuffix(), QStringLiteral("geo"));
                    // Typed as a user would: selectFile leaves the name field alone once it has the focus.
                    auto* typed = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_TRUE(typed);
                    typed->setText(output);
                    ASSERT_TRUE(bvtest::PumpUntil([&] { return picker->selectedFiles().value(0) == output; }, 10000));
                    browser->accept();
                });
            // Selecting the old text first makes the typed keys replace it instead of adding to
            // it.
            minLon->selectAll();
            QTest::keyClicks(minLon, QStringLiteral("-0.5"));
            maxLon->selectAll();
            QTest::keyClicks(maxLon, QStringLiteral("0.5"));
            auto* minLat = dialog.findChild<QLineEdit*>(QStringLiteral("1005"));
            auto* maxLat = dialog.findChild<QLineEdit*>(QStringLiteral("1006"));
            minLat->selectAll();
            QTest::keyClicks(minLat, QStringLiteral("-20"));
            maxLat->selectAll();
            QTest::keyClicks(maxLat, QStringLiteral("-19.5"));
            bvtest::SaveScreen(&dialog, QStringLiteral("geoidcutter-window"));
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                    return 0;
                },
                [&](QDialog* box) {
                    message = static_cast<QMessageBox*>(box)->text();
                    box->accept();
                });
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        });
    EXPECT_EQ(message, QStringLiteral("Successfuly extracted geoid file from EGM2008 data file. Click 'Close' to exit this "
                                      "application."));
    EXPECT_EQ(dialog.OutputPath(), output);
    // One degree by half a degree is 61 x 31 nodes, 7616 bytes with the header.
    EXPECT_EQ(QFileInfo(output).size(), 52 + 4 * 61 * 31);
    // A second dialog shows that the texts outlive the first one's closing, and that bounds come
    // back as typed.
    CGeoidCutterDlg next;
    EXPECT_EQ(next.InputPath(), input);
    EXPECT_EQ(next.OutputPath(), output);
    EXPECT_EQ(next.findChild<QLineEdit*>(QStringLiteral("1003"))->text(), QStringLiteral("-0.5"));
    EXPECT_DOUBLE_EQ(next.Region().maxLat, -19.5);
}

// A geoid file that cannot be written whole (a disk that is nearly full) is told with the file and
// the system's reason, in the box and the log; the file that was there stays as it was.
TEST(GeoidCutterWindow, AnOutputThatCannotBeWrittenIsToldAndTheOldFileKept)
{
    BV_REQUIRE_PEER("truncate");
    const QString input = SparseEgm2008();
    const QString output = bvtest::NewTempFolder() + QStringLiteral("/cut.geo");
    {
        QFile old(output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier grid");
    }
    CGeoidCutterDlg dialog;
    dialog.SetInputPath(input);
    dialog.SetOutputPath(output);
    // In the order of the field numbers 1003 to 1006: both longitudes, then both latitudes.
    // SRegion orders its bounds differently, west, south, east, north.
    const char* const bounds[] = {"-0.5", "0.5", "-20", "-19.5"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = dialog.findChild<QLineEdit*>(QString::number(1003 + i));
        ASSERT_TRUE(edit);
        edit->setText(QString::fromLatin1(bounds[i]));
    }
    dialog.show();
    bvtest::CLogCapture log;
    QString message;
    {
        // The whole grid would need 7616 bytes, so writing fails partway. The limit ends with this
        // block, before the results are checked.
        bvtest::CFileSizeLimit nearlyFull(1000);
        bvtest::RunDialog(
            [&] {
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                return 0;
            },
            [&](QDialog* box) {
                message = static_cast<QMessageBox*>(box)->text();
                box->accept();
            });
    }
    const QString text = QStringLiteral("Failed to write the geoid output file; no geoid file was written.\n[%1]: File too large")
                             .arg(output);
    EXPECT_EQ(message, text);
    // Comparing with a list of one entry also proves that the error is logged once. The log has
    // the box's text on a single line; replace works in place, hence the copy of the constant
    // text.
    EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")),
              QStringList{QStringLiteral("[GeoidCutter] ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))});
    QFile kept(output);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier grid");
    // No partly written file may remain beside the old one.
    EXPECT_EQ(QDir(QFileInfo(output).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("cut.geo")});
}
