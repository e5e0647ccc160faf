#include "project/BoundaryFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "canvas/ShapeVertex.h"
#include "foundation/HelperText.h"
#include "foundation/NumberScan.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/TextFile.h"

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

// One number at p: a plain decimal read at once where the bytes up to 'readable' allow, any other
// form as strtod reads it.
bool B84Number(const char*& p, const char* end, const char* readable, double& value)
{
    return bvscan::ParsePlainDecimalAhead(p, end, readable, value) || B84TakeNumber(p, end, value);
}

// The pairs of text[begin, end); the bytes up to 'readable' may be read.
std::vector<std::pair<double, double>> ParsePairs(const char* p, const char* end, const char* readable)
{
    std::vector<std::pair<double, double>> pairs;
    // Room for the lines as this system writes them ("%.8lf %.8lf" and CR LF: 22 bytes or more).
    pairs.reserve(static_cast<std::size_t>(end - p) / 22);
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        while (q < lineEnd && B84IsBlank(*q))
            ++q;
        double lat = 0.0, lon = 0.0;
        if (B84Number(q, lineEnd, readable, lat) && q < lineEnd && B84IsBlank(*q)) {
            while (q < lineEnd && B84IsBlank(*q))
                ++q;
            if (B84Number(q, lineEnd, readable, lon) && std::isfinite(lat) && std::isfinite(lon))
                pairs.emplace_back(lat, lon);
        }
        p = lineEnd + 1;
    }
    return pairs;
}

} // namespace

std::vector<std::pair<double, double>> ParseWgs84BoundaryText(const QByteArray& text)
{
    const char* p = text.constData();
    return ParsePairs(p, p + text.size(), p + text.size());
}

int ReadWgs84BoundaryFile(const QString& path, std::vector<std::pair<double, double>>& pairs)
{
    QByteArray data;
    if (!ReadTextFile(path, data))
        return -1;
    pairs = ParsePairs(data.constData(), TextEnd(data), data.constData() + data.size());
    return 0;
}

int WriteWgs84BoundaryFile(const QString& path, const CArea& area, CCfg* cfg)
{
    if (!cfg)
        return -2;
    CAtomicTextFile file(path);
    {
        // Each line ("%.8lf %.8lf" and CR LF) is made in place.
        CAtomicTextLines lines(file);
        for (int i = 0; i < area.GetVertexCount(); ++i) {
            const CShapeVertex* v = area.GetVertex(i);
            double lat = 0.0, lon = 0.0;
            if (!v || cfg->MapToWGS84(v->y, v->x, lat, lon) != 0 || !std::isfinite(lat) || !std::isfinite(lon))
                return -2;   // the file is left as it was
            char* at = FormatFixedC(lines.Room(2 * kFixedTextMax + 3), lat, 8);
            *at++ = ' ';
            at = FormatFixedC(at, lon, 8);
            std::memcpy(at, "\r\n", 2);
            lines.Advance(at + 2);
        }
    }
    return file.Commit() ? 0 : -1;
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
