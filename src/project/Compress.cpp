/*
 * Packs files into one archive through libarchive. Open creates the handle for a mode and format,
 * AddFile and AddFolder write entries to it, and Close finishes and frees it; the destructor
 * closes as well, but its result is lost there. The methods share the handle, its mode and the
 * last error text. SetBaseFolder has to come before the files it is to shorten the names of.
 */
#include "project/Compress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>

#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

CCompress::~CCompress()
{
    Close();
}

// With no handle, or none of its errors recorded, the last error becomes empty instead of keeping
// an older text.
void CCompress::StoreError()
{
    const char* text = m_archive ? archive_error_string(m_archive) : nullptr;
    m_lastError = text ? Utf8ToUnicode(text) : QString();
}

int CCompress::Close()
{
    if (!m_archive)
        return 0;
    int result = 0;
    if (m_mode == kModeRead) {
        archive_read_close(m_archive);
        archive_read_free(m_archive);
    } else {
        // Closing writes the archive's trailer (for ISO 9660 the whole image).
        if (archive_write_close(m_archive) != ARCHIVE_OK) {
            // The text has to be fetched before the free below, since it belongs to the handle.
            StoreError();
            result = -1;
        }
        archive_write_free(m_archive);
    }
    m_archive = nullptr;
    m_mode = 0;
    return result;
}

int CCompress::Open(const QString& path, int mode, int format)
{
    // An archive that is already open is closed, and so finished, even though this call then
    // fails; the caller has to call Open again.
    if (format < kFormatZip || format > kFormatIso9660 || (mode != kModeWrite && mode != kModeRead) || m_archive) {
        Close();
        return -1;
    }
    m_archive = mode == kModeWrite ? archive_write_new() : archive_read_new();
    if (!m_archive)
        return -1;
    m_mode = mode;
    int r = ARCHIVE_OK;
    if (mode == kModeWrite) {
        switch (format) {
        case kFormatZip: r = archive_write_set_format_zip(m_archive); break;
        case kFormatTar: r = archive_write_set_format_pax_restricted(m_archive); break;
        default: r = archive_write_set_format_iso9660(m_archive); break;
        }
    } else {
        switch (format) {
        case kFormatZip: r = archive_read_support_format_zip(m_archive); break;
        case kFormatTar: r = archive_read_support_format_tar(m_archive); break;
        default: r = archive_read_support_format_iso9660(m_archive); break;
        }
    }
    // The file is opened, and for writing created, only after the format was accepted.
    if (r == ARCHIVE_OK) {
        const QByteArray name = UnicodeToUtf8(path);
        r = mode == kModeWrite ? archive_write_open_filename(m_archive, name.constData())
                               : archive_read_open_filename(m_archive, name.constData(), 10240);
    }
    if (r != ARCHIVE_OK) {
        // Must precede Close, which sets the handle to null and would leave no error text to read.
        StoreError();
        Close();
        return -1;
    }
    return 0;
}

void CCompress::SetBaseFolder(const QString& folder)
{
    m_baseFolder = AppendBackslash(folder);
}

int CCompress::AddFile(const QString& path)
{
    if (!m_archive || m_mode != kModeWrite)
        return -1;
    // Read-only files are stored like any other: the file is only read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("[%1] cannot be read: %2").arg(path, file.errorString());
        return -1;
    }
    struct archive_entry* entry = archive_entry_new();
    if (!entry) {
        StoreError();
        return -1;
    }
    QString name = path;
    // With the base /p/Job/ the file /p/Job/Maps/a.tif is stored as Maps/a.tif. A path that does
    // not start with the base keeps its full name.
    if (!m_baseFolder.isEmpty() && name.startsWith(m_baseFolder))
        name.remove(0, m_baseFolder.size());
    const QByteArray utf8 = UnicodeToUtf8(name);
    archive_entry_set_pathname(entry, utf8.constData());
    // Goes into the header, so it is set before the header is written and the data follows.
    archive_entry_set_size(entry, file.size());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    if (archive_write_header(m_archive, entry) != ARCHIVE_OK) {
        StoreError();
        archive_entry_free(entry);
        return -1;
    }
    int result = 0;
    char buffer[8192];
    qint64 n = 0;
    while ((n = file.read(buffer, sizeof buffer)) > 0)
        if (archive_write_data(m_archive, buffer, static_cast<size_t>(n)) < 0) {
            StoreError();
            result = -1;
            break;
        }
    // The end of the file gives 0 and a read error a negative count, so a file read in part is
    // reported as failed.
    if (n < 0) {
        m_lastError = QStringLiteral("[%1] cannot be read: %2").arg(path, file.errorString());
        result = -1;
    }
    // Done after a failed copy too, so that the entry is closed before the next file's header.
    if (archive_write_finish_entry(m_archive) != ARCHIVE_OK) {
        StoreError();
        result = -1;
    }
    archive_entry_free(entry);
    return result;
}

// Calls itself for sub-folders, and a failure at any depth comes back as -1 without stopping the
// loop.
int CCompress::AddFolder(const QString& folder, int recursive)
{
    const QString base = AppendBackslash(folder);
    const QDir dir(base);
    if (!dir.exists())
        return -1;
    int result = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                                        | QDir::System,
                                                    QDir::Name);
    for (const QFileInfo& info : entries) {
        // A writer's temporary (one at work, or one left by a save that did not end) is no file
        // of the project: an archive never carries it. A surveyor's own copy of a recording is
        // one, whatever it is named like.
        if (!info.isDir() && IsWholeFileLeftover(info.filePath()))
            continue;
        if (info.isDir()) {
            // A link to a folder is neither entered nor stored, so a link back to a parent cannot
            // make this recurse without end. Values of recursive other than 1 leave sub-folders
            // out.
            if (recursive == 1 && !info.isSymLink() && AddFolder(base + info.fileName(), recursive) != 0)
                result = -1;
        } else if (AddFile(base + info.fileName()) != 0) {
            result = -1;
        }
    }
    return result;
}
