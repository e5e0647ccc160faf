// One inclinometer angle cut from a line at a configured place; the settings are read for every
// line, so a change applies from the next line on.
#include "framework/linesensor/DredgeDecoders.h"
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Combines two settings for each line: the field that holds the angle, and the number of the
// inclinometer it belongs to.
class CTiltSensorApp : public CLineSensorApp {
public:
    CTiltSensorApp()
        : CLineSensorApp(QStringLiteral("TiltSensor1"), {QStringLiteral("Bathovista Generic Inclinometer plugin #1"),
                                                         QStringLiteral("Bathovista Generic Inclinometer device #1"), 0x8000})
    {
        // Set in the constructor body, as the braces above carry just the name, the description
        // and the type.
        SetPluginMask(0x111);
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        // The sensor number is read in base 10 and falls back to 1, the same default as the list
        // in the dialogue. With "sensor" at 2 the decoder is given 2, and the line itself is cut
        // in the same way.
        return bvlinesensor::DecodeInclinometer(line, ParameterField(QString()), ParameterNumber(QStringLiteral("sensor"), 10, 1));
    }
};

CTiltSensorApp theApp;

QList<CLineSensorDialog::Group> TiltSensorGroups()
{
    const QString characters = QStringLiteral("characters");
    // The list stores 1 to 3 directly, so the choice reaches DecodeInclinometer without
    // conversion.
    return {{QStringLiteral("Sensor Id"),
             {CLineSensorDialog::List(2001, QStringLiteral("Sensor Id:"), QStringLiteral("sensor"),
                                      {{QStringLiteral("Inclino #1 (Vert)"), 1}, {QStringLiteral("Inclino #2 (Vert)"), 2},
                                       {QStringLiteral("Inclino #3 (Vert)"), 3}}, 1)}},
            {QStringLiteral("Custom Data Format"),
             {CLineSensorDialog::Text(2002, QStringLiteral("Header:"), QStringLiteral("header")),
              CLineSensorDialog::Number(2003, QStringLiteral("Value Offset:"), QStringLiteral("offset"), characters),
              CLineSensorDialog::Number(2004, QStringLiteral("Value Length:"), QStringLiteral("length"), characters),
              CLineSensorDialog::Scale(2005, QStringLiteral("Scale Factor:"), QStringLiteral("scale"))}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(2000, QStringLiteral("Generic Inclinometer Plugin"), TiltSensorGroups())
