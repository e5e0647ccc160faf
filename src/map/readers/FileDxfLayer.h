#pragma once
// One entry of a drawing's layer table: name, colour number and the two switches that hide the
// layer's entities.
#include <QString>
#include <cstdint>

class CFileDxfLayer {
public:
    CFileDxfLayer() = default;
    CFileDxfLayer(const QString& name, int32_t colorNumber) : name(name), colorNumber(colorNumber) {}
    virtual ~CFileDxfLayer() = default;

    virtual CFileDxfLayer& Assign(const CFileDxfLayer& other)
    {
        name = other.name;
        colorNumber = other.colorNumber;
        frozen = other.frozen;
        off = other.off;
        return *this;
    }
    virtual bool operator<(const CFileDxfLayer& other) const { return name < other.name; }

    // A heap copy that the caller owns.
    CFileDxfLayer* Clone() const { return &(new CFileDxfLayer())->Assign(*this); }

    QString name;
    int32_t colorNumber = 0;   // 256 "by layer" for layers registered from entities
    uint8_t frozen = 0;        // bit 0 of the layer flags
    uint8_t off = 0;           // 1 when the colour number is negative
};
