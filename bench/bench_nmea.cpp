// Sentences per second through the NMEA 0183 parser on the real logs, beside gpsd's gpsdecode
// decoding the same sentences (a separate process reading the file; its start-up is included,
// so the file is repeated to make it small).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawData.h"

namespace {

// Collects the sentences of several logs and pushes the same list through two decoders: the parser
// in this process, and gpsdecode, started through the shell on a temporary file. A log that can't
// be opened is passed over, and a benchmark gives up only when no sentence was found. Both report
// sentences per second, so the figures compare directly.
const char* kLogs[] = {"ublox-8", "hemi", "humminbird-M37", "sounder", "pypilot"};

std::vector<QByteArray> LoadSentences()
{
    std::vector<QByteArray> lines;
    for (const char* name : kLogs) {
        QFile f(QStringLiteral(BV_SHARED_TESTDATA_DIR "/nmea/%1.log").arg(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            // readLine keeps the line ending, which keeps sentences apart when they are written
            // back to back for gpsdecode.
            const QByteArray line = f.readLine();
            if (line.startsWith('$'))
                lines.push_back(line);
        }
    }
    return lines;
}

void BM_NMEAParser(benchmark::State& state)
{
    const std::vector<QByteArray> lines = LoadSentences();
    if (lines.empty()) {
        state.SkipWithError("logs not found");
        return;
    }
    // Kept outside the loop so that its capacity is reused.
    std::vector<CRawData*> records;
    for (auto _ : state) {
        CNMEAParser parser;
        for (const QByteArray& line : lines) {
            parser.Parse(line.constData(), records, 1.7e9);
            // The records belong to the caller here; the list has to be cleared afterwards or the
            // next round would delete them twice.
            for (CRawData* r : records)
                delete r;
            records.clear();
        }
    }
    state.counters["sentences/s"] =
        benchmark::Counter(static_cast<double>(lines.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NMEAParser)->Unit(benchmark::kMillisecond);

void BM_Gpsdecode(benchmark::State& state)
{
    const std::vector<QByteArray> lines = LoadSentences();
    constexpr int kRepeat = 50;
    QTemporaryFile file;
    // A QTemporaryFile has a name only once it is open, and the command below needs that name.
    if (lines.empty() || !file.open()) {
        state.SkipWithError("logs not found");
        return;
    }
    for (int i = 0; i < kRepeat; ++i)
        for (const QByteArray& line : lines)
            file.write(line);
    // gpsdecode reads the file from another process and would miss whatever still sat in this
    // one's buffer.
    file.flush();
    const std::string command = "gpsdecode --json < " + file.fileName().toStdString() + " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gpsdecode failed");
            return;
        }
    }
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(lines.size()) * kRepeat * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
// The work happens in a child process, so this process's CPU time would show almost none of it.
BENCHMARK(BM_Gpsdecode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
