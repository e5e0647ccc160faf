/*
 * Moves the simulated vessel along its heading and posts one set of sensor records per step to the
 * owner window. The window's thread sets values and switches, the worker steps, and one mutex
 * guards all they share. Step copies the values and advances the position under the lock, then
 * builds and posts the records from its own copies.
 */
#include "Simulator/Simulation.h"

#include <cmath>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"

void CSimulation::SetValues(const CSimulationValues& values)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values = values;
}

void CSimulation::SetRunning(bool running)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = running;
}

bool CSimulation::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_running;
}

void CSimulation::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The pair 0, 0 marks a position not yet set; the next Step replaces it with the start
    // position.
    m_latitude = m_longitude = 0.0;
}

void CSimulation::Restart()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_latitude = m_longitude = 0.0;
    m_running = false;
}

void CSimulation::GetPosition(double& latitude, double& longitude) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    latitude = m_latitude;
    longitude = m_longitude;
}

void CSimulation::Step(HWND owner, double t)
{
    CSimulationValues v;
    double latitude = 0.0, longitude = 0.0;
    {
        // Held across reading and writing the position, so a Reset cannot be overwritten by a step
        // half done.
        std::lock_guard<std::mutex> guard(m_lock);
        v = m_values;
        if (m_latitude == 0.0 && m_longitude == 0.0) {
            m_latitude = v.startLatitude;
            m_longitude = v.startLongitude;
        }
        double lat2 = m_latitude, lon2 = m_longitude;
        // Knots to metres in 0.1 s: 10 knots give about 0.514 m.
        VincentyDirect(m_latitude, m_longitude, v.heading, v.speed * 0.05144444444, lat2, lon2);
        m_latitude = latitude = lat2;
        m_longitude = longitude = lon2;
    }
    // The vessel has moved by now, even with no window to tell.
    if (!owner)
        return;
    // Only the low byte is used: 0x0103 gives 3.
    const DWORD word = v.device & 0xFF;
    auto post = [&](CRawData* r, WORD flags) {
        r->word = word;
        r->time = t;
        r->latency = 0.0;
        r->flags = flags;
        // A posted record belongs to the receiver; one that could not be posted is still ours to
        // delete.
        if (!PostMessageW(owner, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(r)))
            delete r;
    };

    auto* p = new CRawDataPosition();
    p->longitude = longitude;
    p->latitude = latitude;
    p->ellipsoidHeight = v.elevation;
    const double s = std::fmod(GetTimeSeconds(), 86400.0);
    const double h = std::floor(s / 3600.0);
    const double m = std::floor((s - 3600.0 * h) / 60.0);
    // Time of day as hhmmss: 45296 s is 12:34:56 and gives 123456.
    p->utcTime = 10000.0 * h + 100.0 * m + (s - 3600.0 * h - 60.0 * m);
    post(p, 5);

    auto* dop = new CRawDataDop();
    dop->hdop = dop->vdop = dop->pdop = 1.0;
    post(dop, 7);

    auto* gps = new CRawDataGps();
    gps->fixQuality = static_cast<WORD>(v.fix);
    gps->satellites = 15;
    gps->stationId = 21;
    gps->correctionAge = 1;
    post(gps, 15);

    if (v.sounder) {
        auto* d = new CRawDataDepth();
        d->depthLo = v.depthLo;
        d->depthHi = v.depthHi;
        // Bit 1 marks the low depth and bit 2 the high one; a depth of 0 leaves its bit clear, so
        // both set give 3.
        post(d, static_cast<WORD>((v.depthLo != 0.0 ? 1 : 0) | (v.depthHi != 0.0 ? 2 : 0)));
    }
    auto* sp = new CRawDataSpeed();
    // Knots to km/h: 10 gives 18.52.
    sp->speed = v.speed * 1.852;
    post(sp, 0);
    auto* hd = new CRawDataHeading();
    hd->trueHeading = v.heading;
    post(hd, 1);
    if (v.motion) {
        auto* mo = new CRawDataMotion();
        mo->heave = v.heave;
        mo->pitch = v.pitch;
        mo->roll = v.roll;
        post(mo, 7);
    }
    if (v.soundVelocity) {
        auto* sv = new CRawDataSound();
        sv->soundVelocity = v.velocity;
        post(sv, 0);
    }
}
