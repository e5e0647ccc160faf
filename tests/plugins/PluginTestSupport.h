#pragma once
// Helpers of the plug-in suites: the trace file of a category read back. (Waits on conditions are
// bvtest::PumpUntil of the shared test support.)
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "foundation/TraceLog.h"
#include "support/TestSupport.h"

namespace bvtest {

// The entries of a trace category, without the file's header line.
inline QStringList TraceLines(const QString& category)
{
    // Entries may wait their turn behind another thread's trace write (a plug-in's worker).
    bvtrace::WaitForTraceWriters(10000);
    QFile f(bvtrace::TraceFilePath(category));
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> raw = f.readAll().split('\n');
    for (int i = 1; i < raw.size(); ++i) {
        QByteArray l = raw[i];
        while (l.endsWith('\r'))
            l.chop(1);
        if (!l.isEmpty())
            lines << QString::fromLatin1(l);
    }
    return lines;
}

// Index of the first trace line at or after 'from' that holds the text, or -1.
inline int FindTrace(const QStringList& lines, const QString& text, int from = 0)
{
    for (int i = std::max(0, from); i < lines.size(); ++i) {
        if (lines[i].contains(text))
            return i;
    }
    return -1;
}

// How many trace lines at or after 'from' hold the text.
inline int CountTrace(const QStringList& lines, const QString& text, int from = 0)
{
    int count = 0;
    for (int i = std::max(0, from); i < lines.size(); ++i)
        count += lines[i].contains(text) ? 1 : 0;
    return count;
}

} // namespace bvtest
