/*
 * Speaks the NTRIP requests and replies over one CTcp link and leaves the reading of the
 * corrections to the owner. Initialize has to succeed first; then GetSourceTable lists the mount
 * points and closes the link, or OpenStream sends its request, checks the reply and leaves the
 * link open. SendPosition writes on that same link while it is connected. Both ways of connecting
 * go through Connect, which closes a socket still open from before.
 */
#include "RtkCorrections/NTRIPClient.h"

#include <string>

#include "RtkCorrections/NMEAEncoder.h"
#include "RtkCorrections/SourceTableReader.h"
#include "acquisition/GlobalData.h"
#include "foundation/HelperText.h"
#include "framework/Tcp.h"
#include "platform/Clock.h"

const char* const NTRIPClient::kAgent = "NTRIP BATHOVISTA/9.0";

namespace {

constexpr int kReplyLineMs = 1000;
// Longest reply line kept; the rest of a longer one is read and dropped.
constexpr std::size_t kLongestLine = 4096;

// Reads one reply line ended by LF (a CR before it is dropped), waiting at most 1 s for it.
// False when the time passed or the connection ended before the line was complete.
bool ReadReplyLine(CTcp& tcp, std::string& line)
{
    line.clear();
    // One deadline covers the whole line, so a caster sending a byte now and then cannot stretch
    // the wait.
    const std::uint64_t deadline = bvplatform::TickCount64() + kReplyLineMs;
    for (;;) {
        char c = 0;
        // One byte per read, so nothing behind the LF is taken: the bytes after the reply header
        // stay in the link for the owner's reads.
        const int n = tcp.Read(&c, 1);
        if (n < 0)
            return false;
        if (n == 1) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            if (line.size() < kLongestLine)
                line.push_back(c);
            continue;
        }
        const std::uint64_t now = bvplatform::TickCount64();
        if (now >= deadline)
            return false;
        if (tcp.Wait(nullptr, nullptr, static_cast<int>(deadline - now)) != 0 && !tcp.IsConnected())
            return false;
    }
}

// A mount point goes into the request line as it is: characters that would end the line or the
// path make it unusable.
bool UsableMountPoint(const QByteArray& mountPoint)
{
    for (const char c : mountPoint) {
        // Without the cast a byte of 0x80 or more would be negative where char is signed, and
        // would fall under the 0x20 test.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

NTRIPClient::NTRIPClient() = default;

NTRIPClient::~NTRIPClient() = default;

bool NTRIPClient::Initialize()
{
    if (initialised)
        return true;
    tcp = std::make_unique<CTcp>();
    initialised = tcp->winsockReady;
    streamOpen = false;
    return initialised;
}

void NTRIPClient::EncodeCredentials(QByteArray& out) const
{
    out += (userName + ':' + password).toBase64();
}

QByteArray NTRIPClient::StreamRequest(const QByteArray& mountPoint) const
{
    QByteArray credentials;
    EncodeCredentials(credentials);
    QByteArray request;
    request.reserve(mountPoint.size() + credentials.size() + 128);
    request += "GET /" + mountPoint + " HTTP/1.0\r\nUser-Agent: " + kAgent +
               "\r\nAccept: */*\r\nConnection: close\r\nAuthorization: Basic " + credentials + "\r\n\r\n";
    return request;
}

bool NTRIPClient::Connect()
{
    if (!initialised || !tcp || port == 0 || hostName.isEmpty())
        return false;
    if (tcp->socket >= 0)
        tcp->Close();
    return tcp->Connect(hostName.constData(), port) == 0;
}

bool NTRIPClient::SendAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    // Send may take fewer bytes than offered: with 300 offered and 200 taken, the next turn offers
    // the last 100.
    while (done < bytes.size()) {
        int sent = 0;
        if (tcp->Send(bytes.constData() + done, static_cast<int>(bytes.size() - done), &sent) != 0 || sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

bool NTRIPClient::OpenStream(const QByteArray& mountPoint)
{
    if (!UsableMountPoint(mountPoint) || !Connect())
        return false;
    bool ok = SendAll(StreamRequest(mountPoint));
    std::string line;
    // The spaces are part of the test: "ICY 200 OK" passes and "HTTP/1.1 401 Unauthorized" does
    // not. Only the HTTP form has its header lines skipped; after an ICY line the stream is taken
    // to begin at once.
    ok = ok && ReadReplyLine(*tcp, line) && line.find(" 200 ") != std::string::npos;
    // An HTTP status line comes with header lines up to an empty one; they are no corrections.
    if (ok && line.compare(0, 5, "HTTP/") == 0) {
        std::string header;
        do {
            ok = ReadReplyLine(*tcp, header);
        } while (ok && !header.empty());
    }
    if (!ok) {
        tcp->Close();
        return false;
    }
    streamOpen = true;
    return true;
}

void NTRIPClient::CloseStream()
{
    streamOpen = false;
    if (tcp)
        tcp->Close();
}

void NTRIPClient::SendPosition()
{
    if (!tcp || !tcp->IsConnected())
        return;
    CGlobalData state;
    if (position) {
        // The state is copied under the lock and sent after its release, so a slow send does not
        // hold up the thread that writes the position.
        if (positionLock) {
            std::lock_guard<std::mutex> guard(*positionLock);
            state = *position;
        } else {
            state = *position;
        }
    } else {
        // -9999 is the mark for which Gga returns an empty string, so only the line ends go out.
        state.latitude = state.longitude = -9999.0;
    }
    // These fixed values replace those of the copy, so the sentence carries 05, 0.19 and 400.00
    // whatever the state holds.
    state.satellites = 5;
    state.hdop = 0.19;
    state.ellipsoidHeight = 400.0;
    const std::string gga = CNMEAEncoder::Gga(state, GetTimeSeconds());
    QByteArray bytes("\r\n");
    bytes += QByteArray(gga.data(), static_cast<qsizetype>(gga.size()));
    bytes += "\r\n";
    SendAll(bytes);
}

void NTRIPClient::ClearSourceTable()
{
    sourceTable.clear();
}

void NTRIPClient::ParseSourceTable(const QByteArray& line)
{
    std::string mountPoint;
    if (CSourceTableReader::ParseRecord(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                        mountPoint))
        sourceTable.emplace_back(mountPoint.data(), static_cast<qsizetype>(mountPoint.size()));
}

bool NTRIPClient::GetSourceTable()
{
    ClearSourceTable();
    if (!Connect())
        return false;
    const QByteArray request = QByteArray("GET / HTTP/1.0\r\nUser-Agent: ") + kAgent + "\r\nAccept: */*\r\n\r\n";
    SendAll(request);
    CSourceTableReader reader;
    std::string line;
    // Ends when reader.Line returns false or when a line does not arrive complete within its
    // second; the mount points found until then are kept.
    while (ReadReplyLine(*tcp, line) && reader.Line(line)) {
    }
    for (const std::string& mountPoint : reader.mountPoints)
        sourceTable.emplace_back(mountPoint.data(), static_cast<qsizetype>(mountPoint.size()));
    tcp->Close();
    return !sourceTable.empty();
}
