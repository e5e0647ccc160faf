// The ChartSounder15 plug-in: its application object, the annotation export and the
// configuration dialog.
#include "ChartSounder15/ChartSounder15App.h"

namespace {

CChartSounder15App theApp;

} // namespace

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(theApp.DialogCaption(), CChartSounder17App::DialogGroups())
