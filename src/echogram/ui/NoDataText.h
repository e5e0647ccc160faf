#pragma once
// "NO DATA" in the middle of a plot that has nothing to show, kept inside the plot's box however
// narrow the panel: across the box at 24 pixels, or as much smaller as the box needs; a box too
// narrow for a readable size gets the words upright along its height.
#include <QString>

#include "canvas/Canvas.h"

void DrawNoDataText(CCanvas& canvas, const QBrush* brush, const CRectF& box, const QString& family);
