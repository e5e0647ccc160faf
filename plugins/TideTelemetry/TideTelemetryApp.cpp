// Water levels of up to ten tide gauges relayed on lettered channels A to J; "channels" (a
// hexadecimal mask, bit 0 = A) says which are taken.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

class CTideTelemetryApp : public CLineSensorApp {
public:
    CTideTelemetryApp()
        : CLineSensorApp(QStringLiteral("TideTelemetry"),
                         {QStringLiteral("TideTelemetry Tide Receiver Plugin for Bathovista"),
                          QStringLiteral("Plugin for TideTelemetry Tide Receiver"), PLUGIN_TYPE_TIDE})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        const long mask = ParameterNumber(QStringLiteral("channels"), 16, 1);
        return bvlinesensor::DecodeTideTelemetry(line, static_cast<unsigned long>(mask));
    }
};

CTideTelemetryApp theApp;

QList<CLineSensorDialog::Group> TideTelemetryGroups()
{
    CLineSensorDialog::Group group{QStringLiteral("Select Channels"), {}};
    for (int n = 0; n < 10; ++n)
        group.controls.append(CLineSensorDialog::Channel(2000 + n, QStringLiteral("Channel \"%1\"").arg(QChar(u'A' + n)),
                                                         QStringLiteral("channels"), n, 1));
    return {group};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(2000, QStringLiteral("TideTelemetry Tide Receiver Configuration"), TideTelemetryGroups())
