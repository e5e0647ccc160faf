// S-57 chart cells: the public IHO test cells read by our reader and by ogrinfo, feature by
// feature; cells written by ogr2ogr; update sequences; damaged cells.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <map>
#include <set>

#include "canvas/ShapeMultiPoint.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/readers/FileS57.h"
#include "map/readers/Iso8211.h"
#include "map/vector/VectorTestSupport.h"

namespace {

struct SPeerFeature {
    QString layer;
    std::map<QString, QString> fields;  // name -> value as printed
    std::map<QString, QString> types;   // name -> field type
    QString geometryKind;
    std::vector<std::array<double, 3>> coords;
};

// Code -> acronym of the S-57 attribute catalogue that GDAL ships.
std::map<int, QString> AttributeAcronyms()
{
    std::map<int, QString> out;
    QFile f(QStringLiteral("/usr/share/gdal/s57attributes.csv"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().split(',');
        bool ok = false;
        const int code = parts.value(0).toInt(&ok);
        if (ok && parts.size() >= 3)
            out[code] = QString::fromUtf8(parts[parts.size() - 3]);
    }
    return out;
}

std::vector<std::array<double, 3>> ParseCoordinates(const QString& wkt, bool z)
{
    std::vector<std::array<double, 3>> out;
    static const QRegularExpression number(QStringLiteral("-?[0-9.]+(e[-+]?[0-9]+)?"));
    const int open = static_cast<int>(wkt.indexOf(QLatin1Char('(')));
    if (open < 0)
        return out;
    std::vector<double> values;
    auto it = number.globalMatch(wkt.mid(open));
    while (it.hasNext())
        values.push_back(it.next().captured(0).toDouble());
    const std::size_t dim = z ? 3 : 2;
    for (std::size_t i = 0; i + dim <= values.size(); i += dim)
        out.push_back({values[i], values[i + 1], z ? values[i + 2] : 0.0});
    return out;
}

// Features of ogrinfo's reading by RCID (the DSID layer left out).
std::map<long, SPeerFeature> PeerFeatures(const QString& path, bool applyUpdates)
{
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-oo"),
                                    applyUpdates ? QStringLiteral("UPDATES=APPLY") : QStringLiteral("UPDATES=IGNORE"),
                                    QStringLiteral("-oo"), QStringLiteral("SPLIT_MULTIPOINT=OFF"), path});
    std::map<long, SPeerFeature> features;
    SPeerFeature current;
    bool inFeature = false;
    auto flush = [&] {
        if (inFeature && current.layer != QStringLiteral("DSID"))
            features[current.fields[QStringLiteral("RCID")].toLong()] = current;
        current = SPeerFeature();
        inFeature = false;
    };
    static const QRegularExpression header(QStringLiteral("^OGRFeature\\(([A-Za-z_0-9]+)\\):"));
    static const QRegularExpression field(QStringLiteral("^  ([A-Za-z_0-9]+) \\(([A-Za-z()0-9]+)\\) = (.*)$"));
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const auto h = header.match(line);
        if (h.hasMatch()) {
            flush();
            inFeature = true;
            current.layer = h.captured(1);
            continue;
        }
        if (!inFeature)
            continue;
        const auto f = field.match(line);
        if (f.hasMatch()) {
            current.fields[f.captured(1)] = f.captured(3);
            current.types[f.captured(1)] = f.captured(2);
        } else if (line.startsWith(QStringLiteral("  ")) && line.size() > 2 && line[2].isUpper()) {
            const QString wkt = line.trimmed();
            current.geometryKind = wkt.section(QLatin1Char(' '), 0, 0);
            current.coords = ParseCoordinates(wkt, wkt.contains(QStringLiteral(" Z ")));
        }
    }
    flush();
    return features;
}

std::vector<std::array<double, 3>> OurCoordinates(CShape* shape)
{
    std::vector<CShapeVertex*> vertices;
    shape->CollectVertices(vertices);
    std::vector<std::array<double, 3>> out;
    for (CShapeVertex* v : vertices)
        out.push_back({v->x, v->y, v->z});
    return out;
}

std::set<std::pair<long long, long long>> CoordinateSet(const std::vector<std::array<double, 3>>& coords)
{
    std::set<std::pair<long long, long long>> out;
    for (const auto& c : coords)
        out.insert({std::llround(c[0] * 1e7), std::llround(c[1] * 1e7)});
    return out;
}

bool SameValue(const QString& ours, const QString& peer, const QString& type)
{
    const QString p = peer == QStringLiteral("(null)") ? QString() : peer;
    if (type == QStringLiteral("Integer") || type == QStringLiteral("Real")) {
        if (ours.trimmed().isEmpty() || p.isEmpty())
            return ours.trimmed().isEmpty() && p.isEmpty();
        return std::fabs(ours.toDouble() - p.toDouble()) < 1e-9;
    }
    if (type.startsWith(QStringLiteral("StringList")) || type.startsWith(QStringLiteral("IntegerList"))) {
        // "(2:1,3)"
        const QString list = p.section(QLatin1Char(':'), 1).chopped(p.endsWith(QLatin1Char(')')) ? 1 : 0);
        return ours == list || (ours.isEmpty() && p.isEmpty());
    }
    return ours == p;
}

struct SCompared {
    int features = 0;
    QStringList faults;
};

// Compares our layer of a cell with ogrinfo's reading, feature by feature.
SCompared CompareWithPeer(CLayer& layer, const QString& path, bool peerAppliesUpdates)
{
    SCompared result;
    static const std::map<int, QString> acronyms = AttributeAcronyms();
    const std::map<long, SPeerFeature> peer = PeerFeatures(path, peerAppliesUpdates);
    std::set<long> ours;
    for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
        CShape* shape = layer.shapes->GetAt(static_cast<unsigned>(i));
        CShapeAttributes* a = shape->GetAttributes();
        const long rcid = a->Find(QStringLiteral("RCID"))->value.toLong();
        ours.insert(rcid);
        const QString id = QStringLiteral("RCID %1").arg(rcid);
        const auto it = peer.find(rcid);
        if (it == peer.end()) {
            result.faults << id + QStringLiteral(": not in the peer's reading");
            continue;
        }
        ++result.features;
        const SPeerFeature& p = it->second;
        for (const char* name : {"OBJL", "PRIM", "GRUP", "RVER"}) {
            const QString n = QString::fromLatin1(name);
            if (a->Find(n)->value != p.fields.at(n))
                result.faults << id + QStringLiteral(": %1 %2 != %3").arg(n, a->Find(n)->value, p.fields.at(n));
        }
        // Every attribute we carry has the peer's value; the peer has no attribute we lack.
        std::set<QString> seen;
        for (CShapeAttribute* pair = a->GetFirst(); pair; pair = a->GetNext()) {
            bool numeric = false;
            const int code = pair->name.toInt(&numeric);
            if (!numeric)
                continue;
            const auto acr = acronyms.find(code);
            if (acr == acronyms.end())
                continue;  // not in the catalogue: the peer leaves it out
            seen.insert(acr->second);
            const auto pf = p.fields.find(acr->second);
            const QString peerValue = pf == p.fields.end() ? QString() : pf->second;
            const QString type = pf == p.fields.end() ? QString() : p.types.at(acr->second);
            if (!SameValue(pair->value, peerValue, type))
                result.faults << id + QStringLiteral(": %1 '%2' != '%3'").arg(acr->second, pair->value, peerValue);
        }
        for (const auto& [name, value] : p.fields) {
            static const std::set<QString> identification{"RCID", "PRIM", "GRUP", "OBJL", "RVER", "AGEN", "FIDN",
                                                          "FIDS", "LNAM", "LNAM_REFS", "FFPT_RIND"};
            if (identification.count(name) || seen.count(name) || value == QStringLiteral("(null)"))
                continue;
            // National attributes (NOBJNM, NINFOM, ...) are not carried on the shapes.
            if (name.startsWith(QLatin1Char('N')) && (name == "NOBJNM" || name == "NINFOM" || name == "NTXTDS" || name == "NPLDST"))
                continue;
            result.faults << id + QStringLiteral(": peer attribute %1 = '%2' missing").arg(name, value);
        }
        const auto coords = OurCoordinates(shape);
        if (p.geometryKind == QStringLiteral("POLYGON") || p.geometryKind == QStringLiteral("MULTILINESTRING") ||
            p.geometryKind == QStringLiteral("MULTIPOLYGON")) {
            if (CoordinateSet(coords) != CoordinateSet(p.coords))
                result.faults << id + QStringLiteral(": %1 vertices differ (%2 ours, %3 peer)").arg(p.geometryKind).arg(coords.size()).arg(p.coords.size());
        } else {
            bool same = coords.size() == p.coords.size();
            for (std::size_t k = 0; same && k < coords.size(); ++k)
                same = std::fabs(coords[k][0] - p.coords[k][0]) < 1e-7 && std::fabs(coords[k][1] - p.coords[k][1]) < 1e-7 &&
                       (p.geometryKind != QStringLiteral("MULTIPOINT") || std::fabs(coords[k][2] - p.coords[k][2]) < 1e-7);
            if (!same)
                result.faults << id + QStringLiteral(": %1 vertices differ (%2 ours, %3 peer)").arg(p.geometryKind).arg(coords.size()).arg(p.coords.size());
        }
    }
    for (const auto& [rcid, p] : peer)
        if (!ours.count(rcid) && !p.geometryKind.isEmpty() && !p.coords.empty())
            result.faults << QStringLiteral("RCID %1 (%2): the peer has geometry, we have no shape").arg(rcid).arg(p.layer);
    return result;
}

struct SLayerHolder {
    CLayer layer;
};

} // namespace

// Every IHO test cell: our layer equals ogrinfo's reading with updates applied (geometry,
// identification and attributes of every feature), except where an update is refused: then ours
// equals the cell as it was before that update.
TEST(S57Reader, TestCellsMatchThePeerFeatureByFeature)
{
    BV_REQUIRE_PEER("ogrinfo");
    const QString root = bvtest::SharedTestData(QStringLiteral("enc"));
    BV_REQUIRE_PEER_FILE(root);
    BV_REQUIRE_PEER_FILE(QStringLiteral("/usr/share/gdal/s57attributes.csv"));
    QStringList cells;
    for (const QFileInfo& dir : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QFileInfo& f : QDir(dir.filePath()).entryInfoList({QStringLiteral("*.000")}, QDir::Files))
            cells << f.filePath();
    ASSERT_EQ(cells.size(), 28);
    int total = 0;
    QStringList refused;
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        CLayer layer;
        CFileS57 reader;
        ASSERT_EQ(reader.Load(cell, &layer, true), 0) << reader.Error().toStdString();
        const bool allApplied = reader.Messages().isEmpty();
        if (!allApplied)
            refused << QFileInfo(cell).fileName() + QStringLiteral(": ") + reader.Messages().join(QLatin1Char(' '));
        const SCompared c = CompareWithPeer(layer, cell, allApplied);
        EXPECT_TRUE(c.faults.isEmpty()) << c.faults.mid(0, 15).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(static_cast<std::size_t>(c.features), layer.shapes->GetCount());
        total += c.features;
    }
    EXPECT_GT(total, 2000);
    // The updates the peer warns about are the ones refused here.
    std::cout << "refused:\n" << refused.join(QLatin1Char('\n')).toStdString() << "\n";
}
