/*
 * Sends points as text through an external PROJ program, or in process through CProjections, and
 * returns lists that line up with the input by index so tests can compare them. RunPeer reports a
 * failed run as an empty list, which callers check before comparing. TransformPoints keeps one
 * transformer for the whole list, and ExpectGeographicClose measures the gap in metres, not
 * degrees.
 */
#include "PeerTools.h"
#include "geodesy/Projections.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>

namespace geotest {

QString ProjDatabase()
{
    return ProjDataFile(QStringLiteral("proj.db"));
}

QString ProjDataFile(const QString& name)
{
    return QStringLiteral("/usr/share/proj/") + name;
}

std::vector<Point3> RunPeer(const QString& program, const QStringList& args, const std::vector<Point3>& points)
{
    if (!bvtest::HaveProgram(program)) {
        ADD_FAILURE() << "peer program " << qPrintable(program)
                      << " is missing (the test must state it with BV_REQUIRE_PEER)";
        return {};
    }
    QByteArray input;
    char line[128];
    for (const Point3& p : points) {
        // Twelve decimals of a degree are about 0.1 micrometre on the ground (1e-12 * 111320 m),
        // far below the tests' tolerances.
        std::snprintf(line, sizeof line, "%.12f %.12f %.6f\n", p[0], p[1], p[2]);
        input += line;
    }
    int code = 0;
    const QByteArray output = bvtest::RunProgram(program, args, input, &code);
    if (code != 0)
        return {};
    std::vector<Point3> result;
    for (const QByteArray& row : output.split('\n')) {
        const QList<QByteArray> fields = row.simplified().split(' ');
        // Passes over the empty piece after the final newline. Columns beyond the third, such as
        // cct's time, are ignored.
        if (fields.size() < 3)
            continue;
        Point3 p{};
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
            p[static_cast<size_t>(i)] = fields[i].toDouble(&ok);
        // Dropping just the bad row would shift the later answers against their inputs.
        if (!ok)
            return {};
        result.push_back(p);
    }
    if (result.size() != points.size())
        return {};
    return result;
}

QStringList Args(const char* definition)
{
    return QString::fromLatin1(definition).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

double GroundDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double metresPerDegree = 111320.0;
    const double dN = (lat2 - lat1) * metresPerDegree;
    // The remainder makes 179.9 and -179.9 lie 0.2 degrees apart, not 359.8. The cosine is taken
    // at lat1, which suits close points.
    const double dE = std::remainder(lon2 - lon1, 360.0) * metresPerDegree * std::cos(lat1 * M_PI / 180.0);
    return std::hypot(dN, dE);
}

std::vector<Point3> TransformPoints(const CCoordSys& source, const CCoordSys& target, const std::vector<Point3>& points,
                                    Coords in, Coords out)
{
    CProjections t;
    t.SetSource(source);
    t.SetTarget(target);
    std::vector<Point3> result;
    for (const Point3& p : points) {
        if (in == Coords::Geographic) {
            t.longitude = p[0];
            t.latitude = p[1];
        } else {
            t.easting = p[0];
            t.northing = p[1];
        }
        // The height is both input and output of Transform, so it is set again for every point.
        t.height = p[2];
        t.Transform();
        if (out == Coords::Geographic)
            result.push_back({t.longitude, t.latitude, t.height});
        else
            result.push_back({t.easting, t.northing, t.height});
    }
    return result;
}

void ExpectGeographicClose(const std::vector<Point3>& ours, const std::vector<Point3>& peer, double tolerance,
                           const char* what)
{
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_EQ(ours.size(), peer.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_LT(GroundDistance(peer[i][1], peer[i][0], ours[i][1], ours[i][0]), tolerance)
            << what << " point " << i << ": " << ours[i][1] << " " << ours[i][0] << " vs " << peer[i][1] << " "
            << peer[i][0];
        EXPECT_NEAR(ours[i][2], peer[i][2], tolerance) << what << " height of point " << i;
    }
}

} // namespace geotest
