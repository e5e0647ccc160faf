// Throughput of the XML writer and reader and of the line readers.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "foundation/FileAscii.h"
#include "foundation/FileBase.h"
#include "foundation/FileSax.h"

namespace {

// Measures an XML writer and parser and two line readers on real files in one shared temporary
// folder. WriteSettingsFile is the timed work of the write run and the untimed preparation of the
// parse run, where CCountingSax takes the parser's callbacks. Both line readers go through the
// same text file, which MakeTextFile creates once, so their byte rates can be compared.
QTemporaryDir& Folder()
{
    // Created on the first call and removed at program exit, so the files outlive the single
    // benchmark that wrote them.
    static QTemporaryDir dir;
    return dir;
}

QString MakeTextFile(int lines)
{
    const QString path = Folder().filePath(QStringLiteral("lines-%1.txt").arg(lines));
    // The library may call a benchmark function several times while it settles the iteration
    // count, so an existing file is reused. The line count is part of the name, which keeps files
    // of different lengths apart.
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray row;
        for (int i = 0; i < lines; ++i) {
            row = "512345.678,6712345.901,-12.345,2026-12-14 08:00:00.";
            // The number is not padded: row 7 ends in "00.7" and row 123 in "00.123". A row is at
            // most 56 bytes with its line end, well within the readers' 256-element buffers.
            row += QByteArray::number(i % 1000);
            row += "\r\n";
            f.write(row);
        }
    }
    return path;
}

class CCountingSax : public CFileSax {
public:
    size_t elements = 0;
    size_t characters = 0;

protected:
    // Attributes count as elements too: a device entry adds 3 for itself and its two attributes
    // and 3 for its children, so 1000 entries and the root give 6001.
    void OnStartElement(const QString&, SaxAttributes attributes) override { elements += 1 + attributes.size(); }
    void OnCharacters(const QString& text) override { characters += static_cast<size_t>(text.size()); }
};

void WriteSettingsFile(const QString& path, int entries)
{
    CFileSax w;
    w.ResetIndent();
    w.OpenFile(path);
    w.WriteDeclaration(QStringLiteral("UTF-8"));
    w.WriteStartElement(QStringLiteral("configuration"));
    for (int i = 0; i < entries; ++i) {
        w.WriteStartElementAttributes(QStringLiteral("device"), {{QStringLiteral("id"), QString::number(i)},
                                                                  {QStringLiteral("type"), QStringLiteral("GNSS")}});
        // The text holds markup characters, which XML requires to be escaped, and a two-byte UTF-8
        // letter, so the runs cover more than plain ASCII.
        w.WriteElement(QStringLiteral("name"), "Receiver %d <port> & caf\xc3\xa9", i);
        w.WriteElement(QStringLiteral("offset"), "%.3lf", i * 0.125);
        w.WriteElement(QStringLiteral("baud"), "%ld", 115200L);
        w.WriteEndElement(QStringLiteral("device"));
    }
    w.WriteEndElement(QStringLiteral("configuration"));
    w.CloseFile();
}

void BM_XmlWrite(benchmark::State& state)
{
    const QString path = Folder().filePath(QStringLiteral("write.xml"));
    for (auto _ : state)
        WriteSettingsFile(path, static_cast<int>(state.range(0)));
    // An item is one device entry with its three children; opening and closing the file is part of
    // the measured time.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XmlWrite)->Arg(1000);

void BM_XmlParse(benchmark::State& state)
{
    const QString path = Folder().filePath(QStringLiteral("parse.xml"));
    WriteSettingsFile(path, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CCountingSax r;
        r.Parse(path);
        benchmark::DoNotOptimize(r.characters);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_XmlParse)->Arg(1000);

void BM_FileBaseReadLine(benchmark::State& state)
{
    const QString path = MakeTextFile(200000);
    char line[256];
    for (auto _ : state) {
        CFileBase file;
        file.Open(path, false);
        size_t n = 0;
        while (file.ReadLine(line, sizeof line))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_FileBaseReadLine)->Unit(benchmark::kMillisecond);

void BM_FileAsciiReadLine(benchmark::State& state)
{
    const QString path = MakeTextFile(200000);
    char16_t line[256];
    for (auto _ : state) {
        CFileAscii file;
        file.Open(path);
        size_t n = 0;
        // The capacity is given in char16_t units; sizeof line would be 512 and overstate it
        // twofold.
        while (file.ReadLine(line, 256))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_FileAsciiReadLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
