/*
 * Decodes the lines of an InnerSpace 448 echosounder, with the session itself left to CSounderApp.
 * The profile built here goes to the base at construction, and Decode hands each line to the
 * shared decoder with the chosen unit.
 */
#include "InnerspaceSounder/InnerspaceSounderApp.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("InnerSpace 448 Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for InnerSpace Technologies 448 Echosounder");
    // Long enough for the pause the device may make within a line.
    p.readTimeoutMs = 5000;
    p.shortestLine = 6;
    return p;
}

CInnerspaceSounderApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Units"),
         {CSounderDialog::List(QStringLiteral("Depth Units:"), QStringLiteral("units"),
                               {{QStringLiteral("Meter"), 0}, {QStringLiteral("Feet"), 1}}, 0)}},
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
    };
}

// Borrows the bytes without copying, so the view is valid only while the array lives unchanged.
std::string_view View(const QByteArray& line)
{
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CInnerspaceSounderApp::CInnerspaceSounderApp()
    : CSounderApp(QStringLiteral("InnerspaceSounder"), MakeProfile())
{
}

bvsounder::SounderReading CInnerspaceSounderApp::Decode(const QByteArray& line)
{
    // The key and its values, 0 for metres and 1 for feet, must stay in step with the dialog list.
    return bvsounder::DecodeInnerspaceSounder(View(line), ParameterNumber(QStringLiteral("units"), 16, 0));
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("InnerSpace 448 Configuration"), DialogGroups())
