#include "acquisition/ThreadBinary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"


CThreadBinary::CThreadBinary() : CProcessThread(QStringLiteral("CThreadBinary"), kPeriodMs) {}

CThreadBinary::~CThreadBinary()
{
    if (GetState() != StateIdle && Stop(2000) != 1)
        WaitForState(StateIdle, 60000);
    if (GetState() != StateIdle)
        return;   // the worker is stuck in a write: leave the queue to it rather than race it
    Flush();
    for (CRawData* r : m_queue)
        delete r;
    m_queue.clear();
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
    return PostCommandQuiet(3, reinterpret_cast<LPARAM>(record));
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
    m_binPath = CRawDataFile::BinPathOf(rawPath);
    return 0;
}

void CThreadBinary::Queue(CRawData* record)
{
    if (!record)
        return;
    if (m_logging)
        m_queue.push_back(record);
    else
        delete record;
}

bool CThreadBinary::AppendQueue(const QString& binPath)
{
    if (!m_stream && !binPath.isEmpty()) {
        QDir().mkpath(QFileInfo(binPath).absolutePath());
        m_stream = std::fopen(QFile::encodeName(binPath).constData(), "ab");
    }
    if (!m_stream) {
        // Kept for the next period.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Cannot open BIN file [%s]: %s",
                  qUtf8Printable(binPath), binPath.isEmpty() ? "no file" : std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (const CRawData* r : m_queue) {
        if (r->type != RAWDATA_BIN)
            continue;
        const auto* bin = static_cast<const CRawDataBin*>(r);
        if (bin->size == 0 || !bin->data)
            continue;
        if (ok)
            ok = WriteBinRecord(m_stream, *bin);
    }
    DeleteQueue();
    ok = std::fflush(m_stream) == 0 && ok;
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (!ok)
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Failed to write echo data to BIN file [%s]",
                  qUtf8Printable(binPath));
    return ok;
}

void CThreadBinary::DeleteQueue()
{
    for (CRawData* r : m_queue)
        delete r;
    m_queue.clear();
}

int CThreadBinary::Flush()
{
    if (m_queue.empty()) {
        if (m_stream) {
            std::fclose(m_stream);
            m_stream = nullptr;
        }
        return -1;
    }
    return AppendQueue(m_binPath) ? 0 : -1;
}

int CThreadBinary::Rescue(const QString& rawPath, const QString& rescuedRawPath)
{
    m_logging = false;
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    const QString own = CRawDataFile::BinPathOf(rawPath);
    const QString target = rescuedRawPath.isEmpty() ? QString() : CRawDataFile::BinPathOf(rescuedRawPath);
    const bool written = QFileInfo::exists(own);
    const std::size_t queued = m_queue.size();
    if (!written && queued == 0)
        return 0;
    if (!target.isEmpty() && !QFileInfo::exists(target) && (!written || QFile::copy(own, target))) {
        if (queued == 0 || AppendQueue(target)) {
            if (written)
                QFile::remove(own);
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The echo samples of raw data file [%s] are kept in [%s].",
                      qUtf8Printable(rawPath), qUtf8Printable(target));
            return 0;
        }
        // Nothing of the recording is left half in the rescue place.
        QFile::remove(target);
    }
    // Where they belong, then, when that takes them.
    if (queued == 0 || AppendQueue(own)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The echo samples of raw data file [%s] are kept in [%s].",
                  qUtf8Printable(rawPath), qUtf8Printable(own));
        return 0;
    }
    DeleteQueue();
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
              "[Survey] The echo samples of raw data file [%s] could not be written anywhere: %zu blocks are lost%s.",
              qUtf8Printable(rawPath), queued, written ? qUtf8Printable(QStringLiteral("; those written before stay in [%1]").arg(own)) : "");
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
    if (n == 2)
        delete reinterpret_cast<QString*>(argument);
    else if (n == 3)
        delete reinterpret_cast<CRawData*>(argument);
    else if (n == 4)
        delete reinterpret_cast<SRescue*>(argument);
}
