/*
 * Owns the lists of the open project, together with its chart view and undo history, and hands
 * them to the rest of the program as pointers. The constructor registers them, along with
 * collections borrowed from the application, through SetProjectObjects; Expose gives the shell the
 * same lists plus functions for layer work. Between projects Clear empties the lists in place, so
 * pointers already handed out keep pointing at live objects. They end with this object, and the
 * destructor withdraws the registration first.
 */
#include "app/ProjectObjects.h"

#include <QFile>

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFiles.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/MapCoordSysName.h"
#include "project/MapCatalogue.h"
#include "project/MapLayerList.h"
#include "project/ProjectOptions.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Tides.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"

// Not file-local: the holder's lists below, a member type, keep one.
namespace projectobjects {

// The project options live in the acquisition layer's global options record.
class CGlobalProjectOptions : public IProjectOptions {
public:
    // The record is borrowed, not owned, and is used without a null check, so it must exist and
    // outlive this adapter.
    explicit CGlobalProjectOptions(CGlobalOptions* options) : m_options(options) {}

    // Copies field by field. A new project option has to be added here and in SetProjectOptions,
    // or it is lost in one direction.
    SProjectOptions GetProjectOptions() const override
    {
        SProjectOptions p;
        p.name = m_options->projectName;
        p.description = m_options->projectDescription;
        p.surveyor = m_options->surveyor;
        p.gainTimeVariableGain = m_options->gainTimeVariableGain;
        p.gainAcousticLoss = m_options->gainAcousticLoss;
        p.colorPalette = m_options->colorPalette;
        p.underDredge = m_options->underDredge;
        p.overDredge = m_options->overDredge;
        p.designMatrix = m_options->designMatrix;
        p.swapDesignMatrix = m_options->swapDesignMatrix;
        return p;
    }

    void SetProjectOptions(const SProjectOptions& p) override
    {
        m_options->projectName = p.name;
        m_options->projectDescription = p.description;
        m_options->surveyor = p.surveyor;
        m_options->gainTimeVariableGain = p.gainTimeVariableGain;
        m_options->gainAcousticLoss = p.gainAcousticLoss;
        m_options->colorPalette = p.colorPalette;
        m_options->underDredge = p.underDredge;
        m_options->overDredge = p.overDredge;
        m_options->designMatrix = p.designMatrix;
        m_options->swapDesignMatrix = p.swapDesignMatrix;
    }

private:
    CGlobalOptions* m_options;
};

} // namespace projectobjects

namespace {

using projectobjects::CGlobalProjectOptions;

} // namespace

// Lives on the heap behind one pointer, so the members keep their addresses for as long as the
// holder exists; the registered pointers and the functions made in Expose rely on that.
struct CProjectObjects::Lists {
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CTitleBlockCells cells;
    CLayers layers;
    CColorSets colorSets;
    // The chart's view: the one the map draws, the explorer's and the navigation's commands move
    // and the project file keeps.
    CChartView chart;
    // The undo history of the open project's edits.
    CUndoRedo history;
    std::unique_ptr<projectobjects::CGlobalProjectOptions> options;
};

// The application's options must already exist, and its sections, soundings and geodesy settings
// are taken as they are at this moment: replacing one of them later would not update the pointers
// gathered here.
CProjectObjects::CProjectObjects(CSurveyApp* app) : m_lists(std::make_unique<Lists>())
{
    m_lists->options = std::make_unique<CGlobalProjectOptions>(app->options.get());
    SProjectObjects o;
    o.layers = &m_lists->layers;
    o.colorSets = &m_lists->colorSets;
    o.comments = &m_lists->comments;
    o.waypoints = &m_lists->waypoints;
    o.routes = &m_lists->routes;
    o.areas = &m_lists->areas;
    o.sections = app->sections.get();
    o.cells = &m_lists->cells;
    o.options = m_lists->options.get();
    // Points at the switch inside the raw file collection, or is null when there is no collection.
    o.rawFilesVisible = app->rawDataFiles ? &app->rawDataFiles->visible : nullptr;
    o.soundings = app->soundings.get();
    o.cfg = app->cfg.get();
    o.viewPort = &m_lists->chart;
    SetProjectObjects(&o);
}

CProjectObjects::~CProjectObjects()
{
    // Runs before the members are destroyed, so the registration is gone before the lists it
    // points to.
    SetProjectObjects(nullptr);
}

// Leaves the project options, sections, soundings and raw files alone, since those belong to the
// application.
void CProjectObjects::Clear()
{
    // Steps of the project that goes must not reach into the next one.
    m_lists->history.Clear();
    m_lists->comments.RemoveAll();
    m_lists->waypoints.RemoveAll();
    m_lists->routes.RemoveAll();
    m_lists->areas.RemoveAll();
    m_lists->cells.RemoveAll();
    m_lists->layers.RemoveAll();
    m_lists->layers.SetSwitches(1, 1, 1);
    m_lists->colorSets.RemoveAll();
    m_lists->chart.ResetView();
}

CLayers* CProjectObjects::Layers()
{
    return &m_lists->layers;
}

CColorSets* CProjectObjects::ColorSets()
{
    return &m_lists->colorSets;
}

CChartView* CProjectObjects::ChartView()
{
    return &m_lists->chart;
}

// The functions capture the bare pointer to the lists and do not keep them alive, so they must not
// be called once this object is destroyed.
void CProjectObjects::Expose(CProjectLists& lists)
{
    Lists* l = m_lists.get();
    lists.comments = &l->comments;
    lists.waypoints = &l->waypoints;
    lists.routes = &l->routes;
    lists.areas = &l->areas;
    lists.layers = &l->layers;
    lists.history = &l->history;
    lists.viewPort = &l->chart;
    lists.removeLayer = [l](int index) {
        // An index for which GetAt gives null is ignored; the other functions that take an index
        // do the same.
        if (CLayer* layer = l->layers.GetAt(index))
            l->layers.Remove(layer->path);
    };
    lists.deleteLayerFiles = [l](int index) {
        if (CLayer* layer = l->layers.GetAt(index))
            l->layers.DeleteLayer(layer);
    };
    lists.setLayerVisible = [l](int index, bool visible) {
        if (CLayer* layer = l->layers.GetAt(index))
            layer->visible = visible;
    };
    lists.addMapFile = [l](const QString& path, int kind, int format, QString& problem) {
        return l->layers.AddFile(path, kind, format, &problem);
    };
    // A map the user imports: opened in the coordinate system of the catalogue's grid when one is
    // known, fitted into the view, appended and entered in the map catalogue.
    lists.loadMapLayer = [l](const QString& path, int kind, int format, int grid, QString& problem) {
        // The result is 0 on success and -1 on failure, with the reason in problem. Both early
        // checks come before a layer is created, so a refusal changes nothing.
        CCfg* cfg = MapContext().cfg;
        if (!cfg || kind < LAYER_VECTOR || kind > LAYER_MATRIX) {
            problem = !cfg ? QStringLiteral("The geodesy configuration is not loaded.")
                           : QStringLiteral("Maps of kind %1 cannot be imported.").arg(kind);
            return -1;
        }
        // Until it is released, the layer is freed by its pointer on a failed open.
        auto layer = std::make_unique<CLayer>();
        // Grid 0 means no known grid. The coordinate system is loaded before OpenLayer runs, so
        // the layer already carries it while the file is opened.
        if (grid != 0)
            cfg->LoadGrid(grid, layer->coordinateSystem);
        if (CLayers::OpenLayer(layer.get(), path, kind, format) != 0) {
            problem = layer->loadError;
            return -1;
        }
        l->chart.ZoomToLayer(layer.get());
        // From here the list holds the layer; added is kept just to read its data for the
        // catalogue.
        CLayer* added = layer.release();
        l->layers.Add(added);
        // Matrix layers do not go into the catalogue. The extent is copied into locals first, so
        // adjusting it for the catalogue entry leaves the layer's own bounds as they were.
        if (kind != LAYER_MATRIX) {
            double minX = added->minX, maxX = added->maxX, minY = added->minY, maxY = added->maxY;
            TakeMapFileExtent(added->path, minX, maxX, minY, maxY);
            CMapCatalogue::AddMap(added->path, minX, maxX, minY, maxY, added->coordinateSystem.gridId, added->kind,
                                  added->format);
        }
        return 0;
    };
    // A matrix file the user imports: a matrix layer fitted into the view and appended.
    lists.openMatrix = [load = lists.loadMapLayer](const QString& path) {
        QString problem;
        return load(path, LAYER_MATRIX, MAP_MATRIX, 0, problem);
    };
    lists.zoomToLayer = [l](int index) {
        if (CLayer* layer = l->layers.GetAt(index))
            l->chart.ZoomToLayer(layer);
    };
}
