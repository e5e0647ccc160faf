/*
 * Holds the host's latest live state for plug-ins that send it on, and manages their link start
 * and heartbeat. OnForward overwrites m_live and Snapshot copies it out, both under m_liveLock, so
 * formatting and sending need no lock.
 */
#include "framework/OutputPluginApp.h"

#include "acquisition/PluginTypes.h"
#include "acquisition/RawDataHeartbeat.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "platform/Clock.h"

COutputPluginApp::COutputPluginApp(const QString& shortName)
    : CPluginApp(shortName), m_lastHeartbeat(bvplatform::TickCount64())
{
}

int COutputPluginApp::GetPluginType() const
{
    return PLUGIN_TYPE_NMEA;
}

CGlobalData COutputPluginApp::Snapshot() const
{
    std::lock_guard<std::mutex> guard(m_liveLock);
    return m_live;
}

int COutputPluginApp::OpenConnection()
{
    // Written into config itself, before the base opens the link: local port 5000 with remote 0
    // sends to 5000.
    if (config.connection == 1 && config.socketType == 1 && config.socketPortRemote == 0)
        config.socketPortRemote = config.socketPortLocal;
    return CPluginApp::OpenConnection();
}

void COutputPluginApp::OnForward(const CGlobalData& snapshot)
{
    std::lock_guard<std::mutex> guard(m_liveLock);
    m_live = snapshot;
}

void COutputPluginApp::Heartbeat()
{
    const std::uint64_t now = bvplatform::TickCount64();
    // A gap of exactly 1000 ms still returns; 1001 passes.
    if (now - m_lastHeartbeat <= 1000)
        return;
    if (hostWindow.load())
        PostRecord(new CRawDataHeartbeat(), RecordTime(), 0);
    // Moves on even when no window took a record, so missed heartbeats are not made up.
    m_lastHeartbeat = now;
}

int COutputPluginApp::StartOutputLink(const char* failureText, const char* successText)
{
    const QString general = QStringLiteral("General");
    WriteLog(GetTimeSeconds(), LOG_INFO, general, "Plugin started.");
    if (OpenConnection() != 0) {
        // Ends RunWorker's loop before its first Process; the stop hook still runs.
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, general, "%s", failureText);
        return -1;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, general, "%s", successText);
    return 0;
}
