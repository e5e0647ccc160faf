#pragma once
// Gridding of a triangulated point cloud into a one-layer matrix: the triangles fix the extent on
// the spacing lattice, every lattice node inside a triangle (and inside the clip polygon, when it
// has rings) takes the height of the triangle's plane. The XYZ import and the matrix from a vector
// drawing share it and differ in the rules of SGriddingSettings::variant.
//
// CGriddingJob runs the work on a thread of its own in two steps (triangulation and extent, then
// filling and writing) so that a window can show progress, ask the size question in between and
// cancel; a cancelled or failed run leaves no file behind.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "canvas/ShapeVertex.h"
#include "processing/TrTriangle.h"

class CGrid;
class CLayer;
class CShapePolygon;

enum class EGriddingVariant { Import, Vector };

struct SGriddingSettings {
    EGriddingVariant variant = EGriddingVariant::Import;
    // Cell size in map units.
    double spacing = 1.0;
    // The triangle-size limit in map units (callers convert it from metres).
    double maxTriangleSize = 200.0;
    // Nodes outside it are left void when it has rings; not owned.
    const CShapePolygon* clip = nullptr;
};

class CGridding {
public:
    // The largest column or row count a matrix file and CGrid hold.
    static constexpr uint32_t kMaxNodes = 65535;

    explicit CGridding(const SGriddingSettings& settings) : m_settings(settings) {}

    // The import's spacing: the text rounded half up to two decimals (0 when it is no number).
    static double ImportSpacing(const QString& text);
    // The spacing range of the variant (0.20..30 import, 0.1..10 vector).
    static bool IsValidSpacing(EGriddingVariant variant, double spacing);
    // The number of cells above which the user is asked whether to go on.
    static uint64_t ConfirmationLimit(EGriddingVariant variant);

    // Widens the extent by the snapped bounds of every triangle that sets it. False when none does.
    bool ComputeExtent(const std::vector<CTrTriangle>& triangles);
    // Column and row counts of the extent; false (counts still given) when either exceeds kMaxNodes.
    bool ComputeSize(uint32_t& columns, uint32_t& rows) const;
    // Fills layer 0 of the grid (already created over the extent) from the triangles that are
    // filled. progress receives 0..100 and returns false to stop; false when stopped.
    bool Fill(const std::vector<CTrTriangle>& triangles, CGrid& grid,
              const std::function<bool(int percent)>& progress = {}) const;

    // Whether a triangle sets the extent / is filled under the variant's rules.
    bool SetsExtent(CTrTriangle& triangle) const;
    bool IsFilled(CTrTriangle& triangle) const;

    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;

private:
    SGriddingSettings m_settings;
    bool m_haveExtent = false;
};

// Inserts the points into the set, the first of the list at a position keeping its height; the
// list is put in the set's order on the way.
void InsertFirstWins(std::vector<CShapeVertex>& loaded, std::set<CShapeVertex>& points);

// Writes the layer's matrix whole (a new file beside the target takes its place once complete), so
// a failed write never leaves a half-written or truncated target. 0 on success, -1 otherwise.
int WriteMatrixFileSafely(const QString& path, CLayer* layer);

class CGriddingJob {
public:
    enum Stage { Idle, Triangulating, Triangulated, Filling, Done, Failed, Cancelled };
    enum Failure {
        NoFailure,
        TriangulationFailed,   // fewer than three points or all on one line
        NoExtent,              // no triangle sets the extent
        TooManyNodes,          // columns or rows above kMaxNodes
        OutOfMemory,           // the grid could not be allocated
        WriteFailed,
    };

    CGriddingJob() = default;
    ~CGriddingJob();
    CGriddingJob(const CGriddingJob&) = delete;
    CGriddingJob& operator=(const CGriddingJob&) = delete;

    // Step 1 on the worker: triangulation, extent and size. The points are taken over.
    void StartTriangulation(std::set<CShapeVertex> points, const SGriddingSettings& settings);
    // Step 2 on the worker (after Triangulated): the grid is created and filled and, with an output
    // path, written.
    void StartFilling(const QString& outputPath);
    // Asks the worker to stop; Cancelled follows once it has.
    void Cancel() { m_cancel = true; }
    // Waits for the worker.
    void Wait();

    Stage GetStage() const { return m_stage.load(); }
    bool IsBusy() const { const Stage s = m_stage.load(); return s == Triangulating || s == Filling; }
    int GetProgress() const { return m_progress.load(); }
    Failure GetFailure() const { return m_failure; }

    // Valid once Triangulated.
    uint32_t columns = 0, rows = 0;
    uint64_t CellCount() const { return static_cast<uint64_t>(columns) * rows; }
    const CGridding* Gridding() const { return m_gridding.get(); }
    const std::vector<CTrTriangle>& Triangles() const { return m_triangles; }
    // The grid once Done (null before); the caller takes it over.
    std::unique_ptr<CGrid> TakeGrid();

private:
    void Join();

    std::thread m_thread;
    std::atomic<Stage> m_stage{Idle};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_cancel{false};
    Failure m_failure = NoFailure;
    SGriddingSettings m_settings;
    std::unique_ptr<CGridding> m_gridding;
    std::vector<CTrTriangle> m_triangles;
    std::unique_ptr<CGrid> m_grid;
};
