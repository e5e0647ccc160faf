#pragma once
// The link to an NTRIP (version 1) caster over one TCP connection: the caster's source table for
// the configuration dialog, the correction stream of one mount point with Basic authorisation,
// and the vessel position sent back as a GGA sentence. The client logs nothing itself; its
// owners log the outcome of each operation. One thread uses a client at a time.
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/SyncEvent.h"

class CTcp;
class CGlobalData;

class NTRIPClient {
public:
    NTRIPClient();
    virtual ~NTRIPClient();
    NTRIPClient(const NTRIPClient&) = delete;
    NTRIPClient& operator=(const NTRIPClient&) = delete;

    // Creates the TCP link; true at once when already done.
    bool Initialize();
    // Connects and asks for the mount point's stream; true when the caster answers with a
    // status line holding " 200 ". The reply header is consumed whole, so what follows on the
    // link is the correction stream only. The socket is closed on failure.
    bool OpenStream(const QByteArray& mountPoint);
    // Sends "\r\n", the GGA sentence of the position (if one can be made) and "\r\n" again.
    void SendPosition();
    // Lists the caster's mount points; true when at least one was listed. The socket is closed
    // afterwards in every case.
    bool GetSourceTable();
    void ParseSourceTable(const QByteArray& line);
    void ClearSourceTable();
    // Appends the Base64 form of "user:password".
    void EncodeCredentials(QByteArray& out) const;
    // The stream request for a mount point, sized to what it holds.
    QByteArray StreamRequest(const QByteArray& mountPoint) const;
    // Ends the stream and closes the socket.
    void CloseStream();

    std::unique_ptr<CTcp> tcp;
    QByteArray hostName;
    QByteArray userName;
    QByteArray password;
    std::vector<QByteArray> sourceTable;
    bool streamOpen = false;
    bool initialised = false;
    // The live state the GGA is built from (not owned) and the lock its writer holds.
    const CGlobalData* position = nullptr;
    std::mutex* positionLock = nullptr;
    std::uint16_t port = 0;

    static const char* const kAgent;

private:
    bool Connect();
    // Sends all bytes (waiting while the socket is full); false on failure.
    bool SendAll(const QByteArray& bytes);
};
