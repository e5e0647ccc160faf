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
#include <sys/stat.h>
#include <unistd.h>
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
    QByteArray pattern = QFile::encodeName(AppendBackslash(folder) + QStringLiteral(".SSIXXXXXX"));
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return QString();
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ::close(fd) == 0 && ok;
    const QString hidden = QFile::decodeName(pattern);
    const QString final = AppendBackslash(folder) + QFileInfo(hidden).fileName().mid(1);
    if (!ok || std::rename(pattern.constData(), QFile::encodeName(final).constData()) != 0) {
        QFile::remove(hidden);
        return QString();
    }
    return final;
}

bool ReadSideScanJobFile(const QString& path, SSideScanJob& job)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJobBytes)
        return false;
    const QString text = QString::fromUtf8(file.readAll());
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

// ---------------------------------------------------------------------------------------------

CThreadSideScan::CThreadSideScan(const QString& jobFolder)
    : CProcessThread(QStringLiteral("CThreadSideScan"), 250), m_jobFolder(jobFolder.isEmpty() ? GetTempFolder() : jobFolder)
{
    // Jobs an earlier run did not reach (it ended first) are not run now; each is named in the log.
    const QDir dir(m_jobFolder);
    for (const QString& name : dir.entryList({QStringLiteral("SSI*"), QStringLiteral(".SSI*")}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        SSideScanJob job;
        struct stat st {};
        const bool own = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
        if (own && !name.startsWith(QLatin1Char('.')) && ReadSideScanJobFile(path, job))
            LogJobs(LOG_WARNING, QStringLiteral("[SideScan] The side-scan job for [%1] was left by an earlier run; it is "
                                                "dropped, not run.").arg(job.fileName));
        QFile::remove(path);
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
        dir.entryInfoList({QStringLiteral("SSI*")}, QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : jobs) {
        if (m_cancel.load())
            return;
        const QString path = info.filePath();
        // Only the user's own files are jobs: another account's file must not choose what is read
        // and where files are written.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
            LogJobs(LOG_WARNING, QStringLiteral("[SideScan] The job file [%1] does not belong to this user; it is removed unread.").arg(path));
            QFile::remove(path);
            continue;
        }
        SSideScanJob job;
        if (!ReadSideScanJobFile(path, job))
            continue;
        QFile::remove(path);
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
