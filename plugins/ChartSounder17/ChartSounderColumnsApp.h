#pragma once
// DESO 17 echosounder (and, built with CHART_SOUNDER_15, the DESO 11/14/15): the fixed-column
// telegram of two depths and the heave. Swapping is read for every line.
#include "framework/sounder/SounderApp.h"

#ifdef CHART_SOUNDER_15
#define CChartSounderColumnsApp CChartSounder15App
#else
#define CChartSounderColumnsApp CChartSounder17App
#endif

class CChartSounderColumnsApp : public CSounderApp {
public:
    CChartSounderColumnsApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
