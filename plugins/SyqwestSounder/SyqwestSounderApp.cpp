/*
 * Sets up CSounderApp for sounders that can send one of four depth formats. The profile turns on
 * annotations and adjusts the line and monitor handling, the dialogue stores the format as
 * "protocol", and Decode hands it to DecodeSyqwestSounder with each line.
 */
#include "SyqwestSounder/SyqwestSounderApp.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("SyQwest Echosounders Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for SyQwest Echosounders");
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::Syqwest;
    p.stoppedText = "Plugin stopped";
    p.trimRight = true;
    p.monitorByteCount = true;
    return p;
}

CSyqwestSounderApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The stored numbers do not follow the order shown: Odom DT comes second but is 2, Odom ET
    // comes third but is 1. Reordering the list is harmless, renumbering it is not.
    return {
        {QStringLiteral("Device"),
         {CSounderDialog::Latency(),
          CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                               {{QStringLiteral("PMC Depth Format"), 0},
                                {QStringLiteral("Odom DT Depth Format"), 2},
                                {QStringLiteral("Odom ET Depth Format"), 1},
                                {QStringLiteral("Deso 25 Depth Format"), 3}},
                               0)}},
    };
}

std::string_view View(const QByteArray& line)
{
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CSyqwestSounderApp::CSyqwestSounderApp()
    : CSounderApp(QStringLiteral("SyqwestSounder"), MakeProfile())
{
}

bvsounder::SounderReading CSyqwestSounderApp::Decode(const QByteArray& line)
{
    // Without a stored protocol the value is 0, the PMC format, which is also the default of the
    // list.
    return bvsounder::DecodeSyqwestSounder(View(line), ParameterNumber(QStringLiteral("protocol"), 16, 0));
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("SyQwest Echosounder Configuration"), DialogGroups())
