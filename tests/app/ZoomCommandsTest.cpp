// The commands that bring an object of the project into view, chosen as a user chooses them in the
// program as the executable plugs it together: the explorer's Zoom items, a double click on an
// object, Previous/Next Section (F11/F12). Each must move the view the map draws.
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"

namespace {

// Bounds in the map's coordinates, x for easting and y for northing. The brace lists below depend
// on this field order.
struct Extent {
    double minX, minY, maxX, maxY;
};

// Not file-local: the tests derive from it.
class ZoomCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone. The wrapper makes
        // SetUp stop as well, so no later step runs on a half-made application.
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("zoom"), QStringLiteral("Zoom.bvp")));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
        chart = MapContext().chartView;
        ASSERT_NE(chart, nullptr);
    }

    void TearDown() override
    {
        // The main window goes first, while the application and the objects plugged into it still
        // exist.
        frame.reset();
        CWiring::UnplugAll(app, objects);
    }

    // Null when the main window has no pane 157 or the pane holds some other widget, so callers
    // assert the result.
    CViewProject* Explorer() const
    {
        QDockWidget* pane = frame->Pane(157);
        return pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    }

    // The chart shows the whole extent, centred.
    void ExpectShows(const Extent& e, const char* what) const
    {
        // For the boundary below, the centre must be (501200, 5701150).
        double cx = 0, cy = 0;
        chart->GetCenter(cx, cy);
        EXPECT_NEAR(cx, (e.minX + e.maxX) / 2, 1e-6) << what;
        EXPECT_NEAR(cy, (e.minY + e.maxY) / 2, 1e-6) << what;
        EXPECT_LE(chart->GetMinX(), e.minX + 1e-6) << what;
        EXPECT_GE(chart->GetMaxX(), e.maxX - 1e-6) << what;
        EXPECT_LE(chart->GetMinY(), e.minY + 1e-6) << what;
        EXPECT_GE(chart->GetMaxY(), e.maxY - 1e-6) << what;
        // Fitted: no more than twice the extent's larger side across.
        const double w = chart->GetMaxX() - chart->GetMinX(), h = chart->GetMaxY() - chart->GetMinY();
        // The sounding set is 200 by 60, so neither side of the chart may exceed 400. Without this
        // limit, a chart that merely shows a huge area around the right centre would pass.
        EXPECT_LE(std::max(w, h), 2 * std::max(e.maxX - e.minX, e.maxY - e.minY)) << what << ": " << w << " x " << h;
    }

    CSurveyApp app;
    // Takes the address of app, so it is declared after it and destroyed before it.
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    // Borrowed from the map context in SetUp; the fixture does not delete it.
    CChartView* chart = nullptr;
};

} // namespace

TEST_F(ZoomCommands, ExplorerZoomAndDoubleClickMoveTheChart)
{
    // A sounding set, a boundary and a raw data file, far apart and far from the chart's first view.
    auto* sounding = new CSounding;
    sounding->name = QStringLiteral("Soundings 1");
    // The first two points are the corners of the extent and the third lies inside it. Naming
    // std::pair once lets the list's type be deduced.
    for (auto [e, n] : {std::pair{500100.0, 5700200.0}, {500300.0, 5700260.0}, {500180.0, 5700230.0}}) {
        auto* r = new CSoundingRecord;
        r->easting = e;
        r->northing = n;
        r->depthLo = 5;
        sounding->AddRecord(r);
    }
    app.soundings->Add(sounding);
    CArea* area = ProjectLists().areas->AddNew();
    area->AddVertex(501000, 5701000);
    area->AddVertex(501400, 5701000);
    area->AddVertex(501400, 5701300);
    auto* file = new CRawDataFile;
    file->path = GetProjectRawDataFolder() + QStringLiteral("RAW00001.RAW");
    file->name = QStringLiteral("RAW00001");
    for (auto [e, n] : {std::pair{502000.0, 5702000.0}, {502500.0, 5702100.0}, {502200.0, 5702400.0}}) {
        auto* p = new CRawDataPosition;
        p->easting = e;
        p->northing = n;
        p->flags = 0x2;
        file->AddRecord(p);
    }
    app.rawDataFiles->Add(file);
    CViewProject* explorer = Explorer();
    ASSERT_NE(explorer, nullptr);
    // Filled once all three objects are in their collections, since the cases look up their nodes
    // in the tree.
    explorer->FillTree();

    struct Case {
        const char* what;
        int group;
        Extent extent;
    };
    // Each extent is the bounding box of the points entered above. For the raw data, the largest
    // easting, 502500, comes from the second point and the largest northing, 5702400, from the
    // third.
    const Case cases[] = {
        {"Zoom Sounding", CViewProject::kSoundings, {500100, 5700200, 500300, 5700260}},
        {"Zoom Boundary", CViewProject::kBoundaries, {501000, 5701000, 501400, 5701300}},
        {"Zoom Data", CViewProject::kRawData, {502000, 5702000, 502500, 5702400}},
    };
    for (const Case& c : cases) {
        // Looks the node up afresh at each use, so no item pointer is kept across a command that
        // might rebuild the tree.
        auto node = [&]() {
            QTreeWidgetItem* group = explorer->GroupNode(c.group);
            return group && group->childCount() > 0 ? group->child(0) : nullptr;
        };
        ASSERT_NE(node(), nullptr) << c.what;

        // The menu item.
        chart->ResetView();
        explorer->Tree()->setCurrentItem(node());
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(node()));
        ASSERT_NE(menu, nullptr) << c.what;
        QAction* zoom = menu->defaultAction();
        ASSERT_NE(zoom, nullptr) << c.what;
        // The ampersand marks the mnemonic and is not part of the visible name.
        EXPECT_EQ(zoom->text().remove(QLatin1Char('&')), QString::fromLatin1(c.what));
        zoom->trigger();
        ExpectShows(c.extent, c.what);

        // A double click on the object.
        chart->ResetView();
        QTreeWidgetItem* item = node();
        // An item under a collapsed parent has an empty rectangle, which would leave no point to
        // click.
        explorer->Tree()->expandItem(item->parent());
        explorer->Tree()->scrollToItem(item);
        const QPoint at = explorer->Tree()->visualItemRect(item).center();
        ASSERT_FALSE(explorer->Tree()->visualItemRect(item).isEmpty()) << c.what;
        // Qt's item views accept a double click only on the item last pressed, so a plain click
        // comes first. The rectangle is in viewport coordinates, hence the viewport as target.
        QTest::mouseClick(explorer->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(explorer->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ExpectShows(c.extent, (std::string(c.what) + " by double click").c_str());
    }
}

TEST_F(ZoomCommands, NextAndPreviousSectionCentreTheChart)
{
    // The midpoints, (500100, 5700000) and (503000, 5703200), are the centres expected below.
    app.sections->Add(new CSection(500000, 5700000, 500200, 5700000));
    app.sections->Add(new CSection(503000, 5703000, 503000, 5703400));
    app.sections->visible = true;
    frame->UpdateCommandUI();
    // Starts far from both sections, so the first key press has to move the chart. The width is
    // read back because the chart may show more than the 1000 asked for.
    chart->ZoomToExtent(0, 0, 1000, 1000);
    const double width = chart->GetMaxX() - chart->GetMinX();

    // The steps build on each other: F12 goes to the first section, F12 again to the second, and
    // F11 back to the first.
    const struct {
        Qt::Key key;
        double x, y;
    } steps[] = {{Qt::Key_F12, 500100, 5700000}, {Qt::Key_F12, 503000, 5703200}, {Qt::Key_F11, 500100, 5700000}};
    for (const auto& s : steps) {
        QTest::keyClick(frame.get(), s.key);
        double cx = 0, cy = 0;
        chart->GetCenter(cx, cy);
        EXPECT_NEAR(cx, s.x, 1e-6) << s.key;
        EXPECT_NEAR(cy, s.y, 1e-6) << s.key;
        // The scale stays.
        EXPECT_NEAR(chart->GetMaxX() - chart->GetMinX(), width, 1e-6 * width) << s.key;
    }
}
