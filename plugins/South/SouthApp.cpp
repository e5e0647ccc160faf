/*
 * Sets up CSounderApp for a family of sounders with several output formats. The dialogue stores
 * the chosen format as "protocol", and Decode passes that number with each line to DecodeSouth.
 */
#include "South/SouthApp.h"

#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("South Echosounders Plugin for Bathovista");
    p.description = QStringLiteral("Plugin for South Echosounders");
    p.runningText = "Plugin is running successfully";
    return p;
}

CSouthApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The number beside a name is what gets stored, not its place in the list: SDE-18S is shown
    // third but stored as 4. Changing a number would change the meaning of saved settings.
    return {
        {QStringLiteral("Device"),
         {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                               {{QStringLiteral("South Survey"), 0},
                                {QStringLiteral("SDH-13D"), 1},
                                {QStringLiteral("SDE-18S"), 4},
                                {QStringLiteral("DESO 25"), 2},
                                {QStringLiteral("ODOM"), 3}},
                               0),
          CSounderDialog::Latency()}},
    };
}

std::string_view View(const QByteArray& line)
{
    return std::string_view(line.constData(), static_cast<std::size_t>(line.size()));
}

} // namespace

CSouthApp::CSouthApp()
    : CSounderApp(QStringLiteral("South"), MakeProfile())
{
}

bvsounder::SounderReading CSouthApp::Decode(const QByteArray& line)
{
    // Read in base 16, which makes no difference for 0 to 4. A missing setting gives 0, South
    // Survey.
    return bvsounder::DecodeSouth(View(line), ParameterNumber(QStringLiteral("protocol"), 16, 0));
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("South Echosounder Configuration"), DialogGroups())
