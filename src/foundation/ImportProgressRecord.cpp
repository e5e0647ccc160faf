/*
 * Builds progress records and hands them to one installed poster function, which threads share
 * under a mutex. A record belongs to PostImportProgress until the poster returns true; after a
 * refusal it is freed here.
 */
#include "foundation/ImportProgressRecord.h"

#include <algorithm>
#include <cstdlib>

#include <mutex>

namespace {

std::mutex g_progressPosterLock;
ImportProgressPoster g_progressPoster;

void CopyProgressText(char16_t* out, const QString& text)
{
    // The buffer must hold kTextLength + 1 units: a text of 300 is cut to 260 and its closing zero
    // goes to out[260].
    const int n = std::min<int>(static_cast<int>(text.size()), ImportProgressRecord::kTextLength);
    for (int i = 0; i < n; ++i)
        out[i] = text.at(i).unicode();
    out[n] = 0;
}

} // namespace

ImportProgressRecord* NewImportProgressRecord(const QString& job, const QString& action, uint16_t state,
                                              uint16_t percent)
{
    auto* record = static_cast<ImportProgressRecord*>(std::calloc(1, sizeof(ImportProgressRecord)));
    if (!record)
        return nullptr;
    CopyProgressText(record->job, job);
    CopyProgressText(record->action, action);
    record->state = state;
    record->progress = percent;
    return record;
}

void SetImportProgressPoster(ImportProgressPoster poster)
{
    std::lock_guard<std::mutex> hold(g_progressPosterLock);
    g_progressPoster = std::move(poster);
}

bool PostImportProgress(const QString& job, const QString& action, uint16_t state, uint16_t percent)
{
    // The lock is held during the poster's call, so a replaced poster is no longer running once
    // SetImportProgressPoster returns. The poster must not call either function itself, as the
    // mutex is not recursive.
    std::lock_guard<std::mutex> hold(g_progressPosterLock);
    if (!g_progressPoster)
        return false;
    ImportProgressRecord* record = NewImportProgressRecord(job, action, state, percent);
    if (!record)
        return false;
    if (g_progressPoster(record))
        return true;
    std::free(record);
    return false;
}
