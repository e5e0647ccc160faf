// Valid attitude and arm angles of a ballast monitoring dredging system.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// The base class runs the plug-in; this class supplies its names, its mask and the decoder that
// turns one line into a reading.
class CBallastroApp : public CLineSensorApp {
public:
    CBallastroApp()
        : CLineSensorApp(QStringLiteral("Ballastro"), {QStringLiteral("Kestrune Ballastro Plugin"), QStringLiteral("Plugin for Kestrune Ballastro"), 0x8004})
    {
        SetPluginMask(0x155);
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeBallastro(line); }
};

CBallastroApp theApp;

} // namespace

// Latency is the one setting offered here; a further setting would need its own entry in the
// Device group.
BV_LINESENSOR_EXPORT_CONFIGURE(4000, QStringLiteral("Kestrune Ballastro Configuration"), (QList<CLineSensorDialog::Group>{{QStringLiteral("Device"), {CLineSensorDialog::Latency()}}}))
