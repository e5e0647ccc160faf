/*
 * Drives an echosounder with text commands sent through a port, and keeps the settings it reads or
 * sends in a shared key and value text. Each command passes through SendCommand, which frames it
 * with a CCommandExchange, writes it and feeds in received bytes until the expected text appears
 * or the deadline passes. Start-up reads the settings, picks the output format and sends #go;
 * applying takes the Apply flag, sends the stored values and ends with #go again. Both enter
 * command mode first. The parameter text is shared between threads, so every access to it is made
 * under its lock.
 */
#include "Korvosound/protocol/KorvosoundCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Korvosound/protocol/KorvosoundStream.h"
#include "foundation/AppServices.h"
#include "framework/PluginHelpers.h"

namespace bvkorvo {

namespace {

// Shared by the command mode, channel and frequency loops. With a silent sounder each try costs at
// least one full reply deadline, so a larger count lengthens start-up noticeably.
constexpr int kAttempts = 4;
constexpr int kReadSliceMs = 50;   // a stop request is seen within this time

// Each row holds the plain, Lo and Hi keys, the commands in the same order, and the decimals for
// SetCommand. Rows without Lo and Hi names must stay first and match kPlainSettings: the reading
// loops start behind them and would otherwise pass null names to Query. ApplyDual and ApplySingle
// send in row order.
const Setting kSettings[] = {
    {"Interval", nullptr, nullptr, "#interval", nullptr, nullptr, 2},
    {"TxPower", nullptr, nullptr, "#txpower", nullptr, nullptr, 0},
    {"Sound", nullptr, nullptr, "#sound", nullptr, nullptr, 2},
    {"Range", "RangeLo", "RangeHi", "#range", "#rangel", "#rangeh", 0},
    {"TxLength", "TxLengthLo", "TxLengthHi", "#txlength", "#txlengthl", "#txlengthh", 0},
    {"Gain", "GainLo", "GainHi", "#gain", "#gainl", "#gainh", 0},
    {"TvgSpread", "TvgSpreadLo", "TvgSpreadHi", "#tvgsprd", "#tvgsprdl", "#tvgsprdh", 0},
    {"TvgAbsorb", "TvgAbsorbLo", "TvgAbsorbHi", "#tvgabs", "#tvgabsl", "#tvgabsh", 2},
    {"Attenuator", "AttenuatorLo", "AttenuatorHi", "#attn", "#attnl", "#attnh", 0},
    {"Deadzone", "DeadzoneLo", "DeadzoneHi", "#deadzone", "#deadzonel", "#deadzoneh", 0},
    {"Threshold", "ThresholdLo", "ThresholdHi", "#threshold", "#thresholdl", "#thresholdh", 0},
    {"Offset", "OffsetLo", "OffsetHi", "#offset", "#offsetl", "#offseth", 0},
};
constexpr std::size_t kPlainSettings = 3;   // interval, power, sound speed

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// A reply read as a number from its first character; false when it does not start with a decimal
// number, so that a reply that is no number leaves the setting as it was rather than setting it to 0.
bool ReplyNumber(const QString& reply, double& value)
{
    // The array needs a name of its own because the view points into it; a view of a temporary
    // would dangle.
    const QByteArray bytes = reply.toLatin1();
    return ReadLeadingDecimal(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}

// Reads a whole number from the start of a reply and gives 0 when there is none, so "200000OK"
// gives 200000 and an empty reply gives 0. DetectFrequencies relies on that 0 falling outside both
// of its bands.
unsigned long ReplyUnsigned(const QString& reply)
{
    const QByteArray bytes = reply.toLatin1();
    const char* p = bytes.constData();
    while (*p == ' ' || *p == '\t')
        ++p;
    // strtoul accepts a minus sign and wraps the result to a huge value, so a negative reply is
    // turned into 0 here.
    if (*p == '-')
        return 0;
    return std::strtoul(p, nullptr, 10);
}

} // namespace

const Setting* Settings(std::size_t& count)
{
    count = std::size(kSettings);
    return kSettings;
}

// Compares the plain key only, so "Range" finds its row while "RangeLo" gives null. The key itself
// must not be null.
const Setting* FindSetting(const char* key)
{
    for (const Setting& s : kSettings)
        if (std::string_view(s.key) == key)
            return &s;
    return nullptr;
}

// Two decimals are printed for 2 and none for any other count: "#interval" with 0.5 becomes
// "#interval 0.50", and "#range" with 49.6 becomes "#range 50". The carriage return is added later
// by CCommandExchange::Begin.
QString SetCommand(const char* command, int decimals, double value)
{
    return QString::asprintf(decimals == 2 ? "%s %.2f" : "%s %.0f", command, value);
}

// ---------------------------------------------------------------------------------------------
// Control parameters

QString CControlParameters::Text() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
}

void CControlParameters::SetText(const QString& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_text = text;
}

bool CControlParameters::IsEmpty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text.isEmpty();
}

QString CControlParameters::Get(const QString& key) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    QString value;
    return GetParameter(m_text, value, key);
}

double CControlParameters::GetDouble(const QString& key, double defaultValue) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return GetParameterDouble(m_text, key, defaultValue);
}

long CControlParameters::GetInt(const QString& key, long defaultValue) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return GetParameterInt(m_text, key, defaultValue);
}

void CControlParameters::Set(const QString& key, const QString& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    SetParameter(m_text, key, value);
}

// Stores three decimals, so 1500 is kept as "1500.000" and finer digits are lost. It takes no lock
// itself because Set does; locking the same std::mutex twice in one thread is not allowed.
void CControlParameters::SetDouble(const QString& key, double value)
{
    Set(key, QString::asprintf("%.3f", value));
}

void CControlParameters::SetInt(const QString& key, long value)
{
    Set(key, QString::asprintf("%ld", value));
}

// Tests and clears the flag under one lock, so a raised Apply is reported to one caller only. An
// Apply raised again while the values are being sent sets the flag anew and is found by the next
// call.
bool CControlParameters::TakeApply()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_text.isEmpty() || GetParameterInt(m_text, QStringLiteral("Apply"), 0) == 0)
        return false;
    SetParameter(m_text, QStringLiteral("Apply"), QStringLiteral("0"));
    return true;
}

CControlParameters& ControlParameters()
{
    // Created on the first call; C++ guarantees that threads calling at the same moment still get
    // one fully built object.
    static CControlParameters parameters;
    return parameters;
}

// ---------------------------------------------------------------------------------------------
// One command

std::string CCommandExchange::Begin(const QString& command, const char* expected, std::uint64_t nowMs,
                                    std::uint64_t deadlineMs)
{
    m_state = Waiting;
    m_reply.clear();
    m_line.clear();
    // Null means that no text ends the exchange early: it then runs to its deadline and finishes
    // as NoResponse with everything received in the reply. ReadParameters400 collects the #info
    // text this way.
    m_hasExpected = expected != nullptr;
    m_expected = expected ? expected : "";
    m_deadline = nowMs + deadlineMs;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(command.size()) + 1);
    for (QChar c : command)
        bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
    // An empty command thus becomes a lone carriage return, which the dialogue uses to ask for the
    // prompt, and a command that already ends in one does not get a second.
    if (bytes.empty() || bytes.back() != '\r')
        bytes.push_back('\r');
    return bytes;
}

// Looks at the unfinished line as well as the finished ones, because a prompt such as ">" may come
// without a line end. Finished lines are joined without a separator, so "50" and "OK" on two lines
// read as "50OK", from which a number can still be taken at the start.
void CCommandExchange::Check()
{
    if (!m_hasExpected || m_state != Waiting)
        return;
    if (m_reply.find(m_expected) != std::string::npos || (m_reply + m_line).find(m_expected) != std::string::npos) {
        m_reply += m_line;
        m_line.clear();
        m_state = Acknowledged;
    }
}

CCommandExchange::State CCommandExchange::Feed(const char* bytes, std::size_t count, std::uint64_t nowMs)
{
    if (m_state != Waiting)
        return m_state;
    // Stops at the line end that completes the expected text; bytes behind it in the same block
    // are dropped and do not reach the reply.
    for (std::size_t i = 0; i < count && m_state == Waiting; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            m_reply += m_line;
            m_line.clear();
            // Control characters and bytes from 0x80 up are left out of the reply. The length
            // limit keeps a stream without line ends from growing the line without bound.
            Check();
        } else if (c >= 0x20 && c < 0x80 && m_line.size() < 4096) {
            m_line.push_back(static_cast<char>(c));
        }
    }
    // The text is checked before the clock, so an answer that arrives together with the deadline
    // still counts as acknowledged.
    Check();
    return Tick(nowMs);
}

CCommandExchange::State CCommandExchange::Tick(std::uint64_t nowMs)
{
    if (m_state == Waiting && nowMs >= m_deadline) {
        // The unfinished line is kept too, so that a caller can use whatever came in before the
        // deadline.
        m_reply += m_line;
        m_line.clear();
        m_state = NoResponse;
    }
    return m_state;
}

// ---------------------------------------------------------------------------------------------
// Sequences

CCommandDialogue::CCommandDialogue(ICommandPort& port, CControlParameters& parameters)
    : m_port(port), m_parameters(parameters)
{
}

// Returns 0 when the expected text came, and -1 on a timeout, an interrupted read or a plug-in
// that is stopping. The reply holds the text received so far even after a timeout, and is empty
// when nothing was sent. The call blocks until one of these happens.
int CCommandDialogue::SendCommand(const QString& command, QString& reply, const char* expected)
{
    reply.clear();
    QString shown = command;
    if (shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    // A plug-in that is stopping sends nothing more but its stop command.
    if (m_port.Stopping() && !m_stopCommand)
        return -1;
    CCommandExchange exchange;
    const std::uint64_t start = m_port.NowMs();
    const std::string bytes = exchange.Begin(command, expected, start, m_stopCommand ? stopDeadlineMs : deadlineMs);
    // Clears old input before writing, so that a late answer to the previous command is not taken
    // for the answer to this one.
    m_port.Purge();
    if (m_port.IsOpen())
        m_port.Write(bytes);
    bool interrupted = false;
    while (exchange.Current() == CCommandExchange::Waiting) {
        const std::uint64_t now = m_port.NowMs();
        if (exchange.Tick(now) != CCommandExchange::Waiting)
            break;
        // The Tick above has just shown that the deadline lies ahead, so the unsigned subtraction
        // cannot wrap. With 500 ms left the read waits 50 ms, with 20 ms left it waits 20.
        const int wait = static_cast<int>(std::min<std::uint64_t>(exchange.Deadline() - now, kReadSliceMs));
        std::string received;
        if (!m_port.Read(received, wait, !m_stopCommand)) {
            interrupted = true;
            break;
        }
        exchange.Feed(received.data(), received.size(), m_port.NowMs());
    }
    reply = QString::fromLatin1(exchange.Reply().data(), static_cast<qsizetype>(exchange.Reply().size()));
    if (interrupted)
        return -1;
    if (exchange.Current() == CCommandExchange::Acknowledged) {
        m_port.Log(LOG_RAW, QStringLiteral("Sending Command [%1] => [OK].").arg(shown));
        return 0;
    }
    m_port.Log(LOG_RAW, QStringLiteral("Sending Command [%1] => [no response].").arg(shown));
    return -1;
}

// One attempt is a space answered by ">" and, except on the 400 series, an empty line answered by
// ">" as well. If the second answer is missing, the attempt starts over with the space. Returns -1
// after the last attempt or when the plug-in is stopping.
int CCommandDialogue::EnterCommandMode()
{
    m_port.Log(LOG_INFO, QStringLiteral("Switching to command mode..."));
    QString reply;
    for (int attempt = 0; attempt < kAttempts && !m_port.Stopping(); ++attempt) {
        if (SendCommand(QStringLiteral(" "), reply, ">") != 0)
            continue;
        if (series400 || SendCommand(QString(), reply, ">") == 0)
            return 0;
    }
    return -1;
}

// Returns 1 or 2 channels, or -1 without command mode. Protocols 0 to 2 count as one channel
// without asking; for others an acknowledged #rangeh proves two, and silence through all tries
// means one. On -1 the callers skip the settings that depend on the channel.
int CCommandDialogue::DetectChannels()
{
    if (EnterCommandMode() != 0)
        return -1;
    if (protocol == 0 || protocol == 1 || protocol == 2)
        return 1;
    QString reply;
    for (int attempt = 0; attempt < kAttempts && !m_port.Stopping(); ++attempt)
        if (SendCommand(QStringLiteral("#rangeh"), reply, "OK") == 0)
            return 2;
    return 1;
}

// Repeats until both frequencies have been accepted, not necessarily in the same round: a low
// value from the first round still counts when the high one comes in the second. On -1 a frequency
// that was found stays stored.
int CCommandDialogue::DetectFrequencies()
{
    EnterCommandMode();
    bool lo = false;
    bool hi = false;
    QString reply;
    for (int round = 0; round < kAttempts && !m_port.Stopping(); ++round) {
        SendCommand(QString(), reply, ">");
        SendCommand(QStringLiteral("##vfreql"), reply, "OK");
        const unsigned long low = ReplyUnsigned(reply);
        SendCommand(QStringLiteral("##vfreqh"), reply, "OK");
        const unsigned long high = ReplyUnsigned(reply);
        // The two bands overlap, so 200000 would pass as either; which one it is depends on the
        // command that was asked, not on the value.
        if (low > 20000 && low < 400000) {
            m_port.Log(LOG_INFO, QString::asprintf("Detected Lo frequency: %ld kHz.", static_cast<long>(low / 1000)));
            frequencyLo = static_cast<std::uint32_t>(low);
            m_parameters.SetInt(QStringLiteral("FrequencyLo"), static_cast<long>(low));
            lo = true;
        }
        if (high > 180000 && high < 1100000) {
            m_port.Log(LOG_INFO, QString::asprintf("Detected Hi frequency: %ld kHz.", static_cast<long>(high / 1000)));
            frequencyHi = static_cast<std::uint32_t>(high);
            m_parameters.SetInt(QStringLiteral("FrequencyHi"), static_cast<long>(high));
            hi = true;
        }
        if (lo && hi)
            return 0;
    }
    return -1;
}

// Without an acknowledgement the stored value stays as it was, so a lost answer does not wipe a
// setting.
void CCommandDialogue::Query(const char* command, const char* key)
{
    QString reply;
    // A query the sounder acknowledges without a value reads as 0, as the sounder's own read-out
    // shows it.
    double value = 0.0;
    if (SendCommand(QString::fromLatin1(command), reply, Ack()) == 0) {
        if (!ReplyNumber(reply, value))
            value = 0.0;
        m_parameters.SetDouble(Key(key), value);
    }
}

void CCommandDialogue::ReadParametersDual()
{
    EnterCommandMode();
    QString reply;
    // Query expects the number at the very start of the reply. A command repeated in front of it
    // would make the reply read as 0, so this goes out before the first query.
    SendCommand(QStringLiteral("#echo 0"), reply, "OK");
    Query("#txpower", "TxPower");
    Query("#interval", "Interval");
    Query("#sound", "Sound");
    for (std::size_t i = kPlainSettings; i < std::size(kSettings); ++i) {
        Query(kSettings[i].commandLo, kSettings[i].keyLo);
        Query(kSettings[i].commandHi, kSettings[i].keyHi);
    }
    m_port.RefreshPanel();
}

void CCommandDialogue::ReadParametersSingle()
{
    const int channels = DetectChannels();
    QString reply;
    SendCommand(QStringLiteral("#echo 0"), reply, "OK");
    Query("#txpower", "TxPower");
    Query("#interval", "Interval");
    Query("#sound", "Sound");
    if (channels == 1) {
        // The sounder's own order; power and interval come a second time.
        static const char* const kPlainOrder[][2] = {
            {"#range", "Range"},       {"#txlength", "TxLength"}, {"#txpower", "TxPower"},
            {"#interval", "Interval"}, {"#gain", "Gain"},         {"#tvgsprd", "TvgSpread"},
            {"#tvgabs", "TvgAbsorb"},  {"#attn", "Attenuator"},   {"#deadzone", "Deadzone"},
            {"#threshold", "Threshold"}, {"#offset", "Offset"}};
        for (const auto& q : kPlainOrder)
            Query(q[0], q[1]);
    } else if (channels == 2 && (mode == 0 || mode == 1)) {
        // On a two-channel sounder the Lo or Hi command is asked, but the answer is stored under
        // the plain key: in mode 1 the answer to "#rangeh" becomes "Range". ApplySingle makes the
        // same mapping in reverse.
        for (std::size_t i = kPlainSettings; i < std::size(kSettings); ++i)
            Query(mode == 0 ? kSettings[i].commandLo : kSettings[i].commandHi, kSettings[i].key);
    }
    m_port.RefreshPanel();
}

void CCommandDialogue::StartUp()
{
    m_port.Log(LOG_INFO, QStringLiteral("Read current echosounder parameters..."));
    if (mode == 2) {
        DetectFrequencies();
        ReadParametersDual();
    } else {
        ReadParametersSingle();
    }
    m_port.Log(LOG_INFO, QStringLiteral("Setting output format and starting sounder..."));
    // Indexed by protocol: 4 gives "#output 101", while 3 has no entry and sends no output
    // command, just like a protocol outside the table.
    static const char* const kOutput[] = {"#output 2", "#output 1",  "#output 3", nullptr,    "#output 101",
                                          "#output 100", "#output 2", "#output 4", "#output 1", "#output 3"};
    QString reply;
    if (protocol >= 0 && protocol < static_cast<int>(std::size(kOutput)) && kOutput[protocol])
        SendCommand(QString::fromLatin1(kOutput[protocol]), reply, "OK");
    SendCommand(QStringLiteral("#echo 0"), reply, "OK");
    if (mode == 0)
        SendCommand(QStringLiteral("#setfl"), reply, "OK");
    else if (mode == 1)
        SendCommand(QStringLiteral("#setfh"), reply, "OK");
    else if (mode == 2)
        SendCommand(QStringLiteral("#setfd"), reply, "OK");
    // Comes last, after the output format and the frequency choice. Earlier failures do not
    // prevent it, as the results of these commands are not checked.
    SendCommand(QStringLiteral("#go"), reply, "OK");
}

// The flag is cleared before anything is sent, so true means that the values were attempted, not
// that the sounder accepted them. The series is tested before the mode, since a 400-series sounder
// has its own command set whatever the mode.
bool CCommandDialogue::ApplyIfRequested()
{
    if (!m_parameters.TakeApply())
        return false;
    if (series400)
        Apply400();
    else if (mode == 2)
        ApplyDual();
    else
        ApplySingle();
    return true;
}

// A key missing from the parameters is sent as 0. The result is dropped, so one unanswered setting
// does not hold back those after it.
void CCommandDialogue::SendSetting(const char* command, int decimals, const char* key)
{
    QString reply;
    SendCommand(SetCommand(command, decimals, m_parameters.GetDouble(Key(key), 0.0)), reply, Ack());
}

void CCommandDialogue::ApplyDual()
{
    EnterCommandMode();
    QString reply;
    SendCommand(QStringLiteral("#echo 0"), reply, "OK");
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        const Setting& s = kSettings[i];
        // A row without a Lo key has one value for both channels and is sent once; the others are
        // sent twice, such as "#rangel" with RangeLo and then "#rangeh" with RangeHi.
        if (!s.keyLo) {
            SendSetting(s.command, s.decimals, s.key);
        } else {
            SendSetting(s.commandLo, s.decimals, s.keyLo);
            SendSetting(s.commandHi, s.decimals, s.keyHi);
        }
    }
    m_port.RefreshPanel();
    SendCommand(QStringLiteral("#go"), reply, "OK");
}

void CCommandDialogue::ApplySingle()
{
    const int channels = DetectChannels();
    for (std::size_t i = 0; i < kPlainSettings; ++i)
        SendSetting(kSettings[i].command, kSettings[i].decimals, kSettings[i].key);
    for (std::size_t i = kPlainSettings; i < std::size(kSettings); ++i) {
        const Setting& s = kSettings[i];
        if (channels == 1)
            SendSetting(s.command, s.decimals, s.key);
        else if (channels == 2 && mode == 0)
            SendSetting(s.commandLo, s.decimals, s.key);
        else if (channels == 2 && mode == 1)
            SendSetting(s.commandHi, s.decimals, s.key);
    }
    m_port.RefreshPanel();
    QString reply;
    SendCommand(QStringLiteral("#go"), reply, "OK");
}

void CCommandDialogue::Stop()
{
    m_port.Log(LOG_INFO, QStringLiteral("Stopping sounder..."));
    QString reply;
    // While set, SendCommand sends although the plug-in is stopping and uses the stop deadline. It
    // is cleared afterwards so that later commands are held back again.
    m_stopCommand = true;
    SendCommand(QString(), reply, ">");
    m_stopCommand = false;
}

// ---------------------------------------------------------------------------------------------
// The 400 series

bool CCommandDialogue::GetInfoField(const QString& reply, const QString& key, QString& value)
{
    value.clear();
    const qsizetype at = reply.indexOf(key);
    const qsizetype open = at < 0 ? -1 : reply.indexOf(QLatin1Char('['), at + key.size());
    if (open < 0)
        return false;
    qsizetype close = reply.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        close = reply.size();
    // Takes at most 20 characters and trims afterwards, so "#range [ 50 ]" gives "50". Without a
    // closing bracket the value runs to the end of the reply, under the same limit.
    value = reply.mid(open + 1, std::min<qsizetype>(close - open - 1, 20)).trimmed();
    m_port.Log(LOG_RAW, QStringLiteral("Getting value for field: [%1] = [%2].").arg(key, value));
    return true;
}

void CCommandDialogue::ReadParameters400()
{
    if (EnterCommandMode() != 0)
        return;
    QString reply;
    // With no expected text this waits out the whole deadline and returns -1 even when all went
    // well, so the result is ignored and the reply is used.
    SendCommand(QStringLiteral("#info"), reply, nullptr);
    static const char* const kFields[][2] = {{"#range", "Range"},     {"#interval", "Interval"}, {"#threshold", "Threshold"},
                                             {"#offset", "Offset"},   {"#deadzone", "Deadzone"}, {"#txlength", "TxLength"},
                                             {"#sound", "Sound"},     {"#gain", "Gain"}};
    for (const auto& f : kFields) {
        QString value;
        double number = 0.0;
        // A field that is absent or holds no number leaves its stored setting unchanged.
        if (GetInfoField(reply, QString::fromLatin1(f[0]), value) && ReplyNumber(value, number))
            m_parameters.SetDouble(Key(f[1]), number);
    }
    m_port.RefreshPanel();
}

void CCommandDialogue::StartUp400()
{
    m_port.Log(LOG_INFO, QStringLiteral("Read current echosounder parameters..."));
    ReadParameters400();
    m_port.Log(LOG_INFO, QStringLiteral("Setting output format and starting sounder..."));
    QString reply;
    // The protocol number is itself the output number here, so 3 sends "#output 3". The match is
    // case-sensitive: this series is expected to answer "ok." where the others answer "OK".
    if (protocol >= 1 && protocol <= 6)
        SendCommand(QStringLiteral("#output %1").arg(protocol), reply, "ok.");
    SendCommand(QStringLiteral("#go"), reply, "#");
}

void CCommandDialogue::Apply400()
{
    EnterCommandMode();
    // Command, key and decimals as text, in sending order. The shared table is not used because it
    // also holds power, TVG and attenuator settings, which are not sent to this series.
    static const char* const kOrder[][3] = {{"#interval", "Interval", "2"}, {"#sound", "Sound", "2"},
                                            {"#range", "Range", "0"},       {"#txlength", "TxLength", "0"},
                                            {"#gain", "Gain", "0"},         {"#deadzone", "Deadzone", "0"},
                                            {"#threshold", "Threshold", "0"}, {"#offset", "Offset", "0"}};
    for (const auto& s : kOrder)
        SendSetting(s[0], s[2][0] == '2' ? 2 : 0, s[1]);
    m_port.RefreshPanel();
    QString reply;
    SendCommand(QStringLiteral("#go"), reply, "#");
}

} // namespace bvkorvo
