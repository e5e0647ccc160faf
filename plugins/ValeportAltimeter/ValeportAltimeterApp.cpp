// Altimeter with a pressure sensor: "$PRVAT" sentences with the altitude above the seabed and
// the pressure (or depth) at the sensor; the water depth is their sum.
#include "foundation/AppServices.h"
#include "framework/PluginHelpers.h"
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

const QString kGeneralCategory = QStringLiteral("General");

// Decoding needs a latitude besides the line itself, so the session settings are read into members
// first and DecodeLine uses the values of the latest reading.
class CValeportAltimeterApp : public CLineRecordsApp {
public:
    CValeportAltimeterApp() : CLineRecordsApp(QStringLiteral("ValeportAltimeter"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override
    {
        return bvsounder::DecodeValeportAltimeter(line, m_latitude);
    }

    void ReadSessionSettings() override
    {
        // The base has settings of its own to read; without this call the override would replace
        // that step.
        CLineRecordsApp::ReadSessionSettings();
        m_density = Number(QStringLiteral("density"), 1000.0);
        m_latitude = Number(QStringLiteral("latitude"), 45.0);
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralCategory, "Pressure calculations density  = [%.2lf] kg/m3.", m_density);
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralCategory, "Pressure calculations latitude = [%.2lf] degrees.",
                 m_latitude);
    }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Valeport VA500(P) altimeter plugin");
        p.description = QStringLiteral("Plugin for Valeport VA500(P) altimeter");
        // Neither the type nor the read time-out is set here, so the values Profile starts with
        // apply.
        return p;
    }

    // Gives the parameter as a number, or the fallback when it is absent, blank or has no leading
    // number. With a fallback of 45.0, " 50.5 " gives 50.5 and a blank gives 45.0.
    double Number(const QString& key, double fallback) const
    {
        QString text;
        GetParameter(Parameters(), text, key);
        const QByteArray bytes = text.trimmed().toLatin1();
        double value = fallback;
        // The blank test comes first, so LeadingNumber gets at least one character. On failure the
        // fallback itself is returned, whatever the call left in value.
        if (bytes.isEmpty() ||
            !bvsounder::LeadingNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value))
            return fallback;
        return value;
    }

    double m_density = 1000.0;   // reported only: the depth formula does not use it
    double m_latitude = 45.0;
};

CValeportAltimeterApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    using D = CSounderDialog;
    D::Control density = D::EditField(QStringLiteral("Water Density:"), QStringLiteral("density"), D::Control::Number,
                                      QStringLiteral("kg/m3"));
    // This default, the fallback in ReadSessionSettings and the member's initial value are all
    // 1000.0, and the latitude's are all 45.0; keep each set equal.
    density.defaultNumber = 1000.0;
    D::Control latitude = D::EditField(QStringLiteral("Position Latitude:"), QStringLiteral("latitude"),
                                       D::Control::Number, QStringLiteral("degrees"));
    latitude.defaultNumber = 45.0;
    return {{QStringLiteral("Device"), {D::Latency()}}, {QStringLiteral("Pressure (VA500P Only)"), {density, latitude}}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Valeport VA500(P) Configuration"), DialogGroups())
