// The inclination sensor nodes of an excavator (boom, stick, bucket, cabin) and its rotary node.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Adds to the line sensor base a table of node numbers and a scale, which the decoder needs beside
// each line.
class CHiggsBucketApp : public CLineSensorApp {
public:
    CHiggsBucketApp()
        : CLineSensorApp(QStringLiteral("HiggsBucket"), {QStringLiteral("Higgs DredgeNav Excavator System Plugin"),
                                                         QStringLiteral("Plugin for Higgs DredgeNav Excavator System"), 0x8000})
    {
        SetPluginMask(0x4155);
    }

protected:
    // Must run before the first Decode, which uses whatever m_nodes holds. Decode does not read
    // the settings again, so an edit takes effect only when this runs anew.
    void ReadSessionSettings() override
    {
        m_nodes.boom = ParameterNumber(QStringLiteral("sensorBoom"), 16, 0);
        m_nodes.cabin = ParameterNumber(QStringLiteral("sensorCabine"), 16, 0);
        m_nodes.stick = ParameterNumber(QStringLiteral("sensorStick"), 16, 0);
        m_nodes.bucket = ParameterNumber(QStringLiteral("sensorBucket"), 16, 0);
        m_nodes.scale = ParameterDouble(QStringLiteral("sensorScale"), 10.0);
        // Two upper-case hexadecimal digits, padded with a zero: node 10 is traced as "0A" and
        // node 16 as "10".
        const auto id = [](long node) { return QStringLiteral("%1").arg(node, 2, 16, QLatin1Char('0')).toUpper(); };
        Trace(QStringLiteral("Node ID# (Boom)   = ") + id(m_nodes.boom));
        Trace(QStringLiteral("Node ID# (Cabine) = ") + id(m_nodes.cabin));
        Trace(QStringLiteral("Node ID# (Stick)  = ") + id(m_nodes.stick));
        Trace(QStringLiteral("Node ID# (Bucket) = ") + id(m_nodes.bucket));
        // The rotary node is a fixed constant, so it is traced with the others but has no setting.
        Trace(QStringLiteral("Node ID# (Rotary) = ") + id(bvlinesensor::kRotaryNode));
        Trace(QStringLiteral("Sensor Scale      = %1").arg(m_nodes.scale, 0, 'f', 2));
    }
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        return bvlinesensor::DecodeExcavatorNode(line, m_nodes);
    }

private:
    bvlinesensor::ExcavatorNodes m_nodes;   // read at start, used by the worker only
};

CHiggsBucketApp theApp;

// The keys here must match those in ReadSessionSettings letter for letter, or a choice made in the
// dialog never reaches the decoder.
QList<CLineSensorDialog::Group> HiggsBucketGroups()
{
    QList<QPair<QString, int>> ids;
    // Upper-casing also turns the prefix into "0X", which the replacement puts back: 10 becomes
    // "0x0a", then "0X0A", then "0x0A".
    for (int id = 1; id <= 16; ++id)
        ids.append({QStringLiteral("0x%1").arg(id, 2, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x")), id});
    // The unit size is stored as steps per degree, not as the step itself: 0.10 degree is 1 / 0.10
    // = 10 and 0.01 degree is 100. The 10 given last equals the fallback in ReadSessionSettings;
    // keep the two alike.
    return {{QStringLiteral("Sensors"),
             {CLineSensorDialog::List(3001, QStringLiteral("Boom Sensor:"), QStringLiteral("sensorBoom"), ids, 1),
              CLineSensorDialog::List(3002, QStringLiteral("Stick Sensor:"), QStringLiteral("sensorStick"), ids, 2),
              CLineSensorDialog::List(3003, QStringLiteral("Bucket Sensor:"), QStringLiteral("sensorBucket"), ids, 3),
              CLineSensorDialog::List(3004, QStringLiteral("Cabine Sensor:"), QStringLiteral("sensorCabine"), ids, 4),
              CLineSensorDialog::DecimalList(3005, QStringLiteral("Unit Size:"), QStringLiteral("sensorScale"),
                                             {{QStringLiteral("0.10 Degree"), 10}, {QStringLiteral("0.01 Degree"), 100}}, 10)}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(3002, QStringLiteral("Higgs Excavator Sensors Configuration"), HiggsBucketGroups())
