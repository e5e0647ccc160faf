#pragma once
// DESO 11/14/15 echosounders: the DESO 17 telegram with other column positions.
#include "ChartSounder17/ChartSounder17App.h"

class CChartSounder15App : public CChartSounder17App {
public:
    CChartSounder15App();
};
