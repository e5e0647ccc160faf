/*
 * Polls the configured Modbus sensors one after another and posts each scaled reading to the host
 * window. OnStart opens the link and then loads the channel settings; each call of Process makes
 * one round, in which Transact sends a request and collects the reply and PostValue turns the
 * result into a motion or dredging record. A channel that gets no usable reply is simply skipped
 * until the next round. The per-channel arrays filled by LoadChannels are what Process and
 * PostValue work from.
 */
#include "FieldbusReader/FieldbusReaderApp.h"

#include <cstdlib>

#include "FieldbusReader/DialogFieldbusConfig.h"
#include "acquisition/RawDataDredging.h"
#include "acquisition/RawDataMotion.h"
#include "foundation/AppServices.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "framework/MFCSerial.h"
#include "framework/Tcp.h"
#include "framework/Udp.h"
#include "framework/linesensor/DredgeDecoders.h"
#include "platform/Clock.h"

namespace {

const QString kFieldbusGeneral = QStringLiteral("General");
const QString kFieldbusName = QStringLiteral("Modbus-RTU plugin for dredging sensors");

constexpr unsigned kPollPauseMs = 100;
constexpr int kNetworkReplyMs = 1000;     // a silent device on a network link
constexpr int kSerialFallbackReplyMs = 500;
// These two must equal the P and R bits of the dialog's channel list.
constexpr std::uint16_t kPitchBit = 0x0004;
constexpr std::uint16_t kRollBit = 0x0040;

// The default applies only when no number can be read; a stored "0" stays 0. Text after the digits
// is ignored, as in the dialog.
long FieldbusKey(const QString& parameters, const QString& key, int base, long defaultValue)
{
    QString text;
    GetParameter(parameters, text, key);
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return defaultValue;
    char* end = nullptr;
    const long value = std::strtol(bytes.constData(), &end, base);
    return end == bytes.constData() ? defaultValue : value;
}

QString FieldbusDump(const char* title, const std::uint8_t* bytes, std::size_t count)
{
    QString text = QString::fromLatin1(title);
    for (std::size_t i = 0; i < count; ++i)
        text += QString::asprintf(" %02X", static_cast<unsigned>(bytes[i]));
    return text;
}

} // namespace

CFieldbusReaderApp::CFieldbusReaderApp()
    : CPluginApp(QStringLiteral("FieldbusReader"))
{
    // Modbus RTU lines run at 19200 bit/s with even parity (E-8-1).
    config.serialSpeed = 19200;
    config.serialFormat = 4;
}

QString CFieldbusReaderApp::GetPluginName() const
{
    return kFieldbusName;
}

QString CFieldbusReaderApp::GetPluginDesc() const
{
    return kFieldbusName;
}

int CFieldbusReaderApp::GetPluginType() const
{
    return 0x8004;
}

int CFieldbusReaderApp::GetPluginMask() const
{
    // This is the union of the bits in the dialog's channel list: V1, H1 and P give 0x0007, V2, H2
    // and R 0x0070, V3 and H3 0x0300, and Y 0x4000. A new channel has to be added here, in that
    // list and in PostValue.
    return 0x4377;
}

void CFieldbusReaderApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Plugin started");
    if (OpenConnection() != 0) {
        // Without a link there is nothing to poll: the plug-in reports the failure and ends.
        WriteLog(GetTimeSeconds(), LOG_ERROR, kFieldbusGeneral, "Failed to open or initialize connection.");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    LoadChannels();
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kFieldbusGeneral, "Plugin is running successfully.");
}

void CFieldbusReaderApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Plugin stopped.");
}

// The casts keep only the low bits, so a device of 17F becomes 7F. Without an Msk key the bit is
// 0, and Process passes over the channel.
void CFieldbusReaderApp::LoadChannels()
{
    const QString& parameters = config.advancedOptions;
    for (int i = 0; i < kChannels; ++i) {
        const QString n = QString::number(i + 1);
        m_slave[i] = static_cast<std::uint8_t>(FieldbusKey(parameters, QStringLiteral("Dev") + n, 16, 0x7F));
        m_start[i] = static_cast<std::uint16_t>(FieldbusKey(parameters, QStringLiteral("Reg") + n, 16, 0x02));
        m_count[i] = static_cast<std::uint16_t>(FieldbusKey(parameters, QStringLiteral("Siz") + n, 16, 0x02));
        m_scale[i] = static_cast<std::int32_t>(FieldbusKey(parameters, QStringLiteral("Scl") + n, 10, 100));
        m_bit[i] = static_cast<std::uint16_t>(FieldbusKey(parameters, QStringLiteral("Msk") + n, 10, 0));
        WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Sensor %d - Configuration", i + 1);
        WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Device Address: %02X (HEX)", static_cast<unsigned>(m_slave[i]));
        WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Start Register: %02X (HEX)", static_cast<unsigned>(m_start[i]));
        WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Register Length: %02X words", static_cast<unsigned>(m_count[i]));
        WriteLog(GetTimeSeconds(), LOG_INFO, kFieldbusGeneral, "Data Scale Factor: %ld", static_cast<long>(m_scale[i]));
    }
}

// One polling round. The link is used by one request at a time, and a stop request ends the round
// after the current channel.
void CFieldbusReaderApp::Process()
{
    bool used = false;
    for (int i = 0; i < kChannels; ++i) {
        if (m_bit[i] == 0)
            continue;
        // Set before the settings are checked: a channel with an unusable count or scale still
        // reaches the pause below and so can't make the worker spin.
        used = true;
        // Only one or two registers make a value, and a scale of 0 none at all.
        if ((m_count[i] == 1 || m_count[i] == 2) && m_scale[i] != 0) {
            bvlinesensor::ModbusRequest request;
            request.slave = m_slave[i];
            request.function = 3;
            request.start = m_start[i];
            request.count = m_count[i];
            if (Transact(request) && request.valid)
                PostValue(i, request.value);
        }
        // The pause follows each channel in use, answered or not, so three channels add 300 ms to
        // a round on top of their reply times.
        if (WaitForStop(kPollPauseMs))
            return;
    }
    // Nothing to ask: pause all the same, so the worker does not spin.
    if (!used)
        WaitForStop(kPollPauseMs);
}

// Returns true only when the reply was parsed successfully into request. Old input is dropped
// before writing, because a late answer to the previous request would otherwise be taken for this
// one; dropping it after the write could lose the new reply.
bool CFieldbusReaderApp::Transact(bvlinesensor::ModbusRequest& request)
{
    request.valid = false;
    const auto frame = bvlinesensor::BuildModbusRequest(request);
    DiscardInput();
    if (WriteAll(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size())) != 0) {
        // A link that broke is noticed, and opened again in time, by the framework's wait.
        WaitForData();
        return false;
    }
    // Asked once, so that a request and its response are either both logged or both left out.
    const bool monitor = IsMonitorOpen();
    if (monitor)
        WriteLogText(GetTimeSeconds(), LOG_RAW, RawCategory(), FieldbusDump("Sent Request:", frame.data(), frame.size()));
    std::uint8_t reply[bvlinesensor::kModbusReplyBuffer] = {};
    std::size_t received = 0;
    // True does not mean a full reply: a timeout also ends this way, with whatever came in. The
    // bytes are logged first, and ParseModbusReply then decides whether they are usable.
    const bool completed = ReceiveReply(reply, received);
    if (monitor)
        WriteLogText(GetTimeSeconds(), LOG_RAW, RawCategory(), FieldbusDump("Recv Response:", reply, received));
    return completed && bvlinesensor::ParseModbusReply(reply, received, request);
}

// Connection 0 is the serial link, which uses its own configured timeout when that is above 0 and
// 500 ms otherwise.
int CFieldbusReaderApp::ReplyTimeoutMs() const
{
    if (config.connection != 0)
        return kNetworkReplyMs;
    return config.serialTimeout > 0 ? static_cast<int>(config.serialTimeout) : kSerialFallbackReplyMs;
}

// A reply with two registers has 9 bytes: address, function, byte count, four data bytes and two
// of checksum. If 5 arrive first, the loop waits again and appends the other 4 behind them. The
// deadline covers the whole reply and is not extended by each piece.
bool CFieldbusReaderApp::ReceiveReply(std::uint8_t* reply, std::size_t& received)
{
    received = 0;
    const std::uint64_t deadline = bvplatform::TickCount64() + static_cast<std::uint64_t>(ReplyTimeoutMs());
    // A reply may come in pieces: read on until it has the length its first bytes announce.
    while (received < bvlinesensor::kModbusReplyBuffer) {
        // A length of 0 means that the bytes so far don't tell it yet, so reading goes on.
        const std::size_t length = bvlinesensor::ModbusReplyLength(reply, received);
        if (length != 0 && received >= length)
            break;
        if (bvplatform::TickCount64() >= deadline)
            break;
        const int wait = WaitForData();
        // Only this result abandons the exchange; other non-zero results go back to the deadline
        // check.
        if (wait == 1)
            return false;
        if (wait != 0)
            continue;
        const int count = ReadBytes(reinterpret_cast<char*>(reply) + received,
                                    static_cast<int>(bvlinesensor::kModbusReplyBuffer - received));
        if (count > 0)
            received += static_cast<std::size_t>(count);
    }
    return true;
}

// Takes the same choice of link as the configuration: serial, then TCP for socketType 0, else UDP.
// The serial port can purge its buffer, while the sockets are read into scratch until a read
// brings nothing more.
void CFieldbusReaderApp::DiscardInput()
{
    char scratch[64];
    if (config.connection == 0) {
        if (serial && serial->IsOpen())
            serial->PurgeRx();
    } else if (config.socketType == 0) {
        if (tcp)
            while (tcp->Read(scratch, static_cast<int>(sizeof scratch)) > 0) {
            }
    } else if (udpLocal && udpLocal->IsOpen()) {
        int got = 0;
        while (udpLocal->Receive(scratch, static_cast<int>(sizeof scratch), &got) == 0) {
        }
    }
}

// A raw 1234 with a scale of 100 becomes 12.34; the division is done in double to keep the
// fraction. The scale must not be 0, which Process checks before it sends the request.
void CFieldbusReaderApp::PostValue(int channel, std::int32_t value)
{
    const double scaled = static_cast<double>(value) / static_cast<double>(m_scale[channel]);
    const std::uint16_t bit = m_bit[channel];
    CRawData* record = nullptr;
    std::uint16_t flags = 0;
    // Pitch and roll travel in a motion record, whose flags are 2 and 4 and not the channel bits
    // 0x0004 and 0x0040.
    if (bit == kPitchBit || bit == kRollBit) {
        auto* motion = new CRawDataMotion;
        if (bit == kPitchBit) {
            motion->pitch = scaled;
            flags = 2;
        } else {
            motion->roll = scaled;
            flags = 4;
        }
        record = motion;
    } else {
        constexpr std::uint16_t kDredgingBits = 0x4333;   // V1 to V3, H1 to H3, Y
        const int slot = bvlinesensor::DredgeSlot(bit);
        // The mask test refuses values with any bit outside the dredging channels: 8 & 0x4333 is
        // 0, not 8, so nothing is posted. It comes before the allocation, so returning here leaks
        // no record.
        if (slot < 0 || (bit & kDredgingBits) != bit)
            return;   // not a bit of the channel table
        auto* dredging = new CRawDataDredging;
        dredging->channels[slot] = scaled;
        // The flag marks the single slot that was filled, since each record carries one channel.
        flags = bit;
        record = dredging;
    }
    // Polled values carry no device latency.
    record->word = static_cast<DWORD>(config.id);
    record->time = GetTimeSeconds();
    record->latency = 0.0;
    record->flags = flags;
    // The handle is loaded once, so the null test and the post use the same window. A successful
    // post hands the record to the receiver; with no window or a failed post it still belongs to
    // this method and is deleted.
    const HWND window = hostWindow.load();
    if (!window || !PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
        delete record;
}

namespace {
CFieldbusReaderApp theApp;
} // namespace

BV_PLUGIN_EXPORT_GET_MASK()

BV_PLUGIN_EXPORT_CONFIGURE(CDialogFieldbusConfig)
