// Echosounder whose NMEA output carries both depths as transducer (XDR) sentences, with
// navigation sentences on the same link for the NMEA parser.
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

class CSightReceiverApp : public CLineRecordsApp {
public:
    CSightReceiverApp() : CLineRecordsApp(QStringLiteral("SightReceiver"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override { return bvsounder::DecodeSightReceiver(line); }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Sight SightReceiver Echosounder Plugin for Bathovista");
        p.description = QStringLiteral("Plugin for Sight SightReceiver Echosounder");
        p.readTimeoutMs = 1000;
        p.type = PLUGIN_TYPE_NMEA;
        p.failedText = "Failed to open or initialize connection";
        p.stoppedText = "Plugin stopped";
        return p;
    }
};

CSightReceiverApp theApp;

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Sight SightReceiver Configuration"), QList<CSounderDialog::Group>())
