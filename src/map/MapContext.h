#pragma once
// What the chart and the layer list reach of the application: settings, geodesy, the colour sets,
// the survey options and the vessels, the chart presentation of navigational charts, and whether a
// project is open. The program fills it once at start; every member may be null (during start and
// shut-down, in tools and tests) and every drawing operation checks before it uses one.
#include <QString>
#include <functional>

class CCfg;
class CCoordSys;
class CChartView;
class CColorSet;
class CColorSets;
class CConfiguration;
class CGlobalOptions;
class CLayer;
class CLayers;
class CMobiles;
class CUnitConverter;
class CViewPort;

// Draws a navigational chart layer with its presentation library, and names the codes of its
// features by the library's catalogues.
class IS52Renderer {
public:
    virtual ~IS52Renderer() = default;
    virtual void DrawLayer(CLayer* layer, CViewPort* viewPort) = 0;
    // The acronym of an object class ("DEPARE") or attribute ("DRVAL1") code; empty when the
    // catalogues do not know it.
    virtual QString ObjectClassAcronym(int) { return QString(); }
    virtual QString AttributeAcronym(int) { return QString(); }
};

struct CMapContext {
    CConfiguration* config = nullptr;
    CCfg* cfg = nullptr;
    CColorSets* colorSets = nullptr;
    CGlobalOptions* options = nullptr;
    CMobiles* mobiles = nullptr;
    CUnitConverter* units = nullptr;   // lengths of vessel outlines
    IS52Renderer* s52 = nullptr;
    CLayers* layers = nullptr;
    CChartView* chartView = nullptr;
    // True while a project file is open; unset counts as open.
    std::function<bool()> isProjectOpen;
    // The projection dialog ("Select projection for this map or data") on the record, preset by
    // the caller: true when closed with OK (the record then holds the chosen system). Unset: no
    // dialog can be shown.
    std::function<bool(CCoordSys& record)> projectionDialog;
};

// The context in force (one per program).
CMapContext& MapContext();

// The current colour set: the selected set of the context's list; when none is selected the first
// set becomes the selected one. Null when there is no list or it is empty.
CColorSet* GetCurrentColorSet();
