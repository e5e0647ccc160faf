#pragma once
// Datum shifts between geocentric frames for the geodesy database generator: seven-parameter
// (position vector) Helmert shifts, their exact affine form, composition and inversion, the
// Molodensky-Badekas shift as a Helmert shift, and a least-squares fit of seven parameters to a
// chain of steps that is no Helmert shift (geographic offsets).
#include <array>
#include <vector>

namespace datumshift {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

struct Ellipsoid {
    double a = 0.0;
    double invf = 0.0;   // 0 for a sphere
};

// X' = T + (1 + s) (I + W) X with W the small-angle rotation of the position vector convention.
struct Helmert {
    double t[3] = {0, 0, 0};   // metres
    double r[3] = {0, 0, 0};   // arc-seconds
    double s = 0.0;            // parts per million
};

// X' = t + m X.
struct Affine {
    Vec3 t{0, 0, 0};
    Mat3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

Affine ToAffine(const Helmert& h);
// The seven parameters nearest to an affine map that is a small rotation and scale: the scale
// from the determinant, the rotations from the skew part. Values below a billionth of their
// unit are taken as zero.
Helmert ToHelmert(const Affine& a);
// 'second' applied after 'first'.
Affine Compose(const Affine& first, const Affine& second);
Affine Inverse(const Affine& a);
// A rotation of the longitudes by 'seconds' arc-seconds east (a turn about the polar axis).
Affine LongitudeRotation(double seconds);
// The Molodensky-Badekas shift (parameters in position-vector convention about the pivot point
// P): X' = T + P + (1 + s) (I + W) (X - P), which is the Helmert shift with T - (1 + s) (I + W) P + P.
Helmert FromMolodenskyBadekas(const Helmert& h, const Vec3& pivot);

Vec3 Apply(const Affine& a, const Vec3& x);
// The shift as the program applies it (small-angle rotation).
Vec3 Apply(const Helmert& h, const Vec3& x);

// Latitude, longitude in degrees and height in metres to geocentric metres, and back.
Vec3 ToGeocentric(double lat, double lon, double h, const Ellipsoid& e);
void ToGeodetic(const Vec3& x, const Ellipsoid& e, double& lat, double& lon, double& h);

// One step of a chain: a geocentric affine map, or an offset of latitude and longitude (degrees,
// longitudes referred to Greenwich) from one ellipsoid to another at unchanged height.
struct Step {
    bool geographic = false;
    Affine affine;
    double dLat = 0.0, dLon = 0.0;
    Ellipsoid from, to;
};

Vec3 Apply(const std::vector<Step>& chain, const Vec3& x);
bool IsAffine(const std::vector<Step>& chain);
// The composition of a chain of affine steps.
Affine Compose(const std::vector<Step>& chain);

// A box of latitudes and longitudes in degrees; east may exceed 180 when the box crosses the
// antimeridian.
struct Box {
    double south = 0, north = 0, west = 0, east = 0;
};

// Positions spread over the box at height 0 on the ellipsoid, as geocentric coordinates.
std::vector<Vec3> SamplePoints(const Box& box, const Ellipsoid& e);
// The seven parameters that best carry the points through the chain (least squares).
Helmert Fit(const std::vector<Step>& chain, const std::vector<Vec3>& points);
// The largest distance in metres between the chain's and the shift's result over the points.
double Residual(const std::vector<Step>& chain, const Helmert& h, const std::vector<Vec3>& points);

} // namespace datumshift
