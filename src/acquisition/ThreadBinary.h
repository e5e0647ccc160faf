#pragma once
// The binary logger: a worker thread that appends the echo-sample blocks of the recording to the
// BIN file beside the recording RAW file, in one batch every 5 seconds, so the user-interface
// thread never waits for the disk.
//
// The user-interface thread talks to it only through thread commands (PostSetLogging,
// PostSetFile, PostQueue, PostRescue: codes 1028 to 1031); the handlers and every member run on the
// worker, so no lock is needed. Commands are handled in the order posted: a file change flushes
// the blocks of the previous file into the previous BIN file first.
//
// BIN record: flags (2 bytes), word (4), time (8, double), latency (8, double), payload length n
// (4), then the n bytes of the block; little-endian, no file header.
#include <QString>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "acquisition/BinRecord.h"
#include "foundation/ProcessThread.h"

class CRawData;
class CRawDataFile;

class CThreadBinary : public CProcessThread {
public:
    static constexpr DWORD kPeriodMs = 5000;
    static constexpr std::size_t kPrefixSize = CBinRecordHeader::kSize;

    CThreadBinary();
    // Stops the worker when it still runs, waits for its end however long its last write takes,
    // and writes what is left in the queue.
    ~CThreadBinary() override;

    // ---- posting from the user-interface thread; -1 when the command could not be posted (the
    // caller then keeps what it passed)

    // Switches logging on or off (1028); switching off writes the queue at once.
    int PostSetLogging(bool logging);
    // The BIN file of this RAW file from now on (1029). The file's path is copied at once, so
    // the file object may go before the command is handled. A null file or an empty path is
    // ignored by the worker.
    int PostSetFile(const CRawDataFile* file);
    // Hands an echo-sample record to the logger (1030); the logger owns it from then on.
    int PostQueue(CRawData* record);
    // The recording of rawPath could not be written where it belongs and was rescued to
    // rescuedRawPath (empty: nowhere): its echo samples follow it (command 4, see Rescue).
    int PostRescue(const QString& rawPath, const QString& rescuedRawPath);

    // ---- the handlers (worker thread; tests call them directly on a thread that is not running)

    // logging takes the flag; clearing it flushes the queue.
    void SetLogging(bool logging);
    // -1 for a null file or an empty path (binPath kept); otherwise flushes the queue to the
    // current BIN file and takes the BIN path of the file's path. Blocks of the previous BIN file
    // that it does not take are lost (and counted in the log), never written into the new one. 0.
    int SetFile(const CRawDataFile* file);
    int SetFilePath(const QString& rawPath);
    // Keeps the record while logging (owned), deletes it otherwise; null is ignored.
    void Queue(CRawData* record);
    // Stops logging and moves the echo samples of the recording of rawPath - the BIN file written
    // so far beside it and the queued blocks - to the BIN file beside rescuedRawPath; with no
    // rescue place, or when that cannot take them all, they are written where they belong as far
    // as that takes them. A block leaves the queue only once it is written; the queue is empty
    // afterwards in every case. The log says the samples are kept (and where) only of those
    // written, and counts the blocks lost. 0 when nothing was lost.
    int Rescue(const QString& rawPath, const QString& rescuedRawPath);
    // Appends the queued echo blocks to the BIN file. -1 when the queue was empty (nothing is
    // created), or when the file could not be opened or did not take every block (logged; what
    // was not written stays queued for the next try); 0 when all were written.
    int Flush();

    // Any thread, while the worker runs: the echo blocks handed to the logger and not yet written
    // or given up (posted and not yet handled, or queued), and the BIN file they go to. For the
    // program's end, to count what a logger left to finish still holds.
    std::size_t GetUnwrittenBlocks() const
    {
        const long posted = m_postedUnhandled.load();   // never negative unless commands came another way
        return m_queued.load() + static_cast<std::size_t>(posted > 0 ? posted : 0);
    }
    QString GetBinPathAnyThread() const;

    const QString& GetBinPath() const { return m_binPath; }
    bool IsLogging() const { return m_logging; }
    std::size_t GetQueueSize() const { return m_queue.size(); }

protected:
    void OnInterval(int argument) override;
    void OnCommand1(LPARAM argument) override;
    void OnCommand2(LPARAM argument) override;
    void OnCommand3(LPARAM argument) override;
    void OnCommand4(LPARAM argument) override;
    void OnStop() override;
    // Handles a command the worker did not reach before its end, as it would have (the stop work
    // then writes the queue): no block is dropped because the stop came before it.
    void OnCommandDiscarded(int n, LPARAM argument) override;

private:
    struct SAppend {
        bool complete = false;      // every queued block is in the file (false too when it cannot be opened)
        std::size_t written = 0;    // the blocks written whole
    };
    // Appends the queued blocks to the file at binPath. The blocks that reach it whole leave the
    // queue; the first one it does not take and all after it stay queued, and the file is cut
    // back to end with the last whole block. With wholeQueueOnly a file that does not take every
    // block is cut back to what it held before and the whole queue stays. A failed write is
    // logged with the blocks written and not written.
    SAppend AppendQueue(const QString& binPath, bool wholeQueueOnly);
    void DeleteQueue();
    // Empties the queue, logging how many blocks of the BIN file at binPath are lost.
    void LoseQueue(const QString& binPath);

    // m_queued follows m_queue.size() for the other threads.
    void QueueChanged() { m_queued.store(m_queue.size()); }

    std::vector<CRawData*> m_queue;
    QString m_binPath;
    std::atomic<long> m_postedUnhandled{0};
    std::atomic<std::size_t> m_queued{0};
    mutable std::mutex m_binPathLock;   // m_binPathShared: m_binPath for the other threads
    QString m_binPathShared;
    bool m_logging = false;
};
