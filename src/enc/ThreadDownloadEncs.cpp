/*
 * Downloads queued chart archives and unpacks them below ENC_ROOT in the map folder, on a thread
 * driven by commands. Command 1 queues a cell; command 2 works through the queue, first fetching
 * the archives, then unpacking those that arrived and listing their cell files. Results are
 * written into the queued cells, which this code does not own, so they must outlive the run. The
 * cancel flag, raised by Stop, ends the download phase early.
 */
#include "enc/ThreadDownloadEncs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <archive.h>
#include <archive_entry.h>

#include "enc/EncExchangeCatalog.h"
#include "enc/EncProductCatalog.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/HttpGet.h"
#include "foundation/WholeFile.h"
#include "foundation/WholeFileSet.h"

namespace {

// Limits for one archive, passed to HttpGet: 268435456 bytes and 600 seconds. The reply is held in
// memory until it is written to disk.
constexpr qsizetype kMaxChartArchiveBytes = 256 * 1024 * 1024;
constexpr long kChartDownloadSeconds = 600;
const QString kEncRootFolder = QStringLiteral("ENC_ROOT");
const QString kExchangeCatalogName = QStringLiteral("CATALOG.031");

// Unsafe refuses the whole archive, while Folder and Outside entries are merely passed over;
// Extract alone leads to a written file.
enum class EChartEntry { Extract, Folder, Outside, Unsafe };

// Where an archive entry may go: below ENC_ROOT, as a relative name without "..".
EChartEntry ClassifyChartEntry(QString& name, unsigned type, bool hardLink)
{
    // Backslashes are turned first, so that the checks below need to know one separator. The
    // caller's name is changed as well and is used afterwards to build the target path.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return EChartEntry::Unsafe;
    // A part must be exactly ".." to be refused; "a..b" is an ordinary name.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return EChartEntry::Unsafe;
    // Tested before the folder, so a link refuses the archive even when it lies outside ENC_ROOT.
    if (type == AE_IFLNK || hardLink)
        return EChartEntry::Unsafe;
    // The slash belongs to the test: "ENC_ROOT2/x" counts as outside. Case matters too, so
    // "enc_root/x" is outside as well.
    if (!name.startsWith(kEncRootFolder + QLatin1Char('/')))
        return EChartEntry::Outside;
    if (type == AE_IFDIR)
        return EChartEntry::Folder;
    return type == AE_IFREG ? EChartEntry::Extract : EChartEntry::Unsafe;
}

QString ZipEntryName(archive_entry* entry)
{
    // The raw name, read in the local encoding, is used when there is no UTF-8 form. With neither,
    // the name is empty, which ClassifyChartEntry refuses.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    if (utf8)
        return QString::fromUtf8(utf8);
    const char* raw = archive_entry_pathname(entry);
    return raw ? QString::fromLocal8Bit(raw) : QString();
}

bool IsInsideEncRoot(const QString& canonicalPath, const QString& canonicalFolder)
{
    // Both paths must be canonical, since this is a plain text comparison. The added slash keeps a
    // neighbour such as "ENC_ROOT2" out, and an empty folder, as Qt returns for a path that does
    // not exist, contains nothing.
    return !canonicalFolder.isEmpty() &&
           (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/')));
}

// Makes the folders of 'relative' (a folder path below 'folder' beginning with ENC_ROOT) one level
// at a time, each made only inside a folder that resolves inside ENC_ROOT; the ones made are
// added to 'created'. False, with the reason in 'why', when a folder cannot be made or leads
// outside ENC_ROOT.
bool MakeChartFolders(const QString& folder, const QString& relative, const QString& canonicalRoot, QStringList& created,
                      QString& why)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The parts are appended directly, so 'folder' has to end with a slash.
    QString path = folder;
    QString made;
    for (const QString& part : parts) {
        path += part;
        made += part + QLatin1Char('/');
        if (!QFileInfo::exists(path)) {
            if (!QDir().mkdir(path)) {
                why = FormatText("the folder [%s] cannot be created", qUtf8Printable(made));
                return false;
            }
            created << made;
        }
        const QFileInfo info(path);
        if (!info.isDir()) {
            why = FormatText("[%s] is a file, not a folder", qUtf8Printable(made.chopped(1)));
            return false;
        }
        // Checked at every level before going deeper; a check of the last folder alone would come
        // after folders had already been made behind a link.
        if (!IsInsideEncRoot(info.canonicalFilePath(), canonicalRoot)) {
            why = FormatText("the folder [%s] leads outside ENC_ROOT", qUtf8Printable(made));
            return false;
        }
        path += QLatin1Char('/');
    }
    return true;
}

// The archive opened for reading; null with the reason in 'error' when it does not open.
archive* OpenChartZip(const QString& path, QString& error)
{
    // On success the caller owns the reader and must free it. On failure it is freed here, after
    // its error text has been copied, because that text belongs to the reader.
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 16384) == ARCHIVE_OK)
        return reader;
    const char* text = archive_error_string(reader);
    error = text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
    archive_read_free(reader);
    return nullptr;
}

} // namespace

CThreadDownloadEncs::CThreadDownloadEncs() : CProcessThread(QStringLiteral("CThreadDownloadEncs"), 5000) {}

CThreadDownloadEncs::~CThreadDownloadEncs()
{
    Stop(5000);
    // The members go next: a download still under way ends first (it sees the cancel flag).
    WaitForEnd(-1);
}

int CThreadDownloadEncs::Start(DWORD waitMs)
{
    // Lowered again so that the thread can download after an earlier Stop.
    m_cancel = false;
    return CProcessThread::Start(waitMs);
}

int CThreadDownloadEncs::Stop(DWORD waitMs)
{
    // Raised before the base class waits, so that a transfer under way can end within that wait.
    m_cancel = true;
    return CProcessThread::Stop(waitMs);
}

bool CThreadDownloadEncs::IsSafeCellName(const QString& name)
{
    // Allows 1 to 64 ASCII letters, digits, '_' and '-'. Without dots, slashes or colons the name
    // stays a single path component when file and folder names are built from it.
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

void CThreadDownloadEncs::OnCommand1(LPARAM argument)
{
    // The cell is queued by pointer and stays the property of the sender.
    AddChart(reinterpret_cast<CEncCatalogCell*>(argument));
}

void CThreadDownloadEncs::OnCommand2(LPARAM argument)
{
    // The string must come from new: DownloadCharts takes it over and deletes it.
    DownloadCharts(reinterpret_cast<QString*>(argument));
}

void CThreadDownloadEncs::OnCommandDiscarded(int n, LPARAM argument)
{
    // A discarded command 2 has not reached DownloadCharts, so its string is deleted here. The
    // argument of command 1 is not owned and is left alone.
    if (n == 2)
        delete reinterpret_cast<QString*>(argument);
}

void CThreadDownloadEncs::Post(int level, const QString& text)
{
    // The text goes through "%s", so a percent sign in an address or file name is not read as a
    // format.
    PostStatus(0x10, "[ENC Downloader] %s", qUtf8Printable(text));
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Downloads"), text);
}

int CThreadDownloadEncs::AddChart(CEncCatalogCell* cell)
{
    if (!cell)
        return -1;
    m_queue.push_back(cell);
    return 0;
}

int CThreadDownloadEncs::DownloadCharts(QString* folder)
{
    // Copied before the string is deleted. A null or empty folder is not refused here; each
    // download then fails with "no map folder".
    m_folder = folder ? *folder : QString();
    delete folder;
    if (!m_folder.isEmpty())
        AppendBackslash(m_folder);

    std::vector<CEncCatalogCell*> unpacked;
    if (m_queue.empty()) {
        Post(LOG_ERROR, QStringLiteral("No charts have been selected, aborting download process."));
    } else {
        const long count = static_cast<long>(m_queue.size());
        Post(LOG_INFO, FormatText("Starting download process, downloading %ld charts.", count));
        std::vector<CEncCatalogCell*> stored;
        // The flag is looked at between charts, and HttpGet gets it as well for the transfer
        // itself. Charts not reached after a cancel are missing from 'stored' and so count as
        // failed below.
        for (std::size_t i = 0; i < m_queue.size() && !m_cancel; ++i) {
            if (DownloadChart(m_queue[i]))
                stored.push_back(m_queue[i]);
            // Counts charts tried, whether or not they succeeded: three charts give 33, 66 and
            // 100.
            AppServices().PostProgressPercent(static_cast<int>((i + 1) * 100 / m_queue.size()));
        }
        const long failed = count - static_cast<long>(stored.size());
        if (failed == 0)
            Post(LOG_SUCCESS, QStringLiteral("All charts were downloaded successfully."));
        else
            Post(LOG_ERROR, FormatText("%ld of %ld charts could not be downloaded.", failed, count));
        if (!stored.empty()) {
            Post(LOG_INFO, QStringLiteral("Decompressing files..."));
            long broken = 0, partial = 0;
            for (CEncCatalogCell* cell : stored) {
                // Kept apart because zipPath is cleared for a chart that fails, while the archive
                // is deleted in either case.
                const QString zip = cell->zipPath;
                long notWritten = 0;
                if (!UnzipChart(cell, &notWritten)) {
                    ++broken;
                    // An empty path marks the chart as not unpacked. After success the path stays
                    // set, although the archive itself is gone.
                    cell->zipPath.clear();
                } else if (notWritten > 0) {
                    ++partial;
                }
                QFile::remove(zip);
            }
            if (broken == 0 && partial == 0)
                Post(LOG_SUCCESS, QStringLiteral("Decompressing done."));
            else if (partial == 0)
                Post(LOG_ERROR, FormatText("Decompressing done, %ld charts could not be unpacked.", broken));
            else
                Post(LOG_ERROR, FormatText("Decompressing done, %ld charts could not be unpacked, %ld unpacked in part.", broken,
                                           partial));
        }
    }
    // Queue, folder and flag are settled before the end is posted, so whoever reacts to that
    // message finds the run finished. This is also reached with an empty queue or after a cancel.
    m_queue.clear();
    m_folder.clear();
    m_runFinished = true;
    AppServices().PostProgressEnd();
    return 0;
}

bool CThreadDownloadEncs::DownloadChart(CEncCatalogCell* cell)
{
    if (!cell)
        return false;
    Post(LOG_INFO, FormatText("Starting download: [%s]...", qUtf8Printable(cell->location)));
    // The name becomes a file and folder name in the map folder.
    if (!IsSafeCellName(cell->name)) {
        Post(LOG_ERROR, FormatText("Refused chart name: [%s].", qUtf8Printable(cell->name)));
        return false;
    }
    const CHttpReply reply = HttpGet(cell->location, m_proxy, &m_cancel, kChartDownloadSeconds, kMaxChartArchiveBytes);
    QString error;
    // Two kinds of failure: the transfer itself broke off, or the server answered with a status
    // outside 200 to 299, whose body must not be stored as an archive.
    if (!reply.transferred)
        error = reply.error;
    else if (reply.status < 200 || reply.status > 299)
        error = FormatText("HTTP %ld %s", reply.status, qUtf8Printable(reply.statusText)).trimmed();
    if (!error.isEmpty()) {
        Post(LOG_ERROR, FormatText("Failed to start download: [%s](%s)...", qUtf8Printable(cell->location),
                                   qUtf8Printable(error.left(1024))));
        return false;
    }
    const QString path = m_folder + cell->name + QStringLiteral(".zip");
    // Preset for the case of an empty folder, where WriteWholeFile is not called and gives no
    // reason of its own.
    QString why = QStringLiteral("no map folder");
    if (m_folder.isEmpty() || !WriteWholeFile(path, reply.body, &why)) {
        Post(LOG_ERROR, FormatText("Failed to create output file: [%s] (%s).", qUtf8Printable(path), qUtf8Printable(why)));
        return false;
    }
    // Set once the archive is written, as UnzipChart derives its folder from this path.
    cell->zipPath = path;
    Post(LOG_SUCCESS, QStringLiteral("Download completed."));
    return true;
}

bool CThreadDownloadEncs::UnzipChart(CEncCatalogCell* cell, long* notWritten)
{
    long skipped = 0;
    if (notWritten)
        *notWritten = 0;
    // Emptied before the first return, so a chart that fails does not keep the cell list of an
    // earlier run.
    if (cell)
        cell->cellFiles.clear();
    if (!cell || cell->zipPath.isEmpty() || !IsSafeCellName(cell->name))
        return false;
    Post(LOG_INFO, FormatText("Decompressing file: [%s].", qUtf8Printable(cell->zipPath)));
    const QString zipPath = cell->zipPath;
    // Keeps the last slash: "/maps/A.zip" gives "/maps/", to which entry names are appended
    // directly.
    const QString folder = zipPath.left(zipPath.lastIndexOf(QLatin1Char('/')) + 1);

    // Reports to both the error list and the download log; the false it returns becomes the result
    // of UnzipChart.
    auto fail = [&](const QString& why) {
        const QString text = FormatText("Failed to open archive, or file isn't a valid ZIP file (%s).", qUtf8Printable(why));
        AppServices().ReportError(LOG_ERROR, 0, text);
        Post(LOG_ERROR, text);
        return false;
    };

    // First every name is checked, so an archive that reaches outside writes nothing at all.
    {
        QString problem;
        archive* reader = OpenChartZip(zipPath, problem);
        if (!reader)
            return fail(problem);
        for (;;) {
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(reader, &entry);
            if (r == ARCHIVE_EOF)
                break;
            // After a warning the entry can still be used, so only the codes below ARCHIVE_WARN
            // end the reading.
            if (r < ARCHIVE_WARN) {
                problem = QString::fromUtf8(archive_error_string(reader));
                break;
            }
            QString name = ZipEntryName(entry);
            if (ClassifyChartEntry(name, archive_entry_filetype(entry), archive_entry_hardlink(entry) != nullptr) ==
                EChartEntry::Unsafe) {
                problem = FormatText("entry [%s] leaves ENC_ROOT", qUtf8Printable(name));
                break;
            }
        }
        archive_read_free(reader);
        if (!problem.isEmpty())
            return fail(problem);
    }

    const QString root = folder + kEncRootFolder;
    if (!QFileInfo(root).isDir()) {
        // mkdir makes a single level, which is enough because the archive already lies in the
        // parent folder.
        if (!QDir().mkdir(root))
            return fail(FormatText("cannot create folder %s", qUtf8Printable(root)));
        Post(LOG_SUCCESS, QStringLiteral("Created folder: [ENC_ROOT/]."));
    }
    const QString cellFolder = root + QLatin1Char('/') + cell->name;
    if (!QFileInfo(cellFolder).isDir()) {
        if (!QDir().mkdir(cellFolder))
            return fail(FormatText("cannot create folder %s", qUtf8Printable(cellFolder)));
        Post(LOG_SUCCESS, FormatText("Created folder: [ENC_ROOT/%s/].", qUtf8Printable(cell->name)));
    }
    // Taken after the folder is sure to exist; before that it would be empty and IsInsideEncRoot
    // would refuse everything.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    QString problem, unwritten;
    QStringList catalogues;
    // The new files of the chart, complete beside the ones they replace (entry name, file).
    CWholeFileSet staged;
    QStringList stagedNames;
    // Opened anew, since the reader only moves forward and the first pass has used it up.
    archive* reader = OpenChartZip(zipPath, problem);
    if (!reader)
        return fail(problem);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            problem = QString::fromUtf8(archive_error_string(reader));
            break;
        }
        QString name = ZipEntryName(entry);
        // Needed again for its change of backslashes in the name as well as for the choice. Folder
        // entries are skipped, as the folders that files need are made below; an empty folder in
        // the archive is therefore not created.
        if (ClassifyChartEntry(name, archive_entry_filetype(entry), archive_entry_hardlink(entry) != nullptr) !=
            EChartEntry::Extract)
            continue;
        const QString target = folder + name;
        // The entry's folders are made below ENC_ROOT; one whose folder resolves outside ENC_ROOT
        // (through a link on disk) is never written.
        QStringList created;
        QString why;
        // The part before the last slash is the folder: "ENC_ROOT/A/B.000" gives "ENC_ROOT/A".
        const bool inside =
            MakeChartFolders(folder, name.left(name.lastIndexOf(QLatin1Char('/'))), canonicalRoot, created, why);
        // Also told when the call failed, because the upper folders may have been made before it
        // stopped.
        for (const QString& made : created)
            Post(LOG_SUCCESS, FormatText("Created folder: [%s].", qUtf8Printable(made)));
        // A file that cannot be made is told and counted; the chart's other files are still unpacked.
        if (!inside) {
            Post(LOG_ERROR, FormatText("File not written: [%s] (%s).", qUtf8Printable(name), qUtf8Printable(why)));
            ++skipped;
            continue;
        }
        // Each file is made beside the one it replaces; none replaces its old one before every
        // file of the chart is complete, so a chart that cannot be unpacked whole (a full disk, a
        // damaged archive) leaves the chart that was there as it was.
        auto out = std::make_unique<CWholeFileStream>(target);
        if (!out->File()) {
            Post(LOG_ERROR, FormatText("File not written: [%s] (%s).", qUtf8Printable(name), qUtf8Printable(out->Error())));
            ++skipped;
            continue;
        }
        char buffer[16384];
        la_ssize_t n = 0;
        why.clear();
        // After a failed write the rest of the entry is still read but no longer written, so
        // damage in the archive is still found and takes precedence over the write error.
        while ((n = archive_read_data(reader, buffer, sizeof buffer)) > 0)
            if (why.isEmpty() && std::fwrite(buffer, 1, static_cast<std::size_t>(n), out->File()) != static_cast<std::size_t>(n))
                why = QString::fromLocal8Bit(std::strerror(errno));
        if (n < 0) {
            problem = QString::fromUtf8(archive_error_string(reader));
            break;
        }
        if (why.isEmpty() && !out->Seal())
            why = out->Error();
        // Unlike a folder or file that cannot be made, a failed write or seal gives up the whole
        // chart.
        if (!why.isEmpty()) {
            unwritten = FormatText("[%s] cannot be written (%s)", qUtf8Printable(target), qUtf8Printable(why));
            break;
        }
        // The set owns the stream from here on; the file does not take its final name before
        // Commit.
        staged.Take(target, std::move(out));
        stagedNames << name;
        // Compares the last path part without regard to case, so "ENC_ROOT/catalog.031" is noted
        // too. ListChartCells reads these files once they have their final names.
        if (name.section(QLatin1Char('/'), -1).compare(kExchangeCatalogName, Qt::CaseInsensitive) == 0 &&
            !catalogues.contains(name))
            catalogues << name;
    }
    archive_read_free(reader);
    if (!problem.isEmpty())
        return fail(problem);
    // Every file of the chart takes its name together; one that cannot leaves them all as they were.
    if (unwritten.isEmpty() && !staged.Commit())
        unwritten = FormatText("[%s] cannot be written (%s)", qUtf8Printable(staged.FailedFile()), qUtf8Printable(staged.Reason()));
    if (!unwritten.isEmpty()) {
        staged.Abandon();
        const QString text = FormatText("Failed to unpack [%s]: %s; the chart's files that were there are left as they were.",
                                        qUtf8Printable(zipPath), qUtf8Printable(unwritten));
        AppServices().ReportError(LOG_ERROR, 0, text);
        Post(LOG_ERROR, text);
        return false;
    }
    // Told after Commit, because until then none of the files was in its place.
    for (const QString& name : stagedNames)
        Post(LOG_INFO, FormatText("Extracted file: [%s].", qUtf8Printable(name)));
    if (skipped > 0)
        Post(LOG_ERROR, FormatText("Chart [%s] unpacked in part: %ld files could not be written.", qUtf8Printable(cell->name),
                                   skipped));
    // Set on success alone; a false result leaves the 0 from the start.
    if (notWritten)
        *notWritten = skipped;
    ListChartCells(cell, folder, catalogues);
    return true;
}

void CThreadDownloadEncs::ListChartCells(CEncCatalogCell* cell, const QString& folder, const QStringList& catalogues)
{
    cell->cellFiles.clear();
    const QString canonicalRoot = QFileInfo(folder + kEncRootFolder).canonicalFilePath();
    for (const QString& name : catalogues) {
        // Paths in a catalogue are relative to its own folder.
        const QString base = name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
        CEncExchangeCatalog catalogue;
        // A failed reading is a warning and not an end: the cells the object still lists are used,
        // and the default at the end covers an empty list.
        if (!catalogue.Read(QFile::encodeName(folder + name).toStdString()))
            Post(LOG_WARNING, FormatText("Cannot read the exchange set catalogue [%s] (%s).", qUtf8Printable(name),
                                         catalogue.Error().c_str()));
        std::vector<std::string> refused;
        for (const std::string& listed : catalogue.BaseCells(&refused)) {
            // With the catalogue "ENC_ROOT/CATALOG.031" the base is "ENC_ROOT/", and a listed
            // "A/B.000" becomes "ENC_ROOT/A/B.000".
            const QString relative = base + QString::fromUtf8(listed);
            const QFileInfo file(folder + relative);
            if (!file.isFile()) {
                Post(LOG_WARNING, FormatText("Cell listed in [%s] is missing: [%s].", qUtf8Printable(name),
                                             qUtf8Printable(relative)));
                continue;
            }
            const QString canonical = file.canonicalFilePath();
            // The listed path comes from the catalogue's content, which the check of entry names
            // did not cover, so its resolved place is tested here. A refused one joins those from
            // BaseCells and is reported with them.
            if (!IsInsideEncRoot(canonical, canonicalRoot)) {
                refused.push_back(listed);
                continue;
            }
            // A cell listed in two catalogues of the chart is entered once.
            if (!cell->cellFiles.contains(folder + relative))
                cell->cellFiles << folder + relative;
        }
        for (const std::string& listed : refused)
            Post(LOG_ERROR, FormatText("Refused cell path listed in [%s]: [%s].", qUtf8Printable(name),
                                       qUtf8Printable(QString::fromUtf8(listed))));
    }
    // Without a usable listing the usual place is assumed: chart "A" gives "ENC_ROOT/A/A.000"
    // below the map folder. Its existence is not tested, so the list has at least one path after
    // every unpacking that succeeds.
    if (cell->cellFiles.isEmpty())
        cell->cellFiles << folder + kEncRootFolder + QLatin1Char('/') + cell->name + QLatin1Char('/') + cell->name +
                               QStringLiteral(".000");
}
