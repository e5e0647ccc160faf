// Picking, dragging and editing the project's objects on the map; the context menu.
#include <QMenu>

#include "map/ui/SurveyView.h"

bool CSurveyView::HitTest(QPoint point, bool edit, bool grab)
{
    (void)point;
    (void)edit;
    (void)grab;
    return false;
}

void CSurveyView::DragSelected(QPoint point)
{
    (void)point;
}

void CSurveyView::DropDragged(QPoint point)
{
    (void)point;
}

void CSurveyView::DeleteSelected()
{
}

QMenu* CSurveyView::BuildContextMenu(QPoint point, bool hit)
{
    (void)point;
    (void)hit;
    return nullptr;
}

void CSurveyView::ShowContextMenu(QPoint point)
{
    (void)point;
}

bool CSurveyView::OnContextCommand(int id)
{
    (void)id;
    return false;
}

void CSurveyView::OpenWebMap(QPoint point)
{
    (void)point;
}

void CSurveyView::AddWaypointAt(QPoint point)
{
    (void)point;
}

void CSurveyView::AddCommentAt(QPoint point)
{
    (void)point;
}

void CSurveyView::AddSoundingAt(QPoint point)
{
    (void)point;
}

void CSurveyView::AddBoundaryPointAt(QPoint point)
{
    (void)point;
}

void CSurveyView::AddSectionAt(QPoint point)
{
    (void)point;
}
