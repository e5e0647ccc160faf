/*
 * Reads depth lines from a sounder over one connection and posts them as trace and depth records,
 * while settings from the control panel are sent to the device in between. OnStart opens the
 * connection, then runs a dialogue with the device that must succeed before the plug-in reports
 * that it is running. Process then alternates between two sources of work, handed-over settings
 * and incoming lines, so both use the connection in turn. The device model found by the dialogue
 * is kept in a member and offered to the next one.
 */
#include "CeehydroSounder/CeehydroSounderApp.h"

#include "CeehydroSounder/DialogControl.h"
#include "acquisition/RawDataDepth.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

const QString kCeeGeneral = QStringLiteral("General");

CSounderApp::Profile MakeCeeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("CEE HydroSystems CeehydroSounder Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for CEE HydroSystems CeehydroSounder");
    p.stoppedText = "Plugin stopped";
    return p;
}

CCeehydroSounderApp theApp;

// The numbers are what gets stored: the protocol value is handed to the line decoder as it is, so
// an entry must keep its number. The default of 5 is repeated in OnStart.
QList<CSounderDialog::Group> CeeDialogGroups()
{
    return {
        {QStringLiteral("Device"),
         {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                               {{QStringLiteral("ODOM"), 1},
                                {QStringLiteral("NMEA DBT"), 2},
                                {QStringLiteral("NMEA DBS"), 3},
                                {QStringLiteral("CEESTAR"), 4},
                                {QStringLiteral("ChartSounder25"), 5},
                                {QStringLiteral("CEEDUCER FORMAT"), 6},
                                {QStringLiteral("OhmexPortable OLD"), 7},
                                {QStringLiteral("OhmexPortable NEW"), 8},
                                {QStringLiteral("OhmexPortable DFX"), 9}},
                               5),
          CSounderDialog::Latency()}},
        {QStringLiteral("Control Window"),
         {CSounderDialog::DecimalList(QStringLiteral("Units:"), QStringLiteral("units"),
                                      {{QStringLiteral("Metric"), 9001}, {QStringLiteral("Imperial"), 9002}}, 9001),
          CSounderDialog::Note(QStringLiteral("When using a dual-frequency model of the CeehydroSounder, make sure to use "
                                              "a protocol which supports dual frequency, like Odom or ChartSounder25."))}},
    };
}

} // namespace

CCeehydroSounderApp::CCeehydroSounderApp()
    : CControlledSounderApp(QStringLiteral("CeehydroSounder"), MakeCeeProfile(), QStringLiteral("CeehydroSounder Control"))
{
}

CCeehydroSounderApp::~CCeehydroSounderApp() = default;

int CCeehydroSounderApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH;
}

void CCeehydroSounderApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Plugin started.");
    if (OpenConnection() != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kCeeGeneral, "Failed to open or initialize connection.");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    // Clears the connection before the dialogue, so that lines received earlier are not taken for
    // answers.
    PurgeSerial();
    // Read in base 16, which makes no difference for the values 1 to 9 but would for a protocol
    // numbered 10 or more.
    m_protocol = ParameterNumber(QStringLiteral("protocol"), 16, 5);
    bvsounder::cee::CCeeDialogue dialogue(settings, deadlines);
    dialogue.SetModel(m_model);
    const bool finished = RunDialogue(dialogue);
    // Saved before the outcome is checked, so the model is kept even if the dialogue was cut short
    // or failed.
    m_model = dialogue.Model();
    // An unfinished dialogue is not a failure: the method ends without the failed state and
    // without the success message.
    if (!finished)
        return;
    if (dialogue.GetState() != bvsounder::cee::CCeeDialogue::State::Succeeded) {
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kCeeGeneral, "Plugin is running successfully.");
}

void CCeehydroSounderApp::ApplyHandedOver()
{
    // Empty when nothing is waiting, so Process may call this on either of its two signals without
    // checking first.
    std::optional<bvsounder::SettingList> list = TakeHandedOver();
    if (!list)
        return;
    bvsounder::cee::CCeeApply apply(settings, std::move(*list), deadlines);
    RunDialogue(apply);
}

void CCeehydroSounderApp::Process()
{
    if (wakeEvent && wakeEvent->Wait(50)) {
        // Reset before the list is taken: a list handed over in between sets the event again and
        // is picked up on the next pass. In the opposite order its signal would be wiped out.
        wakeEvent->Reset();
        ApplyHandedOver();
    }
    // 0 means there is data to read and 2 that settings were handed over during the wait; any
    // result but 0 ends this pass.
    const int wait = WaitForData();
    if (wait == 2)
        ApplyHandedOver();
    if (wait != 0)
        return;
    QString text;
    if (ReadLine(text) != 0)
        return;
    const double time = RecordTime();
    if (IsMonitorOpen())
        WriteLogText(time, LOG_RAW, RawCategory(), text);
    // The monitor got the text as received; from here on the line has no line-end characters, both
    // for decoding and for the trace.
    QByteArray line = WideToAnsi(text);
    line.replace('\r', "").replace('\n', "");
    const bvsounder::SounderReading reading =
        bvsounder::cee::DecodeDepthLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), m_protocol);
    // Every line is traced; the high-frequency depth goes first, the low one in a record of its own.
    PostReading(line, bvsounder::SounderReading{0.0, 0.0, 0, 0.0, false, true}, time);
    // The values are positional: low depth first, high depth second, then the flags. A line with
    // both depths thus gives three posts, and one without a depth just the trace.
    if (reading.flags & bvsounder::kDepthHi)
        PostReading(line, bvsounder::SounderReading{0.0, reading.depthHi, bvsounder::kDepthHi, 0.0, false, false}, time);
    if (reading.flags & bvsounder::kDepthLo)
        PostReading(line, bvsounder::SounderReading{reading.depthLo, 0.0, bvsounder::kDepthLo, 0.0, false, false}, time);
}

void CCeehydroSounderApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Plugin stopped");
}

void CCeehydroSounderApp::OnCreateWindow()
{
    // A second call keeps the existing panel; without this check the first one would be leaked.
    if (m_panel)
        return;
    m_panel = new CDialogControl(*this);
    m_panel->show();
}

void CCeehydroSounderApp::OnDestroyWindow()
{
    delete m_panel;
    // Cleared so that OnCreateWindow can build a new panel, and so that a repeated call here
    // deletes nothing.
    m_panel = nullptr;
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("CeehydroSounder Plugin Configuration"), CeeDialogGroups())
