// The tide cut from the place the user gave it in the line.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Holds no copy of the format settings; the base class looks them up when Decode asks.
class CTideReceiverApp : public CLineSensorApp {
public:
    CTideReceiverApp()
        : CLineSensorApp(QStringLiteral("TideReceiver"), {QStringLiteral("Bathovista Generic Tide Plugin"), QStringLiteral("Bathovista Generic Tide Plugin"), PLUGIN_TYPE_TIDE})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        // The field is fetched anew for every line, so a changed header, offset, length or scale
        // counts from the next line on.
        return bvlinesensor::DecodeTideField(line, ParameterField(QString()));
    }
};

CTideReceiverApp theApp;

// The lower-case strings are the names under which the settings are stored. Renaming one would
// leave values saved under the old name unused.
QList<CLineSensorDialog::Group> TideReceiverGroups()
{
    const QString characters = QStringLiteral("characters");
    return {{QStringLiteral("Data Format"),
             {CLineSensorDialog::Latency(), CLineSensorDialog::Text(1001, QStringLiteral("Header:"), QStringLiteral("header")),
              CLineSensorDialog::Number(1002, QStringLiteral("Offset"), QStringLiteral("offset"), characters),
              CLineSensorDialog::Number(1003, QStringLiteral("Length:"), QStringLiteral("length"), characters),
              CLineSensorDialog::Scale(1004, QStringLiteral("Scale:"), QStringLiteral("scale"))}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(3000, QStringLiteral("Generic Tide Plugin"), TideReceiverGroups())
