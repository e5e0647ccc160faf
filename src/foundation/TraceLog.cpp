#include "foundation/TraceLog.h"

#include <QByteArray>
#include <QDir>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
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

// The writers of this program take turns here before they ask for the lock file, so that the
// lock's short wait only ever runs against another program's writer. Without it a thread whose
// rewrite takes longer than that wait (a loaded machine) made the program's other threads drop
// their entries. The turn is bounded too: a writer stuck on a dead disk cannot hold the rest for
// ever.
std::timed_mutex& ProgramWriters()
{
    static std::timed_mutex turn;
    return turn;
}
constexpr auto kProgramTurnWait = std::chrono::seconds(10);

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

bool ClearTraceFile(const QString& category)
{
    std::unique_lock<std::timed_mutex> turn(ProgramWriters(), std::defer_lock);
    if (!turn.try_lock_for(kProgramTurnWait))
        return false;
    CTraceLock lock;
    if (!lock.IsLocked())
        return false;
    const QString path = TraceFilePath(category);
    return !QFile::exists(path) || QFile::remove(path);
}

bool WriteTraceEntry(const QString& category, double time, int level, const QString& text)
{
    std::unique_lock<std::timed_mutex> turn(ProgramWriters(), std::defer_lock);
    if (!turn.try_lock_for(kProgramTurnWait))
        return false;
    CTraceLock lock;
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

} // namespace bvtrace
