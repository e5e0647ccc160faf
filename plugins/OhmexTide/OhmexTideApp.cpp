// Water levels of a tide gauge whose line carries the level as its third number.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

class COhmexTideApp : public CLineSensorApp {
public:
    COhmexTideApp()
        : CLineSensorApp(QStringLiteral("OhmexTide"), {QStringLiteral("Ohmex OhmexTide Tide Receiver Plugin"), QStringLiteral("Plugin for Ohmex OhmexTide Tide Receiver"), PLUGIN_TYPE_TIDE})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeOhmexTide(line); }
};

COhmexTideApp theApp;

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(10000, QStringLiteral("Ohmex OhmexTide Configuration"), QList<CLineSensorDialog::Group>())
