/*
 * Decodes each received line as one of two depth formats, chosen by the "protocol" parameter, and
 * returns the reading to the base class. The dialog stores that parameter and Decode looks it up
 * for each line.
 */
#include "OdomSounder/OdomSounderApp.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Odom OdomSounder SBT/DBT Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for Odom OdomSounder Series Echosounder");
    // Goes with the annotate export at the end of the code; keep or remove the two together.
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::OdomSounder;
    p.stoppedText = "Plugin stopped";
    return p;
}

COdomSounderApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // In the protocol list, 2 is the default and 10 the same number format argument that Decode
    // passes; a change to either must be made in both places.
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
        {QStringLiteral("Odom OdomSounder Protocol"),
         {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                               {{QStringLiteral("OdomSounder SBT"), 1}, {QStringLiteral("OdomSounder DBT"), 2}}, 2, 10),
          CSounderDialog::Note(QStringLiteral("ODOM echosounders connected by Ethernet are served by the "
                                              "OdomEthernet plugin."))}},
    };
}

} // namespace

COdomSounderApp::COdomSounderApp()
    : CSounderApp(QStringLiteral("OdomSounder"), MakeProfile())
{
}

bvsounder::SounderReading COdomSounderApp::Decode(const QByteArray& line)
{
    return bvsounder::DecodeOdomSounder(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                        ParameterNumber(QStringLiteral("protocol"), 10, 2));
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Odom OdomSounder Configuration"), DialogGroups())
