// Echosounder logger: "U<frequency> ..." lines with a depth and two bottom values.
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

// The plug-in adds a profile, a line decoder and a monitor format to CLineRecordsApp, and keeps no
// state of its own between lines.
class CUnabaraLoggerApp : public CLineRecordsApp {
public:
    CUnabaraLoggerApp() : CLineRecordsApp(QStringLiteral("UnabaraLogger"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override { return bvsounder::DecodeUnabaraLogger(line); }

    // "[Received <n> Bytes]: <line>" of the trimmed line.
    QString MonitorText(const QString& line) const override
    {
        const QString trimmed = line.trimmed();
        // The count is that of the trimmed text, so "U1 2" with its line end shows as 4. The text
        // is inserted last, so a "%1" within the line is not taken for a place marker.
        return QStringLiteral("[Received %1 Bytes]: %2").arg(trimmed.size()).arg(trimmed);
    }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Unabara UnabaraLogger Plugin for Bathovista");
        p.description = QStringLiteral("Plugin for Unabara UnabaraLogger Echosounder");
        // The flags are combined with OR. The read time-out is not set, so Profile's own value
        // holds.
        p.type = PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_BOTTOM;
        return p;
    }
};

CUnabaraLoggerApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {{QStringLiteral("Device"), {CSounderDialog::Latency()}}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Unabara UnabaraLogger Configuration"), DialogGroups())
