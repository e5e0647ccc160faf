/*
 * Decodes tagged sounder lines, exchanging the two channels when the stored setting asks for it.
 * ReadSessionSettings copies that setting into m_swap, and Decode uses the copy, so the setting
 * must be loaded before the first line is decoded.
 */
#include "ChartSounder25/ChartSounder25App.h"

#include "framework/sounder/ui/SounderDialog.h"

namespace {

CSounderApp::Profile MakeProfile()
{
    CSounderApp::Profile p;
    p.name = QStringLiteral("STN Atlas Deso 20/22/25 Plugin");
    p.description = QStringLiteral("Plugin for STN Atlas Deso 20/22/25");
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::DesoTagged;
    return p;
}

CChartSounder25App theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
        {QStringLiteral("Channels"),
         {CSounderDialog::Check(9000, QStringLiteral("Swap low and high frequency values"), QStringLiteral("swap"), 10)}},
    };
}

} // namespace

CChartSounder25App::CChartSounder25App()
    : CSounderApp(QStringLiteral("ChartSounder25"), MakeProfile())
{
}

void CChartSounder25App::ReadSessionSettings()
{
    // Any number other than 0 swaps. A change in the dialog reaches Decode only when this runs
    // again.
    m_swap = ParameterNumber(QStringLiteral("swap"), 10, 0) != 0;
}

bvsounder::SounderReading CChartSounder25App::Decode(const QByteArray& line)
{
    // The view borrows the bytes of line without copying them.
    return bvsounder::DecodeDesoTagged(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), m_swap);
}

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("STN Atlas Deso 20/22/25 Configuration"), DialogGroups())
