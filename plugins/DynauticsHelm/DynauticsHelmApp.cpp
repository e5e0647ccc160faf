/*
 * Joins the control panel to the autopilot library. The panel fills the command queue, whose wake
 * callback signals the worker; ApplyCommands then makes the library calls and notes the operation
 * ids they return. HandleCommandDone matches a finished id to its queue entry, and
 * HandleFeedbackEvent translates state reports; both send records to the panel through
 * PostToPanel. Posting works only while panelWindow is set, between OnCreateWindow and
 * OnDestroyWindow.
 */
#include "DynauticsHelm/DynauticsHelmApp.h"

#include <QApplication>
#include <exception>

#include "DynauticsHelm/DialogControl.h"
#include "acquisition/RawDataHeartbeat.h"
#include "foundation/AppServices.h"
#include "framework/PluginExports.h"
#include "framework/spectre/ui/DialogSpectreConfig.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"

namespace {

CDynauticsHelmApp theApp;

const QString kHelmAutoPilot = QStringLiteral("AutoPilot");

} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogSpectreConfig)

BV_PLUGIN_EXPORT int Event(int code, void* object)
{
    // The unchecked cast relies on the application object being a CSpectrePluginApp, as theApp is;
    // -1 tells the host that there is none.
    auto* app = static_cast<CSpectrePluginApp*>(CPluginApp::ForExport());
    return app ? app->OnEvent(code, object) : -1;
}

BV_PLUGIN_EXPORT int Annotate(QString text)
{
    auto* app = static_cast<CSpectrePluginApp*>(CPluginApp::ForExport());
    return app ? app->OnAnnotate(text) : -1;
}

CDynauticsHelmApp::CDynauticsHelmApp() : CSpectrePluginApp(QStringLiteral("DynauticsHelm"))
{
    // Called through the queue when the panel adds a command. Without a wake event it does
    // nothing.
    commands.wake = [this] {
        if (auto wake = wakeEvent)
            wake->Set();
    };
}

CDynauticsHelmApp::~CDynauticsHelmApp() = default;

QString CDynauticsHelmApp::GetPluginName() const
{
    return QStringLiteral("Dynautics SPECTRE AutoPilot Plugin (with Controller)");
}

QString CDynauticsHelmApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for Dynautics SPECTRE AutoPilot (with Controller)");
}

QString CDynauticsHelmApp::GetPluginVersion() const
{
    return QStringLiteral("9.4.32.1118");
}

QString CDynauticsHelmApp::DefaultLogName() const
{
    return QStringLiteral("DynauticsHelm.log");
}

const char* CDynauticsHelmApp::ParseExceptionFormat() const
{
    return "An exception has occured: %1";
}

const char* CDynauticsHelmApp::ProcessExceptionFormat() const
{
    return "An exception has occured: %1 - Please restart plugin";
}

// Widgets need a QApplication, so under a plain QCoreApplication the plug-in runs without a panel.
// A repeated call keeps the existing one.
void CDynauticsHelmApp::OnCreateWindow()
{
    if (panel || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    panel = new CDialogControl(commands);
    panelWindow = RegisterMessageWindow(panel, kControlPanelCaption);
    panel->show();
    panel->activateWindow();
}

void CDynauticsHelmApp::OnDestroyWindow()
{
    // Feedback posted from now on fails and its record stays with (and is freed by) the worker.
    panelWindow = nullptr;
    delete panel;
    panel = nullptr;
    // Must follow the delete: the panel's destructor still handles feedback already posted, and a
    // mode report among it queues a joystick command.
    commands.Clear();
}

// The caller's record is a local that is gone before the message is handled, so a heap copy
// travels instead. Once the post succeeds the panel owns the copy; if it fails, the copy is
// deleted here.
void CDynauticsHelmApp::PostToPanel(const CControlRecord& record)
{
    // Read once, so the null test, IsWindow and the post all use the same handle even if
    // OnDestroyWindow clears the member meanwhile.
    HWND window = panelWindow;
    if (!window || !IsWindow(window))
        return;
    auto* copy = new CControlRecord(record);
    if (!PostMessageW(window, WM_USER, kControlFeedbackCode, reinterpret_cast<LPARAM>(copy)))
        delete copy;
}

// The panel answers a 1 with its last known mode text and a 0 with its disconnected text.
void CDynauticsHelmApp::OnConnectionChanged(bool state)
{
    CControlRecord record;
    record.flags = CONTROL_CONNECTION;
    record.enable = state ? 1 : 0;
    PostToPanel(record);
}

void CDynauticsHelmApp::OnLineReceived()
{
    // The heartbeat record is allocated only when there is a host window to post it to.
    if (hostWindow.load())
        PostRecord(new CRawDataHeartbeat, RecordTime(), 0);
}

void CDynauticsHelmApp::OnWake()
{
    if (commands.TakePending())
        ApplyCommands();
}

// Passes the unsent commands to the library in the order Unsent returns them. An id of 0 or an
// exception ends the whole pass, so later entries are not tried in it. While the library is not
// ready the entries are not touched.
void CDynauticsHelmApp::ApplyCommands()
{
    if (!apiReady)
        return;
    // The queue's lock is held only to read it and to note ids, never across a library call:
    // the library may raise events (which look in the queue) from inside any call.
    for (const CControlQueue::Entry& entry : commands.Unsent()) {
        const CControlRecord& r = entry.record;
        // Holds the message for the call about to be made. It has to be set before each call,
        // since the handler below logs whichever text is current.
        const char* failedCall = nullptr;
        try {
            if (r.flags & CONTROL_MODE) {
                // A mode change takes four calls: API control on, joystick offer off, handset
                // offer off, then the mode itself. A 0 from one of them skips the rest, so the
                // mode is not requested unless the first three returned an id.
                failedCall = "(SpectreCtrl_SetAPICtrl) Exception Caught: %s";
                std::uint32_t id = library.SetAPICtrl(true, true);
                if (id == 0)
                    return;
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot,
                         "[OperationId #%lu] Setting API control modes: [NMEA0183, SSSCP].", static_cast<unsigned long>(id));
                failedCall = "(SpectreCtrl_OfferJoystickControl) Exception Caught: %s";
                id = library.OfferJoystickControl(false);
                if (id == 0)
                    return;
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot,
                         "[OperationId #%lu] Setting joystick control: [DISABLED].", static_cast<unsigned long>(id));
                failedCall = "(SpectreCtrl_OfferHandsetControl) Exception Caught: %s";
                id = library.OfferHandsetControl(false);
                if (id == 0)
                    return;
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot,
                         "[OperationId #%lu] Setting handset control: [DISABLED].", static_cast<unsigned long>(id));
                failedCall = "(SpectreCrtl_SetAutopilotMode) Exception Caught: %s";
                id = library.SetAutopilotMode(static_cast<int>(r.mode));
                if (id == 0)
                    return;
                // Only the id of the last call is noted, so the entry is matched by the completion
                // of the mode change and not by that of the three preparing calls.
                commands.SetOperationId(entry.serial, id);
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot, "[OperationId #%lu] Setting autopilot mode: [MODE: %d].",
                         static_cast<unsigned long>(id), static_cast<int>(r.mode));
            }
            if (r.flags & CONTROL_THRUST) {
                failedCall = "(SpectreCrtl_SetHrzThrust) Exception Caught: %s";
                // Only the first component carries the user's thrust; the other two are held at
                // zero.
                const std::uint32_t id = library.SetHrzThrust(r.thrust, 0.0f, 0.0f);
                if (id == 0)
                    return;
                commands.SetOperationId(entry.serial, id);
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot, "[OperationId #%lu] Setting thrust: [%.1lf].",
                         static_cast<unsigned long>(id), static_cast<double>(r.thrust));
            }
            if (r.flags & CONTROL_HEADING) {
                failedCall = "(SpectreCtrl_SetDemandedHeading) Exception Caught: %s";
                const std::uint32_t id = library.SetDemandedHeading(r.heading, true);
                if (id == 0)
                    return;
                commands.SetOperationId(entry.serial, id);
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot,
                         "[OperationId #%lu] Setting demanded (true) heading: [%.1lf].", static_cast<unsigned long>(id),
                         r.heading);
            }
            // Counterpart of the withdrawal in the mode branch: the panel queues this with enable
            // set to 1 after each mode report, so the joystick is offered again once the mode is
            // known.
            if (r.flags & CONTROL_JOYSTICK) {
                failedCall = "(SpectreCtrl_OfferJoystickControl) Exception Caught: %s";
                const std::uint32_t id = library.OfferJoystickControl(r.enable != 0);
                if (id == 0)
                    return;
                commands.SetOperationId(entry.serial, id);
                WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot, "[OperationId #%lu] Setting joystick control: [%s].",
                         static_cast<unsigned long>(id), r.enable ? "ENABLED" : "DISABLED");
            }
        } catch (const std::exception& e) {
            // The placeholder is filled by text replacement, not by printf formatting, so percent
            // signs in the exception's text are harmless.
            WriteLogText(GetTimeSeconds(), LOG_ERROR, kHelmAutoPilot,
                         QString::fromLatin1(failedCall).replace(QStringLiteral("%s"), QString::fromLocal8Bit(e.what())));
            return;
        }
    }
}

// Id 0 announces the connection, the stored upload id a finished route, and other ids are looked
// up in the command queue. Text that comes with the event is logged in all three cases.
void CDynauticsHelmApp::HandleCommandDone(const SpectreCtrl_EventData& event)
{
    const std::uint32_t id = event.operationId;
    // Zero is excluded first because it is the id of the connection event and must not match an
    // upload id that is still 0.
    if (id != 0 && id == uploadOperationId) {
        NotifyRouteSent();
        WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot, "Route upload has been completed successfully (operation_id = %ld)",
                 static_cast<long>(id));
    } else if (id != 0) {
        CControlRecord record;
        // A finished thrust command of 40 goes back to the panel, which then shows 40.0 and puts
        // the slider at -40. A pure mode command is not echoed: its record was queued without a
        // controller, which the panel needs for colours and locks, so the mode comes from the
        // feedback event instead.
        if (commands.Complete(id, record) && record.flags != CONTROL_MODE)
            PostToPanel(record);
        WriteLog(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot, "Command has been executed successfully (operation_id = %ld)",
                 static_cast<long>(id));
    } else {
        WriteLog(GetTimeSeconds(), LOG_SUCCESS, kHelmAutoPilot, "Autopilot connected successfully.");
        connected = true;
        OnConnectionChanged(true);
    }
    const QString text = EventText(event);
    if (!text.isEmpty())
        WriteLogText(GetTimeSeconds(), LOG_INFO, kHelmAutoPilot, text);
}

// Turns one library report into a record with a single flag. The data class is checked before the
// matching member is read, and a report whose class does not fit is dropped without a message to
// the panel.
void CDynauticsHelmApp::HandleFeedbackEvent(const SpectreCtrl_EventData& event)
{
    CControlRecord record;
    switch (event.feedbackType) {
    case SPECTRE_FEEDBACK_CAPABILITIES:
        if (event.dataClass != SPECTRE_DATA_INTEGER)
            return;
        record.flags = CONTROL_CAPABILITIES;
        record.capabilities = static_cast<std::uint32_t>(event.integer);
        break;
    case SPECTRE_FEEDBACK_MODE:
        if (event.dataClass != SPECTRE_DATA_AP_MODE)
            return;
        record.flags = CONTROL_MODE;
        record.mode = static_cast<std::uint32_t>(event.mode);
        // The panel compares this with its own program's code to choose between green with usable
        // controls and yellow with locked ones.
        record.controller = event.controller;
        break;
    case SPECTRE_FEEDBACK_HEADING:
        if (event.dataClass != SPECTRE_DATA_NUMERIC)
            return;
        record.flags = CONTROL_HEADING;
        record.heading = event.number;
        break;
    default:
        return;
    }
    PostToPanel(record);
}
