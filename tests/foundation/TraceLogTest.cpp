#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <string>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/AppServices.h"
#include "support/TestSupport.h"
#include "foundation/TraceLog.h"

using namespace bvtrace;

namespace {

QList<QByteArray> ReadLines(const QString& category)
{
    QFile f(TraceFilePath(category));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (auto& l : lines)
        while (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

} // namespace

TEST(TraceLog, FirstEntryAndEscapes)
{
    ASSERT_TRUE(WriteTraceEntry(QStringLiteral("First"), 1700000000.1234, 4, QStringLiteral("[Survey] a\tb\nc\rd")));
    const auto lines = ReadLines(QStringLiteral("First"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "1|1700000000.123|4|[Survey] a<TAB>b<LF>c<CR>d");
    // Characters beyond one byte cannot be stored; Latin-1 ones are kept as their byte.
    ASSERT_TRUE(WriteTraceEntry(QStringLiteral("First"), 1.0, 1, QString::fromUtf8("\u00E9\u4E2D")));
    EXPECT_EQ(ReadLines(QStringLiteral("First")).at(2), QByteArray("2|1.000|1|\xE9?"));
}

TEST(TraceLog, KeepsTheLast200AndRestartsOnBadCounter)
{
    const QString cat = QStringLiteral("Rolling");
    for (int i = 0; i < 205; ++i)
        ASSERT_TRUE(WriteTraceEntry(cat, i, 64, QStringLiteral("line %1").arg(i)));
    auto lines = ReadLines(cat);
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines[0], "205");
    EXPECT_TRUE(lines[1].startsWith("6|"));
    EXPECT_TRUE(lines[200].endsWith("|line 204"));

    // A first line that is not a number restarts the numbering and keeps the entries.
    QFile f(TraceFilePath(cat));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray content = f.readAll();
    content.replace(0, 3, "xyz");
    f.resize(0);
    f.write(content);
    f.close();
    ASSERT_TRUE(WriteTraceEntry(cat, 1.0, 4, QStringLiteral("after")));
    lines = ReadLines(cat);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines.size(), 201);
    EXPECT_EQ(lines[200], "1|1.000|4|after");
}

TEST(TraceLog, CounterOutOfRangeRestartsTheNumbering)
{
    // Sequence numbers are signed 32-bit: a counter on line 1 with no successor in that range,
    // or a negative one, starts the numbering again at 1 and keeps the entries.
    struct Case {
        const char* counter;
        const char* next;
    } cases[] = {
        {"41", "42"},
        {"2147483646", "2147483647"},
        {"2147483647", "1"},
        {"9223372036854775807", "1"},           // the largest long: one more would overflow
        {"99999999999999999999999999", "1"},   // beyond any integer type
        {"-5", "1"},
        {"-9223372036854775808", "1"},
    };
    const QString cat = QStringLiteral("Counter");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(TraceFilePath(cat)).absolutePath()));
    for (const Case& c : cases) {
        QFile f(TraceFilePath(cat));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(c.counter) + "\r\n" + c.counter + "|1.000|4|before\r\r\n");
        f.close();
        ASSERT_TRUE(WriteTraceEntry(cat, 2.0, 4, QStringLiteral("after"))) << c.counter;
        const QList<QByteArray> lines = ReadLines(cat);
        ASSERT_EQ(lines.size(), 3) << c.counter;
        EXPECT_EQ(lines[0], QByteArray(c.next)) << c.counter;
        EXPECT_EQ(lines[1], QByteArray(c.counter) + "|1.000|4|before") << c.counter;
        EXPECT_EQ(lines[2], QByteArray(c.next) + "|2.000|4|after") << c.counter;
    }
}

TEST(TraceLog, DroppedWhileAnotherWriterHoldsTheLock)
{
    const QString cat = QStringLiteral("Busy");
    ASSERT_TRUE(WriteTraceEntry(cat, 1.0, 4, QStringLiteral("one")));
    {
        CTraceLock held;
        ASSERT_TRUE(held.IsLocked());
        EXPECT_FALSE(WriteTraceEntry(cat, 2.0, 4, QStringLiteral("two")));
    }
    EXPECT_EQ(ReadLines(cat).size(), 2);
    EXPECT_TRUE(WriteTraceEntry(cat, 3.0, 4, QStringLiteral("three")));
}

// Threads of one program take turns: an entry is never dropped because another thread of the
// same program is slow in writing its own (a loaded machine, a large file). The slow writer here
// reads a trace file that is a pipe, and so holds the file until the test feeds the pipe.
TEST(TraceLog, WritersOfOneProgramWaitForEachOtherInsteadOfDropping)
{
    const QString slowCat = QStringLiteral("SlowReader");
    const QString otherCat = QStringLiteral("Waiting");
    ASSERT_TRUE(QDir().mkpath(TracingFolder()));
    const QByteArray fifo = QFile::encodeName(TraceFilePath(slowCat));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    bool slowWritten = false;
    bool otherWritten = false;
    std::thread slow([&] { slowWritten = WriteTraceEntry(slowCat, 1.0, 4, QStringLiteral("slow")); });
    // Opening the pipe for writing waits until the slow writer has opened it for reading, that is
    // until it holds the lock.
    const int feed = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(feed, 0);
    std::thread other([&] { otherWritten = WriteTraceEntry(otherCat, 2.0, 4, QStringLiteral("other")); });
    // Well past the 50 ms that another program's writer is given.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::write(feed, "7\r\n", 3), 3);
    ::close(feed);
    slow.join();
    other.join();
    ASSERT_TRUE(WaitForTraceWriters(10000));

    EXPECT_TRUE(slowWritten);
    EXPECT_TRUE(otherWritten);
    EXPECT_EQ(ReadLines(slowCat), (QList<QByteArray>{"8", "8|1.000|4|slow"}));
    EXPECT_EQ(ReadLines(otherCat), (QList<QByteArray>{"1", "1|2.000|4|other"}));
}

// A writer whose own write is stuck (its trace file a pipe nobody feeds, a dead disk) holds the
// turn of this program's writers. Another thread, the window's above all, must not wait for it:
// its entries go in a queue that the queue writer writes, in order, once the stuck one gets
// through.
TEST(TraceLog, AStuckWriterQueuesTheOtherThreadsEntriesInsteadOfHoldingThem)
{
    const QString stuckCat = QStringLiteral("StuckReader");
    const QString windowCat = QStringLiteral("WindowThread");
    ASSERT_TRUE(QDir().mkpath(TracingFolder()));
    const QByteArray fifo = QFile::encodeName(TraceFilePath(stuckCat));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    bool stuckWritten = false;
    std::thread stuck([&] { stuckWritten = WriteTraceEntry(stuckCat, 1.0, 4, QStringLiteral("stuck")); });
    const int feed = ::open(fifo.constData(), O_WRONLY);   // returns once the writer reads the pipe
    ASSERT_GE(feed, 0);

    const auto start = std::chrono::steady_clock::now();
    std::vector<bool> accepted;
    for (int i = 1; i <= 3; ++i)
        accepted.push_back(WriteTraceEntry(windowCat, 10.0 + i, 4, QStringLiteral("window %1").arg(i)));
    const auto waited = std::chrono::steady_clock::now() - start;
    // A generous bound: each entry used to wait 10 s for the stuck writer and was then lost.
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(accepted, (std::vector<bool>{true, true, true}));

    ASSERT_EQ(::write(feed, "7\r\n", 3), 3);
    ::close(feed);
    stuck.join();
    ASSERT_TRUE(WaitForTraceWriters(10000));

    EXPECT_TRUE(stuckWritten);
    EXPECT_EQ(ReadLines(stuckCat), (QList<QByteArray>{"8", "8|1.000|4|stuck"}));
    EXPECT_EQ(ReadLines(windowCat), (QList<QByteArray>{"3", "1|11.000|4|window 1", "2|12.000|4|window 2",
                                                       "3|13.000|4|window 3"}));
}

// The queue behind a stuck writer is bounded. What does not fit is refused, counted, and the
// count is told in the same trace once the writer gets through.
TEST(TraceLog, EntriesBeyondTheQueueAreCountedAndTold)
{
    const QString stuckCat = QStringLiteral("StuckAgain");
    const QString busyCat = QStringLiteral("Overflowing");
    ASSERT_TRUE(QDir().mkpath(TracingFolder()));
    const QByteArray fifo = QFile::encodeName(TraceFilePath(stuckCat));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    std::thread stuck([&] { WriteTraceEntry(stuckCat, 1.0, 4, QStringLiteral("stuck")); });
    const int feed = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(feed, 0);

    int accepted = 0;
    int refused = 0;
    for (int i = 1; i <= kMaxQueuedEntries + 5; ++i)
        (WriteTraceEntry(busyCat, i, 4, QStringLiteral("entry %1").arg(i)) ? accepted : refused)++;
    EXPECT_EQ(accepted, kMaxQueuedEntries);
    EXPECT_EQ(refused, 5);

    ASSERT_EQ(::write(feed, "0\r\n", 3), 3);
    ::close(feed);
    stuck.join();
    ASSERT_TRUE(WaitForTraceWriters(10000));

    // The last 200 of the file: entries up to the queue's bound, then the count.
    const QList<QByteArray> lines = ReadLines(busyCat);
    ASSERT_EQ(lines.size(), kMaxEntries + 1);
    const int told = kMaxQueuedEntries + 1;
    EXPECT_EQ(lines[0], QByteArray::number(told));
    for (int i = 1; i < kMaxEntries; ++i) {
        const int seq = told - kMaxEntries + i;
        EXPECT_EQ(lines[i], QStringLiteral("%1|%1.000|4|entry %1").arg(seq).toLatin1());
    }
    const CTraceEntry note = SplitTraceEntry(lines[kMaxEntries]);
    EXPECT_EQ(note.sequence, QByteArray::number(told));
    EXPECT_EQ(note.level, "2");
    EXPECT_EQ(note.text, "[Trace] 5 entries of this trace could not be written: the trace writer was held up");
}

// A worker that logs as fast as it can (a device's every line with the Monitor open) and the
// window's thread log into one trace: every entry of both is written or counted, the counts told
// in the trace. (How long the window's entries take meanwhile is measured by bench_tracelog: a
// bound on the clock here fails on a loaded machine whatever the code does.) The flood fills only its
// own trace's queue: the window's general log, written every 10 ms meanwhile, loses nothing. Two
// seconds of it.
TEST(TraceLog, AWorkerLoggingFlatOutAndTheWindowsThreadLoseNoEntry)
{
    using Clock = std::chrono::steady_clock;
    const QString cat = QStringLiteral("Flood");
    const QString general = QStringLiteral("General");
    ASSERT_TRUE(ClearTraceFile(general));
    ASSERT_TRUE(WaitForTraceWriters(10000));
    const CTraceTally generalBefore = TraceTally(general);
    std::atomic<bool> stop{false};
    long long workerLogged = 0;
    std::thread worker([&] {
        while (!stop.load()) {
            ++workerLogged;
            WriteTraceEntry(cat, 1.0, 4, QStringLiteral("worker %1").arg(workerLogged));
        }
    });
    long long windowLogged = 0;
    int generalLogged = 0;   // at most a file's worth, so that every one of them can be read back
    Clock::duration longest{};
    Clock::time_point nextGeneral = Clock::now();
    const Clock::time_point end = nextGeneral + std::chrono::seconds(2);
    while (Clock::now() < end) {
        Clock::time_point before = Clock::now();
        ++windowLogged;
        WriteTraceEntry(cat, 2.0, 4, QStringLiteral("window %1").arg(windowLogged));
        longest = std::max(longest, Clock::now() - before);
        if (before >= nextGeneral && generalLogged < kMaxEntries) {
            nextGeneral += std::chrono::milliseconds(10);
            before = Clock::now();
            ++generalLogged;
            WriteTraceEntry(general, 3.0, 4, QStringLiteral("general %1").arg(generalLogged));
            longest = std::max(longest, Clock::now() - before);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    worker.join();
    ASSERT_TRUE(WaitForTraceWriters(30000));

    // Every entry written or counted, every count told, and the file's counter says as much.
    const CTraceTally tally = TraceTally(cat);
    ::testing::Test::RecordProperty("window_longest_us",
                                    std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(longest).count()));
    ::testing::Test::RecordProperty("logged", std::to_string(workerLogged + windowLogged));
    ::testing::Test::RecordProperty("written", std::to_string(tally.written));
    ::testing::Test::RecordProperty("unwritten", std::to_string(tally.unwritten));
    EXPECT_EQ(tally.written + tally.unwritten, workerLogged + windowLogged)
        << tally.written << " written, " << tally.unwritten << " counted";
    EXPECT_EQ(tally.told, tally.unwritten);
    EXPECT_GT(tally.written, 0);
    const QList<QByteArray> lines = ReadLines(cat);
    ASSERT_EQ(lines.size(), kMaxEntries + 1);
    const long long counter = lines[0].toLongLong();
    EXPECT_EQ(counter, tally.written + tally.notes);
    // The entries kept: numbered on to the counter, each thread's in the order it logged them.
    long long lastWorker = 0;
    long long lastWindow = 0;
    for (int i = 1; i <= kMaxEntries; ++i) {
        const CTraceEntry e = SplitTraceEntry(lines[i]);
        SCOPED_TRACE(lines[i].constData());
        EXPECT_EQ(e.sequence.toLongLong(), counter - kMaxEntries + i);
        const QList<QByteArray> words = e.text.split(' ');
        if (e.text.startsWith("[Trace] ")) {
            EXPECT_EQ(e.level, "2");
            EXPECT_EQ(e.text, "[Trace] " + words.value(1) +
                                  " entries of this trace could not be written: the trace writer was held up");
            EXPECT_GT(words.value(1).toLongLong(), 0);
            continue;
        }
        ASSERT_EQ(words.size(), 2);
        long long& last = words[0] == "worker" ? lastWorker : lastWindow;
        EXPECT_TRUE(words[0] == "worker" || words[0] == "window");
        EXPECT_EQ(e.time, words[0] == "worker" ? "1.000" : "2.000");
        EXPECT_EQ(e.level, "4");
        EXPECT_GT(words[1].toLongLong(), last);
        last = words[1].toLongLong();
    }

    // The general log: every entry written, in the order logged, and nothing counted.
    const CTraceTally generalTally = TraceTally(general);
    EXPECT_EQ(generalTally.written - generalBefore.written, generalLogged);
    EXPECT_EQ(generalTally.unwritten - generalBefore.unwritten, 0);
    EXPECT_EQ(generalTally.notes - generalBefore.notes, 0);
    ::testing::Test::RecordProperty("general_logged", std::to_string(generalLogged));
    ::testing::Test::RecordProperty("general_written", std::to_string(generalTally.written - generalBefore.written));
    EXPECT_GT(generalLogged, 100);
    QList<QByteArray> expected{QByteArray::number(generalLogged)};
    for (int i = 1; i <= generalLogged; ++i)
        expected.append(QStringLiteral("%1|3.000|4|general %1").arg(i).toLatin1());
    EXPECT_EQ(ReadLines(general).join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(TraceLog, ClearingWaitsForTheLockAndTheNextEntryStartsAfresh)
{
    const QString cat = QStringLiteral("Cleared");
    ASSERT_TRUE(WriteTraceEntry(cat, 1.0, 4, QStringLiteral("one")));
    ASSERT_TRUE(WriteTraceEntry(cat, 2.0, 4, QStringLiteral("two")));
    {
        // A writer in the middle of its rewrite: the clear must not pull the file from under it.
        CTraceLock held;
        ASSERT_TRUE(held.IsLocked());
        EXPECT_FALSE(ClearTraceFile(cat));
        EXPECT_EQ(ReadLines(cat).size(), 3);
    }
    EXPECT_TRUE(ClearTraceFile(cat));
    EXPECT_FALSE(QFile::exists(TraceFilePath(cat)));
    EXPECT_TRUE(ClearTraceFile(cat)) << "nothing to clear is no failure";
    ASSERT_TRUE(WriteTraceEntry(cat, 3.0, 4, QStringLiteral("three")));
    EXPECT_EQ(ReadLines(cat), (QList<QByteArray>{"1", "1|3.000|4|three"}));
}

TEST(TraceLog, LongStoredLineIsSplitIntoPieces)
{
    const QString cat = QStringLiteral("Long");
    ASSERT_TRUE(WriteTraceEntry(cat, 1.0, 4, QString(5000, QLatin1Char('x'))));
    ASSERT_TRUE(WriteTraceEntry(cat, 2.0, 4, QStringLiteral("next")));
    const auto lines = ReadLines(cat);
    // The first entry comes back as three pieces (2047 + 2047 + rest), each counted as an entry.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1].size(), 2047);
    EXPECT_EQ(lines[4], "2|2.000|4|next");
}

TEST(TraceLog, TwoProcessesShareOneFileWithoutTornLines)
{
    const QString cat = QStringLiteral("Shared");
    auto writeMany = [&](int who) {
        int written = 0;
        for (int i = 0; i < 300; ++i) {
            // A dropped entry (lock busy for 50 ms) is retried so that every entry lands.
            while (!WriteTraceEntry(cat, who, 4, QStringLiteral("writer %1 entry %2").arg(who).arg(i)))
                ;
            ++written;
        }
        return written;
    };
    ASSERT_TRUE(bvtest::PrepareFork());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeMany(2);
        _exit(0);
    }
    EXPECT_EQ(writeMany(1), 300);
    ASSERT_EQ(bvtest::WaitForChild(child), "");

    const auto lines = ReadLines(cat);
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines[0], "600");
    long prev = 0;
    for (int i = 1; i <= 200; ++i) {
        const QList<QByteArray> fields = lines[i].split('|');
        ASSERT_EQ(fields.size(), 4) << lines[i].constData();
        const long seq = fields[0].toLong();
        EXPECT_EQ(seq, 400 + i);
        EXPECT_GT(seq, prev);
        prev = seq;
        EXPECT_TRUE(fields[3].startsWith("writer ")) << lines[i].constData();
    }
}

TEST(TraceLog, DefaultServicesWriteTheTraceLog)
{
    WriteLogF(12.5, LOG_WARNING, "Services", "[Survey] %s %d%%", "value", 5);
    ReportErrorF(9, 0, "[Project] failed: %s", "x");
    const auto lines = ReadLines(QStringLiteral("Services"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "1|12.500|2|[Survey] value 5%");
    const auto general = ReadLines(QStringLiteral("General"));
    ASSERT_FALSE(general.isEmpty());
    EXPECT_TRUE(general.last().endsWith("|9|[Project] failed: x"));
}

TEST(TraceLog, TimeAndTextKeepAPointUnderADecimalCommaLocale)
{
    bvtest::CDecimalCommaLocale german;
    BV_REQUIRE_DECIMAL_COMMA(german);
    WriteLogF(12.5, LOG_INFO, "Locale", "[Survey] depth %.2f", 3.25);
    german.Restore();
    const auto lines = ReadLines(QStringLiteral("Locale"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "1|12.500|4|[Survey] depth 3.25");
}
