// Background side-scan imports: job files and the worker that runs them, posting its status
// records and the add-layer request instead of waiting on the receiver.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/ImportProgressRecord.h"
#include "echogram/SideScanFile.h"
#include "processing/ThreadSideScan.h"
#include "project/MapLayerList.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// What the worker posts, collected from its thread.
struct CPosted {
    std::mutex lock;
    std::vector<std::pair<QString, int>> statuses;   // message (or "%<percent>"), finished flag
    std::vector<QString> layers;
    bool accept = true;

    CThreadSideScan::Poster Poster()
    {
        return [this](unsigned code, std::intptr_t payload) {
            std::lock_guard<std::mutex> guard(lock);
            if (!accept)
                return false;
            if (code == 1048) {
                auto* s = reinterpret_cast<ImportProgressRecord*>(payload);
                const QString message = QString::fromUtf16(s->action);
                statuses.emplace_back(message.isEmpty() ? QStringLiteral("%") + QString::number(s->progress) : message,
                                      s->state == ImportProgressRecord::kCompleted);
                std::free(s);
            } else if (code == 1064) {
                auto* r = reinterpret_cast<SAddLayerRequest*>(payload);
                EXPECT_EQ(r->format, 13);
                EXPECT_EQ(r->kind, 4);
                layers.push_back(r->path);
                delete r;
            }
            return true;
        };
    }
    std::size_t LayerCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return layers.size();
    }
    std::vector<QString> Messages()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<QString> out;
        for (const auto& [m, f] : statuses)
            if (!m.startsWith(QLatin1Char('%')))
                out.push_back(m);
        return out;
    }
};

// A source format of the tests: a short northward line in map units.
bool SyntheticReader(CSideScanFile& file, const QString& path)
{
    if (!QFile::exists(path))
        return false;
    for (int k = 0; k < 30; ++k) {
        SSideScanNav nav;
        nav.x = 500;
        nav.y = 800 + k;
        nav.altitude = 4;
        std::vector<std::uint16_t> samples(100);
        for (int i = 0; i < 100; ++i)
            samples[i] = static_cast<std::uint16_t>(1000 + (i * 53 + k * 7) % 9000);
        file.AddPing(nav, ECHO_CHANNEL_PORT, 30.0f, samples);
        file.AddPing(nav, ECHO_CHANNEL_STARBOARD, 30.0f, samples);
    }
    return true;
}

SSideScanJob SideScanJobFor(const QString& source, const QString& folder)
{
    SSideScanJob job;
    job.fileName = source;
    job.folder = folder;
    job.format = 81;
    job.matrixCellSize = 0.5;
    job.filterType = 6;
    return job;
}

// Another program sharing the job folder (a child process): it writes one job with the program's
// writer and holds it, as a running program does, until End; then it ends.
class COtherProgram {
public:
    COtherProgram(const SSideScanJob& job, const QString& folder)
    {
        int ready[2], release[2];
        if (!bvtest::PrepareFork() || ::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const QByteArray path = QFile::encodeName(WriteSideScanJobFile(job, folder));
            if (::write(ready[1], path.constData(), static_cast<std::size_t>(path.size())) != path.size())
                ::_exit(1);
            ::close(ready[1]);
            char c;
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        // Bounded: a child that never tells its job leaves the path empty, and the test fails on it.
        QByteArray path;
        char buffer[512];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{ready[0], POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
            if (n > 0)
                path.append(buffer, n);
            else if (n == 0 || errno != EINTR)
                break;
        }
        ::close(ready[0]);
        m_path = QFile::decodeName(path);
    }
    ~COtherProgram() { End(); }
    // The job file the program wrote (empty when it could not).
    const QString& JobPath() const { return m_path; }
    void End()
    {
        if (m_release < 0)
            return;
        ::close(m_release);
        m_release = -1;
        const std::string end = bvtest::WaitForChild(m_pid);
        EXPECT_EQ(end, "") << "the other program";
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    QString m_path;
};

// What the workers said of jobs (the import's own lines left out).
QStringList JobLines(const bvtest::CLogCapture& log)
{
    return log.Entries().filter(QStringLiteral("[SideScan]"));
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Written keys come back key by key: "FileName" is found whatever its case, values holding ";"
// and "=" stay whole (every clipping boundary is kept), and numbers use the formats of the file.
TEST(SideScanJobs, JobFileRoundTrip)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ssjobfile"));
    SSideScanJob job = SideScanJobFor(QStringLiteral("/data/a=b;c.xtf"), QStringLiteral("/p/SideScan/"));
    job.velocity = 1487.256;
    job.gainATT = 0.0125;
    job.clipping = QStringLiteral("B1;B2;B3");
    job.projection = 32631;
    const QString path = WriteSideScanJobFile(job, folder);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1String("SSI")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QLatin1String("[SideScan]\nFileName=/data/a=b;c.xtf\nFolder=/p/SideScan/\nFormat=81\n"
                                              "Velocity=1487.26\nFilterType=6\nFilterKernel=3\nSampleLimit=0\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\nGainATT=0.013\nMatrixCellSize=0.500\nClipping=B1;B2;B3\nProjection=32631\n")));

    SSideScanJob back;
    ASSERT_TRUE(ReadSideScanJobFile(path, back));
    EXPECT_EQ(back.fileName, job.fileName);
    EXPECT_EQ(back.clipping, job.clipping);
    EXPECT_EQ(back.projection, 32631);
    EXPECT_DOUBLE_EQ(back.velocity, 1487.26);

    const QString other = folder + QStringLiteral("/SSIhand");
    QFile hand(other);
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    hand.write("[sidescan]\nFILENAME = /x/y.xtf\nfolder=/out\nformat=2\n");
    hand.close();
    SSideScanJob lower;
    ASSERT_TRUE(ReadSideScanJobFile(other, lower));
    EXPECT_EQ(lower.fileName, QStringLiteral("/x/y.xtf"));
    EXPECT_EQ(lower.format, 2);
    // A value that is no number keeps the default; it is not read as 0.
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hand.write("[SideScan]\nFileName=/x/y.xtf\nFolder=/out\nFormat=2\nFilterKernel=five\nUnitsH=\nUnitsV=9002x\n"
               "MatrixCellSize=half\nGainATT=inf\nProjection=utm\nFilterType=2\n");
    hand.close();
    SSideScanJob defaults;
    SSideScanJob unread;
    ASSERT_TRUE(ReadSideScanJobFile(other, unread));
    EXPECT_EQ(unread.filterKernel, defaults.filterKernel);
    EXPECT_EQ(unread.unitsH, defaults.unitsH);
    EXPECT_EQ(unread.unitsV, defaults.unitsV);
    EXPECT_EQ(unread.matrixCellSize, defaults.matrixCellSize);
    EXPECT_EQ(unread.gainATT, defaults.gainATT);
    EXPECT_EQ(unread.projection, defaults.projection);
    EXPECT_EQ(unread.filterType, 2);
    // Without Format the job is not complete.
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hand.write("[SideScan]\nFileName=/x/y.xtf\nFolder=/out\n");
    hand.close();
    EXPECT_FALSE(ReadSideScanJobFile(other, lower));
}

// The worker drops jobs of a program that has ended at construction (and says which), runs two jobs in the order written,
// saves ".bvs" and ".mtx" in the job's folder and posts statuses and one add-layer request per
// job; a job file nobody holds that cannot be read is removed and told; a failed import adds no
// layer; Stop needs no forced end.
TEST(SideScanJobs, WorkerRunsJobsAndPostsResults)
{
    CSideScanFile::RegisterReader(81, &SyntheticReader);
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("ssjobs"));
    const QString out = bvtest::NewTempFolder(QStringLiteral("ssout"));
    COtherProgram earlier(SideScanJobFor(QStringLiteral("/stale.src"), out), jobs);
    const QString stale = earlier.JobPath();
    ASSERT_FALSE(stale.isEmpty());
    earlier.End();

    CPosted posted;
    std::optional<bvtest::CLogCapture> log(std::in_place);
    CThreadSideScan worker(jobs);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(log->Entries(), QStringList{QStringLiteral("2 General [SideScan] The side-scan job for [/stale.src] was left by a "
                                                         "program that has ended; it is dropped, not run.")});
    log.emplace();
    worker.post = posted.Poster();
    const QString a = out + QStringLiteral("/lineA.src"), b = out + QStringLiteral("/lineB.src");
    for (const QString& s : {a, b}) {
        QFile touch(s);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    // Jobs run oldest first (the clock may give two files written at once the same time).
    const QString jobA = WriteSideScanJobFile(SideScanJobFor(a, out), jobs), jobB = WriteSideScanJobFile(SideScanJobFor(b, out), jobs);
    ASSERT_FALSE(jobA.isEmpty());
    ASSERT_FALSE(jobB.isEmpty());
    QFile older(jobA);
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    older.close();
    QFile incomplete(jobs + QStringLiteral("/SSIpartial"));
    ASSERT_TRUE(incomplete.open(QIODevice::WriteOnly));
    incomplete.write("[SideScan]\nFileName=/x.src\n");
    incomplete.close();
    ASSERT_EQ(worker.Start(2000), 1);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return posted.LayerCount() >= 2; }, 20000));
    ASSERT_TRUE(QFile::exists(out + QStringLiteral("/lineA.bvs")));
    ASSERT_TRUE(QFile::exists(out + QStringLiteral("/lineB.mtx")));
    EXPECT_EQ(QDir::cleanPath(posted.layers[0]), QDir::cleanPath(out + QStringLiteral("/lineA.mtx"))) << qPrintable(posted.layers[0]);
    EXPECT_EQ(QDir::cleanPath(posted.layers[1]), QDir::cleanPath(out + QStringLiteral("/lineB.mtx"))) << qPrintable(posted.layers[1]);
    EXPECT_FALSE(QFile::exists(jobs + QStringLiteral("/SSIpartial")));
    EXPECT_EQ(JobLines(*log), QStringList{QStringLiteral("2 General [SideScan] The side-scan job file [%1/SSIpartial] was left by a "
                                                         "program that has ended and cannot be read; it is removed.")
                                              .arg(jobs)});
    log.reset();
    const std::vector<QString> expected = {
        QStringLiteral("Starting import of file"), QStringLiteral("Starting import of file"),
        QStringLiteral("Saving Bathovista sidescan file"), QStringLiteral("Starting mosaicking"),
        QStringLiteral("Finished mosaicking")};
    const std::vector<QString> messages = posted.Messages();
    ASSERT_EQ(messages.size(), 2 * expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), messages.begin()));

    // A source that cannot be read: a failure status, no layer.
    ASSERT_FALSE(WriteSideScanJobFile(SideScanJobFor(out + QStringLiteral("/missing.src"), out), jobs).isEmpty());
    ASSERT_TRUE(bvtest::PumpUntil([&] { return posted.Messages().back() == QStringLiteral("Failed to import file !"); }, 20000));
    EXPECT_EQ(posted.LayerCount(), 2u);

    // A job naming a folder the test refuses is not run.
    worker.acceptFolder = [out](const QString& folder) { return folder == out; };
    ASSERT_FALSE(WriteSideScanJobFile(SideScanJobFor(a, QStringLiteral("/tmp/elsewhere")), jobs).isEmpty());
    ASSERT_TRUE(bvtest::PumpUntil([&] { return QDir(jobs).entryList({QStringLiteral("SSI*")}, QDir::Files).size() == 1; }, 20000));
    EXPECT_EQ(posted.LayerCount(), 2u);

    worker.Cancel();
    EXPECT_EQ(worker.Stop(5000), 1);
    CSideScanFile::RegisterReader(81, {});
}

// A cancelled job stops mosaicking and leaves neither a matrix nor a layer request; payloads the
// receiver refuses are freed by the worker (checked under the memory checker).
TEST(SideScanJobs, CancelledJobLeavesNoMatrix)
{
    CSideScanFile::RegisterReader(81, &SyntheticReader);
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("sscancel"));
    const QString out = bvtest::NewTempFolder(QStringLiteral("sscancelout"));
    const QString a = out + QStringLiteral("/lineC.src");
    QFile touch(a);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    CPosted posted;
    posted.accept = false;
    CThreadSideScan worker(jobs);
    worker.post = posted.Poster();
    EXPECT_TRUE(worker.RunJob(SideScanJobFor(a, out)));
    worker.Cancel();
    EXPECT_FALSE(worker.RunJob(SideScanJobFor(a, QStringLiteral("%1/second").arg(out))));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/second/lineC.mtx")));
    CSideScanFile::RegisterReader(81, {});
}

namespace {

// A source format of the tests that reads its file to the end: a source nobody writes holds it.
bool ReadingReader(CSideScanFile& file, const QString& path)
{
    std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in)
        return false;
    char buffer[256];
    std::size_t read = 0;
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        read += n;
    std::fclose(in);
    return read > 0 && SyntheticReader(file, path);
}

} // namespace

// The program ends while a job waits for its source (a pipe nobody writes; a share that does not
// answer): the end waits once, the bound the log states with the job's file, and leaves the worker
// to end on its own. The receiver of its posts is gone by then; the worker, once its source
// answers, ends without reaching it (checked under the memory checker).
TEST(SideScanJobs, AJobStuckOnItsSourceIsWaitedForOnceAndLeftToEndOnItsOwn)
{
    CSideScanFile::RegisterReader(82, &ReadingReader);
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("ssstuck"));
    const QString out = bvtest::NewTempFolder(QStringLiteral("ssstuckout"));
    const QString source = out + QStringLiteral("/stuck.src");
    ASSERT_EQ(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);

    auto posted = std::make_unique<CPosted>();
    auto worker = std::make_unique<CThreadSideScan>(jobs);
    worker->post = posted->Poster();
    SSideScanJob job = SideScanJobFor(source, out);
    job.format = 82;
    ASSERT_FALSE(WriteSideScanJobFile(job, jobs).isEmpty());
    ASSERT_EQ(worker->Start(2000), 1);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return posted->Messages().size() >= 2; }, 10000));
    EXPECT_EQ(worker->CurrentJob(), source);

    bvtest::CLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    CThreadSideScan* left = EndSideScanWorker(std::move(worker), 300);
    // A generous bound on the end: one wait of 0.3 s, not the stop's and another after it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(log.Entries(), QStringList{QStringLiteral("1 General [SideScan] The side-scan import is still running 0.3 s "
                                                        "after the program's end began; it is left to end on its own: "
                                                        "the import of [%1] is not done, and it adds no layer.")
                                             .arg(source)});
    EXPECT_EQ(posted->Messages(), (std::vector<QString>{QStringLiteral("Starting import of file"),
                                                        QStringLiteral("Starting import of file")}));
    posted.reset();   // the main window is gone

    // The source answers (empty): the job fails at once and the worker ends, posting nothing.
    const int feed = ::open(QFile::encodeName(source).constData(), O_WRONLY);
    ASSERT_GE(feed, 0);
    ::close(feed);
    EXPECT_TRUE(left->WaitForEnd(10000));
    EXPECT_EQ(left->CurrentJob(), QString());
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{QStringLiteral("stuck.src")});
    CSideScanFile::RegisterReader(82, {});
}

// Two programs share the job folder. A job belongs to the program that wrote it: the start of
// another program leaves it, and the other program's polls neither run nor drop it (its file
// byte-identical) while they run their own. Once its writer has ended, the job is dropped and
// told, never run by the program that is left.
TEST(SideScanJobs, AJobBelongsToItsProgramUntilThatProgramEnds)
{
    CSideScanFile::RegisterReader(81, &SyntheticReader);
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("ssshared"));
    const QString outA = bvtest::NewTempFolder(QStringLiteral("sssharedA"));
    const QString outB = bvtest::NewTempFolder(QStringLiteral("sssharedB"));
    const QString sourceA = outA + QStringLiteral("/lineA.src"), sourceB = outB + QStringLiteral("/lineB.src");
    for (const QString& s : {sourceA, sourceB}) {
        QFile touch(s);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }

    // Program A queued a job of its project; program B starts.
    COtherProgram programA(SideScanJobFor(sourceA, outA), jobs);
    const QString jobA = programA.JobPath();
    ASSERT_FALSE(jobA.isEmpty());
    const QByteArray jobABytes = FileBytes(jobA);
    ASSERT_TRUE(jobABytes.startsWith("[SideScan]\nFileName=" + QFile::encodeName(sourceA) + '\n'));

    std::optional<bvtest::CLogCapture> log(std::in_place);
    CPosted posted;
    CThreadSideScan workerB(jobs);
    workerB.post = posted.Poster();
    workerB.acceptFolder = [outB](const QString& folder) { return folder == outB; };
    const QString jobB = WriteSideScanJobFile(SideScanJobFor(sourceB, outB), jobs);
    ASSERT_FALSE(jobB.isEmpty());
    workerB.RunPendingJobs();
    workerB.RunPendingJobs();

    // B ran its own job only; A's job is where A left it, as A wrote it; nothing was said of it.
    EXPECT_EQ(posted.layers, std::vector<QString>{outB + QStringLiteral("/lineB.mtx")});
    EXPECT_FALSE(QFile::exists(jobB));
    EXPECT_EQ(FileBytes(jobA), jobABytes);
    EXPECT_EQ(QDir(jobs).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QFileInfo(jobA).fileName()});
    EXPECT_EQ(QDir(outA).entryList(QDir::Files), QStringList{QStringLiteral("lineA.src")});
    EXPECT_EQ(JobLines(*log), QStringList{});

    // A ends before its worker reached the job: B drops it and says so; it is never run.
    programA.End();
    workerB.RunPendingJobs();
    EXPECT_EQ(posted.layers, std::vector<QString>{outB + QStringLiteral("/lineB.mtx")});
    EXPECT_EQ(QDir(jobs).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    EXPECT_EQ(QDir(outA).entryList(QDir::Files), QStringList{QStringLiteral("lineA.src")});
    EXPECT_EQ(JobLines(*log), QStringList{QStringLiteral("2 General [SideScan] The side-scan job for [%1] was left by a program "
                                                         "that has ended; it is dropped, not run.")
                                              .arg(sourceA)});
    CSideScanFile::RegisterReader(81, {});
}

// A job file replaced by a link is never followed: the reader refuses it, and the worker removes
// the link unread and says so, leaving the file it pointed at as it was.
TEST(SideScanJobs, AJobFileThatIsALinkIsNotFollowed)
{
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("sslink"));
    const QString out = bvtest::NewTempFolder(QStringLiteral("sslinkout"));
    const QString target = out + QStringLiteral("/elsewhere.ini");
    const QByteArray text = "[SideScan]\nFileName=/x/y.xtf\nFolder=" + QFile::encodeName(out) + "\nFormat=81\n";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    const QString link = jobs + QStringLiteral("/SSIlinked");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    SSideScanJob job;
    EXPECT_FALSE(ReadSideScanJobFile(link, job));

    bvtest::CLogCapture log;
    CPosted posted;
    CThreadSideScan worker(jobs);
    worker.post = posted.Poster();
    worker.RunPendingJobs();
    EXPECT_EQ(log.Entries(), QStringList{QStringLiteral("2 General [SideScan] The job file [%1] is not a regular file; it is "
                                                        "removed unread.")
                                             .arg(link)});
    EXPECT_EQ(QDir(jobs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_EQ(FileBytes(target), text);
    EXPECT_TRUE(posted.Messages().empty());
}
