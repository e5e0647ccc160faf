/*
 * Checks that undo and redo bring project objects back to their recorded states. Each edit follows
 * one order: clone the object, change it, then pass a step id, the clone and the changed object to
 * the history. The clone gives the undo state and the object at that moment gives the redo state,
 * so recording before the change would make both the same. The first test replays strings of edits
 * on a small boundary editor; the others cover grouped steps, further kinds of object and an
 * object destroyed before its step is used.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "canvas/ShapeVertex.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"

namespace {

// A boundary list edited as the boundary manager does: list-level steps for adding and removing,
// boundary-level steps for vertex edits.
struct SBoundaryEditor {
    // The starting boundary is added without being recorded, so both histories begin empty and an
    // extra undo can't take B1 away.
    SBoundaryEditor()
    {
        auto* a = new CArea;
        a->name = QStringLiteral("B1");
        a->AppendVertex(new CShapeVertex(0.0, 0.0, -5.0));
        a->AppendVertex(new CShapeVertex(10.0, 0.0, -6.0));
        areas.Add(a);
    }
    void Add()
    {
        // The backup is freed when this method returns, while the step must stay undoable later,
        // so the history needs its own copy of the state and can't rely on this pointer.
        std::unique_ptr<CAreas> backup(areas.Clone());
        areas.AddNew();
        history.RecordAreas(CUndoRedo::NewStepId(), backup.get(), &areas);
    }
    // Records the boundary itself and not the list, so the step is tied to this one CArea object.
    // It needs a boundary at index 0 with a vertex, which is why no case string runs e on an
    // emptied list.
    void EditFirstVertex()
    {
        CArea* target = areas.GetAt(0);
        std::unique_ptr<CArea> backup(target->Clone());
        target->GetVertex(0)->x += 1.0;
        history.RecordArea(CUndoRedo::NewStepId(), backup.get(), target);
    }
    void RemoveFirst()
    {
        std::unique_ptr<CAreas> backup(areas.Clone());
        // Undo of this step brings back a copy from the backup list, not the same CArea object, so
        // a vertex step recorded on the old object has lost its target.
        areas.Remove(areas.GetAt(0));
        history.RecordAreas(CUndoRedo::NewStepId(), backup.get(), &areas);
    }
    // "name:x/z" of the first vertex of every boundary, then the sizes of both histories.
    std::string State() const
    {
        // A boundary without vertices shows its name alone, as BOUNDARY0001 does, and an empty
        // list leaves nothing before the space, as in " |u1r0". Whole doubles print without
        // decimals, so x 1.0 and z -5.0 read 1/-5.
        QStringList parts;
        for (const CArea* a : areas.Elements()) {
            QString s = a->name;
            if (const CShapeVertex* v = a->GetVertex(0))
                s += QStringLiteral(":%1/%2").arg(v->x).arg(v->z);
            parts << s;
        }
        return (parts.join(QLatin1Char(',')) + QStringLiteral(" |u%1r%2").arg(history.GetUndoCount()).arg(history.GetRedoCount()))
            .toStdString();
    }

    CAreas areas;
    CUndoRedo history;
};

} // namespace

TEST(UndoRedo, EditSequences)
{
    // a add, e vertex edit, r remove, u undo, R redo.
    struct Case {
        const char* ops;
        const char* state;
    };
    // Trace of "eruu": e moves x from 0 to 1, r empties the list, the first u puts back a copy of
    // the boundary with x 1, and the second u only moves the edit step to the redo side. So x
    // stays 1 and the counts read u0r2. Without the removal, as in "eu", the same undo takes x
    // back to 0.
    const Case cases[] = {
        {"", "B1:0/-5 |u0r0"},
        {"uR", "B1:0/-5 |u0r0"},
        {"e", "B1:1/-5 |u1r0"},
        {"eu", "B1:0/-5 |u0r1"},        // depths come back with the vertices
        {"euR", "B1:1/-5 |u1r0"},
        {"eue", "B1:1/-5 |u1r0"},       // an edit after an undo ends the redo list
        {"eueR", "B1:1/-5 |u1r0"},
        {"eeuu", "B1:0/-5 |u0r2"},
        {"eeuuRR", "B1:2/-5 |u2r0"},
        {"a", "B1:0/-5,BOUNDARY0001 |u1r0"},
        {"au", "B1:0/-5 |u0r1"},
        {"auR", "B1:0/-5,BOUNDARY0001 |u1r0"},
        {"aue", "B1:1/-5 |u1r0"},
        {"r", " |u1r0"},
        {"ru", "B1:0/-5 |u0r1"},
        {"er", " |u2r0"},
        {"eru", "B1:1/-5 |u1r1"},
        // The boundary the vertex edit was made on is gone: that step is passed over both ways.
        {"eruu", "B1:1/-5 |u0r2"},
        {"eruuR", "B1:1/-5 |u1r1"},
        {"eruuRR", " |u2r0"},
        {"eruuRRuu", "B1:1/-5 |u0r2"},
        {"aeru", "B1:1/-5,BOUNDARY0001 |u2r1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        SBoundaryEditor editor;
        for (const char* op = c.ops; *op; ++op) {
            switch (*op) {
            case 'a': editor.Add(); break;
            case 'e': editor.EditFirstVertex(); break;
            case 'r': editor.RemoveFirst(); break;
            case 'u': editor.history.Undo(); break;
            case 'R': editor.history.Redo(); break;
            }
        }
        EXPECT_EQ(editor.State(), c.state);
        EXPECT_EQ(editor.history.CanUndo(), editor.history.GetUndoCount() > 0);
        EXPECT_EQ(editor.history.CanRedo(), editor.history.GetRedoCount() > 0);
    }
}

TEST(UndoRedo, OneStepIdMakesOneStepRestoredInReverse)
{
    CArea area;
    area.AppendVertex(new CShapeVertex(0.0, 0.0, -1.0));
    CComments comments;
    CUndoRedo history;
    EXPECT_FALSE(history.Undo());
    EXPECT_FALSE(history.Redo());

    // Two edits of one boundary and one of the comment list under one id: undo must restore the
    // later-recorded boundary edit first, so the boundary ends at its very first state.
    const uint64_t id = CUndoRedo::NewStepId();
    // The two backups hold x 0 and then x 1. Restoring them newest first ends at 0, as expected
    // below; restoring them in recording order would end at 1.
    for (int i = 1; i <= 2; ++i) {
        std::unique_ptr<CArea> backup(area.Clone());
        area.GetVertex(0)->x = i;
        history.RecordArea(id, backup.get(), &area);
    }
    std::unique_ptr<CComments> backup(comments.Clone());
    auto* c = new CComment;
    // Both coordinates are set to 0 so that the redo below shows a comment at 0/0 surviving the
    // copy and the restore.
    c->latitude = 0.0;
    c->longitude = 0.0;
    comments.Add(c);
    history.RecordComments(id, backup.get(), &comments);
    // A null backup or a null object must do no harm: the group still counts as one step, and undo
    // and redo still give the expected states.
    history.RecordArea(id, nullptr, &area);
    history.RecordComments(id, backup.get(), nullptr);
    EXPECT_NE(CUndoRedo::NewStepId(), id);

    EXPECT_EQ(history.GetUndoCount(), 1);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(area.GetVertex(0)->x, 0.0);
    EXPECT_EQ(area.GetVertex(0)->z, -1.0);
    EXPECT_EQ(comments.GetCount(), 0);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(area.GetVertex(0)->x, 2.0);
    ASSERT_EQ(comments.GetCount(), 1) << "a comment on the equator and the prime meridian is a real position";
    history.Clear();
    EXPECT_FALSE(history.CanUndo());
}

namespace {
// A raw data file stand-in restored through the snapshot interface.
class CRecordsSnapshot : public IUndoSnapshot {
public:
    IUndoSnapshot* CloneSnapshot() const override
    {
        auto* c = new CRecordsSnapshot;
        c->records = records;
        return c;
    }
    // The cast needs source to be a CRecordsSnapshot, which holds here because the history is
    // given a clone made by this class. Setting modified leaves a trace that a restore came
    // through this method, as the edit in the test below doesn't touch the flag.
    void RestoreSnapshot(const IUndoSnapshot& source) override
    {
        records = static_cast<const CRecordsSnapshot&>(source).records;
        modified = true;
    }
    std::vector<int> records;
    bool modified = false;
};

void AddWaypoint(CWaypoints& list, const char* name)
{
    auto* w = new CWaypoint;
    w->name = QString::fromLatin1(name);
    list.Add(w);
}
} // namespace

TEST(UndoRedo, EveryKindIsRestoredBothWays)
{
    // Each case edits one object, records it, and describes the object; undo must give the text
    // from before the edit and redo the text from after it.
    struct Case {
        const char* kind;
        std::function<void(CUndoRedo&)> edit;
        std::function<std::string()> describe;
        const char* before;
        const char* after;
    };
    // Declared ahead of the cases because the lambdas capture these objects by reference and use
    // them until the last undo and redo.
    CSounding sounding;
    CWaypoints waypoints;
    AddWaypoint(waypoints, "A");
    CRoute route;
    AddWaypoint(route, "P1");
    CRoutes routes;
    CSections sections;
    CRecordsSnapshot rawFile;
    rawFile.records = {1, 2};
    auto names = [](const auto& list) {
        std::string s;
        for (const auto* e : list.Elements())
            s += e->name.toStdString() + ";";
        return s;
    };
    const Case cases[] = {
        {"sounding",
         [&](CUndoRedo& h) {
             std::unique_ptr<CSounding> backup(sounding.Clone());
             auto* r = new CSoundingRecord;
             r->depthHi = 7.5;
             sounding.AddRecord(r);
             h.RecordSounding(CUndoRedo::NewStepId(), backup.get(), &sounding);
         },
         [&] { return std::to_string(sounding.GetRecordCount()) + (sounding.GetRecordCount() ? "@" + std::to_string(sounding.GetRecord(0)->depthHi) : ""); },
         "0", "1@7.500000"},
        {"waypoint list",
         [&](CUndoRedo& h) {
             std::unique_ptr<CWaypoints> backup(waypoints.Clone());
             AddWaypoint(waypoints, "B");
             h.RecordWaypoints(CUndoRedo::NewStepId(), backup.get(), &waypoints);
         },
         [&] { return names(waypoints); }, "A;", "A;B;"},
        {"route",
         [&](CUndoRedo& h) {
             std::unique_ptr<CRoute> backup(route.Clone());
             // Swapping P1 for P2 keeps the count at 1, so only a restore of the contents
             // themselves can pass.
             route.Remove(route.GetAt(0));
             AddWaypoint(route, "P2");
             h.RecordRoute(CUndoRedo::NewStepId(), backup.get(), &route);
         },
         [&] { return names(route); }, "P1;", "P2;"},
        {"route list",
         [&](CUndoRedo& h) {
             std::unique_ptr<CRoutes> backup(routes.Clone());
             CRoute* r = routes.AddNew();
             // Set after AddNew but before recording, so the redo state must hold the description
             // as well as the name.
             r->description = "kept";
             h.RecordRoutes(CUndoRedo::NewStepId(), backup.get(), &routes);
         },
         [&] { return names(routes) + (routes.GetCount() ? routes.GetAt(0)->description.toStdString() : ""); }, "",
         "ROUTE0001;kept"},
        {"section list",
         [&](CUndoRedo& h) {
             std::unique_ptr<CSections> backup(sections.Clone());
             sections.AddNew();
             h.RecordSections(CUndoRedo::NewStepId(), backup.get(), &sections);
         },
         [&] { return names(sections); }, "", "SECTION0001;"},
        {"raw data file",
         [&](CUndoRedo& h) {
             std::unique_ptr<IUndoSnapshot> backup(rawFile.CloneSnapshot());
             rawFile.records.push_back(3);
             h.RecordRawDataFile(CUndoRedo::NewStepId(), backup.get(), &rawFile);
         },
         [&] { return std::to_string(rawFile.records.size()); }, "2", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CUndoRedo history;
        c.edit(history);
        EXPECT_EQ(c.describe(), c.after);
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(c.describe(), c.before);
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(c.describe(), c.after);
    }
    EXPECT_TRUE(rawFile.modified);
}

// The route and its backup live in the inner block and are destroyed before undo runs. Undo and
// redo still return true, because the step moves between the lists even with no object left to
// restore.
TEST(UndoRedo, AStepOutlivingItsObjectIsPassedOver)
{
    auto history = std::make_unique<CUndoRedo>();
    {
        CRoute route;
        AddWaypoint(route, "P1");
        std::unique_ptr<CRoute> backup(route.Clone());
        AddWaypoint(route, "P2");
        history->RecordRoute(CUndoRedo::NewStepId(), backup.get(), &route);
    }
    // The route is gone; undo and redo move the step without touching freed memory.
    EXPECT_TRUE(history->Undo());
    EXPECT_TRUE(history->Redo());
    // Deletes the history while it still holds the step for the dead route, so its cleanup is
    // exercised too.
    history.reset();
}
