/*
 * Holds a grid of measured values in up to kMaxLayers layers of doubles, finds cells by world
 * position and paints them on the map. World coordinates are turned into a nearest node and then
 * into an index that counts west to east within a row, rows running from minY upwards. Create has
 * to size the layers before values are stored, and the extent and cell size have to be set before
 * positions mean anything. Drawing goes from Draw to RenderImage, which turns layer 0 into
 * textures held by the owning layer, and for other than side-scan layers on to text labels. Cells
 * equal to kVoid carry no data and are passed over throughout.
 */
#include "processing/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "acquisition/GlobalOptions.h"
#include "canvas/Canvas.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "echogram/Heatmap.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "map/ColorSet.h"
#include "map/MapContext.h"
#include "map/Textures.h"

namespace {

// The lattice position of a coordinate: the nearest node's number, or -1 off the lattice.
int64_t GridNodeNumber(double value, double origin, double cellSize, uint16_t count)
{
    // Adding 0.5 before the floor picks the nearest node, a tie going to the higher one. With
    // origin 100 and cell size 2, 102.9 gives floor(1.95) = 1 and 103 gives 2, while 99 still
    // belongs to node 0 and 98.9 is off the lattice. The negated test below also turns away NaN,
    // which a cell size of zero can produce.
    const double f = std::floor((value - origin) / cellSize + 0.5);
    if (!(f >= 0.0) || f >= static_cast<double>(count))
        return -1;
    return static_cast<int64_t>(f);
}

// 0x00BBGGRR to an opaque premultiplied pixel.
inline uint32_t GridPixel(uint32_t colour)
{
    // Red and blue trade places, green stays: 0x00FF8000 becomes 0xFF0080FF. With full alpha the
    // premultiplied and plain forms are the same.
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

} // namespace

CGrid::CGrid()
{
    Reset();
}

// The colour set cache and the heatmap belong to the grid. The owning layer does not and is left
// alone.
CGrid::~CGrid()
{
    Reset();
    delete m_colourSetCache;
    delete m_heatmap;
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
void CGrid::Reset()
{
    for (int i = 0; i < kMaxLayers; ++i) {
        std::vector<double>().swap(m_layers[i]);
        m_layerKinds[i] = 0;
    }
}

// Sizes the grid and fills each requested layer with kVoid. On false the previous grid is
// unchanged. Layer kinds are not touched, so they survive a resize.
bool CGrid::Create(uint16_t columns, uint16_t rows, uint8_t layers)
{
    // The product cannot overflow: 65535 x 65535 = 4294836225 still fits in 32 bits.
    const uint32_t cells = static_cast<uint32_t>(columns) * static_cast<uint32_t>(rows);
    if (cells == 0 || layers > kMaxLayers)
        return false;
    // The new layers are built aside and swapped in only once all allocations have succeeded.
    // Entries past the requested count stay empty, so the swap also frees surplus layers of the
    // old grid.
    std::vector<double> fresh[kMaxLayers];
    try {
        for (int i = 0; i < layers; ++i)
            fresh[i].assign(cells, kVoid);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < kMaxLayers; ++i)
        m_layers[i].swap(fresh[i]);
    m_layerCount = layers;
    m_columns = columns;
    m_rows = rows;
    m_cellCount = cells;
    return true;
}

// Takes two opposite corners in any order. The cell size is not derived here.
void CGrid::SetExtent(double x1, double y1, double x2, double y2)
{
    m_minX = std::min(x1, x2);
    m_maxX = std::max(x1, x2);
    m_minY = std::min(y1, y2);
    m_maxY = std::max(y1, y2);
}

double CGrid::GetValueAt(uint32_t index, int layer) const
{
    if (layer < 0 || layer >= m_layerCount || index >= m_cellCount)
        return kVoid;
    return m_layers[layer][index];
}

// Writes to a missing layer or cell are dropped silently, as reads of one give kVoid.
void CGrid::SetValueAt(uint32_t index, double value, int layer)
{
    if (layer < 0 || layer >= m_layerCount || index >= m_cellCount)
        return;
    m_layers[layer][index] = value;
}

// Gives the cell nearest to a position. With 10 columns, column 3 of row 2 is index 23; without
// the separate checks, column 10 of row 0 would pass for index 10, the first cell of row 1.
bool CGrid::NodeIndex(double x, double y, uint32_t& index) const
{
    // Column and row are checked on their own: a position off one side must not land on a cell
    // of another row.
    const int64_t column = GridNodeNumber(x, m_minX, m_cellSize, m_columns);
    const int64_t row = GridNodeNumber(y, m_minY, m_cellSize, m_rows);
    if (column < 0 || row < 0)
        return false;
    index = static_cast<uint32_t>(column + row * m_columns);
    return index < m_cellCount;
}

double CGrid::GetValue(double x, double y, int layer) const
{
    uint32_t index = 0;
    return NodeIndex(x, y, index) ? GetValueAt(index, layer) : kVoid;
}

void CGrid::SetValue(double x, double y, double value, int layer)
{
    uint32_t index = 0;
    if (NodeIndex(x, y, index))
        SetValueAt(index, value, layer);
}

// Returns a new vertex at the node itself, not at the position asked for, or null where there is
// no value. The grid keeps no pointer to it, so the caller has to dispose of it.
CShapeVertex* CGrid::GetCellVertex(double x, double y) const
{
    if (!m_owner || m_layerCount == 0)
        return nullptr;
    // Stricter than NodeIndex, which accepts positions up to half a cell outside the lattice.
    if (!(x >= m_minX && x <= m_maxX && y >= m_minY && y <= m_maxY))
        return nullptr;
    uint32_t index = 0;
    if (!NodeIndex(x, y, index))
        return nullptr;
    const double value = GetValueAt(index, 0);
    if (value == kVoid)
        return nullptr;
    const uint32_t column = index % m_columns;
    const uint32_t row = index / m_columns;
    return new CShapeVertex(m_minX + column * m_cellSize, m_minY + row * m_cellSize, value);
}

// Testing against kMaxLayers is enough: layers that Create did not fill are empty vectors and
// count as 0.
long CGrid::CountUsedCells(int layer) const
{
    if (layer < 0 || layer >= kMaxLayers)
        return 0;
    return static_cast<long>(std::count_if(m_layers[layer].begin(), m_layers[layer].end(), [](double v) { return v != kVoid; }));
}

long CGrid::CountVoidCells(int layer) const
{
    if (layer < 0 || layer >= kMaxLayers)
        return 0;
    return static_cast<long>(std::count(m_layers[layer].begin(), m_layers[layer].end(), kVoid));
}

// Only widens the range passed in, so the caller must seed min and max, or carry them over from
// another layer. With no layer or only void cells both stay as they were.
void CGrid::GetMinMax(double& min, double& max, int layer) const
{
    if (layer < 0 || layer >= m_layerCount)
        return;
    for (double v : m_layers[layer]) {
        if (v == kVoid)
            continue;
        min = std::min(min, v);
        max = std::max(max, v);
    }
}

uint8_t CGrid::GetLayerType(int layer) const
{
    return (layer >= 0 && layer < kMaxLayers) ? m_layerKinds[layer] : 0;
}

// Accepts layers that have not been created yet, so kinds may be set before Create.
void CGrid::SetLayerType(uint8_t kind, int layer)
{
    if (layer >= 0 && layer < kMaxLayers)
        m_layerKinds[layer] = kind;
}

// Takes a layer's kind, not its position. Numbers without a case, such as 5, get the unknown
// label.
QString CGrid::GetLayerTypeName(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("Depths: Hi Frequency");
    case 2: return QStringLiteral("Depths: Lo Frequency");
    case 3: return QStringLiteral("Elevations: Hi Frequency");
    case 4: return QStringLiteral("Elevations: Lo Frequency");
    case 8: return QStringLiteral("Delta: Lo-Hi Frequency");
    case 9: return QStringLiteral("Delta: Hi-Lo Frequency");
    case 10: return QStringLiteral("Bottom-Loss: Lo Frequency");
    case 11: return QStringLiteral("Bottom-Loss: Hi Frequency");
    case 12: return QStringLiteral("Reflectivity: Lo Frequency");
    case 13: return QStringLiteral("Reflectivity: Hi Frequency");
    case 14: return QStringLiteral("Density: Lo Frequency");
    case 15: return QStringLiteral("Density: Hi Frequency");
    case 16: return QStringLiteral("Porosity: Lo Frequency");
    case 17: return QStringLiteral("Porosity: Hi Frequency");
    case 18: return QStringLiteral("Sensor Data: Channel #1");
    case 19: return QStringLiteral("Sensor Data: Channel #2");
    case 20: return QStringLiteral("Sensor Data: Channel #3");
    case 100: return QStringLiteral("Dredging Progress");
    default: return QStringLiteral("Unknown Data Type");
    }
}

// Samples layer 0 every step along the line by bilinear interpolation. Positions without data
// still add a kVoid sample, so sample k always lies k * step from the start. A line of length zero
// gives one sample.
int CGrid::SampleLine(double x1, double y1, double x2, double y2, double step, std::vector<float>& samples) const
{
    samples.clear();
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // An endless line (an extent of infinities) would never end sampling.
    if (!(step > 0.0) || !std::isfinite(length))
        return -1;
    // Bounds of the lattice: the owner's counts, and never beyond the grid's own.
    const uint32_t columns = m_owner ? std::min<uint32_t>(m_owner->sizeX, m_columns) : 0;
    const uint32_t rows = m_owner ? std::min<uint32_t>(m_owner->sizeY, m_rows) : 0;
    // The stride is the grid's own column count, even when the owner's smaller counts limit the
    // area sampled.
    const auto node = [this](uint32_t c, uint32_t r) { return GetValueAt(c + r * m_columns, 0); };
    for (uint64_t k = 0;; ++k) {
        // Multiplying instead of adding up keeps rounding errors from growing along the line. The
        // end is sampled only if it falls on a step: length 10 with step 3 gives samples at 0, 3,
        // 6 and 9.
        const double s = static_cast<double>(k) * step;
        if (!(s <= length))
            break;
        const double t = length > 0.0 ? s / length : 0.0;
        const double x = x1 + (x2 - x1) * t;
        const double y = y1 + (y2 - y1) * t;
        double sample = kVoid;
        const double fx = RoundUpIfNearInteger((x - m_minX) / m_cellSize);
        const double fy = RoundUpIfNearInteger((y - m_minY) / m_cellSize);
        if (m_owner && m_layerCount > 0 && fx >= 0.0 && fy >= 0.0 && fx < columns && fy < rows) {
            const uint32_t c = static_cast<uint32_t>(fx);
            const uint32_t r = static_cast<uint32_t>(fy);
            // In the last column or row the neighbour is the cell itself, so the value stays flat
            // there instead of reading past the edge.
            const uint32_t c1 = c + 1 < columns ? c + 1 : c;
            const uint32_t r1 = r + 1 < rows ? r + 1 : r;
            const double a = node(c, r), b = node(c1, r), d = node(c, r1), e = node(c1, r1);
            // One void corner voids the sample, since kVoid must not be blended in as if it were a
            // measurement.
            if (a != kVoid && b != kVoid && d != kVoid && e != kVoid) {
                const double u = fx - c, v = fy - r;
                // With a = 10, b = 20, d = 30, e = 60 and u = v = 0.5 this is 10 + 5 + 10 + 20 *
                // 0.25 = 30, the mean of the four corners.
                sample = a + (b - a) * u + (d - a) * v + (e - b - (d - a)) * u * v;
            }
        }
        samples.push_back(static_cast<float>(sample));
    }
    return samples.empty() ? -1 : 0;
}

void CGrid::Draw(CViewPort* viewPort)
{
    if (!m_owner || m_owner->failed || !viewPort)
        return;
    if (m_owner->kind != LAYER_SIDESCAN) {
        DrawCells(viewPort);
        return;
    }
    CCanvas* canvas = viewPort->GetCanvas();
    CGlobalOptions* options = MapContext().options;
    if (!canvas || !options)
        return;
    if (!m_heatmap)
        m_heatmap = new CHeatmap;
    // RenderImage compares colour sets only and would miss a new palette, so a palette change
    // forces the rebuild.
    if (m_heatmap->GetPalette() != options->colorPalette) {
        m_heatmap->RemoveAll();
        m_heatmap->SetPalette(options->colorPalette);
        RenderImage(canvas, true);
    } else {
        RenderImage(canvas, false);
    }
    m_owner->DrawRaster(viewPort);
}

// Paints layer 0 into an image of one pixel per cell and loads it into the owner's textures. True
// only when the textures were replaced; false also covers the case that nothing had to change.
bool CGrid::RenderImage(CCanvas* canvas, bool forceRebuild)
{
    CColorSet* colours = GetCurrentColorSet();
    if (!forceRebuild) {
        if (!colours) {
            if (!m_colourSetCache)
                m_colourSetCache = new CColorSet;
            // Without a current colour set there is nothing to compare, so the cache is emptied
            // and the image is built on each call.
            m_colourSetCache->RemoveAllRanges();
        } else if (m_colourSetCache && m_colourSetCache->IsEqual(colours)) {
            if (!m_heatmap) {
                m_heatmap = new CHeatmap;
                m_heatmap->SetPalette(2);
            }
            // Only colours are compared, not cell values: after a change of values alone, the
            // textures are renewed only with forceRebuild.
            return false;
        } else {
            delete m_colourSetCache;
            m_colourSetCache = colours->Clone();
        }
    }
    if (!MapContext().options || !m_owner || !(m_cellSize > 0.0) || m_owner->sizeX == 0 || m_owner->sizeY == 0)
        return false;

    QImage image = canvas ? canvas->CreateWicBitmap(m_columns, m_rows, QImage::Format_ARGB32_Premultiplied) : QImage();
    if (image.isNull()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Matrix] Failed to create image from matrix. Failed to create WIC bitmap (%u x %u pixels).",
                  static_cast<unsigned>(m_columns), static_cast<unsigned>(m_rows));
        return false;
    }
    if (!image.bits()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Matrix] Failed to create image from matrix. Failed to get bitmap data pointer.");
        return false;
    }
    // Starts fully transparent, so void cells and values outside every colour range let the map
    // show through.
    image.fill(0u);
    const bool byRanges = m_owner->kind == LAYER_MATRIX;
    const CColorRange* last = nullptr;
    const std::vector<double>& values = m_layers[0];
    for (uint32_t r = 0; r < m_rows && m_layerCount > 0; ++r) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(m_rows - 1 - static_cast<int>(r)));
        const std::size_t base = static_cast<std::size_t>(r) * m_columns;
        for (uint32_t c = 0; c < m_columns; ++c) {
            const double v = values[base + c];
            if (v == kVoid)
                continue;
            if (byRanges) {
                if (!colours) {
                    line[c] = 0xFF000000u;
                    continue;
                }
                // The last range is tried first to save a search for similar neighbours. The
                // comparison is strict, so a value exactly on a limit goes to FindRange, which
                // decides where it belongs.
                if (!(last && last->lower < v && v < last->upper))
                    last = colours->FindRange(v);
                if (last)
                    line[c] = GridPixel(last->colour);
            } else {
                uint8_t red = 0, green = 0, blue = 0;
                if (m_heatmap)
                    m_heatmap->GetColor(v, red, green, blue);
                line[c] = 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
            }
        }
    }
    // The old textures are dropped only now, so the failures above leave them in place.
    m_owner->textures->RemoveAll();
    m_owner->textures->Load(canvas, m_owner, image);
    m_owner->bitmap = QImage();
    return true;
}

// Resolutions 0 to 3 are the number of decimals. Any other value adapts: one decimal up to 31,
// none above, so 12.34 gives 12.3 and 45.6 gives 46.
QString CGrid::FormatLabel(double value, int depthResolution)
{
    // The C library's formatting: a value half way between two labels rounds to the even one.
    const char* format = "%.0lf";
    switch (depthResolution) {
    case 0: format = "%.0lf"; break;
    case 1: format = "%.1lf"; break;
    case 2: format = "%.2lf"; break;
    case 3: format = "%.3lf"; break;
    default: format = value > 31 ? "%.0lf" : "%.1lf"; break;
    }
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

// Draws the coloured cells first and the labels over them, each as the settings ask.
void CGrid::DrawCells(CViewPort* viewPort)
{
    CConfiguration* config = MapContext().config;
    CCfg* cfg = MapContext().cfg;
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!m_owner || !config || !cfg || !MapContext().options || !canvas)
        return;
    CMatrixSettings settings;
    config->GetMatrix(settings);
    if (settings.showAsColors) {
        RenderImage(canvas, false);
        m_owner->DrawRaster(viewPort);
    }
    if (!settings.showAsText)
        return;
    float size = static_cast<float>(settings.fontSize);
    // Units 1 and 2 make the font size a length on the ground, so text scales with the zoom. Unit
    // 2 is in feet: 10 becomes 3.048 before the conversion. Otherwise the size is used as it is.
    if (settings.fontUnits == 1)
        size = static_cast<float>(viewPort->WorldToScreenDY(settings.fontSize));
    else if (settings.fontUnits == 2)
        size = static_cast<float>(viewPort->WorldToScreenDY(settings.fontSize * 0.3048));
    CBrushPtr brush = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), size);
    if (!brush || !format)
        return;
    const double stepX = cfg->MetresToHorizontalUnits(settings.intervalX);
    const double stepY = cfg->MetresToHorizontalUnits(settings.intervalY);
    // Refuses tiny, zero, negative or NaN intervals, with which the label loops below would run
    // very long or never advance.
    if (!(stepX >= 0.25) || !(stepY >= 0.25))
        return;
    // Labels take range colours only when the cells are not coloured themselves; otherwise they
    // keep the brush's black.
    const CColorSet* colours = (settings.showAsTextColor && !settings.showAsColors) ? GetCurrentColorSet() : nullptr;
    const bool coloured = settings.showAsTextColor && !settings.showAsColors;

    // Only the labels of the lattice that fall into the view are visited.
    const double w = viewPort->GetScreenWidth(), h = viewPort->GetScreenHeight();
    // All four corners are needed: in a turned view any of them may hold the smallest or largest
    // coordinate.
    double viewMinX = 1e300, viewMinY = 1e300, viewMaxX = -1e300, viewMaxY = -1e300;
    const double corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& p : corners) {
        const double x = viewPort->ScreenToWorldX(p[0], p[1]), y = viewPort->ScreenToWorldY(p[0], p[1]);
        viewMinX = std::min(viewMinX, x);
        viewMaxX = std::max(viewMaxX, x);
        viewMinY = std::min(viewMinY, y);
        viewMaxY = std::max(viewMaxY, y);
    }
    // The last label position at or before the view's edge, never before the layer's own. With
    // minX 1000, step 50 and a view from 1130, floor(2.6) = 2 starts at 1100.
    const double firstX = std::max(0.0, std::floor((viewMinX - m_owner->minX) / stepX));
    const double firstY = std::max(0.0, std::floor((viewMinY - m_owner->minY) / stepY));
    for (double j = firstY;; ++j) {
        const double y = m_owner->minY + j * stepY;
        // Runs one step past the view so that a label centred just outside can still reach into
        // it.
        if (!(y <= m_owner->maxY) || y > viewMaxY + stepY)
            break;
        for (double i = firstX;; ++i) {
            const double x = m_owner->minX + i * stepX;
            if (!(x <= m_owner->maxX) || x > viewMaxX + stepX)
                break;
            // The label shows the nearest cell's value without interpolation, but stands at the
            // label position, not at the node.
            const double v = GetValue(x, y, 0);
            if (v == kVoid)
                continue;
            const QString text = FormatLabel(v, settings.depthResolution);
            if (coloured) {
                uint32_t colour = 0;
                if (!colours || !colours->GetColor(v, colour))
                    colour = 0;
                CCanvas::SetBrushColor(brush.get(), CCanvas::ToColorF(colour));
            }
            float tw = 0.0f, th = 0.0f;
            canvas->MeasureText(format.get(), text, tw, th);
            const float sx = static_cast<float>(viewPort->WorldToScreenX(x, y));
            const float sy = static_cast<float>(viewPort->WorldToScreenY(x, y));
            // Half the measured size on each side centres the text on its position.
            canvas->DrawText(brush.get(), sx - tw / 2.0f, sy - th / 2.0f, sx + tw / 2.0f, sy + th / 2.0f, format.get(), text);
        }
    }
}
