// SEG-Y traces read beside segyio's reading of the same public files, and the import of one of
// them into a raw data file with its echo records.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "RawFileTestSupport.h"
#include "SounderLogFixtures.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "formats/FileSegy.h"
#include "formats/FileSegyExport.h"
#include "formats/FileXtfExport.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// segyio's reading: format, trace count, per trace the samples and the source coordinates.
QJsonObject SegyioReading(const QString& path)
{
    static const char kScript[] = R"(
import json, sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    out = {"format": int(f.bin[segyio.BinField.Format]), "count": f.tracecount, "traces": []}
    for i in range(f.tracecount):
        h = f.header[i]
        out["traces"].append({"samples": [float(v) for v in f.trace[i]],
            "sx": h[segyio.TraceField.SourceX], "sy": h[segyio.TraceField.SourceY],
            "scalar": h[segyio.TraceField.SourceGroupScalar],
            "units": h[segyio.TraceField.CoordinateUnits]})
    print(json.dumps(out))
)";
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("/usr/bin/python3"),
                                              {QStringLiteral("-c"), QString::fromLatin1(kScript), path}, {}, &code);
    EXPECT_EQ(code, 0);
    return QJsonDocument::fromJson(out).object();
}

// The configuration f3's projected trace positions are imported under: its grid (UTM 31 N,
// EPSG 32631) as the map's system, with the unit converter loaded.
struct SSurveyGrid {
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    bool Load()
    {
        if (cfg.LoadGrid(32631, map) != 0 || units.Load() != 0)
            return false;
        cfg.SetMapCoordSys(map);
        cfg.SetUnitConverter(&units);
        return true;
    }
};

bool HaveSegyio()
{
    int code = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import segyio")}, {},
                       &code);
    return code == 0;
}

std::uint16_t ExpectedEchoSample(int format, double value)
{
    if (format == 3)
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    const double scaled = value / 9.0 * 65535.0;
    return scaled > 0.0 ? static_cast<std::uint16_t>(std::min(scaled, 65535.0)) : 0;
}

} // namespace

TEST(FileSegy, TracesSamplesAndCoordinatesAsSegyioReadsThem)
{
    if (!HaveSegyio()) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    for (const char* name : {"segy/small.sgy", "segy/f3.sgy"}) {
        SCOPED_TRACE(name);
        const QString path = bvtest::SharedTestData(QString::fromLatin1(name));
        BV_REQUIRE_PEER_FILE(path);
        const QJsonObject peer = SegyioReading(path);
        CFileSeg reader;
        reader.keepTraces = true;
        std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(reader.Read(in, nullptr, nullptr), 0) << qPrintable(reader.Error());
        std::fclose(in);
        EXPECT_EQ(reader.FormatCode(), peer["format"].toInt());
        const QJsonArray traces = peer["traces"].toArray();
        ASSERT_EQ(static_cast<qsizetype>(reader.Traces().size()), traces.size());
        ASSERT_GT(traces.size(), 0);
        for (qsizetype i = 0; i < traces.size(); ++i) {
            const CSegyTrace& ours = reader.Traces()[static_cast<std::size_t>(i)];
            const QJsonObject theirs = traces[i].toObject();
            const QJsonArray samples = theirs["samples"].toArray();
            ASSERT_EQ(static_cast<qsizetype>(ours.samples.size()), samples.size());
            for (qsizetype s = 0; s < samples.size(); ++s)
                ASSERT_EQ(ours.samples[static_cast<std::size_t>(s)],
                          ExpectedEchoSample(reader.FormatCode(), samples[s].toDouble()))
                    << "trace " << i << " sample " << s;
            const int scalar = theirs["scalar"].toInt();
            auto scaled = [scalar](double v) { return scalar < 0 ? v / -scalar : v * (scalar == 0 ? 1 : scalar); };
            const double sx = scaled(theirs["sx"].toDouble());
            const double sy = scaled(theirs["sy"].toDouble());
            EXPECT_EQ(ours.hasPosition, sx != 0.0 && sy != 0.0);
            if (ours.hasPosition) {
                EXPECT_DOUBLE_EQ(ours.x, sx);
                EXPECT_DOUBLE_EQ(ours.y, sy);
                EXPECT_FALSE(ours.geographic);
            }
        }
    }
}

TEST(FileSegy, ImportWritesOneEchoRecordPerTraceWithGridPositions)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
    BV_REQUIRE_PEER_FILE(path);
    bvtest::CInstalledHost host;
    SSurveyGrid grid;
    ASSERT_TRUE(grid.Load());
    CCfg& cfg = grid.cfg;
    const QString project = bvtest::NewTempFolder(QStringLiteral("segyproj"));
    QDir().mkpath(project + QStringLiteral("/RawData"));

    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &cfg;
    run.formatCode = IMPORT_FORMAT_SEGY;
    run.selectedFiles = {path};
    // Projected trace coordinates need their grid system.
    EXPECT_EQ(run.ImportFiles(&files, project).imported, 0);
    ASSERT_EQ(cfg.LoadGrid(32631, run.coordSys), 0);
    const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
    ASSERT_EQ(outcome.imported, 1) << outcome.Message().toStdString();
    const CRawDataFile* file = files.Files()[0];
    int positions = 0;
    for (const CRawData* r : file->records) {
        if (r->type != RAWDATA_POSITION)
            continue;
        const auto* p = static_cast<const CRawDataPosition*>(r);
        ++positions;
        EXPECT_EQ(p->flags & 0x3, 0x3);
        EXPECT_NEAR(p->easting, 620197.2, 2000.0);   // the same UTM zone: the cropped survey's corner
        EXPECT_NEAR(p->latitude, 54.8, 0.5);
    }
    EXPECT_EQ(positions, 414);
    QFile bin(BinPathOfRawFile(file->path));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    const QByteArray echoes = bin.readAll();
    EXPECT_EQ(echoes.size(), 414 * (26 + 58 + 2 * 75));
    const CEchoHeader first = CEchoHeader::FromBytes(reinterpret_cast<const unsigned char*>(echoes.constData()) + 26);
    EXPECT_EQ(first.channel, '1');
    EXPECT_EQ(first.rangeUnit, 'C');
    EXPECT_EQ(first.sampleCount, 75);
}

// A copy of the public survey that stops early (an interrupted copy, a recording ended by a power
// loss): the whole traces before the cut are imported, each as segyio reads it from the whole
// file, and the file is told, in the log and in the closing message, to end inside the next
// trace, with the count kept; never as a plain success. A cut at a trace's end is a whole file;
// a cut inside the first trace leaves nothing to keep and fails with the reason.
TEST(FileSegy, FileCutInsideATraceKeepsItsWholeTracesAndTellsWhere)
{
    if (!HaveSegyio()) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    const QString path = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
    BV_REQUIRE_PEER_FILE(path);
    const QJsonObject peer = SegyioReading(path);
    const QJsonArray peerTraces = peer["traces"].toArray();
    ASSERT_EQ(peer["count"].toInt(), 414);
    ASSERT_EQ(peerTraces.size(), 414);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    constexpr qsizetype kTrace = 240 + 2 * 75;   // f3: 75 samples of 16-bit integers
    ASSERT_EQ(whole.size(), 3600 + 414 * kTrace);

    bvtest::CInstalledHost host;
    SSurveyGrid grid;
    ASSERT_TRUE(grid.Load());
    CCfg& cfg = grid.cfg;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("segycut"));

    struct Case {
        const char* name;
        qsizetype size;   // bytes kept of the file
        int kept;         // whole traces before the cut (-1: the import fails)
        QString told;     // the closing message's note, or the failure's reason ("" for a whole file)
    };
    const qsizetype sixty = whole.size() * 6 / 10;   // 99036: trace 245 holds 276 of its 390 bytes
    const Case cases[] = {
        {"cut-60.sgy", sixty, 244,
         QStringLiteral("The file ends inside trace 245 (276 of its 390 bytes are there): the 244 whole trace(s) before "
                        "it were kept, the rest of the file is missing.")},
        {"cut-header.sgy", 3600 + 100 * kTrace + 120, 100,
         QStringLiteral("The file ends inside the header of trace 101 (120 of its 240 bytes are there): the 100 whole "
                        "trace(s) before it were kept, the rest of the file is missing.")},
        {"cut-last.sgy", whole.size() - 1, 413,
         QStringLiteral("The file ends inside trace 414 (389 of its 390 bytes are there): the 413 whole trace(s) before "
                        "it were kept, the rest of the file is missing.")},
        {"cut-between.sgy", 3600 + 300 * kTrace, 300, QString()},
        {"cut-first.sgy", 3600 + 200, -1,
         QStringLiteral("Failed to read SEG-Y file. The file ends inside the header of trace 1 (200 of its 240 bytes are "
                        "there): no whole trace comes before it.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = folder + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(bvtest::WriteAll(cut, whole.left(c.size)));
        const QString project = folder + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".project");
        QDir().mkpath(project + QStringLiteral("/RawData"));
        bvtest::CLogCapture log;
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = IMPORT_FORMAT_SEGY;
        run.selectedFiles = {cut};
        ASSERT_EQ(cfg.LoadGrid(32631, run.coordSys), 0);
        const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        const int successLines =
            log.Count(LOG_SUCCESS, QStringLiteral("[SEG-Y] File has been imported as raw data successfully."));
        if (c.kept < 0) {
            EXPECT_EQ(outcome.imported, 0);
            EXPECT_EQ(outcome.failed, 1);
            EXPECT_EQ(outcome.failedReasons.join(QLatin1Char('|')).toStdString(), c.told.toStdString());
            EXPECT_EQ(outcome.Message().toStdString(),
                      QStringLiteral("0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n%1: %2")
                          .arg(QLatin1String(c.name), c.told)
                          .toStdString());
            EXPECT_TRUE(log.HasLine(LOG_ERROR, QStringLiteral("[SEG-Y] ") + c.told, QStringLiteral("Processing")));
            EXPECT_EQ(successLines, 0);
            EXPECT_EQ(files.GetCount(), 0u);
            continue;
        }
        ASSERT_EQ(outcome.imported, 1) << outcome.Message().toStdString();
        EXPECT_EQ(outcome.failed, 0);
        if (c.told.isEmpty()) {
            EXPECT_EQ(outcome.Message().toStdString(), "File(s) successfully imported as raw data file(s).");
            EXPECT_EQ(successLines, 1);
            EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("[SEG-Y]")), 0);
        } else {
            EXPECT_EQ(outcome.Message().toStdString(),
                      QStringLiteral("1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n%1 (imported): %2")
                          .arg(QLatin1String(c.name), c.told)
                          .toStdString());
            const QString line =
                QStringLiteral("[SEG-Y] The file [%1] has been imported as raw data in part. %2").arg(cut, c.told);
            EXPECT_TRUE(log.HasLine(LOG_WARNING, line, QStringLiteral("Processing")))
                << qPrintable(log.Entries().join(QLatin1Char('\n')));
            EXPECT_EQ(successLines, 0) << "a file imported in part is no plain success";
        }
        // Every whole trace of the cut part, and nothing of the cut trace: a position and a
        // depth each, and an echo record with the samples segyio reads from the whole file.
        ASSERT_EQ(files.GetCount(), 1u);
        const CRawDataFile* file = files.Files()[0];
        int positions = 0, depths = 0;
        for (const CRawData* r : file->records) {
            positions += r->type == RAWDATA_POSITION;
            depths += r->type == RAWDATA_DEPTH && (r->flags & 0x2);   // not the start marker the file adds
        }
        EXPECT_EQ(positions, c.kept);
        EXPECT_EQ(depths, c.kept);
        QFile bin(BinPathOfRawFile(file->path));
        ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
        const QByteArray echoBytes = bin.readAll();
        EXPECT_EQ(echoBytes.size(), c.kept * (26 + 58 + 2 * 75));
        const auto echoes = sounderlogs::ReadEchoes(echoBytes);
        ASSERT_EQ(static_cast<int>(echoes.size()), c.kept);
        for (int i = 0; i < c.kept; ++i) {
            const sounderlogs::EchoRecord& e = echoes[static_cast<std::size_t>(i)];
            const std::uint32_t number = e.header[8] | (e.header[9] << 8) | (e.header[10] << 16) |
                                         (std::uint32_t(e.header[11]) << 24);   // the trace number
            ASSERT_EQ(number, static_cast<std::uint32_t>(i + 1));
            const QJsonArray samples = peerTraces[i].toObject()["samples"].toArray();
            ASSERT_EQ(static_cast<qsizetype>(e.samples.size()), samples.size()) << "trace " << i + 1;
            for (qsizetype k = 0; k < samples.size(); ++k)
                ASSERT_EQ(e.samples[static_cast<std::size_t>(k)], ExpectedEchoSample(3, samples[k].toDouble()))
                    << "trace " << i + 1 << " sample " << k;
        }
    }
}

// The reader alone: where it stopped, the whole traces kept, and a trace that gives no length
// (no sample count in its header or the file's), which nothing after it can be read past.
TEST(FileSegy, ReaderTellsTheTraceItStoppedIn)
{
    QByteArray bytes(3600, '\0');
    auto put16 = [&](qsizetype at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v >> 8);
        bytes[at + 1] = static_cast<char>(v & 0xFF);
    };
    put16(3200 + 16, 1000);
    put16(3200 + 24, 3);
    auto trace = [&](std::uint16_t count) {
        const qsizetype at = bytes.size();
        bytes += QByteArray(240 + 2 * count, '\x01');
        for (qsizetype k = at; k < at + 240; ++k)
            bytes[k] = 0;
        put16(at + 114, count);
    };
    trace(4);
    trace(3);
    trace(0);
    trace(5);
    struct Case {
        const char* name;
        qsizetype size;
        int result;
        std::size_t traces;
        std::uint32_t stopped;
        QString warning;
    };
    const Case cases[] = {
        {"no length", bytes.size(), 0, 2, 3,
         QStringLiteral("Trace 3 gives no sample count, so neither it nor anything after it can be read: the 2 whole "
                        "trace(s) before it were kept.")},
        {"inside the samples of trace 2", 3600 + 248 + 241, 0, 1, 2,
         QStringLiteral("The file ends inside trace 2 (241 of its 246 bytes are there): the 1 whole trace(s) before it "
                        "were kept, the rest of the file is missing.")},
        {"after trace 2", 3600 + 248 + 246, 0, 2, 0, QString()},
        {"inside the binary header", 3300, -1, 0, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray copy = bytes.left(c.size);
        std::FILE* in = fmemopen(copy.data(), static_cast<std::size_t>(copy.size()), "rb");
        ASSERT_NE(in, nullptr);
        bvtest::CLogCapture log;
        CFileSeg reader;
        reader.keepTraces = true;
        EXPECT_EQ(reader.Read(in, nullptr, nullptr), c.result);
        std::fclose(in);
        EXPECT_EQ(reader.Traces().size(), c.traces);
        EXPECT_EQ(reader.TraceCount(), c.traces);
        EXPECT_EQ(reader.CutTrace(), c.stopped);
        EXPECT_EQ(reader.Warning().toStdString(), c.warning.toStdString());
        for (std::size_t i = 0; i < reader.Traces().size(); ++i)
            EXPECT_EQ(reader.Traces()[i].samples, std::vector<std::uint16_t>(i == 0 ? 4 : 3, 0x0101)) << i;
    }
}

TEST(FileSegy, HeaderVariants)
{
    // A little-endian header, two extended textual headers, and a refused format code.
    auto header = [](std::uint16_t format, bool little, std::uint16_t extended) {
        QByteArray b(3600, '\0');
        auto put16 = [&](int at, std::uint16_t v) {
            b[at + (little ? 0 : 1)] = static_cast<char>(v & 0xFF);
            b[at + (little ? 1 : 0)] = static_cast<char>(v >> 8);
        };
        put16(3200 + 16, 100);
        put16(3200 + 20, 2);
        put16(3200 + 24, format);
        put16(3200 + 304, extended);
        b += QByteArray(3200 * extended, 'x');
        QByteArray t(240, '\0');
        if (little) {
            t[156] = static_cast<char>(2021 & 0xFF);
            t[157] = static_cast<char>(2021 >> 8);
            t[158] = 1;
        } else {
            t[156] = static_cast<char>(2021 >> 8);
            t[157] = static_cast<char>(2021 & 0xFF);
            t[159] = 1;
        }
        b += t + QByteArray("\x01\x02\x03\x04", 4);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
        bool bigEndian;
        int traces;
    };
    const Case cases[] = {
        {"big-endian int16", header(3, false, 0), 0, true, 1},
        {"little-endian int16", header(3, true, 0), 0, false, 1},
        {"two extended headers", header(3, false, 2), 0, true, 1},
        {"format 4 refused", header(4, false, 0), -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        std::FILE* in = fmemopen(bytes.data(), static_cast<std::size_t>(bytes.size()), "rb");
        ASSERT_NE(in, nullptr);
        CFileSeg reader;
        reader.keepTraces = true;
        EXPECT_EQ(reader.Read(in, nullptr, nullptr), c.result);
        std::fclose(in);
        EXPECT_EQ(reader.BigEndian(), c.bigEndian);
        ASSERT_EQ(static_cast<int>(reader.Traces().size()), c.traces);
        if (c.traces) {
            const std::vector<std::uint16_t> expected = c.bigEndian ? std::vector<std::uint16_t>{0x0102, 0x0304}
                                                                    : std::vector<std::uint16_t>{0x0201, 0x0403};
            EXPECT_EQ(reader.Traces()[0].samples, expected);
            EXPECT_DOUBLE_EQ(reader.Traces()[0].time, 1609459200.0);   // 1 January 2021
        }
    }
}

TEST(FileSegy, ExportOfAnImportReadsBackInSegyio)
{
    if (!HaveSegyio()) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    const QString path = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
    BV_REQUIRE_PEER_FILE(path);
    bvtest::CInstalledHost host;
    SSurveyGrid grid;
    ASSERT_TRUE(grid.Load());
    CCfg& cfg = grid.cfg;

    // The survey as published (a 4 ms delay, 75 samples 4 ms apart: 3 m to 228 m), and the same
    // traces delayed by 1000 ms (750 m to 975 m, beyond what centimetres hold in an echo header).
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray delayed = original.readAll();
    ASSERT_EQ(delayed.size(), 3600 + 414 * (240 + 2 * 75));
    for (qsizetype at = 3600; at < delayed.size(); at += 240 + 2 * 75) {
        delayed[at + 108] = static_cast<char>(1000 >> 8);
        delayed[at + 109] = static_cast<char>(1000 & 0xFF);
    }
    const QString project = bvtest::NewTempFolder(QStringLiteral("segyexp"));
    const QString delayedPath = project + QStringLiteral("/delayed.sgy");
    ASSERT_TRUE(bvtest::WriteAll(delayedPath, delayed));

    struct Case {
        QString input;
        int delay;                // milliseconds, as published and as written back
        double first, last;       // segyio's time axis (milliseconds)
    };
    const Case cases[] = {
        {path, 4, 4.0, 300.0},
        {delayedPath, 1000, 1000.0, 1296.0},
    };
    // Each source imported and exported again; then segyio reads sources and exports at once.
    QStringList files;
    for (const Case& c : cases) {
        const QString folder = project + QStringLiteral("/delay%1").arg(c.delay);
        QDir().mkpath(folder + QStringLiteral("/RawData"));
        CRawDataFiles imported;
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = IMPORT_FORMAT_SEGY;
        run.selectedFiles = {c.input};
        ASSERT_EQ(cfg.LoadGrid(32631, run.coordSys), 0);
        ASSERT_EQ(run.ImportFiles(&imported, folder).imported, 1);
        const QString output = folder + QStringLiteral("/out.sgy");
        CFileSegExport exporter;
        ASSERT_EQ(exporter.Export(output, imported.Files()[0], &cfg, 1), 0) << qPrintable(exporter.Error());
        EXPECT_EQ(exporter.TracesWritten(), 414);
        files << c.input << output;
    }

    static const char kScript[] = R"(
import json, sys, segyio
out = []
for path in sys.argv[1:]:
  with segyio.open(path, ignore_geometry=True) as f:
    h = [f.header[i] for i in (0, f.tracecount - 1)]
    out.append({"format": int(f.bin[segyio.BinField.Format]), "interval": f.bin[segyio.BinField.Interval],
        "count": f.tracecount, "samples": f.bin[segyio.BinField.Samples],
        "text": f.text[0].decode("ascii", "replace")[:80],
        "axis": [float(f.samples[0]), float(f.samples[-1])],
        "first": {"seq": h[0][segyio.TraceField.TRACE_SEQUENCE_LINE], "units": h[0][segyio.TraceField.CoordinateUnits],
                  "scalar": h[0][segyio.TraceField.SourceGroupScalar], "sx": h[0][segyio.TraceField.SourceX],
                  "sy": h[0][segyio.TraceField.SourceY], "n": h[0][segyio.TraceField.TRACE_SAMPLE_COUNT],
                  "delay": h[0][segyio.TraceField.DelayRecordingTime],
                  "interval": h[0][segyio.TraceField.TRACE_SAMPLE_INTERVAL]},
        "lastseq": h[1][segyio.TraceField.TRACE_SEQUENCE_LINE],
        "lastdelay": h[1][segyio.TraceField.DelayRecordingTime],
        "traces": [[int(v) for v in f.trace[i]] for i in range(f.tracecount)]})
print(json.dumps(out))
)";
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("/usr/bin/python3"),
                                              QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript)} + files, {},
                                              &code);
    ASSERT_EQ(code, 0) << out.constData();
    const QJsonArray readings = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(readings.size(), 2 * static_cast<qsizetype>(std::size(cases)));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.delay);
        const QJsonObject source = readings[static_cast<qsizetype>(2 * k)].toObject();
        const QJsonObject peer = readings[static_cast<qsizetype>(2 * k + 1)].toObject();
        const QJsonArray sourceAxis = source["axis"].toArray();
        ASSERT_EQ(sourceAxis.size(), 2);
        EXPECT_EQ(sourceAxis[0].toDouble(), c.first);
        EXPECT_EQ(sourceAxis[1].toDouble(), c.last);

        EXPECT_EQ(peer["format"].toInt(), 3);
        EXPECT_EQ(peer["count"].toInt(), 414);
        EXPECT_EQ(peer["samples"].toInt(), 75);
        // The delay and the 4 ms interval come back, in the file's header and in every trace's.
        EXPECT_EQ(peer["interval"].toInt(), 4000);
        const QJsonArray axis = peer["axis"].toArray();
        ASSERT_EQ(axis.size(), 2);
        EXPECT_EQ(axis[0].toDouble(), c.first);
        EXPECT_EQ(axis[1].toDouble(), c.last);
        const QJsonObject first = peer["first"].toObject();
        EXPECT_EQ(first["delay"].toInt(), c.delay);
        EXPECT_EQ(peer["lastdelay"].toInt(), c.delay);
        EXPECT_EQ(first["interval"].toInt(), 4000);
        EXPECT_EQ(first["seq"].toInt(), 1);
        EXPECT_EQ(peer["lastseq"].toInt(), 414);
        EXPECT_EQ(first["units"].toInt(), 2);
        EXPECT_EQ(first["scalar"].toInt(), -1000);
        EXPECT_EQ(first["n"].toInt(), 75);
        EXPECT_TRUE(peer["text"].toString().startsWith(QLatin1String("C 1 Generated by Tervaloquine Bathovista version")))
            << qPrintable(peer["text"].toString());
        // Seconds of arc times 1000 near 4.9 E, 54.9 N (the survey's corner).
        EXPECT_NEAR(first["sx"].toDouble() / 3600000.0, 4.9, 0.3);
        EXPECT_NEAR(first["sy"].toDouble() / 3600000.0, 54.85, 0.3);
        // The samples are the file's 16-bit integers, unchanged through the import and the export.
        const QJsonArray before = source["traces"].toArray();
        const QJsonArray after = peer["traces"].toArray();
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i].toArray(), before[i].toArray()) << "trace " << i;
    }
}

// An echo file that stops early (a recording ended by a power loss): the SEG-Y and XTF exports
// write the whole records before the cut, each trace as segyio reads it from the survey, and tell
// where the echo file ends and how many records were read, in the log and to their caller; an
// echo file read to its end is a plain success.
TEST(FileSegy, ExportsOfACutEchoFileKeepItsWholeRecordsAndTellWhere)
{
    if (!HaveSegyio()) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    const QString path = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
    BV_REQUIRE_PEER_FILE(path);
    const QJsonArray survey = SegyioReading(path)["traces"].toArray();
    ASSERT_EQ(survey.size(), 414);
    bvtest::CInstalledHost host;
    SSurveyGrid grid;
    ASSERT_TRUE(grid.Load());
    CCfg& cfg = grid.cfg;
    const QString project = bvtest::NewTempFolder(QStringLiteral("segycutbin"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &cfg;
    run.formatCode = IMPORT_FORMAT_SEGY;
    run.selectedFiles = {path};
    ASSERT_EQ(cfg.LoadGrid(32631, run.coordSys), 0);
    ASSERT_EQ(run.ImportFiles(&files, project).imported, 1);
    CRawDataFile* file = files.Files()[0];
    const QString binPath = BinPathOfRawFile(file->path);
    const QByteArray whole = bvtest::ReadAll(binPath);
    constexpr qsizetype kRecord = 26 + 58 + 2 * 75;
    ASSERT_EQ(whole.size(), 414 * kRecord);

    struct Case {
        const char* name;
        qsizetype size;
        int kept;
        QString told;
    };
    const Case cases[] = {
        {"inside a record", 100 * kRecord + 150, 100,
         QStringLiteral("The echo file ends inside echo record 101 (150 of its 234 bytes are there): the 100 whole echo "
                        "record(s) before it were read.")},
        {"inside a prefix", 250 * kRecord + 10, 250,
         QStringLiteral("The echo file ends inside the prefix of echo record 251 (10 of its 26 bytes are there): the 250 "
                        "whole echo record(s) before it were read.")},
        {"whole", whole.size(), 414, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bvtest::WriteAll(binPath, whole.left(c.size)));
        bvtest::CLogCapture log;
        const QString segy = project + QStringLiteral("/out.sgy");
        CFileSegExport exporter;
        ASSERT_EQ(exporter.Export(segy, file, &cfg, 1), 0) << qPrintable(exporter.Error());
        EXPECT_EQ(exporter.TracesWritten(), c.kept);
        EXPECT_EQ(exporter.Warning().toStdString(), c.told.toStdString());
        CFileXtfExport xtf;
        const QString xtfPath = project + QStringLiteral("/out.xtf");
        ASSERT_EQ(xtf.Export(xtfPath, file, &cfg), 0) << qPrintable(xtf.Error());
        EXPECT_EQ(xtf.PingsWritten(), c.kept);
        EXPECT_EQ(xtf.Warning().toStdString(), c.told.toStdString());
        if (c.told.isEmpty()) {
            EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("echo file")), 0);
            EXPECT_EQ(log.Count(LOG_SUCCESS, QStringLiteral("has been exported successfully.")), 2);
        } else {
            const QString processing = QStringLiteral("Processing");
            EXPECT_TRUE(log.HasLine(LOG_WARNING, QStringLiteral("[SEG-Y] [%1]: %2").arg(binPath, c.told), processing))
                << qPrintable(log.Entries().join(QLatin1Char('\n')));
            EXPECT_TRUE(log.HasLine(LOG_WARNING, QStringLiteral("[XTF-Export] [out.xtf]: %1").arg(c.told), processing));
            EXPECT_EQ(log.Count(LOG_SUCCESS, QStringLiteral("has been exported successfully.")), 0)
                << "an export of part of a file is no plain success";
        }
        // segyio reads the traces kept: the first of the survey, sample for sample.
        static const char kScript[] = R"(
import json, sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    print(json.dumps([[int(v) for v in f.trace[i]] for i in range(f.tracecount)]))
)";
        int code = -1;
        const QByteArray out = bvtest::RunProgram(QStringLiteral("/usr/bin/python3"),
                                                  {QStringLiteral("-c"), QString::fromLatin1(kScript), segy}, {}, &code);
        ASSERT_EQ(code, 0) << out.constData();
        const QJsonArray traces = QJsonDocument::fromJson(out).array();
        ASSERT_EQ(traces.size(), c.kept);
        for (qsizetype i = 0; i < traces.size(); ++i) {
            const QJsonArray expected = survey[i].toObject()["samples"].toArray();
            const QJsonArray got = traces[i].toArray();
            ASSERT_EQ(got.size(), expected.size()) << "trace " << i + 1;
            for (qsizetype k = 0; k < got.size(); ++k)
                ASSERT_EQ(got[k].toInt(), static_cast<int>(expected[k].toDouble())) << "trace " << i + 1 << " sample " << k;
        }
    }
}

TEST(FileSegy, DelayTakesTheTimeScalarAndLongRangesDoNotWrap)
{
    // Traces of a revision 1 file at 1500 m/s (750 m per second of two-way time). The time scalar
    // (bytes 214-215) applies to the delay: 0 means 1, a negative one divides, a positive one
    // multiplies. Hand-worked: delay 10000 with scalar -10 is 1000 ms, a start of 750 m; 251
    // samples 4 ms apart span 1.004 s, 753 m more.
    struct Case {
        std::int16_t delay;
        std::int16_t scalar;
        std::uint16_t interval;   // microseconds, 251 samples
        double start;             // metres
        double end;
        bool clamped;             // beyond what an echo header can hold
    };
    const Case cases[] = {
        {10000, -10, 4000, 750.0, 1503.0, false},
        {100, 0, 100, 75.0, 93.825, false},
        {100, 10, 100, 750.0, 768.825, false},
        {250, 1, 4000, 187.5, 940.5, false},
        {30000, 10000, 4000, 225000000.0, 225000753.0, true},
        {-10, 0, 4000, -7.5, 745.5, true},
    };
    QByteArray bytes(3600, '\0');
    auto put16 = [&](qsizetype at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v >> 8);
        bytes[at + 1] = static_cast<char>(v & 0xFF);
    };
    put16(3200 + 16, 4000);
    put16(3200 + 20, 251);
    put16(3200 + 24, 3);
    bytes[3200 + 300] = 1;
    for (const Case& c : cases) {
        const qsizetype at = bytes.size();
        bytes += QByteArray(240 + 2 * 251, '\0');
        put16(at + 108, static_cast<std::uint16_t>(c.delay));
        put16(at + 114, 251);
        put16(at + 116, c.interval);
        put16(at + 214, static_cast<std::uint16_t>(c.scalar));
    }
    std::FILE* in = fmemopen(bytes.data(), static_cast<std::size_t>(bytes.size()), "rb");
    ASSERT_NE(in, nullptr);
    std::FILE* bin = std::tmpfile();
    ASSERT_NE(bin, nullptr);
    bvtest::CLogCapture log;
    CFileSeg reader;
    reader.keepTraces = true;
    ASSERT_EQ(reader.Read(in, bin, nullptr), 0) << qPrintable(reader.Error());
    std::fclose(in);
    const auto echoes = sounderlogs::ReadEchoes(sounderlogs::StreamBytes(bin));
    std::fclose(bin);
    ASSERT_EQ(reader.Traces().size(), std::size(cases));
    ASSERT_EQ(echoes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_NEAR(reader.Traces()[i].start, c.start, 1e-6);
        EXPECT_NEAR(reader.Traces()[i].end, c.end, 1e-6);
        // The echo header read as every BIN reader reads it: the range end in centimetres with
        // "C" at byte 6, else in whole metres; the first sample at the range start (centimetres)
        // plus, with a range span, the range end less the span.
        const sounderlogs::EchoRecord& e = echoes[i];
        const double rangeEnd = e.HeaderBe16(36);
        const double span = e.HeaderBe16(34);
        const double range = e.header[6] == 'C' ? rangeEnd / 100.0 : rangeEnd;
        const double offset = e.HeaderBe16(24) / 100.0 + (span != 0.0 && rangeEnd > span ? rangeEnd - span : 0.0);
        if (c.clamped) {
            EXPECT_LE(offset, range);
            EXPECT_EQ(offset, std::clamp(c.start, 0.0, 65535.0 - 1.0));
            EXPECT_NEAR(range, std::min(c.end, 65535.0), 0.5);
        } else {
            EXPECT_NEAR(offset, c.start, 0.01);
            EXPECT_NEAR(range, c.end, e.header[6] == 'C' ? 0.01 : 0.5);
        }
    }
    // Short ranges keep their centimetres.
    EXPECT_EQ(echoes[1].header[6], 'C');
    EXPECT_EQ(echoes[1].HeaderBe16(24), 7500);
    // The traces whose range was changed (the two clamped ones, and two whose end beyond 655.35 m
    // was rounded to whole metres) are named once for the whole file, with every change made and
    // the traces it was made to (the end of one clamped trace was rounded as well).
    EXPECT_EQ(log.Count(LOG_WARNING,
                        QStringLiteral("[SEG-Y] 4 traces hold a sampled window that an echo record cannot hold as read: a "
                                       "start above the transducer was written as 0 m (1), an end beyond 65535 m was held "
                                       "at 65535 m (1), an end beyond 655.35 m was rounded to whole metres (3), a start "
                                       "the block cannot hold was moved to the nearest one it can (1).")),
              1)
        << log.Lines().size();
}

TEST(FileSegy, ExportWritesEachWindowsDelayAndIntervalAndReadsThemBack)
{
    // Echo records whose windows the echo header holds in centimetres ('C') or in the long-range
    // form (whole metres: the start is the range end less the span, plus the centimetres). At
    // 750 m a second of two-way time, hand-worked: delay = start / 0.75 ms, rounded; interval =
    // (end - start) / samples / 750 s, rounded to microseconds; a delay beyond 32767 ms takes the
    // time scalar 10. Read back, the window starts at delay x 0.75 m and spans samples x
    // interval x 750 m.
    struct Case {
        sounderlogs::EchoWindow window;
        int delay;          // milliseconds
        int scalar;         // time scalar
        int interval;       // microseconds
        double start, end;  // metres, read back
    };
    const Case cases[] = {
        {{'C', 300, 0, 22800, 75}, 4, 0, 4000, 3.0, 228.0},              // 3 m to 228 m
        {{'C', 60000, 0, 65000, 500}, 800, 0, 133, 600.0, 649.875},       // 600 m to 650 m
        {{',', 0, 10, 710, 500}, 933, 0, 27, 699.75, 709.875},            // 700 m to 710 m
        {{',', 0, 750, 1500, 250}, 1000, 0, 4000, 750.0, 1500.0},         // 750 m to 1500 m
        {{',', 75, 750, 1449, 250}, 933, 0, 3996, 699.75, 1449.0},        // 699.75 m to 1449 m
        {{',', 0, 100, 30100, 100}, 4000, 10, 1333, 30000.0, 30099.975},  // 30000 m to 30100 m
        // Blocks in feet: the window in metres. 20 ft to 100 ft is 6.096 m to 30.48 m, 80 samples;
        // 250 ft to 1250 ft is 76.2 m to 381 m, 100 samples.
        {{'C', 2000, 0, 10000, 80, 'F'}, 8, 0, 406, 6.0, 30.36},
        {{',', 0, 1000, 1250, 100, 'F'}, 102, 0, 4064, 76.5, 381.3},
    };
    std::vector<sounderlogs::EchoWindow> windows;
    for (const Case& c : cases)
        windows.push_back(c.window);
    const double t0 = static_cast<double>(MakeUtcTime(6, 5, 2024, 7, 8, 0));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("segywindows"));
    CRawDataFile file;
    file.path = folder + QStringLiteral("/RAW00001.RAW");
    auto* position = new CRawDataPosition();   // gives the file its day
    position->time = t0;
    file.AddRecord(position);
    ASSERT_TRUE(bvtest::WriteAll(BinPathOfRawFile(file.path), sounderlogs::WindowEchoes(windows, t0)));

    const QString output = folder + QStringLiteral("/windows.sgy");
    CFileSegExport exporter;
    ASSERT_EQ(exporter.Export(output, &file, nullptr, 1), 0) << qPrintable(exporter.Error());
    ASSERT_EQ(exporter.TracesWritten(), static_cast<int>(std::size(cases)));
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto be16 = [&](qsizetype at) { return static_cast<std::int16_t>((b[at] << 8) | b[at + 1]); };
    EXPECT_EQ(be16(3200 + 16), 4000);   // the file's interval: its first trace's
    qsizetype at = 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        ASSERT_LE(at + 240, bytes.size());
        EXPECT_EQ(be16(at + 108), c.delay);
        EXPECT_EQ(be16(at + 114), c.window.samples);
        EXPECT_EQ(static_cast<std::uint16_t>(be16(at + 116)), c.interval);
        EXPECT_EQ(be16(at + 214), c.scalar);
        at += 240 + 2 * c.window.samples;
    }
    EXPECT_EQ(at, bytes.size());

    // Our own import of the file gives each window back.
    std::FILE* in = std::fopen(QFile::encodeName(output).constData(), "rb");
    ASSERT_NE(in, nullptr);
    CFileSeg reader;
    reader.keepTraces = true;
    ASSERT_EQ(reader.Read(in, nullptr, nullptr), 0) << qPrintable(reader.Error());
    std::fclose(in);
    ASSERT_EQ(reader.Traces().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(reader.Traces()[i].start, cases[i].start, 1e-6);
        EXPECT_NEAR(reader.Traces()[i].end, cases[i].end, 1e-6);
    }
}
