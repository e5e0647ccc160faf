/*
 * Adapts the sounder framework to an echosounder with one user choice besides latency, the depth
 * unit: the dialog offers it as "units", and Decode reads it for each line and gives it to the
 * decoder.
 */
#include "SimradMid/SimradMidApp.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Simrad EA300 Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for Simrad EA300 Echosounder");
    // Goes with the frame below and the annotate export at the file's end.
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::SimradMid;
    return p;
}

CSimradMidApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Units"),
         {CSounderDialog::List(QStringLiteral("Depth Units:"), QStringLiteral("units"),
                               {{QStringLiteral("Meter"), 0}, {QStringLiteral("Feet"), 1}}, 0)}},
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
    };
}

} // namespace

CSimradMidApp::CSimradMidApp()
    : CSounderApp(QStringLiteral("SimradMid"), MakeProfile())
{
}

bvsounder::SounderReading CSimradMidApp::Decode(const QByteArray& line)
{
    // 0 means metres, as in the dialog's list, whose preset is also 0.
    return bvsounder::DecodeSimradMid(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                      ParameterNumber(QStringLiteral("units"), 16, 0));
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Simrad EA300 Configuration"), DialogGroups())
