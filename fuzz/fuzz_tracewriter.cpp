// The trace file writer on whatever a trace file holds (a damaged or foreign file included) and
// any message: the new file must be exactly line 1 with the new sequence number, the stored
// lines it read (cut into pieces of at most 2047 bytes, empty ones dropped, the newest 199 of
// them) and the new entry, each ending in CR LF.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/TraceLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bvfuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int level = input.ConsumeIntegral<int>();
    const double time = input.ConsumeFloatingPoint<double>();
    const std::string message = input.ConsumeRandomLengthString(300);
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    const QByteArray before(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));

    const QString category = QStringLiteral("Fuzz");
    const QString path = bvtrace::TraceFilePath(category);
    if (before.isEmpty()) {
        QFile::remove(path);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(before) != before.size())
            std::abort();
    }
    const QString text = QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size()));
    BV_FUZZ_CHECK(bvtrace::WriteTraceEntry(category, time, level, text));

    // What the file must hold now, worked out from the bytes before.
    long counter = 0;
    errno = 0;
    std::vector<QByteArray> stored;
    const QList<QByteArray> lines = before.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;   // the end of the last line
        QByteArray line = lines[i];
        while (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            errno = 0;
            counter = std::strtol(line.constData(), nullptr, 10);
            continue;
        }
        for (qsizetype p = 0; p < line.size(); p += 2047)
            stored.push_back(line.mid(p, 2047));
    }
    const long seq = errno == ERANGE || counter < 0 || counter >= 2147483647L ? 1 : counter + 1;
    BV_FUZZ_CHECK(seq >= 1 && seq <= 2147483647L);

    char stamp[400];
    std::snprintf(stamp, sizeof stamp, "%.3lf", time);
    QByteArray entry = QByteArray::number(static_cast<qlonglong>(seq)) + '|' + stamp + '|' + QByteArray::number(level) + '|';
    for (const char c : message) {
        if (c == '\r')
            entry += "<CR>";
        else if (c == '\n')
            entry += "<LF>";
        else if (c == '\t')
            entry += "<TAB>";
        else
            entry += c;
    }
    stored.push_back(entry);
    QByteArray expected = QByteArray::number(static_cast<qlonglong>(seq)) + "\r\n";
    const std::size_t first = stored.size() > 200 ? stored.size() - 200 : 0;
    for (std::size_t i = first; i < stored.size(); ++i)
        expected += stored[i] + "\r\n";
    BV_FUZZ_CHECK(bvfuzz::ReadScratch(path) == expected);
    return 0;
}
