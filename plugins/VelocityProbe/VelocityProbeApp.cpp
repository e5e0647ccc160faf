// The sound velocity cut from the place the user gave it in the line.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// The layout of the line is a matter of settings, not of code: the dialog below stores where the
// number stands and how it is scaled, and Decode applies that to each line.
class CVelocityProbeApp : public CLineSensorApp {
public:
    CVelocityProbeApp()
        : CLineSensorApp(QStringLiteral("VelocityProbe"), {QStringLiteral("Bathovista Generic Sound Velocity Probe Plugin"), QStringLiteral("Bathovista Generic Sound Velocity Probe Plugin"), PLUGIN_TYPE_SOUND_VELOCITY})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        // The field description is fetched anew for each line and no copy is kept in the class.
        return bvlinesensor::DecodeVelocityField(line, ParameterField(QString()));
    }
};

CVelocityProbeApp theApp;

QList<CLineSensorDialog::Group> VelocityProbeGroups()
{
    const QString characters = QStringLiteral("characters");
    // Offset and length are counted in characters of the line, so they must be set again if the
    // probe's output format shifts.
    return {{QStringLiteral("Data Format"),
             {CLineSensorDialog::Text(1001, QStringLiteral("Header:"), QStringLiteral("header")),
              CLineSensorDialog::Number(1002, QStringLiteral("Offset"), QStringLiteral("offset"), characters),
              CLineSensorDialog::Number(1003, QStringLiteral("Length:"), QStringLiteral("length"), characters),
              CLineSensorDialog::Scale(1004, QStringLiteral("Scale:"), QStringLiteral("scale"))}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(3000, QStringLiteral("Generic Sound Velocity Probe Plugin"), VelocityProbeGroups())
