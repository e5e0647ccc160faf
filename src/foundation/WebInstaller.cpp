/*
 * Downloads a file over libcurl and, on request, unpacks it as a ZIP archive beside itself.
 * OpenSession has to succeed before Download, which reuses that one session for each transfer;
 * Unzip needs no session. Downloaded bodies and extracted entries take the same path: they are
 * written to a temporary file next to their target, which replaces the target once complete, so a
 * failure midway leaves the old file in place. Results are 0 or -1, with the reason written to the
 * log.
 */
#include "foundation/WebInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "foundation/CurlSetUp.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

namespace {

constexpr const char* kCategory = "Downloads";

// An entry name that stays inside the folder it is extracted to: relative, without "..".
bool IsContainedName(const QByteArray& name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return false;
    // Whole components are compared, so "a..b/c" passes while "a/../b" is refused.
    for (const QByteArray& component : name.split('/'))
        if (component == "..")
            return false;
    return true;
}

// Both paths must already be canonical, since this is a plain text comparison. The separator is
// added before comparing so that "/data/maps2" does not count as inside "/data/maps".
bool IsInsideFolder(const QString& canonicalPath, const QString& canonicalFolder)
{
    return canonicalPath == canonicalFolder ||
           canonicalPath.startsWith(canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder
                                                                              : canonicalFolder + QLatin1Char('/'));
}

// Shared by Download and WriteBody during one transfer; the flag lets Download tell a disk error
// from a network error.
struct WriteTarget {
    FILE* file = nullptr;
    bool failed = false;
};

// libcurl's write callback: returning a count other than the one offered makes libcurl abort the
// transfer with a write error.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* target = static_cast<WriteTarget*>(user);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    if (std::fwrite(data, 1, bytes, target->file) != bytes) {
        target->failed = true;
        return 0;   // ends the transfer
    }
    return bytes;
}

void LogRefused(const QByteArray& name, const char* reason)
{
    WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Refused archive entry [%s]: %s", name.constData(), reason);
}

// Copies the current entry's data into a new file at 'path' (written under a temporary name and put
// in place when complete). Returns 0 when extracted, 1 when the entry was skipped, -1 when the
// archive itself failed.
int ExtractEntry(struct archive* reader, const QString& path)
{
    // Made beside the file it replaces (the end of the path's links) and put in its place whole.
    QByteArray temp = QFile::encodeName(WholeFileTarget(path)) + ".XXXXXX";
    // mkstemp replaces the six X characters in the buffer itself, so temp holds the real file name
    // from here on.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return 1;
    // mkstemp creates the file readable by its owner alone; the finished file should be readable
    // by others too.
    fchmod(fd, 0644);
    char buffer[16384];
    bool ok = true;
    int result = 0;
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            ok = false;
            // After a fatal error the reader cannot go on, so the caller has to stop; with any
            // other error just this entry is given up.
            result = n == ARCHIVE_FATAL ? -1 : 1;
            break;
        }
        const char* p = buffer;
        la_ssize_t left = n;
        // write may take fewer bytes than offered, say 10000 of 16384; the loop then offers the
        // remaining 6384. A call interrupted by a signal is repeated.
        while (left > 0) {
            const ssize_t written = ::write(fd, p, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            p += written;
            left -= written;
        }
        if (!ok) {
            result = 1;
            break;
        }
    }
    // Some file systems report a failed write as late as close, so its result counts before the
    // file is put in place.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ReplaceWithWholeFile(QFile::decodeName(temp), path))
        return 0;
    ::unlink(temp.constData());
    // A result still 0 here means that closing or replacing failed, which counts as a skipped
    // entry.
    return result == 0 ? 1 : result;
}

} // namespace

CWebInstaller::CWebInstaller() = default;

CWebInstaller::~CWebInstaller()
{
    if (m_session)
        curl_easy_cleanup(static_cast<CURL*>(m_session));
}

int CWebInstaller::OpenSession()
{
    // An open session is kept, and a second call reports -1.
    if (m_session)
        return -1;
    static std::once_flag s_global;
    static bool s_globalOk = false;
    // The global set-up runs once per process, whichever object comes first, and its outcome is
    // remembered: after a failure later calls return -1 without trying again.
    std::call_once(s_global, [] { s_globalOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!s_globalOk)
        return -1;
    m_session = curl_easy_init();
    return m_session ? 0 : -1;
}

void CWebInstaller::SetProxy(const CProxySettings& proxy)
{
    m_proxy = proxy;
}

int CWebInstaller::Download(const QString& urlIn, const QString& destinationIn, int unzip)
{
    if (!m_session)
        return -1;
    CURL* curl = static_cast<CURL*>(m_session);

    WriteLogF(GetTimeSeconds(), LOG_INFO, kCategory, "Starting download of: [%s].", qUtf8Printable(urlIn));
    if (urlIn.isEmpty() || destinationIn.isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to download file. The URL or filename is empty.");
        return -1;
    }
    QString url = urlIn;
    QString destination = destinationIn;
    // The changed destination is also the path handed to Unzip at the end.
    if (unzip == 1) {
        ChangeFileExtension(url, QStringLiteral("zip"));
        ChangeFileExtension(destination, QStringLiteral("zip"));
    }

    // The body goes to a temporary file beside the destination and replaces it only when complete.
    // Made beside the file it replaces (the end of the destination's links) and put in its place
    // whole.
    QByteArray tempName = QFile::encodeName(WholeFileTarget(destination)) + ".XXXXXX";
    const int fd = mkstemp(tempName.data());
    // On success the stream owns the descriptor and fclose closes both; if fdopen fails, the
    // descriptor must be closed by hand.
    FILE* file = fd >= 0 ? fdopen(fd, "wb+") : nullptr;
    if (!file) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(tempName.constData());
        }
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to download file. Failed to write destination file: [%s].",
                  qUtf8Printable(destination));
        return -1;
    }
    fchmod(fd, 0644);

    // Drops the options of the previous transfer, including pointers to that call's local
    // variables, while the session's open connections stay usable.
    curl_easy_reset(curl);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    WriteTarget target{file, false};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // Makes a status of 400 or above fail the transfer, so that a server's error page is not taken
    // for the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Together with the next option this ends a transfer that stays below 1 byte per second for 60
    // seconds; a slow one that keeps moving is not stopped by it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    // Always from the server, never from a cache on the way.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CCurlProxyText proxyText;
    CurlSetUpTransfer(curl, m_proxy, proxyText);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl does not copy the header list, so it can be freed only after the transfer.
    curl_slist_free_all(headers);
    if (!proxyText.password.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, "");
        proxyText.password.fill('\0');
    }

    // fclose writes out what the stream still buffers, so a full disk may show up only here. It
    // has to come before the file is put in place.
    bool written = !target.failed;
    if (std::fclose(file) != 0)
        written = false;

    auto discard = [&] { ::unlink(tempName.constData()); };
    // The order of the checks picks the message. A 404 and a failed disk write both make rc an
    // error as well, so these more specific causes are tested before it. Without any response the
    // status stays 0.
    if (status >= 400) {
        discard();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to download file. HTTP Error %ld occured while accessing URL '%s'.",
                  status, urlBytes.constData());
        return -1;
    }
    if (!written) {
        discard();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to download file. Failed to write destination file: [%s].",
                  qUtf8Printable(destination));
        return -1;
    }
    if (rc != CURLE_OK) {
        discard();
        // libcurl does not fill the buffer for every error; the general text for the code then
        // stands in.
        const char* message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to download file. Exception occured while accessing URL '%s': %.4096s.",
                  urlBytes.constData(), message);
        return -1;
    }
    QString why;
    if (!ReplaceWithWholeFile(QFile::decodeName(tempName), destination, &why)) {
        discard();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to download file. Failed to write destination file: [%s] (%s).",
                  qUtf8Printable(destination), qUtf8Printable(why));
        return -1;
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kCategory, "Successfully downloaded file: [%s].", urlBytes.constData());
    if (unzip == 1)
        return Unzip(destination);
    return 0;
}

int CWebInstaller::Unzip(const QString& archivePath)
{
    const QByteArray encoded = QFile::encodeName(archivePath);
    if (encoded.isEmpty())
        return -1;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kCategory, "Unzipping ZIP archive: [%s].", qUtf8Printable(archivePath));

    // Entries go into the archive's folder and nowhere else.
    const qsizetype slash = archivePath.lastIndexOf(QLatin1Char('/'));
    // For "/data/maps.zip" this is "/data/". A bare file name gives an empty folder, so entries
    // land in the current directory, which the next line resolves as ".".
    const QString folder = slash >= 0 ? archivePath.left(slash + 1) : QString();
    const QString canonicalFolder = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).canonicalFilePath();

    struct archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    // Stays -1 until an entry has been extracted, so an archive that yields no file does not count
    // as a success.
    int result = -1;
    bool failed = false;
    QByteArray errorText;
    if (archive_read_open_filename(reader, encoded.constData(), 16384) != ARCHIVE_OK) {
        failed = true;
        errorText = archive_error_string(reader);
    }
    while (!failed) {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_FATAL) {
            failed = true;
            errorText = archive_error_string(reader);
            break;
        }
        if (r == ARCHIVE_FAILED || r == ARCHIVE_RETRY)
            continue;   // this entry cannot be read

        const char* utf8 = archive_entry_pathname_utf8(entry);
        // The raw name is used when it cannot be converted to UTF-8. With no name at all the array
        // is empty, and IsContainedName refuses it.
        const QByteArray name = utf8 ? QByteArray(utf8) : QByteArray(archive_entry_pathname(entry));
        const auto type = archive_entry_filetype(entry);
        // A link could point outside the folder, and a later entry could then be written through
        // it.
        if (type == AE_IFLNK || archive_entry_hardlink(entry)) {
            LogRefused(name, "links are not extracted.");
            continue;
        }
        if (!IsContainedName(name)) {
            LogRefused(name, "its path leaves the target folder.");
            continue;
        }
        if (type != AE_IFREG)
            continue;   // folders and special files

        const QString outPath = folder + QString::fromUtf8(name);
        const QFileInfo parent(QFileInfo(outPath).absolutePath());
        // Sub-folders are not created: "sub/a.txt" is extracted only when "sub" already exists
        // beside the archive.
        if (!parent.isDir())
            continue;   // a sub-folder that does not exist on disk
        // The name check cannot see links already on disk. If "sub" is a link to another place,
        // "sub/a.txt" passes that check, but its resolved parent lies outside and is refused here.
        if (canonicalFolder.isEmpty() || !IsInsideFolder(parent.canonicalFilePath(), canonicalFolder)) {
            LogRefused(name, "its path leaves the target folder.");
            continue;
        }
        const int extracted = ExtractEntry(reader, outPath);
        // A skipped entry (1) matches neither branch, and the loop goes on to the next one.
        if (extracted == 0) {
            WriteLogF(GetTimeSeconds(), LOG_INFO, kCategory, "Extracted file: [%s].", qUtf8Printable(outPath));
            result = 0;
        } else if (extracted < 0) {
            failed = true;
            errorText = archive_error_string(reader);
        }
    }
    archive_read_free(reader);

    if (failed) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kCategory, "Failed to open archive, or file isn't a valid ZIP file (%s).",
                  errorText.isEmpty() ? "unknown error" : errorText.constData());
        return result;
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kCategory, "Archive was unzipped successfully.");
    // The archive is removed once it has been read to its end; after a failure it stays on disk.
    QFile::remove(archivePath);
    return result;
}
