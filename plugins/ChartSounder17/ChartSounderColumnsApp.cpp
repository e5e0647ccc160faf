/*
 * Builds one of two sounder plug-ins from the same code: CHART_SOUNDER_15 picks the name, family
 * text and column table here and the class name in the header, so one build must use the same
 * setting for both. Decode passes each line to the shared column decoder with the chosen table.
 */
#include "ChartSounder17/ChartSounderColumnsApp.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

#ifdef CHART_SOUNDER_15
const char* const kShortName = "ChartSounder15";
const char* const kFamily = "STN Atlas Deso 11/14/15";
constexpr bvsounder::DesoColumns kColumns = bvsounder::kDeso15Columns;
#else
const char* const kShortName = "ChartSounder17";
const char* const kFamily = "STN Atlas Deso 17";
constexpr bvsounder::DesoColumns kColumns = bvsounder::kDeso17Columns;
#endif

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QString::fromLatin1(kFamily) + QStringLiteral(" Plugin");
    p.description = QStringLiteral("Plugin for ") + QString::fromLatin1(kFamily);
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::DesoColumns;
    return p;
}

// Its constructor reads the constants above, which need no run-time initialization and so are
// ready when this global is built.
CChartSounderColumnsApp theApp;

// The "swap" key must match the one Decode reads.
QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
        {QStringLiteral("Channels"),
         {CSounderDialog::Check(9000, QStringLiteral("Swap low and high frequency values"), QStringLiteral("swap"), 10)}},
    };
}

} // namespace

CChartSounderColumnsApp::CChartSounderColumnsApp()
    : CSounderApp(QString::fromLatin1(kShortName), MakeProfile())
{
}

bvsounder::SounderReading CChartSounderColumnsApp::Decode(const QByteArray& line)
{
    // Only a value of exactly 1 swaps the depths.
    const bool swap = ParameterNumber(QStringLiteral("swap"), 16, 0) == 1;
    return bvsounder::DecodeDesoColumns(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                        kColumns, swap);
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QString::fromLatin1(kFamily) + QStringLiteral(" Configuration"), DialogGroups())
