#pragma once
// The RTK correction relay: the correction stream of an NTRIP caster's mount point goes byte for
// byte to the GNSS receiver on the plug-in's own link (serial, TCP or UDP), and every 10 s the
// vessel position goes back to the caster as a GGA sentence, from the host's live state or from
// a fixed position.
//
// Settings (device parameters): "HostName", "HostPort", "UserName", "MountPnt", "Longitude",
// "Latitude", "Initialize" (send the position) and "Manual" (use the fixed position). The
// caster password is kept in the credentials file under CasterPasswordOwner(); an old
// parameter "PassWord" is still read when the credentials file has none.
#include <QString>
#include <cstdint>
#include <mutex>

#include "RtkCorrections/NTRIPClient.h"
#include "RtkCorrections/RTCMFramer.h"
#include "acquisition/GlobalData.h"
#include "framework/PluginApp.h"

// The name under which a caster account's password is kept in the credentials file.
QString CasterPasswordOwner(const QString& hostName, const QString& hostPort, const QString& userName);

class CRtkCorrectionsApp : public CPluginApp {
public:
    CRtkCorrectionsApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    NTRIPClient client;                  // worker thread 1 (and its settings)
    CGlobalData live;                    // guarded by liveLock
    std::mutex liveLock;
    QString hostName, hostPort, userName, password, mountPoint, latitude, longitude;
    bool sendPosition = false;
    bool overridePosition = false;       // written at start, read by Forward
    std::uint64_t lastPositionUpload = 0;

    static constexpr int kReceiveBlock = 2048;
    static constexpr int kCasterWaitMs = 200;
    static constexpr std::uint64_t kPositionPeriodMs = 10000;
    static constexpr unsigned kFirstReopenDelayMs = 1000;
    static constexpr unsigned kLastReopenDelayMs = 30000;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnForward(const CGlobalData& snapshot) override;

private:
    void ReadSettings();
    bool OpenStream();
    // Writes the ready bytes of the framer to the receiver, logging each frame while the
    // monitor is open.
    void Relay(bool monitor, double time);
    // Writes all bytes to the receiver link; false when it failed.
    bool WriteAll(const char* bytes, int count);
    // The caster ended the stream: what is held goes out, a new attempt is due after a pause.
    void StreamLost();

    CRTCMFramer m_framer;
    bool m_reopening = false;            // the stream was lost and is being opened again
    std::uint64_t m_reopenTick = 0;
    unsigned m_reopenDelayMs = kFirstReopenDelayMs;
};
