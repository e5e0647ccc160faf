// Camera, fit, light, arrow placement and the cursor readout of the terrain view.
#include "ViewMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace terrainview {

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;
}

QMatrix4x4 Projection(int width, int height)
{
    QMatrix4x4 m;
    // A width or height of 0 counts as 1 pixel, so the aspect ratio stays finite.
    m.perspective(70.0f, static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1)), 0.01f,
                  1000.0f);
    return m;
}

// Y points up. The default camera (distance 2, direction 90, pitch 10) stands at about (0, 0.35,
// 1.97).
QVector3D Eye(const SCamera& camera)
{
    const double p = camera.pitch * kDegree;
    const double d = camera.direction * kDegree;
    // Keeps the eye off the origin, where it would coincide with the point looked at.
    const double r = std::max(camera.distance, kMinDistance);
    return QVector3D(static_cast<float>(std::cos(d) * std::cos(p) * r), static_cast<float>(std::sin(p) * r),
                     static_cast<float>(std::sin(d) * std::cos(p) * r));
}

QMatrix4x4 View(const SCamera& camera)
{
    QMatrix4x4 m;
    // The up vector is fixed, so the pitch must stay short of 90 degrees either way, where the
    // line of sight would be parallel to it.
    m.lookAt(Eye(camera), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    return m;
}

QMatrix4x4 ModelMatrix(const float boxMin[3], const float boxMax[3])
{
    QMatrix4x4 m;
    // The negated test also catches NaN; a box still at its inverted start values gives the
    // identity.
    if (!(boxMin[0] <= boxMax[0]))
        return m;   // no vertex yet
    float scale = std::numeric_limits<float>::infinity();
    QVector3D centre;
    for (int i = 0; i < 3; ++i) {
        centre[i] = -(boxMin[i] + boxMax[i]) / 2.0f;
        const float half = (boxMax[i] - boxMin[i]) / 2.0f;
        // A flat axis sets no limit on the scale and is not divided by.
        if (half > 0.0f)
            scale = std::min(scale, 1.0f / half);
    }
    if (!std::isfinite(scale))
        scale = 1.0f;   // a single point
    // Each call multiplies on the right, so a point is translated first and scaled second. A box
    // of x 0..100, y 0..10, z -50..0 gets the scale 0.02, and its corner (100, 10, 0) lands on (1,
    // 0.1, 0.5).
    m.scale(scale);
    m.translate(centre);
    return m;
}

float FitDistance(SCamera camera, int width, int height, const float boxMin[3], const float boxMax[3],
                  const QVector3D& exaggeration)
{
    if (!(boxMin[0] <= boxMax[0]))
        return camera.distance;   // nothing to show
    const QMatrix4x4 projection = Projection(width, height);
    const QMatrix4x4 model = ModelMatrix(boxMin, boxMax);
    const auto inView = [&](const SCamera& c) {
        const QMatrix4x4 all = projection * View(c) * model;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D p((corner & 1 ? boxMax : boxMin)[0], (corner & 2 ? boxMax : boxMin)[1],
                              (corner & 4 ? boxMax : boxMin)[2]);
            const QVector4D clip = all * QVector4D(p * exaggeration, 1.0f);
            // A corner behind the eye has w <= 0 and must fail before the comparisons with w mean
            // anything.
            if (!(clip.w() > 0.0f) || std::fabs(clip.x()) > clip.w() || std::fabs(clip.y()) > clip.w() ||
                std::fabs(clip.z()) > clip.w())
                return false;
        }
        return true;
    };
    // Steps of a twentieth back until all of it shows.
    camera.distance = std::max(camera.distance, kMinDistance);
    // The distance only grows, as in 2, 2.1, 2.205, so the result can exceed the tightest fit by
    // up to 5 percent. The limit ends the loop for a box that never fits.
    while (!inView(camera) && camera.distance < 1000.0f)
        camera.distance *= 1.05f;
    return std::min(camera.distance, 1000.0f);
}

QVector3D LightPosition(int azimuth, int elevation)
{
    // Angles are clamped, not wrapped: 370 becomes 359.9 and -10 becomes 0. The axes are those of
    // Eye, so equal angles put light and camera on the same side.
    const double az = std::clamp(static_cast<float>(azimuth), 0.0f, 359.9f) * kDegree;
    const double el = std::clamp(static_cast<float>(elevation), 0.0f, 90.0f) * kDegree;
    return QVector3D(static_cast<float>(std::cos(az) * std::cos(el)), static_cast<float>(std::sin(el)),
                     static_cast<float>(std::sin(az) * std::cos(el)));
}

QMatrix4x4 NorthIndicatorMatrix(unsigned width, unsigned height, float angle)
{
    const float w = static_cast<float>(std::max(width, 1u));
    const float h = static_cast<float>(std::max(height, 1u));
    // Dividing by the aspect ratio keeps the arrow square: at 1600 x 800, g is 0.05, and one unit
    // spans 40 pixels both ways.
    const float g = 0.1f / (w / h);
    QMatrix4x4 m;
    m.translate(-(0.99f - g), 0.88f, 0.0f);
    m.scale(g, 0.1f, 1.0f);
    // Added last and so applied first: turning before the unequal scaling keeps the arrow from
    // shearing.
    m.rotate(angle, 0.0f, 0.0f, 1.0f);
    return m;
}

float NorthIndicatorAngle(const SCamera& camera)
{
    // The two cases lie half a turn apart: direction 90 gives 0 seen from below and -180
    // otherwise, a pitch of 0 included.
    return camera.pitch < 0.0f ? camera.direction - 90.0f : camera.direction - 270.0f;
}

bool IntersectRayTriangle(const QVector3D& origin, const QVector3D& direction, const QVector3D& v0,
                          const QVector3D& v1, const QVector3D& v2, float& u, float& v)
{
    const QVector3D e1 = v1 - v0;
    const QVector3D e2 = v2 - v0;
    const QVector3D p = QVector3D::crossProduct(direction, e2);
    const float det = QVector3D::dotProduct(e1, p);
    // A ray parallel to the triangle, or a triangle without area, ends here with u and v
    // untouched.
    if (std::fabs(det) < std::numeric_limits<float>::epsilon())
        return false;
    const float inv = 1.0f / det;
    const QVector3D t = origin - v0;
    u = QVector3D::dotProduct(t, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const QVector3D q = QVector3D::crossProduct(t, e1);
    v = QVector3D::dotProduct(direction, q) * inv;
    return v >= 0.0f && u + v <= 1.0f;
}

void PickPosition(SPick& pick)
{
    pick.hit = false;
    pick.easting = 0.0;
    pick.northing = 0.0;
    const float nx = 2.0f * static_cast<float>(pick.x) / static_cast<float>(std::max(pick.width, 1)) - 1.0f;
    // Pixel rows count downwards and clip space upwards, hence the flip: in a height of 600, row
    // 150 gives 0.5.
    const float ny = 1.0f - 2.0f * static_cast<float>(pick.y) / static_cast<float>(std::max(pick.height, 1));
    QVector4D r = pick.projection.inverted() * QVector4D(nx, ny, -1.0f, 1.0f);
    // With w = 0 this is a direction, which the translation in the view matrix cannot shift; z =
    // -1 points forward.
    r = QVector4D(r.x(), r.y(), -1.0f, 0.0f);
    const QVector3D d = (pick.view.inverted() * r).toVector3D().normalized();

    const double xmin = pick.extent[0], ymin = pick.extent[1];
    // Subtracted in double before narrowing, so large coordinates do not cost the width its
    // precision.
    const float W = static_cast<float>(pick.extent[2] - xmin);
    const float H = static_cast<float>(pick.extent[3] - ymin);
    const QMatrix4x4& M = pick.model;
    // North is -z: a is the north-west corner, b north-east, c south-west and e south-east.
    const QVector3D a = M.map(QVector3D(0, 0, -H)), b = M.map(QVector3D(W, 0, -H)), c = M.map(QVector3D(0, 0, 0)),
                    e = M.map(QVector3D(W, 0, 0));
    float u = 0.0f, v = 0.0f;
    if (IntersectRayTriangle(pick.eye, d, a, b, c, u, v)) {
        pick.hit = true;
        // From a, u runs east and v south. With eastings 100..200 and northings 500..700, u = 0.25
        // and v = 0.5 give 125 and 600.
        pick.easting = xmin + u * (pick.extent[2] - xmin);
        pick.northing = ymin + (1.0 - v) * (pick.extent[3] - ymin);
    } else if (IntersectRayTriangle(pick.eye, d, e, c, b, u, v)) {
        pick.hit = true;
        // From e, u runs west and v north, so the easting is the mirrored one here.
        pick.easting = xmin + (1.0 - u) * (pick.extent[2] - xmin);
        pick.northing = ymin + v * (pick.extent[3] - ymin);
    }
}

QString CursorText(const SPick& pick)
{
    if (!pick.hit)
        return QStringLiteral("Easting: N/A Northing: N/A");
    return QString::asprintf("Easting: %.3lf Northing: %.3lf", pick.easting, pick.northing);
}

} // namespace terrainview
