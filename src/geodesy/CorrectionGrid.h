#pragma once
// Eastings and Northings corrections of a projected system, each read from a plain-text grid and
// interpolated bilinearly at a point.
#include <QString>
#include <cstdint>
#include <vector>

class CCorrectionGrid {
public:
    CCorrectionGrid() = default;
    virtual ~CCorrectionGrid() = default;

    // Reads one component; 0 on success, -1 when the file cannot be opened or holds no nodes.
    int LoadEastings(const QString& path);
    int LoadNorthings(const QString& path);
    // Both corrections at a point; false when a component is missing or the point lies outside.
    bool Lookup(double x, double y, double& dE, double& dN) const;

    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t count = 0;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double stepX = 0.0;
    double stepY = 0.0;
    std::vector<float> eastings;
    std::vector<float> northings;

private:
    int Load(const QString& path, std::vector<float>& values);
};
