#include "acquisition/RawDataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataRescue.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

CRawDataFiles::CRawDataFiles() = default;

CRawDataFiles::~CRawDataFiles()
{
    for (CRawDataFile* f : m_files)
        delete f;
}

QString CRawDataFiles::CurrentTimeZone()
{
    // The bias counts minutes from local standard time to UTC (west positive).
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    long offset = local.tm_gmtoff;   // seconds east of UTC, with summer time
    if (local.tm_isdst > 0)
        offset -= 3600;
    const int bias = static_cast<int>(-offset / 60);
    return QStringLiteral("%1 \"%2\"").arg(bias).arg(QString::fromLocal8Bit(tzname[0]));
}

CRawDataFile* CRawDataFiles::NewFile()
{
    return NewFile(GetProjectFolder());
}

CRawDataFile* CRawDataFiles::NewFile(const QString& projectFolder)
{
    QString folder = projectFolder;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty()) {
        // Without a project there is no RawData folder to record into.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] No project folder: no raw data file can be created");
        return nullptr;
    }
    std::unique_ptr<CRawDataFile> file = ClaimNewFile(folder, [this](const QString& name, const QString& candidate) {
        return std::any_of(m_files.begin(), m_files.end(),
                           [&](const CRawDataFile* f) { return f->name == name || f->path == candidate; });
    });
    if (file) {
        m_files.push_back(file.get());
        return file.release();
    }
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] No free raw data file name in [%s/RawData]",
              qUtf8Printable(folder));
    return nullptr;
}

QString CRawDataFiles::FreeFilePath(const QString& projectFolder,
                                   const std::function<bool(const QString& name, const QString& path)>& taken)
{
    QString folder = projectFolder;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty())
        return QString();
    // A recording that could not be written into RawData lies in Backups or a Rescued folder
    // until it is brought back: its name stays taken, or the backup copy or the rescue of a new
    // recording of that name would replace it. Each folder is listed once.
    QSet<QString> onDisk;
    for (const QString& other : QStringList{folder + QStringLiteral("/RawData")} + CRawDataRescue::FoldersOf(folder))
        for (const QString& entry :
             QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // What a writer left that did not end (settled when the project opens, or left when
            // that failed) keeps the name it was written for.
            QString target;
            onDisk.insert(IsWholeFileLeftover(other + QLatin1Char('/') + entry, &target) ? QFileInfo(target).fileName() : entry);
        }
    for (long n = 1; n <= 10000; ++n) {
        const QString name = QString::asprintf("RAW%05ld", n);
        const QString path = folder + QStringLiteral("/RawData/") + name;
        // A file left on disk (one that could not be loaded, or a BIN file whose RAW file was
        // never saved) is never overwritten or appended to by a new file.
        if ((taken && taken(name, path)) || onDisk.contains(name) || onDisk.contains(QString::asprintf("BIN%05ld", n)))
            continue;
        return path;
    }
    return QString();
}

namespace {

// The paths of new files that are not on disk yet, held by the files that took them.
struct CClaimedPaths {
    std::mutex lock;
    QSet<QString> paths;
};

CClaimedPaths& ClaimedPaths()
{
    static auto* claimed = new CClaimedPaths;
    return *claimed;
}

} // namespace

std::unique_ptr<CRawDataFile> CRawDataFiles::ClaimNewFile(const QString& projectFolder,
                                                          const std::function<bool(const QString& name, const QString& path)>& taken)
{
    CClaimedPaths& claimed = ClaimedPaths();
    std::lock_guard<std::mutex> guard(claimed.lock);
    const QString path = FreeFilePath(projectFolder, [&](const QString& name, const QString& candidate) {
        return (taken && taken(name, candidate)) || claimed.paths.contains(QDir::cleanPath(candidate));
    });
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<CRawDataFile>();
    file->timeZone = CurrentTimeZone();
    file->name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    file->path = path;
    file->m_claimedPath = QDir::cleanPath(path);
    claimed.paths.insert(file->m_claimedPath);
    return file;
}

void CRawDataFiles::ReleaseFilePath(const QString& path)
{
    CClaimedPaths& claimed = ClaimedPaths();
    std::lock_guard<std::mutex> guard(claimed.lock);
    claimed.paths.remove(QDir::cleanPath(path));
}

void CRawDataFiles::LoadFolder(const QString& folder, bool read)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("RAW*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // What a writer left is no recording (what one that did not end left is settled before the
        // folder is read: CRawDataLeftovers).
        if (IsWholeFileLeftover(entry.absoluteFilePath()))
            continue;
        auto* file = new CRawDataFile;
        file->path = AppendBackslash(folder) + entry.fileName();
        file->name = entry.fileName();
        if (read && file->Load() != 0) {
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Survey] Raw data file [%s] could not be read: skipped",
                      qUtf8Printable(file->path));
            delete file;
            continue;
        }
        // A recording is named by its file: one renamed on disk (or copied under another name)
        // whose header still names the old one takes the file's name, and the next save writes it.
        if (file->name != entry.fileName()) {
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                      "[Survey] Raw data file [%s] names itself [%s] inside: it takes the name of its file.",
                      qUtf8Printable(file->path), qUtf8Printable(file->name));
            file->name = entry.fileName();
            file->SetModified(true);
        }
        m_files.push_back(file);
    }
}

void CRawDataFiles::Add(CRawDataFile* file)
{
    if (file)
        m_files.push_back(file);
}

void CRawDataFiles::Replace(CRawDataFile* old, CRawDataFile* file)
{
    if (!file)
        return;
    const auto it = std::find(m_files.begin(), m_files.end(), old);
    if (it == m_files.end()) {
        m_files.push_back(file);
        return;
    }
    *it = file;
    delete old;
}

CRawDataFile* CRawDataFiles::FindByName(const QString& name) const
{
    for (CRawDataFile* f : m_files)
        if (f->name == name)
            return f;
    return nullptr;
}

CRawDataFile* CRawDataFiles::GetLast() const
{
    return m_files.empty() ? nullptr : m_files.back();
}

bool CRawDataFiles::Contains(const CRawDataFile* file) const
{
    if (!file)
        return false;
    // The collection's own object is the usual case (the recorder asks for every record); names
    // and paths are compared only when it is not there.
    if (std::find(m_files.begin(), m_files.end(), file) != m_files.end())
        return true;
    return std::any_of(m_files.begin(), m_files.end(), [file](const CRawDataFile* f) {
        return f->name == file->name || f->path == file->path;
    });
}

bool CRawDataFiles::DeleteFile(CRawDataFile* file, QString* why)
{
    if (why)
        why->clear();
    if (!file)
        return true;
    QString failure;
    const bool gone = file->DeleteFiles(&failure);
    if (failure.isEmpty()) {
        Remove(file);
        return true;
    }
    const QString text = gone ? QStringLiteral("The raw data file %1.").arg(failure)
                              : QStringLiteral("The raw data file %1. It stays in the project as it was, with its BIN "
                                               "file and edited copy.").arg(failure);
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Survey] ") + text);
    if (gone)
        Remove(file);
    if (why)
        *why = text;
    return false;
}

void CRawDataFiles::Remove(CRawDataFile* file)
{
    const auto it = std::find(m_files.begin(), m_files.end(), file);
    if (it != m_files.end())
        m_files.erase(it);
    delete file;
}

void CRawDataFiles::RemoveAll(bool deleteFromDisk, QStringList* failures)
{
    if (deleteFromDisk) {
        const std::vector<CRawDataFile*> files = m_files;
        for (CRawDataFile* f : files) {
            QString why;
            if (!DeleteFile(f, &why) && failures)
                *failures << why;
        }
        return;
    }
    for (CRawDataFile* f : m_files)
        delete f;
    m_files.clear();
}

int CRawDataFiles::SaveModified()
{
    int result = 0;
    for (CRawDataFile* f : m_files) {
        // A recording before its first record has nothing to write yet, and no file on disk that
        // would stay behind: it is not a failed save.
        if (f->GetRecordCount() == 0 && !QFileInfo::exists(f->path))
            continue;
        if (f->modified && f->Save() != 0)
            result = -1;
    }
    return result;
}

void CRawDataFiles::SetSelected(const CRawDataFile* file)
{
    for (CRawDataFile* f : m_files)
        f->selected = f == file ? 1 : 0;
}

void CRawDataFiles::GetExtent(double& minEasting, double& minNorthing, double& maxEasting, double& maxNorthing)
{
    if (!visible)
        return;
    for (CRawDataFile* f : m_files) {
        if (!f->visible || f->GetRecordCount() == 0)
            continue;
        for (CRawData* r = f->GetFirstRecord(); r; r = f->GetNextRecord()) {
            if (r->type != RAWDATA_POSITION || !(r->flags & 0x2))
                continue;
            const auto* p = static_cast<const CRawDataPosition*>(r);
            if (p->easting == 0.0 || p->northing == 0.0)
                continue;
            minEasting = std::min(minEasting, p->easting);
            maxEasting = std::max(maxEasting, p->easting);
            minNorthing = std::min(minNorthing, p->northing);
            maxNorthing = std::max(maxNorthing, p->northing);
        }
    }
}
