/*
 * Sets up an echosounder plug-in on the shared sounder framework: a profile with names and
 * annotation style, a settings dialog, and a decoder for the received lines. The protocol picked
 * in the dialog reaches Decode through the parameter "protocol".
 */
#include "ResonSounder/ResonSounderApp.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Reson ResonSounder Series Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for Reson ResonSounder Series Echosounders");
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::Reson;
    return p;
}

CResonSounderApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The key "protocol" has to match the one Decode reads, and the numbers 1 and 2 are the values
    // it passes on; 1 is preselected.
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
        {QStringLiteral("Protocol"),
         {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                               {{QStringLiteral("NMEA0183 Dual"), 1}, {QStringLiteral("ChartSounder25"), 2}}, 1)}},
    };
}

std::string_view View(const QByteArray& line)
{
    // Nothing is copied: the view holds only while the byte array lives unchanged.
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CResonSounderApp::CResonSounderApp()
    : CSounderApp(QStringLiteral("ResonSounder"), MakeProfile())
{
}

bvsounder::SounderReading CResonSounderApp::Decode(const QByteArray& line)
{
    return bvsounder::DecodeResonSounder(View(line), ParameterNumber(QStringLiteral("protocol"), 16, 1));
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("ResonSounder Series Configuration"), DialogGroups())
