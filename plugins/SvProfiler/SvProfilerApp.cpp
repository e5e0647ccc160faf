// Sound velocity of a probe that sends one number (m/s) per line.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Decode keeps no state and reads no settings, so every line stands on its own.
class CSvProfilerApp : public CLineSensorApp {
public:
    CSvProfilerApp()
        : CLineSensorApp(QStringLiteral("SvProfiler"), {QStringLiteral("SvProfiler Plugin for Bathovista"), QStringLiteral("Plugin for SvProfiler sound velocity probes"), PLUGIN_TYPE_SOUND_VELOCITY})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeSvProfiler(line); }
};

CSvProfilerApp theApp;

} // namespace

// The group list is empty because this class has no settings of its own to offer.
BV_LINESENSOR_EXPORT_CONFIGURE(2000, QStringLiteral("SvProfiler SVP Configuration"), QList<CLineSensorDialog::Group>())
