/*
 * Undoes and redoes edits by putting back whole copies of the edited objects. Each Record method
 * takes a backup from before the edit and the live object after it, and stores copies of both in
 * an action; actions with the same key form one step. Undo moves the newest step to the redo list
 * while restoring the before copies, and Redo moves it back while restoring the after copies. Live
 * objects are not owned here, only watched, so an action whose object is gone does nothing.
 */
#include "project/UndoRedo.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "canvas/ShapeVertex.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"

namespace {

// A change of one object of type T: owned before and after copies and a watched live object.
template <class T>
class TSnapshotAction : public CAction {
public:
    using RestoreFn = void (*)(T& live, const T& source);
    // Takes ownership of both copies but not of the live object, which must not be null because
    // its lifetime is read here.
    TSnapshotAction(uint16_t kind, T* before, T* after, T* live, RestoreFn restore)
        : CAction(kind), m_before(before), m_after(after), m_live(live), m_watch(live->lifetime.Watch()),
          m_restore(restore)
    {
    }
    bool Restore(bool fromBefore) override
    {
        const T* source = fromBefore ? m_before.get() : m_after.get();
        // Both copies must exist, whichever one is asked for, so an edit that could not be redone
        // is not undone either. The live pointer is used only after the watch shows that its
        // object still exists.
        if (!source || !m_before || !m_after || m_watch.expired())
            return false;
        m_restore(*m_live, *source);
        return true;
    }

private:
    std::unique_ptr<T> m_before;
    std::unique_ptr<T> m_after;
    T* m_live;
    std::weak_ptr<const void> m_watch;
    RestoreFn m_restore;
};

// Puts back the records only; the set's name, path and flags stay as they are. The records are
// cloned because the snapshot keeps its own for the next undo or redo.
void RestoreSounding(CSounding& live, const CSounding& source)
{
    live.RemoveAllRecords();
    for (int i = 0; i < source.GetRecordCount(); ++i)
        live.AddRecord(source.GetRecord(i)->Clone());
}

// Depths (z) of the vertices are restored with their positions.
void RestoreArea(CArea& live, const CArea& source)
{
    live.RemoveAllVertices();
    for (int i = 0; i < source.GetVertexCount(); ++i) {
        const CShapeVertex* v = source.GetVertex(i);
        live.AppendVertex(new CShapeVertex(v->x, v->y, v->z));
    }
}

void RestoreWaypointList(CWaypoints& live, const CWaypoints& source)
{
    live.RemoveAll();
    // A waypoint whose name the live list already holds is left out, so of several with one name
    // the first is kept.
    for (const CWaypoint* w : source.Elements())
        if (!live.NameExists(w))
            live.Add(w->Clone());
}

void RestoreAreas(CAreas& live, const CAreas& source)
{
    live.RemoveAll();
    for (const CArea* a : source.Elements())
        live.Add(a->Clone());
}

void RestoreComments(CComments& live, const CComments& source)
{
    live.RemoveAll();
    for (const CComment* c : source.Elements()) {
        // Comments without a position are not brought back.
        if (!c->HasPosition())
            continue;
        live.Add(c->Clone());
    }
}

// Restores the route's waypoints through their list, with the same rule for names; anything else
// the route holds is left alone.
void RestoreRoute(CRoute& live, const CRoute& source)
{
    RestoreWaypointList(live, source);
}

void RestoreSections(CSections& live, const CSections& source)
{
    live.RemoveAll();
    for (const CSection* s : source.Elements())
        live.Add(s->Clone());
}

void RestoreRoutes(CRoutes& live, const CRoutes& source)
{
    live.RemoveAll();
    for (const CRoute* r : source.Elements())
        live.Add(r->Clone());
}

class CRawDataFileAction : public CAction {
public:
    CRawDataFileAction(IUndoSnapshot* before, IUndoSnapshot* after, IUndoSnapshot* live)
        : CAction(kRawDataFile), m_before(before), m_after(after), m_live(live), m_watch(live->lifetime.Watch())
    {
    }
    bool Restore(bool fromBefore) override
    {
        const IUndoSnapshot* source = fromBefore ? m_before.get() : m_after.get();
        // Only the snapshot asked for has to exist here; the other one is not looked at.
        if (!source || m_watch.expired())
            return false;
        m_live->RestoreSnapshot(*source);
        return true;
    }

private:
    std::unique_ptr<IUndoSnapshot> m_before;
    std::unique_ptr<IUndoSnapshot> m_after;
    IUndoSnapshot* m_live;
    std::weak_ptr<const void> m_watch;
};

// The after copy is taken from the live object at this moment, so recording has to follow the
// finished edit. The backup is copied too and stays with the caller.
template <class T, class Copy>
CAction* MakeAction(uint16_t kind, const T* backup, T* live, Copy copy, void (*restore)(T&, const T&))
{
    return new (std::nothrow) TSnapshotAction<T>(kind, copy(backup), copy(live), live, restore);
}

} // namespace

uint64_t CUndoRedo::NewStepId()
{
    // One counter serves all undo lists, so ids do not repeat between them. Relaxed order is
    // enough because only the number itself must be unique.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CUndoRedo::Clear()
{
    m_undo.clear();
    m_redo.clear();
}

void CUndoRedo::AddAction(uint64_t key, CAction* action)
{
    if (!action)
        return;
    // Owned from here on, so the action is deleted if no step can be created for it.
    std::unique_ptr<CAction> owned(action);
    CActions* step = nullptr;
    // The whole undo list is searched, newest first, so an action joins the step with its key even
    // when other steps were added since. A step that has been undone is not found here, and its
    // key then starts a new one.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        if ((*it)->key == key) {
            step = it->get();
            break;
        }
    if (!step) {
        auto* created = new (std::nothrow) CActions(key);
        if (!created)
            return;
        m_undo.emplace_back(created);
        step = created;
    }
    step->actions.push_back(std::move(owned));
    // What was undone belongs to another line of edits now.
    m_redo.clear();
}

void CUndoRedo::RecordSounding(uint64_t key, CSounding* backup, CSounding* live)
{
    if (!backup || !live)
        return;
    // MakeAction does not fit here: cloning a sounding set also marks the source as modified, so
    // it needs sets that are not const.
    AddAction(key, new (std::nothrow) TSnapshotAction<CSounding>(CAction::kSounding, backup->Clone(), live->Clone(),
                                                                 live, RestoreSounding));
}

void CUndoRedo::RecordArea(uint64_t key, const CArea* backup, CArea* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CArea>(CAction::kArea, backup, live, [](const CArea* a) { return a->Clone(); },
                                         RestoreArea));
}

void CUndoRedo::RecordWaypoints(uint64_t key, const CWaypoints* backup, CWaypoints* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CWaypoints>(CAction::kWaypoints, backup, live,
                                              [](const CWaypoints* w) { return w->Clone(); }, RestoreWaypointList));
}

void CUndoRedo::RecordAreas(uint64_t key, const CAreas* backup, CAreas* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CAreas>(CAction::kAreas, backup, live, [](const CAreas* a) { return a->Clone(); },
                                          RestoreAreas));
}

void CUndoRedo::RecordComments(uint64_t key, const CComments* backup, CComments* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CComments>(CAction::kComments, backup, live,
                                             [](const CComments* c) { return c->Clone(); }, RestoreComments));
}

void CUndoRedo::RecordRoute(uint64_t key, const CRoute* backup, CRoute* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CRoute>(CAction::kRoute, backup, live, [](const CRoute* r) { return r->Clone(); },
                                          RestoreRoute));
}

void CUndoRedo::RecordSections(uint64_t key, const CSections* backup, CSections* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CSections>(CAction::kSections, backup, live,
                                             [](const CSections* s) { return s->Clone(); }, RestoreSections));
}

void CUndoRedo::RecordRoutes(uint64_t key, const CRoutes* backup, CRoutes* live)
{
    if (backup && live)
        AddAction(key, MakeAction<CRoutes>(CAction::kRoutes, backup, live, [](const CRoutes* r) { return r->Clone(); },
                                           RestoreRoutes));
}

void CUndoRedo::RecordRawDataFile(uint64_t key, const IUndoSnapshot* backup, IUndoSnapshot* live)
{
    // The raw data is copied through the snapshot interface, so its concrete type need not be
    // known here.
    if (backup && live)
        AddAction(key, new (std::nothrow) CRawDataFileAction(backup->CloneSnapshot(), live->CloneSnapshot(), live));
}

bool CUndoRedo::Move(std::list<std::unique_ptr<CActions>>& from, std::list<std::unique_ptr<CActions>>& to,
                     bool fromBefore)
{
    if (from.empty())
        return false;
    std::unique_ptr<CActions> step = std::move(from.back());
    from.pop_back();
    // Later actions may build on earlier ones, so they are undone last to first. Actions recorded
    // as A, B are undone as B, A; the reversal below stores them as B, A, so that the same
    // backward walk redoes them as A, B. The result of Restore is not used: a step whose objects
    // are gone still changes lists and counts as moved.
    for (auto it = step->actions.rbegin(); it != step->actions.rend(); ++it)
        (*it)->Restore(fromBefore);
    std::reverse(step->actions.begin(), step->actions.end());
    to.push_back(std::move(step));
    return true;
}

bool CUndoRedo::Undo()
{
    return Move(m_undo, m_redo, true);
}

bool CUndoRedo::Redo()
{
    return Move(m_redo, m_undo, false);
}
