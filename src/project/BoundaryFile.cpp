#include "project/BoundaryFile.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "canvas/ShapeVertex.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/RunAtOnce.h"
#include "foundation/TextBuffer.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/TextFile.h"

namespace {

bool B84IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The field at p (up to the next blank or the line's end); p is moved past it.
std::string_view B84Field(const char*& p, const char* end)
{
    const char* from = p;
    while (p < end && !B84IsBlank(*p))
        ++p;
    return {from, static_cast<std::size_t>(p - from)};
}

// The pair of one line [p, end): its first two fields, each a whole number, latitude within 90 and
// longitude within 180 degrees; what follows them after a blank is passed over. False for any other
// line.
bool B84Pair(const char* p, const char* end, double& lat, double& lon)
{
    const std::string_view latField = B84Field(p, end);
    while (p < end && B84IsBlank(*p))
        ++p;
    const std::string_view lonField = B84Field(p, end);
    return ReadFieldNumber(latField, lat) && ReadFieldNumber(lonField, lon) && std::fabs(lat) <= 90.0 &&
           std::fabs(lon) <= 180.0;
}

// The pairs of text[begin, end); every line that is not blank and gives no pair is counted in refused.
std::vector<std::pair<double, double>> ParsePairs(const char* p, const char* end, int& refused)
{
    refused = 0;
    std::vector<std::pair<double, double>> pairs;
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;   // a UTF-8 byte-order mark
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
        if (q == lineEnd)
            ;   // a blank line
        else if (B84Pair(q, lineEnd, lat, lon))
            pairs.emplace_back(lat, lon);
        else
            ++refused;
        p = lineEnd + 1;
    }
    return pairs;
}

// Boundaries of this many vertices or more are converted on several threads, each with map
// conversions of its own; the file is written in parts of kPartVertices vertices.
constexpr int kParallelVertices = 1 << 16;
constexpr int kPartVertices = 1 << 15;

// The map conversions of one thread each, for a boundary of 'count' vertices; none when the work
// is not worth more than the calling thread or the conversions cannot be made.
std::vector<std::unique_ptr<CMapConversions>> ThreadConversions(const CCfg& cfg, int count)
{
    std::vector<std::unique_ptr<CMapConversions>> conversions;
    if (count < kParallelVertices)
        return conversions;
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    if (threads < 2)
        return conversions;
    for (int k = 0; k < threads; ++k) {
        std::unique_ptr<CMapConversions> c = cfg.NewMapConversions();
        if (!c)
            return {};
        conversions.push_back(std::move(c));
    }
    return conversions;
}

constexpr std::size_t kB84LineMax = 2 * kFixedTextMax + 3;

// One line of the file ("%.8lf %.8lf" and CR LF) made at 'at'; its end.
char* MakeB84Line(char* at, double lat, double lon)
{
    at = FormatFixedC(at, lat, 8);
    *at++ = ' ';
    at = FormatFixedC(at, lon, 8);
    std::memcpy(at, "\r\n", 2);
    return at + 2;
}

// The lines of vertices [begin, end) made into 'lines'; false at the first vertex that cannot be
// converted to latitude and longitude.
template <class Lines, class ToWgs84>
bool MakeB84Lines(const CArea& area, int begin, int end, Lines& lines, const ToWgs84& toWgs84)
{
    for (int i = begin; i < end; ++i) {
        const CShapeVertex* v = area.GetVertex(i);
        double lat = 0.0, lon = 0.0;
        if (!v || toWgs84(v->y, v->x, lat, lon) != 0 || !std::isfinite(lat) || !std::isfinite(lon))
            return false;
        lines.Advance(MakeB84Line(lines.Room(kB84LineMax), lat, lon));
    }
    return true;
}

struct CByteArrayAdd {
    QByteArray* out;
    void operator()(const char* bytes, std::size_t count) const { out->append(bytes, static_cast<qsizetype>(count)); }
};

} // namespace

std::vector<std::pair<double, double>> ParseWgs84BoundaryText(const QByteArray& text, int* refused)
{
    const char* p = text.constData();
    int count = 0;
    auto pairs = ParsePairs(p, p + text.size(), count);
    if (refused)
        *refused = count;
    return pairs;
}

int ReadWgs84BoundaryFile(const QString& path, std::vector<std::pair<double, double>>& pairs, int* refused)
{
    QByteArray data;
    if (!ReadTextFile(path, data))
        return -1;
    int count = 0;
    pairs = ParsePairs(data.constData(), TextEnd(data), count);
    if (refused)
        *refused = count;
    return 0;
}

int WriteWgs84BoundaryFile(const QString& path, const CArea& area, CCfg* cfg)
{
    if (!cfg)
        return -2;
    const int count = area.GetVertexCount();
    const std::vector<std::unique_ptr<CMapConversions>> conversions = ThreadConversions(*cfg, count);
    CAtomicTextFile file(path);
    if (conversions.empty()) {
        CAtomicTextLines lines(file);
        const auto toWgs84 = [cfg](double a, double b, double& lat, double& lon) { return cfg->MapToWGS84(a, b, lat, lon); };
        if (!MakeB84Lines(area, 0, count, lines, toWgs84))
            return -2;   // the file is left as it was
    } else {
        // A round of parts, one a thread, made at once; their texts go to the file in order.
        const int parts = static_cast<int>(conversions.size());
        std::vector<QByteArray> texts(static_cast<std::size_t>(parts));
        for (int first = 0; first < count; first += parts * kPartVertices) {
            std::atomic<bool> failed{false}, outOfMemory{false};
            bvthreads::RunAtOnce(parts, parts, [&](int k) {
                QByteArray& text = texts[static_cast<std::size_t>(k)];
                text.resize(0);
                const int begin = std::min(count, first + k * kPartVertices);
                const int end = std::min(count, begin + kPartVertices);
                CMapConversions& conversion = *conversions[static_cast<std::size_t>(k)];
                const auto toWgs84 = [&conversion](double a, double b, double& lat, double& lon) {
                    return conversion.MapToWGS84(a, b, lat, lon);
                };
                try {
                    CTextBuffer<CByteArrayAdd, 16384> lines(CByteArrayAdd{&text});
                    if (!MakeB84Lines(area, begin, end, lines, toWgs84))
                        failed = true;
                    lines.Flush();   // here, where a failed allocation is caught, not in the destructor
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;   // thrown again on the calling thread, as one thread would
                }
            });
            if (outOfMemory)
                throw std::bad_alloc();
            if (failed)
                return -2;   // the file is left as it was
            for (const QByteArray& text : texts) {
                file.Block().append(text);
                file.WriteIfFull();
            }
        }
    }
    return file.Commit() ? 0 : -1;
}

int AppendWgs84Vertices(CArea& area, const std::vector<std::pair<double, double>>& pairs, CCfg* cfg)
{
    if (!cfg)
        return static_cast<int>(pairs.size());
    const int count = static_cast<int>(pairs.size());
    const std::vector<std::unique_ptr<CMapConversions>> conversions = ThreadConversions(*cfg, count);
    // The vertex of each pair, null where the pair cannot be converted; made on the threads that
    // convert, so that their allocations (and first touches of memory) are spread as well.
    std::vector<CShapeVertex*> made(pairs.size(), nullptr);
    area.ReserveVertices(pairs.size());   // before any vertex is made: nothing to give back if it fails
    std::atomic<bool> outOfMemory{false};
    const auto make = [&](int begin, int end, auto&& toMap) {
        try {
            for (int i = begin; i < end; ++i) {
                const auto [lat, lon] = pairs[static_cast<std::size_t>(i)];
                double northing = 0.0, easting = 0.0;
                if (toMap(lat, lon, northing, easting) == 0)
                    made[static_cast<std::size_t>(i)] = new CShapeVertex(easting, northing, 0.0);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    if (conversions.empty()) {
        make(0, count, [cfg](double lat, double lon, double& n, double& e) { return cfg->WGS84ToMap(lat, lon, n, e); });
    } else {
        const int parts = static_cast<int>(conversions.size());
        bvthreads::RunAtOnce(parts, parts, [&](int k) {
            CMapConversions& conversion = *conversions[static_cast<std::size_t>(k)];
            make(static_cast<int>(static_cast<long long>(count) * k / parts),
                 static_cast<int>(static_cast<long long>(count) * (k + 1) / parts),
                 [&conversion](double lat, double lon, double& n, double& e) { return conversion.WGS84ToMap(lat, lon, n, e); });
        });
    }
    if (outOfMemory) {
        for (CShapeVertex* v : made)
            delete v;
        throw std::bad_alloc();
    }
    int failed = 0;
    for (CShapeVertex* v : made) {
        if (v)
            area.AppendVertex(v);
        else
            ++failed;
    }
    return failed;
}
