#pragma once
// A block definition of a drawing: its entities as shapes, in file order, and the header values
// that INSERT records refer to.
#include <QString>
#include <cstdint>

#include "canvas/Shapes.h"

class CFileDxfBlock : public CShapes {
public:
    CFileDxfBlock() = default;
    ~CFileDxfBlock() override = default;

    virtual bool operator<(const CFileDxfBlock& other) const { return name < other.name; }

    QString name;
    QString layerName;
    QString handle;
    double baseX = 0.0;
    double baseY = 0.0;
    int32_t colorNumber = 256;
    // All points of the block's shapes; what one insertion of the block copies.
    uint64_t vertexCount = 0;
};
