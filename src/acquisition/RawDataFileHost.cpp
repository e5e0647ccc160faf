/*
 * Keeps one process-wide host pointer in an atomic.
 */
#include "acquisition/RawDataFileHost.h"

#include <atomic>

namespace {
std::atomic<IRawDataFileHost*> g_host{nullptr};
}

IRawDataFileHost::~IRawDataFileHost() = default;

IRawDataFileHost* RawDataFileHost()
{
    return g_host.load();
}

void SetRawDataFileHost(IRawDataFileHost* host)
{
    // Callers may still hold the previous pointer afterwards.
    g_host.store(host);
}
