/*
 * Checks the parts that shapes share: vertices, the base shape with its style and attributes, and
 * the list that holds shapes. Much of it concerns ownership and copying, that is, which operations
 * make new objects, which move the existing ones and which fields come along. Shapes and lists are
 * walked with a first/next pair whose position is kept in the object itself. Null arguments and
 * missing entries are passed in on purpose and must change nothing.
 */
#include <gtest/gtest.h>

#include <set>

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"

TEST(ShapeVertexTest, CopiesOrderAndArithmetic)
{
    CShapeVertex v(1, 2, 3);
    v.flag = 7;
    v.tag1 = 11;
    v.tag2 = 12;
    const CShapeVertex copy(v); // coordinates only
    EXPECT_EQ(copy.flag, 0);
    EXPECT_EQ(copy.tag1, 0);
    // Clone and assignment carry the flag and tags, the copy constructor does not. A vertex passed
    // by value or stored in a container by copying therefore loses them.
    std::unique_ptr<CShapeVertex> clone(v.Clone());
    EXPECT_EQ(clone->flag, 7);
    EXPECT_EQ(clone->tag2, 12);
    CShapeVertex assigned;
    assigned = v;
    EXPECT_EQ(assigned.tag1, 11);
    EXPECT_TRUE(assigned == v);
    CShapeVertex moved;
    // Takes the coordinates without the tags; the null call after it leaves them as they are, so z
    // is still 3.
    moved.SetPosition(&v);
    moved.SetPosition(nullptr);
    EXPECT_EQ(moved.tag1, 0);
    EXPECT_EQ(moved.z, 3);

    const CShapeVertex sum = v + CShapeVertex(1, 1, 1);
    EXPECT_EQ(sum.x, 2);
    EXPECT_EQ(sum.tag1, 0);
    const CShapeVertex q = CShapeVertex(8, 6, 4) / CShapeVertex(2, 3, 4);
    EXPECT_TRUE(q == CShapeVertex(4, 2, 1));
    EXPECT_TRUE((CShapeVertex(2, 4, 6) / 2.0) == CShapeVertex(1, 2, 3));
    EXPECT_TRUE((CShapeVertex(1, 2, 3) * 2.0) == CShapeVertex(2, 4, 6));
    EXPECT_DOUBLE_EQ(CShapeVertex(0, 1, 0).GetAngle(), 90.0);
    // Length includes z: the root of 4 + 9 + 36 is 7. The distance below is flat and ignores the z
    // of 100.
    EXPECT_DOUBLE_EQ(CShapeVertex(2, 3, 6).GetLength(), 7.0);
    EXPECT_DOUBLE_EQ(CShapeVertex(3, 4, 100).DistanceTo(0, 0), 5.0);

    // x decides, then y; z is ignored by the order but not by equality.
    EXPECT_TRUE(CShapeVertex(1, 5) < CShapeVertex(2, 0));
    EXPECT_TRUE(CShapeVertex(1, 4) < CShapeVertex(1, 5));
    EXPECT_FALSE(CShapeVertex(1, 4, 0) < CShapeVertex(1, 4, 9));
    EXPECT_FALSE(CShapeVertex(1, 4, 9) < CShapeVertex(1, 4, 0));
    EXPECT_FALSE(CShapeVertex(1, 4, 0) == CShapeVertex(1, 4, 9));
    // The set goes by the order, so the two vertices at (1, 4) count as one key although they are
    // not equal, and the second is dropped.
    std::set<CShapeVertex> keyed{CShapeVertex(1, 4, 0), CShapeVertex(1, 4, 9), CShapeVertex(0, 9)};
    EXPECT_EQ(keyed.size(), 2u);
}

TEST(ShapeTest, VertexIteration)
{
    // Asking for the next vertex of an empty shape, or again after the end, keeps returning null.
    CShapePolyline empty;
    EXPECT_EQ(empty.GetFirstVertex(), nullptr);
    EXPECT_EQ(empty.GetNextVertex(), nullptr);
    CShapePolyline line;
    line.AddPoint(1, 0, 0);
    line.AddPoint(2, 0, 0);
    EXPECT_EQ(line.GetFirstVertex()->x, 1);
    EXPECT_EQ(line.GetNextVertex()->x, 2);
    EXPECT_EQ(line.GetNextVertex(), nullptr);
    EXPECT_EQ(line.GetNextVertex(), nullptr);
    EXPECT_EQ(line.GetVertex(2u), nullptr);
    // Removing a vertex the shape does not hold deletes nothing.
    CShapeVertex foreign(5, 5);
    // The match is by address. The vertex lives on the stack, so deleting it here would corrupt
    // memory.
    line.RemoveVertex(&foreign);
    EXPECT_EQ(line.GetVertexCount(), 2u);
    line.RemoveVertex(line.GetVertex(0u));
    EXPECT_EQ(line.GetVertexCount(), 1u);
    EXPECT_EQ(line.GetVertex(0u)->x, 2);
    // Reset clears the type as well as the vertices, so the object no longer reports itself as a
    // polyline.
    line.Reset();
    EXPECT_EQ(line.GetType(), CShape::TypeNone);
    EXPECT_EQ(line.GetVertexCount(), 0u);
}

TEST(ShapeTest, CopyBaseToReplacesStyleAndAttributes)
{
    CShapePolyline source;
    source.SetId(42);
    source.SetSelected(true);
    auto* style = new CShapeStyle();
    style->lineColor = 0x0000FF;
    source.SetStyle(style);
    auto* attributes = new CShapeAttributes();
    attributes->AddPair(QStringLiteral("NAME"), QStringLiteral("pier"));
    source.SetAttributes(attributes);

    CShapePolyline target;
    target.SetStyle(new CShapeStyle());
    auto* old = new CShapeAttributes();
    old->AddPair(QStringLiteral("OLD"), QStringLiteral("1"));
    target.SetAttributes(old);
    // The id, selection, style and attributes are copied, the vertices are not. The old attributes
    // are replaced and not merged, so OLD is gone afterwards. The style is a separate object with
    // equal values, which lets each shape change its own.
    EXPECT_EQ(source.CopyBaseTo(&target), &target);
    EXPECT_EQ(target.GetId(), 42);
    EXPECT_TRUE(target.IsSelected());
    ASSERT_NE(target.GetStyle(), style);
    EXPECT_EQ(target.GetStyle()->lineColor, 0x0000FFu);
    EXPECT_EQ(target.GetAttributes()->Find(QStringLiteral("OLD")), nullptr);
    EXPECT_EQ(target.GetAttributes()->Find(QStringLiteral("NAME"))->value, QStringLiteral("pier"));
    EXPECT_EQ(target.GetVertexCount(), 0u);

    // A source without style keeps the target's.
    CShapePolyline plain;
    CShapeStyle* kept = target.GetStyle();
    plain.CopyBaseTo(&target);
    EXPECT_EQ(target.GetStyle(), kept);
    EXPECT_EQ(plain.CopyBaseTo(nullptr), nullptr);
}

TEST(ShapeAttributesTest, LookupsAndFormatting)
{
    CShapeAttributes list;
    // "012" comes first and has the same numeric value, but FindByNumber(12) must return the entry
    // named "12": the name is compared as plain decimal text.
    list.Add(new CShapeAttribute(QStringLiteral("012"), QStringLiteral("padded")));
    list.Add(new CShapeAttribute(QStringLiteral("12"), 7L));
    list.Add(new CShapeAttribute(QStringLiteral("depth"), 12.5));
    list.Add(new CShapeAttribute(QStringLiteral("pi"), 3.141592653589793));
    // A repeated name is stored as a second entry, and Find returns the earlier one, 12.5.
    list.AddPair(QStringLiteral("depth"), QStringLiteral("second"));
    EXPECT_EQ(list.FindByNumber(12)->value, QStringLiteral("7"));
    EXPECT_EQ(list.Find(QStringLiteral("depth"))->value, QStringLiteral("12.5"));
    EXPECT_EQ(list.Find(QStringLiteral("pi"))->value, QStringLiteral("3.141592653589793"));
    EXPECT_EQ(list.Find(QStringLiteral("DEPTH")), nullptr);
    // Formatted values are cut at 2047 characters; longer input is shortened, not refused.
    list.AddFormatted(QStringLiteral("long"), "%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(list.Find(QStringLiteral("long"))->value.size(), 2047);
    list.AddFormatted(QStringLiteral("fmt"), "%d-%.2f", 5, 1.5);
    EXPECT_EQ(list.Find(QStringLiteral("fmt"))->value, QStringLiteral("5-1.50"));

    std::unique_ptr<CShapeAttributes> copy(list.Clone());
    CShapeAttributes more;
    more.AppendCopies(copy.get());
    more.AppendCopies(nullptr);
    int n = 0;
    for (CShapeAttribute* p = more.GetFirst(); p; p = more.GetNext())
        ++n;
    // Five entries were added first, then two formatted ones. The count of 7 shows that the
    // duplicate name survives both copying steps.
    EXPECT_EQ(n, 7);
}

TEST(ShapeTest, IsTinyMeasuresTheScreenSpan)
{
    CViewPort view;
    view.SetScreenSize(100, 100);
    view.SetExtent(0, 0, 100, 100);
    // One world unit is one pixel here, and both width and height must be below 5 for a shape to
    // be tiny. The huge coordinate guards the conversion to pixels: if it wrapped round, a very
    // long line could pass for a tiny one and vanish.
    const struct {
        std::vector<std::pair<double, double>> points;
        bool tiny;
    } cases[] = {
        {{{10, 10}}, false},                  // one vertex is never tiny
        {{{10, 10}, {14, 110}}, false},       // 4 by 100 pixels
        {{{10.2, 10.2}, {14.1, 14.1}}, true}, // 4 by 4 pixels
        {{{10, 10}, {15, 12}}, false},        // 5 wide is not below 5
        {{{10, 10}, {1e15, 10}}, false},      // beyond what a pixel number holds: large
    };
    for (const auto& c : cases) {
        CShapePolyline line;
        for (const auto& p : c.points)
            line.AddPoint(p.first, p.second, 0);
        EXPECT_EQ(line.IsTiny(&view, 5, 5), c.tiny) << c.points.size() << " points";
    }
    // A point has no extent at any zoom, so counting it as tiny would hide it.
    CShapePoint point(1, 1, 0);
    EXPECT_FALSE(point.IsTiny(&view, 5, 5));
}

TEST(ShapesTest, SelectionCloningAndMissingEntries)
{
    CShapes list;
    list.SetViewCode(0x1A);
    auto* a = new CShapePoint(1, 1, 0);
    auto* b = new CShapePoint(2, 2, 0);
    list.Add(a);
    list.Add(new CShape()); // a kind that cannot be copied
    list.Add(b);
    // Selecting one shape deselects the others, and selecting null clears the selection.
    list.Select(b);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    list.Select(nullptr);
    EXPECT_FALSE(b->IsSelected());
    CShapes other;
    auto* foreign = new CShapePoint(0, 0, 0);
    other.Add(foreign);
    list.Select(a);
    // The shape belongs to another list, yet the call still clears the selection in this one.
    list.Select(foreign);
    EXPECT_FALSE(a->IsSelected());

    std::unique_ptr<CShapes> copy(list.Clone());
    EXPECT_EQ(copy->GetViewCode(), 0x1A);
    ASSERT_EQ(copy->GetCount(), 3u);
    // Clone leaves a null where a shape could not be copied, so the indexes of the copy match
    // those of the source.
    EXPECT_EQ(copy->GetAt(1u), nullptr); // kept in place
    EXPECT_NE(copy->GetAt(2u), b);
    // Iteration, selection and copying step over the missing entry.
    int n = 0;
    for (CShape* s = copy->GetFirst(); s; s = copy->GetNext())
        ++n;
    EXPECT_EQ(n, 2);
    copy->Select(copy->GetAt(2u));
    CShapes appended;
    // Appending drops the missing entry instead of keeping its place, so the copy of b moves from
    // index 2 to 1. Its selection is copied too.
    appended.AppendCopies(copy.get());
    appended.AppendCopies(nullptr);
    ASSERT_EQ(appended.GetCount(), 2u);
    EXPECT_TRUE(appended.GetAt(1u)->IsSelected());
    CViewPort view;
    view.SetScreenSize(10, 10);
    copy->Draw(&view, true); // no canvas, a missing entry: nothing happens
}

// Taking over another list moves its shapes (no copies, order kept) and leaves it empty; a list
// never takes from itself.
TEST(ShapesTest, TakeAllMovesTheShapes)
{
    CShapes from;
    // The addresses are kept to show below that the very same objects arrive, not copies.
    auto* a = new CShapePoint(1, 2, 3);
    auto* b = new CShapePoint(4, 5, 6);
    from.Add(a);
    from.Add(b);
    CShapes to;
    to.Add(new CShapePoint(0, 0, 0));
    // One shape plus two gives three, and taking from null or from itself leaves that count alone.
    // The source has to end up empty, or two lists would hold the same shapes.
    to.TakeAll(&from);
    to.TakeAll(nullptr);
    to.TakeAll(&to);
    ASSERT_EQ(to.GetCount(), 3u);
    EXPECT_EQ(to.GetAt(1), a);
    EXPECT_EQ(to.GetAt(2), b);
    EXPECT_EQ(from.GetCount(), 0u);
    EXPECT_EQ(from.GetFirst(), nullptr);
}
