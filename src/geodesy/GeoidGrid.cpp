#include "geodesy/GeoidGrid.h"
#include "geodesy/GeoidFileHeader.h"
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

bool IsNoData(float v)
{
    return v == 9999.0f || v == -9999.0f;
}

// A ".gtx" node without data: the format's mark -88.8888 exactly (a real separation may lie
// anywhere near it, as the EGM96 low south of India does), or a magnitude beyond 1000 m that some
// grids write instead. NaN is no separation either.
bool IsGtxNoData(float v)
{
    return v == -88.8888f || !(std::fabs(v) <= 1000.0f);
}

} // namespace

int CGeoidGrid::LoadGtx(QFile& file)
{
    // 40 bytes big-endian: south latitude, west longitude, latitude and longitude steps (doubles),
    // rows and columns (int32); then rows x columns float32 from the south, each row west to east.
    char header[40];
    if (file.read(header, 40) != 40)
        return -1;
    double h[4];
    for (int i = 0; i < 4; ++i)
        h[i] = qFromBigEndian<double>(header + 8 * i);
    const std::int32_t r = qFromBigEndian<std::int32_t>(header + 32);
    const std::int32_t c = qFromBigEndian<std::int32_t>(header + 36);
    if (!(h[2] > 0.0) || !(h[3] > 0.0) || !std::isfinite(h[0]) || !std::isfinite(h[1]) || r < 2 || c < 2 ||
        r > 1000000 || c > 1000000 || file.size() != 40 + qint64(r) * c * 4)
        return -1;
    const qint64 count = qint64(r) * c;
    const QByteArray data = file.read(count * 4);
    if (data.size() != count * 4)
        return -1;
    rows = r;
    cols = c;
    minLat = h[0];
    minLon = h[1] > 180.0 ? h[1] - 360.0 : h[1];
    stepLat = h[2];
    stepLon = h[3];
    maxLat = minLat + (rows - 1) * stepLat;
    maxLon = minLon + (cols - 1) * stepLon;
    values.resize(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        const float v = qFromBigEndian<float>(data.constData() + 4 * i);
        values[static_cast<std::size_t>(i)] = IsGtxNoData(v) ? -9999.0f : v;
    }
    return 0;
}

int CGeoidGrid::Load(const QString& path)
{
    if (path.isEmpty())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    if (path.endsWith(QStringLiteral(".gtx"), Qt::CaseInsensitive))
        return LoadGtx(file);
    const qint64 size = file.size();
    char bytes[GeoidGridHeader::kSize];
    if (file.read(bytes, 4) != 4 || std::memcmp(bytes, "GEOD", 4) != 0)
        return -1;
    if (file.read(bytes + 4, GeoidGridHeader::kSize - 4) != GeoidGridHeader::kSize - 4)
        return -1;
    const GeoidGridHeader h = GeoidGridHeader::Decode(bytes);
    minLon = h.minLon;
    minLat = h.minLat;
    maxLon = h.maxLon;
    maxLat = h.maxLat;
    stepLon = h.stepLon;
    stepLat = h.stepLat;
    const std::int64_t r = stepLat > 0.0 ? geoidfile::NodesAlong(maxLat - minLat, stepLat) : 0;
    const std::int64_t c = stepLon > 0.0 ? geoidfile::NodesAlong(maxLon - minLon, stepLon) : 0;
    if (r == 0 || c == 0) {
        rows = cols = 0;
        return -1;
    }
    rows = static_cast<std::int32_t>(r);
    cols = static_cast<std::int32_t>(c);
    const qint64 count = qint64(rows) * cols;
    if (size != count * 4 + GeoidGridHeader::kSize)
        return -1;
    const QByteArray data = file.read(count * 4);
    if (data.size() != count * 4)
        return -1;
    // The accepted file replaces what the grid held, so a grid loaded twice never mixes files.
    values.resize(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = qFromLittleEndian<float>(data.constData() + 4 * i);
    // A grid from -180 to 180 keeps its bounds: look-ups wrap the longitude into them, so the
    // values stay where the file put them.
    return 0;
}

void CGeoidGrid::Clear()
{
    rows = cols = 0;
    minLon = minLat = maxLon = maxLat = stepLon = stepLat = 0.0;
    values.clear();
}

int CGeoidGrid::Period() const
{
    if (!(stepLon > 0.0))
        return 0;
    const double turns = 360.0 / stepLon;
    const int p = static_cast<int>(std::lround(turns));
    if (std::fabs(turns - p) > 1e-6 || p > cols)
        return 0;
    return p;
}

int CGeoidGrid::Column(int i) const
{
    if (i >= 0 && i < cols)
        return i;
    const int p = Period();
    if (p == 0)
        return -1;
    i %= p;
    if (i < 0)
        i += p;
    return i < cols ? i : -1;
}

bool CGeoidGrid::Node(int i, int j, double& v) const
{
    const int c = Column(i);
    if (c < 0 || j < 0 || j >= rows)
        return false;
    const float f = values[static_cast<std::size_t>(j) * cols + c];
    if (IsNoData(f))
        return false;
    v = f;
    return true;
}

bool CGeoidGrid::Contains(double longitude, double latitude) const
{
    // Written so that NaN fails: it lies inside no bounds, not even those of a grid round the globe.
    if (!(latitude >= minLat && latitude <= maxLat) || !std::isfinite(longitude))
        return false;
    return Period() != 0 || (longitude >= minLon && longitude <= maxLon);
}

std::optional<double> CGeoidGrid::GetHeight(double longitude, double latitude) const
{
    double n = 0.0;
    if (!GetHeight(longitude, latitude, n))
        return std::nullopt;
    return n;
}

bool CGeoidGrid::GetHeight(double longitude, double latitude, double& separation) const
{
    if (values.empty() || static_cast<qint64>(values.size()) < qint64(rows) * cols || !Contains(longitude, latitude))
        return false;
    if (Period() != 0) {
        // Into [minLon, minLon + 360).
        longitude = minLon + std::fmod(std::fmod(longitude - minLon, 360.0) + 360.0, 360.0);
    }
    // The cell position as it is: a position nine tenths of the way to the next node is
    // interpolated there, not moved onto that node. Only a hair's breadth below a node (rounding
    // of the division) counts as lying on it.
    auto cell = [](double v) {
        const double up = std::ceil(v);
        return up - v < 1e-9 ? up : v;
    };
    const double x = cell((longitude - minLon) / stepLon);
    const double y = cell((latitude - minLat) / stepLat);
    const int i = static_cast<int>(x);
    const int j = static_cast<int>(y);
    const double fx = x - i;
    const double fy = y - j;

    if (method == 1) {
        const int i2 = (i + 1 < cols || Period() != 0) ? i + 1 : i;
        const int j2 = j + 1 < rows ? j + 1 : j;
        double A, B, C, D;
        if (!Node(i, j, A) || !Node(i2, j, B) || !Node(i, j2, C) || !Node(i2, j2, D))
            return false;
        separation = A + (B - A) * fx + (C - A) * fy + (D - B - C + A) * fx * fy;
        return true;
    }
    if (method == 3) {
        if (j - 1 < 0 || j + 2 >= rows)
            return false;
        auto weights = [](double t, double w[4]) {
            const double t2 = t * t, t3 = t2 * t;
            w[0] = -0.5 * t3 + t2 - 0.5 * t;
            w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
            w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
            w[3] = 0.5 * t3 - 0.5 * t2;
        };
        double wx[4], wy[4];
        weights(fx, wx);
        weights(fy, wy);
        double sum = 0.0;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                double v;
                if (!Node(i - 1 + c, j - 1 + r, v))
                    return false;
                sum += v * wy[r] * wx[c];
            }
        }
        separation = sum;
        return true;
    }
    return false;
}
