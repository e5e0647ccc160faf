#pragma once
// Runs PROJ's command-line tools on a list of points and reads their answers back.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CCoordSys;

namespace geotest {

using Point3 = std::array<double, 3>;

// Ellipsoids handed to both sides by their numbers (+a/+rf, or +R for a sphere).
struct Ellipsoid {
    double a;
    double rf;   // 0: sphere
};

namespace ellipsoids {
constexpr Ellipsoid kGrs80{6378137.0, 298.257222101};
constexpr Ellipsoid kWgs84{6378137.0, 298.257223563};
constexpr Ellipsoid kAiry{6377563.396, 299.3249646};
constexpr Ellipsoid kBessel{6377397.155, 299.1528128};
constexpr Ellipsoid kIntl{6378388.0, 297.0};
constexpr Ellipsoid kClarkeIgn{6378249.2, 293.4660212936269};
constexpr Ellipsoid kClarke66{6378206.4, 294.9786982138982};
constexpr Ellipsoid kEverest{6377298.556, 300.8017};
constexpr Ellipsoid kSphere{6371000.0, 0.0};
} // namespace ellipsoids

inline QString EllipsoidArgs(const Ellipsoid& el)
{
    if (el.rf == 0.0)
        return QString::asprintf("+R=%.10g", el.a);
    return QString::asprintf("+a=%.10g +rf=%.16g", el.a, el.rf);
}


// PROJ's database and its data files (grids), as the peer's packages install them.
QString ProjDatabase();
QString ProjDataFile(const QString& name);

// Feeds "x y z" lines to the program and returns the first three numbers of each output line.
// Empty on failure. The test states the program with BV_REQUIRE_PEER first; a program missing here
// is a failure of the test.
std::vector<Point3> RunPeer(const QString& program, const QStringList& args, const std::vector<Point3>& points);

// Splits a PROJ definition into arguments ("+proj=longlat +ellps=intl" -> two arguments).
QStringList Args(const char* definition);

// Distance in metres between two geographic positions (degrees) that lie close together;
// longitudes that differ by whole turns are the same.
double GroundDistance(double lat1, double lon1, double lat2, double lon2);

// Which coordinates a point list holds: (longitude, latitude, height) or (easting, northing, height).
enum class Coords { Geographic, Grid };

// Converts every point from the source system to the target system with one transformer.
std::vector<Point3> TransformPoints(const CCoordSys& source, const CCoordSys& target, const std::vector<Point3>& points,
                                    Coords in = Coords::Geographic, Coords out = Coords::Geographic);

// Expects each geographic point within the tolerance (metres on the ground and in height) of the peer's.
void ExpectGeographicClose(const std::vector<Point3>& ours, const std::vector<Point3>& peer, double tolerance,
                           const char* what);

} // namespace geotest
