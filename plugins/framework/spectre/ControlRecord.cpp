/*
 * Keeps the panel's commands in order until the library confirms them: a queued copy starts with
 * operation id 0, receives its id by serial once sent, and leaves when that id completes. The
 * reading methods return copies, so the worker can use them with the lock released. One mutex
 * guards all state except wake.
 */
#include "framework/spectre/ControlRecord.h"

void CControlQueue::Queue(std::uint32_t flags, const std::function<void(CControlRecord&)>& set)
{
    {
        // set runs under the lock and must not call this queue, because the mutex is not
        // recursive; wake runs after the release, so it may.
        std::lock_guard<std::mutex> guard(m_lock);
        if (set)
            set(m_current);
        m_current.flags = flags;
        m_current.operationId = 0;
        m_entries.push_back({m_nextSerial++, m_current});
        m_pending = true;
    }
    if (wake)
        wake();
}

bool CControlQueue::TakePending()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const bool pending = m_pending;
    m_pending = false;
    return pending;
}

std::vector<CControlQueue::Entry> CControlQueue::Unsent() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Entry> out;
    for (const Entry& e : m_entries)
        if (e.record.operationId == 0)
            out.push_back(e);
    return out;
}

void CControlQueue::SetOperationId(std::uint64_t serial, std::uint32_t id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (Entry& e : m_entries)
        if (e.serial == serial) {
            e.record.operationId = id;
            return;
        }
}

// Needs a non-zero id, since unsent entries carry 0.
bool CControlQueue::Complete(std::uint32_t id, CControlRecord& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->record.operationId == id) {
            record = it->record;
            m_entries.erase(it);
            return true;
        }
    return false;
}

CControlRecord CControlQueue::Current() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_current;
}

std::vector<CControlRecord> CControlQueue::Records() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<CControlRecord> out;
    for (const Entry& e : m_entries)
        out.push_back(e.record);
    return out;
}

void CControlQueue::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // m_current and m_nextSerial survive, so a serial from before the clear is not reused.
    m_entries.clear();
    m_pending = false;
}
