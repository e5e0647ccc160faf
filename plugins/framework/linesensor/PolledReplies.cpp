/*
 * Builds and checks the byte frames for sensors that answer on request, and picks a number out of
 * a panel meter's text line. For Modbus one request struct goes both ways: its fields are laid out
 * into the outgoing frame, and the reply is later checked against the same struct, which then
 * receives the value. Both directions use the same CRC function. No state is kept between calls,
 * so collecting the reply bytes is the caller's work.
 */
#include "framework/linesensor/PolledReplies.h"

#include <charconv>
#include <cmath>
#include <string>

namespace bvlinesensor {

std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::array<std::uint8_t, kModbusRequestSize> BuildModbusRequest(const ModbusRequest& request)
{
    std::array<std::uint8_t, kModbusRequestSize> frame = {
        request.slave,
        request.function,
        static_cast<std::uint8_t>(request.start >> 8),
        static_cast<std::uint8_t>(request.start & 0xFF),
        static_cast<std::uint8_t>(request.count >> 8),
        static_cast<std::uint8_t>(request.count & 0xFF),
        0,
        0,
    };
    // The CRC covers the six bytes before it; the two zeros above only hold its place. Slave 1,
    // function 3, start 0, count 1 gives 01 03 00 00 00 01 84 0A.
    const std::uint16_t crc = ModbusCrc16(frame.data(), 6);
    frame[6] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[7] = static_cast<std::uint8_t>(crc >> 8);
    return frame;
}

std::size_t ModbusReplyLength(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2)
        return 0;
    if (bytes[1] & 0x80)
        return 5;   // address, function | 0x80, exception code, CRC
    if (size < 3)
        return 0;
    // A count byte of 4, two registers, gives 9. The count byte is not checked here, so the result
    // can reach 260, more than kModbusReplyBuffer.
    return static_cast<std::size_t>(bytes[2]) + 5;
}

bool ParseModbusReply(const std::uint8_t* bytes, std::size_t size, ModbusRequest& request)
{
    // Cleared first so that each early return leaves the request marked invalid; value then keeps
    // what it held before.
    request.valid = false;
    if (!bytes || size < 5)
        return false;
    const std::size_t n = bytes[2];
    if (size < n + 5 || bytes[0] != request.slave || bytes[1] != 3)
        return false;
    // A reply of another length than asked would put CRC bytes into the value.
    if (n != 2u * request.count)
        return false;
    const std::uint16_t crc = ModbusCrc16(bytes, n + 3);
    if (bytes[n + 3] != (crc & 0xFF) || bytes[n + 4] != (crc >> 8))
        return false;
    if (request.count == 1) {
        // The step through 16 bits gives the sign: FF 9C is 65436 unsigned and becomes -100.
        request.value = static_cast<std::int16_t>(static_cast<std::uint16_t>((bytes[3] << 8) | bytes[4]));
    } else if (request.count == 2) {
        const std::uint32_t raw = (static_cast<std::uint32_t>(bytes[3]) << 24) | (static_cast<std::uint32_t>(bytes[4]) << 16) |
                                  (static_cast<std::uint32_t>(bytes[5]) << 8) | bytes[6];
        request.value = static_cast<std::int32_t>(raw);
    } else {
        return false;
    }
    request.valid = true;
    return true;
}

namespace {

bool PanelBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool PanelDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number a word begins with, and nothing with digits after it.
bool PanelWordValue(std::string_view word, double& value)
{
    // from_chars takes neither a leading plus nor separators, so the number is copied without
    // them: "+1,234.5" becomes "1234.5".
    std::string number;
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        if (word[i] == '-')
            number += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (PanelDigit(c)) {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else if (c == ',' && !point && i > 0 && PanelDigit(word[i - 1]) && i + 1 < word.size() &&
                   PanelDigit(word[i + 1])) {
            continue;   // thousands separator
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    // A digit after the number rejects the whole word: "1.2.3" stops at the second point and fails
    // on the 3.
    for (; i < word.size(); ++i)
        if (PanelDigit(word[i]))
            return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool PanelMeterValue(std::string_view line, double& value)
{
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && PanelBlank(line[i]))
            ++i;
        const std::size_t begin = i;
        while (i < line.size() && !PanelBlank(line[i]))
            ++i;
        // PanelWordValue writes value only on success, so a line without a number leaves the
        // caller's variable unchanged.
        if (i > begin && PanelWordValue(line.substr(begin, i - begin), value))
            return true;
    }
    return false;
}

} // namespace bvlinesensor
