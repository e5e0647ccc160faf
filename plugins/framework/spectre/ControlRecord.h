#pragma once
// Commands and feedback exchanged between the helm plug-in's worker and its control panel, and
// the queue of commands the panel hands to the worker.
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

// What a record carries (flags).
enum : std::uint32_t {
    CONTROL_MODE = 0x01,
    CONTROL_THRUST = 0x02,
    CONTROL_HEADING = 0x04,
    CONTROL_JOYSTICK = 0x08,
    CONTROL_CONNECTION = 0x10,
    CONTROL_CAPABILITIES = 0x20,
};

// The controller number of this program (API control).
constexpr std::int32_t kControllerProgram = 4;

// The panel's feedback message code (WM_USER with this first parameter and a heap record).
constexpr unsigned kControlFeedbackCode = 1047;

struct CControlRecord {
    std::uint32_t flags = 0;
    std::uint32_t capabilities = 0;   // bit 0: position hold available
    std::uint32_t operationId = 0;    // the library's id once sent; 0 = not sent yet
    std::uint32_t mode = 0;
    std::int32_t controller = kControllerProgram;
    std::uint8_t enable = 0;          // joystick offer, or connected
    float thrust = 0.0f;              // percent, -100 to 100
    double heading = 0.0;             // demanded true heading, degrees
};

// The panel's commands for the worker. The panel sets fields of the current record and queues a
// copy; the worker sends the queued records through the library, notes the operation ids and
// removes each record once the library reports it complete. Queueing never blocks on the worker:
// the worker holds the lock only while it reads or changes the queue, never during a library
// call or a message to the panel.
class CControlQueue {
public:
    struct Entry {
        std::uint64_t serial = 0;     // identifies the entry while the lock is released
        CControlRecord record;
    };

    // Called after a record was queued (wakes the worker).
    std::function<void()> wake;

    // Sets the current record's field through set, sets its flags to exactly flags, queues a
    // copy, marks commands pending and wakes the worker.
    void Queue(std::uint32_t flags, const std::function<void(CControlRecord&)>& set);

    // True once since the last call when commands were queued (a wake for commands).
    bool TakePending();

    // The entries not sent yet, in queue order.
    std::vector<Entry> Unsent() const;
    // Notes the id the library returned for an entry.
    void SetOperationId(std::uint64_t serial, std::uint32_t id);
    // Removes the first entry with this id and gives its record; false when none has it.
    bool Complete(std::uint32_t id, CControlRecord& record);

    CControlRecord Current() const;
    std::vector<CControlRecord> Records() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    CControlRecord m_current;
    std::list<Entry> m_entries;
    std::uint64_t m_nextSerial = 1;
    bool m_pending = false;
};
