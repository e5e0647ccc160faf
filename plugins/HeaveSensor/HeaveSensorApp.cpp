// Heave, roll and pitch of TSS1 motion strings.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Sets only the names, the motion type and the line decoder; CLineSensorApp supplies the rest.
class CHeaveSensorApp : public CLineSensorApp {
public:
    CHeaveSensorApp()
        : CLineSensorApp(QStringLiteral("TSS1"), {QStringLiteral("TSS1 Plugin for Bathovista"), QStringLiteral("Plugin for TSS1 protocol motion sensors"), PLUGIN_TYPE_MOTION})
    {
    }

protected:
    // Passes on the line alone; this class keeps no state between lines.
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeTss1(line); }
};

CHeaveSensorApp theApp;

} // namespace

// Latency is the one device setting offered here.
BV_LINESENSOR_EXPORT_CONFIGURE(2000, QStringLiteral("TSS1 Input Configuration"), (QList<CLineSensorDialog::Group>{{QStringLiteral("Device"), {CLineSensorDialog::Latency()}}}))
