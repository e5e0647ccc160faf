#pragma once
// A matrix in memory: up to four layers of values over one regular lattice, -9999 marking a void
// cell. It belongs to a matrix or side-scan map layer, which holds its extent, cell size and
// column and row counts as well; the grid stores and samples values, counts cells, names layer
// kinds and draws itself on the map, as coloured cells through the depth colour set (side-scan
// matrices through their palette) or as value labels.
#include <QString>
#include <cstdint>
#include <vector>

#include "map/Layer.h"

class CCanvas;
class CColorSet;
class CHeatmap;
class CShapeVertex;
class CViewPort;

class CGrid : public IMapGrid {
public:
    static constexpr double kVoid = -9999.0;
    static constexpr int kMaxLayers = 4;

    CGrid();
    ~CGrid() override;
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    // Releases the values of all layers and sets the four kinds to 0.
    void Reset();
    // Sizes the grid: the first 'layers' layers get columns × rows void values. False, with the grid
    // unchanged, for no cells, more than four layers, or when the memory cannot be had.
    bool Create(uint16_t columns, uint16_t rows, uint8_t layers);
    // Stores the rectangle with minima and maxima sorted.
    void SetExtent(double x1, double y1, double x2, double y2);
    void SetCellSize(double size) { m_cellSize = size; }
    void SetOwner(CLayer* layer) { m_owner = layer; }
    CLayer* GetOwner() const { return m_owner; }

    // Values by cell index (column + row × columns); -9999 (reads) or ignored (writes) out of range.
    double GetValueAt(uint32_t index, int layer = 0) const;
    void SetValueAt(uint32_t index, double value, int layer = 0);
    // The value of the node nearest to (x, y); -9999 or ignored when that node is not on the grid.
    double GetValue(double x, double y, int layer = 0) const;
    void SetValue(double x, double y, double value, int layer = 0);
    // A new vertex (the caller owns it) at the node nearest to (x, y) with its layer-0 value; null
    // without an owner or values, outside the extent, or on a void cell.
    CShapeVertex* GetCellVertex(double x, double y) const override;

    long CountUsedCells(int layer) const;
    long CountVoidCells(int layer) const;
    // Widens min and max by every non-void value of the layer.
    void GetMinMax(double& min, double& max, int layer = 0) const;

    uint8_t GetLayerType(int layer) const;
    void SetLayerType(uint8_t kind, int layer);
    static QString GetLayerTypeName(int kind);

    // A profile of layer 0 from (x1, y1) to (x2, y2), one sample every step (bilinear between the
    // four nodes about each point). 0 with samples; -1 for step ≤ 0 or a length that is not a finite number.
    int SampleLine(double x1, double y1, double x2, double y2, double step, std::vector<float>& samples) const;

    // Drawing on the map canvas of the viewport.
    void Draw(CViewPort* viewPort) override;
    void DrawCells(CViewPort* viewPort);
    // The label of a value by the "depthResolution" setting: 0 to 3 decimals; any other setting
    // none above 31 and one up to it.
    static QString FormatLabel(double value, int depthResolution);
    // Rebuilds the layer's picture when the colour set (or, forced, the palette) changed. True when
    // it was rebuilt.
    bool RenderImage(CCanvas* canvas, bool forceRebuild);

    // IMapGrid: layer 0's figures.
    double GetCellSize() const override { return m_cellSize; }
    QString GetLayerTypeName() const override { return GetLayerTypeName(GetLayerType(0)); }
    long GetTotalCells() const override { return static_cast<long>(m_cellCount); }
    long CountVoidCells() const override { return CountVoidCells(0); }
    long CountUsedCells() const override { return CountUsedCells(0); }

    uint16_t GetColumns() const { return m_columns; }
    uint16_t GetRows() const { return m_rows; }
    uint32_t GetCellCount() const { return m_cellCount; }
    uint8_t GetLayerCount() const { return m_layerCount; }
    double GetMinX() const { return m_minX; }
    double GetMinY() const { return m_minY; }
    double GetMaxX() const { return m_maxX; }
    double GetMaxY() const { return m_maxY; }
    const CHeatmap* GetPalette() const { return m_heatmap; }
    // The values of one layer (empty beyond the layer count), for whole-grid readers and writers.
    const std::vector<double>& Values(int layer) const { return m_layers[layer & 3]; }
    std::vector<double>& Values(int layer) { return m_layers[layer & 3]; }

private:
    // The cell index of the node nearest to (x, y); false when that node is off the lattice.
    bool NodeIndex(double x, double y, uint32_t& index) const;

    CLayer* m_owner = nullptr;
    CColorSet* m_colourSetCache = nullptr;
    CHeatmap* m_heatmap = nullptr;
    uint32_t m_cellCount = 0;
    uint8_t m_layerCount = 0;
    uint16_t m_columns = 0;
    uint16_t m_rows = 0;
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
    double m_cellSize = 1.0;
    uint8_t m_layerKinds[kMaxLayers] = {0, 0, 0, 0};
    std::vector<double> m_layers[kMaxLayers];
};
