/*
 * Hands its own name, family text and column table to the base constructor.
 */
#include "ChartSounder15/ChartSounder15App.h"

CChartSounder15App::CChartSounder15App()
    : CChartSounder17App(QStringLiteral("ChartSounder15"), QStringLiteral("STN Atlas Deso 11/14/15"),
                         bvsounder::kDeso15Columns)
{
}
