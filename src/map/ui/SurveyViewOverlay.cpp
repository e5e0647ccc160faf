// The mouse tools' overlays over the live picture (rubber shapes, drag preview): none yet.
#include <QPainter>

#include "map/ui/SurveyView.h"

void CSurveyView::PaintToolOverlays(QPainter& painter)
{
    (void)painter;
}
