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
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Status bar pane of an indicator id, or -1.
int PaneOfIndicator(int id)
{
    // The index that matches is the pane number handed to SetPaneText, so the order of
    // CStatusBarEx::Indicators decides where a text lands. If an id were listed twice, its first
    // pane would win.
    for (int pane = 0; pane < CStatusBarEx::PaneCount; ++pane)
        if (CStatusBarEx::Indicators[static_cast<size_t>(pane)] == id)
            return pane;
    return -1;
}

} // namespace

bool CSurveyView::OnCommand(int id)
{
    // This range test runs before the switch, so a view command given an id inside the range would
    // never reach its case below. The result of OnContextCommand is passed on as it is, and an id
    // it refuses counts as not handled.
    if ((id >= ID_MAP_ZOOM_IN && id <= ID_MAP_AIS_INFORMATION) || id == ID_MAP_REVERSE_SECTION)
        return OnContextCommand(id);
    switch (id) {
    case ID_VIEW_ZOOM_IN:
    case ID_VIEW_ZOOM_OUT:
    case ID_VIEW_PAN_UP:
    case ID_VIEW_PAN_DOWN:
    case ID_VIEW_PAN_LEFT:
    case ID_VIEW_PAN_RIGHT:
        // Without a chart view the command still counts as handled, so keyPressEvent accepts the
        // key instead of passing it to the base class.
        if (!m_chartView)
            return true;
        switch (id) {
        case ID_VIEW_ZOOM_IN: m_chartView->ZoomIn(); break;
        case ID_VIEW_ZOOM_OUT: m_chartView->ZoomOut(); break;
        case ID_VIEW_PAN_UP: m_chartView->PanUp(); break;
        case ID_VIEW_PAN_DOWN: m_chartView->PanDown(); break;
        case ID_VIEW_PAN_LEFT: m_chartView->PanLeft(); break;
        // Stands for ID_VIEW_PAN_RIGHT, the one id of the outer group left over. An id added to
        // that group pans right until it gets a case of its own here.
        default: m_chartView->PanRight(); break;
        }
        // A zoom changes the scale, so the cached images cannot be shifted and need the full pass.
        // A pan keeps the scale, which lets RedrawMoved reuse them.
        if (id == ID_VIEW_ZOOM_IN || id == ID_VIEW_ZOOM_OUT)
            RedrawAll();
        else
            RedrawMoved();
        return true;
    case ID_VIEW_ROTATE: AskRotation(); return true;
    case ID_VIEW_ROTATE_LEFT: RotateBy(-15.0); return true;
    case ID_VIEW_ROTATE_RIGHT: RotateBy(15.0); return true;
    case ID_VIEW_NORTH_UP:
        if (m_chartView) {
            m_chartView->SetRotation(0.0);
            RedrawAll();
        }
        return true;
    case ID_VIEW_FIT_ALL: FitAll(); return true;
    case ID_VIEW_COPY: CopyViewToClipboard(); return true;
    case ID_FILE_PRINT: OnFilePrint(false); return true;
    case ID_FILE_PRINT_DIRECT: OnFilePrint(true); return true;
    case ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); return true;
    default: return false;
    }
}

bool CSurveyView::IsCommandEnabled(int id) const
{
    // Only undo and redo depend on state. Every other id yields true, even one OnCommand does not
    // know, so true does not mean that the view handles the id.
    if (id == ID_EDIT_UNDO || id == ID_EDIT_REDO) {
        CSurveyApp* app = CSurveyApp::GetApp();
        CUndoRedo* history = ProjectLists().history;
        if (!history || !app || !app->IsProjectOpen())
            return false;
        return id == ID_EDIT_UNDO ? history->CanUndo() : history->CanRedo();
    }
    return true;
}

void CSurveyView::RotateBy(double degrees)
{
    if (!m_chartView)
        return;
    // The step is added to the current angle and passed on unwrapped: from 350, a step of 15 calls
    // SetRotation with 365.
    m_chartView->SetRotation(m_chartView->GetRotation() + degrees);
    RedrawAll();
}

void CSurveyView::AskRotation()
{
    if (!m_chartView)
        return;
    CDialogValue dialog(this);
    dialog.caption = QStringLiteral("Rotate Map");
    dialog.labelText = QStringLiteral("Rotation angle:");
    // The %g format keeps six significant digits, so an angle of 12.3456789 is offered as 12.3457.
    dialog.valueText = QString::asprintf("%g", m_chartView->GetRotation());
    dialog.unitCode = 9501;
    dialog.unitText = QStringLiteral("degrees");   // when the unit table has no name for it
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Decimal text with the C locale; what is not a number turns the map north up.
    const QByteArray text = dialog.valueText.trimmed().toUtf8();
    // The number entered replaces the angle and is not added to it as in RotateBy: 15 entered at
    // 30 gives 15.
    m_chartView->SetRotation(StrToDoubleC(text.constData()));
    RedrawAll();
}

void CSurveyView::FitAll()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CProjectLists& lists = ProjectLists();
    CLayers* layers = MapContext().layers;
    // One missing collaborator cancels the whole command, including the redraw, so the view is
    // never fitted to only some of the project's objects.
    if (!m_chartView || !app || !layers || !lists.waypoints || !app->soundings || !app->rawDataFiles || !lists.areas ||
        !lists.comments || !app->sections)
        return;
    // The box starts inside out and is handed through all the calls below, each of which may widen
    // it. Points (10, 5) and (40, 25) give 10 to 40 by 5 to 25. If nothing widens it, the minimum
    // stays above the maximum and the test below skips the zoom. The maxima start at -DBL_MAX
    // because DBL_MIN is a tiny positive number and would hide negative coordinates.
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

// For panes 104, 105 and 106 a call stores the value it saw even when changed is null, so any
// extra call uses up the change that UpdateStatusPanes would have reported next.
QString CSurveyView::GetPaneText(int id, bool* changed)
{
    // Cleared first so that the early returns without a configuration, and unknown ids, report no
    // change.
    if (changed)
        *changed = false;
    CSurveyApp* app = CSurveyApp::GetApp();
    CCfg* cfg = app ? app->cfg.get() : nullptr;
    switch (id) {
    case 102: {
        if (changed)
            *changed = true;
        // While a two-click tool waits for its second click, its measurement takes precedence over
        // the position and even over N/A.
        if (m_firstClickPending)
            return m_measureText;
        if (!m_chartView || !m_chartView->IsValid() || m_chartView->GetScreenWidth() <= 0 ||
            m_chartView->GetScreenHeight() <= 0)
            return QStringLiteral("N/A");
        CGlobalOptions* options = MapContext().options;
        // The condition covers both tests, so missing options fall back to the grid text.
        return options && options->reservedInt2 == 1 ? m_geoText : m_gridText;
    }
    case 104: {
        if (!cfg)
            return QString();
        const CCoordSys map = cfg->GetMapCoordSys();
        if (changed)
            *changed = map.gridId != m_lastCoordSys;
        m_lastCoordSys = map.gridId;
        // Grid id 0 selects the geographic name, giving "#0 - " and that name; an id of 25 gives
        // "#25 - " and the projected name.
        return FormatText("#%ld - ", static_cast<long>(map.gridId)) +
               (map.gridId != 0 ? map.projectedName : map.geographicName);
    }
    case 106:
    case 105: {
        if (!cfg)
            return QString();
        const std::int32_t unit = id == 106 ? cfg->GetHorizontalUnits() : cfg->GetVerticalUnits();
        // A reference, so that the comparison and the store below use the same member and the two
        // unit panes track their changes separately.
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
    // Leaving before GetPaneText keeps the remembered values untouched, so changes made while
    // there is no status bar are still reported once it exists.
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
    // Ctrl with any key but P yields no command, so Ctrl+Up does not pan. Shift and Alt are not
    // looked at: Shift+Up pans like Up.
    if (modifiers & Qt::ControlModifier)
        return key == Qt::Key_P ? ID_FILE_PRINT : 0;
    switch (key) {
    case Qt::Key_PageUp: return ID_VIEW_ZOOM_IN;
    case Qt::Key_PageDown: return ID_VIEW_ZOOM_OUT;
    case Qt::Key_Up: return ID_VIEW_PAN_UP;
    case Qt::Key_Down: return ID_VIEW_PAN_DOWN;
    case Qt::Key_Left: return ID_VIEW_PAN_LEFT;
    case Qt::Key_Right: return ID_VIEW_PAN_RIGHT;
    case Qt::Key_Home: return ID_VIEW_ROTATE_LEFT;
    case Qt::Key_End: return ID_VIEW_ROTATE_RIGHT;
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
    // Keys without a command go to the base class, which ignores them so that Qt offers them to
    // the parent widget.
    QWidget::keyPressEvent(event);
}
