#pragma once
// A serial port opened by its number (the profile's port table, platform/SerialPorts.h, gives
// the device path). Reads never block in the driver: bytes that arrived are taken at once, in
// requests of at most chunkSize bytes, and kept in a look-ahead buffer until delivered. Waits
// happen in poll(), which an interrupt event (the plug-in's stop or wake signal) also ends.
//
// Result codes: 0 success; 10201 in use, 10202 no such device, 10204 other open failure; -1 for
// a port number outside 1..256.
#include <QString>
#include <memory>
#include <termios.h>

#include "platform/SyncEvent.h"
#include "platform/WinTypes.h"

class CMFCSerial {
public:
    CMFCSerial();
    ~CMFCSerial();
    CMFCSerial(const CMFCSerial&) = delete;
    CMFCSerial& operator=(const CMFCSerial&) = delete;

    // Opens the port with port, speed, format and readTimeout as set; 0 or a code.
    int Open();
    // Lets the bytes written go out first, for at most the time they take at the port's speed
    // (the configured one when the port's cannot be told) and a margin, and never more than two
    // seconds; what is still queued then is purged, and the port closed.
    void Close();
    bool IsOpen() const { return handle >= 0; }
    // The device went away under the open port (unplugged adapter, closed pseudo-terminal).
    bool IsLost() const { return m_lost; }
    // Device path the port was opened at (for messages).
    QString DevicePath() const { return m_path; }

    // Discards received bytes not yet read (the look-ahead included) / bytes not yet sent.
    void PurgeRx();
    void PurgeTx();

    // 0 when one byte was delivered, -1 when none is there now.
    int ReadChar(BYTE* c);
    // Reads one line of printable characters (0x20..0x7F, at most 4096) ended by CR or LF.
    // 0 for a non-empty line; -1 for an empty one, when readTimeout passes without a byte, when
    // an interrupt event is set before the line has begun, or when the stop event is set while
    // bytes keep coming. The text received so far is always assigned.
    int ReadLine(QString* text);
    // True when the last ReadLine stopped at a CR or LF (false after a time-out, an interrupt
    // or a lost device, which may leave the rest of a line unread).
    bool LineEnded() const { return m_lineEnded; }
    // Writes the bytes, waiting at most the time-out for room; 0 when at least one byte went.
    int Write(const char* bytes, int count, int timeoutMs);

    void SetFormat(int code) { format = code; }
    void SetSpeed(int bitsPerSecond) { speed = bitsPerSecond; }
    void SetReadTimeout(int milliseconds) { readTimeout = milliseconds; }
    // Events that end a wait for the first byte of a line (either may be null).
    void SetInterrupt(std::shared_ptr<bvplatform::CSyncEvent> stop, std::shared_ptr<bvplatform::CSyncEvent> wake);

    int handle = -1;                       // file descriptor of the open port
    std::unique_ptr<BYTE[]> lookAhead;     // bytes received but not yet delivered
    int lookAheadCount = 0;
    int port = 1;                          // port number
    int chunkSize = 64;                    // largest read request, buffered bytes included
    int speed = 4800;                      // bits per second
    int format = 0;                        // line format code, see ApplyFormat
    int readTimeout = 1000;                // milliseconds

    // Sets data bits, parity and stop bits of a line format code: 0 N-8-1, 1 E-7-1, 2 N-8-2,
    // 3 E-7-2, 4 E-8-1, 5 O-7-1; other codes leave them as they are.
    static void ApplyFormat(termios& tio, int format);

    static constexpr int kLookAheadSize = 16385;
    static constexpr int kMaxLine = 4096;

private:
    // Reads what has arrived into the look-ahead buffer; false when nothing came. Marks the
    // port lost when the device is gone.
    bool Fill();
    // Waits up to the time-out for input; false on time-out, interrupt or loss.
    bool WaitReadable(int timeoutMs, bool interruptible);
    // Waits until the transmit queue is empty, at most as long as its bytes take at the port's
    // speed and a margin, within the two-second limit; false when bytes are left.
    bool DrainTx();

    std::shared_ptr<bvplatform::CSyncEvent> m_stop;
    std::shared_ptr<bvplatform::CSyncEvent> m_wake;
    QString m_path;
    bool m_lost = false;
    bool m_lineEnded = false;
};
