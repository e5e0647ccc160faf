#pragma once
// The simulated vessel: the values the window shows, the current position and the run switch,
// shared by the window (user-interface thread) and the plug-in's worker thread, which makes a
// step every 100 ms. A step on the worker keeps the rate steady while the user-interface thread
// is busy (a menu, a modal dialog, a long redraw).
#include <chrono>
#include <mutex>

#include "platform/Messages.h"
#include "platform/WinTypes.h"

// What a step reads: the window's values as numbers (texts converted as typed), the switches,
// the fix code, the start position and the device number that stamps the records.
struct CSimulationValues {
    double heading = 0.0, speed = 0.0, depthHi = 0.0, depthLo = 0.0, roll = 0.0, pitch = 0.0, heave = 0.0;
    double elevation = 0.0, velocity = 1500.0;
    bool sounder = true, motion = true, soundVelocity = true;
    int fix = 5;
    double startLatitude = 0.0, startLongitude = 0.0;
    DWORD device = 0;
};

class CSimulation {
public:
    static constexpr std::chrono::milliseconds kPeriod{100};

    void SetValues(const CSimulationValues& values);
    void SetRunning(bool running);
    bool IsRunning() const;
    // The next step starts from the start position again.
    void Reset();
    // Stopped, at the start position (a new window).
    void Restart();
    void GetPosition(double& latitude, double& longitude) const;

    // One step: moves the vessel by 0.1 s of travel and posts the records, stamped with the
    // device number and the time, to the owner window (nothing is posted without one).
    void Step(HWND owner, double time);

    // The worker's pace: waits (through wait, which returns true on the stop signal) until the
    // next step is due on a fixed 100 ms schedule, then steps when running. A schedule that fell
    // more than half a second behind (a stalled machine) starts again from now rather than
    // posting the missed steps in a burst. False when stopped while waiting.
    template <typename Wait>
    bool Pace(Wait wait, HWND owner, double (*clock)());

private:
    mutable std::mutex m_lock;
    CSimulationValues m_values;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    bool m_running = false;
    std::chrono::steady_clock::time_point m_next{};
};

template <typename Wait>
bool CSimulation::Pace(Wait wait, HWND owner, double (*clock)())
{
    using namespace std::chrono;
    auto now = steady_clock::now();
    if (m_next == steady_clock::time_point{} || now - m_next > milliseconds(500))
        m_next = now + kPeriod;
    if (m_next > now) {
        const auto ms = duration_cast<milliseconds>(m_next - now + milliseconds(1) - nanoseconds(1));
        if (wait(static_cast<unsigned>(ms.count())))
            return false;
    }
    m_next += kPeriod;
    if (IsRunning())
        Step(owner, clock());
    return true;
}
