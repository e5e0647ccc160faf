/*
 * Turns commands and their data into checksummed packets and finds such packets again in a byte
 * stream. TakePacket undoes what BuildPacket does and sizes a packet through CommandDataLength,
 * since the packet carries no length of its own. Nothing is kept between calls: the caller holds
 * the stream buffer.
 */
#include "YostOrientation/ThreeSpaceProtocol.h"

#include <cmath>
#include <cstring>

namespace threespace {

int CommandDataLength(std::uint8_t command)
{
    switch (command) {
    case CMD_GET_TARED_ORIENTATION_EULER:
    case CMD_TARE_WITH_CURRENT_ORIENTATION:
        return 0;
    case CMD_SET_GYROSCOPE_ENABLED:
    case CMD_SET_ACCELEROMETER_ENABLED:
    case CMD_SET_COMPASS_ENABLED:
        return 1;
    case CMD_SET_LED_COLOR:
        return 12;
    default:
        return -1;
    }
}

int ResponseLength(std::uint8_t command)
{
    if (command == CMD_GET_TARED_ORIENTATION_EULER)
        return 12;
    return CommandDataLength(command) < 0 ? -1 : 0;
}

QByteArray BuildPacket(std::uint8_t command, const QByteArray& data)
{
    QByteArray packet;
    packet.reserve(data.size() + 3);
    packet.append(static_cast<char>(kStartByte));
    packet.append(static_cast<char>(command));
    packet.append(data);
    // The start byte stays out of the sum: the tare command 96 without data becomes F7 60 60.
    unsigned sum = command;
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    packet.append(static_cast<char>(sum & 0xFF));
    return packet;
}

QByteArray FloatsToBytes(const std::vector<float>& values)
{
    QByteArray out;
    for (float v : values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        // Shifting the bit pattern gives the same order on any host: 1.0f, 0x3F800000, becomes 3F
        // 80 00 00.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(static_cast<char>((bits >> shift) & 0xFF));
    }
    return out;
}

bool BytesToFloats(const char* bytes, int length, int count, std::vector<float>& values)
{
    values.clear();
    if (!bytes || count < 0 || length < count * 4)
        return false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        // The unsigned cast keeps a byte of 0x80 or more from sign-extending over the bytes
        // already shifted in.
        for (int b = 0; b < 4; ++b)
            bits = (bits << 8) | static_cast<unsigned char>(bytes[i * 4 + b]);
        float v = 0.0f;
        std::memcpy(&v, &bits, 4);
        values.push_back(v);
    }
    return true;
}

int TakePacket(QByteArray& stream, std::uint8_t& command, QByteArray& data)
{
    const qsizetype start = stream.indexOf(static_cast<char>(kStartByte));
    if (start < 0) {
        stream.clear();
        return 0;
    }
    stream.remove(0, start);
    if (stream.size() < 2)
        return 0;
    const std::uint8_t cmd = static_cast<std::uint8_t>(stream[1]);
    const int length = CommandDataLength(cmd);
    if (length < 0) {
        // Only the start byte goes, because 0xF7 may also occur inside data; the next call
        // searches from the byte after it and can still find a real packet there.
        stream.remove(0, 1);
        return -1;
    }
    if (stream.size() < length + 3)
        return 0;
    unsigned sum = cmd;
    for (int i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(stream[2 + i]);
    const bool valid = static_cast<unsigned char>(stream[2 + length]) == (sum & 0xFF);
    if (!valid) {
        stream.remove(0, 1);
        return -1;
    }
    command = cmd;
    data = stream.mid(2, length);
    stream.remove(0, length + 3);
    return 1;
}

bool ParseEulerAnswer(const QByteArray& answer, float angles[3])
{
    std::vector<float> v;
    if (answer.size() != 12 || !BytesToFloats(answer.constData(), static_cast<int>(answer.size()), 3, v))
        return false;
    // A false return may leave angles partly overwritten, so they count only on true.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]))
            return false;
        angles[i] = v[i];
    }
    return true;
}

} // namespace threespace
