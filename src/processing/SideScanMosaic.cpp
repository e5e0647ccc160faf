/*
 * Turns the pings of a side scan file into a matrix file of brightness values from 0 to 1, and
 * blends several grid layers into one matrix. Settings and clipping have to be in place before
 * Create, which hands over to Run: ComputeBounds fixes extent, cell size and counts,
 * FindLargestSample fixes the brightness scale, and then the matrix is painted, averaged, gap
 * filled, filtered and streamed out in bands of rows. Those results are kept in members that
 * painting and filling read, so the order matters. In the working arrays 0.0 stands for an empty
 * cell; it becomes kVoid when a row is written. Combine reads finished grids instead of pings and
 * overwrites the same extent, cell size and counts.
 */
#include "processing/SideScanMosaic.h"

#include <QFile>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "echogram/SideScanFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperGeometry.h"
#include "geodesy/Projections.h"
#include "map/Layer.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"

namespace {

constexpr float kSideScanDegToRad = 0.017453292f;
// Working bytes per cell of a band: sums and weights (double each), painted values, filled values
// and the float row written.
constexpr std::uint64_t kBytesPerCell = 8 + 8 + 8 + 4;
// Rows painted beyond a band on either side: gap filling reads five rows around a cell and the
// filter two more.
constexpr std::uint32_t kPaintHalo = 7;
constexpr std::uint32_t kFillHalo = 2;

void LogMosaic(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

// Rounds to the nearest whole count, so an extent that is a multiple of the cell keeps its count
// when the division comes out slightly low: 79.9999 gives 80, 33.33 gives 33. A reversed extent
// gives 0 rather than a huge unsigned number.
std::uint64_t CountCells(double lo, double hi, double cell)
{
    const double n = std::trunc((hi - lo) / cell + 0.5);
    return n <= 0.0 ? 0 : static_cast<std::uint64_t>(n);
}

// Strictly inside the quad p0..p3: on the same side of all four edges.
bool InsideQuad(const double* qx, const double* qy, double x, double y)
{
    // Works for a convex quad of either winding, as the signs need only agree. A point on an edge
    // counts as outside, and so does every point when two neighbouring corners coincide, because
    // that edge's cross product is 0.
    bool positive = false, negative = false;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const double cross = (qx[j] - qx[i]) * (y - qy[i]) - (qy[j] - qy[i]) * (x - qx[i]);
        if (cross > 0.0)
            positive = true;
        else if (cross < 0.0)
            negative = true;
        else
            return false;
    }
    return positive != negative;
}

} // namespace

// Working arrays of one band, stored row by row with matrix row p0 at index 0, so matrix row r
// begins at (r - p0) * columns. The painted range includes the halo rows and is therefore usually
// larger than the range written.
struct CSideScanMosaic::Band {
    std::uint32_t p0 = 0, p1 = 0;   // painted rows [p0, p1)
    std::vector<double> sums, weights;
};

CSideScanMosaic::CSideScanMosaic()
{
    ResetExtent();
}

CSideScanMosaic::~CSideScanMosaic() = default;

// The extent starts inside out, so the first point met replaces all four limits through plain min
// and max.
void CSideScanMosaic::ResetExtent()
{
    minX = minY = DBL_MAX;
    maxX = maxY = -DBL_MAX;
}

// The cell size arrives here in metres and Create turns it into map units, after which Run stores
// the size really used. Call this again before another Create, or a size already in map units is
// converted once more.
void CSideScanMosaic::TakeSettings(const CSideScanFile& file)
{
    UnitsH = file.UnitsH;
    UnitsV = file.UnitsV;
    SampleLimit = file.SampleLimit;
    cellSize = file.MatrixCellSize;
    GainATT = file.GainATT;
    GainTVG = file.GainTVG;
    FilterType = file.FilterType;
    FilterKernel = file.FilterKernel;
    soundVelocity = file.SoundVelocity;
}

// The mosaic owns its own clone of the polygon. A polygon without rings removes any clipping set
// earlier.
void CSideScanMosaic::SetClipping(const CShapePolygon& polygon)
{
    m_clipping.reset();
    if (polygon.GetRingCount() > 0)
        m_clipping.reset(static_cast<CShapePolygon*>(polygon.Clone()));
}

bool CSideScanMosaic::Create(const CSideScanFile& file, const QString& folder)
{
    outputFolder = folder;
    if (cellSize > 0.0)
        cellSize = MetresToUnits(UnitsH, cellSize);
    return Run(file);
}

// The extent spans each positioned ping and the far end of its beam, at full range to port or
// starboard. Angles run clockwise from north, hence sine for x and cosine for y: heading 0 on the
// port channel gives 270 degrees, and the end lies at x - r. Returns false, with the extent still
// inside out, when no ping gives a usable position.
bool CSideScanMosaic::ComputeBounds(const CSideScanFile& file)
{
    ResetExtent();
    bool any = false;
    for (std::uint32_t i = 0; i < file.GetPingCount(); ++i) {
        const CSideScanPing& p = *file.GetPing(i);
        if (!p.HasPosition())
            continue;
        const float side = p.Channel() == ECHO_CHANNEL_PORT ? 270.0f : 90.0f;
        const float theta = (p.Heading() + side) * kSideScanDegToRad;
        const double r = MetresToUnits(UnitsH, p.Range());
        const double ex = p.X() + r * std::sin(theta);
        const double ey = p.Y() + r * std::cos(theta);
        if (!std::isfinite(ex) || !std::isfinite(ey))
            continue;
        minX = std::min({minX, ex, p.X()});
        maxX = std::max({maxX, ex, p.X()});
        minY = std::min({minY, ey, p.Y()});
        maxY = std::max({maxY, ey, p.Y()});
        any = true;
    }
    if (!any)
        return false;
    double a = cellSize;
    // A cell size of 0.01 or less means automatic. The size doubles from 0.125 (0.5 in feet) until
    // the cell total is within kAutoCellLimit and both counts are below kMaxCells. Past the upper
    // limit the total no longer matters, but the two counts still must fit, so doubling can go on
    // for a very long extent.
    if (a <= 0.01) {
        const bool feet = UnitsH == 9002 || UnitsH == 9003;
        a = feet ? 0.5 : 0.125;
        const double limit = feet ? 128.0 : 32.0;
        for (;;) {
            const std::uint64_t c = CountCells(minX, maxX, a), r = CountCells(minY, maxY, a);
            if (c * r <= kAutoCellLimit && c < kMaxCells && r < kMaxCells)
                break;
            a *= 2.0;
            if (a > limit && c < kMaxCells && r < kMaxCells)
                break;
        }
    }
    // Whole cells, snapped outward; a direction that would need more cells than a matrix file
    // holds gets a coarser cell instead of counts that no longer match the extent.
    const double x0 = minX, y0 = minY, x1 = maxX, y1 = maxY;
    // Each round snaps the unrounded limits again, so the extent does not grow from rounding
    // twice. The upper side takes floor plus one, which gives at least one cell even when all
    // points coincide. With a = 0.5, x from 10.2 to 12.0 becomes 10.0 to 12.5, five columns.
    for (;;) {
        minX = std::floor(x0 / a) * a;
        minY = std::floor(y0 / a) * a;
        maxX = (std::floor(x1 / a) + 1.0) * a;
        maxY = (std::floor(y1 / a) + 1.0) * a;
        const std::uint64_t c = CountCells(minX, maxX, a), r = CountCells(minY, maxY, a);
        if (c <= kMaxCells && r <= kMaxCells) {
            columns = static_cast<std::uint32_t>(c);
            rows = static_cast<std::uint32_t>(r);
            break;
        }
        LogMosaic(LOG_WARNING, FormatText("[SideScanMosaic] A cell size of %.3lf needs more than 65535 cells in one direction; "
                                          "the cell size is doubled.", a));
        a *= 2.0;
    }
    cellSize = a;
    LogMosaic(LOG_INFO, FormatText("[SideScanMosaic] Detected boundaries: [ %.3lf, %.3lf, %.3lf, %.3lf ].", minX, minY, maxX, maxY));
    return true;
}

// Finds the sample value that PaintPing maps to the top of its 30-unit scale. Starting at 256
// keeps the divisor there above zero and stops a very faint file from being stretched to full
// brightness.
void CSideScanMosaic::FindLargestSample(const CSideScanFile& file)
{
    largestSample = 256;
    for (std::uint32_t i = 0; i < file.GetPingCount(); ++i) {
        const CSideScanPing& p = *file.GetPing(i);
        const std::uint32_t n = p.UsableSamples();
        if (n == 0)
            continue;
        // Only samples beyond the altitude (and half a metre): the water column's first return is
        // no part of the image.
        const double step = static_cast<double>(p.Range()) / p.SampleCount();
        for (std::uint32_t k = 0; k < n; ++k)
            if (k * step >= p.Altitude() + 0.5)
                largestSample = std::max(largestSample, p.Sample(k));
    }
}

// Adds one ping to the band's weighted sums. Each sample becomes a small quad on the sea floor,
// its brightness is corrected for range, and the matrix points inside the quad receive it. A ping
// without position, samples, positive altitude or positive range is passed over; altitude and
// range both go through a logarithm below.
void CSideScanMosaic::PaintPing(const CSideScanPing& p, Band& band) const
{
    const std::uint32_t count = p.SampleCount();
    const std::uint32_t usable = p.UsableSamples();
    const double range = p.Range();
    const double altitude = p.Altitude();
    if (!p.HasPosition() || count == 0 || usable == 0 || !(altitude > 0.0) || !(range > 0.0))
        return;
    // Scales samples so that the largest one comes to 30, the same unit in which the gain terms
    // are added.
    const double K = 30.0 / largestSample;
    const float side = p.Channel() == ECHO_CHANNEL_PORT ? 270.0f : 90.0f;
    // Half the beam width, in degrees, after limiting the full width to 0 to 2. It is turned to
    // either side of the beam's centre line to give the left and right edges of the footprints. A
    // width of 0 makes the edges coincide, and InsideQuad then accepts no point.
    const float beta = static_cast<float>(std::clamp(m_settings.beamWidthLoH, 0.0, 2.0) / 2.0);
    const float thetaC = (p.Heading() + side) * kSideScanDegToRad;
    const float thetaL = (p.Heading() + side - beta) * kSideScanDegToRad;
    const float thetaR = (p.Heading() + side + beta) * kSideScanDegToRad;
    const double sc = static_cast<float>(std::sin(thetaC)), cc = static_cast<float>(std::cos(thetaC));
    const double sl = static_cast<float>(std::sin(thetaL)), cl = static_cast<float>(std::cos(thetaL));
    const double sr = static_cast<float>(std::sin(thetaR)), cr = static_cast<float>(std::cos(thetaR));
    // All distances in metres; only the ground positions are turned into map units.
    const double stepM = range / count;
    const double step = MetresToUnits(UnitsH, stepM);
    const double draft = m_settings.transducerDraft;
    double ox = p.X(), oy = p.Y();
    ApplyHeadingOffset(ox, oy, MetresToUnits(UnitsH, m_settings.transducerOffsetX),
                       MetresToUnits(UnitsH, m_settings.transducerOffsetY), p.Heading());
    // Rows the ping can reach; a ping that cannot reach the band is passed over.
    {
        // The beam is a narrow wedge, so its near and far corners bound the rows it can touch. The
        // extra step and the extra cell on either side are slack, so that a ping at the border of
        // the band is not dropped by rounding.
        const double far = MetresToUnits(UnitsH, range) + step;
        const double ys[] = {oy - step, oy + step, oy + far * cl, oy + far * cr};
        const double lo = *std::min_element(std::begin(ys), std::end(ys));
        const double hi = *std::max_element(std::begin(ys), std::end(ys));
        if (hi < minY + band.p0 * cellSize - cellSize || lo > minY + band.p1 * cellSize + cellSize)
            return;
    }
    // lmax is the corrected level of the largest sample at full range, lmin that of a sample of 1
    // at the altitude; between them they map levels to 0 to 1. With GainTVG 20, GainATT 0, largest
    // sample 256, range 100 and altitude 10, they are 70 and about 20.1. A sample of 128 at 50 m
    // has level 15 + 34 = 49 and gets about 0.58.
    const double lmax = GainTVG * static_cast<float>(std::log10(range)) + largestSample * K + 2.0 * GainATT * range;
    const double lmin = GainTVG * std::log10(altitude) + 2.0 * GainATT * altitude + K;
    // The difference is the divisor of every brightness value, so zero, infinity and NaN end the
    // ping here.
    if (!(lmax - lmin != 0.0) || !std::isfinite(lmax - lmin))
        return;
    // A SampleLimit of 0 or less means no limit, and a larger one than the usable samples has no
    // effect.
    const std::uint32_t n = (SampleLimit > 0 && static_cast<std::uint32_t>(SampleLimit) < usable) ? SampleLimit : usable;
    // Keeps the weight finite when a matrix point coincides with the sample's centre. With a cell
    // of 1 that point weighs 10000, while one half a cell away weighs about 4.
    const double eps = 1e-4 * cellSize * cellSize;
    // Points are numbered 0 to columns and 0 to rows inclusive, one more than there are cells; the
    // point on the far border is folded into the last column or row when it is stored. Only a band
    // that reaches the matrix's last row may take that extra row. Other bands stop at p1 - 1, or
    // the index would run past their arrays.
    const std::int64_t ixMax = columns, iyMax = rows;
    const std::int64_t rowLo = band.p0;
    const std::int64_t rowHi = band.p1 == rows ? iyMax : static_cast<std::int64_t>(band.p1) - 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double sM = i * stepM;
        if (sM < altitude)
            continue;
        // Slant range to ground distance by Pythagoras, with draft plus altitude as the vertical
        // side: 50 m of slant range over 28 + 2 m gives 40 m on the ground. Samples between the
        // altitude and that depth have no ground distance and are skipped.
        const double g2 = sM * sM - (draft + altitude) * (draft + altitude);
        if (g2 < 0.0)
            continue;
        const double g = MetresToUnits(UnitsH, std::sqrt(g2));
        const double nearD = g - step / 2.0, farD = g + step / 2.0;
        // Corners run near left, far left, far right, near right, so that neighbours share an edge
        // as InsideQuad expects.
        const double qx[4] = {ox + nearD * sl, ox + farD * sl, ox + farD * sr, ox + nearD * sr};
        const double qy[4] = {oy + nearD * cl, oy + farD * cl, oy + farD * cr, oy + nearD * cr};
        const double bx0 = std::min({qx[0], qx[1], qx[2], qx[3]}), bx1 = std::max({qx[0], qx[1], qx[2], qx[3]});
        const double by0 = std::min({qy[0], qy[1], qy[2], qy[3]}), by1 = std::max({qy[0], qy[1], qy[2], qy[3]});
        // Only lattice points within the footprint's box can lie inside it; a footprint smaller
        // than a cell often holds none and costs no more.
        const std::int64_t ix0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((bx0 - minX) / cellSize)));
        const std::int64_t ix1 = std::min<std::int64_t>(ixMax, static_cast<std::int64_t>(std::floor((bx1 - minX) / cellSize)));
        if (ix0 > ix1)
            continue;
        const std::int64_t iy0 = std::max<std::int64_t>(rowLo, static_cast<std::int64_t>(std::ceil((by0 - minY) / cellSize)));
        const std::int64_t iy1 = std::min<std::int64_t>(rowHi, static_cast<std::int64_t>(std::floor((by1 - minY) / cellSize)));
        if (iy0 > iy1)
            continue;
        // Clipping is decided at the sample's centre, before any cell is touched, so a footprint
        // is painted as a whole or not at all.
        const double cx = ox + g * sc, cy = oy + g * cc;
        if (!Inside(cx, cy))
            continue;
        const double level = p.Sample(i) * K + GainTVG * std::log10(sM);
        const double v = std::clamp((2.0 * GainATT * sM + level - lmin) / (lmax - lmin), 0.0, 1.0);
        for (std::int64_t iy = iy0; iy <= iy1; ++iy) {
            const double y = minY + iy * cellSize;
            const std::int64_t row = std::min<std::int64_t>(iy, iyMax - 1) - band.p0;
            for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
                const double x = minX + ix * cellSize;
                if (!InsideQuad(qx, qy, x, y))
                    continue;
                const std::size_t at = static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(std::min<std::int64_t>(ix, ixMax - 1));
                // Inverse squared distance: the cells nearest the sample's centre count most.
                const double w = 1.0 / ((cx - x) * (cx - x) + (cy - y) * (cy - y) + eps);
                band.sums[at] += w * v;
                band.weights[at] += w;
            }
        }
    }
}

// Goes through all pings for each band, so more bands mean more passes over the file. After a
// cancel the band is only partly painted and must not be written.
void CSideScanMosaic::PaintBand(const CSideScanFile& file, Band& band) const
{
    for (std::uint32_t i = 0; i < file.GetPingCount() && !Cancelled(); ++i)
        PaintPing(*file.GetPing(i), band);
}

// Smooths one cell from its neighbourhood: 4 is the mean, 5 a bell-shaped weighted mean, 6 the
// median; other types return the cell as it is. An empty cell stays empty, and empty neighbours
// are left out so gaps do not darken the result. Row and rowCount refer to the array passed in,
// not to the matrix.
double CSideScanMosaic::FilterCell(const std::vector<double>& input, std::uint32_t cols, std::uint32_t rowCount,
                                   std::uint32_t column, std::uint32_t row, int filterType, int kernel)
{
    const double own = input[static_cast<std::size_t>(row) * cols + column];
    if (own == 0.0 || (filterType != 4 && filterType != 5 && filterType != 6))
        return own;
    // Half width of the window: 2 for a kernel of 5, otherwise 1. The window thus holds at most 25
    // cells, the size of the two arrays below.
    const int h = (kernel == 5 ? 5 : 3) / 2;
    const std::int64_t r0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(row) - h);
    const std::int64_t r1 = std::min<std::int64_t>(rowCount - 1, static_cast<std::int64_t>(row) + h);
    const std::int64_t c0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(column) - h);
    const std::int64_t c1 = std::min<std::int64_t>(cols - 1, static_cast<std::int64_t>(column) + h);
    double values[25];
    double distances[25];
    int count = 0;
    values[count] = own;
    distances[count++] = 0.0;
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c) {
            if (r == row && c == column)
                continue;
            const double v = input[static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c)];
            if (v == 0.0)
                continue;
            // Distances are measured in half widths, so both kernels share one curve: in type 5 a
            // neighbour straight out at the window's edge weighs exp(-1), about 0.37, and a corner
            // exp(-2), about 0.14.
            const double dr = static_cast<double>(r - row) / h, dc = static_cast<double>(c - column) / h;
            values[count] = v;
            distances[count++] = std::sqrt(dr * dr + dc * dc);
        }
    switch (filterType) {
    case 4: {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += values[i];
        return sum / count;
    }
    case 5: {
        double sum = 0.0, weights = 0.0;
        for (int i = 0; i < count; ++i) {
            const double w = std::exp(-distances[i] * distances[i]);
            sum += w * values[i];
            weights += w;
        }
        return sum / weights;
    }
    default:
        std::sort(values, values + count);
        // With an even count this is the upper of the two middle values: 0.2, 0.4, 0.6, 0.8 gives
        // 0.6.
        return values[count / 2];
    }
}

// Makes the matrix from start to end. Each band is painted with enough extra rows for filling and
// filtering to see the same neighbours as in an undivided matrix, so the band size changes memory
// and time but not the values.
bool CSideScanMosaic::Run(const CSideScanFile& file)
{
    bandsUsed = 0;
    if (!ComputeBounds(file)) {
        LogMosaic(LOG_ERROR, QStringLiteral("[SideScanMosaic] No ping of the file has a position; no matrix is made, file = [%1].")
                                 .arg(file.sourcePath));
        return false;
    }
    FindLargestSample(file);
    matrixPath = EnsureFileExtension(AppendBackslash(outputFolder) + file.baseName, QStringLiteral("mtx"));

    // Rows per band: the whole matrix when its working arrays fit the budget.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(columns) * kBytesPerCell;
    std::uint32_t bandRows = rows;
    // The halo on both sides counts against the budget. If 1000 rows fit, a band writes 986 and
    // paints up to 14 more. With a very small budget a band still writes one row, even though its
    // arrays then exceed the budget.
    if (rowBytes * (rows + 2 * kPaintHalo) > m_budget) {
        const std::uint64_t fit = m_budget / rowBytes;
        bandRows = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, fit > 2 * kPaintHalo + 1 ? fit - 2 * kPaintHalo : 1));
    }

    CFileMatrix out;
    if (out.BeginStream(matrixPath, columns, rows, minX, minY, maxX, maxY) != 0) {
        LogMosaic(LOG_ERROR, QStringLiteral("[Matrix] The matrix file could not be created, file = [%1].").arg(matrixPath));
        return false;
    }
    const bool clipping = m_clipping != nullptr;
    const int kernel = FilterKernel == 5 ? 5 : 3;
    int lastPercent = 0;
    Band band;
    std::vector<double> filled;
    std::vector<float> row;
    for (std::uint32_t r0 = 0; r0 < rows; r0 += bandRows) {
        const std::uint32_t r1 = std::min(rows, r0 + bandRows);
        ++bandsUsed;
        // For rows 100 to 199 the band paints 93 to 206 and fills 98 to 201. Filling row 98 reads
        // back to row 93, and filtering row 100 reads back to row 98, so changing either halo or
        // window size means checking the others.
        band.p0 = r0 > kPaintHalo ? r0 - kPaintHalo : 0;
        band.p1 = std::min(rows, r1 + kPaintHalo);
        const std::size_t painted = static_cast<std::size_t>(band.p1 - band.p0) * columns;
        band.sums.assign(painted, 0.0);
        band.weights.assign(painted, 0.0);
        PaintBand(file, band);
        if (Cancelled())
            break;
        // Painted values, in place of the sums.
        std::vector<double>& values = band.sums;
        for (std::size_t i = 0; i < painted; ++i)
            values[i] = values[i] > 0.0 && band.weights[i] > 0.0 ? values[i] / band.weights[i] : 0.0;
        // Gap filling of the band and two rows about it, from the painted values only.
        const std::uint32_t f0 = r0 > kFillHalo ? r0 - kFillHalo : 0;
        const std::uint32_t f1 = std::min(rows, r1 + kFillHalo);
        filled.assign(static_cast<std::size_t>(f1 - f0) * columns, 0.0);
        for (std::uint32_t r = f0; r < f1; ++r) {
            const double py = minY + r * cellSize;
            for (std::uint32_t c = 0; c < columns; ++c) {
                const double own = values[static_cast<std::size_t>(r - band.p0) * columns + c];
                double& cell = filled[static_cast<std::size_t>(r - f0) * columns + c];
                // Painted cells pass through unchanged. Filled values go to a separate array and
                // are never read as a source, so the outcome does not depend on the order of the
                // cells.
                if (own != 0.0) {
                    cell = own;
                    continue;
                }
                const double px = minX + c * cellSize;
                // Gaps outside the clipping polygon stay empty, otherwise filling would grow the
                // image across its border.
                if (clipping && !Inside(px, py))
                    continue;
                const std::uint32_t j0 = r >= 5 ? r - 5 : 0, j1 = std::min(rows - 1, r + 5);
                const std::uint32_t k0 = c >= 5 ? c - 5 : 0, k1 = std::min(columns - 1, c + 5);
                double sum = 0.0, weights = 0.0;
                for (std::uint32_t j = j0; j < j1; ++j) {
                    const double* source = &values[static_cast<std::size_t>(j - band.p0) * columns];
                    const double dy = (minY + j * cellSize) - py;
                    for (std::uint32_t k = k0; k < k1; ++k) {
                        if (source[k] == 0.0)
                            continue;
                        const double dx = (minX + k * cellSize) - px;
                        // Needs no added term against division by zero: the cell being filled is
                        // itself empty and was skipped above, so dx and dy are never both 0.
                        const double w = 1.0 / (dx * dx + dy * dy);
                        sum += w * source[k];
                        weights += w;
                    }
                }
                if (sum > 0.0)
                    cell = sum / weights;
            }
        }
        // Filter and write the band's rows.
        row.resize(columns);
        for (std::uint32_t r = r0; r < r1; ++r) {
            for (std::uint32_t c = 0; c < columns; ++c) {
                double v = filled[static_cast<std::size_t>(r - f0) * columns + c];
                // Filtering reads the filled array and writes to the row buffer, so no cell sees
                // an already filtered neighbour. Row indices are shifted by f0 because that array
                // starts there.
                if (FilterType != 0 && v != 0.0)
                    v = FilterCell(filled, columns, f1 - f0, c, r - f0, FilterType, kernel);
                row[c] = v != 0.0 ? static_cast<float>(v) : static_cast<float>(kVoid);
            }
            if (out.StreamValues(row.data(), row.size()) != 0)
                break;
            const int percent = static_cast<int>(static_cast<double>(r) / rows * 100.0);
            // Reports in steps of at least five percent; lastPercent lives outside the band loop
            // so progress carries on from band to band.
            if (percent - lastPercent >= 5) {
                lastPercent = percent;
                if (onProgress)
                    onProgress(percent);
            }
        }
    }
    band = Band();
    // Asked again after the loop because both a band cut short and a cancel that came during the
    // last rows must drop the stream instead of finishing it.
    if (Cancelled()) {
        out.AbortStream();
        LogMosaic(LOG_WARNING, QStringLiteral("[SideScanMosaic] Mosaicking was cancelled, file = [%1].").arg(file.sourcePath));
        return false;
    }
    if (out.EndStream() != 0)
        return false;
    LogMosaic(LOG_SUCCESS, QStringLiteral("[Matrix] Matrix successfully created and saved."));
    return true;
}

// Merges grids by averaging their values at each matrix point, weighted by how central the point
// lies in each layer, so that overlaps blend without a hard seam. A null layer or one whose grid
// is not a CGrid refuses the whole merge before an output file is begun. The frames borrow the
// grids, which must stay alive throughout.
bool CSideScanMosaic::Combine(const std::vector<const CLayer*>& layers, const QString& path)
{
    struct Frame {
        const CGrid* grid;
        double cx, cy, halfHeight, halfWidth;
    };
    ResetExtent();
    if (layers.empty())
        return false;
    std::vector<Frame> frames;
    for (const CLayer* layer : layers) {
        const CGrid* grid = layer ? dynamic_cast<const CGrid*>(layer->grid) : nullptr;
        if (!grid)
            return false;
        // The extent's frame: its centre and half sizes (whole numbers) along north and east.
        Frame f{grid, (layer->minX + layer->maxX) / 2.0, (layer->minY + layer->maxY) / 2.0,
                std::trunc((layer->maxY - layer->minY) / 2.0 + 0.5), std::trunc((layer->maxX - layer->minX) / 2.0 + 0.5)};
        frames.push_back(f);
        minX = std::min(minX, layer->minX);
        minY = std::min(minY, layer->minY);
        maxX = std::max(maxX, layer->maxX);
        maxY = std::max(maxY, layer->maxY);
    }
    // Without a cell size of its own the merge takes the first layer's: a size of 0 would give no
    // matrix at all.
    const double a = cellSize > 0.0 ? cellSize : frames.front().grid->GetCellSize();
    if (!(a > 0.0))
        return false;
    // Unlike ComputeBounds, a merge with too many cells is refused rather than given a coarser
    // cell.
    const std::uint64_t c = CountCells(minX, maxX, a), r = CountCells(minY, maxY, a);
    if (c == 0 || r == 0 || c > kMaxCells || r > kMaxCells)
        return false;
    cellSize = a;
    columns = static_cast<std::uint32_t>(c);
    rows = static_cast<std::uint32_t>(r);
    CFileMatrix out;
    if (out.BeginStream(path, columns, rows, minX, minY, maxX, maxY) != 0)
        return false;
    std::vector<float> line(columns);
    for (std::uint32_t j = 0; j < rows; ++j) {
        const double y = minY + j * a;
        for (std::uint32_t k = 0; k < columns; ++k) {
            const double x = minX + k * a;
            double weights = 0.0, sum = 0.0;
            for (const Frame& f : frames) {
                const double v = f.grid->GetValue(x, y, 0);
                // Half sizes are rounded to whole numbers, so a layer less than one unit wide or
                // high has a half size of 0 and is left out, which also keeps the divisions below
                // defined.
                if (v == CGrid::kVoid || f.halfHeight <= 0.0 || f.halfWidth <= 0.0)
                    continue;
                const double u = std::fabs(y - f.cy) / f.halfHeight, w = std::fabs(x - f.cx) / f.halfWidth;
                // The weight is 1 at a layer's centre and falls to 0 at its border. For layers
                // spanning x 0 to 100 and 80 to 180, at x = 85 and mid-height, t is 0.3 and 0.1,
                // squared 0.09 and 0.01. Values of 0.5 and 0.9 then blend to 0.54.
                const double t = std::max(0.0, 1.0 - std::max(u, w));
                weights += t * t;
                sum += t * t * v;
            }
            line[k] = sum != 0.0 && weights > 0.0 ? static_cast<float>(sum / weights) : static_cast<float>(kVoid);
        }
        if (out.StreamValues(line.data(), line.size()) != 0)
            break;
    }
    return out.EndStream() == 0;
}
