#pragma once
// A matrix from points read off a regular lattice (an ASCII file of x, y, z written row by row or
// column by column): the order and the spacing are found from the points, the lattice spans every
// point (a point on the far edge gets the last column or row), and every value lands on the node
// computed from its own position.
#include <cstdint>
#include <vector>

#include "canvas/ShapeVertex.h"

class CGrid;

struct AsciiMatrixShape {
    enum Order { ORDER_UNKNOWN = 0, ORDER_ROWS = 1, ORDER_COLUMNS = 2 };
    int order = ORDER_UNKNOWN;
    double spacing = 0.0;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    uint16_t columns = 0, rows = 0;
};

enum AsciiMatrixResult {
    ASCII_MATRIX_OK = 0,
    ASCII_MATRIX_NO_ORDER = -1,      // no pair of points decides between rows and columns
    ASCII_MATRIX_SPACING = -2,       // x and y spacings differ, or one is zero
    ASCII_MATRIX_TOO_LARGE = -3,     // more than 65535 columns or rows
    ASCII_MATRIX_NO_MEMORY = -4,     // the grid could not be created
};

// Finds the order, extent, spacing and size of the lattice (coordinates rounded to 3 decimals).
int DetectAsciiMatrixShape(const std::vector<CShapeVertex>& points, AsciiMatrixShape& shape);
// Detects the shape and fills layer 0 of the grid (created here, extent and cell size set) with
// the z of every point at its node.
int BuildAsciiMatrix(const std::vector<CShapeVertex>& points, CGrid& grid, AsciiMatrixShape& shape);
