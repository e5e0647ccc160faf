/*
 * Opens and closes the twin file that takes the echoes of an import, and words the log entries for
 * imports that fail or lose data. OpenEchoTwin resets a per-thread failure reason, WriteEcho sets
 * it and CloseEchoTwin reports it. Opening, writing and closing therefore belong on one thread,
 * with one twin at a time.
 */
#include "formats/EchoRecordOut.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    bytes = in.readAll();
    // readAll returns what it got even after an error, so only this check tells a short read from
    // a complete one. An empty file counts as success.
    return in.error() == QFileDevice::NoError;
}

std::FILE* OpenEchoTwin(const QString& rawPath)
{
    if (rawPath.isEmpty())
        return nullptr;
    const QByteArray name = QFile::encodeName(CRawDataFile::BinPathOf(rawPath));
    // A reason left by an earlier twin must not be blamed on this one.
    echoout::FailedEchoWrite() = 0;
    return std::fopen(name.constData(), "wb");
}

bool ReadInputWithEchoTwin(const QString& path, const CRawDataFile& file, QByteArray& bytes, std::FILE*& bin,
                           bool& ownBin)
{
    // The input is read first, so an unreadable one leaves an existing twin untouched.
    if (!ReadWholeFile(path, bytes))
        return false;
    bin = OpenEchoTwin(file.path);
    ownBin = true;
    return bin != nullptr;
}

bool CloseEchoTwin(std::FILE*& bin, const QString& rawPath)
{
    if (!bin)
        return true;
    // The reason of a write that fell short on the way, else that of the last step.
    const int failed = echoout::FailedEchoWrite();
    echoout::FailedEchoWrite() = 0;
    // A successful call does not reset errno, so an old value could pass for the reason.
    errno = 0;
    bool ok = std::fflush(bin) == 0 && !std::ferror(bin);
    const int reason = failed ? failed : errno;
    QString why = ok ? QString() : reason ? QString::fromLocal8Bit(std::strerror(reason)) : QStringLiteral("a write failed");
    // fflush only hands the data to the system; fsync waits for the disk.
    if (ok && ::fsync(::fileno(bin)) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    // Closed even after a failure, to free the stream; the first reason is kept.
    if (std::fclose(bin) != 0 && ok) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    bin = nullptr;
    if (!ok)
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Import] The echo file [%s] could not be written (%s); the file is not imported.",
                  qUtf8Printable(CRawDataFile::BinPathOf(rawPath)), qUtf8Printable(why));
    return ok;
}

void LogWindowChanges(const QString& tag, const binrecord::WindowChangeCount& count, const QString& what, const QString& note)
{
    if (count.Records() == 0)
        return;
    WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "%s %s.", qUtf8Printable(tag),
              qUtf8Printable(count.Text(what, note)));
}

QString FileEndsInsideRecord(const QString& unit, std::size_t number, std::size_t present, std::size_t whole,
                             std::size_t kept)
{
    // With 40 of 100 bytes of record 13 present, this reads "40 of its 100 bytes are there".
    const QString there = whole > 0 ? QStringLiteral("%1 of its %2 bytes are there").arg(present).arg(whole)
                                    : QStringLiteral("%1 bytes of it are there").arg(present);
    return QStringLiteral("The file ends inside %1 %2 (%3): the %4 whole %1(s) before it were kept, the rest of the "
                          "file is missing.")
        .arg(unit)
        .arg(number)
        .arg(there)
        .arg(kept);
}

void LogImportedInPart(const char* tag, const QString& path, const QString& note)
{
    WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "%s The file [%s] has been imported as raw data in part. %s", tag,
              qUtf8Printable(path), qUtf8Printable(note));
}
