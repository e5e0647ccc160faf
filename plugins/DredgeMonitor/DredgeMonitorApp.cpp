// Pitch, roll, ladder angle and draft keyword sentences of a dredge monitoring system.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Passes each line to a stateless decoder; unlike a sensor with configurable fields, it has no
// session settings to load first.
class CDredgeMonitorApp : public CLineSensorApp {
public:
    CDredgeMonitorApp()
        : CLineSensorApp(QStringLiteral("DredgeMonitor"), {QStringLiteral("DredgeMonitor Dreding Interface Plugin for Bathovista"), QStringLiteral("DredgeMonitor Dreding Interface Plugin for Bathovista"), 0x8000})
    {
        SetPluginMask(0x445);
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeDredgeMonitor(line); }
};

// The single plug-in object, built when the library is loaded.
CDredgeMonitorApp theApp;

} // namespace

// Latency is the only setting offered, since the decoder takes nothing but the line.
BV_LINESENSOR_EXPORT_CONFIGURE(6000, QStringLiteral("DredgeMonitor Dredging Interface"), (QList<CLineSensorDialog::Group>{{QStringLiteral("Device"), {CLineSensorDialog::Latency()}}}))
