// The geoid converter's window driven as a user drives it: formats, browsing, Start, the messages
// and the settings kept between starts.
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "GeoidBinaryFormats.h"
#include "HeightGridDlg.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Drives the converter's dialog through its real widgets, found by their numeric object names, and
// checks the message texts, the files on disk and the stored settings. Each test first puts known
// format ids in the settings, because the dialog takes its starting state from them when it is
// constructed. Modal windows are handled in pairs of callables: one opens the window and blocks,
// the other works in it and must close it. These pairs nest, with the file pickers and message
// boxes inside the main dialog's own run. Stored is the one settings object the tests share, so
// values written by one test remain for the next.
QSettings& Stored()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"),
                              QStringLiteral("HeightGrid"));
    return settings;
}

void Store(int formatI, int formatO)
{
    // Format ids are stored here, not positions in the combo box.
    Stored().setValue(QStringLiteral("HeightGrid/FormatI"), formatI);
    Stored().setValue(QStringLiteral("HeightGrid/FormatO"), formatO);
    // Writes the values out, so that a dialog constructed next finds them through its own settings
    // access.
    Stored().sync();
}

// Clicks Start and returns the text of the message box that follows, closed with OK.
QStringList StartAndRead(CHeightGridDlg& dialog)
{
    QStringList texts;
    bvtest::RunDialog(
        [&] {
            // The click does not return until the message box is closed, so the box has to be
            // handled by the second callable.
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            return 0;
        },
        [&](QDialog* box) {
            texts << static_cast<QMessageBox*>(box)->text();
            // Ends the box's event loop; without it the click above would never return.
            box->accept();
        });
    return texts;
}

} // namespace

// Covers ids that select an entry and ids that match none. Neither 10 nor 77 is in the format
// list, so both leave the first entry selected, whereas 13, 9 and 12 are found.
TEST(HeightGridWindow, StoredFormatsAreSelectedOrTheFirstStays)
{
    struct Case {
        int formatI, formatO;
        const char* source;
        const char* dest;
    } cases[] = {
        {13, 0, "French Geoid File (*.mnt)", "Bathovista Geoid File (*.geo)"},
        {10, 9, "Bathovista Geoid File (*.geo)", "NOAA VDatum binary grid (*.gtx)"},
        {77, 12, "Bathovista Geoid File (*.geo)", "ASCII Sideris Grid Format (*.sid)"},
    };
    for (const Case& c : cases) {
        // Must come before the dialog is constructed, as the stored selection is checked without
        // any further action.
        Store(c.formatI, c.formatO);
        CHeightGridDlg dialog;
        auto* source = dialog.findChild<QComboBox*>(QStringLiteral("1000"));
        auto* dest = dialog.findChild<QComboBox*>(QStringLiteral("1003"));
        ASSERT_TRUE(source && dest);
        // Both boxes offer the full list, so a format that can only be read is also selectable as
        // destination.
        EXPECT_EQ(source->count(), 13);
        EXPECT_EQ(dest->count(), 13);
        EXPECT_EQ(source->currentText(), QString::fromLatin1(c.source)) << c.formatI;
        EXPECT_EQ(dest->currentText(), QString::fromLatin1(c.dest)) << c.formatO;
    }
}

TEST(HeightGridWindow, UnreadableSourceWritesNothing)
{
    Store(0, 0);
    // With no stored paths the dialog falls back to DefaultPathText, which this test uses as the
    // name of a file that does not exist.
    Stored().remove(QStringLiteral("HeightGrid/FileI"));
    Stored().remove(QStringLiteral("HeightGrid/FileO"));
    Stored().sync();
    const QString output = bvtest::NewTempFolder() + QStringLiteral("/out.geo");
    CHeightGridDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Geoid Converter Utility"));
    EXPECT_EQ(dialog.InputPath(), CHeightGridDlg::DefaultPathText());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("1001"))->isReadOnly());
    QStringList texts;
    bvtest::RunDialog([&] { return dialog.exec(); },
                      [&](QDialog*) {
                          // Only the output path is set; the input stays at the default so that
                          // opening it fails.
                          dialog.SetOutputPath(output);
                          texts = StartAndRead(dialog);
                          // Button 2 closes the main dialog and lets the outer exec() return.
                          QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
                      });
    // The file and the system's reason.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Failed to open the specified input file. Make sure the file exists and is "
                                                "accessible.\n[%1]: No such file or directory.")
                                     .arg(CHeightGridDlg::DefaultPathText())});
    EXPECT_FALSE(QFileInfo::exists(output));
    // Picks up what the dialog stored through its own settings object before the value is read.
    Stored().sync();
    EXPECT_EQ(Stored().value(QStringLiteral("HeightGrid/FileO")).toString(), output) << "kept after a failed conversion";
}

// Follows one conversion from picking the files to reading the result back, then tries a
// destination that cannot be written, and last opens a second dialog to see what was kept.
TEST(HeightGridWindow, BrowseConvertAndKeepTheChoice)
{
    Store(0, 0);
    const QString folder = bvtest::NewTempFolder();
    const QString source = folder + QStringLiteral("/source.geo");
    GeoidGridData g;
    // 1 / 0.5 gives 3 columns and 1 / 0.25 gives 5 rows, so the grid has 15 nodes.
    g.minLon = 5, g.maxLon = 6, g.minLat = 51, g.maxLat = 52, g.stepLon = 0.5, g.stepLat = 0.25;
    ASSERT_EQ(ComputeGridDimensions(g, {}), 1);
    // The heights run from 40 to 54, whole numbers that a float holds exactly, which allows the
    // exact comparison after the round trip.
    for (int i = 0; i < g.count; ++i)
        g.heights.push_back(40.0f + i);
    ASSERT_EQ(WriteGeoGrid(source, g, {}), 0);
    const QString output = folder + QStringLiteral("/dest.gtx");

    CHeightGridDlg dialog;
    auto* dest = dialog.findChild<QComboBox*>(QStringLiteral("1003"));
    QStringList done, readOnly;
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
                    ASSERT_TRUE(picker);
                    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
                    EXPECT_EQ(picker->defaultSuffix(), QStringLiteral("geo"));
                    // Suffix and filter follow the selected source format, which is id 0 from the
                    // Store call above.
                    EXPECT_EQ(picker->nameFilters(), QStringList{QStringLiteral("Bathovista Geoid Files (*.geo)")});
                    // Typed as a user would: selectFile leaves the name field alone once it has the focus.
                    auto* typed = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_TRUE(typed);
                    typed->setText(source);
                    // The picker takes up typed text through its event handling, so the test waits
                    // until it reports this path before accepting.
                    ASSERT_TRUE(bvtest::PumpUntil([&] { return picker->selectedFiles().value(0) == source; }, 10000));
                    browser->accept();
                });
            // Looks the entry up by id, since ids and positions differ. It has to precede the
            // browse click, because the save picker's suffix comes from the selected destination
            // format.
            dest->setCurrentIndex(dest->findData(9));
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1008")), Qt::LeftButton);
                    return 0;
                },
                [&](QDialog* browser) {
                    auto* picker = qobject_cast<QFileDialog*>(browser);
                    ASSERT_TRUE(picker);
                    EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
                    EXPECT_EQ(picker->defaultSuffix(), QStringLiteral("gtx"));
                    // Typed as a user would: selectFile leaves the name field alone once it has the focus.
                    auto* typed = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_TRUE(typed);
                    typed->setText(output);
                    ASSERT_TRUE(bvtest::PumpUntil([&] { return picker->selectedFiles().value(0) == output; }, 10000));
                    browser->accept();
                });
            EXPECT_EQ(dialog.InputPath(), source);
            EXPECT_EQ(dialog.OutputPath(), output);
            bvtest::SaveScreen(&dialog, QStringLiteral("heightgrid-window"));
            done = StartAndRead(dialog);
            // A read-only destination format: told so, nothing written, no completion message.
            dest->setCurrentIndex(dest->findData(13));
            // The output path still names the file just converted, so a write by mistake would
            // show in the second size check.
            readOnly = StartAndRead(dialog);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        });
    EXPECT_EQ(done, QStringList{QStringLiteral("Conversion Completed !")});
    // A 40-byte header and 15 heights of 4 bytes each make 100 bytes.
    EXPECT_EQ(QFileInfo(output).size(), 40 + 4 * 15);
    GeoidGridData back;
    // Reads the result with the format's own reader rather than through the window, so the check
    // does not depend on the dialog.
    ASSERT_EQ(ReadVdatumGrid(output, back, {}), 0);
    EXPECT_EQ(back.heights, g.heights);
    EXPECT_EQ(readOnly, QStringList{QStringLiteral(
                            "The selected destination format can be read but not written; nothing was written.")});
    EXPECT_EQ(QFileInfo(output).size(), 40 + 4 * 15) << "the earlier file is untouched";

    CHeightGridDlg next;
    EXPECT_EQ(next.InputPath(), source);
    EXPECT_EQ(next.OutputPath(), output);
    // The last selection is kept although its conversion was refused. 13 is the id held as item
    // data; with 13 entries the highest position is 12.
    EXPECT_EQ(next.findChild<QComboBox*>(QStringLiteral("1003"))->currentData().toInt(), 13);
}
