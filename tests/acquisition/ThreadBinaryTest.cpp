// The binary logger: echo blocks queued while logging, appended to the BIN file beside the RAW
// file with the 26-byte little-endian prefix, checked against Python's struct module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "RawFileTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/ThreadBinary.h"
#include "platform/Clock.h"
#include "platform/SyncEvent.h"

using bvtest::ReadAll;
using bvtest::WriteAll;

namespace {

CRawDataBin* Block(WORD flags, DWORD word, double time, double latency, const QByteArray& payload)
{
    auto* r = new CRawDataBin;
    r->flags = flags;
    r->word = word;
    r->time = time;
    r->latency = latency;
    if (!payload.isEmpty())
        r->SetData(payload.constData(), static_cast<DWORD>(payload.size()));
    return r;
}

// The BIN records Python's struct module packs for the same values.
QByteArray PythonBinRecords(const QString& tuples)
{
    const QString script = QStringLiteral(
        "import struct, sys\n"
        "out = b''\n"
        "for flags, word, t, lat, payload in [%1]:\n"
        "    out += struct.pack('<HIddI', flags, word, t, lat, len(payload)) + payload\n"
        "sys.stdout.write(out.hex())\n").arg(tuples);
    int code = -1;
    const QByteArray hex = bvtest::RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script}, {}, &code);
    EXPECT_EQ(code, 0);
    return QByteArray::fromHex(hex);
}

// Waits (without asserting any speed) until the file has the size; a failure after 20 s.
void WaitForSize(const QString& path, qint64 size)
{
    EXPECT_TRUE(bvtest::PumpUntil([&] { return QFileInfo(path).size() >= size; }, 20000))
        << path.toStdString() << " did not reach " << size << " bytes";
}

// For its scope, files this process writes cannot grow past a size, as on a disk that fills up:
// a write past it fails (EFBIG) instead of raising SIGXFSZ.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

// The BIN records of blocks of ten samples at times 10, 11, ... (payload "block<time>..").
constexpr int kTenSampleRecord = 26 + 10;
CRawDataBin* TenSamples(int time)
{
    return Block(1, 1, time, 0.0, QByteArray::number(time).leftJustified(10, '.'));
}

// The times of the BIN records of a file, or -1 at a record that is cut short.
std::vector<int> RecordTimes(const QString& path)
{
    std::vector<int> times;
    const QByteArray bytes = ReadAll(path);
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 26 > bytes.size()) {
            times.push_back(-1);
            break;
        }
        const auto header = CBinRecordHeader::FromBytes(reinterpret_cast<const unsigned char*>(bytes.constData() + at));
        at += 26 + static_cast<qsizetype>(header.length);
        times.push_back(at > bytes.size() ? -1 : static_cast<int>(header.time1));
    }
    return times;
}

} // namespace

TEST(ThreadBinary, HandlersQueueOnlyWhileLoggingAndWriteBesideTheRawFile)
{
    BV_REQUIRE_PEER("python3");
    const QString folder = bvtest::NewTempFolder() + QStringLiteral("/RAW SURVEYS/RawData");
    ASSERT_TRUE(QDir().mkpath(folder));
    CRawDataFile raw;
    raw.path = folder + QStringLiteral("/RAW00001");
    const QString bin = folder + QStringLiteral("/BIN00001");

    CThreadBinary logger;
    logger.Queue(Block(1, 2, 3.0, 0.0, "x"));   // not logging: deleted at once
    EXPECT_EQ(logger.GetQueueSize(), 0u);
    logger.Queue(nullptr);
    EXPECT_EQ(logger.SetFile(nullptr), -1);
    CRawDataFile unnamed;
    EXPECT_EQ(logger.SetFile(&unnamed), -1);
    EXPECT_TRUE(logger.GetBinPath().isEmpty());
    ASSERT_EQ(logger.SetFile(&raw), 0);
    EXPECT_EQ(logger.GetBinPath(), bin);
    EXPECT_EQ(logger.SetFile(&unnamed), -1);
    EXPECT_EQ(logger.GetBinPath(), bin);

    logger.SetLogging(true);
    EXPECT_EQ(logger.Flush(), -1);
    EXPECT_FALSE(QFileInfo::exists(bin)) << "an empty period creates no file";

    logger.Queue(Block(0x0001, 0x00000103, 1700000000.5, 0.25, QByteArray("\x00\x01HF1echo", 9)));
    logger.Queue(Block(0x0001, 0x00000103, 1700000000.75, 0.25, QByteArray()));   // size 0: not written
    logger.Queue(Block(0xBEEF, 0x10000007, -2.125, 1e-3, QByteArray(1000, '\xAB')));
    EXPECT_EQ(logger.GetQueueSize(), 3u);
    EXPECT_EQ(logger.Flush(), 0);
    EXPECT_EQ(logger.GetQueueSize(), 0u);
    logger.Queue(Block(2, 3, 4.0, 0.0, "tail"));
    logger.SetLogging(false);   // flushes at once
    EXPECT_EQ(logger.GetQueueSize(), 0u);

    const QByteArray expected = PythonBinRecords(QStringLiteral(
        "(1, 0x103, 1700000000.5, 0.25, b'\\x00\\x01HF1echo'),"
        "(0xBEEF, 0x10000007, -2.125, 1e-3, b'\\xab' * 1000),"
        "(2, 3, 4.0, 0.0, b'tail')"));
    ASSERT_EQ(expected.size(), 3 * 26 + 9 + 1000 + 4);
    EXPECT_EQ(ReadAll(bin), expected);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../../BIN SURVEYS")));
}

TEST(ThreadBinary, AnUnopenableFileKeepsTheQueueForTheNextPeriod)
{
    CThreadBinary logger;
    logger.SetLogging(true);
    logger.Queue(Block(1, 1, 1.0, 0.0, "abc"));
    EXPECT_EQ(logger.Flush(), -1);   // no file yet
    EXPECT_EQ(logger.GetQueueSize(), 1u);
    // A plain file stands where the folder belongs: the folder cannot be made.
    const QString folder = bvtest::NewTempFolder();
    {
        QFile blocker(folder + QStringLiteral("/missing"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(logger.SetFilePath(folder + QStringLiteral("/missing/RAW00001")), 0);
    EXPECT_EQ(logger.Flush(), -1);
    EXPECT_EQ(logger.GetQueueSize(), 1u);
    // Once it is gone the folder is made and the queue written.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/missing")));
    EXPECT_EQ(logger.Flush(), 0);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/missing/BIN00001")).size(), 26 + 3);
}

TEST(ThreadBinary, CommandsFromTheUserInterfaceThreadInOrder)
{
    BV_REQUIRE_PEER("python3");
    const QString folder = bvtest::NewTempFolder();
    auto first = std::make_unique<CRawDataFile>();
    first->path = folder + QStringLiteral("/RAW00001");
    CRawDataFile second;
    second.path = folder + QStringLiteral("/RAW00002");

    CThreadBinary logger;
    ASSERT_EQ(logger.Start(5000), 1);
    EXPECT_EQ(logger.PostQueue(Block(9, 9, 9.0, 0.0, "dropped")), 0);   // before logging: deleted
    EXPECT_EQ(logger.PostSetLogging(true), 0);
    EXPECT_EQ(logger.PostSetFile(first.get()), 0);
    first.reset();   // the path was copied when posting
    EXPECT_EQ(logger.PostQueue(Block(1, 1, 1.5, 0.0, "one")), 0);
    EXPECT_EQ(logger.PostQueue(Block(1, 1, 2.5, 0.0, "two")), 0);
    // A file change writes the blocks of the previous file first.
    EXPECT_EQ(logger.PostSetFile(&second), 0);
    EXPECT_EQ(logger.PostQueue(Block(1, 2, 3.5, 0.0, "three")), 0);
    // Stopping the recording writes what is still queued.
    EXPECT_EQ(logger.PostSetLogging(false), 0);
    WaitForSize(folder + QStringLiteral("/BIN00002"), 26 + 5);
    EXPECT_EQ(logger.Stop(5000), 1);

    EXPECT_EQ(ReadAll(folder + QStringLiteral("/BIN00001")),
              PythonBinRecords(QStringLiteral("(1, 1, 1.5, 0.0, b'one'), (1, 1, 2.5, 0.0, b'two')")));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/BIN00002")),
              PythonBinRecords(QStringLiteral("(1, 2, 3.5, 0.0, b'three')")));
}

// A recording rescued elsewhere takes its echo samples along: what the BIN file beside it holds
// and what is still queued. With nowhere to go the log counts the blocks lost; either way none of
// them end up in the next recording's BIN file.
TEST(ThreadBinary, RescuedEchoSamplesFollowTheRecordingOrAreCounted)
{
    const QString project = bvtest::NewTempFolder();
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/RawData")));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/Backups")));
    const QString raw = project + QStringLiteral("/RawData/RAW00001");
    const QString rescued = project + QStringLiteral("/Backups/RAW00001");

    CThreadBinary logger;
    ASSERT_EQ(logger.SetFilePath(raw), 0);
    logger.SetLogging(true);
    logger.Queue(Block(1, 1, 1.0, 0.0, "first"));
    ASSERT_EQ(logger.Flush(), 0);
    logger.Queue(Block(1, 1, 2.0, 0.0, "second"));
    {
        bvtest::CLogCapture log;
        EXPECT_EQ(logger.Rescue(raw, rescued), 0);
        EXPECT_TRUE(log.Contains(QStringLiteral("are kept in [%1/Backups/BIN00001]").arg(project)))
            << qPrintable(log.Entries().join('\n'));
    }
    EXPECT_EQ(QFileInfo(project + QStringLiteral("/Backups/BIN00001")).size(), 2 * 26 + 5 + 6);
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/RawData/BIN00001")));
    EXPECT_FALSE(logger.IsLogging());
    EXPECT_EQ(logger.GetQueueSize(), 0u);

    // RawData is a file and there is no rescue place: the blocks are counted as lost, and the
    // next recording's BIN file holds only its own.
    const QString blocked = bvtest::NewTempFolder();
    ASSERT_TRUE(WriteAll(blocked + QStringLiteral("/RawData"), "not a folder"));
    const QString lostRaw = blocked + QStringLiteral("/RawData/RAW00001");
    ASSERT_EQ(logger.SetFilePath(lostRaw), 0);
    logger.SetLogging(true);
    for (int i = 0; i < 3; ++i)
        logger.Queue(Block(1, 1, 3.0 + i, 0.0, "lost"));
    EXPECT_EQ(logger.Flush(), -1);
    {
        bvtest::CLogCapture log;
        EXPECT_EQ(logger.Rescue(lostRaw, QString()), -1);
        EXPECT_TRUE(log.Contains(QStringLiteral("could not be written anywhere: 3 blocks are lost")))
            << qPrintable(log.Entries().join('\n'));
    }
    const QString next = project + QStringLiteral("/RawData/RAW00002");
    ASSERT_EQ(logger.SetFilePath(next), 0);
    logger.SetLogging(true);
    logger.Queue(Block(1, 1, 9.0, 0.0, "own"));
    logger.SetLogging(false);
    EXPECT_EQ(QFileInfo(project + QStringLiteral("/RawData/BIN00002")).size(), 26 + 3);
}

// A disk that fills up while echo blocks are written: a block leaves the queue only once it is
// in the file whole, the file never ends inside a block, and the log says "kept" only of what was
// written and counts what was lost.
TEST(ThreadBinary, EchoBlocksLeaveTheQueueOnlyWhenWritten)
{
    const QString project = bvtest::NewTempFolder();
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/RawData")));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/Backups")));
    const QString raw = project + QStringLiteral("/RawData/RAW00001");
    const QString bin = project + QStringLiteral("/RawData/BIN00001");
    const QString rescuedBin = project + QStringLiteral("/Backups/BIN00001");

    // The period's write: two of four blocks fit; the others wait for the next period, which
    // writes them once there is room.
    CThreadBinary logger;
    ASSERT_EQ(logger.SetFilePath(raw), 0);
    logger.SetLogging(true);
    for (int t = 10; t < 14; ++t)
        logger.Queue(TenSamples(t));
    {
        bvtest::CLogCapture log;
        CFileSizeLimit full(2 * kTenSampleRecord + 20);
        ASSERT_TRUE(full.IsSet());
        EXPECT_EQ(logger.Flush(), -1);
        EXPECT_EQ(logger.GetQueueSize(), 2u);
        EXPECT_EQ(RecordTimes(bin), (std::vector<int>{10, 11}));
        EXPECT_TRUE(log.Contains(QStringLiteral("Failed to write echo data to BIN file [%1]: 2 blocks written, 2 not written").arg(bin)))
            << qPrintable(log.Entries().join('\n'));
    }
    EXPECT_EQ(logger.Flush(), 0);
    EXPECT_EQ(RecordTimes(bin), (std::vector<int>{10, 11, 12, 13}));

    // The rescue: the RAW file went to Backups. The rescue place takes the samples whole or not
    // at all; where they belong takes two of the four queued, two are lost.
    for (int t = 20; t < 24; ++t)
        logger.Queue(TenSamples(t));
    {
        bvtest::CLogCapture log;
        CFileSizeLimit full(6 * kTenSampleRecord + 20);
        ASSERT_TRUE(full.IsSet());
        EXPECT_EQ(logger.Rescue(raw, project + QStringLiteral("/Backups/RAW00001")), -1);
        const QString text = log.Entries().join('\n');
        EXPECT_TRUE(log.Contains(QStringLiteral(
            "[Survey] The echo samples of raw data file [%1] could not be written anywhere: 2 blocks are lost; those "
            "written (2 of the 4 blocks still queued, and all written before) are kept in [%2].").arg(raw, bin)))
            << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("are kept in [%1]").arg(rescuedBin))) << qPrintable(text);
    }
    EXPECT_EQ(RecordTimes(bin), (std::vector<int>{10, 11, 12, 13, 20, 21}));
    EXPECT_FALSE(QFileInfo::exists(rescuedBin)) << "nothing is left half in the rescue place";
    EXPECT_EQ(logger.GetQueueSize(), 0u);
    EXPECT_FALSE(logger.IsLogging());

    // Blocks the file would not take are never written into the next recording's file: they
    // are counted as lost when the file changes.
    const QString next = project + QStringLiteral("/RawData/RAW00002");
    logger.SetLogging(true);
    logger.Queue(TenSamples(30));
    {
        bvtest::CLogCapture log;
        CFileSizeLimit full(6 * kTenSampleRecord + 20);
        EXPECT_EQ(logger.Flush(), -1);
        ASSERT_EQ(logger.SetFilePath(next), 0);
        EXPECT_TRUE(log.Contains(QStringLiteral("1 echo blocks could not be written to BIN file [%1]: they are lost.").arg(bin)))
            << qPrintable(log.Entries().join('\n'));
    }
    logger.Queue(TenSamples(40));
    logger.SetLogging(false);
    EXPECT_EQ(RecordTimes(project + QStringLiteral("/RawData/BIN00002")), (std::vector<int>{40}));
    EXPECT_EQ(RecordTimes(bin), (std::vector<int>{10, 11, 12, 13, 20, 21}));
}

// The BIN file on a disk slower than the stop wait (a pipe that is drained a little at a time):
// the logger busy with its last write does not stop in time and is terminated. That write and
// the logger's stop work still run once, on one thread: every block reaches the file exactly once,
// and nothing is freed twice (run under the address sanitizer). Blocks the recording queued behind
// the stuck write (logging still on: the write was the flush of a file change) are written by the
// stop work after it, in order, not dropped.
TEST(ThreadBinary, ATerminatedLoggerOnASlowDiskWritesEveryBlockOnce)
{
    struct Case {
        const char* name;
        bool loggingOffStartsTheWrite;   // otherwise the same file posted again (logging stays on)
        int queuedBehind;                // blocks posted while the write is stuck
    } cases[] = {
        {"logging switched off", true, 0},
        {"blocks queued behind the write", false, 5},
    };
    constexpr int kBlocks = 40;
    auto blocks = [](int first, int count) {
        std::vector<CRawDataBin*> out;
        for (int i = first; i < first + count; ++i)
            out.push_back(Block(1, 0x103, 1700000000.0 + i, 0.25, QByteArray(4000, static_cast<char>('A' + i % 26))));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int total = kBlocks + c.queuedBehind;
        const QString folder = bvtest::NewTempFolder();
        // What the blocks of 4,026 bytes are in a BIN file on a plain disk.
        QByteArray expected;
        {
            CThreadBinary reference;
            ASSERT_EQ(reference.SetFilePath(folder + QStringLiteral("/plain/RAW00001")), 0);
            reference.SetLogging(true);
            for (CRawDataBin* b : blocks(0, total))
                reference.Queue(b);
            ASSERT_EQ(reference.Flush(), 0);
            expected = ReadAll(folder + QStringLiteral("/plain/BIN00001"));
        }
        ASSERT_EQ(expected.size(), 4026 * total);

        // The slow disk: a pipe of 4 KB at the BIN file's place. A second writer end held here
        // keeps the reader from seeing the end before the logger is done.
        const QByteArray bin = QFile::encodeName(folder + QStringLiteral("/BIN00001"));
        ASSERT_EQ(::mkfifo(bin.constData(), 0600), 0);
        const int in = ::open(bin.constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(in, 0);
        ASSERT_GE(::fcntl(in, F_SETPIPE_SZ, 4096), 4096);
        const int keep = ::open(bin.constData(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(keep, 0);
        ASSERT_EQ(::fcntl(in, F_SETFL, 0), 0);
        QByteArray received;
        bvplatform::CSyncEvent flowing(true, false);
        bvplatform::CSyncEvent drain(true, false);
        std::thread reader([&] {
            char buffer[4026];
            for (;;) {
                const ssize_t n = ::read(in, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received.append(buffer, static_cast<qsizetype>(n));
                flowing.Set();
                drain.Wait();
                bvplatform::SleepMilliseconds(20);   // one block in 20 ms
            }
        });

        bvtest::CLogCapture log;
        CRawDataFile raw;
        raw.path = folder + QStringLiteral("/RAW00001");
        auto logger = std::make_unique<CThreadBinary>();
        ASSERT_EQ(logger->Start(5000), 1);
        EXPECT_EQ(logger->PostSetLogging(true), 0);
        EXPECT_EQ(logger->PostSetFile(&raw), 0);
        for (CRawDataBin* b : blocks(0, kBlocks))
            EXPECT_EQ(logger->PostQueue(b), 0);
        // The write starts at once.
        if (c.loggingOffStartsTheWrite)
            EXPECT_EQ(logger->PostSetLogging(false), 0);
        else
            EXPECT_EQ(logger->PostSetFile(&raw), 0);

        // The logger is in its write, the pipe full: the stop is not confirmed, as at program end.
        EXPECT_TRUE(flowing.Wait(20000));
        for (CRawDataBin* b : blocks(kBlocks, c.queuedBehind))
            EXPECT_EQ(logger->PostQueue(b), 0);
        EXPECT_EQ(logger->Stop(100), -1);
        drain.Set();
        EXPECT_EQ(logger->Terminate(), 0);
        EXPECT_TRUE(bvtest::PumpUntil([&] { return logger->GetState() == CProcessThread::StateIdle; }, 30000));
        logger.reset();
        ::close(keep);
        reader.join();
        ::close(in);
        EXPECT_EQ(received.size(), 4026 * total);
        EXPECT_TRUE(received == expected) << "the blocks are not in the file once each, in order";
        const QString text = log.Entries().join('\n');
        EXPECT_FALSE(text.contains(QStringLiteral("echo blocks"))) << qPrintable(text);
    }
}
