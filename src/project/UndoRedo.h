#pragma once
// Undo and redo of project edits by whole snapshots. Each recorded change keeps a copy of an object
// as it was before the edit, a copy as it was after, and the live object that undo and redo
// overwrite. Changes recorded under one step id form one step.
//
// Calling order of an editor: id = CUndoRedo::NewStepId() once per editing operation; copy the
// object (the backup); edit the live object; Record...(id, backup, live); delete the backup.
//
// Recording a new step empties the redo list. A step never reaches an object that was destroyed
// after it was recorded: such a change is passed over when undone or redone.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "project/Lifetime.h"

class CArea;
class CAreas;
class CComments;
class CRoute;
class CRoutes;
class CSections;
class CSounding;
class CWaypoints;

// An object of a later layer (a raw data file) that the history restores by snapshot.
class IUndoSnapshot {
public:
    virtual ~IUndoSnapshot() = default;
    virtual IUndoSnapshot* CloneSnapshot() const = 0;
    // Replaces this object's content by the source's (a snapshot made by CloneSnapshot).
    virtual void RestoreSnapshot(const IUndoSnapshot& source) = 0;

    CLifetime lifetime;
};

// One recorded change.
class CAction {
public:
    enum : uint16_t {
        kSounding = 1,
        kArea = 2,
        kWaypoints = 3,
        kAreas = 4,
        kComments = 5,
        kRoute = 6,
        kSections = 7,
        kRoutes = 8,
        kRawDataFile = 10,
    };
    explicit CAction(uint16_t kind) : kind(kind) {}
    virtual ~CAction() = default;
    // Copies the before (undo) or after (redo) state into the live object; false when the live
    // object is gone or a copy is missing, and nothing was changed.
    virtual bool Restore(bool fromBefore) = 0;

    const uint16_t kind;
};

// One step: the actions recorded under one id, in recording order (reversed after every undo or redo).
class CActions {
public:
    explicit CActions(uint64_t key) : key(key) {}
    virtual ~CActions() = default;

    uint64_t key;
    int32_t cursor = 0;
    std::vector<std::unique_ptr<CAction>> actions;
};

class CUndoRedo {
public:
    CUndoRedo() = default;
    virtual ~CUndoRedo() { Clear(); }
    CUndoRedo(const CUndoRedo&) = delete;
    CUndoRedo& operator=(const CUndoRedo&) = delete;

    // A step id never handed out before in this process.
    static uint64_t NewStepId();

    void Clear();
    // Files the action (owned from here on) under the key: into the most recent step with that key,
    // else into a new step at the end of the undo list. Empties the redo list. Null is ignored.
    void AddAction(uint64_t key, CAction* action);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.size()); }

    // Each records nothing when backup or live is null.
    void RecordSounding(uint64_t key, CSounding* backup, CSounding* live);
    void RecordArea(uint64_t key, const CArea* backup, CArea* live);
    void RecordWaypoints(uint64_t key, const CWaypoints* backup, CWaypoints* live);
    void RecordAreas(uint64_t key, const CAreas* backup, CAreas* live);
    void RecordComments(uint64_t key, const CComments* backup, CComments* live);
    void RecordRoute(uint64_t key, const CRoute* backup, CRoute* live);
    void RecordSections(uint64_t key, const CSections* backup, CSections* live);
    void RecordRoutes(uint64_t key, const CRoutes* backup, CRoutes* live);
    void RecordRawDataFile(uint64_t key, const IUndoSnapshot* backup, IUndoSnapshot* live);

    // Restores the most recent step of the undo list (redo list) and moves it to the other list;
    // false when there is nothing to undo (redo).
    bool Undo();
    bool Redo();

private:
    bool Move(std::list<std::unique_ptr<CActions>>& from, std::list<std::unique_ptr<CActions>>& to, bool fromBefore);

    std::list<std::unique_ptr<CActions>> m_undo;
    std::list<std::unique_ptr<CActions>> m_redo;
};
