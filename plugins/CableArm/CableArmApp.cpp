// Roll, pitch and arm angles of a cable arm positioning system.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Differs from a bare CLineSensorApp only in its names, its mask and the decoder for a single line
// of the arm system.
class CCableArmApp : public CLineSensorApp {
public:
    CCableArmApp()
        : CLineSensorApp(QStringLiteral("CableArm"), {QStringLiteral("Cable Arm Positioning Plugin"), QStringLiteral("Plugin for Cable Arm Positioning"), 0x8004})
    {
        SetPluginMask(0x155);
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeCableArm(line); }
};

CCableArmApp theApp;

} // namespace

// The dialog has one group with the latency setting; the decoder above takes no parameters from
// it.
BV_LINESENSOR_EXPORT_CONFIGURE(4000, QStringLiteral("Cable Arm Positioning Configuration"), (QList<CLineSensorDialog::Group>{{QStringLiteral("Device"), {CLineSensorDialog::Latency()}}}))
