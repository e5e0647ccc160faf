// The export windows of raw data and echogram pictures, driven as a user does: the files a run
// writes, read back by their peers, and the runs that must stop or report a failure.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "RawFileTestSupport.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "exchange/EnvelopeExport.h"
#include "exchange/ui/DialogExportEchograms.h"
#include "exchange/ui/DialogExportEnvelope.h"
#include "exchange/ui/DialogExportHypack.h"
#include "exchange/ui/DialogExportSegY.h"
#include "exchange/ui/DialogExportXtf.h"
#include "exchange/ui/ExportDialogParts.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "processing/ui/AnsweredBoxes.h"
#include "project/Soundings.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using processingtest::CAnsweredBoxes;

// A project whose raw data files RAW00001 and RAW00002 hold the public SEG-Y recording (high
// frequency echoes, positions near 4.9 E 54.9 N) in UTM zone 31.
struct ExportProject {
    // The host is the first member, so it is built before the configuration, units and files and
    // outlives them all. The order of these members is the order in which they are set up.
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CRawDataFiles files;
    QString folder;
    QString out;
    // Stays false on each early return of the constructor and becomes true only when both imports
    // have counted. A test must check it before it uses the files.
    bool ready = false;

    // A constructor cannot use the ASSERT macros, so each failed step simply returns and leaves
    // ready false. REQUIRE_EXPORT_PROJECT turns that into a failure of the test.
    ExportProject()
    {
        const QString path = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
        if (!QFile::exists(path))
            return;
        CCoordSys map;
        // Both loaders give 0 on success. 32631 is the EPSG code of WGS 84 / UTM zone 31N; the
        // Hypack test expects the same number back from its exporter.
        if (cfg.LoadGrid(32631, map) != 0 || units.Load() != 0)
            return;
        cfg.SetMapCoordSys(map);
        cfg.SetUnitConverter(&units);
        folder = bvtest::NewTempFolder(QStringLiteral("rawexports"));
        QDir().mkpath(folder + QStringLiteral("/RawData"));
        out = folder + QStringLiteral("/out");
        QDir().mkpath(out);
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = IMPORT_FORMAT_SEGY;
        // The same recording is imported twice, which gives two raw data files with the same
        // contents: 414 echo records of 75 samples each. The counts in the tests below rest on
        // this.
        run.selectedFiles = {path, path};
        // The import has a coordinate system of its own besides the map's; both are loaded as the
        // same grid.
        if (cfg.LoadGrid(32631, run.coordSys) != 0)
            return;
        ready = run.ImportFiles(&files, folder).imported == 2;
    }
};

// A macro rather than a function, because the ASSERT has to return from the test itself and p has
// to live in the test's scope. The check for the recording stands before the one on ready, since a
// missing recording also leaves ready false and would otherwise show up as a failed import.
#define REQUIRE_EXPORT_PROJECT(p)                                                                   \
    ExportProject p;                                                                                \
    BV_REQUIRE_PEER_FILE(bvtest::SharedTestData(QStringLiteral("segy/f3.sgy")));                    \
    ASSERT_TRUE(p.ready)

// Searches all descendants by object name, so the tests depend on the names given to the widgets.
// EXPECT is used because ASSERT cannot stand in a function that returns a value: a missing child
// is recorded with its name and null goes back to the caller.
template <class T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The click is delivered synchronously: the whole export, including its modal boxes, runs before
// this returns. Whatever answers the boxes must therefore be in place before the call, or the test
// would hang in the first box.
void ClickOk(QWidget* dialog)
{
    QTest::mouseClick(Child<QPushButton>(dialog, "IDOK"), Qt::LeftButton);
}

// Sorted by name, so the result can be compared with a literal list whatever order the files were
// written in.
QStringList FolderFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

bool HaveSegyio()
{
    // Starts at -1 so that only an exit code of 0 set by RunProgram counts as having the module.
    int code = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import segyio")}, {},
                       &code);
    return code == 0;
}

// Takes the place of the folder opener for the length of a test and records the folders a run
// wants to show. The hook captures this object, so the destructor has to clear it; it sets null
// rather than an earlier hook, so two of these must not overlap. Declare it before the windows, so
// that it outlives them.
class OpenedFolders {
public:
    OpenedFolders()
    {
        exportparts::openFolder = [this](const QString& f) { folders << f; };
    }
    ~OpenedFolders() { exportparts::openFolder = nullptr; }
    QStringList folders;
};

} // namespace

// One window is taken through its runs in order: a failing channel, a success, a declined
// overwrite and a cleared prefix. Each step builds on the files the one before left in the output
// folder, so the steps cannot be reordered. A second window then tries a selection that matches
// nothing.
TEST(RawDataExportWindows, SegYFilesByChannelPrefixAndOverwrite)
{
    REQUIRE_EXPORT_PROJECT(p);
    // A missing segyio fails the test where the peers are required and skips it elsewhere, so a
    // machine that must have the peers cannot pass by leaving the check out.
    if (!HaveSegyio()) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    OpenedFolders opened;
    CDialogExportSegY dialog(&p.files, &p.cfg, false);
    dialog.SetOutputFolder(p.out);
    dialog.SetSelection(QStringLiteral("RAW00001;RAW00002;"));
    dialog.show();
    auto* channel = Child<QComboBox>(&dialog, "channel");
    auto* prefix = Child<QLineEdit>(&dialog, "prefix");
    EXPECT_EQ(prefix->text(), QStringLiteral("HF_"));
    // Choosing a channel rewrites the prefix: index 0 gives HF_ and index 2 gives SB_.
    channel->setCurrentIndex(2);
    EXPECT_EQ(prefix->text(), QStringLiteral("SB_"));
    {
        // No sub-bottom echoes in these files: both fail, the run says so and the window stays.
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        // ASSERT guards the access to texts[0] below: with no box shown, the index would be out of
        // range.
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("2 of 2 file(s) could not be exported"))) << qPrintable(boxes.texts[0]);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(opened.folders.isEmpty());
    }
    channel->setCurrentIndex(0);
    EXPECT_EQ(prefix->text(), QStringLiteral("HF_"));
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        // The whole list is compared, so a second box, such as a warning or a question, would fail
        // the test too.
        EXPECT_EQ(boxes.texts, QStringList{"Successfully exported one or more raw data file(s) as Seg-Y file(s)."});
    }
    EXPECT_FALSE(dialog.isVisible());
    // The folder is opened once for the run, not once for each of the two files.
    EXPECT_EQ(opened.folders, QStringList{p.out});
    EXPECT_EQ(FolderFiles(p.out), (QStringList{"HF_RAW00001.seg", "HF_RAW00002.seg"}));

    // segyio reads the traces of the file written through the window.
    int code = -1;
    // ignore_geometry makes segyio read the traces as a plain sequence, without looking for
    // inlines and crosslines. The script prints the trace count and the samples of the first
    // trace, here 414 and 75, as in the imported recording.
    const QByteArray count = bvtest::RunProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import segyio,sys\nwith segyio.open(sys.argv[1], ignore_geometry=True) as f: "
                        "print(f.tracecount, len(f.trace[0]))"),
         p.out + QStringLiteral("/HF_RAW00002.seg")},
        {}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(count.trimmed(), QByteArray("414 75"));

    // With Replace off and the files present, No writes nothing and keeps the window; a cleared
    // prefix names the files after the raw data files alone.
    QFile::remove(p.out + QStringLiteral("/HF_RAW00002.seg"));
    // The successful run closed the window, so it is shown again. HF_RAW00001.seg is still there
    // and brings up the question; the removed HF_RAW00002.seg shows whether anything is written
    // after No, even a file that would replace nothing.
    dialog.show();
    {
        CAnsweredBoxes boxes(QMessageBox::No);
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"One or more files already exist. Do you want to overwrite these file(s) ?"});
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(FolderFiles(p.out), QStringList{"HF_RAW00001.seg"});
    prefix->clear();
    // With the prefix cleared the output is RAW00002.seg, which does not exist yet, although
    // Replace is still off and HF_RAW00001.seg lies in the same folder.
    dialog.SetSelection(QStringLiteral("RAW00002;"));
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
    }
    EXPECT_EQ(FolderFiles(p.out), (QStringList{"HF_RAW00001.seg", "RAW00002.seg"}));

    // A selection naming no file of the project writes nothing.
    CDialogExportSegY other(&p.files, &p.cfg, false);
    other.SetOutputFolder(p.out);
    // The project holds only RAW00001 and RAW00002, so this name matches nothing, though the
    // selection text itself is not empty.
    other.SetSelection(QStringLiteral("RAW00099;"));
    other.show();
    {
        CAnsweredBoxes boxes;
        ClickOk(&other);
        EXPECT_EQ(boxes.texts, QStringList{"In order to export raw data, you have to select at least one existing raw "
                                           "data file."});
    }
    EXPECT_TRUE(other.isVisible());
}

// Follows the channel choice from the ticks in the tree to the stored profile value and the header
// of the file written. The stored value is a bit mask in which tree item n counts as 1 << n.
TEST(RawDataExportWindows, XtfChannelsAreStoredAndHandedToTheWriter)
{
    REQUIRE_EXPORT_PROJECT(p);
    OpenedFolders opened;
    // The profile outlives a window, so a choice stored by an earlier run would decide the ticks.
    // Deleting the section brings back the state of a first use.
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\ExportXTF"));
    {
        CDialogExportXtf fresh(&p.files, &p.cfg, false);
        // Three channels with the bits 1, 2 and 4 add up to 7.
        EXPECT_EQ(fresh.Channels(), 7u);   // nothing stored yet: every channel ticked
    }
    CDialogExportXtf dialog(&p.files, &p.cfg, false);
    dialog.SetOutputFolder(p.out);
    dialog.SetSelection(QStringLiteral("RAW00001;"));
    dialog.show();
    QTest::mouseClick(Child<QPushButton>(&dialog, "selectNone"), Qt::LeftButton);
    {
        CAnsweredBoxes boxes;
        // The refused run leaves the window open, which is why the next click needs no show().
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"You have to select which echogram envelopes to export. At this moment "
                                           "nothing is selected."});
    }
    // Only the high frequency: the public recording's echoes.
    auto* tree = Child<QTreeWidget>(&dialog, "channels");
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"Successfully exported one or more raw data file(s) as XTF file(s)."});
    }
    // Item 0 alone gives 1. The default of 0 in the call makes a value that was never stored fail
    // the check.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences\\ExportXTF"), QStringLiteral("Items"), 0), 1);
    const QByteArray xtf = bvtest::ReadAll(p.out + QStringLiteral("/RAW00001.xtf"));
    // An XTF file header takes 1024 bytes, so a larger file holds packets after it. The ASSERT
    // also protects the reads at bytes 0 and 166.
    ASSERT_GT(xtf.size(), 1024);
    EXPECT_EQ(static_cast<unsigned char>(xtf[0]), 0x7B);   // XTF file header
    EXPECT_EQ(static_cast<unsigned char>(xtf[166]), 1);    // one sonar channel

    // Sub-bottom only on files without sub-bottom echoes: stored as 4, and a failure is reported.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(2)->setCheckState(0, Qt::Checked);
    dialog.show();
    // RAW00001.xtf is left from the run before. With Replace ticked no question comes up, so the
    // only box is the failure report.
    Child<QCheckBox>(&dialog, "replace")->setChecked(true);
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("1 of 1 file(s) could not be exported")));
    }
    // Item 2 alone gives 1 << 2 = 4. The choice is stored although the export itself failed.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences\\ExportXTF"), QStringLiteral("Items"), 0), 4);
    EXPECT_TRUE(dialog.isVisible());
}

// A raw data file whose echo file ends inside a record (a recording ended by a power loss): the
// SEG-Y and XTF windows write the whole records before the cut and close with a warning that names
// the output, where the echo file ends and how many records were read, rather than a success.
TEST(RawDataExportWindows, SegYAndXtfOfACutEchoFileToldInTheClosingBox)
{
    REQUIRE_EXPORT_PROJECT(p);
    OpenedFolders opened;
    // Files()[1] is RAW00002; RAW00001 keeps its whole echo file.
    const QString binPath = BinPathOfRawFile(p.files.Files()[1]->path);
    const QByteArray whole = bvtest::ReadAll(binPath);
    // Pins the record size that the cut relies on: 26 + 58 + 2 * 75 = 234 bytes, and 414 records
    // make 96876 bytes. Were the layout to change, the test would stop here and not cut at a wrong
    // place.
    ASSERT_EQ(whole.size(), 414 * (26 + 58 + 2 * 75));
    // Keeps 100 * 234 + 150 = 23550 bytes, that is 100 whole records and the first 150 bytes of
    // record 101. These are the numbers the warning has to give.
    ASSERT_TRUE(bvtest::WriteAll(binPath, whole.left(100 * (26 + 58 + 2 * 75) + 150)));
    const QString told = QStringLiteral("The echo file ends inside echo record 101 (150 of its 234 bytes are there): the 100 "
                                        "whole echo record(s) before it were read.");
    // The closing box's icon and text.
    struct SBox {
        QMessageBox::Icon icon;
        QString text;
    };
    QList<SBox> boxes;
    // A modal box runs its own event loop inside the click on OK, so this timer keeps firing while
    // ClickOk waits. Each tick looks for an open box, notes it and closes it.
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The icon and text are taken before the click, because the click ends the box.
            boxes.append({box->icon(), box->text()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    answering.start();
    CDialogExportSegY segy(&p.files, &p.cfg, false);
    segy.SetOutputFolder(p.out);
    segy.SetSelection(QStringLiteral("RAW00002;"));
    segy.show();
    ClickOk(&segy);
    CDialogExportXtf xtf(&p.files, &p.cfg, false);
    xtf.SetOutputFolder(p.out);
    xtf.SetSelection(QStringLiteral("RAW00002;"));
    xtf.show();
    // The high frequency only: the recording's echoes.
    QTest::mouseClick(Child<QPushButton>(&xtf, "selectNone"), Qt::LeftButton);
    Child<QTreeWidget>(&xtf, "channels")->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ClickOk(&xtf);
    answering.stop();
    // One box for each window, in the order the exports ran; a question or a further message would
    // change the count.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(boxes[0].text.toStdString(),
              ("Exported the raw data file(s) as Seg-Y file(s), 1 of them in part:\n\nHF_RAW00002.seg: " + told).toStdString());
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].text.toStdString(),
              ("Exported the raw data file(s) as XTF file(s), 1 of them in part:\n\nRAW00002.xtf: " + told).toStdString());
    // An export in part still counts as done: the window closes and the folder is opened, unlike a
    // run in which a file could not be exported.
    EXPECT_FALSE(segy.isVisible());
    EXPECT_FALSE(xtf.isVisible());
    EXPECT_EQ(opened.folders.join(QLatin1Char('|')).toStdString(), (p.out + QLatin1Char('|') + p.out).toStdString());
    EXPECT_EQ(FolderFiles(p.out).join(QLatin1Char('|')).toStdString(), "HF_RAW00002.seg|RAW00002.xtf");
    // 100 traces of 240 + 150 bytes after the file's 3600.
    EXPECT_EQ(bvtest::ReadAll(p.out + QStringLiteral("/HF_RAW00002.seg")).size(), 3600 + 100 * (240 + 2 * 75));
}

// Checks that the fields start with the full ranges of the chosen files, that odd ranges are put
// right and not refused, and that a file without its echoes is reported.
TEST(RawDataExportWindows, EnvelopeRangesFromTheScanAndMissingEchoes)
{
    REQUIRE_EXPORT_PROJECT(p);
    OpenedFolders opened;
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\ExportEnvelope"));
    CDialogExportEnvelope dialog(&p.files, &p.cfg, false);
    // The selection goes in before Initialize, because the totals checked below belong to the
    // files chosen: 2 * 414 = 828 pings and at most 75 samples.
    dialog.SetSelection(QStringLiteral("RAW00001;RAW00002;"));
    dialog.Initialize();
    dialog.SetOutputFolder(p.out);
    dialog.show();
    EXPECT_EQ(dialog.PingTotal(), 828u);
    EXPECT_EQ(dialog.LargestSampleCount(), 75u);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "pingMax")->text(), QStringLiteral("828"));
    EXPECT_EQ(Child<QLineEdit>(&dialog, "sampleMax")->text(), QStringLiteral("75"));
    // Two ranges that need correcting: a first ping of 0, which becomes 1, and sample limits the
    // wrong way round, 75 to 74, which are exported as 74 to 75. Pings 1 to 3 then give three
    // lines after the header.
    Child<QLineEdit>(&dialog, "pingMin")->setText(QStringLiteral("0"));
    Child<QLineEdit>(&dialog, "pingMax")->setText(QStringLiteral("3"));
    Child<QLineEdit>(&dialog, "sampleMin")->setText(QStringLiteral("75"));
    Child<QLineEdit>(&dialog, "sampleMax")->setText(QStringLiteral("74"));
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"Successfully exported one or more raw data file(s) as return envelope (CSV) "
                                           "data."});
    }
    EXPECT_EQ(Child<QLineEdit>(&dialog, "pingMin")->text(), QStringLiteral("1"));
    EXPECT_EQ(FolderFiles(p.out), (QStringList{"RAW00001_Envelope.csv", "RAW00002_Envelope.csv"}));
    const QList<QByteArray> lines = bvtest::ReadAll(p.out + QStringLiteral("/RAW00001_Envelope.csv")).split('\n');
    ASSERT_EQ(lines.size(), 5);   // header, three pings, the empty rest after the last line end
    EXPECT_EQ(lines[0], QByteArray("Ping#,Channel,Time,Z-Value\r"));
    EXPECT_TRUE(lines[1].startsWith("1,1,")) << lines[1].constData();
    EXPECT_EQ(lines[1].count(','), 5);   // four columns, then samples 74 and 75
    // The corrected lower limit is stored, not the 75 that was typed in.
    EXPECT_EQ(bvplatform::CProfile::GetString(QStringLiteral("Preferences\\ExportEnvelope"), QStringLiteral("SampleMin")),
              QStringLiteral("74"));

    // A file whose echoes are gone: reported, nothing claims success.
    QFile::remove(CRawDataFile::BinPathOf(p.files.Files()[1]->path));
    // The CSV files of the run before are still there; with Replace ticked they bring up no
    // question.
    Child<QCheckBox>(&dialog, "replace")->setChecked(true);
    dialog.show();
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        // Exactly one box: the failure of one file must not be followed by a success message for
        // the other.
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("1 of 2 file(s) could not be exported")));
    }
    EXPECT_TRUE(dialog.isVisible());
}

// Each raw data export with the recording being made among the files chosen: an output of its
// name is there already, and while the question whether to replace the outputs is open the
// recording stops without records and leaves the project (as a timed recording's stop does).
// Yes exports the other file; the recording is named as not exported, in the box and the log,
// and its old output is left as it was.
TEST(RawDataExportWindows, ARecordingThatLeavesTheProjectUnderTheOverwriteQuestion)
{
    REQUIRE_EXPORT_PROJECT(p);
    OpenedFolders opened;
    // One row for each kind of window, so that the same steps run against all three. The tag is
    // the text with which the window's log line begins.
    struct Case {
        const char* tag;
        const char* success;
        // The window on the files, and where it writes a file of that name.
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<QString(QDialog*, const QString& name)> output;
        // The output of RAW00001 is one of the kind: its header, and more.
        std::function<bool(const QByteArray& bytes)> wrote;
    };
    const Case cases[] = {
        {"[SegY-Export]", "Seg-Y",
         [&p] { return std::unique_ptr<QDialog>(new CDialogExportSegY(&p.files, &p.cfg, false)); },
         [](QDialog* d, const QString& name) { return static_cast<CDialogExportSegY*>(d)->OutputPath(name); },
         [](const QByteArray& bytes) { return bytes.size() > 3600; }},
        {"[XTF-Export]", "XTF",
         [&p] { return std::unique_ptr<QDialog>(new CDialogExportXtf(&p.files, &p.cfg, false)); },
         [&p](QDialog*, const QString& name) { return p.out + QLatin1Char('/') + name + QStringLiteral(".xtf"); },
         [](const QByteArray& bytes) { return bytes.size() > 1024 && static_cast<unsigned char>(bytes[0]) == 0x7B; }},
        {"[Export-Envelope]", "return envelope (CSV)",
         [&p] { return std::unique_ptr<QDialog>(new CDialogExportEnvelope(&p.files, &p.cfg, false)); },
         [&p](QDialog*, const QString& name) {
             // A local object with just a name and a path, never added to the project, so that the
             // exporter's own naming rule gives the path and the test need not repeat it.
             CRawDataFile named;
             named.name = name;
             named.path = p.folder + QStringLiteral("/RawData/") + name;
             return CEnvelopeExport::OutputPath(p.out, named);
         },
         [](const QByteArray& bytes) {
             // More than one line end means that at least one ping follows the header.
             return bytes.startsWith("Ping#,Channel,Time,Z-Value\r\n") && bytes.count('\n') > 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Each round starts with an empty folder, so the list of files at its end holds only what
        // this round put there.
        QDir(p.out).removeRecursively();
        QDir().mkpath(p.out);
        // The new file joins the project as RAW00003 and stands for the recording under way. The
        // timer below removes it again, so each round gets the same name.
        CRawDataFile* recording = p.files.NewFile(p.folder);
        ASSERT_NE(recording, nullptr);
        // A copy of the name, since the file object must not be used once it has left the project.
        const QString name = recording->name;
        ASSERT_EQ(name, QStringLiteral("RAW00003"));
        std::unique_ptr<QDialog> dialog = c.make();
        // The windows are set up through their own types, as QDialog has none of these setters.
        // All three choose the high frequency or need no channel, so that RAW00001 can be exported
        // and only RAW00003 fails.
        if (auto* envelope = dynamic_cast<CDialogExportEnvelope*>(dialog.get())) {
            envelope->SetSelection(QStringLiteral("RAW00001;RAW00003;"));
            envelope->Initialize();
            envelope->SetOutputFolder(p.out);
        } else if (auto* segy = dynamic_cast<CDialogExportSegY*>(dialog.get())) {
            segy->SetOutputFolder(p.out);
            segy->SetSelection(QStringLiteral("RAW00001;RAW00003;"));
            Child<QComboBox>(segy, "channel")->setCurrentIndex(0);
        } else if (auto* xtf = dynamic_cast<CDialogExportXtf*>(dialog.get())) {
            xtf->SetOutputFolder(p.out);
            xtf->SetSelection(QStringLiteral("RAW00001;RAW00003;"));
            QTest::mouseClick(Child<QPushButton>(xtf, "selectNone"), Qt::LeftButton);
            Child<QTreeWidget>(xtf, "channels")->topLevelItem(0)->setCheckState(0, Qt::Checked);
        }
        // Replace off, whatever an earlier run left: the outputs there are asked about.
        Child<QCheckBox>(dialog.get(), "replace")->setChecked(false);
        dialog->show();
        // Asked after the window is set up, since the Seg-Y name carries the prefix that follows
        // from the channel.
        const QString kept = c.output(dialog.get(), name);
        const QString written = c.output(dialog.get(), QStringLiteral("RAW00001"));
        {
            // The block closes the file, and so flushes it, before the export looks at it. The
            // text is 17 bytes long and is compared again at the end.
            QFile earlier(kept);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            ASSERT_EQ(earlier.write("an earlier export"), 17);
        }

        // Starts only now, so that it holds the messages of this run and not those of the setup.
        bvtest::CLogCapture log;
        QStringList told;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            told << box->text();
            // The first box is the overwrite question. The recording is removed while that box is
            // open, before Yes is clicked, so the export goes on with a choice made before the
            // file left. Setting the pointer to null keeps the second box from removing it again.
            // That box has no Yes button, so OK is clicked there.
            if (recording) {
                p.files.Remove(recording);
                recording = nullptr;
            }
            (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok))->click();
        });
        user.start(20);
        ClickOk(dialog.get());
        user.stop();

        // Two boxes in this order: the question, then the report that names the output left alone.
        // A success message would be a third entry.
        EXPECT_EQ(told, (QStringList{QStringLiteral("One or more files already exist. Do you want to overwrite these file(s) ?"),
                                     QStringLiteral("1 of 2 file(s) could not be exported (see the Processing log):\n%1")
                                         .arg(QDir::toNativeSeparators(kept))}));
        EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("Processing")),
                  QStringList{QStringLiteral("%1 The raw data file [RAW00003] left the project while the question was open: "
                                             "it is not exported.").arg(QLatin1String(c.tag))});
        EXPECT_TRUE(dialog->isVisible());
        // RAW00001 sorts before RAW00003, so the written file comes first in the list by name.
        EXPECT_EQ(FolderFiles(p.out), (QStringList{QFileInfo(written).fileName(), QFileInfo(kept).fileName()}));
        EXPECT_TRUE(c.wrote(bvtest::ReadAll(written))) << bvtest::ReadAll(written).left(64).toHex().constData();
        EXPECT_EQ(bvtest::ReadAll(kept), QByteArray("an earlier export"));
        QStringList names;
        for (const CRawDataFile* f : p.files.Files())
            names << f->name;
        EXPECT_EQ(names, (QStringList{QStringLiteral("RAW00001"), QStringLiteral("RAW00002")}));
    }
}

// Besides the data files, this export writes a catalogue named after the project. The names of the
// data files are taken from the exporter, and the test checks only their numbering.
TEST(RawDataExportWindows, HypackFilesCatalogueAndOverwrite)
{
    REQUIRE_EXPORT_PROJECT(p);
    OpenedFolders opened;
    CDialogExportHypack dialog(&p.files, &p.cfg, QStringLiteral("F3 survey"), false);
    dialog.SetOutputFolder(p.out);
    dialog.SetSelection(QStringLiteral("RAW00002;RAW00001;"));
    dialog.show();
    // The projection comes from the project's grid, so there is nothing to choose and the button
    // for it is off.
    EXPECT_EQ(dialog.Exporter().epsg, 32631);
    EXPECT_NE(Child<QLabel>(&dialog, "system")->text(), QStringLiteral("<Failed to detect, select files first>"));
    EXPECT_FALSE(Child<QPushButton>(&dialog, "selectProjection")->isEnabled());
    QStringList names;
    // Only the file name is taken from each path and joined to the output folder of this test.
    for (const QString& path : dialog.Exporter().OutputPaths(QStringLiteral("RAW00002;RAW00001;")))
        names << p.out + QLatin1Char('/') + QFileInfo(path).fileName();
    ASSERT_EQ(names.size(), 2);
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"Successfully exported one or more raw data file(s) as HYPACK raw data."});
    }
    const QString first = QFileInfo(names[0]).fileName();
    const QString second = QFileInfo(names[1]).fileName();
    EXPECT_TRUE(first.startsWith(QStringLiteral("001_")) && second.startsWith(QStringLiteral("002_")));
    // The catalogue holds one file name per line, each ended by CR LF, in the order of the numbers
    // 001 and 002.
    EXPECT_EQ(bvtest::ReadAll(p.out + QStringLiteral("/F3 survey.log")),
              (first + QStringLiteral("\r\n") + second + QStringLiteral("\r\n")).toUtf8());
    const QByteArray text = bvtest::ReadAll(names[0]);
    EXPECT_TRUE(text.startsWith("FTP NEW 2\r\n"));
    EXPECT_TRUE(text.contains("\r\nPOS 0 "));

    // Replace off and the files there: No writes nothing and keeps the window.
    QFile::remove(names[1]);
    // A new window on the same folder. The first data file is still there and brings up the
    // question; the second was removed and must still be missing after No.
    CDialogExportHypack again(&p.files, &p.cfg, QStringLiteral("F3 survey"), false);
    again.SetOutputFolder(p.out);
    again.SetSelection(QStringLiteral("RAW00002;RAW00001;"));
    again.show();
    {
        CAnsweredBoxes boxes(QMessageBox::No);
        ClickOk(&again);
        EXPECT_EQ(boxes.texts, QStringList{"One or more files already exist. Do you want to overwrite these file(s) ?"});
    }
    EXPECT_TRUE(again.isVisible());
    EXPECT_FALSE(QFile::exists(names[1]));
}

// Checks the layout of the page pixel by pixel, then the other picture formats and the overwrite
// question. The sounding sets are built by hand and find their echoes through the raw data file
// named as their source.
TEST(RawDataExportWindows, EchogramPicturesPanelsAndFormats)
{
    REQUIRE_EXPORT_PROJECT(p);
    OpenedFolders opened;
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\ExportEchoGrams"));
    CSoundings soundings;
    auto* line = new CSounding();
    line->name = QStringLiteral("Line 12");
    line->source = QStringLiteral("RAW00001");
    for (int k = 0; k < 20; ++k) {
        auto* r = new CSoundingRecord();
        // The times start at the first echo record of RAW00001 and go up by 1, so that the set
        // falls within the recording. The depths run from 10.0 to 11.9.
        r->time = p.files.Files()[0]->records.front()->time + k;
        r->depthHi = 10.0 + 0.1 * k;
        line->AddRecord(r);
    }
    soundings.Add(line);
    auto* bare = new CSounding();
    bare->name = QStringLiteral("Bare");
    // No raw data file of the project has this name and the set has no records, so its panel has
    // nothing to draw.
    bare->source = QStringLiteral("RAW00099");
    soundings.Add(bare);
    CConfiguration config;
    CDialogExportEchograms::Context context;
    context.soundings = &soundings;
    context.files = &p.files;
    context.config = &config;
    CDialogExportEchograms dialog(context);
    dialog.SetOutputFolder(p.out);
    dialog.SetSelection(QStringLiteral("Line 12;"));
    dialog.show();
    {
        // First use: nothing ticked.
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"You have to select which items to export. At this moment nothing is "
                                           "selected."});
    }
    auto* tree = Child<QTreeWidget>(&dialog, "panels");
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);   // graph
    tree->topLevelItem(1)->setCheckState(0, Qt::Checked);   // high frequency echogram
    {
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"The echogram image files have been exported to the specified folder "
                                           "successfully."});
    }
    const QString png = p.out + QStringLiteral("/Line 12_EchoGrams.png");
    QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    bvtest::SaveScreen(picture, QStringLiteral("echogram_pictures"));
    // Each ticked panel adds 500 rows to a page 1000 wide: a margin of 10, the panel of 480 and
    // another 10. Two panels make 1000 rows.
    EXPECT_EQ(picture.size(), QSize(1000, 1000));
    // Panels at y = 10 and y = 510, each 980 by 480, on a white page.
    const auto drawn = [&picture](int x0, int y0) {
        int marks = 0;
        for (int y = y0; y < y0 + 480; y += 7)
            for (int x = x0; x < x0 + 980; x += 7)
                marks += picture.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        return marks;
    };
    // These rows lie in the top margin, the gap between the panels and the bottom margin.
    for (int y : {0, 5, 495, 505, 995})
        for (int x : {0, 500, 995})
            EXPECT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    EXPECT_EQ(picture.pixel(5, 700), qRgb(255, 255, 255));
    EXPECT_GT(drawn(10, 10), 100);
    EXPECT_GT(drawn(10, 510), 100);
    // Each panel's own background fills its 980 by 480 slot and no more.
    const QRgb panelBackground = picture.pixel(10, 10);
    EXPECT_NE(panelBackground, qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(10, 510), panelBackground);
    // The last pixels inside a panel: 10 + 980 - 1 = 989 across, and 10 + 480 - 1 = 489 or 510 +
    // 480 - 1 = 989 down.
    for (const QPoint at : {QPoint(989, 10), QPoint(10, 489), QPoint(989, 989)})
        EXPECT_NE(picture.pixel(at), qRgb(255, 255, 255)) << at.x() << "," << at.y();
    // The pixels just outside, one step beyond each edge: 9 and 990 across, 490, 509 and 990 down.
    // Together with the check before, an offset of a single pixel is noticed.
    for (const QPoint at : {QPoint(9, 10), QPoint(990, 10), QPoint(10, 490), QPoint(10, 509), QPoint(10, 990)})
        EXPECT_EQ(picture.pixel(at), qRgb(255, 255, 255)) << at.x() << "," << at.y();
    // The second panel holds the echoes: dark samples, which the depth graph has none of.
    const auto dark = [&picture](int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 480; y += 3)
            for (int x = 10; x < 990; x += 3)
                n += qRed(picture.pixel(x, y)) < 80 && qGreen(picture.pixel(x, y)) < 80 ? 1 : 0;
        return n;
    };
    // Every third pixel is looked at, 160 rows of 327, so about 52000 samples per panel. The wide
    // gap between 2000 and 300 leaves room for text and lines in the graph.
    EXPECT_GT(dark(510), 2000);
    EXPECT_LT(dark(10), 300);
    // The mask does not follow the tree order here: the graph, item 0, counts 8 and the high
    // frequency, item 1, counts 1, together 9.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences\\ExportEchoGrams"), QStringLiteral("Items"), 0),
              9);

    // The other formats by extension; sizes read back. A set without echoes gives a white panel.
    auto* format = Child<QComboBox>(&dialog, "format");
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(3)->setCheckState(0, Qt::Checked);   // sub-bottom only
    dialog.SetSelection(QStringLiteral("Bare;"));
    for (int index : {1, 2, 4}) {
        format->setCurrentIndex(index);
        // Shown anew in each round, because a successful export closes the window.
        dialog.show();
        CAnsweredBoxes boxes;
        ClickOk(&dialog);
        ASSERT_EQ(boxes.texts.size(), 1) << index;
        const QString path = p.out + QStringLiteral("/Bare_EchoGrams") + format->currentData().toString();
        QImageReader reader(path);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << qPrintable(path) << " " << qPrintable(reader.errorString());
        EXPECT_EQ(image.size(), QSize(1000, 500));
        // The mask drops the alpha byte, which can differ between formats, and compares the colour
        // alone. The point is the middle of the single panel.
        EXPECT_EQ(image.pixel(500, 250) & 0xFFFFFF, 0xFFFFFFu);
    }
    EXPECT_EQ(QImageReader(p.out + QStringLiteral("/Bare_EchoGrams.gif")).format(), QByteArray("gif"));

    // Replace off and the picture there: No writes nothing.
    format->setCurrentIndex(0);
    dialog.SetSelection(QStringLiteral("Line 12;"));
    dialog.show();
    // The time of the picture from the first run; if it is unchanged after No, the file was not
    // written again.
    const QDateTime before = QFileInfo(png).lastModified();
    {
        CAnsweredBoxes boxes(QMessageBox::No);
        ClickOk(&dialog);
        EXPECT_EQ(boxes.texts, QStringList{"One or more files already exist. Do you want to overwrite these file(s) ?"});
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QFileInfo(png).lastModified(), before);
}

// Needs neither the recording nor an import: a raw data file and a sounding set with just a name
// are enough to get past the checks on the selection. The windows get no configuration, so the
// folder has to be refused before one is needed.
TEST(RawDataExportWindows, EveryWindowRefusesAFolderThatIsNotThere)
{
    CRawDataFiles files;
    CSoundings soundings;
    auto* file = new CRawDataFile();
    file->name = QStringLiteral("RAW00001");
    files.Add(file);
    auto* set = new CSounding();
    set->name = QStringLiteral("Line 1");
    soundings.Add(set);
    // Only the parent folder is created, so this path is sure not to exist.
    const QString missing = bvtest::NewTempFolder(QStringLiteral("exportnowhere")) + QStringLiteral("/missing");
    CDialogExportEchograms::Context context;
    context.soundings = &soundings;
    CDialogExportEchograms echograms(context);
    echograms.SetSelection(QStringLiteral("Line 1;"));
    // Without a tick the window could refuse because nothing is selected, and the folder would not
    // be what is tested.
    echograms.findChild<QTreeWidget*>(QStringLiteral("panels"))->topLevelItem(0)->setCheckState(0, Qt::Checked);
    CDialogExportEnvelope envelope(&files, nullptr, false);
    CDialogExportHypack hypack(&files, nullptr, QStringLiteral("P"), false);
    CDialogExportSegY segy(&files, nullptr, false);
    CDialogExportXtf xtf(&files, nullptr, false);
    envelope.SetSelection(QStringLiteral("RAW00001;"));
    hypack.SetSelection(QStringLiteral("RAW00001;"));
    segy.SetSelection(QStringLiteral("RAW00001;"));
    xtf.SetSelection(QStringLiteral("RAW00001;"));
    echograms.SetOutputFolder(missing);
    envelope.SetOutputFolder(missing);
    hypack.SetOutputFolder(missing);
    segy.SetOutputFolder(missing);
    xtf.SetOutputFolder(missing);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&echograms, &envelope, &hypack, &segy, &xtf}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        // A new list for each window, so each must show exactly this one message.
        CAnsweredBoxes boxes;
        ClickOk(dialog);
        EXPECT_EQ(boxes.texts, QStringList{"The folder name supplied is invalid, or the folder does not exist."});
        EXPECT_TRUE(dialog->isVisible());
    }
}

// Draws the graph through Picture alone, without showing the window or writing a file, and
// compares the height of the line near both ends of the panel.
TEST(RawDataExportWindows, EchogramGraphPointsDownForDepthsAndUpForElevations)
{
    CConfiguration config;
    CSoundings soundings;
    CDialogExportEchograms::Context context;
    context.soundings = &soundings;
    context.config = &config;
    CDialogExportEchograms dialog(context);
    // The same rising values over time: depths without tide, elevations (tide - depth) with it.
    const auto makeSet = [](bool tide) {
        auto* set = new CSounding();
        set->name = tide ? QStringLiteral("Tide") : QStringLiteral("Depth");
        for (int k = 0; k < 20; ++k) {
            auto* r = new CSoundingRecord();
            r->time = 1.7e9 + k;
            // Without tide the depths grow from 8.0 to 9.9. With it the depth stays at 10.0 and
            // only the tide changes, so a rise in the picture can come only from tide - depth.
            r->depthHi = tide ? 10.0 : 8.0 + 0.1 * k;
            if (tide)
                r->tide = 0.1 * k;   // elevation -10.0 rising to -8.1
            set->AddRecord(r);
        }
        return set;
    };
    // The height of the red line in a column of the graph panel.
    const auto lineAt = [](const QImage& picture, int x) {
        // Goes down the rows of the panel, 10 to 489, and gives the first red pixel, so a smaller
        // result means higher up. -1 means that the column has no red.
        for (int y = 10; y < 490; ++y) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80)
                return y;
        }
        return -1;
    };
    for (bool tide : {false, true}) {
        SCOPED_TRACE(tide);
        // The set is never added to the soundings, so the test owns it and has to free it.
        std::unique_ptr<CSounding> set(makeSet(tide));
        // 8 is the bit of the graph alone, hence a single panel and a page of 500 rows.
        const QImage picture = dialog.Picture(set.get(), 8);
        ASSERT_EQ(picture.size(), QSize(1000, 500));
        bvtest::SaveScreen(picture, tide ? QStringLiteral("echogram_graph_tide") : QStringLiteral("echogram_graph_depth"));
        const int left = lineAt(picture, 150), right = lineAt(picture, 850);
        // Stops on the -1 of a column without a line, which would make the comparisons below
        // meaningless.
        ASSERT_GT(left, 0);
        ASSERT_GT(right, 0);
        // Rows count downwards, so a climbing line has the larger row on the left. The distance of
        // 200 rows also shows that the curve makes use of the panel's height.
        if (tide)
            EXPECT_GT(left, right + 200);   // rising elevations climb
        else
            EXPECT_LT(left + 200, right);   // growing depths go down
    }
}
