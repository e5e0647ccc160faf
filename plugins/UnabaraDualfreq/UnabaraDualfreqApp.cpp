// Dual-frequency echosounder: "UPC" lines with both depths, bottom values and a 4-bit echo
// trace; "DA"/"DB" and "ET" depth lines.
#include "framework/sounder/LineRecordsApp.h"
#include "framework/sounder/ui/SounderDialog.h"

namespace {

class CUnabaraDualfreqApp : public CLineRecordsApp {
public:
    CUnabaraDualfreqApp() : CLineRecordsApp(QStringLiteral("UnabaraDualfreq"), MakeProfile()) {}

protected:
    bvsounder::LineRecords DecodeLine(std::string_view line) override { return bvsounder::DecodeUnabaraDualfreq(line); }

    // "[Received <n> Bytes] <line>" of the trimmed line, cut to 255 characters.
    QString MonitorText(const QString& line) const override
    {
        const QString trimmed = line.trimmed();
        return QStringLiteral("[Received %1 Bytes] %2").arg(trimmed.size()).arg(trimmed.left(255));
    }

private:
    static Profile MakeProfile()
    {
        Profile p;
        p.name = QStringLiteral("Unabara Hydro-2F Plugin for Bathovista");
        p.description = QStringLiteral("Plugin for Unabara Hydro-2F Echosounder");
        p.readTimeoutMs = 100;
        p.type = PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM | PLUGIN_TYPE_BOTTOM;
        return p;
    }
};

CUnabaraDualfreqApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {{QStringLiteral("Device"), {CSounderDialog::Latency()}}};
}

} // namespace

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Unabara Hydro-2F Configuration"), DialogGroups())
