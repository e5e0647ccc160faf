// Remote-controlled survey boat: navigation sentences of its receiver for the NMEA parser, and
// the depths of one of several echosounder formats on the same link.
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// Turns each text line from the boat's link into records by handing it, with the chosen protocol
// code, to the shared line decoder. The base class receives the lines and calls DecodeLine, while
// the profile and the dialog groups only supply texts and settings. The dialog and the decoder
// meet solely through the "protocol" parameter.
class COceanscienceBoatApp : public CLineRecordsApp {
public:
    COceanscienceBoatApp() : CLineRecordsApp(QStringLiteral("OceanscienceBoat"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override
    {
        // The code is read again for each line, so no copy of it is kept here to go stale. Without
        // a stored setting 3 applies, the "$SDDBT" entry and also the list's default; change both
        // together.
        return bvsounder::DecodeOceanscienceBoat(line, ParameterNumber(QStringLiteral("protocol"), 16, 3));
    }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("OceanScience Z-Boat Plugin for Bathovista");
        p.description = QStringLiteral("Plugin for OceanScience Z-Boat");
        p.type = PLUGIN_TYPE_NMEA;
        p.failedText = "Failed to open or initialize connection";
        return p;
    }
};

COceanscienceBoatApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The numbers are the codes handed to DecodeOceanscienceBoat, not list positions: the second
    // entry passes 8.
    return {{QStringLiteral("Echosounder Device"),
             {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                                   {{QStringLiteral("ASCII"), 0},
                                    {QStringLiteral("OhmexPortable Old"), 8},
                                    {QStringLiteral("OhmexPortable New"), 9},
                                    {QStringLiteral("NMEA ($SDDBK)"), 1},
                                    {QStringLiteral("NMEA ($SDDBS)"), 2},
                                    {QStringLiteral("NMEA ($SDDBT)"), 3},
                                    {QStringLiteral("NMEA ($SDDPT)"), 4},
                                    {QStringLiteral("Odom SBT"), 5},
                                    {QStringLiteral("Odom DBT"), 6},
                                    {QStringLiteral("Atlas Deso 25"), 7}},
                                   3)}}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("OceanScience Z-Boat Configuration"), DialogGroups())
