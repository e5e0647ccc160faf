#include "MarineAltimeter/MarineAltimeterApp.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("MarineAltimeter PA200/PA500 Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for MarineAltimeter PA200/PA500 Altimeter/Echosounder");
    return p;
}

CMarineAltimeterApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Device"),
         {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                               {{QStringLiteral("ASCII"), 1}, {QStringLiteral("NMEA"), 2}}, 1),
          CSounderDialog::Latency()}},
    };
}

std::string_view View(const QByteArray& line)
{
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CMarineAltimeterApp::CMarineAltimeterApp()
    : CSounderApp(QStringLiteral("MarineAltimeter"), MakeProfile())
{
}

bvsounder::SounderReading CMarineAltimeterApp::Decode(const QByteArray& line)
{
    return bvsounder::DecodeMarineAltimeter(View(line), ParameterNumber(QStringLiteral("protocol"), 16, 1));
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("MarineAltimeter PA200/PA500 Configuration"), DialogGroups())
