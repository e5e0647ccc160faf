// Generation of cross sections over boundaries and from drawing layers, and their line file.
#include "processing/SectionGenerator.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/Sections.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Crossings of a line closer together than this share of its scale (its length plus the size of
// its coordinates) are one place: well above the rounding of the arithmetic, and some micrometres
// in grid coordinates, far below any width a section could be meant to cover.
constexpr double kSamePlace = 1e-12;
// The height of a drawing's vertex that has none.
constexpr double kNoHeight = -9999.0;

QString SectionNumberName(const QString& prefix, long number)
{
    return prefix + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// The leading base-10 number of a text (0 when none), as strtol reads it.
long LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

} // namespace

QString CSectionGenerator::Message(int result)
{
    switch (result) {
    case kShortBoundary:
        return QStringLiteral("One of the selected boundaries contain less then three points. In order to use a "
                              "boundary to generate sections, it should contain at least three points!");
    case kNoBoundary:
        return QStringLiteral("In order to generate sections with this tool, you have to select at least one boundary!");
    case kBadInterval:
        return QStringLiteral("Please enter a valid interval (>=1)!");
    case kDuplicateNames:
        return QStringLiteral("Sections with duplicate names will be generated with these settings. Please select "
                              "another prefix or start index !");
    default:
        return {};
    }
}

std::vector<std::pair<SSectionPoint, SSectionPoint>> CSectionGenerator::ClipLine(const std::vector<const CArea*>& areas,
                                                                                 double x1, double y1, double x2,
                                                                                 double y2)
{
    std::vector<std::pair<SSectionPoint, SSectionPoint>> pieces;
    const double dx = x2 - x1, dy = y2 - y1;
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0.0))
        return pieces;
    // Where the boundary rings cross the line through the segment, as positions along it (0 at
    // the start, 1 at the end). A vertex lies on one side of the line or on it; an edge crosses
    // the line when its ends lie on opposite sides, and a run of vertices on the line counts as
    // reaching it and going back (at both ends of the run) or as crossing over (once). So every
    // ring crosses an even number of times, however the arithmetic rounds near its vertices.
    struct SCrossing {
        double at;
        SSectionPoint point;
    };
    std::vector<SCrossing> crossings;
    std::vector<double> sides;
    const auto along = [&](double x, double y) { return ((x - x1) * dx + (y - y1) * dy) / length2; };
    const auto onLine = [&](const CShapeVertex* v) { crossings.push_back({along(v->x, v->y), {v->x, v->y}}); };
    for (const CArea* area : areas) {
        const int n = area ? area->GetVertexCount() : 0;
        if (n < 3)
            continue;
        sides.resize(static_cast<size_t>(n));
        int first = -1;
        for (int i = 0; i < n; ++i) {
            const CShapeVertex* v = area->GetVertex(i);
            sides[static_cast<size_t>(i)] = dx * (v->y - y1) - dy * (v->x - x1);
            if (first < 0 && sides[static_cast<size_t>(i)] != 0.0)
                first = i;
        }
        if (first < 0)
            continue; // the whole ring lies along the line
        const auto side = [&](int i) { return sides[static_cast<size_t>(i % n)]; };
        for (int k = 0; k < n;) {
            const int i = first + k;
            if (side(i + 1) != 0.0) {
                if ((side(i) < 0.0) != (side(i + 1) < 0.0)) {
                    // Measured from the end nearer the line, where the rounding is smallest.
                    const bool fromA = std::fabs(side(i)) <= std::fabs(side(i + 1));
                    const CShapeVertex* a = area->GetVertex((fromA ? i : i + 1) % n);
                    const CShapeVertex* b = area->GetVertex((fromA ? i + 1 : i) % n);
                    const double sa = fromA ? side(i) : side(i + 1), sb = fromA ? side(i + 1) : side(i);
                    const double f = sa / (sa - sb);
                    const double x = a->x + (b->x - a->x) * f, y = a->y + (b->y - a->y) * f;
                    crossings.push_back({along(x, y), {x, y}});
                }
                ++k;
                continue;
            }
            int steps = 2;
            while (side(i + steps) == 0.0)
                ++steps;
            onLine(area->GetVertex((i + 1) % n));
            if ((side(i) < 0.0) == (side(i + steps) < 0.0))
                onLine(area->GetVertex((i + steps - 1) % n));
            k += steps;
        }
    }
    std::sort(crossings.begin(), crossings.end(), [](const SCrossing& a, const SCrossing& b) { return a.at < b.at; });

    // Crossings at one place (a vertex the line touches, the same edge in two boundaries, or
    // positions that differ by rounding only) cancel in pairs, so no piece and no gap has zero
    // length.
    const double length = std::sqrt(length2);
    const double same = kSamePlace * (length + std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)})) / length;
    std::vector<SCrossing> kept;
    for (const SCrossing& c : crossings) {
        if (!kept.empty() && c.at - kept.back().at <= same)
            kept.pop_back();
        else
            kept.push_back(c);
    }
    // Inside from each odd crossing to the next, cut to the segment.
    for (size_t i = 0; i + 1 < kept.size(); i += 2) {
        const SCrossing& in = kept[i];
        const SCrossing& out = kept[i + 1];
        if (std::min(out.at, 1.0) - std::max(in.at, 0.0) <= same)
            continue;
        pieces.emplace_back(in.at > 0.0 ? in.point : SSectionPoint{x1, y1}, out.at < 1.0 ? out.point : SSectionPoint{x2, y2});
    }
    return pieces;
}

QString CSectionGenerator::PieceName(const QString& prefix, long number, int piece, int pieces)
{
    QString name = SectionNumberName(prefix, number);
    if (pieces < 2)
        return name;
    if (piece < 26)
        return name + QChar(u'A' + piece);
    // Two letters after Z: AA .. ZZ, then the piece number itself.
    const int rest = piece - 26;
    if (rest < 26 * 26)
        return name + QChar(u'A' + rest / 26) + QChar(u'A' + rest % 26);
    return name + QStringLiteral("_%1").arg(piece + 1);
}

int CSectionGenerator::Generate(const std::vector<const CArea*>& areas, double direction, double interval,
                                const QString& prefix, long start, CSections* sections)
{
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    std::vector<const CArea*> used;
    for (const CArea* area : areas) {
        if (!area)
            continue;
        if (area->GetVertexCount() < 3)
            return kShortBoundary;
        used.push_back(area);
        area->GetBounds(minX, minY, maxX, maxY, false);
    }
    if (used.empty())
        return kNoBoundary;
    if (!(interval >= 1.0))
        return kBadInterval;
    if (start < 1)
        start = 1;
    if (!sections)
        return kOk;

    QSet<QString> existing;
    for (const CSection* s : sections->Elements())
        existing.insert(s->name);

    double width = 0.0, height = 0.0, cx = 0.0, cy = 0.0;
    if (minX <= maxX) {
        width = maxX - minX;
        height = maxY - minY;
        cx = (minX + maxX) / 2.0;
        cy = (minY + maxY) / 2.0;
    }
    const double d = std::sqrt(width * width + height * height);
    const long count = static_cast<long>(d / interval) + 1;
    for (long i = 0; i < count; ++i)
        if (existing.contains(SectionNumberName(prefix, start + i)))
            return kDuplicateNames;

    const double a = direction * kDegToRad;
    const double b = (direction + 90.0) * kDegToRad;
    const double ux = std::sin(a), uy = std::cos(a);
    const double vx = std::sin(b), vy = std::cos(b);
    std::vector<double> offsets;
    for (long k = count; k >= 1; --k)
        offsets.push_back(static_cast<double>(k) * interval);
    for (long j = 0; static_cast<double>(j) * interval < d; ++j)
        offsets.push_back(-static_cast<double>(j) * interval);

    std::vector<CSection*> made;
    long number = start;
    for (double k : offsets) {
        const double px = cx + k * vx, py = cy + k * vy;
        const auto pieces = ClipLine(used, px - d * ux, py - d * uy, px + d * ux, py + d * uy);
        if (pieces.empty())
            continue;
        const int total = static_cast<int>(pieces.size());
        for (int p = 0; p < total; ++p) {
            auto* section = new CSection(pieces[static_cast<size_t>(p)].first.x, pieces[static_cast<size_t>(p)].first.y,
                                         pieces[static_cast<size_t>(p)].second.x,
                                         pieces[static_cast<size_t>(p)].second.y);
            section->name = PieceName(prefix, number, p, total);
            double diff = std::fmod(section->GetAzimuth() - direction, 360.0);
            if (diff > 180.0)
                diff -= 360.0;
            else if (diff < -180.0)
                diff += 360.0;
            if (std::fabs(diff) > 1.0)
                section->Reverse();
            made.push_back(section);
        }
        ++number;
    }
    // Lettered names are checked as well: nothing is added when one of them is taken.
    for (const CSection* s : made) {
        if (existing.contains(s->name)) {
            for (CSection* m : made)
                delete m;
            return kDuplicateNames;
        }
    }
    for (CSection* s : made)
        sections->Add(s);
    return kOk;
}

std::vector<std::unique_ptr<CSection>> CSectionGenerator::ClipToArea(const CSection* section, const CArea* area)
{
    std::vector<std::unique_ptr<CSection>> pieces;
    if (!section)
        return pieces;
    if (!area || area->GetVertexCount() == 0) {
        pieces.emplace_back(section->Clone());
        return pieces;
    }
    if (section->GetVertexCount() < 2)
        return pieces;
    const CShapeVertex* v1 = section->GetVertex(0);
    const CShapeVertex* v2 = section->GetVertex(1);
    const double x1 = v1->x, y1 = v1->y, x2 = v2->x, y2 = v2->y;
    // The profile as (distance, depth) in its own order (read from a copy: the section's own
    // reading cursor stays where it is).
    std::vector<SSectionPoint> profile;
    const std::unique_ptr<CSection> copy(section->Clone());
    for (const CShapeVertex* p = copy->GetFirstProfilePoint(); p; p = copy->GetNextProfilePoint())
        profile.push_back({p->x, p->y});
    for (const auto& [from, to] : ClipLine({area}, x1, y1, x2, y2)) {
        std::unique_ptr<CSection> piece(section->Clone());
        piece->RemoveAllVertices();
        piece->AddVertex(from.x, from.y);
        piece->AddVertex(to.x, to.y);
        piece->RemoveAllProfilePoints();
        // A piece keeps the end of the section exactly where it was not cut.
        const bool startCut = from.x != x1 || from.y != y1;
        const bool endCut = to.x != x2 || to.y != y2;
        const double offset = startCut ? std::hypot(from.x - x1, from.y - y1) : 0.0;
        const double low = startCut ? offset : -DBL_MAX;
        const double high = endCut ? std::hypot(to.x - x1, to.y - y1) : DBL_MAX;
        // The profile line cut to the distances of the piece: where it passes a cut between two
        // heights, a point of the height there.
        for (size_t k = 0; k < profile.size(); ++k) {
            const SSectionPoint& p = profile[k];
            if (k > 0 && p.y != kNoHeight && profile[k - 1].y != kNoHeight) {
                const SSectionPoint& q = profile[k - 1];
                const double cuts[2] = {q.x < p.x ? low : high, q.x < p.x ? high : low};
                for (double cut : cuts)
                    if ((q.x < cut && cut < p.x) || (p.x < cut && cut < q.x))
                        piece->AddProfilePoint(cut - offset, q.y + (p.y - q.y) * (cut - q.x) / (p.x - q.x));
            }
            if (p.x >= low && p.x <= high)
                piece->AddProfilePoint(p.x - offset, p.y);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

int CSectionGenerator::ConvertLayer(CShapes* shapes, const QString& layer, const CArea* clip, CSections* collected)
{
    if (!shapes || shapes->GetCount() == 0)
        return -1;
    int matched = 0;
    for (CShape* shape = shapes->GetFirst(); shape; shape = shapes->GetNext()) {
        if (shape->GetType() != 2)
            continue;
        const CShapeAttributes* attributes = shape->GetAttributes();
        const CShapeAttribute* attribute = attributes ? attributes->Find(QStringLiteral("LAYER")) : nullptr;
        if (!attribute || attribute->value != layer)
            continue;
        ++matched;
        std::vector<CShapeVertex> q;
        for (CShapeVertex* v = shape->GetFirstVertex(); v; v = shape->GetNextVertex())
            q.push_back(*v);
        if (q.size() < 2)
            continue;
        const bool heights = std::any_of(q.begin(), q.end(), [](const CShapeVertex& v) { return v.z != 0.0 && v.z != kNoHeight; });
        if (!heights) {
            for (size_t i = 0; i + 1 < q.size(); ++i) {
                const CSection segment(q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
                for (std::unique_ptr<CSection>& piece : ClipToArea(&segment, clip))
                    if (!collected->ContainsLine(piece.get()))
                        collected->Add(piece.release());
            }
            continue;
        }
        const CShapeVertex& first = q.front();
        const CShapeVertex& last = q.back();
        if (first.x == last.x && first.y == last.y && first.z == last.z)
            continue;
        CSection line(first.x, first.y, last.x, last.y);
        for (const CShapeVertex& v : q)
            line.AddProfilePoint(std::hypot(v.x - first.x, v.y - first.y), v.z);
        for (std::unique_ptr<CSection>& piece : ClipToArea(&line, clip))
            collected->Add(piece.release());
    }
    return matched;
}

long CSectionGenerator::FirstFreeNumber(CSections* sections, const QString& prefix, long start, int count, bool& clash)
{
    clash = false;
    if (start < 1)
        start = 1;
    long a = start;
    if (!sections)
        return a;
    for (const CSection* s : sections->Elements()) {
        long v = 0;
        if (prefix.isEmpty()) {
            v = LeadingNumber(s->name);
        } else {
            if (!s->name.startsWith(prefix))
                continue;
            QString rest = s->name;
            rest.remove(prefix);
            v = LeadingNumber(rest);
        }
        if (v > 0 && v >= start && v < a + count) {
            clash = true;
            a = std::max(a, v + 1);
        }
    }
    return a;
}

int CSectionGenerator::WriteLineFile(const QString& path, const std::vector<CSection*>& sections, CCfg* cfg,
                                     QStringList* skipped)
{
    QByteArray body;
    long written = 0;
    for (CSection* s : sections) {
        if (!s)
            continue;
        if (s->GetVertexCount() < 2) {
            if (skipped)
                skipped->append(s->name);
            continue;
        }
        body += "LIN 2\r\n";
        for (int i = 0; i < 2; ++i) {
            const CShapeVertex* v = s->GetVertex(i);
            double lat = 0.0, lon = 0.0;
            if (!cfg || cfg->MapToWGS84(v->y, v->x, lat, lon) != 0 || !std::isfinite(lat) || !std::isfinite(lon))
                return -2;
            body += QString::asprintf("PTS %.8lf %.8lf\r\n", lat, lon).toLatin1();
        }
        ++written;
        body += QString::asprintf("LNN %ld\r\nEOL\r\n", written).toLatin1();
    }
    const QByteArray all = QString::asprintf("LNS %ld\r\n", written).toLatin1() + body;
    QString why;
    if (!WriteWholeFile(path, all, &why)) {
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[Sections] The line file [%1] could not be written (%2); a file that was there is left "
                                    "as it was.").arg(path, why));
        return -1;
    }
    return 0;
}
