/*
 * Adapts CSounderApp to this sounder with a profile, a latency-only dialogue and a Decode that
 * passes each line to DecodeSounder4300.
 */
#include "Sounder4300/Sounder4300App.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// Annotations are not set up here, and accordingly the end of the file has no annotate export.
CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("ELAC Hydrostar Sounder4300 Echosounder Plugin");
    p.description = QStringLiteral("Plugin for ELAC Hydrostar Sounder4300 Echosounder");
    return p;
}

CSounder4300App theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
    };
}

// The view borrows the bytes of the line, so it must not be kept beyond the Decode call.
std::string_view View(const QByteArray& line)
{
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CSounder4300App::CSounder4300App()
    : CSounderApp(QStringLiteral("Sounder4300"), MakeProfile())
{
}

bvsounder::SounderReading CSounder4300App::Decode(const QByteArray& line)
{
    return bvsounder::DecodeSounder4300(View(line));
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("ELAC Hydrostar Sounder4300 Configuration"), DialogGroups())
