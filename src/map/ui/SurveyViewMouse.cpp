// The mouse tools of the survey view.
#include <QMouseEvent>
#include <QWheelEvent>

#include "map/ui/SurveyView.h"

void CSurveyView::OnLButtonDown(QPoint point)
{
    (void)point;
}

void CSurveyView::OnLButtonUp(QPoint point)
{
    (void)point;
}

void CSurveyView::OnMouseMove(QPoint point, bool leftButton)
{
    (void)point;
    (void)leftButton;
}

void CSurveyView::OnMouseWheel(QPoint point, int delta)
{
    (void)point;
    (void)delta;
}

void CSurveyView::OnRButtonDown(QPoint point)
{
    (void)point;
}

void CSurveyView::QueryAt(QPoint point)
{
    (void)point;
}

void CSurveyView::UpdatePositionTexts(QPoint point)
{
    (void)point;
}

void CSurveyView::CloseOtherToolWindows()
{
}

void CSurveyView::UpdateCursor()
{
}

void CSurveyView::FinishPendingTool()
{
}

void CSurveyView::DestroyToolWindows()
{
}

void CSurveyView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CSurveyView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void CSurveyView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void CSurveyView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        FitAll();
}

void CSurveyView::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->position().toPoint(), event->angleDelta().y());
}
