// The ChartSounder17 plug-in: its application object, the annotation export and the
// configuration dialog.
#include "ChartSounder17/ChartSounder17App.h"

namespace {

CChartSounder17App theApp;

} // namespace

BV_SOUNDER_EXPORT_ANNOTATE()
BV_SOUNDER_EXPORT_CONFIGURE(theApp.DialogCaption(), CChartSounder17App::DialogGroups())
