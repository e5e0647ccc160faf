#include "project/BoundaryFile.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "canvas/ShapeVertex.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"

namespace {

bool B84IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// One number at p (C locale, no leading blanks taken); false when none.
bool B84TakeNumber(const char*& p, const char* end, double& value)
{
    char buffer[64];
    size_t n = 0;
    while (p + n < end && n < sizeof(buffer) - 1 && !B84IsBlank(p[n]) && p[n] != '\n')
        buffer[n] = p[n], ++n;
    if (n == 0)
        return false;
    buffer[n] = '\0';
    char* stop = nullptr;
    value = std::strtod(buffer, &stop);
    if (stop == buffer)
        return false;
    p += stop - buffer;
    return true;
}

} // namespace

std::vector<std::pair<double, double>> ParseWgs84BoundaryText(const QByteArray& text)
{
    std::vector<std::pair<double, double>> pairs;
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        while (q < lineEnd && B84IsBlank(*q))
            ++q;
        double lat = 0.0, lon = 0.0;
        if (B84TakeNumber(q, lineEnd, lat) && q < lineEnd && B84IsBlank(*q)) {
            while (q < lineEnd && B84IsBlank(*q))
                ++q;
            if (B84TakeNumber(q, lineEnd, lon) && std::isfinite(lat) && std::isfinite(lon))
                pairs.emplace_back(lat, lon);
        }
        p = lineEnd + 1;
    }
    return pairs;
}

int ReadWgs84BoundaryFile(const QString& path, std::vector<std::pair<double, double>>& pairs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return -1;
    pairs = ParseWgs84BoundaryText(text);
    return 0;
}

int WriteWgs84BoundaryFile(const QString& path, const CArea& area, CCfg* cfg)
{
    if (!cfg)
        return -2;
    QByteArray body;
    for (int i = 0; i < area.GetVertexCount(); ++i) {
        const CShapeVertex* v = area.GetVertex(i);
        double lat = 0.0, lon = 0.0;
        if (!v || cfg->MapToWGS84(v->y, v->x, lat, lon) != 0 || !std::isfinite(lat) || !std::isfinite(lon))
            return -2;
        body += QString::asprintf("%.8lf %.8lf\r\n", lat, lon).toLatin1();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        return -1;
    return 0;
}

int AppendWgs84Vertices(CArea& area, const std::vector<std::pair<double, double>>& pairs, CCfg* cfg)
{
    int failed = 0;
    for (const auto& [lat, lon] : pairs) {
        double northing = 0.0, easting = 0.0;
        if (!cfg || cfg->WGS84ToMap(lat, lon, northing, easting) != 0) {
            ++failed;
            continue;
        }
        area.AppendVertex(new CShapeVertex(easting, northing, 0.0));
    }
    return failed;
}
