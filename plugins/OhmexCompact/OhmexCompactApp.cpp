// Compact portable echosounder: five line formats.
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// Decodes each text line into records according to the protocol code set in the dialog. The base
// class delivers the lines to DecodeLine, which keeps no state between them, and the profile
// changes only the name and description, leaving the other base settings as they are.
class COhmexCompactApp : public CLineRecordsApp {
public:
    COhmexCompactApp() : CLineRecordsApp(QStringLiteral("OhmexCompact"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override
    {
        // Falls back to 0, the ASCII entry that the list also preselects.
        return bvsounder::DecodeOhmexCompact(line, ParameterNumber(QStringLiteral("protocol"), 16, 0));
    }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Ohmex OhmexCompact Plugin for Bathovista");
        p.description = QStringLiteral("Plugin for Ohmex OhmexCompact Echosounder");
        return p;
    }
};

COhmexCompactApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The codes have gaps because they are the decoder's own numbers: "Odom SBT" is third in the
    // list but passes 3, "Old NMEA" is fifth and passes 7. Renumbering them would select other
    // formats.
    return {{QStringLiteral("Device"),
             {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                                   {{QStringLiteral("OhmexCompact ASCII"), 0},
                                    {QStringLiteral("NMEA"), 2},
                                    {QStringLiteral("Odom SBT"), 3},
                                    {QStringLiteral("Atlas Deso 22/25"), 4},
                                    {QStringLiteral("Old NMEA"), 7}},
                                   0),
              CSounderDialog::Latency()}}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Ohmex OhmexCompact Configuration"), DialogGroups())
