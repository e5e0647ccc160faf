// Every input through the polled sensors' reply readers: as a Modbus RTU reply to a request for
// one or two registers (the first byte picks the slave and the count), with the length its
// header announces, and as a panel meter reply line. Whatever the bytes: an accepted reply is
// exactly what was asked (slave, function 3, CRC, two bytes a register) and its value fits the
// registers; a panel meter value is finite.
#include <cmath>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/linesensor/PolledReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = size > 0 ? data[0] : 0u;
    const uint8_t* reply = size > 1 ? data + 1 : data;
    const size_t length = size > 1 ? size - 1 : 0;

    const size_t announced = bvlinesensor::ModbusReplyLength(reply, length);
    BV_FUZZ_CHECK(announced == 0 || announced == 5 || (length >= 3 && announced == static_cast<size_t>(reply[2]) + 5));

    bvlinesensor::ModbusRequest request;
    request.slave = length > 0 ? reply[0] : static_cast<uint8_t>(choice);
    if (choice & 0x80)
        request.slave = static_cast<uint8_t>(choice & 0x7F);
    request.count = static_cast<uint16_t>(choice % 4);
    request.valid = true;
    if (bvlinesensor::ParseModbusReply(reply, length, request)) {
        BV_FUZZ_CHECK(request.valid);
        BV_FUZZ_CHECK(request.count == 1 || request.count == 2);
        BV_FUZZ_CHECK(reply[0] == request.slave && reply[1] == 3 && reply[2] == 2 * request.count);
        BV_FUZZ_CHECK(length >= announced && announced == static_cast<size_t>(reply[2]) + 5);
        BV_FUZZ_CHECK(bvlinesensor::ModbusCrc16(reply, announced) == 0);
        if (request.count == 1)
            BV_FUZZ_CHECK(request.value >= -32768 && request.value <= 32767);
    } else {
        BV_FUZZ_CHECK(!request.valid);
    }

    double value = 0.0;
    if (bvlinesensor::PanelMeterValue(std::string_view(reinterpret_cast<const char*>(reply), length), value))
        BV_FUZZ_CHECK(std::isfinite(value));
    return 0;
}
