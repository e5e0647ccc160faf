#include "processing/AsciiMatrix.h"

#include <cmath>

#include "processing/Grid.h"

namespace {

double AsciiMatrixRound3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

} // namespace

int DetectAsciiMatrixShape(const std::vector<CShapeVertex>& points, AsciiMatrixShape& shape)
{
    shape = AsciiMatrixShape();
    // Order: the first pair (1, 2), (3, 4), ... that moves along one axis only.
    for (size_t i = 0; i + 1 < points.size() && shape.order == AsciiMatrixShape::ORDER_UNKNOWN; i += 2) {
        const double x1 = AsciiMatrixRound3(points[i].x), y1 = AsciiMatrixRound3(points[i].y);
        const double x2 = AsciiMatrixRound3(points[i + 1].x), y2 = AsciiMatrixRound3(points[i + 1].y);
        if (x1 == x2 && y1 != y2)
            shape.order = AsciiMatrixShape::ORDER_COLUMNS;
        else if (x1 != x2 && y1 == y2)
            shape.order = AsciiMatrixShape::ORDER_ROWS;
    }
    if (shape.order == AsciiMatrixShape::ORDER_UNKNOWN)
        return ASCII_MATRIX_NO_ORDER;

    // Extent, and the first step along each axis between neighbours of one row (x) or column (y).
    // The first point has no predecessor, whatever its coordinates (0 is a position like any other).
    double dx = 0.0, dy = 0.0;
    bool first = true;
    double px = 0.0, py = 0.0;
    for (const CShapeVertex& p : points) {
        const double x = AsciiMatrixRound3(p.x), y = AsciiMatrixRound3(p.y);
        if (first) {
            shape.minX = shape.maxX = x;
            shape.minY = shape.maxY = y;
        } else {
            shape.minX = std::min(shape.minX, x);
            shape.maxX = std::max(shape.maxX, x);
            shape.minY = std::min(shape.minY, y);
            shape.maxY = std::max(shape.maxY, y);
            if (dx == 0.0 && (shape.order != AsciiMatrixShape::ORDER_ROWS || py == y))
                dx = AsciiMatrixRound3(std::fabs(px - x));
            if (dy == 0.0 && (shape.order != AsciiMatrixShape::ORDER_COLUMNS || px == x))
                dy = AsciiMatrixRound3(std::fabs(py - y));
        }
        px = x;
        py = y;
        first = false;
    }
    // A single row or column gives no step along the other axis: it takes the one found.
    if (dy == 0.0 && shape.minY == shape.maxY)
        dy = dx;
    if (dx == 0.0 && shape.minX == shape.maxX)
        dx = dy;
    if (dx == 0.0 || dx != dy || !std::isfinite(dx))
        return ASCII_MATRIX_SPACING;
    shape.spacing = dx;

    // Nodes on both edges: the count of steps plus one.
    const double columns = std::round((shape.maxX - shape.minX) / shape.spacing) + 1.0;
    const double rows = std::round((shape.maxY - shape.minY) / shape.spacing) + 1.0;
    if (!(columns <= 65535.0) || !(rows <= 65535.0))
        return ASCII_MATRIX_TOO_LARGE;
    shape.columns = static_cast<uint16_t>(columns);
    shape.rows = static_cast<uint16_t>(rows);
    return ASCII_MATRIX_OK;
}

int BuildAsciiMatrix(const std::vector<CShapeVertex>& points, CGrid& grid, AsciiMatrixShape& shape)
{
    const int result = DetectAsciiMatrixShape(points, shape);
    if (result != ASCII_MATRIX_OK)
        return result;
    if (!grid.Create(shape.columns, shape.rows, 1))
        return ASCII_MATRIX_NO_MEMORY;
    grid.SetExtent(shape.minX, shape.minY, shape.maxX, shape.maxY);
    grid.SetCellSize(shape.spacing);
    // Each node from the point's own offset to the lower-left corner, never from a running sum.
    const double columns = shape.columns, rows = shape.rows;
    for (const CShapeVertex& p : points) {
        const double c = std::floor((p.x - shape.minX) / shape.spacing + 0.5);
        const double r = std::floor((p.y - shape.minY) / shape.spacing + 0.5);
        if (!(c >= 0.0 && c < columns && r >= 0.0 && r < rows))
            continue;
        grid.SetValueAt(static_cast<uint32_t>(c) + static_cast<uint32_t>(r) * shape.columns, p.z, 0);
    }
    return ASCII_MATRIX_OK;
}
