#include <gtest/gtest.h>

#include <QFile>

#include "support/TestSupport.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "project/FileVessel.h"

namespace {
struct SetList {
    std::vector<CShapes*> sets;
    ~SetList()
    {
        for (CShapes* s : sets)
            delete s;
    }
};
} // namespace

TEST(VesselFile, HandWrittenFixture)
{
    CFileVessel reader;
    SetList list;
    ASSERT_EQ(reader.Load(bvtest::FixturePath(QStringLiteral("project/vessel.xml")), list.sets), 0);
    EXPECT_EQ(reader.units, 9002);
    EXPECT_EQ(reader.gps.x, 1.5);
    EXPECT_EQ(reader.gps.y, -2.25);
    EXPECT_EQ(reader.txd.z, -1.2);
    EXPECT_EQ(reader.mot.y, 0.75);
    EXPECT_EQ(reader.piv.x, 0.0); // missing attributes read as 0
    EXPECT_EQ(reader.piv.y, 4.0);
    ASSERT_EQ(list.sets.size(), 3u);
    EXPECT_EQ(list.sets[0]->GetViewCode(), 16); // "10" is hexadecimal
    EXPECT_EQ(list.sets[1]->GetViewCode(), 1);  // missing view
    EXPECT_EQ(list.sets[0]->GetCount(), 2u);
    // Only the first set of a view code is copied.
    CShapes outline;
    CFileVessel::CopyViewShapes(list.sets, &outline, 16);
    EXPECT_EQ(outline.GetCount(), 2u);
    CFileVessel::CopyViewShapes(list.sets, &outline, 0);
    EXPECT_EQ(outline.GetCount(), 2u);
    // The anchor: the vessel reader leaves visible, state and easting alone; vessel kept in 16 bits.
    ASSERT_EQ(reader.anchors.GetCount(), 1);
    const CAnchor* a = reader.anchors.GetAt(0);
    EXPECT_EQ(a->id, 42u);
    EXPECT_EQ(a->vessel, static_cast<uint16_t>(70000));
    EXPECT_EQ(a->attachmentY, -3.5);
    EXPECT_EQ(a->name, QStringLiteral("Bow anchor"));
    EXPECT_TRUE(a->visible);
    EXPECT_EQ(a->state, 0u);
    EXPECT_EQ(a->easting, 0.0);

    // The same anchors read as a list by themselves take every field.
    CAnchors own;
    ASSERT_EQ(own.Parse(bvtest::FixturePath(QStringLiteral("project/vessel.xml"))), 0);
    ASSERT_EQ(own.GetCount(), 1);
    EXPECT_FALSE(own.GetAt(0)->visible);
    EXPECT_EQ(own.GetAt(0)->state, 3u);
    EXPECT_EQ(own.GetAt(0)->easting, 431000.0);
}

TEST(VesselFile, NamesOutsideTheBmpAndBadFiles)
{
    const QString dir = bvtest::NewTempFolder();
    const QString path = dir + QStringLiteral("/v.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // U+1F6A2 (ship) once as a character reference and once as UTF-8.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vessel><anchor><name>Ship &#x1F6A2; "
            "\xF0\x9F\x9A\xA2</name></anchor></vessel>\n");
    f.close();
    CFileVessel reader;
    SetList list;
    ASSERT_EQ(reader.Load(path, list.sets), 0);
    ASSERT_EQ(reader.anchors.GetCount(), 1);
    EXPECT_EQ(reader.anchors.GetAt(0)->name, QString::fromUtf8("Ship \xF0\x9F\x9A\xA2 \xF0\x9F\x9A\xA2"));
    EXPECT_EQ(reader.units, 9001); // no units element

    // Not XML: the parse fails, nothing crashes, what came before stays.
    const QString bad = dir + QStringLiteral("/bad.xml");
    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("<vessel><units id=\"9002\"/><shapes view=\"2\"><polyline><vertex x=\"1\"/></polyline></shapes>"
            "this is <<< not xml");
    g.close();
    CFileVessel broken;
    ASSERT_EQ(broken.Load(bad, list.sets), -1);
    EXPECT_EQ(broken.units, 9002);
    EXPECT_EQ(list.sets.size(), 1u);
    EXPECT_EQ(broken.Load(dir + QStringLiteral("/missing.xml"), list.sets), -1);
    EXPECT_TRUE(list.sets.empty());
}
