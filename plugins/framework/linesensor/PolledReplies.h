#pragma once
// The frames of the sensors that answer only when asked: Modbus RTU reads of holding registers
// (function 3) and the panel meter's value line. Pure functions: the plug-ins, their tests and
// the fuzz target call these same ones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bvlinesensor {

// ---- Modbus RTU ------------------------------------------------------------------------------

// The Modbus RTU CRC-16 (initial value 0xFFFF, reflected polynomial 0xA001). On the wire the low
// byte goes first.
std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::size_t length);

// One read of holding registers: what is asked, and what the reply gave.
struct ModbusRequest {
    std::uint8_t slave = 0;
    std::uint8_t function = 3;
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    std::int32_t value = 0;   // out
    bool valid = false;       // out
};

constexpr std::size_t kModbusRequestSize = 8;
constexpr std::size_t kModbusReplyBuffer = 32;

// The 8-byte request: slave, function, start (high, low), count (high, low), CRC (low, high).
std::array<std::uint8_t, kModbusRequestSize> BuildModbusRequest(const ModbusRequest& request);

// The length the reply whose first bytes these are will have once complete: 5 for an exception
// reply (function byte with bit 7 set), byte count + 5 otherwise; 0 while too few bytes are in
// to tell. A receiver reads until it has that many bytes (or its buffer is full, or time is up).
std::size_t ModbusReplyLength(const std::uint8_t* bytes, std::size_t size);

// Checks the received bytes as the reply to the request and takes its value: at least 5 bytes;
// the byte count n (byte 2) equal to two bytes per register asked and all n + 5 bytes there;
// the slave's address and function 3 echoed; the CRC over the first n + 3 bytes in bytes n + 3
// (low) and n + 4 (high). One register is a signed 16-bit value, two registers a signed 32-bit
// value (first register high), both big-endian. Sets value and valid; false (valid clear) when
// the reply is not accepted or the count is neither 1 nor 2.
bool ParseModbusReply(const std::uint8_t* bytes, std::size_t size, ModbusRequest& request);

// ---- panel meter -----------------------------------------------------------------------------

// The request that makes the panel meter send its value (no line end).
constexpr std::string_view kPanelMeterRequest = "N0TA*";

// The value of the meter's reply line. The line is cut into words at white space; the value is
// the first word that begins with a number (sign, digits, decimal point; commas between digits
// are thousands separators) followed by nothing but a unit without digits: "12.75",
// "VAL +0012.50 M" and "1,234.5" give 12.75, 12.5 and 1234.5. Words of a label ("VAL", "INP2")
// are passed over, so their digits never become part of the value. False when no word is a
// number.
bool PanelMeterValue(std::string_view line, double& value);

} // namespace bvlinesensor
