/*
 * Turns a triangulated point cloud into a one-layer grid of heights, optionally on a worker
 * thread. The triangles' snapped bounds give the extent, the extent gives the column and row
 * counts, and filling then writes the planes of the accepted triangles into the nodes they cover,
 * so the calls must keep that order. The job splits the work in two runs: the first leaves
 * triangles, extent and counts in members, and the second reads them once the atomic stage says
 * they are ready.
 */
#include "processing/Gridding.h"

#include <QFile>
#include <QFileInfo>
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "canvas/ShapePolygon.h"
#include "foundation/HelperText.h"
#include "foundation/ImportProgressRecord.h"
#include "map/Layer.h"
#include "processing/Delaunay.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"

namespace {

// Snaps a triangle's bounds to the spacing lattice: minima toward zero, maxima one step beyond
// their truncated multiple.
void SnapBounds(const CTrTriangle& triangle, double s, double& x0, double& y0, double& x1, double& y1)
{
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    triangle.GetBounds(minX, minY, maxX, maxY);
    // With spacing 2, bounds 3 to 7 become 2 to 8, and a maximum already on the lattice moves on
    // too, 8 to 10. The result is therefore at least one step wide, even for a tiny triangle.
    x0 = std::trunc(minX / s) * s;
    y0 = std::trunc(minY / s) * s;
    x1 = (std::trunc(maxX / s) + 1.0) * s;
    y1 = (std::trunc(maxY / s) + 1.0) * s;
}

} // namespace

double CGridding::ImportSpacing(const QString& text)
{
    bool ok = false;
    // Qt reads a decimal point whatever the locale, so 0,5 is no number and gives 0, which
    // IsValidSpacing rejects for both variants.
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? RoundToDecimals(value, 2) : 0.0;
}

bool CGridding::IsValidSpacing(EGriddingVariant variant, double spacing)
{
    if (variant == EGriddingVariant::Import)
        return spacing >= 0.20 && spacing <= 30.0;
    return spacing >= 0.1 && spacing <= 10.0;
}

uint64_t CGridding::ConfirmationLimit(EGriddingVariant variant)
{
    return variant == EGriddingVariant::Import ? 50000000u : 5000000u;
}

bool CGridding::SetsExtent(CTrTriangle& triangle) const
{
    // An import triangle widens the extent even when IsFilled turns it down, so it can add cells
    // that stay void.
    if (m_settings.variant == EGriddingVariant::Import)
        return true;
    return triangle.ComputeCircumcircle() <= m_settings.maxTriangleSize;
}

bool CGridding::IsFilled(CTrTriangle& triangle) const
{
    if (m_settings.variant == EGriddingVariant::Import) {
        // Width and height are tested separately: with a limit of 200, a triangle spanning 200 by
        // 200 passes although its diagonal is about 283.
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        triangle.GetBounds(minX, minY, maxX, maxY);
        return maxX - minX <= m_settings.maxTriangleSize && maxY - minY <= m_settings.maxTriangleSize;
    }
    return triangle.ComputeCircumcircle() < m_settings.maxTriangleSize;
}

bool CGridding::ComputeExtent(const std::vector<CTrTriangle>& triangles)
{
    const double s = m_settings.spacing;
    // Until a triangle is accepted, the bounds start at values the first one replaces; the initial
    // zeros would stretch the extent to the origin.
    if (!m_haveExtent) {
        minX = minY = DBL_MAX;
        maxX = maxY = -DBL_MAX;
    }
    for (const CTrTriangle& t : triangles) {
        CTrTriangle triangle(t);
        if (!SetsExtent(triangle))
            continue;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        SnapBounds(triangle, s, x0, y0, x1, y1);
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
        m_haveExtent = true;
    }
    return m_haveExtent;
}

bool CGridding::ComputeSize(uint32_t& columns, uint32_t& rows) const
{
    // Counts are worked out in full width and refused above 16 bits instead of wrapping.
    const double s = m_settings.spacing;
    // Adding 0.5 before the floor absorbs division error, so 2.9999 steps count as 3. An extent of
    // 2 to 8 at spacing 2 gives 3 columns, at 2, 4 and 6.
    const double c = std::floor((maxX - minX) / s + 0.5);
    const double r = std::floor((maxY - minY) / s + 0.5);
    const double limit = static_cast<double>(kMaxNodes);
    // The limit is tested before the cast because converting a double beyond the 32-bit range is
    // undefined. A count of 70000 comes back as 65536.
    columns = c > limit ? kMaxNodes + 1 : (c > 0.0 ? static_cast<uint32_t>(c) : 0u);
    rows = r > limit ? kMaxNodes + 1 : (r > 0.0 ? static_cast<uint32_t>(r) : 0u);
    return m_haveExtent && columns >= 1 && rows >= 1 && columns <= kMaxNodes && rows <= kMaxNodes;
}

bool CGridding::Fill(const std::vector<CTrTriangle>& triangles, CGrid& grid,
                     const std::function<bool(int)>& progress) const
{
    const double s = m_settings.spacing;
    const bool closed = m_settings.variant == EGriddingVariant::Import;
    const CShapePolygon* clip = m_settings.clip && m_settings.clip->GetRingCount() > 0 ? m_settings.clip : nullptr;
    const std::size_t count = triangles.size();
    const std::size_t every = std::max<std::size_t>(count / 100, 1);
    // Nodes are addressed as CGrid::SetValue addresses them: the nearest node, off the lattice
    // ignored.
    const double originX = grid.GetMinX(), originY = grid.GetMinY(), cell = grid.GetCellSize();
    const double columns = grid.GetColumns(), rows = grid.GetRows();
    std::vector<double>& values = grid.Values(0);
    for (std::size_t k = 0; k < count; ++k) {
        if (progress && k % every == 0 && !progress(static_cast<int>(k * 100 / std::max<std::size_t>(count, 1))))
            return false;
        CTrTriangle triangle(triangles[k]);
        if (!IsFilled(triangle))
            continue;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        SnapBounds(triangle, s, x0, y0, x1, y1);
        double gx = 0.0, gy = 0.0;
        triangle.Gradient(gx, gy);
        const double cx = triangle.corners[0].x, cy = triangle.corners[0].y, cz = triangle.corners[0].z;
        // The node coordinates are reached by repeated addition, as the lattice was laid out.
        for (double y = y0; closed ? y <= y1 : y < y1; y += s) {
            // The index is rounded because the summed coordinates drift: from origin 100 with cell
            // 2, y = 105.9999 still lands in row 3. The negated test also rejects NaN.
            const double row = std::floor((y - originY) / cell + 0.5);
            if (!(row >= 0.0) || row >= rows)
                continue;
            const std::size_t rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
            for (double x = x0; closed ? x <= x1 : x < x1; x += s) {
                if (!triangle.Contains(x, y))
                    continue;
                if (clip && !clip->IsPointInside(x, y))
                    continue;
                const double column = std::floor((x - originX) / cell + 0.5);
                if (!(column >= 0.0) || column >= columns)
                    continue;
                // With the first corner at (10, 20, 5) and gradient (0.5, 0), the node at (12, 20)
                // gets 6. Where two triangles share a node, the later one in the list overwrites
                // it.
                values[rowStart + static_cast<std::size_t>(column)] = cz + gx * (x - cx) + gy * (y - cy);
            }
        }
    }
    if (progress)
        progress(100);
    return true;
}

void InsertFirstWins(std::vector<CShapeVertex>& loaded, std::set<CShapeVertex>& points)
{
    // In x, then y order (the set's) with the file order kept among equal positions, the set is
    // filled from its end at constant cost a point.
    std::stable_sort(loaded.begin(), loaded.end(), [](const CShapeVertex& a, const CShapeVertex& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    // Inserting an equal position changes nothing, so of (1, 1, 5) followed by (1, 1, 9) height 5
    // stays, as does that of a point already in the set.
    for (const CShapeVertex& v : loaded)
        points.insert(points.end(), v);
}

int WriteMatrixFileSafely(const QString& path, CLayer* layer)
{
    // The matrix writer writes whole: the target is replaced only once every value is on disk, and
    // a failure is logged naming the target and the reason.
    CFileMatrix file;
    return file.Write(path, layer) == 0 ? 0 : -1;
}

CGriddingJob::~CGriddingJob()
{
    // The worker uses this object's members, so it must end before they are destroyed; the flag
    // shortens the wait.
    m_cancel = true;
    Join();
}

void CGriddingJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CGriddingJob::Wait()
{
    Join();
}

void CGriddingJob::StartTriangulation(std::set<CShapeVertex> points, const SGriddingSettings& settings)
{
    // Blocks until an earlier run ends: assigning to a joinable thread would terminate the
    // program, and the worker reads the plain members set below.
    Join();
    // The copy still points to the caller's clip polygon, which must outlive the filling step.
    m_settings = settings;
    m_cancel = false;
    m_failure = NoFailure;
    m_progress = 0;
    m_stage = Triangulating;
    m_thread = std::thread([this, points = std::move(points)]() {
        CDelaunay delaunay;
        m_triangles.clear();
        if (points.size() < 3 || !delaunay.Triangulate(points, m_triangles) || m_triangles.empty()) {
            m_failure = TriangulationFailed;
            m_stage = Failed;
            return;
        }
        if (m_cancel) {
            m_stage = Cancelled;
            return;
        }
        m_gridding = std::make_unique<CGridding>(m_settings);
        if (!m_gridding->ComputeExtent(m_triangles)) {
            m_failure = NoExtent;
            m_stage = Failed;
            return;
        }
        if (!m_gridding->ComputeSize(columns, rows)) {
            m_failure = TooManyNodes;
            m_stage = Failed;
            return;
        }
        // Stored last, so whoever reads this stage from the atomic also sees the finished extent,
        // counts and triangles.
        m_stage = Triangulated;
    });
}

void CGriddingJob::StartFilling(const QString& outputPath)
{
    Join();
    // After the join the stage is final, so this call may follow StartTriangulation directly; a
    // failed, cancelled or already filled job does nothing.
    if (m_stage != Triangulated)
        return;
    m_cancel = false;
    m_progress = 0;
    m_stage = Filling;
    m_thread = std::thread([this, outputPath]() {
        // A matrix file being made is a row of the progress window, completed however it ends.
        const QString job = QFileInfo(outputPath).fileName();
        const auto report = [&job](const QString& action, uint16_t state, int percent) {
            if (!job.isEmpty())
                PostImportProgress(job, action, state, static_cast<uint16_t>(percent));
        };
        report(QStringLiteral("Generating matrix"), 0, 0);
        auto grid = std::make_unique<CGrid>();
        if (!grid->Create(static_cast<uint16_t>(columns), static_cast<uint16_t>(rows), 1)) {
            m_failure = OutOfMemory;
            m_stage = Failed;
            report(QStringLiteral("Failed"), ImportProgressRecord::kCompleted, 100);
            return;
        }
        const CGridding& g = *m_gridding;
        grid->SetCellSize(m_settings.spacing);
        grid->SetExtent(g.minX, g.minY, g.maxX, g.maxY);
        int shown = 0;
        const bool filled = g.Fill(m_triangles, *grid, [this, &shown, &report](int percent) {
            // Filling takes the first 95 percent and leaves the rest to the write: 50 becomes 47.
            // Only a rise in the scaled value posts an update.
            m_progress = percent * 95 / 100;
            if (m_progress > shown) {
                shown = m_progress;
                report(QString(), 0, shown);
            }
            return !m_cancel.load();
        });
        // Catches a cancel that came after the last poll. The flag is not read again, so a write
        // that has begun runs to its end.
        if (!filled || m_cancel) {
            m_stage = Cancelled;
            report(QStringLiteral("Cancelled"), ImportProgressRecord::kCompleted, 100);
            return;
        }
        if (!outputPath.isEmpty()) {
            // This temporary layer only borrows the grid; its pointer is cleared after the write
            // so that destroying the layer cannot affect what the unique_ptr owns.
            CLayer layer;
            layer.grid = grid.get();
            layer.sizeX = static_cast<uint16_t>(columns);
            layer.sizeY = static_cast<uint16_t>(rows);
            layer.minX = g.minX;
            layer.minY = g.minY;
            layer.maxX = g.maxX;
            layer.maxY = g.maxY;
            layer.scaleX = layer.scaleY = m_settings.spacing;
            const int written = WriteMatrixFileSafely(outputPath, &layer);
            layer.grid = nullptr;
            if (written != 0) {
                m_failure = WriteFailed;
                m_stage = Failed;
                report(QStringLiteral("Failed"), ImportProgressRecord::kCompleted, 100);
                return;
            }
        }
        // Handed over before Done is stored, so a caller that sees Done finds the grid.
        m_grid = std::move(grid);
        m_progress = 100;
        report(QStringLiteral("Completed"), ImportProgressRecord::kCompleted, 100);
        m_stage = Done;
    });
}

std::unique_ptr<CGrid> CGriddingJob::TakeGrid()
{
    return std::move(m_grid);
}
