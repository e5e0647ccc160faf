// The raw data analyser and the raw data file manager on real RAW files: the analyser's cells
// against an independent reading of the file (Python's % formatting), the manager's columns
// against the file system, and what its commands do to the files on disk.
#include <gtest/gtest.h>

#include <map>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include "UiTestGeo.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawFileTestSupport.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ui/DialogAnalyze.h"
#include "acquisition/ui/DialogFiles.h"
#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/RawDataAnalyzeModel.h"
#include "acquisition/ui/RawDataColumns.h"

using dlgtext::Find;
using namespace shelltest;

namespace {

// One record of every kind the analyser shows, with the cases its cells must tell apart: the two
// depth start markers, a depth without either frequency, a position with geographic coordinates
// only, a heading and a motion record with some values missing, a label with spaces.
const char* const kFixture =
    "DPT 00000004 00000001 1700000000.000 0.000 0.000 0.000\r\n"
    "DPT 00000008 00000001 1700000000.000 0.000 0.000 0.000\r\n"
    "DPT 00000003 00000001 1700000000.250 0.100 10.250 12.500\r\n"
    "DPT 00000001 00000001 1700000000.500 0.100 10.375 0.000\r\n"
    "DPT 00000000 00000001 1700000000.750 0.100 0.000 0.000\r\n"
    "DPT 00000002 00000001 1700000001.000 0.100 0.000 7.125\r\n"
    "BTM 00000000 00000002 1700000001.100 0.000 -12.500 -14.500 3.000 4.000 0.125 0.875 99.500 100.500\r\n"
    "POS 00000007 00000003 1700000001.200 0.000 512345.678 6543210.987 45.250 2.125 10.123456789 59.987654321 123456.250\r\n"
    "POS 00000001 00000003 1700000001.300 0.000 0.000 0.000 0.000 0.000 10.123456789 59.987654321 000007.500\r\n"
    "HDG 00000001 00000004 1700000001.400 0.000 359.99 0.00\r\n"
    "HDG 00000003 00000004 1700000001.500 0.000 12.34 10.01\r\n"
    "SPD 00000001 00000005 1700000001.600 0.000 4.56\r\n"
    "GPS 00000000 00000006 1700000001.700 0.000 4 9 23 3\r\n"
    "GPS 00000000 00000006 1700000001.800 0.000 1 12 0 0\r\n"
    "DOP 00000007 00000007 1700000001.900 0.000 0.90 1.45 1.70\r\n"
    "TID 00000001 00000008 1700000002.000 0.000 -0.375\r\n"
    "MOT 00000007 00000009 1700000002.100 0.000 0.125 -1.500 2.250\r\n"
    "MOT 00000005 00000009 1700000002.200 0.000 -0.050 0.000 -3.335\r\n"
    "SVS 00000001 0000000A 1700000002.300 0.000 1485.125\r\n"
    "ANN 00000000 0000000B 1700000002.400 0.000 Line 7 start\r\n"
    "TRC 00000000 00000001 1700000002.500 0.000 $SDDPT,10.25,0.0*57\r\n";

QString WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {};
    return path;
}

} // namespace

TEST(DialogAnalyze, EveryCellMatchesTheRawLinePrintedByPython)
{
    BV_REQUIRE_PEER("python3");
    uitest::Geo geo;
    const QString path = WriteText(bvtest::NewTempFolder() + QStringLiteral("/RAW00001"), kFixture);
    ASSERT_FALSE(path.isEmpty());
    CRawDataFile file;
    file.path = path;
    file.name = QStringLiteral("RAW00001");
    ASSERT_EQ(file.Load(), 0);

    int exitCode = -1;
    const QByteArray peer =
        bvtest::RunProgram(QStringLiteral("python3"),
                           {QStringLiteral(BV_TEST_SOURCE_DIR "/AnalyzerPeer.py"), path}, {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    std::vector<std::vector<QStringList>> expected(CRawDataColumns::Count);
    for (const QByteArray& line : peer.split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList cells = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const int kind = cells.takeFirst().toInt();
        expected[kind].push_back(cells);
    }

    CDialogAnalyze dialog(&file, &geo.cfg);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Analyze raw data file");
    EXPECT_EQ(Find<QLabel>(&dialog, 1544)->text(), "RAW00001");
    QString date;
    EXPECT_EQ(Find<QLabel>(&dialog, 1636)->text(), geo.cfg.FormatDateLong(1700000000, date, false));
    CRawDataAnalyzeModel* model = dialog.Model();
    int cellsCompared = 0;
    for (int kind = 0; kind < CRawDataColumns::Count; ++kind) {
        const CRawDataColumns& columns = CRawDataColumns::Table()[kind];
        ASSERT_EQ(dialog.KindIndex(), kind);
        EXPECT_EQ(Find<QLabel>(&dialog, 1478)->text(), QString::fromLatin1(columns.title).toUpper());
        ASSERT_EQ(model->rowCount(), static_cast<int>(expected[kind].size())) << columns.title;
        ASSERT_EQ(model->columnCount(), static_cast<int>(columns.columns));
        for (int c = 0; c < model->columnCount(); ++c)
            EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), columns.headings[c]);
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList want = expected[kind][r];
            QString time;
            geo.cfg.FormatTimeMs(want.takeFirst().toDouble(), time, false);
            EXPECT_FALSE(time.isEmpty());
            EXPECT_EQ(model->CellText(r, 0), time);
            if (kind == 5)
                want[0] = CCfg::GetFixQualityName(want[0].mid(3).toInt());
            for (int c = 1; c < model->columnCount(); ++c, ++cellsCompared)
                EXPECT_EQ(model->data(model->index(r, c), Qt::DisplayRole).toString(), want[c - 1])
                    << columns.title << " row " << r << " column " << c;
        }
        if (kind == 0)
            SaveScreen(Grab(&dialog), QStringLiteral("DialogAnalyze_Depth"));
        if (kind == 2)
            SaveScreen(Grab(&dialog), QStringLiteral("DialogAnalyze_Position"));
        Find<QPushButton>(&dialog, 1304)->click();
    }
    EXPECT_GE(cellsCompared, 50);
    // The markers are no rows; the depth table holds the four real depths.
    EXPECT_EQ(expected[0].size(), 4u);
}

TEST(DialogAnalyze, PrevNextEnablingAndAnEmptyKind)
{
    uitest::Geo geo;
    CRawDataFile file;
    file.name = QStringLiteral("RAW00009");
    file.AddRecord(file.ParseLine(std::string("DPT 00000001 00000001 1700000000.250 0.000 10.250 0.000")));
    CDialogAnalyze dialog(&file, &geo.cfg);
    auto* prev = Find<QPushButton>(&dialog, 1303);
    auto* next = Find<QPushButton>(&dialog, 1304);
    struct Step { const char* press; int index; bool prev, next; const char* title; };
    const Step steps[] = {{"", 0, false, true, "DEPTH"},      {"next", 1, true, true, "BOTTOM"},
                          {"prev", 0, false, true, "DEPTH"},  {"prev", 0, false, true, "DEPTH"}};
    for (const Step& s : steps) {
        if (std::string(s.press) == "next")
            dialog.OnNext();
        else if (std::string(s.press) == "prev")
            dialog.OnPrev();
        EXPECT_EQ(dialog.KindIndex(), s.index);
        EXPECT_EQ(prev->isEnabled(), s.prev);
        EXPECT_EQ(next->isEnabled(), s.next);
        EXPECT_EQ(Find<QLabel>(&dialog, 1478)->text(), s.title);
    }
    for (int i = 0; i < 20; ++i)
        dialog.OnNext();
    EXPECT_EQ(dialog.KindIndex(), 10);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    // Tide: no records, only the header.
    for (int i = 0; i < 3; ++i)
        dialog.OnPrev();
    EXPECT_EQ(Find<QLabel>(&dialog, 1478)->text(), "TIDE");
    EXPECT_EQ(dialog.Model()->rowCount(), 0);

    // Without a file: empty grid and "N/A" texts.
    CDialogAnalyze empty(nullptr, &geo.cfg);
    EXPECT_EQ(empty.Model()->rowCount(), 0);
    EXPECT_EQ(Find<QLabel>(&empty, 1544)->text(), "N/A");
    EXPECT_EQ(Find<QLabel>(&empty, 1636)->text(), "N/A");
}

// ---------------------------------------------------------------------------------------------

namespace {

// A project folder with three RAW files: RAW00001 with a BIN twin and an edited copy, RAW00002
// with a trace record, RAW00003 plain.
struct Project {
    QString folder = bvtest::NewTempFolder(QStringLiteral("manager"));
    QString raw = folder + QStringLiteral("/RawData/");
    CRawDataFiles files;

    Project()
    {
        QDir().mkpath(raw);
        QDir().mkpath(folder + QStringLiteral("/Modified"));
        const QByteArray depth = "DPT 00000003 00000001 1700000000.250 0.000 10.250 12.500\r\n";
        QByteArray big;
        for (int i = 0; i < 400; ++i)
            big += QByteArray("POS 00000007 00000003 ") + QByteArray::number(1700000100 + i) +
                   ".000 0.000 " + QByteArray::number(500000 + i) + ".000 6500000.000 45.250 2.125 10.1 59.9 123456.250\r\n";
        WriteText(raw + QStringLiteral("RAW00001"), depth + big);
        WriteText(raw + QStringLiteral("BIN00001"), QByteArray(3000, 'x'));
        WriteText(folder + QStringLiteral("/Modified/RAW00001"), depth);
        WriteText(raw + QStringLiteral("RAW00002"),
                  depth + "TRC 00000000 00000001 1700000002.500 0.000 $SDDPT,10.25,0.0*57\r\n");
        WriteText(raw + QStringLiteral("RAW00003"), depth + depth);
        files.LoadFolder(raw, true);
    }
};

void SelectRows(CDialogFiles& dialog, std::initializer_list<int> rows)
{
    QTableWidget* list = dialog.List();
    list->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (rows.size())
        list->selectionModel()->setCurrentIndex(list->model()->index(*(rows.end() - 1), 0), QItemSelectionModel::NoUpdate);
}

QString StatSize(const QString& path)
{
    int exitCode = -1;
    return QString::fromLatin1(bvtest::RunProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s"), path},
                                                  {}, &exitCode))
        .trimmed();
}

} // namespace

TEST(DialogFiles, ColumnsAgainstTheFileSystem)
{
    BV_REQUIRE_PEER("stat");
    uitest::Geo geo;
    Project p;
    ASSERT_EQ(p.files.GetCount(), 3u);
    CGlobalOptions options;
    CDialogFiles dialog(&p.files, &options, &geo.cfg);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Tervaloquine Bathovista - Raw Data File Manager");
    QTableWidget* list = dialog.List();
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c)
        headers << list->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"File Name", "Date", "Time", "Records", "File Size", "Echogram", "Tracing"}));
    ASSERT_EQ(list->rowCount(), 3);
    const char* echogram[] = {"YES", "NO", "NO"};
    const char* tracing[] = {"NO", "YES", "NO"};
    const int records[] = {401, 2, 2};
    for (int r = 0; r < 3; ++r) {
        const QString name = QStringLiteral("RAW0000%1").arg(r + 1);
        EXPECT_EQ(list->item(r, 0)->text(), name);
        const qulonglong bytes = StatSize(p.raw + name).toULongLong();
        ASSERT_GT(bytes, 0u);
        const qulonglong kb = (bytes + 1023) / 1024;
        EXPECT_EQ(list->item(r, 4)->text(), QLocale(QLocale::English).toString(kb) + " KB") << bytes;
        EXPECT_EQ(list->item(r, 3)->text(), QString::number(records[r]));
        EXPECT_EQ(list->item(r, 5)->text(), echogram[r]);
        EXPECT_EQ(list->item(r, 6)->text(), tracing[r]);
        QString date, time;
        EXPECT_EQ(list->item(r, 1)->text(), geo.cfg.FormatDateShort(1700000000, date, false));
        EXPECT_EQ(list->item(r, 2)->text(), geo.cfg.FormatTime(1700000000, time, false));
        EXPECT_EQ(list->item(r, 0)->checkState(), Qt::Checked);
    }
    SaveScreen(Grab(&dialog), QStringLiteral("DialogFiles"));

    // A BIN twin deleted by hand shows "NO" after the list is filled again (Toggle refills).
    QFile::remove(p.raw + QStringLiteral("BIN00001"));
    SelectRows(dialog, {0});
    dialog.OnCommand(CDialogFiles::ID_TOGGLE);
    EXPECT_EQ(list->item(0, 5)->text(), "NO");
}

TEST(DialogFiles, KilobyteTexts)
{
    struct Case { std::uint64_t bytes; const char* text; };
    const Case cases[] = {{0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"},
                          {1024ull * 1234, "1,234 KB"}, {1024ull * 1234567 + 1, "1,234,568 KB"}};
    for (const Case& k : cases)
        EXPECT_EQ(CDialogFiles::FormatKB(k.bytes), k.text) << k.bytes;
}

TEST(DialogFiles, ToolBarMenusAndSelectAll)
{
    uitest::Geo geo;
    Project p;
    CDialogFiles dialog(&p.files, nullptr, &geo.cfg);
    dialog.show();
    QStringList labels;
    for (QAction* a : dialog.ToolBar()->actions())
        if (!a->isSeparator())
            labels << a->text().replace('\n', ' ');
    EXPECT_EQ(labels, (QStringList{"Analyze File", "Delete File", "Select All", "Toggle Visibility", "Export HYPACK",
                                   "Export SEG-Y", "Export XTF", "Export Samples"}));
    struct Case { std::vector<int> rows; bool analyze, remove; QStringList menu; };
    const Case cases[] = {
        {{}, false, false, {"&Remove Files...", "Toggle Visibility"}},
        {{1}, true, true, {"&Analyze File...", "&Remove File...", "Toggle Visibility"}},
        {{0, 2}, false, true, {"&Remove Files...", "Toggle Visibility"}},
    };
    for (const Case& k : cases) {
        QTableWidget* list = dialog.List();
        list->clearSelection();
        for (int r : k.rows)
            list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(dialog.Action(CDialogFiles::ID_ANALYZE)->isEnabled(), k.analyze);
        EXPECT_EQ(dialog.Action(CDialogFiles::ID_DELETE)->isEnabled(), k.remove);
        EXPECT_EQ(dialog.Action(CDialogFiles::ID_TOGGLE)->isEnabled(), k.remove);
        EXPECT_TRUE(dialog.Action(CDialogFiles::ID_EXPORT_XTF)->isEnabled());
        std::unique_ptr<QMenu> menu(dialog.BuildContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        EXPECT_EQ(texts, k.menu);
    }
    // Ctrl+A selects every row, again clears the selection.
    ASSERT_TRUE(uitest::ShowActive(&dialog));
    dialog.List()->setFocus();
    QTest::keyClick(dialog.List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog.SelectedRows().size(), 3u);
    dialog.OnCommand(CDialogFiles::ID_SELECT_ALL);
    EXPECT_TRUE(dialog.SelectedRows().empty());

    // The exports get the selected names, each followed by ";".
    QString className, words, names;
    dialog.runExport = [&](const QString& c, const QString& w, const QString& n, QWidget*) { className = c, words = w, names = n; };
    SelectRows(dialog, {0, 2});
    dialog.OnCommand(CDialogFiles::ID_EXPORT_SEGY);
    EXPECT_EQ(className, "CDialogExportSegY");
    EXPECT_EQ(words, "Export SEG-Y");
    EXPECT_EQ(names, "RAW00001;RAW00003;");
}

TEST(DialogFiles, ToggleVisibilityOnAMixedSelectionAndTheCheckBoxes)
{
    uitest::Geo geo;
    Project p;
    p.files.Files()[1]->visible = 0;
    for (CRawDataFile* f : p.files.Files())
        f->SetModified(false);
    CDialogFiles dialog(&p.files, nullptr, &geo.cfg);
    SelectRows(dialog, {0, 1});
    dialog.OnCommand(CDialogFiles::ID_TOGGLE);
    const auto& files = p.files.Files();
    EXPECT_EQ(files[0]->visible, 0);
    EXPECT_EQ(files[1]->visible, 1);
    EXPECT_EQ(files[2]->visible, 1);
    EXPECT_EQ(files[0]->modified, 1);
    EXPECT_EQ(files[2]->modified, 0);
    EXPECT_EQ(dialog.List()->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.List()->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(dialog.List()->currentRow(), 1);

    // A click on a row's check box sets the file's flag.
    dialog.List()->item(2, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(files[2]->visible, 0);

    // The selection highlights its files (the timer), and OK ends the highlight.
    dialog.OnTimer();
    EXPECT_EQ(files[0]->selected, 1);
    EXPECT_EQ(files[1]->selected, 1);
    EXPECT_EQ(files[2]->selected, 0);
    dialog.accept();
    EXPECT_EQ(files[0]->selected, 0);
}

TEST(DialogFiles, HighlightZoomsOnlyToFilesWithPositions)
{
    uitest::Geo geo;
    Project p;
    CDialogFiles dialog(&p.files, nullptr, &geo.cfg);
    int zooms = 0;
    double extent[4] = {};
    dialog.zoomToExtent = [&](double a, double b, double c, double d) {
        ++zooms;
        extent[0] = a, extent[1] = b, extent[2] = c, extent[3] = d;
    };
    SelectRows(dialog, {1, 2});   // two positions or fewer: highlighted, the map stays
    dialog.OnTimer();
    EXPECT_EQ(zooms, 0);
    EXPECT_EQ(p.files.Files()[1]->selected, 1);
    SelectRows(dialog, {0});
    dialog.OnTimer();
    EXPECT_EQ(zooms, 1);
    EXPECT_DOUBLE_EQ(extent[0], 500000.0);
    EXPECT_DOUBLE_EQ(extent[2], 500399.0);
    EXPECT_DOUBLE_EQ(extent[1], 6500000.0);
}

TEST(DialogFiles, DeleteRemovesRawBinAndEditedCopyButNeverWhileRecording)
{
    uitest::Geo geo;
    Project p;
    CGlobalOptions options;
    CDialogFiles dialog(&p.files, &options, &geo.cfg);
    ASSERT_TRUE(uitest::ShowActive(&dialog));
    dialog.List()->setFocus();
    const QString raw1 = p.raw + QStringLiteral("RAW00001");
    const QString bin1 = p.raw + QStringLiteral("BIN00001");
    const QString edited1 = p.folder + QStringLiteral("/Modified/RAW00001");

    // While recording: refused with the message, every file stays.
    options.recording = 1;
    SelectRows(dialog, {0});
    {
        CBoxAnswerer answer(QMessageBox::Yes);
        QTest::keyClick(dialog.List(), Qt::Key_Delete);
        EXPECT_EQ(answer.texts, QStringList{"Failed to remove raw data files. Please stop recording before deleting "
                                            "any raw data files."});
    }
    EXPECT_TRUE(QFile::exists(raw1));
    EXPECT_EQ(p.files.GetCount(), 3u);

    // Answered No: nothing happens.
    options.recording = 0;
    {
        CBoxAnswerer answer(QMessageBox::No);
        dialog.OnCommand(CDialogFiles::ID_DELETE);
        ASSERT_EQ(answer.texts.size(), 1);
        EXPECT_TRUE(answer.texts[0].startsWith("Are you sure you want to delete the selected raw data file(s) ?\n"));
    }
    EXPECT_EQ(p.files.GetCount(), 3u);

    // Yes: RAW, BIN and edited copy go from disk, the file from the project and the list.
    SelectRows(dialog, {0, 2});
    {
        CBoxAnswerer answer(QMessageBox::Yes);
        dialog.OnCommand(CDialogFiles::ID_DELETE);
    }
    EXPECT_FALSE(QFile::exists(raw1));
    EXPECT_FALSE(QFile::exists(bin1));
    EXPECT_FALSE(QFile::exists(edited1));
    EXPECT_FALSE(QFile::exists(p.raw + QStringLiteral("RAW00003")));
    EXPECT_TRUE(QFile::exists(p.raw + QStringLiteral("RAW00002")));
    ASSERT_EQ(p.files.GetCount(), 1u);
    EXPECT_EQ(p.files.Files()[0]->name, "RAW00002");
    ASSERT_EQ(dialog.List()->rowCount(), 1);
    EXPECT_EQ(dialog.List()->item(0, 0)->text(), "RAW00002");
}

namespace {

QStringList RowNames(const CDialogFiles& dialog)
{
    QStringList names;
    for (int r = 0; r < dialog.List()->rowCount(); ++r)
        names << dialog.List()->item(r, 0)->text();
    return names;
}

std::map<QString, QByteArray> FolderBytes(const QString& folder)
{
    std::map<QString, QByteArray> bytes;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            bytes[name] = f.readAll();
    }
    return bytes;
}

} // namespace

// A timed recording (--record N) starts while the manager is open, and stops before anything
// arrived: its empty file leaves the project and is destroyed. The manager shows the files as
// they are at its next tick, the selection stays on the files it was on, and every command acts on
// the files chosen, never on the one that is gone (checked under the memory checker).
TEST(DialogFiles, ARecordingThatStartsAndStopsEmptyWhileTheManagerIsOpen)
{
    uitest::Geo geo;
    Project p;
    CGlobalOptions options;
    CDialogFiles dialog(&p.files, &options, &geo.cfg);
    int zooms = 0;
    dialog.zoomToExtent = [&](double, double, double, double) { ++zooms; };
    ASSERT_TRUE(uitest::ShowActive(&dialog));
    const QStringList before = {"RAW00001", "RAW00002", "RAW00003"};
    ASSERT_EQ(RowNames(dialog), before);

    // The recording starts: its file is shown.
    options.recording = 1;
    CRawDataFile* recording = p.files.NewFile(p.folder);
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return dialog.List()->rowCount() == 4; }, 5000));
    EXPECT_EQ(RowNames(dialog), before + QStringList{"RAW00004"});

    // RAW00001 and the recording are selected; the recording stops empty before the next tick.
    SelectRows(dialog, {0, 3});
    p.files.Remove(recording);
    options.recording = 0;
    ASSERT_TRUE(bvtest::PumpUntil([&] { return dialog.List()->rowCount() == 3; }, 5000));
    EXPECT_EQ(RowNames(dialog), before);
    EXPECT_EQ(dialog.SelectedRows(), std::vector<int>{0});
    ASSERT_TRUE(bvtest::PumpUntil([&] { return zooms == 1; }, 5000));
    const auto& files = p.files.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ((std::vector<int>{files[0]->selected, files[1]->selected, files[2]->selected}), (std::vector<int>{1, 0, 0}));

    // Toggle acts on RAW00001 alone.
    dialog.OnCommand(CDialogFiles::ID_TOGGLE);
    EXPECT_EQ((std::vector<int>{files[0]->visible, files[1]->visible, files[2]->visible}), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(dialog.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(dialog.List()->item(0, 0)->checkState(), Qt::Unchecked);
}

namespace {

// Records of a recording: depths and positions by turns, a second apart from 'time' on.
void AddRecords(CRawDataFile& file, int count, long time)
{
    for (int i = 0; i < count; ++i, ++time) {
        const std::string line =
            i % 2 ? "POS 00000007 00000003 " + std::to_string(time) + ".000 0.000 " + std::to_string(500000 + i) +
                        ".000 6500000.000 45.250 2.125 10.1 59.9 123456.250"
                  : "DPT 00000003 00000001 " + std::to_string(time) + ".000 0.000 10.250 12.500";
        file.AddRecord(file.ParseLine(line));
    }
}

QString RunPeer(const QString& program, const QStringList& arguments)
{
    int exitCode = -1;
    return QString::fromLatin1(bvtest::RunProgram(program, arguments, {}, &exitCode)).trimmed();
}

} // namespace

// A recording starts while the manager is open and stops while it still is. Its row shows the
// records as they arrive, and after the stop every row shows its file as the stop left it on disk:
// the records (record lines counted by grep), the size (by stat), the echogram file and the trace
// records, with the selection on the rows it was on.
TEST(DialogFiles, ARecordingsFiguresFollowItThroughItsStop)
{
    BV_REQUIRE_PEER("stat");
    BV_REQUIRE_PEER("grep");
    bvtest::CInstalledHost host;
    uitest::Geo geo;
    Project p;
    CGlobalOptions options;
    CDialogFiles dialog(&p.files, &options, &geo.cfg);
    int zooms = 0;
    dialog.zoomToExtent = [&](double, double, double, double) { ++zooms; };
    ASSERT_TRUE(uitest::ShowActive(&dialog));
    QTableWidget* list = dialog.List();

    options.recording = 1;
    CRawDataFile* recording = p.files.NewFile(p.folder);
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return list->rowCount() == 4; }, 5000));
    SelectRows(dialog, {0, 3});
    ASSERT_TRUE(bvtest::PumpUntil([&] { return zooms == 1; }, 5000));

    // Records arrive; nothing is on disk until the stop.
    AddRecords(*recording, 1128, 1700000300);
    const auto recordsShown = [&](const QString& text) {
        return bvtest::PumpUntil([&] { return list->item(3, 3)->text() == text; }, 3000);
    };
    EXPECT_TRUE(recordsShown(QStringLiteral("1128"))) << list->item(3, 3)->text().toStdString();
    EXPECT_EQ(list->item(3, 4)->text(), "0 KB");

    // More records, a trace among them, and the echo samples' file; then the stop writes the file.
    AddRecords(*recording, 1247, 1700001428);
    recording->AddRecord(recording->ParseLine(std::string("TRC 00000000 00000001 1700002700.000 0.000 $SDDPT,10.25,0.0*57")));
    ASSERT_TRUE(WriteText(p.raw + QStringLiteral("BIN00004"), QByteArray(5000, 'b')).size());
    // The stop writes the file (the depth start markers added in front of the records).
    ASSERT_EQ(recording->Save(), 0);
    options.recording = 0;
    ASSERT_EQ(recording->GetRecordCount(), 2378u);
    EXPECT_TRUE(recordsShown(QStringLiteral("2378"))) << list->item(3, 3)->text().toStdString();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return list->item(3, 4)->text() != "0 KB"; }, 3000))
        << "the size of the recording stays " << list->item(3, 4)->text().toStdString();

    // Every row against its file on disk.
    const std::map<QString, long> firstTimes = {
        {"RAW00001", 1700000000}, {"RAW00002", 1700000000}, {"RAW00003", 1700000000}, {"RAW00004", 1700000300}};
    const QStringList names = QDir(p.raw).entryList({QStringLiteral("RAW*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(names, (QStringList{"RAW00001", "RAW00002", "RAW00003", "RAW00004"}));
    ASSERT_EQ(list->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QString path = p.raw + names[r];
        SCOPED_TRACE(names[r].toStdString());
        const qulonglong bytes = RunPeer(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s"), path}).toULongLong();
        ASSERT_GT(bytes, 0u);
        const QString records =
            RunPeer(QStringLiteral("grep"), {QStringLiteral("-cE"), QStringLiteral("^[A-Z]{3} [0-9A-F]{8} [0-9A-F]{8} "), path});
        const bool traced = RunPeer(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("^TRC "), path}) != "0";
        QString date, time;
        geo.cfg.FormatDateShort(firstTimes.at(names[r]), date, false);
        geo.cfg.FormatTime(firstTimes.at(names[r]), time, false);
        const QStringList want = {names[r], date, time, records,
                                  QLocale(QLocale::English).toString((bytes + 1023) / 1024) + " KB",
                                  QFile::exists(p.raw + QStringLiteral("BIN0000%1").arg(r + 1)) ? "YES" : "NO",
                                  traced ? "YES" : "NO"};
        QStringList shown;
        for (int c = 0; c < list->columnCount(); ++c)
            shown << list->item(r, c)->text();
        EXPECT_EQ(shown, want);
    }
    EXPECT_EQ(list->item(3, 3)->text(), "2378");
    EXPECT_EQ(list->item(3, 5)->text(), "YES");
    EXPECT_EQ(list->item(3, 6)->text(), "YES");
    // The rows stay selected, and the map is not zoomed again for it.
    EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{0, 3}));
    EXPECT_EQ(list->currentRow(), 3);
    bvtest::PumpFor(300);
    EXPECT_EQ(zooms, 1);
}

// Delete asks first; while its question is open, a timed recording starts (and, in the second
// case, stops empty and leaves the project). A recording that runs when the answer comes refuses
// the deletion as one running before it does; otherwise the file chosen, and only it, is deleted.
TEST(DialogFiles, DeleteActsOnTheFilesChosenWhenARecordingComesAndGoesUnderItsQuestion)
{
    struct Case {
        bool stopsEmpty;
        QStringList boxes;
        QStringList rows;
        QStringList onDisk;
    };
    const QString question = QStringLiteral("Are you sure you want to delete the selected raw data file(s) ?\nIt is not "
                                            "possible to recover the data once it has been deleted.");
    const QString refused = QStringLiteral("Failed to remove raw data files. Please stop recording before deleting any raw "
                                           "data files.");
    const Case cases[] = {
        {false, {question, refused}, {"RAW00001", "RAW00002", "RAW00003", "RAW00004"}, {"BIN00001", "RAW00001", "RAW00002", "RAW00003"}},
        {true, {question}, {"RAW00001", "RAW00003"}, {"BIN00001", "RAW00001", "RAW00003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopsEmpty ? "the recording stops empty under the question" : "the recording runs on");
        uitest::Geo geo;
        Project p;
        CGlobalOptions options;
        CDialogFiles dialog(&p.files, &options, &geo.cfg);
        ASSERT_TRUE(uitest::ShowActive(&dialog));
        const std::map<QString, QByteArray> disk = FolderBytes(p.raw);
        const QByteArray edited = FolderBytes(p.folder + QStringLiteral("/Modified"))[QStringLiteral("RAW00001")];
        SelectRows(dialog, {1});

        // What the timers do while the question is open, then the answer Yes.
        QStringList boxes;
        QStringList shownUnderBox;
        CRawDataFile* recording = nullptr;
        int step = 0, ticks = 0;
        QTimer driver;
        // Each step waits for the list to show the change for at most a second.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++ticks;
            if (box->text() == question && step == 0) {
                options.recording = 1;
                recording = p.files.NewFile(p.folder);
                step = 1;
                ticks = 0;
            } else if (step == 1 && (dialog.List()->rowCount() == 4 || ticks > 50)) {
                shownUnderBox << RowNames(dialog).join(QLatin1Char(','));
                if (c.stopsEmpty) {
                    p.files.Remove(recording);
                    options.recording = 0;
                }
                step = 2;
                ticks = 0;
            } else if (step == 2 && (dialog.List()->rowCount() == (c.stopsEmpty ? 3 : 4) || ticks > 50)) {
                shownUnderBox << RowNames(dialog).join(QLatin1Char(','));
                step = 3;
            } else if (step == 3 || box->text() != question) {
                boxes << box->text();
                (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->buttons().value(0))->click();
            }
        });
        driver.start(20);
        dialog.OnCommand(CDialogFiles::ID_DELETE);
        driver.stop();

        EXPECT_EQ(boxes, c.boxes);
        // The list showed the files as they were while the question was open.
        EXPECT_EQ(shownUnderBox, (QStringList{"RAW00001,RAW00002,RAW00003,RAW00004",
                                              c.stopsEmpty ? "RAW00001,RAW00002,RAW00003" : "RAW00001,RAW00002,RAW00003,RAW00004"}));
        EXPECT_EQ(RowNames(dialog), c.rows);
        QStringList inProject;
        for (const CRawDataFile* f : p.files.Files())
            inProject << f->name;
        EXPECT_EQ(inProject, c.rows);
        // The files left on disk are byte for byte as they were; RAW00002 is gone only when deleted.
        const std::map<QString, QByteArray> after = FolderBytes(p.raw);
        QStringList names;
        for (const auto& [name, bytes] : after) {
            names << name;
            EXPECT_EQ(bytes, disk.at(name)) << qPrintable(name);
        }
        EXPECT_EQ(names, c.onDisk);
        EXPECT_EQ(FolderBytes(p.folder + QStringLiteral("/Modified"))[QStringLiteral("RAW00001")], edited);
        options.recording = 0;
    }
}

// The analyser stays open on a recording that stops empty and leaves the project: its commands
// show an empty table instead of reading the destroyed file.
TEST(DialogAnalyze, ARecordingThatLeavesTheProjectWhileShownLeavesTheTableEmpty)
{
    uitest::Geo geo;
    Project p;
    CRawDataFile* recording = p.files.NewFile(p.folder);
    ASSERT_NE(recording, nullptr);
    CDialogAnalyze dialog(recording, &geo.cfg);
    EXPECT_EQ(dialog.Model()->RecordCount(), 0u);
    p.files.Remove(recording);
    dialog.OnNext();
    dialog.OnReload();
    dialog.OnPrev();
    EXPECT_EQ(dialog.KindIndex(), 0);
    EXPECT_EQ(dialog.Model()->RecordCount(), 0u);
    EXPECT_EQ(dialog.Model()->rowCount(), 0);

    // A file with records (RAW00001: one depth, 400 positions): once destroyed, its records are
    // never read.
    CRawDataFile* shown = p.files.Files()[0];
    CDialogAnalyze second(shown, &geo.cfg);
    while (second.Model()->RecordCount() < 400 && second.KindIndex() < CRawDataColumns::Count - 1)
        second.OnNext();
    ASSERT_EQ(second.Model()->RecordCount(), 400u);
    p.files.Remove(shown);
    EXPECT_EQ(second.Model()->RecordCount(), 0u);
    EXPECT_EQ(second.Model()->rowCount(), 0);
    EXPECT_EQ(second.Model()->CellText(0, 0), QString());
    second.OnReload();
    EXPECT_EQ(second.Model()->RecordCount(), 0u);
}
