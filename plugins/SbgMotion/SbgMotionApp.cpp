// Pitch and roll of the comma-separated motion strings of an SBG Systems sensor.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// A motion sensor plug-in on the line-sensor framework: the constructor passes the name, texts and
// plug-in type to the base class, and Decode is the one step added here, handing the line on to
// the SBG decoder.
class CSbgMotionApp : public CLineSensorApp {
public:
    CSbgMotionApp()
        : CLineSensorApp(QStringLiteral("SbgMotion"), {QStringLiteral("SbgMotion Plugin for Bathovista"), QStringLiteral("Plugin for SBG-Systems motion sensors"), PLUGIN_TYPE_MOTION})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeSbgMotion(line); }
};

CSbgMotionApp theApp;

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(3000, QStringLiteral("SBG Systems SbgMotion protocol plugin"), (QList<CLineSensorDialog::Group>{{QStringLiteral("Device"), {CLineSensorDialog::Latency()}}}))
