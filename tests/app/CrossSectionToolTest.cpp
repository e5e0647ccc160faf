// The instant cross section as the executable plugs it in: the Cross Section tool's two clicks on
// the map open the profile window over the matrix layer under the line.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/ui/MFCGraph.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "processing/Grid.h"
#include "processing/ui/DialogCrossSection.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The height in pixels of the red profile line in the column x of the graph's picture: the
// middle of its red pixels, -1 when none.
double LineRow(const QImage& picture, int x)
{
    int sum = 0, count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb c = picture.pixel(x, y);
        if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) {
            sum += y;
            ++count;
        }
    }
    return count ? static_cast<double>(sum) / count : -1.0;
}

} // namespace

TEST(CrossSectionTool, TwoClicksProfileTheMatrixUnderTheLine)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    {
        // A matrix over 500000..500400 east, 0..300 north: each node holds its distance east of
        // the matrix's west edge.
        auto* layer = new CLayer;
        layer->kind = LAYER_MATRIX;
        layer->format = MAP_MATRIX;
        layer->path = QStringLiteral("/matrices/east.mtx");
        auto* grid = new CGrid;
        ASSERT_TRUE(grid->Create(401, 301, 1));
        grid->SetCellSize(1.0);
        grid->SetExtent(500000, 0, 500401, 301);
        for (uint32_t i = 0; i < grid->GetCellCount(); ++i)
            grid->SetValueAt(i, static_cast<double>(i % 401));
        grid->SetOwner(layer);
        layer->grid = grid;
        layer->sizeX = 401;
        layer->sizeY = 301;
        layer->minX = 500000;
        layer->minY = 0;
        layer->maxX = 500401;
        layer->maxY = 301;
        objects.Layers()->Add(layer);

        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        CChartView* chart = MapContext().chartView;
        chart->SetRotation(0);
        chart->SetExtent(500000, 0, 500400, 300);
        view->RedrawAll();
        // Elevations climb eastwards on the graph; depths, of the depth kinds or of kind 0 as the
        // program's gridding writes them, go down eastwards.
        const struct {
            uint8_t kind;
            bool down;
        } cases[] = {{3, false}, {0, true}, {1, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.kind));
            grid->SetLayerType(c.kind, 0);
            app.options->cursorTool = TOOL_CROSS_SECTION;
            const int y = view->height() / 2;
            const QPoint from(view->width() / 4, y), to(3 * view->width() / 4, y);
            QTest::mouseClick(view, Qt::LeftButton, {}, from);
            QTest::mouseMove(view, to);
            QTest::mouseClick(view, Qt::LeftButton, {}, to);
            auto* window = dynamic_cast<CDialogCrossSection*>(view->CrossSectionWindow());
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            const auto& points = window->Graph()->Series1();
            ASSERT_GT(points.size(), 10u);
            // The profile climbs one unit a unit eastwards from the value under the first click.
            const double west = chart->ScreenToWorldX(from.x(), from.y()) - 500000.0;
            EXPECT_NEAR(points.front().y, west, 1e-3);
            EXPECT_NEAR(points[10].y - points.front().y, 1.0, 1e-3);
            EXPECT_EQ(window->Graph()->yReversed, c.down);
            // On the picture: the line's row near the plot's left end and near its right end.
            const QImage picture = window->Graph()->Picture().convertToFormat(QImage::Format_RGB32);
            QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
            window->grab().save(QStringLiteral(BV_SCREENS_DIR "/instant_cross_section_kind%1.png").arg(c.kind));
            const CRectF plot = window->Graph()->PlotRect();
            const double left = LineRow(picture, static_cast<int>(plot.left + 0.1 * (plot.right - plot.left)));
            const double right = LineRow(picture, static_cast<int>(plot.left + 0.8 * (plot.right - plot.left)));
            ASSERT_GE(left, 0.0);
            ASSERT_GE(right, 0.0);
            if (c.down)
                EXPECT_GT(right, left + 20) << "the deeper end lower";
            else
                EXPECT_LT(right, left - 20) << "the higher end higher";
            window->close();
            EXPECT_EQ(app.options->cursorTool, TOOL_DRAG_MAP);
        }
    }
    CWiring::UnplugAll(app, objects);
}
