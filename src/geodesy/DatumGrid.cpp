#include "geodesy/DatumGrid.h"
#include "geodesy/DatumGridNTv2.h"
#include "geodesy/DatumGridNadcon.h"
#include "geodesy/DatumSubGrid.h"
#include <cmath>

CDatumGrid::CDatumGrid() = default;
CDatumGrid::~CDatumGrid() = default;

int CDatumGrid::Load(const QString& path)
{
    if (path.contains(QLatin1String(".gsb")) || path.contains(QLatin1String(".GSB"))) {
        if (CDatumGridNTv2::Read(path, *this) != 0)
            return -1;
        m_kind = KindNTv2;
        return 0;
    }
    if (path.contains(QLatin1String(".las")) || path.contains(QLatin1String(".LAS")) ||
        path.contains(QLatin1String(".los")) || path.contains(QLatin1String(".LOS"))) {
        if (CDatumGridNadcon::Read(path, *this) != 0)
            return -1;
        m_kind = KindNadcon;
        return 0;
    }
    return -1;
}

double CDatumGrid::SetShiftUnits(std::int32_t unit)
{
    m_unit = unit;
    switch (unit) {
    case UnitMetres:
    case UnitDegrees: m_divisor = 1.0; break;
    case UnitMinutes: m_divisor = 60.0; break;
    case UnitSeconds: m_divisor = 3600.0; break;
    default: break;
    }
    return m_divisor;
}

namespace {

// The longitude moved by whole turns to lie at or after the sub-grid's western edge, so a grid
// across the antimeridian holds a point given on either side of it.
double Wrapped(const CDatumSubGrid& sub, double longitude)
{
    if (!std::isfinite(longitude))
        return longitude;
    if (longitude >= sub.minLongitude && longitude <= sub.maxLongitude)
        return longitude;
    const double turns = std::floor((longitude - sub.minLongitude + 1e-9) / 360.0);
    const double moved = longitude - turns * 360.0;
    return std::isfinite(moved) ? moved : longitude;
}

// Extents read from files carry rounding: a point on an edge may lie a hair outside it. Such a
// point is held (interpolation clamps to the edge nodes).
bool Holds(const CDatumSubGrid& sub, double latitude, double longitude)
{
    const double e = (sub.latitudeStep + sub.longitudeStep) * 1e-5;
    return sub.minLatitude - e <= latitude && latitude <= sub.maxLatitude + e && sub.minLongitude - e <= longitude &&
           longitude <= sub.maxLongitude + e;
}

constexpr double kDegree = 0.017453292519943295;
constexpr int kMaxInverseSteps = 10;

} // namespace

int CDatumGrid::FindSubGrid(double longitude, double latitude, double& wrapped) const
{
    // The first top-level sub-grid holding the point, then down through its children to the
    // innermost one that holds it.
    const bool wrap = m_unit != UnitMetres;
    int found = -1;
    for (size_t i = 0; i < m_subGrids.size() && found < 0; ++i) {
        const CDatumSubGrid& sub = *m_subGrids[i];
        if (sub.parent >= 0)
            continue;
        const double lon = wrap ? Wrapped(sub, longitude) : longitude;
        if (Holds(sub, latitude, lon)) {
            found = static_cast<int>(i);
            wrapped = lon;
        }
    }
    for (bool deeper = found >= 0; deeper;) {
        deeper = false;
        for (size_t i = static_cast<size_t>(found) + 1; i < m_subGrids.size(); ++i) {
            const CDatumSubGrid& sub = *m_subGrids[i];
            if (sub.parent != found)
                continue;
            const double lon = wrap ? Wrapped(sub, longitude) : longitude;
            if (Holds(sub, latitude, lon)) {
                found = static_cast<int>(i);
                wrapped = lon;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

bool CDatumGrid::FindShift(double longitude, double latitude, double& longitudeShift,
                           double& latitudeShift) const
{
    const double lon = m_kind == KindNTv2 ? -longitude : longitude;
    double wrapped = lon;
    const int i = FindSubGrid(lon, latitude, wrapped);
    if (i < 0)
        return false;
    const CDatumSubGrid& sub = *m_subGrids[static_cast<size_t>(i)];
    latitudeShift = sub.InterpolateLatitude(latitude, wrapped);
    longitudeShift = sub.InterpolateLongitude(latitude, wrapped);
    return true;
}

bool CDatumGrid::ShiftAt(double x, double y, double& dx, double& dy, int* subGrid) const
{
    double lon, lat;
    if (m_unit == UnitMetres) {
        lon = -x;
        lat = y;
    } else {
        lon = x / kDegree;
        lat = y / kDegree;
    }
    if (m_kind == KindNTv2)
        lon = -lon;
    double wrapped = lon;
    int i = -1;
    // A sub-grid given by the caller keeps serving while it holds the point.
    if (subGrid && *subGrid >= 0) {
        const CDatumSubGrid& sub = *m_subGrids[static_cast<size_t>(*subGrid)];
        wrapped = m_unit != UnitMetres ? Wrapped(sub, lon) : lon;
        if (Holds(sub, lat, wrapped))
            i = *subGrid;
    }
    if (i < 0)
        i = FindSubGrid(lon, lat, wrapped);
    if (i < 0)
        return false;
    if (subGrid)
        *subGrid = i;
    const CDatumSubGrid& sub = *m_subGrids[static_cast<size_t>(i)];
    const double dLat = sub.InterpolateLatitude(lat, wrapped);
    const double dLon = sub.InterpolateLongitude(lat, wrapped);
    const double k = m_unit == UnitMetres ? 1.0 / m_divisor : kDegree / m_divisor;
    // Longitude shifts are positive west.
    dx = -dLon * k;
    dy = dLat * k;
    return true;
}

bool CDatumGrid::ShiftForward(double& x, double& y) const
{
    double dx = 0.0, dy = 0.0;
    if (m_subGrids.empty() || !ShiftAt(x, y, dx, dy))
        return false;
    x += dx;
    y += dy;
    return true;
}

bool CDatumGrid::ShiftInverse(double& x, double& y) const
{
    // The point whose forward shift lands on (x, y): the shift taken at (x, y) is only a first
    // guess, since the shift changes between the two positions.
    // The iteration stays on the sub-grid of the given point while it holds the guesses, so a
    // point near a nested child's edge keeps to one side of it.
    double dx = 0.0, dy = 0.0;
    int sub = -1;
    if (m_subGrids.empty() || !ShiftAt(x, y, dx, dy, &sub))
        return false;
    double gx = x - dx, gy = y - dy;
    const double tolerance = m_unit == UnitMetres ? 1e-6 : 1e-12;
    for (int step = 0; step < kMaxInverseSteps; ++step) {
        if (!ShiftAt(gx, gy, dx, dy, &sub))
            break;   // the guess left the grid: keep the last one
        const double ex = gx + dx - x, ey = gy + dy - y;
        gx -= ex;
        gy -= ey;
        if (std::fabs(ex) < tolerance && std::fabs(ey) < tolerance)
            break;
    }
    x = gx;
    y = gy;
    return true;
}

void CDatumGrid::AddSubGrid(CDatumSubGrid* subGrid)
{
    if (subGrid)
        m_subGrids.emplace_back(subGrid);
}
