/*
 * Does arithmetic on a point of three coordinates that also carries a flag and two tags. Clone and
 * assignment take over all six fields, while SetPosition, Offset and the compound operators leave
 * flag and tags alone. The binary arithmetic operators build a new vertex, whose flag and tags are
 * therefore zero.
 */
#include "canvas/ShapeVertex.h"

#include <cmath>

CShapeVertex* CShapeVertex::Clone() const
{
    // The copy constructor would drop flag and tags, so they are set one by one. The caller owns
    // the result.
    auto* v = new CShapeVertex(x, y, z);
    v->flag = flag;
    v->tag1 = tag1;
    v->tag2 = tag2;
    return v;
}

void CShapeVertex::Clear()
{
    flag = 0;
    tag1 = tag2 = 0;
    x = y = z = 0.0;
}

void CShapeVertex::SetPosition(const CShapeVertex* other)
{
    if (!other)
        return;
    x = other->x;
    y = other->y;
    z = other->z;
}

void CShapeVertex::Offset(double dx, double dy, double dz)
{
    x += dx;
    y += dy;
    z += dz;
}

double CShapeVertex::GetAngle() const
{
    // Degrees counter-clockwise from the x axis, z ignored: (0, 1) gives 90, (0, -1) gives -90.
    return std::atan2(y, x) * 57.29577951308232;
}

double CShapeVertex::GetLength() const
{
    return std::sqrt(x * x + y * y + z * z);
}

double CShapeVertex::DistanceTo(double px, double py) const
{
    return std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
}

CShapeVertex& CShapeVertex::operator=(const CShapeVertex& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    flag = other.flag;
    tag1 = other.tag1;
    tag2 = other.tag2;
    return *this;
}

CShapeVertex& CShapeVertex::operator+=(const CShapeVertex& other)
{
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

CShapeVertex& CShapeVertex::operator-=(const CShapeVertex& other)
{
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

CShapeVertex CShapeVertex::operator-(const CShapeVertex& other) const
{
    return CShapeVertex(x - other.x, y - other.y, z - other.z);
}

CShapeVertex CShapeVertex::operator+(const CShapeVertex& other) const
{
    return CShapeVertex(x + other.x, y + other.y, z + other.z);
}

CShapeVertex CShapeVertex::operator/(double divisor) const
{
    return CShapeVertex(x / divisor, y / divisor, z / divisor);
}

CShapeVertex CShapeVertex::operator/(const CShapeVertex& divisor) const
{
    // A divisor built from x and y alone has z 0, which makes the z of the result infinite or NaN.
    return CShapeVertex(x / divisor.x, y / divisor.y, z / divisor.z);
}

CShapeVertex CShapeVertex::operator*(double factor) const
{
    return CShapeVertex(x * factor, y * factor, z * factor);
}

bool CShapeVertex::operator<(const CShapeVertex& other) const
{
    // Ignores z: (1, 2, 0) and (1, 2, 5) are equivalent in a sorted container, although operator==
    // tells them apart.
    if (x != other.x)
        return x < other.x;
    return y < other.y;
}

bool CShapeVertex::operator==(const CShapeVertex& other) const
{
    return x == other.x && y == other.y && z == other.z;
}
