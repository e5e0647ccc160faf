#pragma once
// Shared pieces of the vector map tests: fixtures written by ogr2ogr from WKT, the vertices of a
// layer, the map context with a UTM zone 31 north project and a log recorder.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

#include "canvas/Shape.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/chart/ChartTestSupport.h"
#include "support/TestSupport.h"

namespace vectortest {

inline bool WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Writes rows of WKT (an empty text: a feature without geometry) as a CSV file and has ogr2ogr turn
// it into a file of the driver; srs, when given, is assigned (a ".prj" for shapefiles). The output
// path, empty when ogr2ogr failed.
inline QString MakeFixture(const QString& folder, const QString& name, const QString& driver,
                           const QStringList& wkt, const QString& srs = QString(),
                           const QStringList& extra = {})
{
    QByteArray csv = "id,wkt\n";
    for (int i = 0; i < wkt.size(); ++i)
        csv += QByteArray::number(i + 1) + ",\"" + wkt[i].toUtf8() + "\"\n";
    const QString source = folder + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral("_src.csv");
    if (!WriteText(source, csv))
        return QString();
    const QString out = folder + QLatin1Char('/') + name;
    QStringList args{QStringLiteral("-f"), driver, out, source, QStringLiteral("-oo"), QStringLiteral("GEOM_POSSIBLE_NAMES=wkt"),
                     QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO")};
    if (!srs.isEmpty())
        args << QStringLiteral("-a_srs") << srs;
    args << extra;
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("ogr2ogr"), args, {}, &exitCode);
    return exitCode == 0 && QFileInfo::exists(out) ? out : QString();
}

// A shapefile of one line in WGS 84 with a text attribute outside ASCII ("K\u00e5de" in "name"),
// with its table's encoding file and a spatial index beside it; empty when it could not be made.
inline QString MakeAttributedShapefile(const QString& folder, const QString& name)
{
    return MakeFixture(folder, name + QStringLiteral(".shp"), QStringLiteral("ESRI Shapefile"),
                       {QStringLiteral("LINESTRING(4.49 52.09,4.51 52.1)")}, QStringLiteral("EPSG:4326"),
                       {QStringLiteral("-sql"), QStringLiteral("SELECT id, 'K\u00e5de' AS name FROM %1_src").arg(name),
                        QStringLiteral("-lco"), QStringLiteral("ENCODING=UTF-8"), QStringLiteral("-lco"),
                        QStringLiteral("SPATIAL_INDEX=YES")});
}

// Every vertex of every shape of the layer, in order.
inline std::vector<CShapeVertex> LayerVertices(CLayer& layer)
{
    std::vector<CShapeVertex> out;
    std::vector<CShapeVertex*> vertices;
    for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
        vertices.clear();
        layer.shapes->GetAt(static_cast<unsigned>(i))->CollectVertices(vertices);
        for (const CShapeVertex* v : vertices)
            out.push_back(*v);
    }
    return out;
}

// Easting and northing of WGS84 latitudes and longitudes in a projected EPSG system, by cs2cs; one
// pair per input line, empty on failure.
inline std::vector<std::pair<double, double>> Cs2cs(const QString& from, const QString& to, const QByteArray& input)
{
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("cs2cs"), {QStringLiteral("-d"), QStringLiteral("6"), from, to},
                                              input, &exitCode);
    std::vector<std::pair<double, double>> result;
    if (exitCode != 0)
        return result;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2)
            result.emplace_back(parts[0].toDouble(), parts[1].toDouble());
    }
    return result;
}

} // namespace vectortest
