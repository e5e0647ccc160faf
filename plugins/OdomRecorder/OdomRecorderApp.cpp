/*
 * Passes each received line to the recorder's decoder and returns the reading to the base class,
 * which does the rest. The profile supplies the texts, and the dialog offers latency alone, as the
 * decoder takes no setting.
 */
#include "OdomRecorder/OdomRecorderApp.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Odom OdomRecorder Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for Odom OdomRecorder Echosounder Digitizer");
    p.stoppedText = "Plugin stopped";
    return p;
}

COdomRecorderApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {{QStringLiteral("Device"), {CSounderDialog::Latency()}}};
}

} // namespace

COdomRecorderApp::COdomRecorderApp()
    : CSounderApp(QStringLiteral("OdomRecorder"), MakeProfile())
{
}

bvsounder::SounderReading COdomRecorderApp::Decode(const QByteArray& line)
{
    // The view borrows the bytes of the line without copying, so it must not outlive this call.
    return bvsounder::DecodeOdomRecorder(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Odom OdomRecorder Configuration"), DialogGroups())
