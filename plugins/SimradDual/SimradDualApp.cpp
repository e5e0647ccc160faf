/*
 * Adapts the sounder framework to an echosounder with several depth channels. The dialog offers
 * the depth unit and two channel choices under parameter names, and Decode looks up the same names
 * for each line and passes the values to the decoder.
 */
#include "SimradDual/SimradDualApp.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("Simrad EA400/EA500 Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for Simrad EA400/EA500 Echosounder");
    // The annotation flag, the frame and the annotate export at the end of the file belong
    // together.
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::SimradDual;
    p.failedText = "Error opening connection to device.";
    p.runningText = "Plugin is running successfully";
    p.monitorWithoutLatency = true;
    return p;
}

CSimradDualApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The number beside each name is the value Decode passes on, so it has to stay the channel
    // number.
    const QList<QPair<QString, int>> channels = {{QStringLiteral("Depth Channel D1"), 1},
                                                 {QStringLiteral("Depth Channel D2"), 2},
                                                 {QStringLiteral("Depth Channel D3"), 3}};
    return {
        {QStringLiteral("Units"),
         {CSounderDialog::List(QStringLiteral("Depth Units:"), QStringLiteral("units"),
                               {{QStringLiteral("Meter"), 0}, {QStringLiteral("Feet"), 1}}, 0)}},
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
        {QStringLiteral("Channels"),
         {CSounderDialog::List(QStringLiteral("Low Frequency:"), QStringLiteral("depthA"), channels, 1),
          CSounderDialog::List(QStringLiteral("High Frequency:"), QStringLiteral("depthB"), channels, 2)}},
    };
}

} // namespace

CSimradDualApp::CSimradDualApp()
    : CSounderApp(QStringLiteral("SimradDual"), MakeProfile())
{
}

bvsounder::SounderReading CSimradDualApp::Decode(const QByteArray& line)
{
    // The names and the last arguments 0, 1 and 2 repeat those of the dialog's lists and must
    // change with them: D1 as low and D2 as high frequency, in metres.
    return bvsounder::DecodeSimradDual(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                       ParameterNumber(QStringLiteral("units"), 16, 0),
                                       ParameterNumber(QStringLiteral("depthA"), 16, 1),
                                       ParameterNumber(QStringLiteral("depthB"), 16, 2));
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Simrad EA500 Series Configuration"), DialogGroups())
