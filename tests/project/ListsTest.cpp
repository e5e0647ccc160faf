/*
 * Checks how the project lists name, refuse, copy, order and walk their elements, and that the
 * symbol catalogue is complete. The lists hand out pointers to the elements they hold, so the
 * tests compare addresses to tell a moved element from a copied one. Walking uses a cursor inside
 * the list: GetFirst sets it and GetNext advances it, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"

TEST(Lists, CursorAndGeneratedNames)
{
    CWaypoints w;
    EXPECT_EQ(w.GetFirst(), nullptr);
    EXPECT_EQ(w.GetNext(), nullptr);
    // Uses up all the three-digit names, WPT001 to WPT999, after which AddNew returns null instead
    // of a waypoint.
    for (int i = 0; i < 999; ++i)
        ASSERT_NE(w.AddNew(), nullptr);
    EXPECT_EQ(w.GetAt(998)->name, QStringLiteral("WPT999"));
    EXPECT_EQ(w.AddNew(), nullptr);
    // Index 4 holds WPT005; removing it frees that number, and the next AddNew fills the gap.
    w.Remove(w.GetAt(4));
    CWaypoint* again = w.AddNew();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name, QStringLiteral("WPT005"));
    w.GetFirst();
    // With 999 waypoints this makes 997 steps from index 0 to index 997. One more GetNext reaches
    // the last element, and from then on the result stays null.
    for (int i = 2; i < w.GetCount(); ++i)
        w.GetNext();
    EXPECT_NE(w.GetNext(), nullptr);
    EXPECT_EQ(w.GetNext(), nullptr);
    EXPECT_EQ(w.GetNext(), nullptr);

    // A new waypoint takes the style of the last one.
    CWaypoints styled;
    CWaypoint* first = styled.AddNew();
    first->symbol = 3;
    first->backColor = 0xFF000000;
    EXPECT_EQ(styled.AddNew()->symbol, 3);
    EXPECT_EQ(styled.GetAt(1)->backColor, 0xFF000000u);

    CSections sections;
    sections.AddNew()->name = QStringLiteral("SECTION0001");
    // Renaming the second section leaves number 2 free. A name made from the count would be
    // SECTION0003 again, so the search has to find the gap.
    sections.AddNew()->name = QStringLiteral("SECTION0003");
    EXPECT_EQ(sections.AddNew()->name, QStringLiteral("SECTION0002"));
}

TEST(Lists, DuplicateNamesCopiesAndMoves)
{
    CWaypoints w;
    auto* a = new CWaypoint;
    a->name = QStringLiteral("Buoy");
    w.Add(a);
    auto* same = new CWaypoint;
    same->name = QStringLiteral("Buoy");
    // A refused element stays with the caller, which is why same can still be used and offered
    // again below.
    w.Add(same);
    EXPECT_EQ(w.GetCount(), 1);
    auto* lower = new CWaypoint;
    // Names are compared with case, so this one is no duplicate.
    lower->name = QStringLiteral("buoy");
    w.Add(lower);
    EXPECT_EQ(w.GetCount(), 2);
    // Loading keeps a duplicate under a copy name instead of dropping it.
    EXPECT_TRUE(w.AddRenamingDuplicate(same));
    EXPECT_EQ(same->name, QStringLiteral("Buoy - Copy (1)"));
    EXPECT_EQ(w.GetCount(), 3);
    // With the names of the list at hand the same names come out, and the names stay complete.
    QSet<QString> names{QStringLiteral("Buoy"), QStringLiteral("buoy"), QStringLiteral("Buoy - Copy (1)")};
    auto* third = new CWaypoint;
    third->name = QStringLiteral("Buoy");
    // The call also enters the name it finally gave into the set, so one set can serve a whole
    // series of additions.
    EXPECT_TRUE(w.AddRenamingDuplicate(third, &names));
    EXPECT_EQ(third->name, QStringLiteral("Buoy - Copy (2)"));
    auto* fresh = new CWaypoint;
    fresh->name = QStringLiteral("Beacon");
    EXPECT_TRUE(w.AddRenamingDuplicate(fresh, &names));
    EXPECT_EQ(fresh->name, QStringLiteral("Beacon"));
    // The same object is already in the list, so it is refused outright rather than renamed, and
    // the set does not change.
    EXPECT_FALSE(w.AddRenamingDuplicate(fresh, &names));
    EXPECT_EQ(w.GetCount(), 5);
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("Buoy"), QStringLiteral("buoy"), QStringLiteral("Buoy - Copy (1)"),
                                    QStringLiteral("Buoy - Copy (2)"), QStringLiteral("Beacon")}));

    CRoutes routes;
    CRoute* r = routes.AddNew();
    EXPECT_EQ(r->name, QStringLiteral("ROUTE0001"));
    EXPECT_EQ(routes.Duplicate(r)->name, QStringLiteral("ROUTE0001 - Copy (1)"));
    // Copying the original again takes the next free number, as Copy (1) is in use.
    EXPECT_EQ(routes.Duplicate(r)->name, QStringLiteral("ROUTE0001 - Copy (2)"));

    CRoute route;
    CWaypoint* p[3];
    for (auto& x : p)
        x = route.AddNew();
    // Moving the first element up or the last one down changes nothing.
    route.MoveUp(p[0]);
    route.MoveDown(p[2]);
    EXPECT_EQ(route.GetAt(0), p[0]);
    EXPECT_EQ(route.GetAt(2), p[2]);
    // The order goes from 0 1 2 to 2 0 1, back to 0 1 2 with MoveToLast, and to 1 0 2 after
    // MoveDown.
    route.MoveToFirst(p[2]);
    EXPECT_EQ(route.GetAt(0), p[2]);
    route.MoveToLast(p[2]);
    EXPECT_EQ(route.GetAt(2), p[2]);
    route.MoveDown(p[0]);
    EXPECT_EQ(route.GetAt(1), p[0]);
    std::unique_ptr<CRoute> copy(route.Clone());
    EXPECT_EQ(copy->GetCount(), 3);
    // Clone copies the waypoints themselves, so editing the copy leaves the route alone.
    EXPECT_NE(copy->GetAt(0), route.GetAt(0));
}

TEST(Lists, CommentsOnTheEquatorAndPrimeMeridianAreKept)
{
    CComments list;
    auto* equator = new CComment;
    equator->latitude = 0.0;
    equator->longitude = 12.5;
    auto* greenwich = new CComment;
    greenwich->latitude = 51.48;
    greenwich->longitude = 0.0;
    greenwich->font = QStringLiteral("Serif");
    auto* nowhere = new CComment; // no position given
    list.Add(equator);
    list.Add(greenwich);
    // The second Add of the same comment is ignored, and the one without a position is refused, so
    // two remain. The refused one still belongs to the test, which deletes it.
    list.Add(equator);
    list.Add(nowhere);
    delete nowhere;
    EXPECT_EQ(list.GetCount(), 2);
    std::unique_ptr<CComments> copy(list.Clone());
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetAt(1)->font, QStringLiteral("Serif"));
    list.visible = false;
    // Emptying the list also makes it visible again.
    list.RemoveAll();
    EXPECT_TRUE(list.visible);
}

TEST(Symbols, CatalogueAndSheet)
{
    CSymbolSet set;
    set.AddBuiltInSymbols();
    EXPECT_EQ(set.GetCount(), 175);
    CSymbol* s = set.GetFirst();
    EXPECT_EQ(s->name, QStringLiteral("Marina"));
    // Starts at 1 because GetFirst has already delivered a symbol.
    int n = 1;
    CSymbol* last = s;
    while (CSymbol* x = set.GetNext()) {
        last = x;
        ++n;
    }
    EXPECT_EQ(n, 175);
    EXPECT_EQ(last->name, QStringLiteral("Border Crossing (Port Of Entry)"));
    EXPECT_EQ(last->code, 8254);
    EXPECT_EQ(last->secondCode, 18);
    EXPECT_EQ(set.GetNext(), nullptr);
    std::vector<QImage> images;
    ASSERT_TRUE(set.CopyImageList(images));
    EXPECT_EQ(images.size(), 175u);
    EXPECT_EQ(images[174].size(), QSize(16, 16));
    const QImage sheet = MakeSymbolSheet();
    // The sheet has room for 35 by 5 symbols of 16 pixels, which is exactly 175.
    EXPECT_EQ(sheet.size(), QSize(560, 80));
}
