#pragma once
// The side-scan mosaic: the pings of a side-scan file turned into a georeferenced intensity
// matrix (".mtx", one layer, values 0..1, -9999 where nothing was recorded). Every sample is
// normalised for spreading and absorption, placed on the ground beside the track, painted into
// the cells under its beam footprint, gaps between swaths are filled from nearby cells and an
// optional smoothing filter runs.
//
// The matrix is built and written in bands of rows: a matrix whose working arrays would pass the
// memory budget (1 GB unless set) is processed band after band, each band painted from the pings
// that reach it, so the memory held stays bounded whatever the survey's size.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "canvas/ShapePolygon.h"
#include "foundation/SurveySettings.h"

class CSideScanFile;
class CSideScanPing;
class CLayer;

class CSideScanMosaic {
public:
    static constexpr double kVoid = -9999.0;
    // Largest column or row count of a matrix file.
    static constexpr std::uint32_t kMaxCells = 65535;
    // Cells the automatic cell size keeps the matrix within.
    static constexpr std::uint64_t kAutoCellLimit = 9000000;

    CSideScanMosaic();
    virtual ~CSideScanMosaic();
    CSideScanMosaic(const CSideScanMosaic&) = delete;
    CSideScanMosaic& operator=(const CSideScanMosaic&) = delete;

    // Takes the settings of the file (units, sample limit, cell size, gains, filter).
    void TakeSettings(const CSideScanFile& file);
    // Clipping: only samples whose centre lies inside the polygon (even-odd over its rings) are
    // painted and only cells inside it are filled. A polygon without rings clips nothing.
    void SetClipping(const CShapePolygon& polygon);
    void SetSideScanSettings(const CSideScanSettings& settings) { m_settings = settings; }
    // Bytes the working arrays of one band may take; a matrix that fits is built in one band.
    void SetMemoryBudget(std::uint64_t bytes) { m_budget = bytes; }
    // Progress 0..100 while the matrix is built; called on the building thread.
    std::function<void(int percent)> onProgress;
    // Set from any thread to stop a build; Run then fails and removes its partial file.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // Builds the matrix of the file and writes it to the output folder as the file's base name
    // with the extension "mtx". False (logged) when the file has no positioned ping, the build was
    // cancelled or the matrix could not be written.
    bool Create(const CSideScanFile& file, const QString& outputFolder);
    bool Run(const CSideScanFile& file);
    // Extent of the positioned pings and their swath ends, the automatic cell size, the cells per
    // direction within 65,535 and the extent snapped to whole cells. False for a file without
    // positioned pings.
    bool ComputeBounds(const CSideScanFile& file);

    // Merges the matrices of side-scan layers (in list order) into one matrix at path, with the cell
    // size of the mosaic or, when none is set, that of the first layer. False for an empty list, a
    // layer without a matrix or a failed write.
    bool Combine(const std::vector<const CLayer*>& layers, const QString& path);

    // The smoothing of one cell (FilterType 4 mean, 5 Gaussian, 6 median) over a window of input
    // values (row-major, 'columns' wide); the cell's new value. Exposed for its own tests.
    static double FilterCell(const std::vector<double>& input, std::uint32_t columns, std::uint32_t rows,
                             std::uint32_t column, std::uint32_t row, int filterType, int kernel);

    double minX, minY, maxX, maxY;
    double GainTVG = 0.0;
    double GainATT = 0.0;
    double cellSize = 0.0;
    double soundVelocity = 1500.0;
    int FilterType = 0;
    int FilterKernel = 3;
    int SampleLimit = 0;
    int UnitsV = 9001;
    int UnitsH = 9001;
    std::uint16_t largestSample = 256;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    QString matrixPath;
    QString outputFolder;
    // Bands the last Run was built in.
    std::uint32_t bandsUsed = 0;

private:
    struct Band;
    void FindLargestSample(const CSideScanFile& file);
    void PaintBand(const CSideScanFile& file, Band& band) const;
    void PaintPing(const CSideScanPing& ping, Band& band) const;
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    bool Inside(double x, double y) const { return !m_clipping || m_clipping->IsPointInside(x, y); }
    void ResetExtent();

    std::unique_ptr<CShapePolygon> m_clipping;   // null: no clipping
    CSideScanSettings m_settings;
    std::uint64_t m_budget = std::uint64_t(1) << 30;
    const std::atomic<bool>* m_cancel = nullptr;
};
