#pragma once
// The application object of a device plug-in. Every plug-in library derives one class from
// CPluginApp and makes exactly one global instance of it; the library's exported functions
// (PluginExports.h) drive that instance. The object holds the device's settings, the run state,
// the links and the two worker threads.
//
// Worker thread 1 calls OnStart, then Process again and again while the run state is 1, then
// OnStop; worker thread 2 does the same with OnStart2, Process2 and OnStop2. Plug-ins override
// the hooks they need. Records go to the host with PostRecord.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/DeviceConfig.h"
#include "platform/Messages.h"
#include "acquisition/PluginTypes.h"
#include "platform/SyncEvent.h"

class CRawData;
class CGlobalData;
class CMFCSerial;
class CTcp;
class CUdp;

class CPluginApp {
public:
    // Makes this object the library's application object.
    explicit CPluginApp(const QString& shortName);
    virtual ~CPluginApp();

    CPluginApp(const CPluginApp&) = delete;
    CPluginApp& operator=(const CPluginApp&) = delete;

    // The library's application object (null before its construction).
    static CPluginApp* GetApp();

    // What the plug-in tells the host about itself. The name is how the host finds a configured
    // device's plug-in; by default "<short name> Plugin for Bathovista".
    virtual QString GetPluginName() const;
    virtual QString GetPluginDesc() const;
    virtual QString GetPluginVersion() const;
    virtual int GetPluginType() const;     // capability bits, PLUGIN_TYPE_NMEA by default
    virtual int GetPluginMask() const;     // sensor channel bits of dredging plug-ins, 0 by default

    // Start and stop of the two worker threads: 0 on success, -1 on failure (already started,
    // not started, a thread that did not confirm its start or did not end within stopWaitMs). A
    // worker that did not end in time is left to end by itself; the next start waits up to
    // stopWaitMs for it and refuses (logged) while it still runs, so no two workers share a link.
    int StartPlugin();
    int StopPlugin();

    // Ends the worker threads before the object goes, while it is still whole (its destructor
    // does not wait): a running start is stopped (the stop's one wait), workers left by a stop
    // are joined when they have ended, without a second wait. True when no worker of this object
    // runs any more. False when one is still running: that is traced once, with the wait it had,
    // and the object (and its library) must be kept, never destroyed, as the worker still uses it.
    bool EndPlugin();

    // Run state under the lock.
    void SetState(int state);
    int GetState() const;

    // Stores a command text to send to the device and wakes worker thread 1. Returns 0.
    int PostCommand(const QString& command);
    // Takes the pending command (empty when none).
    QString TakeCommand();

    // Keeps an event for worker thread 1 (code 128 with a route); other codes and null objects
    // are ignored (0). -1 while an earlier route waits to be taken: the object then stays the
    // caller's, so that neither route is lost unseen.
    int PostEvent(int code, void* object);
    // Takes the pending event; false when none. The object belongs to the caller then.
    bool TakeEvent(int& code, void*& object);

    // Receives the host's live-state snapshot: OnForward sees it, then it is deleted. Returns 0.
    int Forward(CGlobalData* snapshot);

    // Appends a trace entry "[<short name>] <text>" to the category's trace file. The format is
    // printf-style with the C locale; "%s" arguments are UTF-8. Text received from a device is
    // passed as an argument or through WriteLogText, never as the format. Every entry of the
    // plug-in passes through WriteLogText, so a plug-in can watch its own entries there.
    void WriteLog(double time, int level, const QString& category, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    virtual void WriteLogText(double time, int level, const QString& category, const QString& text);

    // True when a host has created the trace lock; entries are dropped otherwise.
    bool HostTraceAvailable();

    // The category of this plug-in's raw device traffic: its library file name.
    QString RawCategory() const;

    // True while the host shows its communications monitor; received lines are traced then.
    static bool IsMonitorOpen();

    // Time of a record received now: the current time plus the device latency (seconds).
    double RecordTime() const;
    double LatencySeconds() const;

    // Stamps a record (device number, time, latency, flags) and posts it to the host window,
    // which then owns it. A record with type 0, a missing host window or a failed post is
    // deleted here. Returns true when posted. Safe from any thread.
    bool PostRecord(CRawData* record, double time, std::uint16_t flags);

    // The start and stop of a line device's link, as every such plug-in does them: "Plugin
    // started.", the link opened (on failure run state 2 and "Failed to open or initialize
    // connection"), "Plugin is running successfully."; and the link closed, "Plugin stopped.".
    // StartDeviceLink returns 0 when the link is open, -1 when the plug-in failed.
    int StartDeviceLink();
    void StopDeviceLink();

    // One pass of line reception for line-based devices: waits for data, reads a line, strips CR
    // and LF, traces it at level 64 while the monitor is open and posts it as a trace record.
    // Returns 0 with the line (as received, in ANSI) and its record time ready for decoding,
    // 2 when woken for a command, -1 when nothing was read.
    int ReceiveLine(QByteArray& line, double& time);

    // The device settings as the host sees them. While the worker threads run, a new record is
    // kept aside and becomes the one the threads read when they are stopped (or at the next
    // start), so a link session never sees its settings change under it; GetConfig returns
    // the newest record.
    void PutConfig(const CDeviceConfig& record);
    void GetConfig(CDeviceConfig& record) const;
    // True while a record waits for the threads to stop.
    bool HasPendingConfig() const;

    // The links (serial, TCP, UDP) selected by the device settings. Without link objects every
    // operation fails at once (-1) and CloseConnection does nothing. A link that breaks during
    // a session (a serial device that goes away, a TCP connection the peer closes) is logged,
    // and WaitForData opens it again after a growing pause (1 s up to 30 s), serving the stop
    // and wake signals meanwhile.
    virtual int OpenConnection();
    virtual void CloseConnection();
    // 0 data can be read now, 1 stop signal, 2 wake signal (the wake signal is reset when it
    // is reported), -1 nothing.
    virtual int WaitForData();
    virtual int ReadLine(QString& line);
    // Reads the bytes that are there (up to size) from the open link, for devices whose frames
    // carry their own lengths: serial, what arrived (waiting up to the serial time-out for the
    // first byte); TCP, what arrived; UDP, one datagram. The count, or -1 when nothing came.
    virtual int ReadBytes(char* buffer, int size);
    // Writes all bytes (a TCP send may take them in parts); 0 when all went, -1 otherwise.
    int WriteAll(const char* bytes, int count);
    virtual int Write(const char* bytes, int count);

    // The application object for the exported functions: runs InitInstance on first use and
    // arranges ExitInstance (EndPlugin, then OnExit) for when the library goes away. Null when the
    // library has none.
    static CPluginApp* ForExport();
    void InitInstance();
    void ExitInstance();

    // Waits up to the time-out for the stop signal; true when it came.
    bool WaitForStop(unsigned milliseconds);

    // Fields (shared with the link and dialog code of the framework).
    std::atomic<HWND> hostWindow{nullptr};   // receives every record; set by put_Parent
    std::atomic<bool> traceMutex{false};  // true once a host has created the trace lock
    CDeviceConfig config;                // the device's settings
    QString shortName;                   // written in brackets at the head of each trace entry
    QString pendingCommand;              // a command waiting to be sent to the device
    CMFCSerial* serial = nullptr;        // links; owned, made by the link code
    CTcp* tcp = nullptr;
    CUdp* udpLocal = nullptr;
    CUdp* udpRemote = nullptr;
    std::shared_ptr<bvplatform::CSyncEvent> startStopEvent;   // start confirmations and stop signal
    std::shared_ptr<bvplatform::CSyncEvent> wakeEvent;        // wakes worker thread 1
    int runState = PLUGIN_STATE_STOPPED;
    int started = 0;
    // How long a stop waits for each worker thread to end, and a start for a worker left running
    // by an earlier stop.
    unsigned stopWaitMs = 10000;
    mutable std::mutex lock;             // guards runState, pendingCommand and the pending event

protected:
    // Hooks of worker thread 1.
    virtual void OnStop();
    virtual void OnStart();
    virtual void Process();
    // Hooks of worker thread 2.
    virtual void OnStop2();
    virtual void OnStart2();
    virtual void Process2();
    // Library start and end.
    virtual void OnInit();
    virtual void OnExit();
    // Plug-ins with a modeless window create it before their threads start and destroy it after
    // they stopped (called on the host's user-interface thread).
    virtual void OnCreateWindow();
    virtual void OnDestroyWindow();
    // Copies what the plug-in needs from the host's live-state snapshot.
    virtual void OnForward(const CGlobalData& snapshot);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<bvplatform::CSyncEvent> finished;
        int number = 0;   // 1 or 2
        bool Valid() const { return thread.joinable(); }
    };

    // Link sessions (PluginLinks.cpp).
    enum class Link { None, Serial, Tcp, Udp };
    Link SelectedLink() const;
    int OpenSerial();
    int OpenTcp();
    int OpenUdp();
    // Checks the open link for a break and, after one, tries to open it again when its time
    // has come. Returns the wait result to report meanwhile (1, 2 or -1), or 0 when the link
    // is up.
    int ServeBrokenLink();
    // Result of the stop and wake signals without waiting: 1, 2 (wake reset) or 0.
    int TestSignals();
    void ApplyPendingConfig();

    void RunWorker(int number, std::shared_ptr<bvplatform::CSyncEvent> confirm,
                   std::shared_ptr<bvplatform::CSyncEvent> finished);
    bool StartWorker(Worker& worker, int number);
    // Waits for a worker to end; joins it when it did, otherwise leaves it to end by itself (kept
    // in m_leftRunning). False then.
    bool EndWorker(Worker& worker, unsigned milliseconds);
    // Waits, at most the time given in all, for the workers left running by earlier stops, and
    // joins those that ended. 0 when none is left; otherwise the number of one still running.
    int EndLeftWorkers(unsigned milliseconds);

    Worker m_thread1;
    Worker m_thread2;
    std::vector<Worker> m_leftRunning;   // left to end by themselves by a stop
    int m_eventCode = 0;
    void* m_eventObject = nullptr;
    QString m_rawCategory;
    bool m_initialised = false;
    bool m_abandoned = false;          // a worker thread was left to end by itself
    bool m_leftTold = false;           // EndPlugin has traced the worker left running

    mutable std::mutex m_configLock;   // guards the pending record
    CDeviceConfig m_pendingConfig;
    bool m_hasPendingConfig = false;

    bool m_sessionOpen = false;        // OpenConnection succeeded, CloseConnection not called yet
    bool m_linkBroken = false;         // the session's link broke; it is being reopened
    std::uint64_t m_reopenTick = 0;    // when the next reopen is due
    unsigned m_reopenDelayMs = 0;
};
