// A stand-in for the autopilot client library: it exports the library's calls and plays a
// simulated autopilot behind them. It cannot drive a real vessel.
//
// The simulated autopilot keeps a mode, a controller, thrust, heading and the uploaded track; each
// start of the library begins a fresh simulation (manual mode under this program's control).
// Every command is written to the link as a sentence "$PSIMC,<what>,<id>,...*hh" and completes
// at the next periodic call, after which the autopilot reports what changed. The peer at the
// other end of the link drives the simulation with sentences "$PSIMA,...*hh":
//   HELLO                  the autopilot answers: connected, capability and mode reports
//   TEXT,<kind>,<id>,<t>   a text event of kind 1, 2 or 3 (kind 2 with id 0: the autopilot is lost)
//   FAULT,<kind>           an internal (4) or fatal (5) error event
//   CONTROLLER,<n>         another control source takes the autopilot (mode report follows)
//   REFUSE                 the next command is refused (id 0)
//   THROW,<where>          the next command call (COMMAND) or periodic call (PROCESS) throws
//   HOLD / RELEASE         completions wait / resume
// A received line that is not a sentence of valid checksum makes ParseData throw.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/spectre/SpectreCtrl.h"

// C linkage keeps the plain names that dlsym looks up, and default visibility exports them even
// when the build hides symbols.
#define SPECTRE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A command sent but not yet acknowledged. what selects the state that CompleteCommands changes,
// and value is the number it stores there.
struct PendingCompletion {
    std::uint32_t id;
    std::string what;
    double value;
};

// An event together with the storage for its text. data.text stays null in the queue and is set by
// RaiseEvents, since moving the entry could move the characters.
struct QueuedEvent {
    SpectreCtrl_EventData data;
    std::string text;
};

struct SimulatedAutopilot {
    // Recursive because UploadTrack holds it while Command takes it again, and because the send
    // callback runs with it held.
    std::recursive_mutex lock;
    SpectreCtrl_SendCallback send = nullptr;
    SpectreCtrl_EventCallback event = nullptr;
    bool initialised = false;
    bool connected = false;
    std::FILE* debug = nullptr;
    // Not reset by a new start, so ids of an earlier session do not come back before the counter
    // wraps.
    std::uint32_t lastId = 0;
    int mode = SPECTRE_MODE_MANUAL;
    int controller = 4;
    double thrust = 0.0;
    double heading = 0.0;
    std::vector<std::string> track;
    std::deque<PendingCompletion> completions;
    std::deque<QueuedEvent> events;
    bool refuseNext = false;
    // This flag, refuseNext and throwProcess are used up by the first call that meets them; hold
    // lasts until RELEASE or a new start.
    bool throwCommand = false;
    bool throwProcess = false;
    bool hold = false;
};

// The one instance is created at the first call and lives on after Terminate, which is why
// initialisation resets the fields itself.
SimulatedAutopilot& Autopilot()
{
    static SimulatedAutopilot autopilot;
    return autopilot;
}

// Lets the compiler check the arguments: parameter 2 is the format, and the values begin at
// parameter 3.
void Debug(SimulatedAutopilot& ap, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug(SimulatedAutopilot& ap, const char* format, ...)
{
    // Without an open file nothing happens, so callers need no test of their own.
    if (!ap.debug)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(ap.debug, format, args);
    va_end(args);
    std::fputc('\n', ap.debug);
    // Flushed line by line so that the log is complete up to the last event if the program dies.
    std::fflush(ap.debug);
}

// XOR of the characters between "$" and "*": for "AB", 0x41 ^ 0x42 gives 0x03, sent as "*03". The
// cast keeps characters above 0x7F from being sign-extended, so the sum fits two hex digits.
unsigned Checksum(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

void SendSentence(SimulatedAutopilot& ap, const std::string& body)
{
    // Five characters and the terminator need six bytes.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", Checksum(body));
    const std::string sentence = "$" + body + tail;
    Debug(ap, "TX %s", body.c_str());
    if (ap.send)
        ap.send(sentence.c_str());
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Longer results are cut at 511 characters.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Only appends; no callback runs until RaiseEvents. The caller holds the lock.
void Queue(SimulatedAutopilot& ap, int kind, std::uint32_t id, int dataClass, const std::string& text = std::string(),
           int feedbackType = 0, int mode = 0, int controller = 0, double number = 0.0, std::int64_t integer = 0)
{
    QueuedEvent e{};
    e.data.kind = kind;
    e.data.operationId = id;
    e.data.dataClass = dataClass;
    e.data.feedbackType = feedbackType;
    e.data.mode = mode;
    e.data.controller = controller;
    e.data.number = number;
    e.data.integer = integer;
    e.text = text;
    ap.events.push_back(std::move(e));
}

void QueueModeReport(SimulatedAutopilot& ap)
{
    // Mode and controller are stored as they are now, so later changes do not alter a report
    // already queued.
    Queue(ap, SPECTRE_EVENT_FEEDBACK, 0, SPECTRE_DATA_AP_MODE, std::string(), SPECTRE_FEEDBACK_MODE, ap.mode,
          ap.controller);
}

// Raises the queued events. The lock is not held during a callback, so the plug-in may call the
// library again from inside it.
void RaiseEvents(SimulatedAutopilot& ap)
{
    // Takes one event per round, so events queued by a callback are raised in the same call. A
    // callback that terminates the library ends the loop at the next test.
    for (;;) {
        QueuedEvent e;
        SpectreCtrl_EventCallback callback = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(ap.lock);
            if (ap.events.empty() || !ap.initialised)
                return;
            e = std::move(ap.events.front());
            ap.events.pop_front();
            // Copied under the lock, because Terminate may clear ap.event once the lock is
            // released.
            callback = ap.event;
        }
        // Set only now that the string has reached its final place; a short text may be stored
        // inside the string object itself. Events without text carry an empty string, not null.
        e.data.text = e.text.c_str();
        Debug(ap, "EVENT kind %d id %u", e.data.kind, static_cast<unsigned>(e.data.operationId));
        if (callback)
            callback(&e.data);
    }
}

void RequireInitialised(const SimulatedAutopilot& ap)
{
    if (!ap.initialised)
        throw std::logic_error("SpectreCtrl is not initialised");
}

// Starts a command: its id (0 when refused), its sentence on the link, its completion queued.
std::uint32_t Command(const std::string& what, const std::string& arguments, double value)
{
    SimulatedAutopilot& ap = Autopilot();
    std::lock_guard<std::recursive_mutex> guard(ap.lock);
    RequireInitialised(ap);
    // Tested before the refusal: with both flags set, the first command throws and the second is
    // refused.
    if (ap.throwCommand) {
        ap.throwCommand = false;
        throw std::runtime_error("Command could not be queued");
    }
    if (ap.refuseNext) {
        ap.refuseNext = false;
        Debug(ap, "REFUSED %s", what.c_str());
        return 0;
    }
    // Skips 0, which means refused: after 4294967295 the counter wraps to 0 and is raised once
    // more to 1.
    const std::uint32_t id = ++ap.lastId == 0 ? ++ap.lastId : ap.lastId;
    // The comma before the arguments appears only when there are any: mode 9 with id 5 gives
    // "PSIMC,MODE,5,9".
    SendSentence(ap, Format("PSIMC,%s,%u%s%s", what.c_str(), static_cast<unsigned>(id), arguments.empty() ? "" : ",",
                            arguments.c_str()));
    // The completion waits for the periodic call, so the caller has the id before the event that
    // carries it.
    ap.completions.push_back({id, what, value});
    return id;
}

// Splits the body of a sentence at commas.
std::vector<std::string> Fields(const std::string& body)
{
    std::vector<std::string> out;
    // "PSIMA,TEXT,2,0,lost" gives five fields. Empty fields are kept, and an empty body gives one
    // empty field, so callers may read the first without a test.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = body.find(',', start);
        out.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

void HandleSentence(SimulatedAutopilot& ap, const std::vector<std::string>& f)
{
    // The conditional yields a temporary string, which the const reference keeps alive to the end
    // of the function.
    const std::string& verb = f.size() > 1 ? f[1] : std::string();
    if (verb == "HELLO") {
        // A repeated HELLO is ignored while connected; after a loss it announces the autopilot
        // again.
        if (!ap.connected) {
            ap.connected = true;
            Queue(ap, SPECTRE_EVENT_COMMAND_DONE, 0, SPECTRE_DATA_PLAIN);
            Queue(ap, SPECTRE_EVENT_FEEDBACK, 0, SPECTRE_DATA_INTEGER, std::string(), SPECTRE_FEEDBACK_CAPABILITIES, 0, 0,
                  0.0, 1);
            QueueModeReport(ap);
        }
    } else if (verb == "TEXT" && f.size() >= 5) {
        const int kind = std::atoi(f[2].c_str());
        const auto id = static_cast<std::uint32_t>(std::strtoul(f[3].c_str(), nullptr, 10));
        // Error text with id 0 is how the plug-in learns of a loss, so the simulation drops its
        // own flag too and a later HELLO works.
        if (kind == SPECTRE_EVENT_ERROR_TEXT && id == 0)
            ap.connected = false;
        Queue(ap, kind, id, SPECTRE_DATA_TEXT, f[4]);
    } else if (verb == "FAULT" && f.size() >= 3) {
        Queue(ap, std::atoi(f[2].c_str()), 0, SPECTRE_DATA_PLAIN);
    } else if (verb == "CONTROLLER" && f.size() >= 3) {
        // The new controller stays until the next completed mode command sets it back to 4.
        ap.controller = std::atoi(f[2].c_str());
        QueueModeReport(ap);
    } else if (verb == "REFUSE") {
        ap.refuseNext = true;
    } else if (verb == "THROW" && f.size() >= 3) {
        (f[2] == "PROCESS" ? ap.throwProcess : ap.throwCommand) = true;
    } else if (verb == "HOLD") {
        ap.hold = true;
    } else if (verb == "RELEASE") {
        ap.hold = false;
    }
}

// Completes the commands started so far, as the autopilot acknowledges them.
void CompleteCommands(SimulatedAutopilot& ap)
{
    // Empties the queue in the order the commands were started; while hold is set, it leaves
    // everything for a later call.
    while (!ap.hold && !ap.completions.empty()) {
        // Copied because pop_front destroys the element.
        const PendingCompletion c = ap.completions.front();
        ap.completions.pop_front();
        // Queued before the state report, so the plug-in sees its command done first and the
        // resulting mode or heading after it. Other commands, thrust included, produce only this
        // event.
        Queue(ap, SPECTRE_EVENT_COMMAND_DONE, c.id, SPECTRE_DATA_PLAIN);
        if (c.what == "MODE") {
            ap.mode = static_cast<int>(c.value);
            ap.controller = 4;
            QueueModeReport(ap);
        } else if (c.what == "THRUST") {
            ap.thrust = c.value;
        } else if (c.what == "HEADING") {
            ap.heading = c.value;
            Queue(ap, SPECTRE_EVENT_FEEDBACK, 0, SPECTRE_DATA_NUMERIC, std::string(), SPECTRE_FEEDBACK_HEADING, 0, 0,
                  ap.heading);
        }
    }
}

} // namespace

SPECTRE_EXPORT unsigned SpectreCtrl_GetVersion()
{
    // 65536 + 4 = 65540, read as version 1.4.
    return (1u << 16) | 4u;
}

SPECTRE_EXPORT void SpectreCtrl_EnableDebug(const char* path)
{
    SimulatedAutopilot& ap = Autopilot();
    std::lock_guard<std::recursive_mutex> guard(ap.lock);
    // Closing the earlier file first lets the call be repeated. A null path or a failed open
    // leaves logging off without an error.
    if (ap.debug)
        std::fclose(ap.debug);
    ap.debug = path ? std::fopen(path, "a") : nullptr;
    Debug(ap, "DEBUG ON");
}

SPECTRE_EXPORT void SpectreCtrl_DisableDebug()
{
    SimulatedAutopilot& ap = Autopilot();
    std::lock_guard<std::recursive_mutex> guard(ap.lock);
    if (ap.debug) {
        Debug(ap, "DEBUG OFF");
        std::fclose(ap.debug);
        ap.debug = nullptr;
    }
}

SPECTRE_EXPORT void SpectreCtrl_InitialiseNMEA0183(SpectreCtrl_SendCallback send, SpectreCtrl_EventCallback event)
{
    SimulatedAutopilot& ap = Autopilot();
    std::lock_guard<std::recursive_mutex> guard(ap.lock);
    if (!send || !event)
        throw std::invalid_argument("Missing callback");
    // A restart has to go through Terminate first, as CloseApi does.
    if (ap.initialised)
        throw std::logic_error("SpectreCtrl is already initialised");
    ap.send = send;
    ap.event = event;
    ap.initialised = true;
    ap.connected = false;
    ap.completions.clear();
    ap.events.clear();
    // Test switches set in an earlier session must not affect the new one.
    ap.refuseNext = ap.throwCommand = ap.throwProcess = ap.hold = false;
    ap.mode = SPECTRE_MODE_MANUAL;
    ap.controller = 4;
    ap.thrust = 0.0;
    ap.heading = 0.0;
    ap.track.clear();
    // Sent before this call returns, so the caller's link has to be open already. The autopilot
    // counts as connected only once the peer's own HELLO is parsed.
    SendSentence(ap, "PSIMC,HELLO,0");
}

SPECTRE_EXPORT void SpectreCtrl_ParseData(const char* line)
{
    SimulatedAutopilot& ap = Autopilot();
    {
        std::lock_guard<std::recursive_mutex> guard(ap.lock);
        RequireInitialised(ap);
        const std::string text = line ? line : "";
        Debug(ap, "RX %s", text.c_str());
        // Searches from the end, so a "*" inside a text field does no harm. Exactly two characters
        // must follow: in "$AB*03" the star is at 3, 3 + 3 equals the length 6, and the body is
        // "AB".
        const std::size_t star = text.rfind('*');
        if (text.size() < 4 || text[0] != '$' || star == std::string::npos || star + 3 != text.size())
            throw std::runtime_error("Not an NMEA 0183 sentence");
        const std::string body = text.substr(1, star - 1);
        if (std::strtoul(text.c_str() + star + 1, nullptr, 16) != Checksum(body))
            throw std::runtime_error("NMEA 0183 checksum mismatch");
        const std::vector<std::string> f = Fields(body);
        // Other sentences with a valid checksum are accepted and ignored.
        if (f[0] == "PSIMA")
            HandleSentence(ap, f);
    }
    // Outside the block, because callbacks must run with the lock released.
    RaiseEvents(ap);
}

SPECTRE_EXPORT void SpectreCtrl_Process()
{
    SimulatedAutopilot& ap = Autopilot();
    {
        std::lock_guard<std::recursive_mutex> guard(ap.lock);
        RequireInitialised(ap);
        // Throws before any command completes, so waiting completions are kept for the next
        // periodic call.
        if (ap.throwProcess) {
            ap.throwProcess = false;
            throw std::runtime_error("Serial exchange with the autopilot failed");
        }
        CompleteCommands(ap);
    }
    RaiseEvents(ap);
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_UploadTrack(const SpectreCtrl_Waypoint* points, std::size_t count)
{
    // An empty track returns 0 without using up an id or a pending test switch.
    if (!points || count == 0)
        return 0;
    SimulatedAutopilot& ap = Autopilot();
    // Held across the whole upload, so no other thread's command can come between the TRACK
    // sentence and its waypoints.
    std::lock_guard<std::recursive_mutex> guard(ap.lock);
    const std::uint32_t id = Command("TRACK", Format("%zu", count), static_cast<double>(count));
    // A refused upload keeps the previous track.
    if (id == 0)
        return 0;
    ap.track.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = points[i].name ? points[i].name : "";
        ap.track.emplace_back(name);
        // The index counts from 0 while the plug-in's names count from 1: the first point of
        // upload 7 starts "PSIMC,WPT,7,0,1,".
        SendSentence(ap, Format("PSIMC,WPT,%u,%zu,%s,%.9f,%.9f", static_cast<unsigned>(id), i, name,
                                points[i].position.latitude, points[i].position.longitude));
    }
    return id;
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_SetAPICtrl(bool nmea0183, bool ssscp)
{
    // The value is 0 because completing this command changes no simulated state.
    return Command("APICTRL", Format("%d,%d", nmea0183 ? 1 : 0, ssscp ? 1 : 0), 0.0);
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_OfferJoystickControl(bool offer)
{
    return Command("JOYSTICK", offer ? "1" : "0", offer ? 1.0 : 0.0);
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_OfferHandsetControl(bool offer)
{
    return Command("HANDSET", offer ? "1" : "0", offer ? 1.0 : 0.0);
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_SetAutopilotMode(int mode)
{
    return Command("MODE", Format("%d", mode), static_cast<double>(mode));
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_SetHrzThrust(float x, float y, float z)
{
    // All three components go out on the link, but only x is kept as the simulated thrust.
    return Command("THRUST", Format("%.1f,%.1f,%.1f", static_cast<double>(x), static_cast<double>(y),
                                    static_cast<double>(z)),
                   static_cast<double>(x));
}

SPECTRE_EXPORT std::uint32_t SpectreCtrl_SetDemandedHeading(double degrees, bool trueHeading)
{
    // The sentence is rounded to one decimal while the later heading report keeps the full value:
    // 87.26 is sent as "87.3,T" and reported as 87.26.
    return Command("HEADING", Format("%.1f,%c", degrees, trueHeading ? 'T' : 'M'), degrees);
}

SPECTRE_EXPORT void SpectreCtrl_Terminate()
{
    SimulatedAutopilot& ap = Autopilot();
    std::lock_guard<std::recursive_mutex> guard(ap.lock);
    // Works without a prior start. The debug file stays open for the last line below, until
    // DisableDebug closes it.
    ap.initialised = false;
    ap.connected = false;
    ap.send = nullptr;
    ap.event = nullptr;
    ap.completions.clear();
    ap.events.clear();
    Debug(ap, "TERMINATED");
}
