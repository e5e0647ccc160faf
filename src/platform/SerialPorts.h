#pragma once
// Serial ports by number. Devices are configured with a port number (1..256); the profile keeps
// the table that maps each number to a device path, in section "SerialPorts" as values "COM<n>".
// The machine's ports (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, and /dev/serial/by-id/* in place
// of the USB device they name) get a number the first time they are seen and keep it, so a
// device's settings stay valid when adapters are plugged in another order. Any path can be
// mapped by hand, e.g. a pseudo-terminal. Safe to use from any thread.
#include <QList>
#include <QString>
#include <QStringList>

namespace bvplatform {

constexpr int kSerialPortFirst = 1;
constexpr int kSerialPortLast = 256;

// Device paths of the serial ports present on this machine, in a stable order.
QStringList ScanSerialDevices();

// Gives every present port that has no number yet the lowest free number. Existing entries are
// kept, also those of devices that are unplugged now.
void RefreshSerialPortTable();

// The device path of a port number; empty when the number is outside 1..256 or not mapped (the
// table is refreshed once before giving up).
QString SerialPortPath(int port);

// Maps a number to a path (an empty path removes the entry). False for a number outside 1..256.
bool MapSerialPort(int port, const QString& path);

// Numbers whose device exists now, in ascending order, after a refresh of the table.
QList<int> AvailableSerialPorts();

} // namespace bvplatform
