#pragma once
// The open project's objects that no window owns yet (comments, waypoints, routes, areas, title
// block cells, map layers and colour sets, the chart's view), registered with the project file reader and
// writer together with the application's own collections; the document reads and writes the
// project file over them.
#include <memory>

#include "project/FileProject.h"
#include "shell/mainframe/SurveyApp.h"

class CChartView;
class CColorSets;
class CLayers;
struct CProjectLists;

class CProjectObjects {
public:
    explicit CProjectObjects(CSurveyApp* app);
    ~CProjectObjects();
    CProjectObjects(const CProjectObjects&) = delete;
    CProjectObjects& operator=(const CProjectObjects&) = delete;

    // Empties the lists this holder owns (the document empties the application's own).
    void Clear();
    // Hands the lists, the undo history, the view and the layer edits to the explorer and the
    // application commands.
    void Expose(CProjectLists& lists);
    // The project's map layers and depth colour sets.
    CLayers* Layers();
    CColorSets* ColorSets();
    // The chart: the program's one view of the map.
    CChartView* ChartView();

private:
    struct Lists;
    std::unique_ptr<Lists> m_lists;
};
