/*
 * Runs an echosounder as a depth plugin: it opens the connection, settles the device through a
 * settings dialogue, then turns incoming lines into posted NMEA data. OnStart must come first,
 * because it creates the parser that Process uses without a check. Settings handed over while
 * running are picked up between reads in Process and written to the device from there. The control
 * panel is created and destroyed separately from the connection.
 */
#include "AirmarCommander/AirmarCommanderApp.h"

#include "AirmarCommander/DialogControl.h"
#include "acquisition/NMEAParser.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/sounder/ui/SounderDialog.h"
#include "framework/PluginHelpers.h"
#include "platform/AnsiCodec.h"

namespace {

const QString kAirmarGeneral = QStringLiteral("General");

CSounderApp::Profile MakeAirmarProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("AirmarSounder Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for AirmarSounder");
    p.readTimeoutMs = 500;
    p.stoppedText = "Plugin stopped";
    return p;
}

CAirmarCommanderApp theApp;

QList<CSounderDialog::Group> AirmarDialogGroups()
{
    return {{QStringLiteral("Control Window"),
             {CSounderDialog::DecimalList(QStringLiteral("Units:"), QStringLiteral("units"),
                                          {{QStringLiteral("Metric"), 9001}, {QStringLiteral("Imperial"), 9002}}, 9001)}}};
}

} // namespace

CAirmarCommanderApp::CAirmarCommanderApp()
    : CControlledSounderApp(QStringLiteral("AirmarCommander"), MakeAirmarProfile(),
                            QStringLiteral("AirMar AirmarSounder Control"))
{
}

CAirmarCommanderApp::~CAirmarCommanderApp() = default;

int CAirmarCommanderApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH;
}

void CAirmarCommanderApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kAirmarGeneral, "Plugin started.");
    // The parser survives a restart, while its device id, latency, sentence mask and window are
    // set again on each start.
    if (!m_parser)
        m_parser = std::make_unique<CNMEAParser>();
    m_parser->SetDeviceId(config.id);
    m_parser->SetLatency(LatencySeconds());
    m_parser->SetSentenceMask(NMEA_DBT | NMEA_DPT | NMEA_XDR);
    m_parser->SetWindow(hostWindow.load());
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kAirmarGeneral, "Failed to open or initialize connection.");
        return;
    }
    // Purging comes before the dialogue so that bytes already waiting are not taken for replies to
    // it.
    PurgeSerial();
    bvsounder::airmar::CAirmarDialogue dialogue(settings, deadlines);
    // A false result ends the start here without setting the failed state, unlike a dialogue that
    // ran but did not succeed.
    if (!RunDialogue(dialogue))
        return;
    if (dialogue.GetState() != bvsounder::airmar::CAirmarDialogue::State::Succeeded) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kAirmarGeneral,
                 "No response from Airmar AirmarSounder sounder. Make sure you have selected the correct serial port "
                 "and baudrate !");
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kAirmarGeneral, "Plugin is running successfully");
}

void CAirmarCommanderApp::ApplyHandedOver()
{
    std::optional<bvsounder::SettingList> list = TakeHandedOver();
    if (!list)
        return;
    // ApplySettings returns the writes and fills the logs of the same step, so a single Emit
    // handles both.
    bvsounder::DialogueStep step;
    step.writes = bvsounder::airmar::ApplySettings(settings, *list, step.logs);
    Emit(step);
}

void CAirmarCommanderApp::Process()
{
    if (wakeEvent && wakeEvent->Wait(50)) {
        // Reset comes before the list is taken: a handover arriving in between signals again
        // instead of being lost.
        wakeEvent->Reset();
        ApplyHandedOver();
    }
    const int wait = WaitForData();
    // Result 2 also means settings may be waiting; only 0 goes on to read a line.
    if (wait == 2)
        ApplyHandedOver();
    if (wait != 0)
        return;
    QString text;
    if (ReadLine(text) != 0)
        return;
    const double time = RecordTime();
    text = text.trimmed();
    if (text.isEmpty())
        return;
    if (IsMonitorOpen())
        WriteLogText(time, LOG_RAW, RawCategory(), text);
    const QByteArray line = WideToAnsi(text);
    // This reading holds only zeros for its numbers; depths come from the parser below.
    PostReading(line, bvsounder::SounderReading{0.0, 0.0, 0, 0.0, false, true}, time);
    // Text before the first dollar sign is skipped: with "ab$SDDBT", dollar is 2 and parsing
    // starts at "$SDDBT". A line without one has already been posted.
    const qsizetype dollar = line.indexOf('$');
    if (dollar < 0)
        return;
    m_parser->SetWindow(hostWindow.load());
    m_parser->ParseAndPost(line.constData() + dollar, time);
}

void CAirmarCommanderApp::OnStop()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kAirmarGeneral, "Stopping sounder...");
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kAirmarGeneral, "Plugin stopped");
}

void CAirmarCommanderApp::OnCreateWindow()
{
    if (m_panel)
        return;
    m_panel = new CDialogControl(*this);
    m_panel->show();
}

void CAirmarCommanderApp::OnDestroyWindow()
{
    delete m_panel;
    // Clearing the pointer lets OnCreateWindow build a new panel, since it returns early while one
    // is set.
    m_panel = nullptr;
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("AirmarSounder Configuration"), AirmarDialogGroups())
