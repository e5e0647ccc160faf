// The survey view inside a running application: passes and the image they leave.
#include <gtest/gtest.h>

#include <QImage>

#include "map/ChartView.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"

TEST(SurveyView, WithoutChartViewItDrawsNothing)
{
    MapContext() = CMapContext();
    CSurveyView view;
    view.resize(200, 100);
    view.RedrawAll();
    EXPECT_EQ(view.fullPasses, 0);
    EXPECT_TRUE(view.DataBitmap().isNull());
}
