/*
 * Talks to orientation sensors over serial ports, one command and answer at a time. FindSensors
 * probes ports with a temporary connection, while CreateDevice keeps an open port under an id that
 * Command and CloseDevice take. Both ways of sending go through Exchange, which clears old input,
 * writes the packet and collects an answer of known length. The device map has no lock, so calls
 * on one object must not overlap.
 */
#include "YostOrientation/ThreeSpaceApi.h"

#include <chrono>
#include <poll.h>

#include "YostOrientation/ThreeSpaceProtocol.h"
#include "framework/MFCSerial.h"

namespace {

// Reads exactly 'count' bytes within the time-out; false when they did not all come.
bool ReadAnswer(CMFCSerial& port, int count, int timeoutMs, QByteArray& out)
{
    out.clear();
    // One deadline covers the whole answer, so bytes that trickle in cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        BYTE c = 0;
        // Bytes at hand are taken first; the deadline is looked at only when none is waiting, so
        // an answer already received is not lost to it.
        if (port.ReadChar(&c) == 0) {
            out.append(static_cast<char>(c));
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || port.handle < 0)
            return false;
        // poll only waits for input or the end of the time left; the byte itself is read on the
        // next round.
        pollfd p{port.handle, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0)
            return false;
    }
    return true;
}

long Exchange(CMFCSerial& port, std::uint8_t command, const QByteArray& data, QByteArray* answer, int timeoutMs)
{
    const int dataLength = threespace::CommandDataLength(command);
    // A negative length marks a command the protocol table does not know. Data of the wrong size
    // is refused with the same code before anything is sent.
    if (dataLength < 0 || data.size() != dataLength)
        return CThreeSpaceApi::TSS_ERROR_UNKNOWN_COMMAND;
    // An answer that came too late to an earlier command must not pass for this one's.
    port.PurgeRx();
    const QByteArray packet = threespace::BuildPacket(command, data);
    if (port.Write(packet.constData(), static_cast<int>(packet.size()), timeoutMs) != 0)
        return CThreeSpaceApi::TSS_ERROR_WRITE;
    const int answerLength = threespace::ResponseLength(command);
    // A command without an answer is done once written, and the caller's answer is left untouched.
    if (answerLength <= 0)
        return CThreeSpaceApi::TSS_NO_ERROR;
    QByteArray bytes;
    if (!ReadAnswer(port, answerLength, timeoutMs, bytes))
        return bytes.isEmpty() ? CThreeSpaceApi::TSS_ERROR_NO_ANSWER : CThreeSpaceApi::TSS_ERROR_BAD_ANSWER;
    if (answer)
        *answer = bytes;
    return CThreeSpaceApi::TSS_NO_ERROR;
}

} // namespace

int ComPortNumber(const QString& portName)
{
    if (!portName.startsWith(QStringLiteral("COM")))
        return 0;
    bool ok = false;
    const int n = portName.mid(3).toInt(&ok);
    // "COM12" gives 12, while "COM", "COM1x" and "COM300" give 0, which callers take as no port.
    return ok && n >= 1 && n <= 256 ? n : 0;
}

CThreeSpaceApi::CThreeSpaceApi() = default;
// Defined here because the header only declares CMFCSerial, and destroying the map's unique_ptrs
// needs the full type.
CThreeSpaceApi::~CThreeSpaceApi() = default;

QList<CThreeSpaceApi::Found> CThreeSpaceApi::FindSensors(const QList<int>& ports)
{
    QList<Found> found;
    for (int number : ports) {
        CMFCSerial port;
        port.port = number;
        port.SetSpeed(115200);
        port.SetFormat(0);
        if (port.Open() != 0)
            continue;   // absent, or in use by another device
        QByteArray answer;
        float angles[3] = {};
        // Opening a port proves nothing about what is attached, so a sensor counts only if its
        // answer also parses as three angles. The probe runs at 115200 baud, so a sensor set to
        // another speed is not found.
        if (Exchange(port, threespace::CMD_GET_TARED_ORIENTATION_EULER, QByteArray(), &answer, answerTimeoutMs) == 0 &&
            threespace::ParseEulerAnswer(answer, angles))
            found.append({QStringLiteral("COM%1").arg(number), QByteArrayLiteral("3-Space Sensor")});
        port.Close();
    }
    return found;
}

std::uint32_t CThreeSpaceApi::CreateDevice(const QString& portName, int baudRate)
{
    const int number = ComPortNumber(portName);
    if (number == 0)
        return kInvalidId;
    auto port = std::make_unique<CMFCSerial>();
    port->port = number;
    port->SetSpeed(baudRate);
    port->SetFormat(0);
    if (port->Open() != 0)
        return kInvalidId;
    // An id is taken only after a successful open and is not given out again after CloseDevice, so
    // a stale id leads to TSS_ERROR_INVALID_ID and not to another sensor.
    const std::uint32_t id = m_nextId++;
    m_devices[id] = std::move(port);
    return id;
}

long CThreeSpaceApi::Command(std::uint32_t id, std::uint8_t command, const QByteArray& data, QByteArray* answer)
{
    const auto it = m_devices.find(id);
    if (it == m_devices.end())
        return TSS_ERROR_INVALID_ID;
    return Exchange(*it->second, command, data, answer, answerTimeoutMs);
}

void CThreeSpaceApi::CloseDevice(std::uint32_t id)
{
    // Erasing the entry destroys its port object; an unknown id has no effect.
    m_devices.erase(id);
}

const char* CThreeSpaceApi::ErrorName(long code)
{
    // The names are string literals, so the caller must not free them, and a code outside the list
    // still gets a name.
    switch (code) {
    case TSS_NO_ERROR: return "TSS_NO_ERROR";
    case TSS_ERROR_INVALID_ID: return "TSS_INVALID_ID";
    case TSS_ERROR_WRITE: return "TSS_ERROR_WRITE";
    case TSS_ERROR_NO_ANSWER: return "TSS_ERROR_NO_ANSWER";
    case TSS_ERROR_BAD_ANSWER: return "TSS_ERROR_BAD_ANSWER";
    case TSS_ERROR_UNKNOWN_COMMAND: return "TSS_ERROR_UNKNOWN_COMMAND";
    default: return "TSS_ERROR_UNKNOWN";
    }
}
