#pragma once
// The set-up the main window tests share: the application with its project objects plugged in as
// the executable does, the map on a UTM grid, a new project opened in a temporary folder and the
// main window on screen, and its menu commands found by their texts. The helpers assert; call them
// inside ASSERT_NO_FATAL_FAILURE.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSize>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ui/SurveyView.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/TestSupport.h"

namespace apptest {

// Plugs the objects into the application, makes its collections and puts the map on the grid of
// UTM zone 31 north (EPSG 32631); the grid's system goes to *grid when asked for.
inline void PlugInOnUtmGrid(CSurveyApp& app, CProjectObjects& objects, CCoordSys* grid = nullptr)
{
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    CCoordSys local;
    CCoordSys& utm = grid ? *grid : local;
    ASSERT_EQ(app.cfg->LoadGrid(32631, utm), 0);
    app.cfg->SetMapCoordSys(utm);
}

// Makes the folders of a project in a new temporary folder and opens the project file of the name
// given there; the folder goes to *folder when asked for.
inline void OpenNewProject(CSurveyApp& app, const QString& tempName, const QString& fileName,
                           QString* folder = nullptr)
{
    const QString made = bvtest::NewTempFolder(tempName);
    if (folder)
        *folder = made;
    ASSERT_TRUE(CreateProjectFolders(made));
    ASSERT_TRUE(app.OpenProject(made + QStringLiteral("/") + fileName));
}

// Makes the main window of the size given, shows it and waits until it is on screen; the survey
// view in it goes to *view when asked for (and must be there).
inline void ShowMainFrame(CSurveyApp& app, std::unique_ptr<CMainFrame>& frame, CSurveyView** view = nullptr,
                          QSize size = QSize(1000, 700))
{
    frame = std::make_unique<CMainFrame>(&app);
    frame->resize(size);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    if (view) {
        *view = CSurveyView::GetMapView();
        ASSERT_NE(*view, nullptr);
    }
}

// The command of the menu bar's menu and item of these texts (without "&" and shortcut), or null.
inline QAction* MenuAction(QMenuBar* bar, const QString& menu, const QString& item)
{
    for (QAction* top : bar->actions())
        if (top->menu() && top->text().remove(QLatin1Char('&')) == menu)
            for (QAction* a : top->menu()->actions())
                if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == item)
                    return a;
    return nullptr;
}

} // namespace apptest
