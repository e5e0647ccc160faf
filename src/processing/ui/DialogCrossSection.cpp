/*
 * Plots the depth profile of a matrix layer under a line on the map. SetLine() just stores the two
 * ends; Update() is what redraws, through ScaleAxes(), which asks FindMatrix() for the grid,
 * samples it along the line and refills the graph. So new ends show up after the next Update().
 * Closing by either route passes through OnClose(), which saves the window placement and resets
 * the map tool.
 */
#include "processing/ui/DialogCrossSection.h"

#include <QCloseEvent>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "echogram/ui/MFCGraph.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "foundation/ui/WindowHelpers.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "processing/Grid.h"

namespace {

const QString kCrossSectionSection = QStringLiteral("CrossSection");

bool InsideClosedRect(double x, double y, const CLayer& layer)
{
    return x >= layer.minX && x <= layer.maxX && y >= layer.minY && y <= layer.maxY;
}

} // namespace

CDialogCrossSection::CDialogCrossSection(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogCrossSection"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Instant Cross Section"));
    setWindowFlag(Qt::Tool);
    // Showing the window leaves the keyboard focus where it was, so drawing on the map is not
    // interrupted; Update(true) is the way to bring it forward.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(480, 240);
    m_graph = new CMFCGraph(this);
    m_graph->Create(QRect(0, 0, 480, 240), this, IDC_GRAPH);
    m_graph->setObjectName(QString::number(IDC_GRAPH));
    m_graph->xDivisions = 10.0;
    m_graph->yDivisions = 5.0;
    m_graph->lineWidth = 2.0;
    m_graph->zoomX = false;
    m_graph->zoomY = false;
}

CDialogCrossSection::~CDialogCrossSection() = default;

void CDialogCrossSection::showEvent(QShowEvent* event)
{
    // Show events can come again after hiding, so the flag limits the restore to the first one and
    // a window moved since then stays where it is.
    if (!m_initialised) {
        m_initialised = true;
        RestoreWindowPlacement(this, kCrossSectionSection, false);
    }
    QDialog::showEvent(event);
}

void CDialogCrossSection::SetLine(double ax, double ay, double bx, double by)
{
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
}

void CDialogCrossSection::Update(bool focus)
{
    if (focus) {
        activateWindow();
        raise();
    }
    ScaleAxes();
}

CGrid* CDialogCrossSection::FindMatrix() const
{
    CLayers* layers = MapContext().layers;
    if (!layers)
        return nullptr;
    // The first match in layer order wins; layers after it are not looked at.
    for (int i = 0; i < layers->GetCount(); ++i) {
        CLayer* layer = layers->GetAt(i);
        if (!layer || !layer->visible || layer->kind != LAYER_MATRIX)
            continue;
        auto* grid = dynamic_cast<CGrid*>(layer->grid);
        if (!grid)
            continue;
        const double w = layer->minX, s = layer->minY, e = layer->maxX, n = layer->maxY;
        // West, north, east and south edges.
        const double edges[4][4] = {{w, s, w, n}, {w, n, e, n}, {e, n, e, s}, {e, s, w, s}};
        // A line lying wholly inside the extent crosses no edge, so its ends are tested first. The
        // edge tests then catch a line that passes right through with both ends outside.
        bool taken = InsideClosedRect(x1, y1, *layer) || InsideClosedRect(x2, y2, *layer);
        for (int k = 0; k < 4 && !taken; ++k)
            taken = SegmentsIntersect(x1, y1, x2, y2, edges[k][0], edges[k][1], edges[k][2], edges[k][3]) != 0;
        if (taken)
            return grid;
    }
    return nullptr;
}

void CDialogCrossSection::ScaleAxes()
{
    CGrid* grid = FindMatrix();
    if (!grid)
        return;
    std::vector<float> samples;
    if (grid->SampleLine(x1, y1, x2, y2, kStep, samples) != 0 || !MapContext().options)
        return;
    m_graph->RemoveAll();
    m_graph->SetRangeX(0.0, 0.0);
    m_graph->SetRangeY(0.0, 0.0);
    // Indices of the first and last samples that hold data; -1 means that none was found.
    std::ptrdiff_t first = -1, last = -1;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        if (samples[k] == static_cast<float>(CGrid::kVoid))
            continue;
        if (first < 0)
            first = static_cast<std::ptrdiff_t>(k);
        last = static_cast<std::ptrdiff_t>(k);
    }
    if (first < 0) {
        m_graph->Redraw();
        return;
    }
    // Distances count from the first sample with data. With first = 20 and last = 120, start is
    // 2.0 and end 12.0, so sample 20 is plotted at 0 and the axis must cover 10.0.
    const double start = static_cast<double>(first) * kStep;
    const double end = static_cast<double>(last) * kStep;
    double minimum = 1e300, maximum = -1e300;
    // The range is asked of the grid without reference to the line, so the vertical scale holds
    // steady while the line moves over one matrix. Limits of 3.2 and 17.6 become 3 and 18.
    grid->GetMinMax(minimum, maximum, 0);
    m_graph->SetRangeY(std::floor(minimum), std::ceil(maximum));
    m_graph->SetRangeX(0.0, RoundUpToStep(end - start, 40));
    const uint8_t kind = grid->GetLayerType(0);
    // Depths grow downwards, as in the section windows: layers of depths (1, 2) and those of kind
    // 0, which the program's own gridding and matrix imports write for sounded depths.
    m_graph->yReversed = kind <= 2;
    for (std::size_t k = 0; k < samples.size(); ++k)
        m_graph->AddPoint(static_cast<double>(k) * kStep - start, samples[k]);
    m_graph->Redraw();
}

void CDialogCrossSection::OnClose()
{
    SaveWindowPlacement(this, kCrossSectionSection);
    if (CGlobalOptions* options = MapContext().options)
        options->cursorTool = TOOL_DRAG_MAP;
}

void CDialogCrossSection::closeEvent(QCloseEvent* event)
{
    // QDialog's own close handler calls reject() while the window is visible, so OnClose() can run
    // twice for one close; repeating it gives the same result.
    OnClose();
    QDialog::closeEvent(event);
}

void CDialogCrossSection::reject()
{
    OnClose();
    QDialog::reject();
}
