#include "foundation/TraceLog.h"

#include <QByteArray>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "platform/PlatformPaths.h"

namespace bvtrace {
namespace {

constexpr int kReadChunk = 2047;   // longest piece one read takes; longer lines come back in pieces

QByteArray LockFilePath()
{
    return QFile::encodeName(TraceLockFilePath());
}

// The writers of this program take turns: one thread at a time holds the turn and writes, so that
// the lock file's short wait only ever runs against another program's writer. A thread that finds
// the turn taken does not wait for it (the window's thread must never wait on a log, and the holder
// may be stuck on a dead disk): it leaves its work in the queue, and the holder does that work after
// its own, in order, before it gives up the turn. What the queue cannot take, and queued entries the
// holder then fails to write, are counted per trace; the count is written in that trace as soon as
// a writer gets through.
struct CQueuedWork {
    bool clear = false;   // empty the trace instead of adding an entry
    QString category;
    double time = 0.0;
    int level = 0;
    QString text;
};

struct CProgramWriters {
    std::mutex mutex;   // held only to look at the fields below, never across file work
    std::condition_variable turnGiven;   // the turn was given up with nothing left queued
    bool turnTaken = false;
    std::deque<CQueuedWork> queue;
    std::map<QString, long> unwritten;   // entries per trace that could not be written
};

CProgramWriters& ProgramWriters()
{
    // Never destroyed: a worker still writing while the program ends must not find it gone.
    static CProgramWriters* writers = new CProgramWriters;
    return *writers;
}

// One byte per character: codes above 255 cannot be stored and become '?'.
void AppendLatin1(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\r': out.append("<CR>"); break;
        case u'\n': out.append("<LF>"); break;
        case u'\t': out.append("<TAB>"); break;
        default: out.append(u <= 0xFF ? static_cast<char>(u) : '?'); break;
        }
    }
}

// The counter of line 1. Sequence numbers are signed 32-bit and never negative: a counter that is
// not a number, is negative or has no successor in that range (a damaged or foreign file) reads
// as 0, so the numbering starts again at 1.
long ReadCounter(const QByteArray& line)
{
    errno = 0;
    const long value = std::strtol(line.constData(), nullptr, 10);
    if (errno == ERANGE || value < 0 || value >= std::numeric_limits<std::int32_t>::max())
        return 0;
    return value;
}

// Reads the stored entries and the counter of line 1.
void ReadTraceFile(const QByteArray& path, long& counter, std::vector<QByteArray>& lines)
{
    counter = 0;
    FILE* f = std::fopen(path.constData(), "rb");
    if (!f)
        return;
    QByteArray content;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, static_cast<qsizetype>(n));
    std::fclose(f);

    qsizetype pos = 0;
    bool first = true;
    while (pos < content.size()) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        QByteArray line = content.mid(pos, end - pos);
        pos = end + 1;
        while (line.endsWith('\r'))
            line.chop(1);
        if (first) {
            first = false;
            counter = ReadCounter(line);
            continue;
        }
        for (qsizetype p = 0; p < line.size(); p += kReadChunk)
            lines.push_back(line.mid(p, kReadChunk));
    }
}

} // namespace

QString TracingFolder()
{
    return bvplatform::CommonDataFolder() + QStringLiteral("/Tracing");
}

QString TraceLockFilePath()
{
    return TracingFolder() + QStringLiteral("/BathovistaSurveyLog.lock");
}

QString TraceFilePath(const QString& category)
{
    return TracingFolder() + QStringLiteral("/Trace_") + category + QStringLiteral(".txt");
}

CTraceLock::CTraceLock(int waitMs)
{
    QDir().mkpath(TracingFolder());
    const QByteArray path = LockFilePath();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // Each lock takes its own open file description, so threads of one process exclude each
    // other as well as other processes do.
    const std::uint64_t deadline = bvplatform::TickCount64() + static_cast<std::uint64_t>(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (bvplatform::TickCount64() >= deadline)
            break;
        ::usleep(1000);
    }
    ::close(fd);
}

CTraceLock::~CTraceLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

CTraceEntry SplitTraceEntry(const QByteArray& line)
{
    QByteArray rest = line;
    while (rest.endsWith('\n') || rest.endsWith('\r'))
        rest.chop(1);
    CTraceEntry entry;
    QByteArray* fields[] = {&entry.sequence, &entry.time, &entry.level};
    for (QByteArray* field : fields) {
        const qsizetype bar = rest.indexOf('|');
        if (bar < 0) {
            *field = rest;
            return entry;
        }
        *field = rest.left(bar);
        rest = rest.mid(bar + 1);
    }
    entry.text = rest;
    return entry;
}

namespace {

bool ClearNow(const QString& category, int lockWaitMs)
{
    CTraceLock lock(lockWaitMs);
    if (!lock.IsLocked())
        return false;
    const QString path = TraceFilePath(category);
    return !QFile::exists(path) || QFile::remove(path);
}

bool WriteNow(const QString& category, double time, int level, const QString& text, int lockWaitMs)
{
    CTraceLock lock(lockWaitMs);
    if (!lock.IsLocked())
        return false;

    const QByteArray path = QFile::encodeName(TraceFilePath(category));
    long counter = 0;
    std::vector<QByteArray> lines;
    ReadTraceFile(path, counter, lines);

    const long seq = counter + 1;
    QByteArray entry = FormatText("%ld|%.3lf|%ld|", seq, time, static_cast<long>(level)).toLatin1();
    AppendLatin1(entry, text);
    lines.push_back(entry);

    // Write the new content beside the file and rename it over, so a reader never sees a
    // truncated file.
    const QByteArray temp = path + ".tmp";
    FILE* f = std::fopen(temp.constData(), "wb");
    if (!f)
        return false;
    QByteArray out = QByteArray::number(static_cast<qlonglong>(seq)) + "\r\n";
    const size_t first = lines.size() > static_cast<size_t>(kMaxEntries) ? lines.size() - kMaxEntries : 0;
    for (size_t i = first; i < lines.size(); ++i) {
        out.append(lines[i]);
        out.append("\r\n");
    }
    const bool ok = std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), f) == static_cast<size_t>(out.size());
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.constData());
        return false;
    }
    if (std::rename(temp.constData(), path.constData()) != 0) {
        std::remove(temp.constData());
        return false;
    }
    return true;
}

bool DoWork(const CQueuedWork& work, int lockWaitMs)
{
    return work.clear ? ClearNow(work.category, lockWaitMs)
                      : WriteNow(work.category, work.time, work.level, work.text, lockWaitMs);
}

// Runs the caller's own work if the turn is free, then the work the other threads queued meanwhile.
// With the turn taken the work is queued (true) or, the queue being full, counted (false).
bool TakeTurnOrQueue(CQueuedWork own)
{
    CProgramWriters& w = ProgramWriters();
    {
        std::lock_guard<std::mutex> guard(w.mutex);
        if (w.turnTaken) {
            if (w.queue.size() >= static_cast<size_t>(kMaxQueuedEntries)) {
                if (!own.clear)
                    ++w.unwritten[own.category];
                return false;
            }
            w.queue.push_back(std::move(own));
            return true;
        }
        w.turnTaken = true;
    }
    const bool done = DoWork(own, kLockWaitMs);
    // Once the lock has been missed (another program holds it) the rest of the turn only tries
    // it: the holder may be the window's thread, and a long queue must not make it wait each
    // entry's 50 ms.
    int lockWaitMs = kLockWaitMs;
    bool toldThisTurn = false;
    for (;;) {
        CQueuedWork next;
        std::map<QString, long> untold;
        {
            std::lock_guard<std::mutex> guard(w.mutex);
            if (!w.queue.empty()) {
                next = std::move(w.queue.front());
                w.queue.pop_front();
            } else if (!w.unwritten.empty() && !toldThisTurn) {
                untold.swap(w.unwritten);
            } else {
                w.turnTaken = false;
                w.turnGiven.notify_all();
                return done;
            }
        }
        if (!untold.empty()) {
            // Told once per turn: a count that cannot be written either waits for the next turn.
            toldThisTurn = true;
            const double now = static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
            for (const auto& [category, count] : untold) {
                const QString text = QStringLiteral("[Trace] %1 entries of this trace could not be written: "
                                                    "the trace writer was held up")
                                         .arg(count);
                if (!WriteNow(category, now, LOG_WARNING, text, lockWaitMs)) {
                    lockWaitMs = 0;
                    std::lock_guard<std::mutex> guard(w.mutex);
                    w.unwritten[category] += count;
                }
            }
            continue;
        }
        if (!DoWork(next, lockWaitMs)) {
            lockWaitMs = 0;
            if (!next.clear) {
                std::lock_guard<std::mutex> guard(w.mutex);
                ++w.unwritten[next.category];
            }
        }
    }
}

} // namespace

bool WaitForTraceWriters(int waitMs)
{
    CProgramWriters& w = ProgramWriters();
    std::unique_lock<std::mutex> guard(w.mutex);
    return w.turnGiven.wait_for(guard, std::chrono::milliseconds(std::max(waitMs, 0)),
                                [&w] { return !w.turnTaken && w.queue.empty(); });
}

bool ClearTraceFile(const QString& category)
{
    CQueuedWork work;
    work.clear = true;
    work.category = category;
    return TakeTurnOrQueue(std::move(work));
}

bool WriteTraceEntry(const QString& category, double time, int level, const QString& text)
{
    CQueuedWork work;
    work.category = category;
    work.time = time;
    work.level = level;
    work.text = text;
    return TakeTurnOrQueue(std::move(work));
}

} // namespace bvtrace
