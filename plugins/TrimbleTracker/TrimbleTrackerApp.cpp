// Positions from a robotic total station sending one labelled value per line: northing (37),
// easting (38) and height (39) make a fix once all three are in.
#include "framework/linesensor/LineSensorApp.h"
#include "framework/linesensor/ui/LineSensorDialog.h"

namespace {

// Unlike a decoder that treats each line alone, this one gathers a position over several lines, so
// it keeps a state between calls of Decode.
class CTrimbleTrackerApp : public CLineSensorApp {
public:
    CTrimbleTrackerApp()
        : CLineSensorApp(QStringLiteral("TrimbleTracker"),
                         {QStringLiteral("TrimbleTracker Total Station Plugin"),
                          QStringLiteral("Plugin for TrimbleTracker Total Stations"), PLUGIN_TYPE_POSITION})
    {
    }

protected:
    // A fresh state drops values left from before, so an old northing cannot be paired with a new
    // easting.
    void ReadSessionSettings() override { m_state = bvlinesensor::TrackerState(); }

    bvlinesensor::Reading Decode(std::string_view line) override
    {
        // One line brings one value, so lines labelled 37, 38 and 39 take three calls, with
        // m_state carrying what has come so far. The fallback 5 equals the closing 5 of the "fix"
        // list below.
        return bvlinesensor::DecodeTracker(line, m_state, static_cast<int>(ParameterNumber(QStringLiteral("fix"), 16, 5)));
    }

private:
    bvlinesensor::TrackerState m_state;   // worker thread 1 only
};

CTrimbleTrackerApp theApp;

QList<CLineSensorDialog::Group> TrimbleTrackerGroups()
{
    return {{QStringLiteral("Options"),
             {CLineSensorDialog::List(4005, QStringLiteral("Fix Quality:"), QStringLiteral("fix"),
                                      {{QStringLiteral("Autonomous"), 1}, {QStringLiteral("Differential"), 2},
                                       {QStringLiteral("RTK Fixed"), 5}, {QStringLiteral("RTK Floating"), 4}}, 5),
              CLineSensorDialog::Latency()}}};
}

} // namespace

BV_LINESENSOR_EXPORT_CONFIGURE(20000, QStringLiteral("Trimble TrimbleTracker Configuration"), TrimbleTrackerGroups())
