// An NMEA 0183 log imported as the raw data import does it (every line through the parser into
// a raw data file, then grid coordinates for every position), in MB/s of the log, beside gpsd's
// gpsdecode decoding the same file in the same run. The log is the real logs' sentences repeated
// to about 100 MB (BENCH_LOG_MB changes it), written to a temporary folder and removed after.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "acquisition/RawDataFile.h"
#include "formats/FileNmea.h"
#include "formats/RawDataImport.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"

namespace {

const char* kLogNames[] = {"ublox-8", "hemi", "humminbird-M37", "pypilot"};

// The generated log; empty when the real logs are missing.
const QString& LogPath()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty() || !dir.isValid())
        return path;
    QByteArray sentences;
    for (const char* name : kLogNames) {
        QFile f(QStringLiteral(BV_SHARED_TESTDATA_DIR "/nmea/%1.log").arg(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            if (line.startsWith('$'))
                sentences += line.endsWith('\n') ? line : line + "\r\n";
        }
    }
    if (sentences.isEmpty())
        return path;
    const char* mb = std::getenv("BENCH_LOG_MB");
    const qint64 target = (mb ? std::atoll(mb) : 100) * 1024 * 1024;
    const QString file = dir.filePath(QStringLiteral("log.nmea"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return path;
    for (qint64 written = 0; written < target; written += sentences.size())
        out.write(sentences);
    out.close();
    path = file;
    return path;
}

void BM_ImportNmeaLog(benchmark::State& state)
{
    const QString& path = LogPath();
    if (path.isEmpty()) {
        state.SkipWithError("logs not found");
        return;
    }
    CCfg cfg;
    CCoordSys utm;
    CUnitConverter units;
    if (cfg.LoadGrid(32631, utm) != 0) {
        state.SkipWithError("geodesy database not found");
        return;
    }
    cfg.SetMapCoordSys(utm);
    units.Load();
    cfg.SetUnitConverter(&units);
    std::size_t records = 0;
    for (auto _ : state) {
        CRawDataFile file;
        CFileNmea reader;
        reader.SetDate(7, 9, 2018);
        if (reader.ImportRawData(path, &file) != 0) {
            state.SkipWithError("import failed");
            return;
        }
        CRawDataImport run;
        run.cfg = &cfg;
        run.ConvertRecords(&file, 9001, 9001);
        records = file.records.size();
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ImportNmeaLog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Gpsdecode(benchmark::State& state)
{
    const QString& path = LogPath();
    if (path.isEmpty()) {
        state.SkipWithError("logs not found");
        return;
    }
    const std::string command = "gpsdecode < '" + path.toStdString() + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gpsdecode failed");
            return;
        }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_Gpsdecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
