// The raw data analyser and the raw data file manager on real RAW files: the analyser's cells
// against an independent reading of the file (Python's % formatting), the manager's columns
// against the file system, and what its commands do to the files on disk.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include "UiTestGeo.h"
#include "acquisition/GlobalOptions.h"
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
