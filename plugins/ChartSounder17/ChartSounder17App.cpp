/*
 * Decodes fixed-column sounder lines with a column table chosen at construction, so a derived
 * sounder changes only texts and columns and inherits the decoding and the dialog.
 */
#include "ChartSounder17/ChartSounder17App.h"

namespace {

CSounderApp::Profile DesoColumnsProfile(const QString& family)
{
    CSounderApp::Profile p;
    p.name = family + QStringLiteral(" Plugin");
    p.description = QStringLiteral("Plugin for ") + family;
    p.annotations = true;
    p.frame = bvsounder::AnnotationFrame::DesoColumns;
    return p;
}

} // namespace

CChartSounder17App::CChartSounder17App()
    : CChartSounder17App(QStringLiteral("ChartSounder17"), QStringLiteral("STN Atlas Deso 17"), bvsounder::kDeso17Columns)
{
}

// m_family is kept besides the profile because DialogCaption builds its own text from it.
CChartSounder17App::CChartSounder17App(const QString& shortName, const QString& family,
                                       const bvsounder::DesoColumns& columns)
    : CSounderApp(shortName, DesoColumnsProfile(family)), m_family(family), m_columns(columns)
{
}

QString CChartSounder17App::DialogCaption() const
{
    return m_family + QStringLiteral(" Configuration");
}

// Static, so a plug-in's configure export can call it without an object. The "swap" key must stay
// the one Decode reads.
QList<CSounderDialog::Group> CChartSounder17App::DialogGroups()
{
    return {
        {QStringLiteral("Device"), {CSounderDialog::Latency()}},
        {QStringLiteral("Channels"),
         {CSounderDialog::Check(9000, QStringLiteral("Swap low and high frequency values"), QStringLiteral("swap"), 10)}},
    };
}

bvsounder::SounderReading CChartSounder17App::Decode(const QByteArray& line)
{
    // Only a value of exactly 1 swaps the depths.
    const bool swap = ParameterNumber(QStringLiteral("swap"), 16, 0) == 1;
    return bvsounder::DecodeDesoColumns(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                        m_columns, swap);
}
