// Trace files as the activity pane and the communications monitor read them: the sequence number
// on line 1, then entries split into number, time, level and a text that may hold "|".
#include <QByteArray>
#include <QList>
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/TraceLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bvfuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> lines = file.split('\n');
    if (lines.isEmpty())
        return 0;
    volatile unsigned long sequence = std::strtoul(lines.front().constData(), nullptr, 10);
    (void)sequence;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].left(2047);
        const bvtrace::CTraceEntry entry = bvtrace::SplitTraceEntry(line);
        // Nothing is lost or invented: the fields and the "|" between them make up the line
        // (less its end characters).
        QByteArray joined = entry.sequence;
        if (line.count('|') >= 1)
            joined += '|' + entry.time;
        if (line.count('|') >= 2)
            joined += '|' + entry.level;
        if (line.count('|') >= 3)
            joined += '|' + entry.text;
        QByteArray bare = line;
        while (bare.endsWith('\n') || bare.endsWith('\r'))
            bare.chop(1);
        BV_FUZZ_CHECK(joined == bare);
        volatile double time = entry.time.toDouble();
        volatile int level = entry.level.toInt();
        (void)time;
        (void)level;
    }
    return 0;
}
