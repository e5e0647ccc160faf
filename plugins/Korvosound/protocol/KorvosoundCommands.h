#pragma once
// The command dialogue with a sounder of the Korvosound family: one command and its answer as
// a state machine over received bytes and time (CCommandExchange), and the sequences built on
// it (command mode, channel and frequency detection, reading and sending the settings, start and
// stop of the sounder) over a small port interface, so that they run as well on the serial link
// as against a scripted sounder with a clock of its own. The reply deadline (2000 ms) is a
// member, so tests can shorten it.
//
// The settings travel between the worker and the control panel in CControlParameters: one
// key=value text whose every access is made under its own lock.
#include <QString>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace bvkorvo {

// One setting: its keys (single frequency; low and high channel in dual operation), its plain
// and channel commands, and how its value is printed when it is set.
struct Setting {
    const char* key;        // single-frequency key
    const char* keyLo;      // dual-frequency keys (null: one value for both channels)
    const char* keyHi;
    const char* command;    // plain command
    const char* commandLo;  // channel commands (null: none)
    const char* commandHi;
    int decimals;           // 0 or 2
};
// Interval, power and sound speed, then the nine settings of each channel, in the order the
// sounder's read-out lists them.
const Setting* Settings(std::size_t& count);
const Setting* FindSetting(const char* key);

// The command that sets a setting: the command text, a blank and the value printed with the
// setting's decimals ("#range 20000", "#interval 0.50").
QString SetCommand(const char* command, int decimals, double value);

// The settings text shared by the worker and the control panel.
class CControlParameters {
public:
    QString Text() const;
    void SetText(const QString& text);
    bool IsEmpty() const;
    // A key's value as text / number; the default when the key is absent or empty.
    QString Get(const QString& key) const;
    double GetDouble(const QString& key, double defaultValue = 0.0) const;
    long GetInt(const QString& key, long defaultValue = 0) const;
    void Set(const QString& key, const QString& value);
    void SetDouble(const QString& key, double value);   // "%.3lf"
    void SetInt(const QString& key, long value);         // "%ld"
    // When settings wait to be sent ("Apply" not 0): sets "Apply" to 0 and returns true, in
    // one step, so a change made meanwhile is kept for the next check.
    bool TakeApply();

private:
    mutable std::mutex m_lock;
    QString m_text;
};

// The library's one settings text: empty when loaded, kept across stops and starts.
CControlParameters& ControlParameters();

// One command and its answer. Begin gives the bytes to write (the command and a CR); then the
// bytes received, with the time they came, go to Feed, and Tick ends the wait at the deadline.
// Received text is kept line by line without terminators or separators, characters outside
// 0x20..0x7F dropped; the expected text is found anywhere in it, also in a line not ended yet
// (the sounder's prompt ">" ends no line).
class CCommandExchange {
public:
    enum State { Waiting, Acknowledged, NoResponse };

    std::string Begin(const QString& command, const char* expected, std::uint64_t nowMs, std::uint64_t deadlineMs);
    State Feed(const char* bytes, std::size_t count, std::uint64_t nowMs);
    State Tick(std::uint64_t nowMs);
    State Current() const { return m_state; }
    std::uint64_t Deadline() const { return m_deadline; }
    // What arrived (the partial line included once the exchange has ended).
    const std::string& Reply() const { return m_reply; }

private:
    void Check();
    State m_state = NoResponse;
    std::string m_reply;
    std::string m_line;
    std::string m_expected;
    bool m_hasExpected = false;
    std::uint64_t m_deadline = 0;
};

// What the dialogue needs of the link and the plug-in.
class ICommandPort {
public:
    virtual ~ICommandPort() = default;
    // Commands are written only to an open serial port.
    virtual bool IsOpen() = 0;
    // Discards bytes on their way out and in (the look-ahead included).
    virtual void Purge() = 0;
    virtual void Write(const std::string& bytes) = 0;
    // Waits at most waitMs for bytes and appends what came; false when a stop request ended the
    // wait (only when interruptible).
    virtual bool Read(std::string& bytes, int waitMs, bool interruptible) = 0;
    virtual std::uint64_t NowMs() = 0;
    virtual bool Stopping() = 0;
    virtual void Log(int level, const QString& text) = 0;
    // The worker read or sent the settings: the panel shows them again.
    virtual void RefreshPanel() {}
};

class CCommandDialogue {
public:
    CCommandDialogue(ICommandPort& port, CControlParameters& parameters);

    std::uint64_t deadlineMs = 2000;   // how long a command waits for its answer
    std::uint64_t stopDeadlineMs = 300;  // the stop command's wait (the plug-in is ending)
    int protocol = 0;
    int mode = 0;
    std::uint32_t frequencyLo = 200000;
    std::uint32_t frequencyHi = 450000;
    bool series400 = false;            // the 400 series' command set and answers

    // Sends one command and collects the answer: 0 when the expected text came (any answer
    // when expected is null never counts: -1 after the deadline, the reply kept).
    int SendCommand(const QString& command, QString& reply, const char* expected);

    int EnterCommandMode();
    int DetectChannels();
    int DetectFrequencies();
    void ReadParametersSingle();
    void ReadParametersDual();
    // The start-up dialogue after the link opened: settings read (frequencies first in dual
    // mode), output format selected, sounder started.
    void StartUp();
    // Sends the settings when the panel asked for it; true when it did.
    bool ApplyIfRequested();
    void ApplySingle();
    void ApplyDual();
    // Brings the sounder to its prompt (it stops pinging).
    void Stop();

    // The 400 series: "#info" read-out, start and settings.
    void ReadParameters400();
    void StartUp400();
    void Apply400();
    // The text between the "[" after the key and the next "]" (at most 20 characters, trimmed);
    // false when the key or the "[" is missing.
    bool GetInfoField(const QString& reply, const QString& key, QString& value);

private:
    void Query(const char* command, const char* key);
    void SendSetting(const char* command, int decimals, const char* key);
    const char* Ack() const { return series400 ? "ok." : "OK"; }

    ICommandPort& m_port;
    CControlParameters& m_parameters;
    bool m_stopCommand = false;
};

} // namespace bvkorvo
