#pragma once
// Undoable edits of the project's object lists (comments, waypoints, routes, boundaries and
// sections). An edit copies the whole list when it begins; Commit records that copy and the live
// list as it is then as one new step of the history. An edit dropped without Commit records
// nothing, and without a history or a list nothing is copied or recorded.
//
// The one-step operations below (remove, remove all, duplicate, add) make the change and record it
// in one call; the windows use them, and CListEdit itself where a dialog edits an element in
// between.
#include <memory>
#include <type_traits>
#include <utility>

#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"

namespace bvlistedit {

inline void Record(CUndoRedo& h, uint64_t key, const CComments* b, CComments* l) { h.RecordComments(key, b, l); }
inline void Record(CUndoRedo& h, uint64_t key, const CWaypoints* b, CWaypoints* l) { h.RecordWaypoints(key, b, l); }
inline void Record(CUndoRedo& h, uint64_t key, const CAreas* b, CAreas* l) { h.RecordAreas(key, b, l); }
inline void Record(CUndoRedo& h, uint64_t key, const CSections* b, CSections* l) { h.RecordSections(key, b, l); }
inline void Record(CUndoRedo& h, uint64_t key, const CRoutes* b, CRoutes* l) { h.RecordRoutes(key, b, l); }

} // namespace bvlistedit

template <class List>
class CListEdit {
public:
    using Element = std::remove_pointer_t<decltype(std::declval<const List&>().GetAt(0))>;

    CListEdit(CUndoRedo* history, List* live)
        : m_history(history), m_live(live), m_backup(history && live ? live->Clone() : nullptr)
    {
    }
    CListEdit(const CListEdit&) = delete;
    CListEdit& operator=(const CListEdit&) = delete;

    // Records the step (once). Every step gets an id of its own: two edits within one tick of the
    // clock stay two steps. False when nothing was recorded.
    bool Commit()
    {
        if (!m_backup || m_committed)
            return false;
        m_committed = true;
        bvlistedit::Record(*m_history, CUndoRedo::NewStepId(), m_backup.get(), m_live);
        return true;
    }

    // Takes the element out of the list and deletes it, as one step.
    static void Remove(CUndoRedo* history, List* list, Element* element)
    {
        if (!list)
            return;
        CListEdit edit(history, list);
        list->Remove(element);
        edit.Commit();
    }

    // Empties the list as one step; false (and no step) when it was empty.
    static bool RemoveAll(CUndoRedo* history, List* list)
    {
        if (!list || list->GetCount() == 0)
            return false;
        CListEdit edit(history, list);
        list->RemoveAll();
        edit.Commit();
        return true;
    }

    // Appends a copy of the element as one step: the copy, or null (no step) when none was made.
    static Element* Duplicate(CUndoRedo* history, List* list, const Element* element)
    {
        if (!list)
            return nullptr;
        CListEdit edit(history, list);
        Element* copy = list->Duplicate(element);
        if (copy)
            edit.Commit();
        return copy;
    }

    // Hands a new element (owned from here on) to the list as one step: true when the list took
    // it; an element the list refused is deleted and no step is recorded.
    static bool Add(CUndoRedo* history, List* list, Element* element)
    {
        if (!list) {
            delete element;
            return false;
        }
        CListEdit edit(history, list);
        list->Add(element);
        if (!list->Contains(element)) {
            delete element;
            return false;
        }
        edit.Commit();
        return true;
    }

private:
    CUndoRedo* m_history;
    List* m_live;
    std::unique_ptr<List> m_backup;
    bool m_committed = false;
};
