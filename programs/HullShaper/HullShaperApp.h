#pragma once
// The vessel shape designer's application object: the design (shape lists per view, the four
// reference points, the anchors and the length unit), the current view and cursor mode, the
// viewport, the grid settings kept in the settings file and the list of length units. The
// operations that change the design as a whole (mirror, rotate, scale, move, unit conversion,
// drawing import) are here too, free of windows; the windows call them and announce the change.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "HullShaper/HullShaperDoc.h"
#include "HullShaper/ViewPortDesigner.h"
#include "canvas/ShapeVertex.h"
#include "project/FileVessel.h"

class CShapes;
class CShapePolyline;

// View codes of the vessel file, one bit each.
enum VesselView : int32_t { VIEW_TOP = 1, VIEW_BOTTOM = 2, VIEW_RIGHT = 4, VIEW_LEFT = 8, VIEW_FRONT = 16, VIEW_REAR = 32 };

// Design notifications to the main window.
enum : unsigned { UM_DESIGN_REDRAW = 1124, UM_DESIGN_TREE = 1054 };

struct GridSettings {
    bool show = true;
    bool snap = true;
    double spacingShowX = 2.5;
    double spacingShowY = 2.5;
    double spacingSnapX = 2.5;
    double spacingSnapY = 2.5;
};

struct SDesignUnit {
    QString shortName;
    QString name;
    int32_t code = 0;
};

class CHullShaperApp {
public:
    CHullShaperApp();
    ~CHullShaperApp();
    CHullShaperApp(const CHullShaperApp&) = delete;
    CHullShaperApp& operator=(const CHullShaperApp&) = delete;

    // ---- the design ----
    std::vector<CShapes*> shapes;
    CShapeVertex gps, txd, piv, mot;
    CAnchors anchors;
    int32_t unitCode = 9001;
    int32_t currentView = VIEW_TOP;
    int cursorMode = 0;   // 0 none, 1 zoom in, 2 zoom out, 8 move
    CViewPortDesigner viewPort;
    CHullShaperDoc doc;

    // The first list of the view code; null when there is none (or for code 0).
    CShapes* FindShapes(int32_t viewCode) const;
    // The same, created empty and appended when missing; null for code 0.
    CShapes* FindOrCreateShapes(int32_t viewCode);

    // ---- document operations ----
    // Empties the design and gives the reference points of a new design.
    void NewDesign();
    // Reads a vessel file; 0, or -1 when it cannot be read (the design is then a new one).
    int OpenDesign(const QString& path);
    // Writes the design; 0 (the document is then unmodified), or -1.
    int SaveDesign(const QString& path, QString* why = nullptr);

    // ---- notifications ----
    // Called with the code of every notification (the main window routes them).
    std::function<void(unsigned)> notify;
    void Notify(unsigned code) const;
    void MarkModified() { doc.SetModifiedFlag(true); }
    void SetCurrentView(int32_t viewCode);

    // ---- grid ----
    static int GetGridSettings(GridSettings& settings);
    static int SetGridSettings(const GridSettings& settings);
    // The position snapped to the snap grid (unchanged when snapping is off, or per axis when that
    // axis's spacing is not above 0).
    static void SnapToGrid(double& x, double& y);
    static void SnapToGrid(double& x, double& y, const GridSettings& settings);

    // ---- units ----
    std::vector<SDesignUnit> units;
    // Fills the unit list from the geodesy catalogue (length units in code order); false when it
    // stays empty. A failure is reported once, not at every request.
    bool LoadUnits();
    // The short name of the design unit; the string is left as it is when the unit is not listed.
    void GetUnitShortName(QString& name);
    QString GetUnitName();
    // Changes the design unit; with convert, every coordinate of the design (vertices of every
    // view, reference points, anchor attachments) is converted from the old unit to the new one.
    void ChangeUnits(int32_t newCode, bool convert);

    // ---- whole-view commands on the current view's list ----
    // Mirror, scale and move return false (and change nothing) without a list of the view.
    bool Mirror(bool vertically);
    // Turns every polyline of the current view about the origin, counter-clockwise for positive
    // angles (the list is created when missing).
    void Rotate(double degrees);
    bool Scale(double factor);
    bool Move(double dx, double dy);
    // Reads a drawing and appends all its shapes to the current view's list; 0, or -1 when the
    // drawing cannot be read (the design is then unchanged). The count of shapes added goes to
    // added when given.
    int ImportDxf(const QString& path, int* added = nullptr, QString* why = nullptr);

private:
    bool m_unitsReported = false;
};

// Converts the vertex between two length units; false (and unchanged) when the codes are equal
// or the vertex is at the origin.
bool ConvertVertexUnits(CShapeVertex& vertex, int32_t fromCode, int32_t toCode);
