/*
 * Supplies what sets this echosounder apart from others on the sounder framework: a profile, a
 * dialog with a latency setting only, and Decode, which passes each line to the matching decoder.
 */
#include "SimradCompact/SimradCompactApp.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Simrad EA200 Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for Simrad EA200 Echosounder");
    p.readTimeoutMs = 1000;
    p.stopStampWithLatency = true;
    return p;
}

CSimradCompactApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {{QStringLiteral("Device"), {CSounderDialog::Latency()}}};
}

} // namespace

CSimradCompactApp::CSimradCompactApp()
    : CSounderApp(QStringLiteral("SimradCompact"), MakeProfile())
{
}

bvsounder::SounderReading CSimradCompactApp::Decode(const QByteArray& line)
{
    // The view borrows the bytes of line without copying, so it must not outlive it.
    return bvsounder::DecodeSimradCompact(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Simrad EA200 Series Configuration"), DialogGroups())
