// Position, heading and arm angles of an excavator machine guidance system.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Decode passes on the line alone, so the latency in the dialogue is the one setting this file
// offers.
class CTrimbleGradeApp : public CLineSensorApp {
public:
    CTrimbleGradeApp()
        : CLineSensorApp(QStringLiteral("TrimbleGrade"), {QStringLiteral("Trimble TrimbleGrade Excavator System Plugin"), QStringLiteral("Plugin for Trimble TrimbleGrade Excavator System"), 0x8000})
    {
        SetPluginMask(0x4155);
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override { return bvlinesensor::DecodeGradeControl(line); }
};

CTrimbleGradeApp theApp;

} // namespace

// The extra parentheses around the list are needed: the preprocessor does not treat braces as
// grouping and would split the macro argument at the comma inside them.
BV_LINESENSOR_EXPORT_CONFIGURE(1002, QStringLiteral("Trimble TrimbleGrade COnfiguration"), (QList<CLineSensorDialog::Group>{{QStringLiteral("Device"), {CLineSensorDialog::Latency()}}}))
