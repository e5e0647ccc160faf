// Portable single- and dual-frequency echosounder: nine line formats, a minimum quality.
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// Decodes each text line into records using two settings, a protocol code and a minimum quality,
// both looked up again for each line. The base class delivers the lines to DecodeLine, and the
// dialog below writes the parameters it reads.
class COhmexPortableApp : public CLineRecordsApp {
public:
    COhmexPortableApp() : CLineRecordsApp(QStringLiteral("OhmexPortable"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override
    {
        // The quality is passed for each protocol, even one for which the dialog disables the
        // field, so a value entered earlier still reaches the decoder. Without stored settings the
        // code is 8 and the quality 0.
        return bvsounder::DecodeOhmexPortable(line, ParameterNumber(QStringLiteral("protocol"), 16, 8),
                                              ParameterNumber(QStringLiteral("quality"), 16, 0));
    }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Ohmex OhmexPortable Plugin for Bathovista");
        p.description = QStringLiteral("Plugin for Ohmex OhmexPortable Echosounder");
        p.readTimeoutMs = 5000;
        p.stoppedText = "Plugin stopped";
        return p;
    }
};

COhmexPortableApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    // The field is hexadecimal to match the 16 that DecodeLine passes when reading it: an entry of
    // 10 means sixteen.
    CSounderDialog::Control quality = CSounderDialog::EditField(QStringLiteral("Min Quality:"), QStringLiteral("quality"),
                                                                CSounderDialog::Control::HexNumber);
    quality.enabledBy = QStringLiteral("protocol");
    // These are protocol codes from the list below, not positions: 8 is "New OhmexPortable", the
    // eighth entry only because code 6 is not offered. A protocol added to the list leaves the
    // field disabled until its code is entered here too.
    quality.enabledValues = {0, 7, 8};
    return {{QStringLiteral("Device"),
             {CSounderDialog::List(QStringLiteral("Protocol:"), QStringLiteral("protocol"),
                                   {{QStringLiteral("Old OhmexPortable"), 0},
                                    {QStringLiteral("Simple ASCII"), 1},
                                    {QStringLiteral("DBT NMEA"), 2},
                                    {QStringLiteral("DPT NMEA"), 3},
                                    {QStringLiteral("Odom SBT"), 4},
                                    {QStringLiteral("DESO 25"), 5},
                                    {QStringLiteral("System"), 7},
                                    {QStringLiteral("New OhmexPortable"), 8},
                                    {QStringLiteral("OhmexPortable DFX"), 9}},
                                   8),
              quality, CSounderDialog::Latency(),
              CSounderDialog::Note(QStringLiteral("For the new dual-frequency OhmexPortable echosounder select the "
                                                  "\"OhmexPortable DFX\" protocol."))}}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Ohmex OhmexPortable Configuration"), DialogGroups())
