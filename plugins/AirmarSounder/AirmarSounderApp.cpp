/*
 * Turns each line received into up to two records, one for the depth and one for the echo samples.
 * Process handles one line per call: it waits, reads, logs the line if the monitor is open,
 * decodes it and posts the results. A line that cannot be read or decoded ends the call with
 * nothing posted.
 */
#include "AirmarSounder/AirmarSounderApp.h"

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"
#include "framework/sounder/AirmarProtocol.h"
#include "framework/sounder/EchoBlock.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeEchoProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Airmar AirmarSounder Plugin - Lo Frequency Channel");
    p.description = QStringLiteral("Plugin for Airmar AirmarSounder - Lo Frequency Channel");
    // A ping line is about 2800 characters.
    p.tcpLineBytes = 8192;
    return p;
}

CAirmarSounderApp theApp;

QList<CSounderDialog::Group> EchoDialogGroups()
{
    return {{QStringLiteral("Device"),
             {CSounderDialog::Latency(),
              CSounderDialog::Note(QStringLiteral("NOTE: When using a dual frequency echosounder, you have to load an "
                                                  "instance of this plugin for each channel."))}}};
}

} // namespace

CAirmarSounderApp::CAirmarSounderApp() : CSounderApp(QStringLiteral("AirmarSounderLo"), MakeEchoProfile()) {}

int CAirmarSounderApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM;
}

void CAirmarSounderApp::Process()
{
    if (WaitForData() != 0)
        return;
    QString text;
    if (ReadLine(text) != 0)
        return;
    const double time = RecordTime();
    if (IsMonitorOpen()) {
        // The line is data: written as text, never as a format.
        QString entry = QStringLiteral("[Received %1 Bytes] - ").arg(text.size()) + text;
        // The limit counts the prefix too, so a ping of some 2800 characters shows only its
        // beginning in the monitor.
        if (entry.size() > 200)
            entry = entry.left(200) + QStringLiteral("...");
        WriteLogText(time, LOG_RAW, RawCategory(), entry);
    }
    // The decoder gets a view into these bytes, not a copy, so the array must stay alive for the
    // whole call.
    const QByteArray line = WideToAnsi(text);
    bvsounder::airmar::EchoLine echo;
    if (!bvsounder::airmar::DecodeEchoLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                           echo))
        return;
    // A depth field that is no number gives no sounding (the echoes still go).
    if (echo.depthValid) {
        auto* depth = new CRawDataDepth;
        // Only the low-frequency field is filled, to match the channel this plug-in serves.
        depth->depthLo = echo.depthMetres;
        PostRecord(depth, RecordTime(), 0x1);
    }
    // A null result means there is no echo block to post. A depth posted above still stands.
    if (CRawDataBin* bin = bvsounder::NewEchoRecord(echo.block))
        PostRecord(bin, RecordTime(), 0x1);
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Airmar AirmarSounder Configuration - Lo Frequency"), EchoDialogGroups())
