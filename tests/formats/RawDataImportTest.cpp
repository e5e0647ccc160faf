// The raw data import run: new files numbered after the project's, completion with grid
// coordinates (against cs2cs), raw data files of another project with their echo files, the
// closing message with lines refused and the reasons of files that fail or give no record, failed
// and cancelled files that leave nothing on disk, and the settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <vector>

#include "RawFileTestSupport.h"
#include "acquisition/BinRecord.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "foundation/ImportProgressRecord.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "support/TestSupport.h"

namespace {

// A geodesy service with a UTM map system and the unit table.
struct ImportGeodesy {
    CCfg cfg;
    CUnitConverter units;
    bool ok = false;

    explicit ImportGeodesy(int grid = 32631)
    {
        CCoordSys map;
        ok = cfg.LoadGrid(grid, map) == 0 && units.Load() == 0;
        cfg.SetMapCoordSys(map);
        cfg.SetUnitConverter(&units);
    }
};

QString NewProject(const QString& name)
{
    const QString folder = bvtest::NewTempFolder(name);
    QDir().mkpath(folder + QStringLiteral("/RawData"));
    return folder;
}

QStringList RawDataEntries(const QString& project)
{
    return QDir(project + QStringLiteral("/RawData")).entryList(QDir::Files, QDir::Name);
}

QString WriteText(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(bvtest::WriteAll(path, bytes));
    return path;
}

} // namespace

TEST(RawDataImport, AsciiPointsGetGridCoordinatesAsCs2csGivesThem)
{
    BV_REQUIRE_PEER("cs2cs");
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("asciiproj"));
    const QString input = WriteText(project, QStringLiteral("points.csv"),
                                    "4.5,52.1,12.3\n4.6,52.2,13\n4.7,52.3,14\n-1.25,50.75,3\n");
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &geo.cfg;
    run.formatCode = IMPORT_FORMAT_ASCII;
    run.settings.draft = 0.5;
    run.selectedFiles = {input};
    const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.Message(), QStringLiteral("File(s) successfully imported as raw data file(s)."));
    ASSERT_EQ(files.GetCount(), 1u);
    CRawDataFile* file = files.Files()[0];
    EXPECT_EQ(file->name, QStringLiteral("RAW00001"));
    EXPECT_EQ(file->comment, QStringLiteral("points.csv"));
    EXPECT_TRUE(QFileInfo::exists(file->path));
    EXPECT_TRUE(run.HasExtent());

    // What was saved reads back with the same records.
    CRawDataFile back;
    ASSERT_EQ(back.Load(&file->path), 0);
    QByteArray input84;
    std::vector<const CRawDataPosition*> positions;
    int depths = 0;
    for (const CRawData* r : back.records) {
        if (r->type == RAWDATA_DEPTH) {
            depths += (r->flags & 0x2) ? 1 : 0;   // the start marker Save writes has 0x8
        } else if (r->type == RAWDATA_POSITION) {
            const auto* p = static_cast<const CRawDataPosition*>(r);
            EXPECT_EQ(p->flags & 0x3, 0x3) << "geographic and grid";
            positions.push_back(p);
            input84 += QString::asprintf("%.9f %.9f\n", p->latitude, p->longitude).toLatin1();
        }
    }
    EXPECT_EQ(depths, 4);
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(file->records[0])->depthHi, 12.8);
    int code = -1;
    const QList<QByteArray> want =
        bvtest::RunProgram(QStringLiteral("cs2cs"),
                           {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:32631")},
                           input84, &code)
            .split('\n');
    ASSERT_EQ(code, 0);
    ASSERT_EQ(positions.size(), 4u);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const QList<QByteArray> ref = want[static_cast<int>(i)].simplified().split(' ');
        ASSERT_GE(ref.size(), 2);
        EXPECT_NEAR(positions[i]->easting, ref[0].toDouble(), 0.001) << i;
        EXPECT_NEAR(positions[i]->northing, ref[1].toDouble(), 0.001) << i;
    }
}

TEST(RawDataImport, NmeaLogWithDepthSentenceMaskAndDate)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("nmeaproj"));
    // A DBT the mask leaves out, fixes, speeds, headings and depths; the last line
    // has no line end.
    const QByteArray log = "$SDDBT,10.0,f,3.05,M,1.7,F*0A\r\n"
                           "$GPGGA,120000.00,5206.0000,N,00430.0000,E,1,08,1.0,5.0,M,47.0,M,,*6A\r\n"
                           "$SDDBS,30.0,f,9.1,M,5.0,F*3A\r\n"
                           "$GPVTG,45.0,T,44.0,M,5.0,N,9.3,K,A*22\r\n"
                           "$GPHDT,123.4,T*3C\r\n"
                           "garbage line\r\n"
                           "$GPGGA,120001.00,5206.0010,N,00430.0010,E,1,08,1.0,5.0,M,47.0,M,,*6B\r\n"
                           "$SDDBS,31.0,f,9.4,M,5.2,F*3F\r\n"
                           "$GPHDT,124.0,T*39\r\n"
                           "$GPGGA,120002.00,5206.0020,N,00430.0020,E,1,08,1.0,5.0,M,47.0,M,,*6B\r\n"
                           "$SDDBS,32.0,f,9.8,M,5.3,F*30";
    // Fix the checksums of the fixture so that only the content matters.
    QByteArray fixed;
    for (QByteArray line : log.split('\n')) {
        const bool crlf = line.endsWith('\r');
        if (crlf)
            line.chop(1);
        const int star = line.indexOf('*');
        if (line.startsWith('$') && star > 0) {
            unsigned char sum = 0;
            for (int i = 1; i < star; ++i)
                sum ^= static_cast<unsigned char>(line[i]);
            line = line.left(star + 1) + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
        }
        fixed += line + (crlf ? "\r\n" : "");
    }
    const QString input = WriteText(project, QStringLiteral("track.log"), fixed);
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &geo.cfg;
    run.formatCode = IMPORT_FORMAT_NMEA;
    run.sentenceMask = 0x2000 | 0x2400009;   // DBS | XDR HDT VTG GGA
    run.dateDay = 15;
    run.dateMonth = 3;
    run.dateYear = 2024;
    run.settings.draft = 0.25;
    run.selectedFiles = {input};
    const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
    ASSERT_EQ(outcome.imported, 1) << qPrintable(outcome.Message());
    const CRawDataFile* file = files.Files()[0];
    const double day = 1710460800.0;   // 2024-03-15 00:00 UTC
    int positions = 0, depths = 0, headings = 0, speeds = 0;
    for (const CRawData* r : file->records) {
        switch (r->type) {
        case RAWDATA_POSITION: {
            const auto* p = static_cast<const CRawDataPosition*>(r);
            EXPECT_NEAR(p->time - day, 43200.0 + positions, 1e-6);
            EXPECT_NEAR(p->latitude, 52.1 + positions * 0.001 / 60, 1e-9);
            EXPECT_EQ(p->flags & 0x2, 0x2) << "grid coordinates";
            ++positions;
            break;
        }
        case RAWDATA_DEPTH: {
            const auto* d = static_cast<const CRawDataDepth*>(r);
            if (!(d->flags & 0x3))
                break;   // the start marker
            const double want[] = {9.1, 9.4, 9.8};
            ASSERT_LT(depths, 3);
            EXPECT_NEAR(d->depthHi, want[depths] + 0.25, 1e-9) << "draft added";
            ++depths;
            break;
        }
        case RAWDATA_HEADING:
            ++headings;
            break;
        case RAWDATA_SPEED:
            ++speeds;
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(positions, 3);
    EXPECT_EQ(depths, 3) << "the DBT is masked out; the last line without line end is read";
    EXPECT_GE(headings, 2);
    EXPECT_EQ(speeds, 1);
}

TEST(RawDataImport, RawFileOfAnotherProjectTakesTheNextFreeNumberWithItsEchoFile)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo(32632);
    ASSERT_TRUE(geo.ok);
    // The source project sits below a folder whose name holds "BIN": only file names count.
    const QString sourceProject = bvtest::NewTempFolder(QStringLiteral("BINARY")) + QStringLiteral("/survey");
    QDir().mkpath(sourceProject + QStringLiteral("/RawData"));
    const QString sourceRaw = sourceProject + QStringLiteral("/RawData/RAW00003");
    {
        CRawDataFile source;
        source.path = sourceRaw;
        for (int i = 0; i < 3; ++i) {
            auto* p = new CRawDataPosition();
            p->latitude = 52.0 + i * 0.001;
            p->longitude = 9.0;
            p->easting = 1.0;   // grid of the source project: replaced
            p->northing = 2.0;
            p->flags = 0x3;
            p->time = 1700000000.0 + i;
            source.AddRecord(p);
            auto* d = new CRawDataDepth();
            d->depthHi = 10.0 + i;
            d->flags = 0x2;
            d->time = 1700000000.0 + i;
            source.AddRecord(d);
        }
        ASSERT_EQ(source.Save(), 0);
    }
    QByteArray bin;
    {
        QFile out(CRawDataFile::BinPathOf(sourceRaw));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        std::FILE* stream = fdopen(dup(out.handle()), "wb");
        ASSERT_NE(stream, nullptr);
        for (int i = 0; i < 3; ++i) {
            CRawDataBin record;
            std::vector<unsigned char> block(CEchoHeader::kSize + 100);
            for (std::size_t k = 0; k < block.size(); ++k)
                block[k] = static_cast<unsigned char>(k * 7 + i);
            ASSERT_TRUE(record.SetData(block.data(), static_cast<DWORD>(block.size())));
            record.time = 1700000000.0 + i;
            ASSERT_TRUE(WriteBinRecord(stream, record));
        }
        std::fclose(stream);
    }
    bin = bvtest::ReadAll(CRawDataFile::BinPathOf(sourceRaw));
    ASSERT_EQ(bin.size(), 3 * (26 + 158));

    // The target project has files 1 to 6 (5 only as a leftover BIN file on disk).
    const QString project = NewProject(QStringLiteral("target"));
    CRawDataFiles files;
    for (int n = 1; n <= 4; ++n) {
        CRawDataFile* f = files.NewFile(project);
        ASSERT_NE(f, nullptr);
    }
    ASSERT_TRUE(bvtest::WriteAll(project + QStringLiteral("/RawData/BIN00005"), "old"));
    ASSERT_TRUE(bvtest::WriteAll(project + QStringLiteral("/RawData/RAW00006"), "RAW"));

    CRawDataImport run;
    run.cfg = &geo.cfg;
    run.formatCode = IMPORT_FORMAT_RAWDATA;
    run.selectedFiles = {sourceRaw, CRawDataFile::BinPathOf(sourceRaw)};
    const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.failed, 1) << "the echo file itself is refused";
    // The summary, then the refused file by name with why.
    EXPECT_TRUE(outcome.Message().startsWith(QStringLiteral("1 file(s) imported as raw data file(s), 1 file(s) failed.\n\n") +
                                             QFileInfo(CRawDataFile::BinPathOf(sourceRaw)).fileName() + QStringLiteral(": ")))
        << qPrintable(outcome.Message());
    ASSERT_EQ(files.GetCount(), 5u);
    const CRawDataFile* imported = files.Files().back();
    EXPECT_EQ(imported->name, QStringLiteral("RAW00007"));
    EXPECT_EQ(bvtest::ReadAll(project + QStringLiteral("/RawData/BIN00007")), bin) << "byte-identical";
    EXPECT_EQ(RawDataEntries(project),
              (QStringList{QStringLiteral("BIN00005"), QStringLiteral("BIN00007"), QStringLiteral("RAW00006"),
                           QStringLiteral("RAW00007")}))
        << "the refused file left nothing";
    double n = 0, e = 0;
    ASSERT_EQ(geo.cfg.WGS84ToMap(52.0, 9.0, n, e), 0);
    int positions = 0;
    for (const CRawData* r : imported->records)
        if (r->type == RAWDATA_POSITION) {
            const auto* p = static_cast<const CRawDataPosition*>(r);
            if (positions++ == 0) {
                EXPECT_DOUBLE_EQ(p->easting, e) << "reprojected into the target's map system";
                EXPECT_DOUBLE_EQ(p->northing, n);
            }
        }
    EXPECT_EQ(positions, 3);
}

TEST(RawDataImport, FailedFilesLeaveNothingAndAreReportedAsFailures)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("failproj"));
    const QString empty = WriteText(project, QStringLiteral("empty.csv"), "");
    const QString nothing = WriteText(project, QStringLiteral("nothing.log"), "no sentence here\n");
    // Why is told where the reader knows it.
    const struct {
        const char* name;
        int code;
        QString path;
        QString told;
    } cases[] = {
        {"format without a reader", 5, empty, {}},
        {"ascii file without points", IMPORT_FORMAT_ASCII, empty,
         QStringLiteral("The file could not be read: it is empty.")},
        {"ascii file whose lines give no point", IMPORT_FORMAT_ASCII, nothing,
         QStringLiteral("No line gave a point (1 lines refused: 1 with a longitude that is no number); please check the "
                        "import settings.")},
        {"log that adds no record", IMPORT_FORMAT_NMEA, nothing, {}},
        {"raw data file that cannot be read", IMPORT_FORMAT_RAWDATA, project + QStringLiteral("/RAW00099"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &geo.cfg;
        run.formatCode = c.code;
        run.selectedFiles = {c.path};
        const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.imported, 0);
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.failedPaths, QStringList{c.path});
        EXPECT_TRUE(outcome.Message().startsWith(QStringLiteral("0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n") +
                                                 QFileInfo(c.path).fileName() + QStringLiteral(": ")))
            << qPrintable(outcome.Message());
        if (!c.told.isEmpty()) {
            EXPECT_EQ(outcome.Message().toStdString(),
                      ("0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n" + QFileInfo(c.path).fileName() +
                       QStringLiteral(": ") + c.told)
                          .toStdString());
        }
        EXPECT_EQ(files.GetCount(), 0u);
        EXPECT_TRUE(RawDataEntries(project).isEmpty());
        EXPECT_FALSE(run.HasExtent());
    }
    CRawDataImport run;
    run.formatCode = IMPORT_FORMAT_ASCII;
    EXPECT_FALSE(run.ImportFiles(nullptr, project).started);
    CRawDataFiles files;
    EXPECT_FALSE(run.ImportFiles(&files, project).started) << "nothing selected";
    EXPECT_FALSE(CRawDataImport::HasReader(5));
    EXPECT_TRUE(CRawDataImport::HasReader(IMPORT_FORMAT_NMEA));
}

TEST(RawDataImport, CancelledOnAWorkerLeavesNoFile)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("cancelproj"));
    QByteArray log;
    for (int i = 0; log.size() < 3 * 1024 * 1024; ++i)
        log += "$SDDBT,10.0,f,3.05,M,1.7,F*0A\r\n";
    const QString first = WriteText(project, QStringLiteral("a.log"), log);
    const QString second = WriteText(project, QStringLiteral("b.log"), log);
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &geo.cfg;
    run.formatCode = IMPORT_FORMAT_NMEA;
    run.selectedFiles = {first, second};
    std::atomic<int> reports{0};
    QStringList texts;
    run.onText = [&](const QString& text) { texts << text; };
    run.onProgress = [&](double fraction) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        return ++reports < 2;   // cancel in the middle of the first file
    };
    std::future<CRawDataImport::Outcome> pending = run.Start(&files, project);
    CRawDataImport::Outcome outcome = pending.get();
    CRawDataImport::AdoptInto(&files, outcome);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.imported, 0);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Importing file '%1', please wait...").arg(first)});
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_TRUE(RawDataEntries(project).isEmpty());
    EXPECT_NE(outcome.Message(), QStringLiteral("File(s) successfully imported as raw data file(s)."));
}

// The worker reports each file as a row of the progress window: started, moving on, and completed
// whether it was imported or failed.
TEST(RawDataImport, WorkerReportsEachFileToTheProgressWindow)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("progressproj"));
    // A fix and a depth a second, with their checksums.
    const auto sentence = [](const QByteArray& body) {
        unsigned char sum = 0;
        for (char c : body)
            sum ^= static_cast<unsigned char>(c);
        return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
    };
    QByteArray log;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray time = QByteArray::number(10 + i / 3600).rightJustified(2, '0') +
                                QByteArray::number(i / 60 % 60).rightJustified(2, '0') +
                                QByteArray::number(i % 60).rightJustified(2, '0') + ".00";
        log += sentence("GPGGA," + time + ",5206.0000,N,00430.0000,E,1,08,1.0,5.0,M,47.0,M,,");
        log += sentence("SDDBS,30.0,f,9.1,M,5.0,F");
    }
    const QString good = WriteText(project, QStringLiteral("survey.log"), log);
    const QString bad = WriteText(project, QStringLiteral("nothing.log"), "no sentence here\n");
    struct SRow {
        QString job, action;
        int state, percent;
    };
    std::mutex lock;
    std::vector<SRow> rows;
    SetImportProgressPoster([&](ImportProgressRecord* r) {
        std::lock_guard<std::mutex> hold(lock);
        rows.push_back({QString::fromUtf16(r->job), QString::fromUtf16(r->action), r->state, r->progress});
        std::free(r);
        return true;
    });
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &geo.cfg;
    run.formatCode = IMPORT_FORMAT_NMEA;
    run.dateDay = 15;
    run.dateMonth = 3;
    run.dateYear = 2024;
    run.selectedFiles = {good, bad};
    CRawDataImport::Outcome outcome = run.Start(&files, project).get();
    SetImportProgressPoster(nullptr);
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.failed, 1);
    std::vector<SRow> first, second;
    for (const SRow& r : rows)
        (r.job == QStringLiteral("survey.log") ? first : second).push_back(r);
    ASSERT_GE(first.size(), 3u) << "a start, some progress and the end";
    EXPECT_EQ(first.front().action, QStringLiteral("Importing raw data"));
    EXPECT_EQ(first.front().state, 0);
    for (size_t i = 1; i + 1 < first.size(); ++i) {
        EXPECT_TRUE(first[i].action.isEmpty());
        EXPECT_EQ(first[i].state, 0);
        EXPECT_GT(first[i].percent, first[i - 1].percent);
        EXPECT_LT(first[i].percent, 100);
    }
    EXPECT_EQ(first.back().action, QStringLiteral("Imported"));
    EXPECT_EQ(first.back().state, ImportProgressRecord::kCompleted);
    EXPECT_EQ(first.back().percent, 100);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front().job, QStringLiteral("nothing.log"));
    EXPECT_EQ(second.back().action, QStringLiteral("Failed"));
    EXPECT_EQ(second.back().state, ImportProgressRecord::kCompleted);
    // Without a receiver nothing is posted (and nothing is left allocated).
    EXPECT_FALSE(PostImportProgress(QStringLiteral("x"), QString(), 0, 0));
}

TEST(RawDataImport, SettingsRoundTrip)
{
    const QString ini = bvtest::NewTempFolder(QStringLiteral("ini")) + QStringLiteral("/s.ini");
    {
        QSettings store(ini, QSettings::IniFormat);
        CRawDataImport run;
        run.LoadSettings(store);
        EXPECT_EQ(run.formatCode, -1) << "no stored format";
        EXPECT_EQ(run.sentenceMask, 0xFFFFFFFFu);
        run.formatCode = 16;
        run.settings.draft = 1.25;
        run.folder = QStringLiteral("/data/in");
        run.sentenceMask = 0x2400009;
        run.dateDay = 7;
        run.dateMonth = 9;
        run.dateYear = 2018;
        run.settings.separator = ';';
        run.SaveSettings(store);
    }
    QSettings store(ini, QSettings::IniFormat);
    CRawDataImport run;
    run.LoadSettings(store);
    EXPECT_EQ(run.formatCode, 16);
    EXPECT_DOUBLE_EQ(run.settings.draft, 1.25);
    EXPECT_EQ(run.folder, QStringLiteral("/data/in"));
    EXPECT_EQ(run.sentenceMask, 0x2400009u);
    EXPECT_EQ(run.dateDay, 7);
    EXPECT_EQ(run.dateMonth, 9);
    EXPECT_EQ(run.dateYear, 2018);
    EXPECT_EQ(run.settings.separator, '?') << "ASCII settings are not stored";
}

// A timed recording starts while an import runs on its worker (the import knows the project's
// names as they were when it started): the two new files never share a name, and each file on
// disk holds what was written to it, every record.
TEST(RawDataImport, ARecordingStartedWhileTheImportRunsNeverTakesItsName)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("recordimport"));
    const QString input = WriteText(project, QStringLiteral("depths.log"),
                                    "$GPGGA,120000.00,5206.0000,N,00430.0000,E,1,08,1.0,5.0,M,47.0,M,,*66\r\n"
                                    "$SDDBT,10.0,f,3.05,M,1.7,F*07\r\n"
                                    "$GPGGA,120001.00,5206.0010,N,00430.0010,E,1,08,1.0,5.0,M,47.0,M,,*67\r\n"
                                    "$SDDBT,20.0,f,6.10,M,3.3,F*03\r\n");
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &geo.cfg;
    run.formatCode = IMPORT_FORMAT_NMEA;
    run.dateDay = 15;
    run.dateMonth = 3;
    run.dateYear = 2024;
    run.selectedFiles = {input};
    // The recording starts once the import has chosen its file's name, before that file is written.
    CRawDataFile* recording = nullptr;
    run.onText = [&](const QString&) {
        if (!recording)
            recording = files.NewFile(project);
    };
    CRawDataImport::Outcome outcome = run.Start(&files, project).get();
    ASSERT_EQ(outcome.imported, 1) << qPrintable(outcome.Message());
    ASSERT_NE(recording, nullptr);
    // The recording stops with one depth and is written.
    auto* depth = new CRawDataDepth;
    depth->time = 1700000000.0;
    depth->depthLo = 12.5;
    depth->flags = 1;
    recording->AddRecord(depth);
    ASSERT_EQ(recording->Save(), 0);
    CRawDataImport::AdoptInto(&files, outcome);

    QStringList names;
    for (const CRawDataFile* f : files.Files())
        names << f->name + QLatin1Char('=') + QFileInfo(f->path).fileName();
    EXPECT_EQ(names, (QStringList{"RAW00002=RAW00002", "RAW00001=RAW00001"}));
    EXPECT_EQ(RawDataEntries(project), (QStringList{"RAW00001", "RAW00002"}));
    // Read back from disk, each file holds every record of its own (the start markers a save
    // puts before depths left out): the import's two fixes and two depths, the recording's depth.
    const auto records = [](const CRawDataFile& f) {
        QStringList out;
        for (const CRawData* r : f.records)
            if (!(r->type == RAWDATA_DEPTH && (r->flags & 0xC)))
                out << QStringLiteral("%1@%2%3").arg(r->type).arg(r->time, 0, 'f', 3)
                           .arg(r->type == RAWDATA_DEPTH ? QStringLiteral("=%1").arg(static_cast<const CRawDataDepth*>(r)->depthLo)
                                                         : QString());
        return out;
    };
    for (const CRawDataFile* f : files.Files()) {
        SCOPED_TRACE(qPrintable(f->name));
        CRawDataFile back;
        back.path = f->path;
        ASSERT_EQ(back.Load(), 0);
        EXPECT_EQ(back.comment, f->comment);
        EXPECT_EQ(records(back), records(*f));
        EXPECT_EQ(records(back).filter(QStringLiteral("=")).size(), f == recording ? 1 : 2);
    }
    EXPECT_EQ(files.Files()[1]->comment, QStringLiteral("depths.log"));
    EXPECT_EQ(records(*recording), QStringList{QStringLiteral("%1@1700000000.000=12.5").arg(RAWDATA_DEPTH)});
}

// A text of points whose first line has no depth (a receiver's first fix without a height): the
// other 18 lines are imported, and the file is noted with the line refused and why, so that the
// closing message is no plain success.
TEST(RawDataImport, AsciiLinesRefusedNotedWithTheFile)
{
    const QString source = bvtest::SharedTestData(QStringLiteral("texts/ublox-lea-5h_dmsdeg.txt"));
    BV_REQUIRE_SHARED_DATA(source);
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString project = NewProject(QStringLiteral("asciirefused"));
    // Two reasons in one file: counted each.
    const QString mixed = WriteText(project, QStringLiteral("mixed.csv"),
                                    "4.5,52.1,12.3\n4.6,52.2\n4.7,52.3,x\n4.8,52.4,1\n4.9,52.5\n");
    const struct {
        QString path;
        int points;
        const char* note;
    } cases[] = {
        {source, 18, "18 of 19 lines imported; 1 refused: without a depth field"},
        {mixed, 2, "2 of 5 lines imported; 3 refused: 2 without a depth field, 1 with a depth that is no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &geo.cfg;
        run.formatCode = IMPORT_FORMAT_ASCII;
        if (c.path == source) {
            run.settings.separator = ';';
            run.settings.coordinateFormat = 2;
            run.settings.xColumn = 2;
            run.settings.yColumn = 1;
        }
        run.selectedFiles = {c.path};
        const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        EXPECT_EQ(outcome.imported, 1);
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_FALSE(outcome.Clean());
        EXPECT_EQ(outcome.notedPaths, QStringList{c.path});
        EXPECT_EQ(outcome.Message().toStdString(),
                  ("1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n" + QFileInfo(c.path).fileName() +
                   QStringLiteral(" (imported): ") + QString::fromLatin1(c.note))
                      .toStdString());
        ASSERT_EQ(files.GetCount(), 1u);
        int positions = 0, depths = 0;
        for (const CRawData* r : files.Files()[0]->records) {
            positions += r->type == RAWDATA_POSITION;
            depths += r->type == RAWDATA_DEPTH && (r->flags & 0x2);
        }
        EXPECT_EQ(positions, c.points);
        EXPECT_EQ(depths, c.points);
    }
}

// Files that give no record, of every format where one is easy to make: empty files, and files of
// headers only (a recorder that lost power after writing them, a log of framing records and no
// ping). Each is refused with the reader's reason, and nothing is added: no file in the
// collection, no raw data or echo file left in RawData.
TEST(RawDataImport, FilesThatGiveNoRecordAreRefused)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString data = bvtest::SharedTestData(QString());
    BV_REQUIRE_SHARED_DATA(data);
    const QString inputs = bvtest::NewTempFolder(QStringLiteral("norecordinputs"));
    const auto head = [&](const QString& relative, qint64 bytes) {
        QFile f(data + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
    };
    const QString segyio = inputs + QStringLiteral("/text.sgy");
    if (!bvtest::WriteSegyHeadersOnly(segyio)) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    const QString segyReason = QStringLiteral("Failed to read SEG-Y file. The file holds no trace: it ends after its headers "
                                              "(3600 bytes).");
    const QString none = QStringLiteral("The file holds no record; nothing was added to the project.");
    // Readers that fail an empty file without a word of their own.
    const QString empty = QStringLiteral("The file is empty; nothing was added to the project.");
    const struct {
        const char* title;
        int code;
        QString name;        // the input, made of 'bytes' unless it is a path already
        QByteArray bytes;
        QString reason;      // the whole reason after the file's name ({path}: the input's path)
    } cases[] = {
        {"SEG-Y headers of a real survey", IMPORT_FORMAT_SEGY, QStringLiteral("f3-headers.sgy"), head(QStringLiteral("segy/f3.sgy"), 3600), segyReason},
        {"SEG-Y headers written by segyio", IMPORT_FORMAT_SEGY, segyio, {}, segyReason},
        // Why the read gave nothing, not the zeroed file header it read past.
        {"7k framing records and no ping", IMPORT_FORMAT_RESON, data + QStringLiteral("/s7k/TN136HS.309.snipped.s7k"), {}, QStringLiteral("Failed to process S7K file, the file holds no record this import reads (position 1003, depth 1008, motion 1012, heading 1013, navigation 1015, vertical depth 7009): 17 record(s) of type 7051, a file header (7200) with an invalid file identifier passed over.")},
        {"7k file of text", IMPORT_FORMAT_RESON, QStringLiteral("text.s7k"), QByteArray(100, 'x'), QStringLiteral("Failed to process S7K file, the file does not begin with a 7k record frame.")},
        {"empty raw data file", IMPORT_FORMAT_RAWDATA, QStringLiteral("RAW00004"), QByteArray(""), QStringLiteral("Raw data file [{path}] is empty")},
        {"empty NMEA log", IMPORT_FORMAT_NMEA, QStringLiteral("empty.log"), QByteArray(""), none},
        {"empty XTF", IMPORT_FORMAT_XTF, QStringLiteral("empty.xtf"), QByteArray(""), QStringLiteral("The selected XTF file could not be imported. The XTF file header could not be read or contains invalid values.")},
        {"XTF file header only", IMPORT_FORMAT_XTF, QStringLiteral("header.xtf"), head(QStringLiteral("xtf/scotsman-iver2.xtf"), 1024), QStringLiteral("The selected XTF file could not be imported. It doesn't seem to contain sub-bottom data ({path}) - Use sidescan data import instead.")},
        {"empty SES", IMPORT_FORMAT_INNOMAR, QStringLiteral("empty.ses"), QByteArray(""), QStringLiteral("Failed to open SES data file. The file could not be read (less then three bytes in size).")},
        {"empty HYPACK", IMPORT_FORMAT_HYPACK, QStringLiteral("empty.RAW"), QByteArray(""), empty},
        {"empty CEE", IMPORT_FORMAT_CEE, QStringLiteral("empty.csc"), QByteArray(""), none},
        {"empty Kongsberg", IMPORT_FORMAT_KONGSBERG, QStringLiteral("empty.raw"), QByteArray(""), empty},
        {"empty Odom", IMPORT_FORMAT_ODOM, QStringLiteral("empty.dso"), QByteArray(""), none},
        {"empty 7k", IMPORT_FORMAT_RESON, QStringLiteral("empty.s7k"), QByteArray(""), QStringLiteral("Failed to process S7K file, the file is empty.")},
        {"empty GSF", IMPORT_FORMAT_GSF, QStringLiteral("empty.gsf"), QByteArray(""), QStringLiteral("Failed to process GSF file, the file contains corrupted data records or memory allocation failed ({path}).")},
        {"empty Lowrance", IMPORT_FORMAT_LOWRANCE, QStringLiteral("empty.sl2"), QByteArray(""), QStringLiteral("Failed to import Lowrance data file: The specified data file contains an invalid data format (not SL2,SL3 or SLG compatible): [{path}].")},
        {"Lowrance file header only", IMPORT_FORMAT_LOWRANCE, QStringLiteral("header.sl2"), head(QStringLiteral("lowrance/example.sl2"), 8), none},
        {"empty KEB", IMPORT_FORMAT_KEB, QStringLiteral("empty.keb"), QByteArray(""), QStringLiteral("Failed to import SonarsuiteClient data file: The file does not contain any data or can not be read.")},
        {"empty ODEC SyQwest", IMPORT_FORMAT_ODEC_SYQWEST, QStringLiteral("empty.odc"), QByteArray(""), empty},
        {"empty ODEC StrataBox", IMPORT_FORMAT_ODEC_STRATABOX, QStringLiteral("empty2.odc"), QByteArray(""), empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString path = c.name.contains(QLatin1Char('/')) ? c.name : WriteText(inputs, c.name, c.bytes);
        const QString project = NewProject(QStringLiteral("norecord"));
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &geo.cfg;
        run.formatCode = c.code;
        run.selectedFiles = {path};
        const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        EXPECT_EQ(outcome.imported, 0);
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.Message().toStdString(),
                  ("0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n" + QFileInfo(path).fileName() +
                   QStringLiteral(": ") + QString(c.reason).replace(QStringLiteral("{path}"), path))
                      .toStdString());
        EXPECT_EQ(files.GetCount(), 0u);
        EXPECT_TRUE(RawDataEntries(project).isEmpty()) << qPrintable(RawDataEntries(project).join(QLatin1Char(' ')));
    }
}

// An NMEA log that gives no record is refused with what is true of it: a log whose lines hold
// their sentences after other text (a logger's time stamp, a port name, a prompt, a tag block) is
// an NMEA log of a form this import does not read, and a sounder's log of depths without a fix
// has no time for them; the closing message says so, whole.
TEST(RawDataImport, NmeaLogsThatGiveNoRecordSayWhy)
{
    bvtest::CInstalledHost host;
    ImportGeodesy geo;
    ASSERT_TRUE(geo.ok);
    const QString inputs = bvtest::NewTempFolder(QStringLiteral("nmeanorecord"));
    const QByteArray fix = bvtest::NmeaFixAt(0);
    const QByteArray depth = bvtest::NmeaSentence("SDDBT,10.0,f,3.0,M,1.7,F");
    const auto prefixed = [&](const QByteArray& before) { return before + fix + before + depth + before + bvtest::NmeaFixAt(1); };
    const QString after = QStringLiteral("The file holds no line that begins with an NMEA sentence: its lines hold NMEA "
                                         "sentences after other text, such as a time stamp; only lines that begin with a "
                                         "sentence are read (3 such lines, the first, line 1: \"%1\").");
    const struct {
        const char* title;
        QByteArray log;
        QString told;   // after the file's name
    } cases[] = {
        {"time stamps", prefixed("2024-03-14 12:00:00.125 "), after.arg(QStringLiteral("2024-03-14 12:00:00.125 $GPGGA,120000,5…"))},
        {"a port name", prefixed("[COM3] "), after.arg(QStringLiteral("[COM3] $GPGGA,120000,5230.000,N,00430.0…"))},
        {"a prompt", prefixed("> "), after.arg(QStringLiteral("> $GPGGA,120000,5230.000,N,00430.000,W,…"))},
        {"tag blocks", "\\s:GP01,c:1710417600*1B\\" + fix + "\\s:SD01*5C\\" + depth,
         QStringLiteral("The file holds no line that begins with an NMEA sentence: its lines hold NMEA sentences after "
                        "other text, such as a time stamp; only lines that begin with a sentence are read (2 such lines, "
                        "the first, line 1: \"\\s:GP01,c:1710417600*1B\\$GPGGA,120000,5…\").")},
        {"a sounder's depths and GLL positions",
         bvtest::NmeaSentence("GPGLL,5230.000,N,00430.000,W,120000,A") + depth +
             bvtest::NmeaSentence("GPGLL,5230.001,N,00430.000,W,120001,A") + depth,
         QStringLiteral("The file holds no record; nothing was added to the project. Its depth sentences (2 $SDDBT) have "
                        "no time to take: a depth takes its time from the GGA, RMC or ZDA sentence before it, and the log "
                        "holds none (its other sentences: 2 $GPGLL)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString path = WriteText(inputs, QStringLiteral("sounder.log"), c.log);
        const QString project = NewProject(QStringLiteral("nmeanorecord"));
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &geo.cfg;
        run.formatCode = IMPORT_FORMAT_NMEA;
        run.sentenceMask = 0x2400009 | NMEA_DBT;   // GGA VTG HDT XDR and DBT
        run.dateDay = 14;
        run.dateMonth = 3;
        run.dateYear = 2024;
        run.selectedFiles = {path};
        const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        EXPECT_EQ(outcome.imported, 0);
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.Message().toStdString(),
                  ("0 file(s) imported as raw data file(s), 1 file(s) failed.\n\nsounder.log: " + c.told).toStdString());
        EXPECT_EQ(files.GetCount(), 0u);
        EXPECT_TRUE(RawDataEntries(project).isEmpty());
    }
}
