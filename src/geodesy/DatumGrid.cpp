#include "geodesy/DatumGrid.h"
#include "geodesy/DatumGridNTv2.h"
#include "geodesy/DatumGridNadcon.h"
#include "geodesy/DatumSubGrid.h"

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

bool CDatumGrid::FindShift(double longitude, double latitude, double& longitudeShift,
                           double& latitudeShift) const
{
    const double lon = m_kind == KindNTv2 ? -longitude : longitude;
    for (const auto& sub : m_subGrids) {
        if (sub->Contains(latitude, lon)) {
            latitudeShift = sub->InterpolateLatitude(latitude, lon);
            longitudeShift = sub->InterpolateLongitude(latitude, lon);
            return true;
        }
    }
    return false;
}

bool CDatumGrid::ApplyShift(double& x, double& y, double sign) const
{
    if (m_subGrids.empty())
        return false;
    double lon, lat;
    if (m_unit == UnitMetres) {
        lon = -x;
        lat = y;
    } else {
        lon = x * 57.29577951308232;
        lat = y * 57.29577951308232;
    }
    double dLon = 0.0, dLat = 0.0;
    if (!FindShift(lon, lat, dLon, dLat))
        return false;
    const double k = m_unit == UnitMetres ? 1.0 / m_divisor : 0.017453292519943295 / m_divisor;
    // Longitude shifts are positive west.
    x -= sign * dLon * k;
    y += sign * dLat * k;
    return true;
}

bool CDatumGrid::ShiftForward(double& x, double& y) const
{
    return ApplyShift(x, y, 1.0);
}

bool CDatumGrid::ShiftInverse(double& x, double& y) const
{
    return ApplyShift(x, y, -1.0);
}

void CDatumGrid::AddSubGrid(CDatumSubGrid* subGrid)
{
    if (subGrid)
        m_subGrids.emplace_back(subGrid);
}
