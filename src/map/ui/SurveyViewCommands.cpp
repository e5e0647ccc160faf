// The view's commands (navigation keys, rotation, fit, undo and redo, print) and its status panes.
#include <QKeyEvent>

#include "map/ui/SurveyView.h"

bool CSurveyView::OnCommand(int id)
{
    if (id >= 35002 && id <= 35026)
        return OnContextCommand(id);
    if (id == 33670)
        return OnContextCommand(id);
    return false;
}

bool CSurveyView::IsCommandEnabled(int id) const
{
    (void)id;
    return true;
}

void CSurveyView::FitAll()
{
}

QString CSurveyView::GetPaneText(int id, bool* changed)
{
    (void)id;
    if (changed)
        *changed = false;
    return QString();
}

void CSurveyView::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
}
