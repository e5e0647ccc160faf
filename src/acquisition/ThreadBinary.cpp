#include "acquisition/ThreadBinary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"


CThreadBinary::CThreadBinary() : CProcessThread(QStringLiteral("CThreadBinary"), kPeriodMs) {}

CThreadBinary::~CThreadBinary()
{
    if (GetState() != StateIdle)
        Stop(2000);
    // A worker still in a write (or told to end by Terminate) writes the queue itself when that
    // returns; the queue and the file stay its own until then. Whoever owns the logger and cannot
    // wait that long keeps it alive instead of destroying it.
    WaitForEnd(-1);
    Flush();
    LoseQueue(m_binPath);
}

int CThreadBinary::PostSetLogging(bool logging)
{
    return PostCommand(1, logging ? 1 : 0);
}

int CThreadBinary::PostSetFile(const CRawDataFile* file)
{
    auto* rawPath = new QString(file ? file->path : QString());
    if (PostCommand(2, reinterpret_cast<LPARAM>(rawPath)) != 0) {
        delete rawPath;
        return -1;
    }
    return 0;
}

int CThreadBinary::PostQueue(CRawData* record)
{
    // Blocks are written at the period (or when logging stops or the file changes, which come
    // after them in the same queue): no wake-up of the worker per block.
    ++m_postedUnhandled;
    if (PostCommandQuiet(3, reinterpret_cast<LPARAM>(record)) != 0) {
        --m_postedUnhandled;
        return -1;
    }
    return 0;
}

QString CThreadBinary::GetBinPathAnyThread() const
{
    std::lock_guard<std::mutex> guard(m_binPathLock);
    return m_binPathShared;
}

namespace {

struct SRescue {
    QString rawPath;
    QString rescuedRawPath;
};

} // namespace

int CThreadBinary::PostRescue(const QString& rawPath, const QString& rescuedRawPath)
{
    auto* rescue = new SRescue{rawPath, rescuedRawPath};
    if (PostCommand(4, reinterpret_cast<LPARAM>(rescue)) != 0) {
        delete rescue;
        return -1;
    }
    return 0;
}

void CThreadBinary::SetLogging(bool logging)
{
    m_logging = logging;
    if (!logging)
        Flush();
}

int CThreadBinary::SetFile(const CRawDataFile* file)
{
    return file ? SetFilePath(file->path) : -1;
}

int CThreadBinary::SetFilePath(const QString& rawPath)
{
    if (rawPath.isEmpty())
        return -1;
    Flush();
    if (!m_binPath.isEmpty())
        LoseQueue(m_binPath);
    m_binPath = CRawDataFile::BinPathOf(rawPath);
    std::lock_guard<std::mutex> guard(m_binPathLock);
    m_binPathShared = m_binPath;
    return 0;
}

void CThreadBinary::Queue(CRawData* record)
{
    if (!record)
        return;
    if (m_logging) {
        m_queue.push_back(record);
        QueueChanged();
    } else {
        delete record;
    }
}

CThreadBinary::SAppend CThreadBinary::AppendQueue(const QString& binPath, bool wholeQueueOnly)
{
    SAppend result;
    std::FILE* stream = nullptr;
    if (!binPath.isEmpty()) {
        QDir().mkpath(QFileInfo(binPath).absolutePath());
        stream = std::fopen(QFile::encodeName(binPath).constData(), "ab");
    }
    if (!stream) {
        // Kept for the next period.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Cannot open BIN file [%s]: %s",
                  qUtf8Printable(binPath), binPath.isEmpty() ? "no file" : std::strerror(errno));
        return result;
    }
    // Unbuffered: a block the disk does not take fails at its own write, and nothing is left in a
    // buffer to be written after the file is cut back.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const int fd = ::fileno(stream);
    struct stat status {};
    const off_t start = ::fstat(fd, &status) == 0 ? status.st_size : 0;
    // Where each block ends in the file; a block without samples is not written and ends where
    // the one before it does.
    std::vector<off_t> ends;
    ends.reserve(m_queue.size());
    off_t end = start;
    bool ok = true;
    int failure = 0;
    for (const CRawData* r : m_queue) {
        const auto* bin = r->type == RAWDATA_BIN ? static_cast<const CRawDataBin*>(r) : nullptr;
        if (bin && bin->size != 0 && bin->data) {
            if (!WriteBinRecord(stream, *bin)) {
                ok = false;
                failure = errno;
                break;
            }
            end += static_cast<off_t>(CBinRecordHeader::kSize + bin->size);
        }
        ends.push_back(end);
    }
    std::size_t whole = ends.size();
    if (!ok) {
        // The blocks that reached the file whole stay in it (none of them when the queue goes
        // whole or not at all); the file ends with the last of them, never inside a block.
        const off_t size = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : start;
        whole = 0;
        if (!wholeQueueOnly)
            while (whole < ends.size() && ends[whole] <= size)
                ++whole;
        const off_t keep = whole == 0 ? start : ends[whole - 1];
        if (size > keep && S_ISREG(status.st_mode)) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, keep);
        }
    }
    if (std::fclose(stream) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    for (std::size_t i = 0; i < whole; ++i)
        delete m_queue[i];
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(whole));
    QueueChanged();
    result.written = whole;
    if (!ok)
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Survey] Failed to write echo data to BIN file [%s]: %zu blocks written, %zu not written (%s)",
                  qUtf8Printable(binPath), whole, m_queue.size(), std::strerror(failure));
    result.complete = ok && m_queue.empty();
    return result;
}

void CThreadBinary::DeleteQueue()
{
    for (CRawData* r : m_queue)
        delete r;
    m_queue.clear();
    QueueChanged();
}

void CThreadBinary::LoseQueue(const QString& binPath)
{
    if (m_queue.empty())
        return;
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
              "[Survey] %zu echo blocks could not be written to BIN file [%s]: they are lost.", m_queue.size(),
              qUtf8Printable(binPath));
    DeleteQueue();
}

int CThreadBinary::Flush()
{
    if (m_queue.empty())
        return -1;
    return AppendQueue(m_binPath, false).complete ? 0 : -1;
}

int CThreadBinary::Rescue(const QString& rawPath, const QString& rescuedRawPath)
{
    m_logging = false;
    const QString own = CRawDataFile::BinPathOf(rawPath);
    const QString target = rescuedRawPath.isEmpty() ? QString() : CRawDataFile::BinPathOf(rescuedRawPath);
    const bool written = QFileInfo::exists(own);
    const std::size_t queued = m_queue.size();
    if (!written && queued == 0)
        return 0;
    QString why;
    if (!target.isEmpty() && !QFileInfo::exists(target) && (!written || CopyFileReplacing(own, target, &why))) {
        // The rescue place takes the samples whole or not at all: nothing of the recording is
        // left half in it.
        if (queued == 0 || AppendQueue(target, true).complete) {
            // The first part left where it belongs as well is taken for what it is when the
            // recording is brought back.
            if (written && !RemoveFile(own, &why))
                WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                          "[Survey] [%s] could not be removed (%s): it holds the first of the echo samples kept in [%s].",
                          qUtf8Printable(own), qUtf8Printable(why), qUtf8Printable(target));
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The echo samples of raw data file [%s] are kept in [%s].",
                      qUtf8Printable(rawPath), qUtf8Printable(target));
            return 0;
        }
        if (!RemoveFile(target, &why))
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                      "[Survey] [%s] holds a part of the echo samples of raw data file [%s] and could not be removed: %s.",
                      qUtf8Printable(target), qUtf8Printable(rawPath), qUtf8Printable(why));
    } else if (!why.isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Survey] The echo samples of raw data file [%s] could not be copied to [%s]: %s.",
                  qUtf8Printable(rawPath), qUtf8Printable(target), qUtf8Printable(why));
    }
    // Where they belong, then, as far as that takes them; the blocks stay queued until written.
    const std::size_t kept = queued == 0 ? 0 : AppendQueue(own, false).written;
    const std::size_t lost = m_queue.size();
    if (lost == 0) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The echo samples of raw data file [%s] are kept in [%s].",
                  qUtf8Printable(rawPath), qUtf8Printable(own));
        return 0;
    }
    DeleteQueue();
    const bool anyOnDisk = written || kept > 0;
    const QString where = anyOnDisk
        ? QStringLiteral("; those written (%1 of the %2 blocks still queued%3) are kept in [%4]")
              .arg(kept)
              .arg(queued)
              .arg(written ? QStringLiteral(", and all written before") : QString())
              .arg(own)
        : QString();
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
              "[Survey] The echo samples of raw data file [%s] could not be written anywhere: %zu blocks are lost%s.",
              qUtf8Printable(rawPath), lost, qUtf8Printable(where));
    return -1;
}

void CThreadBinary::OnInterval(int)
{
    Flush();
}

void CThreadBinary::OnCommand1(LPARAM argument)
{
    SetLogging(argument != 0);
}

void CThreadBinary::OnCommand2(LPARAM argument)
{
    auto* rawPath = reinterpret_cast<QString*>(argument);
    if (rawPath)
        SetFilePath(*rawPath);
    delete rawPath;
}

void CThreadBinary::OnCommand3(LPARAM argument)
{
    Queue(reinterpret_cast<CRawData*>(argument));
    --m_postedUnhandled;
}

void CThreadBinary::OnCommand4(LPARAM argument)
{
    auto* rescue = reinterpret_cast<SRescue*>(argument);
    if (rescue)
        Rescue(rescue->rawPath, rescue->rescuedRawPath);
    delete rescue;
}

void CThreadBinary::OnStop()
{
    Flush();
}

void CThreadBinary::OnCommandDiscarded(int n, LPARAM argument)
{
    // Commands left when the worker ends (queued behind a write that outlasted the stop, or
    // posted after it) carry the recording's echo samples and where they go: they are handled
    // here, in order, before the stop work writes the queue, and what cannot be written is
    // counted in the log like any other block.
    switch (n) {
    case 1: OnCommand1(argument); break;
    case 2: OnCommand2(argument); break;
    case 3: OnCommand3(argument); break;
    case 4: OnCommand4(argument); break;
    default: break;
    }
}
