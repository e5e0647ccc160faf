// Picking, dragging and editing the project's objects on the map; the context menu and its commands.
//
// Every edit takes a copy of the list (or sounding, or boundary) that holds the object before the
// change and hands copy and live object to the undo history under one fresh step id, so that each
// drag, add, edit or delete is one undo step.
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QRect>
#include <QUrl>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "acquisition/Targets.h"
#include "acquisition/ui/DialogAisTarget.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "canvas/ShapeVertex.h"
#include "map/ui/SurveyView.h"
#include "platform/Profile.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Half-open pick box: x - half .. x + half with the right and bottom edges outside. A position of
// (0, 0) has not been drawn yet and is never picked.
bool InPickBox(double x, double y, QPoint point, double half)
{
    // The test is for an exact zero on both axes, so an object drawn at (0, 12) can still be
    // picked.
    if (x == 0.0 && y == 0.0)
        return false;
    // With x = 100 and half = 5 the pixels 95 to 104 hit and 105 misses, which makes a box 10
    // pixels wide. A fractional position keeps the width: x = 100.4 with half = 3 accepts 98 to
    // 103, six pixels.
    return point.x() >= x - half && point.x() < x + half && point.y() >= y - half && point.y() < y + half;
}

// Turns a dialog result into yes or no: 0 and 2 mean the change is dropped, any other value means
// it is kept. 0 is also what RunObjectDialog returns without an application, so an edit that could
// not be shown counts as refused.
bool Accepted(int result)
{
    return result != 0 && result != 2;
}

const char* const kConfirmWaypoint = "Are you sure you want to delete the selected waypoint(s) from the waypoints list?";
const char* const kConfirmRecord = "Are you sure you want to delete the selected point(s) from the sounding?";
const char* const kConfirmComment = "Are you sure you want to delete the selected comment from the comment list?";
const char* const kConfirmVertex = "Are you sure you want to delete the selected vertices from the boundary?";
const char* const kConfirmSection = "Are you sure you want to remove the selected section(s) from the project ?";

// Half the diagonal of the 100-unit section that 35024 adds, on each axis.
constexpr double kHalfSection = 35.35533905932737;

} // namespace

// Both conversions get both screen coordinates, so neither world axis is assumed to depend on one
// screen axis alone. x comes back as the easting and y as the northing. m_chartView is not tested
// here; callers do that first.
void CSurveyView::ScreenToWorld(QPoint point, double& x, double& y) const
{
    x = m_chartView->ScreenToWorldX(point.x(), point.y());
    y = m_chartView->ScreenToWorldY(point.x(), point.y());
}

// Sends a numeric notice to the main frame. Without a frame only 1054 has a substitute, the
// refreshProjectExplorer slot, and only if that slot is set; any other code, such as the 1104 from
// ActivateSelectedSection, is then dropped silently.
void CSurveyView::NotifyFrame(unsigned code)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!app)
        return;
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->OnUser(code, 0);
        return;
    }
    if (code == 1054 && app->shellSlots.refreshProjectExplorer)
        app->shellSlots.refreshProjectExplorer();
}

// Opens a dialog by its class name with this view as parent and returns its raw result, which
// callers pass through Accepted. The subject is built from the typed pointer given by the caller,
// so a void* from the hit test must be cast back to its real type first.
int CSurveyView::RunObjectDialog(const char* className, const char* what, const CDialogSubject& subject)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!app)
        return 0;
    return app->RunDialog(QString::fromLatin1(className), this, QString::fromLatin1(what), subject);
}

void CSurveyView::SetDocumentModified()
{
    if (CSurveyApp* app = CSurveyApp::GetApp())
        app->SetModified(true);
}

// Finds the object under the mouse and hands it to TakeHit. With edit set the object's dialog
// opens and the selection stays as it was; otherwise the object becomes the selection, and grab
// also prepares it for dragging. Returns false when nothing is hit, and in that case the previous
// selection is left in place, so callers must use the result rather than m_selectedKind.
bool CSurveyView::HitTest(QPoint point, bool edit, bool grab)
{
    // No picking takes place during a drag, while a first click is pending or with the boundary
    // drawing tool. This keeps the selection and the grabbed object from changing halfway through
    // such an operation.
    CGlobalOptions* options = MapContext().options;
    if (!options || !m_chartView || m_dragging || m_firstClickPending || options->cursorTool == TOOL_DRAW_BOUNDARY)
        return false;
    CSurveyApp* app = CSurveyApp::GetApp();
    CProjectLists& lists = ProjectLists();

    // Waypoints, AIS targets and sounding records: the first hit wins.
    if (CWaypoints* waypoints = lists.waypoints; waypoints && waypoints->visible) {
        // The loop returns at once, so of two overlapping waypoints the earlier one in the list is
        // taken, and a waypoint hides an AIS target, sounding record or later kind at the same
        // spot.
        for (CWaypoint* w : waypoints->Elements())
            if (w->visible && InPickBox(w->screenX, w->screenY, point, 5))
                return TakeHit(KIND_WAYPOINT, w, waypoints, edit, grab);
    }
    if (app && app->targets) {
        // The target list tests its points against a rectangle; this one puts the target's own
        // half-open box of +-5 pixels around the point.
        if (CTarget* target = app->targets->HitTest(QRect(point.x() - 4, point.y() - 4, 10, 10)))
            return TakeHit(KIND_AIS_TARGET, target, app->targets.get(), edit, grab);
    }
    if (CSoundings* soundings = app ? app->soundings.get() : nullptr; soundings && soundings->visible) {
        for (CSounding* s : soundings->Elements()) {
            if (!s->visible)
                continue;
            // GetScreenPosition fills these through references and its result is tested first, so
            // a record without a screen position is skipped and the values of the record before it
            // are never used. The box is 6 pixels wide, smaller than that of a waypoint.
            float x = 0.0f, y = 0.0f;
            for (int i = 0; i < s->GetRecordCount(); ++i)
                if (s->GetScreenPosition(i, x, y) && InPickBox(x, y, point, 3))
                    return TakeHit(KIND_SOUNDING_RECORD, s->GetRecord(i), s, edit, grab);
        }
    }

    // Boundary vertices, comments, section end points and centres: every hit replaces the last.
    int kind = KIND_NONE;
    void* object = nullptr;
    void* owner = nullptr;
    // Stores a candidate without ending the search. Since later calls overwrite earlier ones, the
    // order of the blocks below is the priority: a section centre beats a section end point, which
    // beats a comment, which beats a boundary vertex. Within one kind the last object in the list
    // wins.
    auto found = [&](int k, void* o, void* h) {
        kind = k;
        object = o;
        owner = h;
    };
    if (CAreas* areas = lists.areas; areas && areas->visible) {
        for (CArea* a : areas->Elements()) {
            if (!a->visible)
                continue;
            for (int i = 0; i < a->GetVertexCount(); ++i) {
                CShapeVertex* v = a->GetVertex(i);
                // tag1 and tag2 are compared with the mouse point and so serve as the vertex's
                // screen position, while x and y of the same vertex are world coordinates, as
                // MoveGrabbedTo writes them.
                if (InPickBox(v->tag1, v->tag2, point, 3))
                    found(KIND_VERTEX, v, a);
            }
        }
    }
    if (CComments* comments = lists.comments; comments && comments->visible) {
        for (CComment* c : comments->Elements()) {
            // A comment is picked by its text rectangle and not by a box around its position. An
            // empty or inverted rectangle can't be hit. The right and bottom edges are outside:
            // left = 10 and right = 60 accept 10 to 59.
            if (c->visible && c->right > c->left && c->bottom > c->top && point.x() >= c->left &&
                point.x() < c->right && point.y() >= c->top && point.y() < c->bottom)
                found(KIND_COMMENT, c, comments);
        }
    }
    CSections* sections = app ? app->sections.get() : nullptr;
    if (sections && sections->visible) {
        // The owner stored for an end point is the single section, not the section list. Code that
        // needs the list for undo must therefore take it from the application, as TakeUndoCopy and
        // DropDragged do.
        for (CSection* s : sections->Elements())
            if (CShapeVertex* end = s->HitTestEndPoint(m_chartView, point.x(), point.y()))
                found(KIND_SECTION_END, end, s);
        // A separate loop after all end points, so that the centre of any section wins over the
        // end point of any other.
        for (CSection* s : sections->Elements()) {
            if (!s->HitTestCentre(m_chartView, point.x(), point.y()))
                continue;
            // When editing, the first section whose centre is hit is opened and the search stops.
            // When selecting, the search runs on and the last such section is kept.
            if (edit)
                return TakeHit(KIND_SECTION, s, sections, edit, grab);
            found(KIND_SECTION, s, sections);
        }
    }
    if (kind == KIND_NONE)
        return false;
    return TakeHit(kind, object, owner, edit, grab);
}

// Last step of every hit. Kind, object and owner are stored together because all later code casts
// the two void pointers by the kind; changing one without the others would make those casts wrong.
bool CSurveyView::TakeHit(int kind, void* object, void* owner, bool edit, bool grab)
{
    if (edit) {
        EditObject(kind, object, owner);
        return true;
    }
    m_selectedKind = kind;
    m_selected = object;
    m_selectedOwner = owner;
    // AIS targets can be selected but never grabbed, so MoveGrabbedTo has nothing to move for
    // them. The hand cursor is set when the hit starts no drag.
    if (grab && kind != KIND_AIS_TARGET) {
        m_grabbed = object;
        m_grabbedOwner = owner;
    } else {
        setCursor(m_handCursor);
    }
    return true;
}

// Opens the dialog that fits the kind and records the change if it is accepted. The owner must
// match the kind: the whole list for waypoints, comments and sections, but the single sounding for
// a record and the single boundary for a vertex. Kinds without a case, such as a section end
// point, fall to default and change nothing.
void CSurveyView::EditObject(int kind, void* object, void* owner)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CProjectLists& lists = ProjectLists();
    if (!app)
        return;
    CUndoRedo* history = lists.history;
    // Stays false unless a dialog was accepted, and then the function leaves without marking the
    // document or redrawing. The AIS case never sets it.
    bool accepted = false;
    switch (kind) {
    case KIND_WAYPOINT: {
        auto* waypoints = static_cast<CWaypoints*>(owner);
        // The copy has to be made before the dialog runs, since the dialog works on the live
        // waypoint and the old values would be lost afterwards. It is owned here and freed on
        // every way out, including a cancelled dialog. The other cases follow the same order.
        std::unique_ptr<CWaypoints> copy(waypoints->Clone());
        if (!(accepted =
                  Accepted(RunObjectDialog("CDialogWaypoint", "Edit Waypoint", static_cast<CWaypoint*>(object)))))
            break;
        // History is optional: without it the edit still stands, only without an undo step.
        if (history)
            history->RecordWaypoints(CUndoRedo::NewStepId(), copy.get(), waypoints);
        NotifyFrame(1054);
        break;
    }
    case KIND_SOUNDING_RECORD: {
        auto* sounding = static_cast<CSounding*>(owner);
        std::unique_ptr<CSounding> copy(sounding->Clone());
        if (!(accepted = Accepted(
                  RunObjectDialog("CDialogSounding", "Edit Sounding Data", static_cast<CSoundingRecord*>(object)))))
            break;
        if (history)
            history->RecordSounding(CUndoRedo::NewStepId(), copy.get(), sounding);
        break;
    }
    case KIND_COMMENT: {
        auto* comments = static_cast<CComments*>(owner);
        std::unique_ptr<CComments> copy(comments->Clone());
        if (!(accepted = Accepted(RunObjectDialog("CDialogComment", "Edit Comment", static_cast<CComment*>(object)))))
            break;
        if (history)
            history->RecordComments(CUndoRedo::NewStepId(), copy.get(), comments);
        NotifyFrame(1054);
        break;
    }
    case KIND_VERTEX: {
        auto* area = static_cast<CArea*>(owner);
        // The vertex dialog is reached through a slot and not by class name. If the slot is not
        // set the edit ends here, before a copy is made.
        if (!app->shellSlots.vertexDialog)
            break;
        std::unique_ptr<CArea> copy(area->Clone());
        if (!(accepted = Accepted(app->shellSlots.vertexDialog(this, *static_cast<CShapeVertex*>(object)))))
            break;
        if (history)
            history->RecordArea(CUndoRedo::NewStepId(), copy.get(), area);
        break;
    }
    case KIND_SECTION: {
        auto* sections = static_cast<CSections*>(owner);
        std::unique_ptr<CSections> copy(sections->Clone());
        if (!(accepted =
                  Accepted(RunObjectDialog("CDialogEditSection", "Edit Section", static_cast<CSection*>(object)))))
            break;
        if (history)
            history->RecordSections(CUndoRedo::NewStepId(), copy.get(), sections);
        NotifyFrame(1054);
        break;
    }
    case KIND_AIS_TARGET: {
        CDialogAisTarget dialog(app->targets.get(), static_cast<CTarget*>(object), app->config.get(), app->cfg.get(),
                                this);
        dialog.exec();
        break;
    }
    default: break;
    }
    if (!accepted)
        return;
    SetDocumentModified();
    RedrawData(true);
}

// Called once at the start of a drag, before the object moves. The scope of the copy follows the
// kind: a whole list for waypoints, comments and sections, but only the owning sounding or
// boundary for a record or vertex. DropDragged casts the copy back by m_selectedKind, so the kind
// must not change in between.
void CSurveyView::TakeUndoCopy()
{
    CProjectLists& lists = ProjectLists();
    CSurveyApp* app = CSurveyApp::GetApp();
    switch (m_selectedKind) {
    case KIND_WAYPOINT:
        if (lists.waypoints)
            m_undoCopy.reset(lists.waypoints->Clone());
        break;
    case KIND_SOUNDING_RECORD: m_undoCopy.reset(static_cast<CSounding*>(m_grabbedOwner)->Clone()); break;
    case KIND_COMMENT:
        if (lists.comments)
            m_undoCopy.reset(lists.comments->Clone());
        break;
    case KIND_VERTEX: m_undoCopy.reset(static_cast<CArea*>(m_grabbedOwner)->Clone()); break;
    case KIND_SECTION:
    case KIND_SECTION_END:
        if (app && app->sections)
            m_undoCopy.reset(app->sections->Clone());
        break;
    default: break;
    }
    // One id is drawn per drag and kept until the drop, so the many mouse moves between them end
    // up as a single step.
    m_dragStep = CUndoRedo::NewStepId();
}

// Moves the live object to the mouse position; used for every step of a drag and for the drop. It
// records nothing itself. The object keeps no offset from the point where it was grabbed, as the
// mouse position is assigned directly.
void CSurveyView::MoveGrabbedTo(QPoint point)
{
    if (!m_grabbed || !m_chartView)
        return;
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    switch (m_selectedKind) {
    case KIND_WAYPOINT: {
        auto* w = static_cast<CWaypoint*>(m_grabbed);
        // GridToGeo takes the northing first and the easting second, hence y before x. Waypoints
        // and comments store latitude and longitude, whereas records, vertices and section end
        // points store the grid values unchanged.
        m_chartView->GridToGeo(y, x, w->latitude, w->longitude);
        break;
    }
    case KIND_SOUNDING_RECORD:
        // Only records of the active sounding can be moved. A record of another sounding can be
        // selected and grabbed, but dragging leaves it where it is.
        if (static_cast<CSounding*>(m_grabbedOwner)->active) {
            auto* r = static_cast<CSoundingRecord*>(m_grabbed);
            r->easting = x;
            r->northing = y;
        }
        break;
    case KIND_COMMENT: {
        auto* c = static_cast<CComment*>(m_grabbed);
        m_chartView->GridToGeo(y, x, c->latitude, c->longitude);
        break;
    }
    case KIND_VERTEX:
    case KIND_SECTION_END: {
        auto* v = static_cast<CShapeVertex*>(m_grabbed);
        v->x = x;
        v->y = y;
        break;
    }
    // Sections get the screen point and not the converted x and y, because MoveTo is given the
    // chart view to work with.
    case KIND_SECTION: static_cast<CSection*>(m_grabbed)->MoveTo(m_chartView, point.x(), point.y()); break;
    default: break;
    }
}

void CSurveyView::DragSelected(QPoint point)
{
    if (!m_chartView)
        return;
    // The copy is taken at the first movement and not at the mouse press, so a plain click costs
    // no clone. It must come before MoveGrabbedTo, or undo would return to an already moved
    // position. Later moves find m_undoCopy set and leave it alone.
    if (m_grabbed && !m_undoCopy)
        TakeUndoCopy();
    MoveGrabbedTo(point);
    RedrawData(false);
}

void CSurveyView::DropDragged(QPoint point)
{
    if (!m_chartView)
        return;
    // The object is put at its final position before anything is recorded, because the history
    // receives the live object as the state after the change.
    MoveGrabbedTo(point);
    CProjectLists& lists = ProjectLists();
    CSurveyApp* app = CSurveyApp::GetApp();
    CUndoRedo* history = lists.history;
    if (history && m_undoCopy && m_grabbed) {
        void* copy = m_undoCopy.get();
        switch (m_selectedKind) {
        case KIND_WAYPOINT:
            history->RecordWaypoints(m_dragStep, static_cast<CWaypoints*>(copy), lists.waypoints);
            break;
        case KIND_SOUNDING_RECORD:
            // Matches the test in MoveGrabbedTo: a record of an inactive sounding has not moved,
            // so no step is recorded that would undo nothing.
            if (auto* sounding = static_cast<CSounding*>(m_grabbedOwner); sounding->active)
                history->RecordSounding(m_dragStep, static_cast<CSounding*>(copy), sounding);
            break;
        case KIND_COMMENT:
            history->RecordComments(m_dragStep, static_cast<CComments*>(copy), lists.comments);
            break;
        case KIND_VERTEX:
            history->RecordArea(m_dragStep, static_cast<CArea*>(copy), static_cast<CArea*>(m_grabbedOwner));
            break;
        case KIND_SECTION:
        case KIND_SECTION_END:
            if (app && app->sections)
                history->RecordSections(m_dragStep, static_cast<CSections*>(copy), app->sections.get());
            break;
        default: break;
        }
    }
    // Clearing the copy is what lets the next drag take a fresh one; left in place, the next drag
    // would be recorded against the state before this one.
    m_undoCopy.reset();
    SetDocumentModified();
    RedrawData(true);
}

// Checks that the selected pointers still refer to objects in the project. Addresses are compared
// with the current lists, and a stored pointer is followed only after its list has confirmed it.
// AIS targets and section end points give false, so they can't be deleted or changed through this
// path.
bool CSurveyView::SelectionIsLive() const
{
    if (!m_selected || !m_selectedOwner)
        return false;
    CProjectLists& lists = ProjectLists();
    CSurveyApp* app = CSurveyApp::GetApp();
    switch (m_selectedKind) {
    case KIND_WAYPOINT:
        return lists.waypoints == m_selectedOwner && lists.waypoints->Contains(static_cast<CWaypoint*>(m_selected));
    case KIND_SOUNDING_RECORD: {
        auto* sounding = static_cast<CSounding*>(m_selectedOwner);
        // The order matters: the sounding may itself be gone, so Contains must confirm it before
        // HasRecord is called on it. The vertex case below does the same with its boundary.
        return app && app->soundings && app->soundings->Contains(sounding) &&
               sounding->HasRecord(static_cast<CSoundingRecord*>(m_selected));
    }
    case KIND_COMMENT:
        return lists.comments == m_selectedOwner && lists.comments->Contains(static_cast<CComment*>(m_selected));
    case KIND_VERTEX: {
        auto* area = static_cast<CArea*>(m_selectedOwner);
        return lists.areas && lists.areas->Contains(area) && area->HasVertex(static_cast<CShapeVertex*>(m_selected));
    }
    case KIND_SECTION:
        return app && app->sections.get() == m_selectedOwner &&
               app->sections->Contains(static_cast<CSection*>(m_selected));
    default: return false;
    }
}

// Removes the selected object after a confirmation and records the step. It acts on the stored
// selection and not on the object under the mouse, so the selection must have been set before the
// command runs.
void CSurveyView::DeleteSelected()
{
    const char* question = nullptr;
    switch (m_selectedKind) {
    case KIND_WAYPOINT: question = kConfirmWaypoint; break;
    case KIND_SOUNDING_RECORD: question = kConfirmRecord; break;
    case KIND_COMMENT: question = kConfirmComment; break;
    case KIND_VERTEX: question = kConfirmVertex; break;
    case KIND_SECTION: question = kConfirmSection; break;
    // Kinds that can't be deleted leave here, before any question is shown.
    default: return;
    }
    // The selection may have been taken before an undo or another window replaced the object.
    if (!SelectionIsLive())
        return;
    if (QMessageBox::question(this, QStringLiteral("Bathovista"), QString::fromLatin1(question),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Looked up again after the question: what runs while it is open may have removed it.
    if (!SelectionIsLive())
        return;
    CUndoRedo* history = ProjectLists().history;
    const std::uint64_t step = CUndoRedo::NewStepId();
    switch (m_selectedKind) {
    case KIND_WAYPOINT: {
        auto* waypoints = static_cast<CWaypoints*>(m_selectedOwner);
        // Cloned before Remove, so that the copy still holds the object and undo can bring it
        // back. The id was drawn once above the switch and serves whichever case runs.
        std::unique_ptr<CWaypoints> copy(waypoints->Clone());
        waypoints->Remove(static_cast<CWaypoint*>(m_selected));
        if (history)
            history->RecordWaypoints(step, copy.get(), waypoints);
        break;
    }
    case KIND_SOUNDING_RECORD: {
        auto* sounding = static_cast<CSounding*>(m_selectedOwner);
        std::unique_ptr<CSounding> copy(sounding->Clone());
        sounding->RemoveRecord(static_cast<CSoundingRecord*>(m_selected));
        if (history)
            history->RecordSounding(step, copy.get(), sounding);
        break;
    }
    case KIND_COMMENT: {
        auto* comments = static_cast<CComments*>(m_selectedOwner);
        std::unique_ptr<CComments> copy(comments->Clone());
        comments->Remove(static_cast<CComment*>(m_selected));
        if (history)
            history->RecordComments(step, copy.get(), comments);
        break;
    }
    case KIND_VERTEX: {
        auto* area = static_cast<CArea*>(m_selectedOwner);
        std::unique_ptr<CArea> copy(area->Clone());
        area->RemoveVertex(static_cast<CShapeVertex*>(m_selected));
        if (history)
            history->RecordArea(step, copy.get(), area);
        break;
    }
    case KIND_SECTION: {
        auto* sections = static_cast<CSections*>(m_selectedOwner);
        std::unique_ptr<CSections> copy(sections->Clone());
        sections->Remove(static_cast<CSection*>(m_selected));
        if (history)
            history->RecordSections(step, copy.get(), sections);
        break;
    }
    default: break;
    }
    // The object is gone: nothing may point at it any more.
    m_selected = nullptr;
    m_selectedOwner = nullptr;
    m_selectedKind = KIND_NONE;
    NotifyFrame(1054);
    RedrawData(true);
    SetDocumentModified();
}

// Builds a new menu whose entries depend on the kind under the mouse; the caller must delete it.
// Every kind gets its Add entry, while Edit and Remove appear only for the object that was hit.
// The exception is Add Sounding Data, which needs an active sounding.
QMenu* CSurveyView::BuildContextMenu(QPoint point, bool hit)
{
    (void)point;
    CSurveyApp* app = CSurveyApp::GetApp();
    const bool soundingActive = app && app->soundings && app->soundings->GetActive();
    // The selection outlives a miss, so without a hit the kind is forced to none. Otherwise a
    // click on empty map would offer to edit or remove the object selected earlier.
    const int kind = hit ? m_selectedKind : KIND_NONE;
    auto* menu = new QMenu(this);
    auto add = [menu](int id, const char* text) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        // The command id travels in the action's data, and ShowContextMenu reads it back from
        // there; an action without it would be sent as command 0.
        action->setData(id);
    };
    add(ID_MAP_ZOOM_IN, "Zoom &In");
    add(ID_MAP_ZOOM_OUT, "Zoom &Out");
    add(ID_MAP_CENTER, "Ce&nter");
    menu->addSeparator();
    if (kind == KIND_AIS_TARGET) {
        add(ID_MAP_AIS_INFORMATION, "&Show AIS Information...");
        menu->addSeparator();
    } else {
        // Some branches leave two or more separators in a row. QMenu shows adjacent ones as a
        // single line by default, so the groups need no check for being empty.
        menu->addSeparator();
    }
    if (kind == KIND_WAYPOINT) {
        add(ID_MAP_EDIT_WAYPOINT, "&Edit Waypoint...");
        add(ID_MAP_ADD_WAYPOINT, "&Add Waypoint...");
        add(ID_MAP_REMOVE_WAYPOINT, "&Remove Waypoint...");
    } else {
        add(ID_MAP_ADD_WAYPOINT, "&Add Waypoint...");
    }
    menu->addSeparator();
    if (kind == KIND_COMMENT) {
        add(ID_MAP_EDIT_COMMENT, "&Edit Comment...");
        add(ID_MAP_ADD_COMMENT, "&Add Comment...");
        add(ID_MAP_REMOVE_COMMENT, "&Remove Comment...");
    } else {
        add(ID_MAP_ADD_COMMENT, "&Add Comment...");
    }
    menu->addSeparator();
    if (kind == KIND_VERTEX) {
        add(ID_MAP_EDIT_BOUNDARY_POINT, "&Edit Boundary Point...");
        add(ID_MAP_ADD_BOUNDARY_POINT, "&Add Boundary Point...");
        add(ID_MAP_REMOVE_BOUNDARY_POINT, "&Remove Boundary Point...");
    } else {
        add(ID_MAP_ADD_BOUNDARY_POINT, "&Add Boundary Point...");
    }
    menu->addSeparator();
    if (kind == KIND_SECTION) {
        add(ID_MAP_EDIT_SECTION, "&Edit Section...");
        add(ID_MAP_ADD_SECTION, "&Add Section...");
        add(ID_MAP_REMOVE_SECTION, "&Remove Section...");
        add(ID_MAP_ACTIVATE_SECTION, "&Activate Section...");
        menu->addSeparator();
        add(ID_MAP_REVERSE_SECTION, "&Reverse Direction");
    } else {
        add(ID_MAP_ADD_SECTION, "&Add Section...");
    }
    menu->addSeparator();
    if (kind == KIND_SOUNDING_RECORD) {
        add(ID_MAP_EDIT_SOUNDING, "&Edit Sounding Data...");
        if (soundingActive)
            add(ID_MAP_ADD_SOUNDING, "&Add Sounding Data...");
        add(ID_MAP_REMOVE_SOUNDING, "&Remove Sounding Data...");
    } else if (soundingActive) {
        add(ID_MAP_ADD_SOUNDING, "&Add Sounding Data...");
    }
    menu->addSeparator();
    add(ID_MAP_WEB_MAP, "&Show in Google Maps...");
    menu->addSeparator();
    add(ID_MAP_FIND_MAP, "&Find Map");
    return menu;
}

void CSurveyView::ShowContextMenu(QPoint point)
{
    // Stored before the menu opens, because the commands work on the place of the click and not on
    // where the mouse is when an entry is chosen.
    m_contextPoint = point;
    std::unique_ptr<QMenu> menu(BuildContextMenu(point, m_contextHit));
    if (!menu)
        return;
    // exec blocks until the menu closes and returns null when it is dismissed. The action belongs
    // to the menu, so its id is read while the unique_ptr still holds the menu.
    QAction* chosen = menu->exec(mapToGlobal(point));
    if (chosen)
        OnCommand(chosen->data().toInt());
}

// Carries out a context menu command at the stored point. The result says whether the id belongs
// to this menu, not whether anything changed: a cancelled dialog still gives true.
bool CSurveyView::OnContextCommand(int id)
{
    // Without a chart the ids of the range are still claimed, though nothing is done. The range
    // test relies on the ids from ID_MAP_ZOOM_IN to ID_MAP_AIS_INFORMATION being consecutive, so a
    // new menu command has to be numbered inside it.
    if (!m_chartView)
        return id >= ID_MAP_ZOOM_IN && id <= ID_MAP_AIS_INFORMATION;
    const QPoint p = m_contextPoint;
    switch (id) {
    case ID_MAP_ZOOM_IN:
        m_chartView->ZoomInAt(p.x(), p.y());
        RedrawAll();
        return true;
    case ID_MAP_ZOOM_OUT:
        m_chartView->ZoomOutAt(p.x(), p.y());
        RedrawAll();
        return true;
    case ID_MAP_CENTER:
        m_chartView->CenterAtScreenPoint(p.x(), p.y());
        RedrawMoved();
        return true;
    case ID_MAP_EDIT_WAYPOINT:
    case ID_MAP_EDIT_SOUNDING:
    case ID_MAP_EDIT_COMMENT:
    case ID_MAP_EDIT_BOUNDARY_POINT:
    case ID_MAP_EDIT_SECTION:
    // Editing picks again at the stored point instead of using the selection, so the priority
    // rules of HitTest decide which dialog opens. The Remove commands below use the selection.
    case ID_MAP_AIS_INFORMATION: HitTest(p, true, false); return true;
    case ID_MAP_ADD_WAYPOINT: AddWaypointAt(p); return true;
    case ID_MAP_REMOVE_WAYPOINT:
    case ID_MAP_REMOVE_SOUNDING:
    case ID_MAP_REMOVE_COMMENT:
    case ID_MAP_REMOVE_BOUNDARY_POINT:
    case ID_MAP_REMOVE_SECTION: DeleteSelected(); return true;
    case ID_MAP_ADD_SOUNDING: AddSoundingAt(p); return true;
    case ID_MAP_ADD_COMMENT: AddCommentAt(p); return true;
    case ID_MAP_WEB_MAP: OpenWebMap(p); return true;
    case ID_MAP_FIND_MAP:
        if (CSurveyApp* app = CSurveyApp::GetApp()) {
            double x = 0.0, y = 0.0;
            ScreenToWorld(p, x, y);
            CAppCommands::LoadMapAt(app, x, y);
        }
        return true;
    case ID_MAP_ADD_BOUNDARY_POINT: AddBoundaryPointAt(p); return true;
    case ID_MAP_ACTIVATE_SECTION: ActivateSelectedSection(); return true;
    case ID_MAP_ADD_SECTION: AddSectionAt(p); return true;
    case ID_MAP_REVERSE_SECTION: ReverseSelectedSection(); return true;
    default: return id >= ID_MAP_ZOOM_IN && id <= ID_MAP_AIS_INFORMATION;
    }
}

// Reads the map host from the preferences, with a built-in default for a missing or blank setting.
// Surrounding spaces are cut first, so a setting of spaces alone also counts as blank.
QString CSurveyView::WebMapHost()
{
    const QString fallback = QStringLiteral("https://maps.google.com");
    QString host = bvplatform::CProfile::GetString(QStringLiteral("Preferences"), QStringLiteral("WebMapHost"), fallback)
                       .trimmed();
    if (host.isEmpty())
        host = fallback;
    // The path added by OpenWebMap begins with a slash, so all trailing ones are removed here; a
    // setting that ends in two slashes loses both.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

void CSurveyView::OpenWebMap(QPoint point)
{
    if (!m_chartView || !MapContext().cfg)
        return;
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    double lat = 0.0, lon = 0.0, lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
    m_chartView->GridToGeo(y, x, lat, lon);
    // The lower left and upper right corners of the view are converted only to get its extent in
    // degrees. As elsewhere the northing goes first.
    m_chartView->GridToGeo(m_chartView->GetMinY(), m_chartView->GetMinX(), lat1, lon1);
    m_chartView->GridToGeo(m_chartView->GetMaxY(), m_chartView->GetMaxX(), lat2, lon2);
    // ll is the clicked point and spn the height and width of the view. Corner latitudes of 54.10
    // and 54.35 give a height of 0.250; fabs keeps it positive whichever corner is larger. Five
    // decimals of a degree are about one metre in latitude. asprintf writes a decimal point in
    // every locale, which matters because the comma separates the values.
    const QString address = WebMapHost() + QString::asprintf("/maps?ll=%3.5lf,%3.5lf&spn=%3.3lf,%3.3lf", lat, lon,
                                                             std::fabs(lat1 - lat2), std::fabs(lon1 - lon2));
    QDesktopServices::openUrl(QUrl(address));
}

void CSurveyView::AddWaypointAt(QPoint point)
{
    CWaypoints* waypoints = ProjectLists().waypoints;
    if (!waypoints || !m_chartView)
        return;
    // The copy is taken before the new waypoint joins the list, so that undo removes it.
    std::unique_ptr<CWaypoints> copy(waypoints->Clone());
    // The waypoint is in the list while its dialog is open, unlike a new comment or record, which
    // joins only after acceptance. A refused dialog must therefore take it out again, and that
    // path records no step and doesn't mark the document.
    CWaypoint* waypoint = waypoints->AddNew();
    if (!waypoint)
        return;
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    m_chartView->GridToGeo(y, x, waypoint->latitude, waypoint->longitude);
    if (!Accepted(RunObjectDialog("CDialogWaypoint", "Add Waypoint", waypoint))) {
        waypoints->Remove(waypoint);
        return;
    }
    if (CUndoRedo* history = ProjectLists().history)
        history->RecordWaypoints(CUndoRedo::NewStepId(), copy.get(), waypoints);
    RedrawData(true);
    SetDocumentModified();
    NotifyFrame(1054);
}

void CSurveyView::AddCommentAt(QPoint point)
{
    CComments* comments = ProjectLists().comments;
    if (!comments || !m_chartView)
        return;
    // Cloned before the dialog because, as noted below, the dialog may itself add the comment; a
    // later copy could already contain it.
    std::unique_ptr<CComments> copy(comments->Clone());
    auto comment = std::make_unique<CComment>();
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    m_chartView->GridToGeo(y, x, comment->latitude, comment->longitude);
    if (!Accepted(RunObjectDialog("CDialogComment", "Add Comment", comment.get())))
        return;
    // The dialog may have put it into the list already; Add ignores it then.
    CComment* added = comment.release();
    comments->Add(added);
    // Add gives no result here, so the list is asked whether it holds the comment. If not, the
    // comment is still owned by this function and is deleted, and no undo step is recorded.
    if (!comments->Contains(added)) {
        delete added;
        return;
    }
    if (CUndoRedo* history = ProjectLists().history)
        history->RecordComments(CUndoRedo::NewStepId(), copy.get(), comments);
    RedrawData(true);
    SetDocumentModified();
    NotifyFrame(1054);
}

void CSurveyView::AddSoundingAt(QPoint point)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    // The new record goes to the active sounding, whatever is selected. Without an active one the
    // command does nothing.
    CSounding* sounding = app && app->soundings ? app->soundings->GetActive() : nullptr;
    if (!sounding || !m_chartView)
        return;
    std::unique_ptr<CSounding> copy(sounding->Clone());
    auto record = std::make_unique<CSoundingRecord>();
    // Records store grid coordinates, so the converted point goes straight into easting and
    // northing with no GridToGeo step.
    ScreenToWorld(point, record->easting, record->northing);
    if (!Accepted(RunObjectDialog("CDialogSounding", "Add Sounding Data", record.get())))
        return;
    // Ownership passes to the sounding here. After a refused dialog the unique_ptr frees the
    // record, and the sounding has not been touched.
    sounding->AddRecord(record.release());
    if (CUndoRedo* history = ProjectLists().history)
        history->RecordSounding(CUndoRedo::NewStepId(), copy.get(), sounding);
    SetDocumentModified();
    RedrawData(true);
}

// Inserts a vertex into the active boundary, which need not be the one under the mouse. No dialog
// is shown: the clicked point is used as it is, with 0.0 as the third value.
void CSurveyView::AddBoundaryPointAt(QPoint point)
{
    CAreas* areas = ProjectLists().areas;
    CArea* area = areas ? areas->GetActive() : nullptr;
    if (!area || !m_chartView)
        return;
    std::unique_ptr<CArea> copy(area->Clone());
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    auto vertex = std::make_unique<CShapeVertex>(x, y, 0.0);
    // Far from every edge nothing is inserted, and there is nothing to undo.
    if (!area->InsertVertexOnNearestEdge(vertex.get()))
        return;
    // Given up only after a successful insert, when the boundary holds the vertex. Releasing it
    // earlier would leak it on a failed insert, and not releasing it would delete a vertex still
    // in use.
    vertex.release();
    SetDocumentModified();
    RedrawData(true);
    if (CUndoRedo* history = ProjectLists().history)
        history->RecordArea(CUndoRedo::NewStepId(), copy.get(), area);
}

void CSurveyView::AddSectionAt(QPoint point)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CSections* sections = app ? app->sections.get() : nullptr;
    if (!sections || !m_chartView)
        return;
    // The copy is taken before the new section joins the list, so that undo removes it.
    std::unique_ptr<CSections> copy(sections->Clone());
    CSection* section = sections->AddNew();
    if (!section)
        return;
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    // The clicked point becomes the middle of the section. A click at (1000, 2000) gives ends near
    // (964.64, 1964.64) and (1035.36, 2035.36); each axis spans 70.71, so the length is 100 and
    // the line runs diagonally from the lower left to the upper right.
    section->AddVertex(x - kHalfSection, y - kHalfSection);
    section->AddVertex(x + kHalfSection, y + kHalfSection);
    if (!Accepted(RunObjectDialog("CDialogEditSection", "Add Section", section))) {
        // The section was already in the list for the dialog, so a refusal has to remove it
        // together with its two vertices.
        sections->Remove(section);
        return;
    }
    RedrawData(true);
    SetDocumentModified();
    NotifyFrame(1054);
    if (CUndoRedo* history = ProjectLists().history)
        history->RecordSections(CUndoRedo::NewStepId(), copy.get(), sections);
}

// Makes the selected section the active one. It needs a live selection, as the menu may have been
// open while the list changed. The document is marked as modified, but no undo step is recorded.
void CSurveyView::ActivateSelectedSection()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (m_selectedKind != KIND_SECTION || !app || !app->sections || !SelectionIsLive())
        return;
    app->sections->SetActive(static_cast<CSection*>(m_selected));
    NotifyFrame(1054);
    // A second notice besides 1054, sent after SetActive so that receivers find the new active
    // section.
    NotifyFrame(1104);
    RedrawData(true);
    SetDocumentModified();
}

// Reverses the selected section in place, without a dialog or question. The object stays the same,
// so the selection remains valid afterwards.
void CSurveyView::ReverseSelectedSection()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (m_selectedKind != KIND_SECTION || !app || !app->sections || !SelectionIsLive())
        return;
    // The whole list is copied although one section changes, because RecordSections works on
    // section lists.
    std::unique_ptr<CSections> copy(app->sections->Clone());
    static_cast<CSection*>(m_selected)->Reverse();
    if (CUndoRedo* history = ProjectLists().history)
        history->RecordSections(CUndoRedo::NewStepId(), copy.get(), app->sections.get());
    SetDocumentModified();
    RedrawData(true);
}
