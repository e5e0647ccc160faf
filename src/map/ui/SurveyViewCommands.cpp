// The view's commands (navigation keys, rotation, fit, copy, print) and its status panes.
#include <QKeyEvent>
#include <cfloat>

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/dialogs/DialogValue.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Status bar pane of an indicator id, or -1.
int PaneOfIndicator(int id)
{
    for (int pane = 0; pane < CStatusBarEx::PaneCount; ++pane)
        if (CStatusBarEx::Indicators[static_cast<size_t>(pane)] == id)
            return pane;
    return -1;
}

} // namespace

bool CSurveyView::OnCommand(int id)
{
    if ((id >= 35002 && id <= 35026) || id == 33670)
        return OnContextCommand(id);
    switch (id) {
    case 33836:
    case 33837:
    case 33827:
    case 33828:
    case 33829:
    case 33830:
        if (!m_chartView)
            return true;
        switch (id) {
        case 33836: m_chartView->ZoomIn(); break;
        case 33837: m_chartView->ZoomOut(); break;
        case 33827: m_chartView->PanUp(); break;
        case 33828: m_chartView->PanDown(); break;
        case 33829: m_chartView->PanLeft(); break;
        default: m_chartView->PanRight(); break;
        }
        RedrawAll();
        return true;
    case 33152: AskRotation(); return true;
    case 33154: RotateBy(-15.0); return true;
    case 33155: RotateBy(15.0); return true;
    case 33157:
        if (m_chartView) {
            m_chartView->SetRotation(0.0);
            RedrawAll();
        }
        return true;
    case 32784: FitAll(); return true;
    case 33049: CopyViewToClipboard(); return true;
    case 57607: OnFilePrint(false); return true;
    case 57608: OnFilePrint(true); return true;
    case 57609: OnFilePrintPreview(); return true;
    default: return false;
    }
}

bool CSurveyView::IsCommandEnabled(int id) const
{
    if (id == 57643 || id == 57644) {
        CSurveyApp* app = CSurveyApp::GetApp();
        CUndoRedo* history = ProjectLists().history;
        if (!history || !app || !app->IsProjectOpen())
            return false;
        return id == 57643 ? history->CanUndo() : history->CanRedo();
    }
    return true;
}

void CSurveyView::RotateBy(double degrees)
{
    if (!m_chartView)
        return;
    m_chartView->SetRotation(m_chartView->GetRotation() + degrees);
    RedrawAll();
}

void CSurveyView::AskRotation()
{
    if (!m_chartView)
        return;
    CDialogValue dialog(this);
    dialog.unitCode = 9501;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Decimal text with the C locale; what is not a number turns the map north up.
    const QByteArray text = dialog.valueText.trimmed().toUtf8();
    m_chartView->SetRotation(StrToDoubleC(text.constData()));
    RedrawAll();
}

void CSurveyView::FitAll()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CProjectLists& lists = ProjectLists();
    CLayers* layers = MapContext().layers;
    if (!m_chartView || !app || !layers || !lists.waypoints || !app->soundings || !app->rawDataFiles || !lists.areas ||
        !lists.comments || !app->sections)
        return;
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    layers->GetExtents(minX, minY, maxX, maxY);
    lists.waypoints->GetBounds(app->cfg.get(), minX, minY, maxX, maxY);
    app->soundings->GetBounds(minX, minY, maxX, maxY);
    app->rawDataFiles->GetExtent(minX, minY, maxX, maxY);
    lists.areas->GetBounds(minX, minY, maxX, maxY);
    lists.comments->GetBounds(app->cfg.get(), minX, minY, maxX, maxY);
    app->sections->GetBounds(minX, minY, maxX, maxY);
    // Nothing to fit (an empty project) leaves the view where it is.
    if (minX <= maxX && minY <= maxY)
        m_chartView->ZoomToExtent(minX, minY, maxX, maxY);
    RedrawAll();
}

QString CSurveyView::GetPaneText(int id, bool* changed)
{
    if (changed)
        *changed = false;
    CSurveyApp* app = CSurveyApp::GetApp();
    CCfg* cfg = app ? app->cfg.get() : nullptr;
    switch (id) {
    case 102: {
        if (changed)
            *changed = true;
        if (m_firstClickPending)
            return m_measureText;
        if (!m_chartView || !m_chartView->IsValid() || m_chartView->GetScreenWidth() <= 0 ||
            m_chartView->GetScreenHeight() <= 0)
            return QStringLiteral("N/A");
        CGlobalOptions* options = MapContext().options;
        return options && options->reservedInt2 == 1 ? m_geoText : m_gridText;
    }
    case 104: {
        if (!cfg)
            return QString();
        const CCoordSys map = cfg->GetMapCoordSys();
        if (changed)
            *changed = map.gridId != m_lastCoordSys;
        m_lastCoordSys = map.gridId;
        return FormatText("#%ld - ", static_cast<long>(map.gridId)) +
               (map.gridId != 0 ? map.projectedName : map.geographicName);
    }
    case 106:
    case 105: {
        if (!cfg)
            return QString();
        const std::int32_t unit = id == 106 ? cfg->GetHorizontalUnits() : cfg->GetVerticalUnits();
        int& last = id == 106 ? m_lastHorizontalUnit : m_lastVerticalUnit;
        if (changed)
            *changed = unit != last;
        last = unit;
        QString name;
        cfg->GetUnitName(unit, name);
        return (id == 106 ? QStringLiteral("H: ") : QStringLiteral("V: ")) + name;
    }
    default: return QString();
    }
}

void CSurveyView::UpdateStatusPanes()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    CStatusBarEx* bar = frame ? frame->StatusBar() : nullptr;
    if (!bar)
        return;
    for (int id : {102, 104, 106, 105}) {
        const int pane = PaneOfIndicator(id);
        bool changed = false;
        const QString text = GetPaneText(id, &changed);
        if (pane < 0 || !changed)
            continue;
        bar->SetPaneText(pane, text);
        if (id == 102)
            bar->EnablePane(pane, true);
    }
}

int CSurveyView::CommandOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return key == Qt::Key_P ? 57607 : 0;
    switch (key) {
    case Qt::Key_PageUp: return 33836;
    case Qt::Key_PageDown: return 33837;
    case Qt::Key_Up: return 33827;
    case Qt::Key_Down: return 33828;
    case Qt::Key_Left: return 33829;
    case Qt::Key_Right: return 33830;
    case Qt::Key_Home: return 33154;
    case Qt::Key_End: return 33155;
    default: return 0;
    }
}

void CSurveyView::keyPressEvent(QKeyEvent* event)
{
    const int id = CommandOfKey(event->key(), event->modifiers() & ~Qt::KeypadModifier);
    if (id != 0 && OnCommand(id)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
