#include "echogram/ui/NoDataText.h"

#include <algorithm>

namespace {

constexpr float kFullSize = 24.0f;
constexpr float kSmallest = 10.0f;   // smaller than this across, the words are turned
constexpr float kMargin = 3.0f;      // kept free on each side, clear of the box's frame

// The largest size up to the full one at which the words fit into width by height.
float FittingSize(const CCanvas& canvas, const QString& family, const QString& text, float width, float height)
{
    float size = kFullSize;
    for (int round = 0; round < 4 && size > 1.0f; ++round) {
        CTextFormatPtr format = canvas.CreateTextFormat(family, size);
        float w = 0.0f, h = 0.0f;
        if (format)
            canvas.MeasureText(format.get(), text, w, h);
        if (w <= 0.0f || h <= 0.0f)
            return 0.0f;
        if (w <= width && h <= height)
            return size;
        // Text grows about as its size; the next round checks the rounding of the smaller font.
        size = std::max(1.0f, size * std::min(width / w, height / h) * 0.98f);
    }
    return size > 1.0f ? size : 0.0f;
}

} // namespace

void DrawNoDataText(CCanvas& canvas, const QBrush* brush, const CRectF& box, const QString& family)
{
    const QString text = QStringLiteral("NO DATA");
    const float width = box.right - box.left - 2.0f * kMargin;
    const float height = box.bottom - box.top - 2.0f * kMargin;
    if (!brush || width <= 1.0f || height <= 1.0f)
        return;
    const float across = FittingSize(canvas, family, text, width, height);
    const float along = across < kSmallest ? FittingSize(canvas, family, text, height, width) : 0.0f;
    const bool turned = along > across;
    const float size = turned ? along : across;
    if (size <= 0.0f)
        return;
    CTextFormatPtr format = canvas.CreateTextFormat(family, size);
    if (!format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    if (!turned) {
        canvas.DrawText(brush, box.left, box.top, box.right, box.bottom, format.get(), text);
        return;
    }
    // Read from the bottom up: the box's height runs across the turned words.
    const float cx = (box.left + box.right) / 2.0f, cy = (box.top + box.bottom) / 2.0f;
    const float halfAcross = (box.bottom - box.top) / 2.0f, halfDown = (box.right - box.left) / 2.0f;
    canvas.SetRotation(cx, cy, -90.0f);
    canvas.DrawText(brush, cx - halfAcross, cy - halfDown, cx + halfAcross, cy + halfDown, format.get(), text);
    canvas.SetRotation(cx, cy, 0.0f);
}
