#pragma once
// The survey chart: the program's viewport with the chart furniture (projected and geographic
// grids, scale bar, colour legend, north arrow), the live picture of the active vessel (range
// rings, heading line, outline), the banners (alarm, RTK warning, low-frequency warning) and the
// navigation of the main map view.
//
// Every drawing operation draws on the canvas the viewport carries at that moment, reads its
// settings afresh and does nothing without the canvas or a collaborator it needs (MapContext()).
#include <cstdint>

#include "canvas/ViewPort.h"

class CLayer;
class CMobile;

class CChartView : public CViewPort {
public:
    CChartView();
    ~CChartView() override;

    void ResetView();

    // Furniture.
    void DrawGrids();
    void DrawProjectedGrid(int grid);
    void DrawScaleBar();
    void DrawLegend();
    void DrawNorthArrow();
    // Live picture of a vessel.
    void DrawRangeRings(CMobile* vessel);
    void DrawHeadingLine(CMobile* vessel);
    void DrawVesselOutline(CMobile* vessel);
    void DrawRtkWarning(CMobile* vessel);
    // Banners.
    void DrawAlarm();
    void DrawLowFrequencyWarning();

    // Navigation (the caller redraws).
    void PanUp();
    void PanDown();
    void PanLeft();
    void PanRight();
    void CenterOn(double x, double y);
    void CenterOnGeo(double latitude, double longitude);
    void ZoomIn();
    void ZoomOut();
    using CViewPort::CenterAtScreenPoint;
    using CViewPort::ZoomInAt;
    using CViewPort::ZoomOutAt;
    using CViewPort::ZoomToRect;
    void ZoomInAt(int sx, int sy) { CViewPort::ZoomInAt(sx, sy); }
    void ZoomOutAt(int sx, int sy) { CViewPort::ZoomOutAt(sx, sy); }
    void CenterAtScreenPoint(int sx, int sy) { CViewPort::CenterAtScreenPoint(sx, sy); }
    void ZoomToRect(int x1, int y1, int x2, int y2) { CViewPort::ZoomToRect(x1, y1, x2, y2); }
    void ZoomToLayer(const CLayer* layer);
    // Moving chart: recentres on the active vessel once it leaves the middle 40 % to 60 % box of
    // the view; true when the view moved.
    bool AutoFollow();

    // Conversions and measures through the geodesy configuration (zeros without one).
    void GeoToGrid(double latitude, double longitude, double& northing, double& easting);
    void GridToGeo(double northing, double easting, double& latitude, double& longitude);
    double GetViewWidthDegrees();
    double GetViewHeightDegrees();
    double GetViewWidthMeters();
    double GetViewWidthUnits();

    // Sizes of the stacked furniture, passed from one drawing operation to the next.
    uint16_t legendHeight = 0;
    uint16_t scaleBarHeight = 0;
    uint16_t northArrowHeight = 0;

private:
    void DrawGeographicGrid();
};
