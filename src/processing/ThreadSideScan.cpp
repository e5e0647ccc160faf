#include "processing/ThreadSideScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "canvas/ShapePolygon.h"
#include "echogram/SideScanFile.h"
#include "foundation/ImportProgressRecord.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "project/MapLayerList.h"
#include "processing/SideScanMosaic.h"
#include "foundation/WholeFile.h"

namespace {

constexpr unsigned kStatusCode = 1048;
constexpr unsigned kAddLayerCode = 1064;
// The largest job file read; a job is a few hundred bytes.
constexpr qint64 kMaxJobBytes = 64 * 1024;

void LogJobs(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

QString JobNumber(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

void FreeStatus(std::intptr_t payload)
{
    std::free(reinterpret_cast<void*>(payload));
}

void FreeAddLayer(std::intptr_t payload)
{
    delete reinterpret_cast<SAddLayerRequest*>(payload);
}

// A job belongs to the program that wrote it: the writer holds the kernel's lock (flock) of the
// job file from before the file appears under its name until its own worker takes the job. Any
// other program meets the lock and leaves the job alone; a free lock means the writer has ended.
// This program's own jobs, by the file's identity (device, inode: the same through any path).
using FileId = std::pair<dev_t, ino_t>;

struct COwnJobs {
    std::mutex lock;
    std::map<FileId, int> held;   // the descriptor that holds each job's lock
};

COwnJobs& OwnJobs()
{
    static auto* jobs = new COwnJobs;
    return *jobs;
}

void HoldOwnJob(const struct stat& st, int fd)
{
    COwnJobs& jobs = OwnJobs();
    std::lock_guard<std::mutex> guard(jobs.lock);
    jobs.held[{st.st_dev, st.st_ino}] = fd;
}

bool IsOwnJob(const struct stat& st)
{
    COwnJobs& jobs = OwnJobs();
    std::lock_guard<std::mutex> guard(jobs.lock);
    return jobs.held.count({st.st_dev, st.st_ino}) != 0;
}

// Takes the job out of this program's hands: the descriptor that holds its lock, or -1 when the
// job is not (or no longer) this program's.
int TakeOwnJob(const struct stat& st)
{
    COwnJobs& jobs = OwnJobs();
    std::lock_guard<std::mutex> guard(jobs.lock);
    const auto it = jobs.held.find({st.st_dev, st.st_ino});
    if (it == jobs.held.end())
        return -1;
    const int fd = it->second;
    jobs.held.erase(it);
    return fd;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The text of an open job file, read from its start; false when it is longer than a job can be.
bool ReadJobText(int fd, QByteArray& text)
{
    text.clear();
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, n);
        at += n;
        if (text.size() > kMaxJobBytes)
            return false;
    }
}

bool ParseSideScanJob(const QByteArray& bytes, SSideScanJob& job);

} // namespace

QString WriteSideScanJobFile(const SSideScanJob& job, const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    QString text = QStringLiteral("[SideScan]\n");
    auto add = [&text](const char* key, const QString& value) {
        text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    // Line breaks would end a value early and start a key of their own.
    auto oneLine = [](QString value) { return value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')); };
    add("FileName", oneLine(job.fileName));
    add("Folder", oneLine(job.folder));
    add("Format", QString::number(job.format));
    add("Velocity", JobNumber(job.velocity, 2));
    add("FilterType", QString::number(job.filterType));
    add("FilterKernel", QString::number(job.filterKernel));
    add("SampleLimit", QString::number(job.sampleLimit));
    add("UnitsH", QString::number(job.unitsH));
    add("UnitsV", QString::number(job.unitsV));
    add("GainTVG", JobNumber(job.gainTVG, 1));
    add("GainATT", JobNumber(job.gainATT, 3));
    add("MatrixCellSize", JobNumber(job.matrixCellSize, 3));
    add("Clipping", oneLine(job.clipping));
    add("Projection", QString::number(job.projection));
    const QByteArray bytes = text.toUtf8();

    // Written under a hidden unique name, then renamed to the same name without the dot: the
    // worker never sees a job file half written.
    // The lock is taken on the new file before anything is written, and kept (by this program
    // alone: the descriptor is not handed to programs it starts) until this program's worker
    // takes the job.
    QByteArray pattern;
    int fd = -1;
    struct stat st {};
    bool ok = false;
    // Another program's look at the folder may find the new file in the instant before its lock
    // and drop it as left behind: a file no longer under its name is given up for another.
    for (int attempt = 0; attempt < 8 && !ok; ++attempt) {
        pattern = QFile::encodeName(AppendBackslash(folder) + QStringLiteral(".SSIXXXXXX"));
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return QString();
        ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0;
        if (!ok)
            ::close(fd);
    }
    if (!ok)
        return QString();
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    const QString hidden = QFile::decodeName(pattern);
    const QString final = AppendBackslash(folder) + QFileInfo(hidden).fileName().mid(1);
    if (ok)
        HoldOwnJob(st, fd);
    if (!ok || std::rename(pattern.constData(), QFile::encodeName(final).constData()) != 0) {
        QFile::remove(hidden);
        if (ok)
            TakeOwnJob(st);
        ::close(fd);
        return QString();
    }
    return final;
}

bool ReadSideScanJobFile(const QString& path, SSideScanJob& job)
{
    // The folder of jobs is one others may write into: a link there is never followed, and a
    // pipe or device named like a job is never waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    QByteArray text;
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadJobText(fd, text);
    ::close(fd);
    return read && ParseSideScanJob(text, job);
}

namespace {

bool ParseSideScanJob(const QByteArray& bytes, SSideScanJob& job)
{
    const QString text = QString::fromUtf8(bytes);
    bool inSection = false;
    bool haveFile = false, haveFolder = false, haveFormat = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("SideScan"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = true;
        // A number that is no number keeps the job's default rather than becoming 0.
        const auto readInt = [&value](int& out) {
            bool read = false;
            const int v = value.toInt(&read);
            if (read)
                out = v;
        };
        const auto readDouble = [&value](double& out) {
            bool read = false;
            const double v = value.toDouble(&read);
            if (read && std::isfinite(v))
                out = v;
        };
        if (key == QLatin1String("filename")) {
            job.fileName = value;
            haveFile = !value.isEmpty();
        } else if (key == QLatin1String("folder")) {
            job.folder = value;
            haveFolder = !value.isEmpty();
        } else if (key == QLatin1String("format")) {
            job.format = value.toInt(&ok);
            haveFormat = ok;
        } else if (key == QLatin1String("velocity")) {
            job.velocity = value.toDouble(&ok);
            if (!ok)
                job.velocity = 1500.0;
        } else if (key == QLatin1String("filtertype")) {
            readInt(job.filterType);
        } else if (key == QLatin1String("filterkernel")) {
            readInt(job.filterKernel);
        } else if (key == QLatin1String("samplelimit")) {
            readInt(job.sampleLimit);
        } else if (key == QLatin1String("unitsh")) {
            readInt(job.unitsH);
        } else if (key == QLatin1String("unitsv")) {
            readInt(job.unitsV);
        } else if (key == QLatin1String("gaintvg")) {
            readDouble(job.gainTVG);
        } else if (key == QLatin1String("gainatt")) {
            readDouble(job.gainATT);
        } else if (key == QLatin1String("matrixcellsize")) {
            readDouble(job.matrixCellSize);
        } else if (key == QLatin1String("clipping")) {
            job.clipping = value;
        } else if (key == QLatin1String("projection")) {
            readInt(job.projection);
        }
    }
    return haveFile && haveFolder && haveFormat;
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

enum class Claim {
    Run,      // this program's job: read, and taken out of the folder
    Others,   // a job of a program that runs (or one being written): left as it is
    Gone,     // nothing to run: removed (each removal told), or taken meanwhile
};

// What the job file at path is to this program. Only a job whose writer has ended (its lock is
// free) is dropped by another program; a file that is no job of this user is removed unread.
// take: this program's own jobs are taken (otherwise they are left as they are).
Claim ClaimJob(const QString& path, bool take, SSideScanJob& job)
{
    const QByteArray name = QFile::encodeName(path);
    const bool hidden = QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return Claim::Gone;
    // Only the user's own files are jobs: another account's file must not choose what is read
    // and where files are written.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        LogJobs(LOG_WARNING, QStringLiteral("[SideScan] The job file [%1] %2; it is removed unread.")
                                 .arg(path, S_ISREG(st.st_mode) ? QStringLiteral("does not belong to this user")
                                                                : QStringLiteral("is not a regular file")));
        ::unlink(name.constData());
        return Claim::Gone;
    }
    if (IsOwnJob(st)) {
        if (!take || hidden)
            return Claim::Others;
        const int fd = TakeOwnJob(st);
        if (fd < 0)
            return Claim::Gone;
        QByteArray text;
        const bool read = ReadJobText(fd, text) && ParseSideScanJob(text, job);
        struct stat now {};
        if (::lstat(name.constData(), &now) == 0 && SameFile(now, st))
            ::unlink(name.constData());
        ::close(fd);
        if (!read) {
            LogJobs(LOG_ERROR, QStringLiteral("[SideScan] The side-scan job file [%1] cannot be read; it is removed, not run.").arg(path));
            return Claim::Gone;
        }
        return Claim::Run;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Claim::Gone;
    struct stat opened {};
    // Replaced between the look and the open: the next look sees what is there now.
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, st) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Claim::Others;
    }
    // The lock is free: its writer has ended, unless the writer took the job in the meantime.
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || !SameFile(now, opened)) {
        ::close(fd);
        return Claim::Gone;
    }
    if (!hidden) {
        QByteArray text;
        SSideScanJob left;
        if (ReadJobText(fd, text) && ParseSideScanJob(text, left))
            LogJobs(LOG_WARNING, QStringLiteral("[SideScan] The side-scan job for [%1] was left by a program that has "
                                                "ended; it is dropped, not run.").arg(left.fileName));
        else
            LogJobs(LOG_WARNING, QStringLiteral("[SideScan] The side-scan job file [%1] was left by a program that has "
                                                "ended and cannot be read; it is removed.").arg(path));
    }
    // Removed while locked: nobody takes a lock on a file that is already gone.
    ::unlink(name.constData());
    ::close(fd);
    return Claim::Gone;
}

} // namespace

CThreadSideScan::CThreadSideScan(const QString& jobFolder)
    : CProcessThread(QStringLiteral("CThreadSideScan"), 250), m_jobFolder(jobFolder.isEmpty() ? GetTempFolder() : jobFolder)
{
    // Jobs whose program has ended (a job file written only in part included) are not run; each
    // is named in the log. Jobs of a program that runs stay its own.
    const QDir dir(m_jobFolder);
    for (const QString& name : dir.entryList({QStringLiteral("SSI*"), QStringLiteral(".SSI*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (IsWholeFileTemporary(name))
            continue;   // a job file being written, or one whose writer did not end: no job
        SSideScanJob job;
        ClaimJob(dir.filePath(name), false, job);
    }
}

CThreadSideScan::~CThreadSideScan()
{
    m_cancel.store(true);
    if (GetState() != StateIdle)
        Stop(60000);
    // The members go next: a job still running ends first (it sees the cancel flag). The program's
    // end never comes here with a job that does not end: EndSideScanWorker leaves that worker.
    WaitForEnd(-1);
}

template <typename Work>
bool CThreadSideScan::WithHost(Work&& work)
{
    std::lock_guard<std::mutex> guard(m_hostLock);
    if (!m_hostOpen)
        return false;
    work();
    return true;
}

void CThreadSideScan::CloseHost()
{
    std::lock_guard<std::mutex> guard(m_hostLock);
    m_hostOpen = false;
}

QString CThreadSideScan::CurrentJob() const
{
    std::lock_guard<std::mutex> guard(m_jobLock);
    return m_currentJob;
}

void CThreadSideScan::SetCurrentJob(const QString& source)
{
    std::lock_guard<std::mutex> guard(m_jobLock);
    m_currentJob = source;
}

namespace {
// Workers left to end on their own when the program ends: never freed under their job.
std::vector<std::unique_ptr<CThreadSideScan>>& WorkersLeftToEnd()
{
    static auto* left = new std::vector<std::unique_ptr<CThreadSideScan>>;
    return *left;
}
} // namespace

CThreadSideScan* EndSideScanWorker(std::unique_ptr<CThreadSideScan> worker, long boundMs)
{
    if (!worker)
        return nullptr;
    // One wait for the whole end, the stop's own included.
    const auto start = std::chrono::steady_clock::now();
    const long bound = std::max(0L, boundMs);
    worker->Cancel();
    if (worker->GetState() != CProcessThread::StateIdle)
        worker->Stop(static_cast<DWORD>(std::max(1L, bound)));
    const long spent =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    if (worker->WaitForEnd(std::max(0L, bound - spent))) {
        worker.reset();
        return nullptr;
    }
    worker->CloseHost();
    const QString job = worker->CurrentJob();
    LogJobs(LOG_ERROR, QStringLiteral("[SideScan] The side-scan import is still running %1 s after the program's end "
                                      "began; it is left to end on its own: the import of [%2] is not done, and it "
                                      "adds no layer.")
                           .arg(QString::number(static_cast<double>(bound) / 1000.0, 'f', 1),
                                job.isEmpty() ? QStringLiteral("no file") : job));
    CThreadSideScan* left = worker.get();
    WorkersLeftToEnd().push_back(std::move(worker));
    return left;
}

void CThreadSideScan::SetSideScanSettings(const CSideScanSettings& settings)
{
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_settings = settings;
}

void CThreadSideScan::OnInterval(int)
{
    RunPendingJobs();
}

void CThreadSideScan::RunPendingJobs()
{
    const QDir dir(m_jobFolder);
    // Oldest first: jobs run in the order they were written.
    const QFileInfoList jobs =
        dir.entryInfoList({QStringLiteral("SSI*")}, QDir::Files | QDir::System, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : jobs) {
        if (m_cancel.load())
            return;
        if (IsWholeFileTemporary(info.fileName()))
            continue;
        SSideScanJob job;
        if (ClaimJob(info.filePath(), true, job) != Claim::Run)
            continue;
        if (acceptFolder && !acceptFolder(job.folder)) {
            LogJobs(LOG_ERROR, QStringLiteral("[SideScan] The job for [%1] names the output folder [%2], which is not the "
                                              "project's side-scan folder; it is not run.")
                                   .arg(job.fileName, job.folder));
            ReportStatus(job.fileName, QStringLiteral("Failed to import file !"), true, 0);
            continue;
        }
        ReportStatus(job.fileName, QStringLiteral("Starting import of file"), false, 0);
        RunJob(job);
    }
}

bool CThreadSideScan::RunJob(const SSideScanJob& job)
{
    auto fail = [&](const QString& message) {
        ReportStatus(job.fileName, message, true, 0);
        return false;
    };
    CSideScanFile file;
    m_outputFolder = job.folder;
    file.baseName = QFileInfo(job.fileName).completeBaseName();
    file.sourcePath = job.fileName;
    file.SoundVelocity = job.velocity;
    file.MatrixCellSize = job.matrixCellSize;
    file.GainATT = job.gainATT;
    file.GainTVG = job.gainTVG;
    file.SampleLimit = job.sampleLimit;
    file.FilterType = job.filterType;
    file.FilterKernel = job.filterKernel;
    file.UnitsH = job.unitsH;
    file.UnitsV = job.unitsV;
    SetCurrentJob(job.fileName);
    struct CJobEnd {
        CThreadSideScan* worker;
        ~CJobEnd() { worker->SetCurrentJob(QString()); }
    } jobEnd{this};
    // The geodesy configuration belongs to the program: it is lent only while the host is open,
    // never across the read of the source, which may not return before the program ends.
    if (cfg && job.projection != 0) {
        WithHost([&]() {
            CCoordSys system;
            if (cfg->LoadGrid(job.projection, system) == 0)
                file.coordinateSystem = system;
        });
    }
    ReportStatus(job.fileName, QStringLiteral("Starting import of file"), false, 0);
    if (m_cancel.load() || !file.ReadSource(job.fileName, job.format) || m_cancel.load())
        return fail(QStringLiteral("Failed to import file !"));
    if (cfg) {
        WithHost([&]() {
            file.SetCfg(cfg);
            file.ConvertToMap(job.fileName);
            file.SetCfg(nullptr);
        });
    } else {
        file.ConvertToMap(job.fileName);
    }

    ReportStatus(job.fileName, QStringLiteral("Saving Bathovista sidescan file"), false, 0);
    const QString base = AppendBackslash(m_outputFolder) + file.baseName;
    if (!file.Save(EnsureFileExtension(base, QStringLiteral("bvs"))))
        return fail(QStringLiteral("Failed to save Bathovista sidescan file !"));

    ReportStatus(job.fileName, QStringLiteral("Starting mosaicking"), false, 0);
    CSideScanMosaic mosaic;
    mosaic.TakeSettings(file);
    CSideScanSettings settings;
    bool haveSettings = false;
    if (readSettings)
        WithHost([&]() { haveSettings = readSettings(settings); });
    if (!haveSettings) {
        std::lock_guard<std::mutex> guard(m_settingsLock);
        settings = m_settings;
    }
    mosaic.SetSideScanSettings(settings);
    const QString& clipping = job.clipping;
    if (!clipping.isEmpty() && !clipping.contains(QLatin1Char('<')) && !clipping.contains(QLatin1Char('>'))) {
        CShapePolygon polygon;
        bool built = false;
        if (buildClipping)
            WithHost([&]() { built = buildClipping(clipping, polygon); });
        if (!built)
            return fail(QStringLiteral("Failed to read the clipping boundaries !"));
        mosaic.SetClipping(polygon);
    }
    mosaic.SetCancelFlag(&m_cancel);
    mosaic.onProgress = [this, &job](int percent) { ReportStatus(job.fileName, QString(), false, percent); };
    if (!mosaic.Create(file, m_outputFolder))
        return fail(QStringLiteral("Failed to create the mosaic !"));
    ReportStatus(job.fileName, QStringLiteral("Finished mosaicking"), true, 100);

    auto* request = new SAddLayerRequest;
    request->format = 13;
    request->kind = 4;
    request->path = mosaic.matrixPath;
    Post(kAddLayerCode, reinterpret_cast<std::intptr_t>(request), &FreeAddLayer);
    return true;
}

void CThreadSideScan::ReportStatus(const QString& sourcePath, const QString& message, bool finished, int percent)
{
    if (!post)
        return;
    // One row of the import progress window per source file; a pure progress report leaves the
    // row's action as it is.
    ImportProgressRecord* record =
        NewImportProgressRecord(sourcePath, message, finished ? ImportProgressRecord::kCompleted : 0,
                                static_cast<std::uint16_t>(std::clamp(percent, 0, 100)));
    if (!record)
        return;
    Post(kStatusCode, reinterpret_cast<std::intptr_t>(record), &FreeStatus);
}

void CThreadSideScan::Post(unsigned code, std::intptr_t payload, void (*release)(std::intptr_t))
{
    bool posted = false;
    if (post)
        WithHost([&]() { posted = post(code, payload); });
    if (!posted)
        release(payload);
}
