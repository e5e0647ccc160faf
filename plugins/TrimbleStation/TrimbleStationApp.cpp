// Positions from a robotic total station: a GGA-style sentence or comma-separated values,
// chosen by "protocol" (read for every line).
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Only the plug-in's identity and the decoding of one line are defined here; everything else about
// the link comes from CLineSensorApp.
class CTrimbleStationApp : public CLineSensorApp {
public:
    CTrimbleStationApp()
        : CLineSensorApp(QStringLiteral("TrimbleStation"),
                         {QStringLiteral("Trimble Total Station Plugin"), QStringLiteral("Plugin for Trimble Total Stations"),
                          PLUGIN_TYPE_POSITION})
    {
    }

protected:
    bvlinesensor::Reading Decode(std::string_view line) override
    {
        // Both parameters are looked up on each call, so no copy is kept here. The closing 1 of
        // each lookup equals the closing 1 of the same key's list in TrimbleStationGroups; change
        // them together.
        return bvlinesensor::DecodeTotalStation(line, ParameterNumber(QStringLiteral("protocol"), 16, 1),
                                                static_cast<int>(ParameterNumber(QStringLiteral("fix"), 16, 1)));
    }
};

CTrimbleStationApp theApp;

QList<CLineSensorDialog::Group> TrimbleStationGroups()
{
    // The keys must be spelled as in Decode, their only link to it. The number beside a label is
    // what counts, not its position: "RTK Fixed" is third but stands for 5.
    return {{QStringLiteral("Options"),
             {CLineSensorDialog::List(4003, QStringLiteral("Format:"), QStringLiteral("protocol"),
                                      {{QStringLiteral("CSV"), 0}, {QStringLiteral("NMEA"), 1}}, 1),
              CLineSensorDialog::List(4005, QStringLiteral("Fix Quality:"), QStringLiteral("fix"),
                                      {{QStringLiteral("Autonomous"), 1}, {QStringLiteral("Differential"), 2},
                                       {QStringLiteral("RTK Fixed"), 5}, {QStringLiteral("RTK Floating"), 4}}, 1),
              CLineSensorDialog::Latency()}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(4000, QStringLiteral("Trimble Total Station"), TrimbleStationGroups())
