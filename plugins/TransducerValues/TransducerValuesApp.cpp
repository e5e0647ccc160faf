// Depths, pitch and roll of the XDR transducers the user names; the names are read when the
// link opens.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"
#include "framework/PluginHelpers.h"

namespace {

// Two steps share m_names: ReadSessionSettings fills it and Decode looks for those names in each
// line.
class CTransducerValuesApp : public CLineSensorApp {
public:
    CTransducerValuesApp()
        : CLineSensorApp(QStringLiteral("NMEA0183-XDR"),
                         {QStringLiteral("NMEA0183 XDR Plugin for Bathovista"),
                          QStringLiteral("Plugin for NMEA0183 XDR protocol motion sensors"), PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_MOTION})
    {
        // A new device shows and stores the default names.
        config.advancedOptions = QStringLiteral("fieldL=XDLO;fieldH=XDHI;fieldP=PTCH;fieldR=ROLL;");
    }

protected:
    // Names edited while the link is open take effect only when this runs again.
    void ReadSessionSettings() override
    {
        // An absent key gives the default name; a name set empty looks for no transducer.
        const bvlinesensor::TransducerNames defaults;
        // The result comes from the return value of GetParameter; the local value is only there
        // because the call needs somewhere to write.
        const auto name = [this](const char* key, const std::string& fallback) {
            QString value;
            return GetParameter(config.advancedOptions, value, QLatin1String(key), QString::fromStdString(fallback));
        };
        // With "fieldH=ABCD;fieldP=;" the high depth is looked for as ABCD, pitch is not looked
        // for, and the low depth and roll keep their default names.
        const QString hi = name("fieldH", defaults.depthHi);
        const QString lo = name("fieldL", defaults.depthLo);
        const QString pitch = name("fieldP", defaults.pitch);
        const QString roll = name("fieldR", defaults.roll);
        // Converted to byte strings once here, so that Decode can use them on the raw line without
        // converting for every line.
        m_names.depthHi = WideToAnsi(hi).toStdString();
        m_names.depthLo = WideToAnsi(lo).toStdString();
        m_names.pitch = WideToAnsi(pitch).toStdString();
        m_names.roll = WideToAnsi(roll).toStdString();
        // The brackets make an empty name visible in the trace, as [].
        Trace(QStringLiteral("XDR field for hi freq: [%1].").arg(hi));
        Trace(QStringLiteral("XDR field for lo freq: [%1].").arg(lo));
        Trace(QStringLiteral("XDR field for pitch: [%1]").arg(pitch));
        Trace(QStringLiteral("XDR field for roll: [%1].").arg(roll));
    }

    bvlinesensor::Reading Decode(std::string_view line) override
    {
        return bvlinesensor::DecodeTransducerValues(line, m_names);
    }

private:
    // Until the settings are first read, this holds the defaults of TransducerNames.
    bvlinesensor::TransducerNames m_names;
};

CTransducerValuesApp theApp;

QList<CLineSensorDialog::Group> TransducerGroups()
{
    // The names given as defaults repeat those in the option string of the constructor, for
    // example XDLO for fieldL. Keep the two in step, or the dialogue and a new device would show
    // different names.
    return {{QStringLiteral("Transducers and Sensors"),
             {CLineSensorDialog::Latency(),
              CLineSensorDialog::Text(5002, QStringLiteral("Depth Hi Field Name:"), QStringLiteral("fieldH"), QStringLiteral("XDHI")),
              CLineSensorDialog::Text(5003, QStringLiteral("Depth Lo Field Name:"), QStringLiteral("fieldL"), QStringLiteral("XDLO")),
              CLineSensorDialog::Text(5000, QStringLiteral("Pitch Field Name:"), QStringLiteral("fieldP"), QStringLiteral("PTCH")),
              CLineSensorDialog::Text(5001, QStringLiteral("Roll Field Name:"), QStringLiteral("fieldR"), QStringLiteral("ROLL"))}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(5000, QStringLiteral("NMEA0183 - XDR - Configuration"), TransducerGroups())
