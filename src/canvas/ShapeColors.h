#pragma once
// Colours of the shape kinds; yellow always marks a selected shape.
#include "canvas/Canvas.h"

namespace shapecolors {
inline constexpr CColorF kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr CColorF kYellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr CColorF kBlack{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace shapecolors
