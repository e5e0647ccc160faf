#include "framework/MFCSerial.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/SerialPorts.h"

namespace {

constexpr int kApplyTries = 3;
constexpr unsigned kSettleMs = 250;
// Time allowed beyond what the queued bytes take on the line when the port closes (driver and
// adapter latency), the most bits one byte takes (start, 8 data, parity and 2 stop bits), and the
// longest a close waits whatever the speed and the queue: a stop is never held longer by a port
// that does not drain (a stop command is a few bytes; what a full queue has left is purged).
constexpr std::uint64_t kDrainMarginMs = 200;
constexpr std::uint64_t kMaxFrameBits = 12;
constexpr std::uint64_t kDrainLimitMs = 2000;
constexpr unsigned kDrainPollMs = 2;

struct SpeedEntry {
    int bps;
    speed_t constant;
};
constexpr SpeedEntry kSpeeds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

speed_t SpeedConstant(int bitsPerSecond, bool& known)
{
    for (const SpeedEntry& e : kSpeeds) {
        if (e.bps == bitsPerSecond) {
            known = true;
            return e.constant;
        }
    }
    known = false;
    return B0;
}

// Bits per second of a speed constant; 0 for one not in the table.
int SpeedBits(speed_t constant)
{
    for (const SpeedEntry& e : kSpeeds)
        if (e.constant == constant)
            return e.bps;
    return 0;
}

bool IsLossError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

} // namespace

// Data bits, parity and stop bits of a line format code; other codes keep the port's own.
void CMFCSerial::ApplyFormat(termios& tio, int format)
{
    struct Format {
        tcflag_t size;
        bool parity;
        bool odd;
        bool twoStops;
    };
    static constexpr Format kFormats[] = {
        {CS8, false, false, false},   // 0 N-8-1
        {CS7, true, false, false},    // 1 E-7-1
        {CS8, false, false, true},    // 2 N-8-2
        {CS7, true, false, true},     // 3 E-7-2
        {CS8, true, false, false},    // 4 E-8-1
        {CS7, true, true, false},     // 5 O-7-1
    };
    if (format < 0 || format >= static_cast<int>(std::size(kFormats)))
        return;
    const Format& f = kFormats[format];
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    tio.c_cflag |= f.size;
    if (f.parity)
        tio.c_cflag |= PARENB;
    if (f.odd)
        tio.c_cflag |= PARODD;
    if (f.twoStops)
        tio.c_cflag |= CSTOPB;
}

CMFCSerial::CMFCSerial() = default;

CMFCSerial::~CMFCSerial()
{
    Close();
}

void CMFCSerial::SetInterrupt(std::shared_ptr<bvplatform::CSyncEvent> stop, std::shared_ptr<bvplatform::CSyncEvent> wake)
{
    m_stop = std::move(stop);
    m_wake = std::move(wake);
}

int CMFCSerial::Open()
{
    if (port < bvplatform::kSerialPortFirst || port > bvplatform::kSerialPortLast) {
        Close();
        return -1;
    }
    Close();
    m_lost = false;
    m_path = bvplatform::SerialPortPath(port);
    if (m_path.isEmpty())
        return 10202;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENODEV || error == ENXIO)
            return 10202;
        if (error == EACCES || error == EPERM || error == EBUSY)
            return 10201;
        return 10204;
    }
    // No sharing: a second open of the same port, by this or another program, is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno == EWOULDBLOCK ? 10201 : 10204;
    }
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return 10204;
    }
    ::ioctl(fd, TIOCEXCL);
    handle = fd;
    lookAhead = std::make_unique<BYTE[]>(kLookAheadSize);
    std::memset(lookAhead.get(), 0, kLookAheadSize);
    lookAheadCount = 0;

    bool known = false;
    const speed_t constant = SpeedConstant(speed, known);
    if (known) {
        ::cfsetispeed(&tio, constant);
        ::cfsetospeed(&tio, constant);
    }
    ApplyFormat(tio, format);
    // Binary: no translation, no echo, no signals, no flow control, no character replacement.
    // The parity-check flag (INPCK) keeps its value.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    tio.c_cflag |= CLOCAL | CREAD;
    // Reads return at once with what has arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // A setting the driver refuses is not fatal: the port runs with what the driver kept.
    for (int i = 0; i < kApplyTries; ++i) {
        if (::tcsetattr(fd, TCSANOW, &tio) == 0)
            break;
    }
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);
    bvplatform::SleepMilliseconds(kSettleMs);
    PurgeTx();
    PurgeRx();
    return 0;
}

void CMFCSerial::Close()
{
    if (handle >= 0) {
        // Bytes written last (a device's stop command, a colour set at stop) go out before the
        // port closes; only what a stuck port has not sent in its time is purged.
        if (m_lost || !DrainTx())
            PurgeTx();
        PurgeRx();
        ::flock(handle, LOCK_UN);
        ::close(handle);
        handle = -1;
    }
    lookAhead.reset();
    lookAheadCount = 0;
}

void CMFCSerial::PurgeRx()
{
    if (handle < 0)
        return;
    ::tcflush(handle, TCIFLUSH);
    lookAheadCount = 0;
}

bool CMFCSerial::DrainTx()
{
    int queued = 0;
    if (handle < 0 || ::ioctl(handle, TIOCOUTQ, &queued) != 0)
        return false;
    if (queued <= 0)
        return true;
    // The port's own speed (the one asked for may have been refused); the configured one when
    // the port's cannot be told, and the slowest there is when neither can.
    termios tio{};
    int bps = ::tcgetattr(handle, &tio) == 0 ? SpeedBits(::cfgetospeed(&tio)) : 0;
    if (bps <= 0)
        bps = speed > 0 ? speed : kSpeeds[0].bps;
    const std::uint64_t lineMs = (static_cast<std::uint64_t>(queued) * kMaxFrameBits * 1000 + static_cast<std::uint64_t>(bps) - 1) /
                                 static_cast<std::uint64_t>(bps);
    const std::uint64_t deadline = bvplatform::TickCount64() + std::min(lineMs + kDrainMarginMs, kDrainLimitMs);
    for (;;) {
        if (::ioctl(handle, TIOCOUTQ, &queued) != 0)
            return false;
        if (queued <= 0)
            return true;
        if (bvplatform::TickCount64() >= deadline)
            return false;
        bvplatform::SleepMilliseconds(kDrainPollMs);
    }
}

void CMFCSerial::PurgeTx()
{
    if (handle < 0)
        return;
    ::tcflush(handle, TCOFLUSH);
}

bool CMFCSerial::Fill()
{
    if (handle < 0 || m_lost)
        return false;
    const int room = std::max(1, chunkSize - lookAheadCount);
    const int space = std::min(room, kLookAheadSize - lookAheadCount);
    if (space <= 0)
        return false;
    const ssize_t n = ::read(handle, lookAhead.get() + lookAheadCount, static_cast<size_t>(space));
    if (n > 0) {
        lookAheadCount += static_cast<int>(n);
        return true;
    }
    if (n < 0 && IsLossError(errno))
        m_lost = true;
    return false;
}

bool CMFCSerial::WaitReadable(int timeoutMs, bool interruptible)
{
    if (handle < 0 || m_lost)
        return false;
    pollfd fds[3];
    int count = 0;
    fds[count++] = {handle, POLLIN, 0};
    if (interruptible) {
        for (const auto& event : {m_stop, m_wake}) {
            if (!event)
                continue;
            const int fd = event->Descriptor();
            if (fd >= 0)
                fds[count++] = {fd, POLLIN, 0};
        }
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(count), std::max(0, timeoutMs));
    if (ready <= 0)
        return false;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // The device hung up. Bytes that arrived before are still delivered; after them the
        // port is lost (a read would only return nothing, at once, again and again).
        int pending = 0;
        if (::ioctl(handle, FIONREAD, &pending) != 0 || pending <= 0) {
            m_lost = true;
            return false;
        }
        return true;
    }
    return (fds[0].revents & POLLIN) != 0;
}

int CMFCSerial::ReadChar(BYTE* c)
{
    if (lookAheadCount == 0 && !Fill())
        return -1;
    if (lookAheadCount == 0)
        return -1;
    if (c)
        *c = lookAhead[0];
    --lookAheadCount;
    if (lookAheadCount > 0)
        std::memmove(lookAhead.get(), lookAhead.get() + 1, static_cast<size_t>(lookAheadCount));
    return 0;
}

int CMFCSerial::ReadLine(QString* text)
{
    QByteArray collected;
    m_lineEnded = false;
    auto finish = [&](int result) {
        if (text)
            *text = QString::fromLatin1(collected);
        return result;
    };
    if (handle < 0)
        return finish(-1);
    std::uint64_t deadline = bvplatform::TickCount64() + static_cast<std::uint64_t>(std::max(0, readTimeout));
    bool begun = false;
    unsigned received = 0;
    for (;;) {
        const std::uint64_t now = bvplatform::TickCount64();
        if (now >= deadline)
            return finish(-1);
        BYTE c = 0;
        if (ReadChar(&c) != 0) {
            if (m_lost)
                return finish(-1);
            // Nothing there: wait for the next byte (a stop or wake ends the wait for the first).
            if (!WaitReadable(static_cast<int>(deadline - now), !begun)) {
                if (m_lost || (!begun && ((m_stop && m_stop->IsSet()) || (m_wake && m_wake->IsSet()))))
                    return finish(-1);
            }
            continue;
        }
        begun = true;
        // A device that streams without ever ending a line must not hold off a stop.
        if ((++received & 63) == 0 && m_stop && m_stop->IsSet())
            return finish(-1);
        deadline = bvplatform::TickCount64() + static_cast<std::uint64_t>(std::max(0, readTimeout));
        if (c == '\r' || c == '\n') {
            m_lineEnded = true;
            return finish(collected.isEmpty() ? -1 : 0);
        }
        if (c < 0x20 || c >= 0x80)
            continue;
        if (collected.size() < kMaxLine)
            collected.append(static_cast<char>(c));
    }
}

int CMFCSerial::Write(const char* bytes, int count, int timeoutMs)
{
    if (handle < 0 || !bytes || count <= 0)
        return -1;
    const std::uint64_t deadline = bvplatform::TickCount64() + static_cast<std::uint64_t>(std::max(0, timeoutMs));
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(handle, bytes + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            if (IsLossError(errno))
                m_lost = true;
            break;
        }
        const std::uint64_t now = bvplatform::TickCount64();
        if (now >= deadline)
            break;
        pollfd fd{handle, POLLOUT, 0};
        if (::poll(&fd, 1, static_cast<int>(deadline - now)) <= 0)
            break;
    }
    return written > 0 ? 0 : -1;
}
