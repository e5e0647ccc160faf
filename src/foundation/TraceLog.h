#pragma once
// The trace files: one small text file per category in the Tracing data folder, shared by the
// program, its worker threads, every plug-in and the companion programs.
//
// File layout: line 1 holds the sequence number of the newest entry; then at most 200 entries,
// oldest first, each "seq|time|level|text". Every writer in every process takes one machine-wide
// lock around the read-modify-rewrite of a file and waits at most 50 ms for it; when the wait
// fails the entry is dropped. Within one program the writers take turns without waiting: a thread
// writes its own entry when no other thread is writing and nothing is queued; otherwise it queues
// the entry in its trace's queue, and the program's queue writer (a thread of its own) writes
// the queues in turn, each in order.
#include <QByteArray>
#include <QString>

namespace bvtrace {

constexpr int kMaxEntries = 200;
constexpr int kLockWaitMs = 50;
// Entries of one trace of this program waiting for the queue writer (see WriteTraceEntry). Each
// trace has its own queue: a trace flooded by a device's every line fills only its own. The writer
// serves the traces with queued entries one entry each in turn, a write taking well under a
// millisecond, so a trace logged at an ordinary pace (the general log) holds one or two entries
// there whatever floods the others; the bound is for a burst, or a disk that stalls.
constexpr int kMaxQueuedEntries = 500;

// Folder of the trace files (<data folder>/Tracing), without a final separator.
QString TracingFolder();

// Path of the trace file of a category: <Tracing>/Trace_<category>.txt.
QString TraceFilePath(const QString& category);

// Path of the lock file behind the machine-wide trace lock. The program creates it with its first
// trace entry; plug-ins look for it to learn whether a host is writing the trace.
QString TraceLockFilePath();

// Appends one entry. Returns false when the entry was dropped (lock not taken in time, file not
// writable, or its trace's queue full); callers normally ignore the result. With another thread of this
// program writing, or entries queued, the entry is queued and true is returned at once: the caller
// never writes another thread's entry and never waits for one. A queued entry that cannot be
// written, and one the full queue refused, is counted, and the count is written in its trace by the
// queue writer once a write gets through.
bool WriteTraceEntry(const QString& category, double time, int level, const QString& text);

// Waits at most waitMs for the writers of this program to write what they hold, what is queued and
// the counts waiting to be told. False when a writer is still at it (a dead disk): its work stays
// queued.
bool WaitForTraceWriters(int waitMs);

// What this program's writers did with the entries of one trace so far: entries written; entries
// that could not be written (the lock not taken in time or the file not writable once queued, or
// the queue full) and so were counted; the notes written into the trace that told those counts,
// and the sum of the counts they told. An entry that its calling thread wrote itself and failed to
// write (the caller was told by false) is in none of them.
struct CTraceTally {
    long long written = 0;
    long long unwritten = 0;
    long long notes = 0;
    long long told = 0;
};
CTraceTally TraceTally(const QString& category);

// Empties a category's trace (removes its file) under the machine-wide lock, so that a writer busy
// with the file cannot write the old entries back. False when the lock was not taken in time or
// the file could not be removed; the file then stays as it was. With another thread of this program
// writing, the clear is queued behind its work like an entry (true).
bool ClearTraceFile(const QString& category);

// One entry line of a trace file split at its first three "|": sequence number, time, level and
// the entry's whole text (which may itself hold "|"). Fields a short line lacks stay empty; the
// line's end characters are not part of the text.
struct CTraceEntry {
    QByteArray sequence;
    QByteArray time;
    QByteArray level;
    QByteArray text;
};
CTraceEntry SplitTraceEntry(const QByteArray& line);

// The machine-wide trace lock, for writers that need to hold it around their own work (tests).
class CTraceLock {
public:
    explicit CTraceLock(int waitMs = kLockWaitMs);
    ~CTraceLock();
    CTraceLock(const CTraceLock&) = delete;
    CTraceLock& operator=(const CTraceLock&) = delete;
    bool IsLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace bvtrace
