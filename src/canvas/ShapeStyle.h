#pragma once
// Drawing style of a shape. Colours are COLORREF values (0x00BBGGRR).
#include <cstdint>

struct CShapeStyle {
    uint32_t lineColor = 0;        // line, outline and text colour
    uint32_t fillColor = 0xC0C0C0;
    uint8_t styleCode = 7;
    float lineWidth = 1.0f;        // pixels
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;

    CShapeStyle* Clone() const { return new CShapeStyle(*this); }
};
