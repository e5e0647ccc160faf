#pragma once
// The camera, the fit of the surface into view, the light and the north arrow placement of the
// terrain view, and the readout of the easting and northing under the cursor. Pure functions.
#include <QMatrix4x4>
#include <QString>
#include <QVector3D>

struct SCamera {
    float distance = 2.0f;
    float direction = 90.0f;   // degrees around the vertical axis
    float pitch = 10.0f;       // degrees above the horizontal plane
    float offsetX = 0.0f;      // kept with the camera, not used in drawing
    float offsetY = 0.0f;
};

namespace terrainview {

constexpr float kMinDistance = 0.1f;
constexpr float kPitchLimit = 89.99f;

// Perspective with a vertical field of view of 70 degrees, near 0.01 and far 1000.
QMatrix4x4 Projection(int width, int height);
// The eye on its orbit around the origin.
QVector3D Eye(const SCamera& camera);
QMatrix4x4 View(const SCamera& camera);
// Moves the centre of the box to the origin and scales its largest half extent to 1.
QMatrix4x4 ModelMatrix(const float boxMin[3], const float boxMax[3]);
// The camera's distance, from its own up to the far plane, at which every corner of the box, as
// drawn (positions times the exaggeration, then the model matrix of the box), lies in a view of
// width x height pixels.
float FitDistance(SCamera camera, int width, int height, const float boxMin[3], const float boxMax[3],
                  const QVector3D& exaggeration);
// Unit vector towards the light; azimuth kept within 0..359.9, elevation within 0..90 degrees.
QVector3D LightPosition(int azimuth, int elevation);
// Places the north arrow, a square of a tenth of the viewport height, in the top left corner,
// turned by the angle (degrees) about the screen normal.
QMatrix4x4 NorthIndicatorMatrix(unsigned width, unsigned height, float angle);
// The arrow's rotation for the camera.
float NorthIndicatorAngle(const SCamera& camera);

// Two-sided ray-triangle test (points behind the origin of the ray count too); u and v are the
// barycentric weights of the second and third corner.
bool IntersectRayTriangle(const QVector3D& origin, const QVector3D& direction, const QVector3D& v0,
                          const QVector3D& v1, const QVector3D& v2, float& u, float& v);

struct SPick {
    int x = 0, y = 0;
    int width = 1, height = 1;
    QVector3D eye;
    double extent[4] = {0.0, 0.0, 1.0, 1.0};   // xmin, ymin, xmax, ymax
    QMatrix4x4 projection, view, model;
    bool hit = false;
    double easting = 0.0, northing = 0.0;
};

// The point of the plane of value 0 under the pixel (x, y). Sets hit, easting and northing.
void PickPosition(SPick& pick);
// "Easting: %.3lf Northing: %.3lf", or the N/A text when nothing was hit.
QString CursorText(const SPick& pick);

} // namespace terrainview
