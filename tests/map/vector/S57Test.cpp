// S-57 chart cells: the public IHO test cells read by our reader and by ogrinfo, feature by
// feature; cells written by ogr2ogr; update sequences; damaged cells.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapeMultiPoint.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/readers/FileS57.h"
#include "map/readers/Iso8211.h"
#include "map/vector/VectorTestSupport.h"
#include "support/LogCapture.h"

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

std::vector<std::array<double, 3>> S57WktCoordinates(const QString& wkt, bool z)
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
    QString lastField;
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QStringLiteral("Layer name:")))
            lastField.clear();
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
            lastField = f.captured(1).toUpper();
            current.fields[lastField] = f.captured(3);
            current.types[lastField] = f.captured(2);
        } else if (!line.startsWith(QStringLiteral("  ")) && !line.isEmpty() && !lastField.isEmpty()) {
            // A value holding a line break goes on over the next lines.
            current.fields[lastField] += QLatin1Char('\n') + line;
        } else if (line.startsWith(QStringLiteral("  ")) && line.size() > 2 && line[2].isUpper()) {
            lastField.clear();
            const QString wkt = line.trimmed();
            current.geometryKind = wkt.section(QLatin1Char(' '), 0, 0);
            current.coords = S57WktCoordinates(wkt, wkt.contains(QStringLiteral(" Z ")));
        }
    }
    flush();
    return features;
}

std::vector<std::array<double, 3>> S57ShapeCoordinates(CShape* shape)
{
    std::vector<CShapeVertex*> vertices;
    shape->CollectVertices(vertices);
    std::vector<std::array<double, 3>> out;
    for (CShapeVertex* v : vertices)
        out.push_back({v->x, v->y, v->z});
    return out;
}

std::set<std::pair<long long, long long>> S57CoordinateSet(const std::vector<std::array<double, 3>>& coords)
{
    std::set<std::pair<long long, long long>> out;
    for (const auto& c : coords)
        out.insert({std::llround(c[0] * 1e7), std::llround(c[1] * 1e7)});
    return out;
}

bool S57SameValue(const QString& ours, const QString& peer, const QString& type)
{
    const QString p = peer == QStringLiteral("(null)") ? QString() : peer;
    if (type == QStringLiteral("Integer") || type == QStringLiteral("Real")) {
        if (ours.trimmed().isEmpty() || p.isEmpty())
            return ours.trimmed().isEmpty() && p.isEmpty();
        return std::fabs(ours.toDouble() - p.toDouble()) < 1e-9;
    }
    if (type.startsWith(QStringLiteral("StringList")) || type.startsWith(QStringLiteral("IntegerList"))) {
        // "(2:1,3)"
        // The peer leaves empty list items out.
        const QString list = p.section(QLatin1Char(':'), 1).chopped(p.endsWith(QLatin1Char(')')) ? 1 : 0);
        QStringList items = ours.split(QLatin1Char(','), Qt::SkipEmptyParts);
        return items.join(QLatin1Char(',')) == list || (items.isEmpty() && p.isEmpty());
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
            const QString acronym = acr->second.toUpper();
            seen.insert(acronym);
            const auto pf = p.fields.find(acronym);
            if (pf == p.fields.end())
                continue;  // not in the peer's schema of this class (it warns and drops it)
            const QString peerValue = pf->second;
            const QString type = p.types.at(acronym);
            if (!S57SameValue(pair->value, peerValue, type))
                result.faults << id + QStringLiteral(": %1 '%2' != '%3'").arg(acronym, pair->value, peerValue);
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
        const auto coords = S57ShapeCoordinates(shape);
        if (p.geometryKind == QStringLiteral("POLYGON") || p.geometryKind == QStringLiteral("MULTILINESTRING") ||
            p.geometryKind == QStringLiteral("MULTIPOLYGON")) {
            if (S57CoordinateSet(coords) != S57CoordinateSet(p.coords))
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

// Where our reading differs from the peer's on purpose, and why.
struct SKnownDifference {
    const char* cell;
    long rcid;
    const char* why;
};
const SKnownDifference kKnownDifferences[] = {
    // A node of the line is missing: the peer drops the whole geometry, we keep the vertices that resolve.
    {"AA400006.000", 76, "end node missing"},
    {"AA400006.000", 77, "end node missing"},
    {"AA400009.000", 60, "start node missing"},
    {"AA400009.000", 66, "start node missing"},
    {"AA500001.000", 194, "start and end node missing"},
    // A sounding whose node has no depth (2-D) or several pointers has no shape here.
    {"AA400010.000", 35, "sounding without depths"},
    {"AA400015.000", 49, "sounding without depths"},
    {"AA400015.000", 50, "sounding without depths"},
    {"AA400015.000", 51, "sounding without depths"},
    // The feature carries CATLMK twice ('17', then '2'): we keep both pairs, the peer the last.
    {"AA400011.000", 116, "attribute given twice"},
    // Update records whose version does not follow the target's (edge 8 and feature 10, version
    // 0): we take the version over and apply them, the peer skips them.
    {"AA400010.000", 6, "edge 8 modified"},
    {"AA400010.000", 10, "version 0 taken over"},
    {"AA400010.000", 13, "edge 8 modified"},
    {"AA400010.000", 56, "edge 8 modified"},
    // Records both skip, where the peer still takes the update's version.
    {"AA500007.000", 2, "spatial pointers inserted beyond the end"},
    {"AA500016.000", 31, "spatial pointer modified at index 65535"},
    // Records we skip and the peer applies: an FRID whose RCNM is 255, and an insert of two
    // feature pointers that carries one.
    {"AA500007.000", 3, "feature record name 255"},
    {"AA500007.000", 45, "fewer feature pointers than inserted"},
};

bool IsKnownDifference(const QString& cell, const QString& fault)
{
    for (const SKnownDifference& k : kKnownDifferences)
        if (cell == QLatin1String(k.cell) && fault.startsWith(QStringLiteral("RCID %1:").arg(k.rcid)))
            return true;
    return false;
}

} // namespace

// Every IHO test cell: our layer equals ogrinfo's reading with updates applied (geometry,
// identification and attributes of every feature), the records of an update that cannot be applied
// skipped as the peer skips them; where an update file is refused whole, ours equals the cell as it
// was before that update.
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
    QStringList reported;
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        CLayer layer;
        CFileS57 reader;
        ASSERT_EQ(reader.Load(cell, &layer, true), 0) << reader.Error().toStdString();
        const bool allApplied = reader.RefusedUpdates().isEmpty();
        reported << reader.Messages();
        SCompared c = CompareWithPeer(layer, cell, allApplied);
        const QString name = QFileInfo(cell).fileName();
        c.faults.removeIf([&](const QString& f) { return IsKnownDifference(name, f) || IsKnownDifference(name, f.section(QLatin1Char(' '), 0, 1) + QLatin1Char(':')); });
        EXPECT_TRUE(c.faults.isEmpty()) << c.faults.mid(0, 15).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(static_cast<std::size_t>(c.features), layer.shapes->GetCount());
        total += c.features;
    }
    EXPECT_GT(total, 1700);
    // The faulty updates of the set: one line per update file names the cell, the file and the
    // records skipped, or why the file was refused whole.
    const QStringList expected{
        QStringLiteral("Cell AA500007.000: update AA500007.001 applied without 4 record(s) that could not be applied (first record RCNM=130 RCID=26:"),
        QStringLiteral("Cell AA500016.000: update AA500016.001 applied without 3 record(s) that could not be applied (first record RCNM=130 RCID=15:"),
        QStringLiteral("Cell AA500009.000: update AA500009.001 refused: it belongs to edition 0, the cell is edition 2"),
        QStringLiteral("Cell AA500010.000: update AA500010.001 refused: it is update number 2 where number 1 was due"),
    };
    EXPECT_EQ(reported.size(), expected.size()) << reported.join(QLatin1Char('\n')).toStdString();
    for (const QString& e : expected)
        EXPECT_TRUE(std::any_of(reported.begin(), reported.end(), [&](const QString& r) { return r.startsWith(e); }))
            << e.toStdString() << "\n" << reported.join(QLatin1Char('\n')).toStdString();
}

namespace {

bool S57WriteGeoJson(const QString& folder, const QString& layer, const QByteArray& features)
{
    return vectortest::WriteText(folder + QLatin1Char('/') + layer + QStringLiteral(".geojson"),
                                 "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}");
}

// A small cell written by ogr2ogr from hand-made GeoJSON: a sounding node with two depths, a
// beacon on an isolated node, a depth contour along an edge taken in reverse.
QString WriteCellWithPeer(const QString& folder)
{
    const QByteArray pointer = "\"USAG\":[255],\"MASK\":[255]";
    const bool ok =
        S57WriteGeoJson(folder, QStringLiteral("IsolatedNode"),
                     "{\"type\":\"Feature\",\"properties\":{\"RCNM\":110,\"RCID\":1,\"RVER\":1,\"RUIN\":1},"
                     "\"geometry\":{\"type\":\"MultiPoint\",\"coordinates\":[[4.1,52.2,7.5],[4.2,52.25,12.25]]}},"
                     "{\"type\":\"Feature\",\"properties\":{\"RCNM\":110,\"RCID\":2,\"RVER\":1,\"RUIN\":1},"
                     "\"geometry\":{\"type\":\"Point\",\"coordinates\":[4.3,52.15]}}") &&
        S57WriteGeoJson(folder, QStringLiteral("ConnectedNode"),
                     "{\"type\":\"Feature\",\"properties\":{\"RCNM\":120,\"RCID\":3,\"RVER\":1,\"RUIN\":1},"
                     "\"geometry\":{\"type\":\"Point\",\"coordinates\":[4.0,52.0]}},"
                     "{\"type\":\"Feature\",\"properties\":{\"RCNM\":120,\"RCID\":4,\"RVER\":1,\"RUIN\":1},"
                     "\"geometry\":{\"type\":\"Point\",\"coordinates\":[4.9,52.3]}}") &&
        S57WriteGeoJson(folder, QStringLiteral("Edge"),
                     "{\"type\":\"Feature\",\"properties\":{\"RCNM\":130,\"RCID\":5,\"RVER\":1,\"RUIN\":1,"
                     "\"NAME_RCNM_0\":120,\"NAME_RCID_0\":3,\"ORNT_0\":255,\"USAG_0\":255,\"TOPI_0\":1,\"MASK_0\":255,"
                     "\"NAME_RCNM_1\":120,\"NAME_RCID_1\":4,\"ORNT_1\":255,\"USAG_1\":255,\"TOPI_1\":2,\"MASK_1\":255},"
                     "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[4.5,52.1],[4.7,52.2]]}}") &&
        S57WriteGeoJson(folder, QStringLiteral("SOUNDG"),
                     "{\"type\":\"Feature\",\"properties\":{\"RCID\":10,\"PRIM\":1,\"GRUP\":2,\"OBJL\":129,"
                     "\"NAME_RCNM\":[110],\"NAME_RCID\":[1],\"ORNT\":[255]," + pointer + "},\"geometry\":null}") &&
        S57WriteGeoJson(folder, QStringLiteral("DEPCNT"),
                     "{\"type\":\"Feature\",\"properties\":{\"RCID\":11,\"PRIM\":2,\"GRUP\":2,\"OBJL\":43,\"VALDCO\":10.5,"
                     "\"NAME_RCNM\":[130],\"NAME_RCID\":[5],\"ORNT\":[2]," + pointer + "},\"geometry\":null}") &&
        S57WriteGeoJson(folder, QStringLiteral("BCNCAR"),
                     "{\"type\":\"Feature\",\"properties\":{\"RCID\":12,\"PRIM\":1,\"GRUP\":2,\"OBJL\":6,\"CATCAM\":2,"
                     "\"OBJNAM\":\"North Mark\",\"NAME_RCNM\":[110],\"NAME_RCID\":[2],\"ORNT\":[255]," + pointer +
                     "},\"geometry\":null}");
    if (!ok)
        return QString();
    QByteArray vrt = "<OGRVRTDataSource>";
    for (const char* layer : {"IsolatedNode", "ConnectedNode", "Edge", "SOUNDG", "DEPCNT", "BCNCAR"})
        vrt += QByteArray("<OGRVRTLayer name=\"") + layer + "\"><SrcDataSource>" + folder.toUtf8() + "/" + layer +
               ".geojson</SrcDataSource></OGRVRTLayer>";
    vrt += "</OGRVRTDataSource>";
    const QString source = folder + QStringLiteral("/cell.vrt");
    const QString out = folder + QStringLiteral("/HANDMADE.000");
    int code = -1;
    if (!vectortest::WriteText(source, vrt))
        return QString();
    bvtest::RunProgram(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("S57"), out, source}, {}, &code);
    return code == 0 && QFileInfo::exists(out) ? out : QString();
}

QByteArray ReadS57Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A cell written by the peer's writer reads back as the peer reads it: the soundings with their
// depths, the contour along its reversed edge, the beacon with its attributes.
TEST(S57Reader, CellWrittenByThePeerReadsAsThePeerReadsIt)
{
    BV_REQUIRE_PEER("ogr2ogr");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("s57_written"));
    const QString cell = WriteCellWithPeer(folder);
    ASSERT_FALSE(cell.isEmpty());
    CLayer layer;
    CFileS57 reader;
    ASSERT_EQ(reader.Load(cell, &layer, true), 0) << reader.Error().toStdString();
    ASSERT_EQ(layer.shapes->GetCount(), 3u);
    const SCompared c = CompareWithPeer(layer, cell, true);
    EXPECT_TRUE(c.faults.isEmpty()) << c.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(c.features, 3);
    // By hand: shapes in RCID order; depths scaled by SOMF 10 (12.25 is stored as 122 or 123).
    CShape* sounding = layer.shapes->GetAt(0);
    ASSERT_EQ(sounding->GetType(), CShape::TypeMultiPoint);
    ASSERT_EQ(sounding->GetVertexCount(), 2u);
    EXPECT_NEAR(sounding->GetVertex(0)->z, 7.5, 1e-9);
    EXPECT_NEAR(sounding->GetVertex(1)->x, 4.2, 1e-7);
    CShape* contour = layer.shapes->GetAt(1);
    ASSERT_EQ(contour->GetType(), CShape::TypePolyline);
    ASSERT_GE(contour->GetVertexCount(), 2u);
    EXPECT_NEAR(contour->GetVertex(0)->x, 4.9, 1e-7);  // reversed: from the end node
    EXPECT_NEAR(contour->GetVertex(static_cast<unsigned>(contour->GetVertexCount() - 1))->x, 4.0, 1e-7);
    EXPECT_EQ(contour->GetAttributes()->Find(QStringLiteral("174"))->value.toDouble(), 10.5);  // VALDCO
    EXPECT_EQ(layer.shapes->GetAt(2)->GetAttributes()->Find(QStringLiteral("116"))->value, QStringLiteral("North Mark"));
    EXPECT_EQ(layer.coordinateSystem.datumId, 4326);
    EXPECT_NEAR(layer.minX, 4.0, 1e-9);
    EXPECT_NEAR(layer.maxY, 52.3, 1e-9);
}

// Damaged cells: cut anywhere inside a record, or with bytes flipped, a cell is refused with a
// reason and no shapes, or read; never more than its records hold.
TEST(S57Reader, TruncatedAndBitFlippedCellsAreRefusedCleanly)
{
    const QString source = bvtest::SharedTestData(QStringLiteral("enc/AA500011/AA500011.000"));
    BV_REQUIRE_PEER_FILE(source);
    const QByteArray cell = ReadS57Bytes(source);
    ASSERT_GT(cell.size(), 1000);
    // The record boundaries, where a cut leaves a shorter but well-formed file.
    std::set<qsizetype> boundaries;
    {
        CIso8211Reader reader;
        ASSERT_TRUE(reader.Open(source.toStdString()));
        CIso8211Record record;
        boundaries.insert(static_cast<qsizetype>(reader.Position()));
        while (reader.ReadRecord(record))
            boundaries.insert(static_cast<qsizetype>(reader.Position()));
        EXPECT_TRUE(reader.Error().empty());
    }
    const QString folder = bvtest::NewTempFolder(QStringLiteral("s57_damaged"));
    const QString path = folder + QStringLiteral("/DAMAGED.000");
    int refusedCuts = 0;
    for (qsizetype cut = 0; cut < cell.size(); cut += 37) {
        ASSERT_TRUE(vectortest::WriteText(path, cell.left(cut)));
        CLayer layer;
        CFileS57 reader;
        const int result = reader.Load(path, &layer, false);
        if (boundaries.count(cut))
            continue;
        EXPECT_EQ(result, -1) << "cut at " << cut;
        EXPECT_EQ(layer.shapes->GetCount(), 0u) << "cut at " << cut;
        EXPECT_FALSE(reader.Error().isEmpty()) << "cut at " << cut;
        ++refusedCuts;
    }
    EXPECT_GT(refusedCuts, 200);
    std::uint32_t seed = 12345;
    int refusedFlips = 0;
    for (int i = 0; i < 300; ++i) {
        QByteArray flipped = cell;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            const auto at = static_cast<qsizetype>((seed >> 8) % static_cast<std::uint32_t>(flipped.size()));
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << ((seed >> 4) & 7)));
        }
        ASSERT_TRUE(vectortest::WriteText(path, flipped));
        CLayer layer;
        CFileS57 reader;
        if (reader.Load(path, &layer, false) != 0) {
            EXPECT_EQ(layer.shapes->GetCount(), 0u);
            EXPECT_FALSE(reader.Error().isEmpty());
            ++refusedFlips;
        }
    }
    EXPECT_GT(refusedFlips, 0);
}

// Update files: found beside the cell or in the sibling folder of their number, applied in order.
// A record that cannot be applied (its target missing, an insert of a record that exists) is
// skipped and counted and the rest of the file and the later files still apply; a record's version
// is taken over without comparing; a file that is not the update due is refused whole. Each file
// with skipped records, or refused, gives one line naming the cell, the file and the count, in the
// General log and in the status bar.
TEST(S57Reader, UpdatesApplyInOrderSkippingTheRecordsThatCannotApply)
{
    const QString base = bvtest::SharedTestData(QStringLiteral("enc/AA500012/AA500012.000"));
    const QString update = bvtest::SharedTestData(QStringLiteral("enc/AA500012/AA500012.001"));
    BV_REQUIRE_PEER_FILE(update);
    // The shapes' RCID, OBJL, RVER and vertex count, in order.
    auto load = [](const QString& cell, CFileS57& reader) {
        CLayer layer;
        EXPECT_EQ(reader.Load(cell, &layer, true), 0);
        QStringList shapes;
        for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
            CShape* shape = layer.shapes->GetAt(static_cast<unsigned>(i));
            CShapeAttributes* a = shape->GetAttributes();
            std::vector<CShapeVertex*> vertices;
            shape->CollectVertices(vertices);
            shapes << QStringLiteral("%1/%2/%3/%4").arg(a->Find(QStringLiteral("RCID"))->value, a->Find(QStringLiteral("OBJL"))->value,
                                                        a->Find(QStringLiteral("RVER"))->value).arg(vertices.size());
        }
        return shapes;
    };
    CFileS57 plain;
    ASSERT_EQ(plain.ReadCell(base, false), 0);
    CFileS57 updated;
    const QStringList updatedShapes = load(base, updated);
    ASSERT_EQ(updated.AppliedUpdates().size(), 1);
    EXPECT_EQ(updated.SkippedRecords(), 0);
    EXPECT_TRUE(updated.Messages().isEmpty());
    EXPECT_EQ(updated.Tables().updateNumber, 1);
    // The update inserts edge 7, deletes edge 2 and gives features 1, 2, 4, 6 and 7 new spatial
    // pointers, each as version 2.
    EXPECT_EQ(plain.Tables().features.at(1).rver, 1);
    EXPECT_EQ(updated.Tables().features.at(1).rver, 2);
    EXPECT_EQ(plain.Tables().edges.count(7), 0u);
    EXPECT_EQ(updated.Tables().edges.count(7), 1u);
    EXPECT_EQ(updated.Tables().edges.count(2), 0u);

    const QString root = bvtest::NewTempFolder(QStringLiteral("s57_updates"));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("CELL/0")) && QDir(root).mkpath(QStringLiteral("CELL/1")));
    const QString cell = root + QStringLiteral("/CELL/0/AA500012.000");
    ASSERT_TRUE(QFile::copy(base, cell));
    ASSERT_TRUE(QFile::copy(update, root + QStringLiteral("/CELL/1/AA500012.001")));
    {
        CFileS57 reader;
        EXPECT_EQ(load(cell, reader), updatedShapes) << "found in the sibling folder of its number";
        EXPECT_EQ(reader.AppliedUpdates().size(), 1);
        EXPECT_TRUE(reader.Messages().isEmpty());
    }

    // The same update again as number 2: its insert names a record that exists now (kept as it
    // is) and its delete a record that is gone, both skipped; its modifications apply again,
    // version 2 over version 2.
    QByteArray bytes = ReadS57Bytes(update);
    const QByteArray number = "AA500012.001\x1f" "1\x1f" "1\x1f";
    const qsizetype at = bytes.indexOf(number);
    ASSERT_GT(at, 0) << "the identification names edition 1, update 1";
    QByteArray second = bytes;
    second[at + number.size() - 2] = '2';
    const QString secondPath = root + QStringLiteral("/CELL/0/AA500012.002");
    ASSERT_TRUE(vectortest::WriteText(secondPath, second));
    {
        bvtest::CLogCapture capture;
        CFileS57 reader;
        EXPECT_EQ(load(cell, reader), updatedShapes);
        EXPECT_EQ(reader.AppliedUpdates().size(), 2);
        EXPECT_TRUE(reader.RefusedUpdates().isEmpty());
        EXPECT_EQ(reader.SkippedRecords(), 2);
        EXPECT_EQ(reader.Tables().updateNumber, 2);
        const QString line = QStringLiteral("Cell AA500012.000: update AA500012.002 applied without 2 record(s) that could not be "
                                            "applied (first record RCNM=130 RCID=7: it inserts a record that already exists (the "
                                            "existing one is kept)).");
        EXPECT_EQ(reader.Messages(), QStringList{line});
        EXPECT_EQ(capture.Texts(LOG_WARNING, QStringLiteral("General")), QStringList{QStringLiteral("[S-57] ") + line});
        const QStringList status = capture.NoticeTexts(UM_STATUS_NOTICE);
        EXPECT_TRUE(status.contains(line)) << status.join(QLatin1Char('\n')).toStdString();
    }

    // The same update unchanged as number 2: not the update due, refused whole; number 1 stays.
    ASSERT_TRUE(vectortest::WriteText(secondPath, bytes));
    {
        CFileS57 reader;
        EXPECT_EQ(load(cell, reader), updatedShapes);
        EXPECT_EQ(reader.RefusedUpdates(), QStringList{secondPath});
        ASSERT_EQ(reader.Messages().size(), 1);
        EXPECT_EQ(reader.Messages()[0], QStringLiteral("Cell AA500012.000: update AA500012.002 refused: it is update number 1 where "
                                                       "number 2 was due; the cell is kept as it was before this update."));
        EXPECT_EQ(reader.Tables().updateNumber, 1);
    }

    // The last modification of update 1 made to point at a feature that does not exist: that
    // record alone is skipped; the records before it, and update 2, still apply.
    qsizetype patchAt = -1;
    std::int32_t patchedRcid = 0;
    {
        CIso8211Reader reader;
        ASSERT_TRUE(reader.Open(update.toStdString()));
        CIso8211Record record;
        std::size_t start = reader.Position();
        while (reader.ReadRecord(record)) {
            const CIso8211Field* frid = record.FindField("FRID");
            if (frid && frid->size > 5 && frid->defn->FindSubfield("RUIN") >= 0) {
                std::vector<std::vector<CIso8211Value>> rows;
                record.Split(*frid, rows);
                const int ruin = static_cast<int>(CIso8211Record::IntValue(frid->defn->subfields[frid->defn->FindSubfield("RUIN")],
                                                                           rows[0][frid->defn->FindSubfield("RUIN")]));
                if (ruin == 3) {
                    patchAt = static_cast<qsizetype>(start + frid->offset + 1);  // RCID follows the one-byte RCNM
                    patchedRcid = static_cast<std::int32_t>(CIso8211Record::IntValue(frid->defn->subfields[1], rows[0][1]));
                }
            }
            start = reader.Position();
        }
    }
    ASSERT_GT(patchAt, 0);
    ASSERT_EQ(patchedRcid, 2);
    const std::int32_t missing = 999999;
    for (int b = 0; b < 4; ++b) {
        bytes[patchAt + b] = static_cast<char>((missing >> (8 * b)) & 0xff);
        second[patchAt + b] = bytes[patchAt + b];
    }
    ASSERT_TRUE(vectortest::WriteText(root + QStringLiteral("/CELL/1/AA500012.001"), bytes));
    ASSERT_TRUE(vectortest::WriteText(secondPath, second));
    {
        CFileS57 reader;
        CLayer layer;
        ASSERT_EQ(reader.Load(cell, &layer, true), 0);
        EXPECT_EQ(reader.AppliedUpdates().size(), 2);
        EXPECT_EQ(reader.SkippedRecords(), 1 + 3);
        ASSERT_EQ(reader.Messages().size(), 2);
        EXPECT_EQ(reader.Messages()[0],
                  QStringLiteral("Cell AA500012.000: update AA500012.001 applied without 1 record(s) that could not be applied "
                                 "(first record RCNM=100 RCID=999999: the record it changes does not exist)."));
        EXPECT_TRUE(reader.Messages()[1].startsWith(QStringLiteral("Cell AA500012.000: update AA500012.002 applied without 3 record(s)")))
            << reader.Messages()[1].toStdString();
        // Feature 2 keeps the pointers of the base cell; the others have those of the update.
        for (const auto& [rcid, f] : updated.Tables().features) {
            const SS57Feature& g = reader.Tables().features.at(rcid);
            const SS57Feature& expected = rcid == patchedRcid ? plain.Tables().features.at(rcid) : f;
            EXPECT_EQ(g.rver, expected.rver) << rcid;
            ASSERT_EQ(g.spatial.size(), expected.spatial.size()) << rcid;
            for (std::size_t i = 0; i < g.spatial.size(); ++i)
                EXPECT_EQ(g.spatial[i].rcid, expected.spatial[i].rcid) << rcid;
        }
        EXPECT_EQ(reader.Tables().edges.count(7), 1u);
        EXPECT_EQ(reader.Tables().edges.count(2), 0u);
    }
}

// Opened as a map layer of a UTM zone 31 north project: the cell needs no projection dialog (it
// is WGS 84 longitude and latitude) and its vertices land where cs2cs puts them.
TEST(S57Reader, CellOpensAsMapLayerInTheProjectSystem)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("cs2cs");
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("s57_layer"));
    const QString cell = WriteCellWithPeer(folder);
    ASSERT_FALSE(cell.isEmpty());
    CLayers layers;
    ASSERT_TRUE(layers.AddFile(cell, LAYER_VECTOR, MAP_S57));
    CLayer* layer = layers.GetAt(0);
    EXPECT_FALSE(layer->failed);
    EXPECT_EQ(layer->format, MAP_S57);
    EXPECT_EQ(layer->coordinateSystem.datumId, 4326);
    ASSERT_EQ(layer->shapes->GetCount(), 3u);
    const auto expected = vectortest::Cs2cs(QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:32631"), "52.2 4.1\n52.15 4.3\n");
    ASSERT_EQ(expected.size(), 2u);
    CShape* sounding = layer->shapes->GetAt(0);
    EXPECT_NEAR(sounding->GetVertex(0)->x, expected[0].first, 0.001);
    EXPECT_NEAR(sounding->GetVertex(0)->y, expected[0].second, 0.001);
    EXPECT_NEAR(sounding->GetVertex(0)->z, 7.5, 1e-9);
    std::vector<CShapeVertex*> beacon;
    layer->shapes->GetAt(2)->CollectVertices(beacon);
    ASSERT_EQ(beacon.size(), 1u);
    EXPECT_NEAR(beacon[0]->x, expected[1].first, 0.001);
    EXPECT_NEAR(beacon[0]->y, expected[1].second, 0.001);
    ASSERT_NE(layer->properties->Find(QStringLiteral("STANDARD")), nullptr);
    EXPECT_EQ(layer->properties->Find(QStringLiteral("COMF"))->value.toDouble(), 10000000.0);

    // A file that is no cell is not opened.
    const QString bad = folder + QStringLiteral("/BROKEN.000");
    ASSERT_TRUE(vectortest::WriteText(bad, "not a chart"));
    EXPECT_FALSE(layers.AddFile(bad, LAYER_VECTOR, MAP_S57));
}

// Subfield values as the ISO 8211 formats give them, out-of-range floats included.
TEST(Iso8211Values, NumbersOfEachFormat)
{
    auto defn = [](char type, std::size_t width, bool isSigned = false, bool isFloat = false) {
        CIso8211SubfieldDefn d;
        d.type = type;
        d.width = width;
        d.isSigned = isSigned;
        d.isFloat = isFloat;
        return d;
    };
    const std::uint8_t minusTwo[] = {0xfe, 0xff, 0xff, 0xff};
    const std::uint8_t text[] = {'-', '4', '2'};
    double big = 1e175, nan = std::nan("");
    std::uint8_t bigBytes[8], nanBytes[8];
    std::memcpy(bigBytes, &big, 8);
    std::memcpy(nanBytes, &nan, 8);
    struct SCase {
        CIso8211SubfieldDefn defn;
        CIso8211Value value;
        long long expected;
    } cases[] = {
        {defn('b', 4, true), {minusTwo, 4}, -2},
        {defn('b', 4, false), {minusTwo, 4}, 4294967294LL},
        {defn('b', 2, true), {minusTwo, 2}, -2},
        {defn('I', 0), {text, 3}, -42},
        {defn('b', 8, false, true), {bigBytes, 8}, 0},  // outside the integer range
        {defn('b', 8, false, true), {nanBytes, 8}, 0},
        {defn('b', 4, true), {nullptr, 0}, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CIso8211Record::IntValue(c.defn, c.value), c.expected);
    EXPECT_EQ(CIso8211Record::FloatValue(defn('R', 0), {text, 3}), -42.0);
}
