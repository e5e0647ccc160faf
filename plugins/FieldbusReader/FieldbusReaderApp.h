#pragma once
// Polls up to four Modbus RTU holding-register values (function 3) over a serial line, or over
// TCP or UDP carrying the same RTU frames, one request at a time, and posts each scaled value as
// a dredging record, or, for pitch and roll, as a motion record.
#include <cstdint>

#include "framework/PluginApp.h"
#include "framework/linesensor/PolledReplies.h"

class CFieldbusReaderApp : public CPluginApp {
public:
    static constexpr int kChannels = 4;

    CFieldbusReaderApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;
    int GetPluginMask() const override;

    // One request and its reply; true with the request's value and valid flag set.
    bool Transact(bvlinesensor::ModbusRequest& request);

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    void LoadChannels();
    // Receives the reply into the buffer until it is complete, the buffer is full or the reply
    // time is up; false when the stop signal came.
    bool ReceiveReply(std::uint8_t* reply, std::size_t& received);
    // Drops what arrived before the request (a late reply to an earlier one).
    void DiscardInput();
    void PostValue(int channel, std::int32_t value);
    int ReplyTimeoutMs() const;

    // The channels of the session, loaded once the link is open (worker thread 1 only).
    std::uint8_t m_slave[kChannels] = {};
    std::uint16_t m_bit[kChannels] = {};
    std::uint16_t m_start[kChannels] = {};
    std::uint16_t m_count[kChannels] = {};
    std::int32_t m_scale[kChannels] = {};
};
