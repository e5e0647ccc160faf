#pragma once
// A point of the shape model: easting (or longitude), northing (or latitude) and height or depth,
// with three values that the owner of the vertex may use as it likes (a mark and two numbers, for
// example a selection flag and a screen position). The operators are virtual, as in the record
// layout that stored files and plug-ins were built against.
#include <cstdint>

class CShapeVertex final {
public:
    CShapeVertex() = default;
    CShapeVertex(double x, double y, double z = 0.0) : x(x), y(y), z(z) {}
    // Copies the coordinates only; the caller-defined fields start at zero.
    CShapeVertex(const CShapeVertex& other) : x(other.x), y(other.y), z(other.z) {}

    CShapeVertex* Clone() const;
    void Clear();
    void SetPosition(const CShapeVertex* other);
    void Offset(double dx, double dy, double dz);
    double GetAngle() const;
    double GetLength() const;
    double DistanceTo(double px, double py) const;

    virtual CShapeVertex& operator=(const CShapeVertex& other);
    virtual CShapeVertex& operator+=(const CShapeVertex& other);
    virtual CShapeVertex& operator-=(const CShapeVertex& other);
    virtual CShapeVertex operator-(const CShapeVertex& other) const;
    virtual CShapeVertex operator+(const CShapeVertex& other) const;
    virtual CShapeVertex operator/(double divisor) const;
    virtual CShapeVertex operator/(const CShapeVertex& divisor) const;
    virtual CShapeVertex operator*(double factor) const;
    virtual bool operator<(const CShapeVertex& other) const;
    virtual bool operator==(const CShapeVertex& other) const;

    uint8_t flag = 0;
    int32_t tag1 = 0;
    int32_t tag2 = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
