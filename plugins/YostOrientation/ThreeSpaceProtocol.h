#pragma once
// The orientation sensor's binary command protocol as its user manual describes it: a packet
// is the start byte 0xF7, the command byte, the command's data bytes and a checksum, the sum of
// all bytes after the start byte modulo 256. Multi-byte values travel big-endian (floats as
// IEEE 754 single precision). A command that returns data answers with its data bytes alone.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace threespace {

constexpr std::uint8_t kStartByte = 0xF7;

// Commands used here.
enum Command : std::uint8_t {
    CMD_GET_TARED_ORIENTATION_EULER = 1,    // no data; returns 3 floats (radians about X, Y, Z)
    CMD_TARE_WITH_CURRENT_ORIENTATION = 96, // no data
    CMD_SET_GYROSCOPE_ENABLED = 107,        // one byte
    CMD_SET_ACCELEROMETER_ENABLED = 108,    // one byte
    CMD_SET_COMPASS_ENABLED = 109,          // one byte
    CMD_SET_LED_COLOR = 238,                // three floats, red, green, blue (0..1)
};

// Data bytes a command takes and returns; -1 for a command not known here.
int CommandDataLength(std::uint8_t command);
int ResponseLength(std::uint8_t command);

// A command packet with its data.
QByteArray BuildPacket(std::uint8_t command, const QByteArray& data = QByteArray());
// Floats as big-endian bytes, and back (count floats from the bytes; false when too short).
QByteArray FloatsToBytes(const std::vector<float>& values);
bool BytesToFloats(const char* bytes, int length, int count, std::vector<float>& values);

// Takes the first whole command packet out of a byte stream (bytes before a start byte are
// dropped). Returns 1 with the command and data of a packet whose checksum holds, 0 when more
// bytes are needed, -1 when a packet was dropped (checksum wrong or command not known).
int TakePacket(QByteArray& stream, std::uint8_t& command, QByteArray& data);

// Reading of a getTaredOrientationAsEulerAngles answer: false unless it holds three finite
// floats.
bool ParseEulerAnswer(const QByteArray& answer, float angles[3]);

} // namespace threespace
