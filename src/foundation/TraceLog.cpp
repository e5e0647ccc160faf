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
#include <pthread.h>
#include <sys/file.h>
#include <system_error>
#include <thread>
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
// the lock file's short wait only ever runs against another program's writer. A thread writes only
// its own entry, and only when the turn is free and nothing is queued; otherwise it leaves the entry
// in the queue and goes on at once (the window's thread must never wait on a log, nor write other
// threads' entries: a worker logging every line it receives would hold it there for good). Each
// trace has a queue of its own, bounded on its own, so that a flood in one trace (a device's every
// line) never crowds out another's entries (the general log, where failures are told). The queues
// are written by a writer thread of their own, which runs while there is work and ends when there
// is none: one entry of each trace that has any in turn, each trace's entries in the order they
// came. What a queue cannot take, and queued entries the writer then fails to write, are counted
// per trace; the count is written in that trace by the queue's writer once it gets through.
struct CQueuedWork {
    bool clear = false;   // empty the trace instead of adding an entry
    QString category;
    double time = 0.0;
    int level = 0;
    QString text;
};

struct CProgramWriters {
    std::mutex mutex;   // held only to look at the fields below, never across file work
    std::condition_variable turnGiven;   // the turn was given up (the queue's writer waits for it too)
    bool turnTaken = false;
    bool queueWriterRunning = false;
    bool tellWanted = false;   // counts of unwritten entries wait to be told
    std::map<QString, std::deque<CQueuedWork>> queues;   // per trace, none empty
    std::deque<QString> nextToWrite;   // the traces with queued work, in the order they are served
    std::map<QString, long> unwritten;   // entries per trace that could not be written, not yet told
    std::map<QString, CTraceTally> tallies;
};

CProgramWriters& ProgramWriters();

// A child made by fork() has none of its parent's threads: neither the one that held the turn nor
// the queue's writer. It starts with the turn free and nothing queued (the parent writes its own).
void ForkPrepare() { ProgramWriters().mutex.lock(); }
void ForkParent() { ProgramWriters().mutex.unlock(); }
void ForkChild()
{
    CProgramWriters& w = ProgramWriters();
    w.turnTaken = false;
    w.queueWriterRunning = false;
    w.tellWanted = false;
    w.queues.clear();
    w.nextToWrite.clear();
    w.unwritten.clear();
    w.mutex.unlock();
}

CProgramWriters& ProgramWriters()
{
    // Never destroyed: a worker still writing while the program ends must not find it gone.
    static CProgramWriters* writers = [] {
        auto* made = new CProgramWriters;
        ::pthread_atfork(&ForkPrepare, &ForkParent, &ForkChild);
        return made;
    }();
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

void StartQueueWriter(CProgramWriters& w);

// Writes the queues, one entry of each trace in turn and each trace's in order, and tells the
// counts of what could not be written; runs on the queue's own writer thread while there is work,
// and ends when there is none.
void WriteQueue()
{
    CProgramWriters& w = ProgramWriters();
    std::unique_lock<std::mutex> guard(w.mutex);
    for (;;) {
        if (w.nextToWrite.empty() && !w.tellWanted) {
            w.queueWriterRunning = false;
            w.turnGiven.notify_all();
            return;
        }
        if (w.turnTaken) {
            w.turnGiven.wait(guard);
            continue;
        }
        w.turnTaken = true;
        w.tellWanted = false;
        // Once the lock has been missed (another program holds it), the next entries only try it
        // until one gets through: a long queue behind a dead lock must not take 50 ms an entry.
        int lockWaitMs = kLockWaitMs;
        bool toldThisTurn = false;
        for (;;) {
            CQueuedWork next;
            std::map<QString, long> untold;
            if (!w.nextToWrite.empty()) {
                // One entry of this trace, then the others' turn.
                const QString category = std::move(w.nextToWrite.front());
                w.nextToWrite.pop_front();
                const auto queue = w.queues.find(category);
                next = std::move(queue->second.front());
                queue->second.pop_front();
                if (queue->second.empty())
                    w.queues.erase(queue);
                else
                    w.nextToWrite.push_back(category);
            } else if (!w.unwritten.empty() && !toldThisTurn) {
                untold.swap(w.unwritten);
            } else {
                break;
            }
            guard.unlock();
            if (!untold.empty()) {
                // Told once per turn: a count that cannot be written either waits for the next one.
                toldThisTurn = true;
                const double now = static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
                for (const auto& [category, count] : untold) {
                    const QString text = QStringLiteral("[Trace] %1 entries of this trace could not be written: "
                                                        "the trace writer was held up")
                                             .arg(count);
                    const bool told = WriteNow(category, now, LOG_WARNING, text, lockWaitMs);
                    lockWaitMs = told ? kLockWaitMs : 0;
                    std::lock_guard<std::mutex> relock(w.mutex);
                    if (told) {
                        ++w.tallies[category].notes;
                        w.tallies[category].told += count;
                    } else {
                        w.unwritten[category] += count;
                    }
                }
                guard.lock();
                continue;
            }
            const bool done = DoWork(next, lockWaitMs);
            lockWaitMs = done ? kLockWaitMs : 0;
            guard.lock();
            if (!next.clear) {
                if (done) {
                    ++w.tallies[next.category].written;
                } else {
                    ++w.unwritten[next.category];
                    ++w.tallies[next.category].unwritten;
                }
            }
        }
        w.turnTaken = false;
        w.turnGiven.notify_all();
    }
}

// With w.mutex held: makes sure the queue's writer runs (it ends when it finds nothing to do).
void StartQueueWriter(CProgramWriters& w)
{
    if (w.queueWriterRunning) {
        w.turnGiven.notify_all();
        return;
    }
    try {
        std::thread(&WriteQueue).detach();
        w.queueWriterRunning = true;
    } catch (const std::system_error&) {
        // No thread to be had now: the work stays queued, and the next entry tries again.
    }
}

// Writes the caller's own work when the turn is free and nothing is queued before it; otherwise
// queues it for the queue's writer (true) or, its trace's queue being full, counts it (false).
bool TakeTurnOrQueue(CQueuedWork own)
{
    CProgramWriters& w = ProgramWriters();
    {
        std::lock_guard<std::mutex> guard(w.mutex);
        if (w.turnTaken || !w.nextToWrite.empty()) {
            std::deque<CQueuedWork>& queue = w.queues[own.category];
            if (queue.size() >= static_cast<size_t>(kMaxQueuedEntries)) {
                if (!own.clear) {
                    ++w.unwritten[own.category];
                    ++w.tallies[own.category].unwritten;
                    w.tellWanted = true;
                }
                StartQueueWriter(w);
                return false;
            }
            if (queue.empty())
                w.nextToWrite.push_back(own.category);
            queue.push_back(std::move(own));
            StartQueueWriter(w);
            return true;
        }
        w.turnTaken = true;
    }
    const bool done = DoWork(own, kLockWaitMs);
    std::lock_guard<std::mutex> guard(w.mutex);
    if (done && !own.clear)
        ++w.tallies[own.category].written;
    w.turnTaken = false;
    // Counts waiting to be told are told by the queue's writer, now that a write got through.
    if (done && !w.unwritten.empty())
        w.tellWanted = true;
    if (!w.nextToWrite.empty() || w.tellWanted)
        StartQueueWriter(w);
    w.turnGiven.notify_all();
    return done;
}

} // namespace

bool WaitForTraceWriters(int waitMs)
{
    CProgramWriters& w = ProgramWriters();
    std::unique_lock<std::mutex> guard(w.mutex);
    return w.turnGiven.wait_for(guard, std::chrono::milliseconds(std::max(waitMs, 0)),
                                [&w] { return !w.turnTaken && w.nextToWrite.empty() && !w.tellWanted; });
}

CTraceTally TraceTally(const QString& category)
{
    CProgramWriters& w = ProgramWriters();
    std::lock_guard<std::mutex> guard(w.mutex);
    const auto found = w.tallies.find(category);
    return found == w.tallies.end() ? CTraceTally() : found->second;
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
