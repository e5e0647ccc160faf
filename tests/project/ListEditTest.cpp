// Edits of the project lists: every one-step edit is one step of the history that undo and redo
// take back and bring again, on the list it was made on; map layers are removed by kind.
#include <gtest/gtest.h>

#include <vector>

#include "project/ListEdit.h"
#include "project/MapLayerList.h"

namespace {

// Two elements of each kind of list, as the explorer and the commands make them.
template <class List>
void FillTwo(List& list)
{
    list.AddNew();
    list.AddNew();
}

template <>
void FillTwo(CComments& list)
{
    for (double latitude : {51.0, 52.0}) {
        auto* c = new CComment;
        c->latitude = latitude;
        c->longitude = 4.0;
        list.Add(c);
    }
}

template <class List>
class ListEditTyped : public ::testing::Test {};

using EditedLists = ::testing::Types<CComments, CWaypoints, CAreas, CSections, CRoutes>;
TYPED_TEST_SUITE(ListEditTyped, EditedLists);

} // namespace

TYPED_TEST(ListEditTyped, EachEditIsOneStepThatUndoAndRedoRestore)
{
    using Edit = CListEdit<TypeParam>;
    CUndoRedo history;
    TypeParam list;
    FillTwo(list);
    ASSERT_EQ(list.GetCount(), 2);

    Edit::Remove(&history, &list, list.GetAt(0));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_TRUE(Edit::RemoveAll(&history, &list));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(history.GetUndoCount(), 2);
    EXPECT_FALSE(Edit::RemoveAll(&history, &list)) << "an empty list";
    EXPECT_EQ(history.GetUndoCount(), 2) << "nothing changed, no step";

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(list.GetCount(), 1);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(list.GetCount(), 2);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(list.GetCount(), 1);

    // An edit around a dialog: only a committed one is a step, and only once.
    {
        Edit dropped(&history, &list);
        list.RemoveAll();
    }
    EXPECT_EQ(history.GetUndoCount(), 1);
    FillTwo(list);
    Edit edit(&history, &list);
    list.Remove(list.GetAt(1));
    EXPECT_TRUE(edit.Commit());
    EXPECT_FALSE(edit.Commit());
    EXPECT_EQ(history.GetUndoCount(), 2);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(list.GetCount(), 2);

    // Without a history the edit is made and nothing is kept.
    Edit::Remove(nullptr, &list, list.GetAt(0));
    EXPECT_EQ(list.GetCount(), 1);
    Edit unrecorded(nullptr, &list);
    EXPECT_FALSE(unrecorded.Commit());
}

TEST(ListEdit, DuplicatesAndAddsAreStepsOnlyWhenTheListChanged)
{
    CUndoRedo history;
    CAreas areas;
    CSections sections;
    CRoutes routes;
    areas.AddNew();
    sections.AddNew();
    routes.AddNew();
    ASSERT_NE(CListEdit<CAreas>::Duplicate(&history, &areas, areas.GetAt(0)), nullptr);
    ASSERT_NE(CListEdit<CSections>::Duplicate(&history, &sections, sections.GetAt(0)), nullptr);
    ASSERT_NE(CListEdit<CRoutes>::Duplicate(&history, &routes, routes.GetAt(0)), nullptr);
    EXPECT_EQ(areas.GetCount() + sections.GetCount() + routes.GetCount(), 6);
    // Undone newest first, each on its own list.
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(routes.GetCount(), 1);
    EXPECT_EQ(sections.GetCount(), 2);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(sections.GetCount(), 1);
    EXPECT_EQ(areas.GetCount(), 2);

    // A comment without a position and a waypoint whose name is taken are refused: no step.
    CComments comments;
    CWaypoints waypoints;
    CUndoRedo adds;
    EXPECT_FALSE(CListEdit<CComments>::Add(&adds, &comments, new CComment));
    auto* first = new CWaypoint;
    first->name = QStringLiteral("WPT001");
    EXPECT_TRUE(CListEdit<CWaypoints>::Add(&adds, &waypoints, first));
    auto* same = new CWaypoint;
    same->name = QStringLiteral("WPT001");
    EXPECT_FALSE(CListEdit<CWaypoints>::Add(&adds, &waypoints, same));
    EXPECT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(adds.GetUndoCount(), 1);
    ASSERT_TRUE(adds.Undo());
    EXPECT_EQ(waypoints.GetCount(), 0);
}

TEST(ListEdit, LayersOfAKindAreTakenOutOneAtATime)
{
    CMapLayerRecords layers;
    for (int kind : {1, 3, 2, 4, 1, 3})
        layers.layers.push_back(SMapLayerRecord{QStringLiteral("L%1").arg(layers.GetLayerCount()), QString(), kind});
    std::vector<int> calls;
    const auto unload = [&](int index) {
        calls.push_back(index);
        layers.layers.erase(layers.layers.begin() + index);
    };
    EXPECT_EQ(RemoveLayersOfKind(layers, 1, 2, unload), 3);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(layers.GetLayerCount(), 3);
    EXPECT_EQ(layers.GetLayer(0).kind, 3);
    EXPECT_EQ(layers.GetLayer(1).kind, 4);
    // A layer that a removal leaves (its file could not be deleted) is passed over: each is tried
    // once, and the loop ends instead of spinning on the same layer.
    calls.clear();
    layers.layers.push_back(SMapLayerRecord{QStringLiteral("L6"), QString(), 3});
    EXPECT_EQ(RemoveLayersOfKind(layers, 3, 3, [&](int index) { calls.push_back(index); }), 0);
    EXPECT_EQ(calls, (std::vector<int>{0, 2, 3}));
    layers.layers.pop_back();
    EXPECT_EQ(RemoveLayersOfKind(layers, 4, 4, nullptr), 0);
    EXPECT_EQ(layers.GetLayerCount(), 3);
}
