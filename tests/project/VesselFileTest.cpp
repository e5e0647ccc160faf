#include <gtest/gtest.h>

#include <QFile>

#include "support/LogCapture.h"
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

// The reference points are the antenna, transducer and motion sensor offsets the survey program
// positions with: a number in the file that is no number (text after it, a decimal comma, NaN,
// an empty value) fails the load with the element, the attribute and the text, never an offset
// of 0. An attribute left out still reads as 0.
TEST(VesselFile, NumbersThatAreNoNumbersFailTheLoad)
{
    const QString dir = bvtest::NewTempFolder();
    const struct {
        const char* body;
        const char* problem;
    } cases[] = {
        {"<gps x=\"1.5m\" y=\"2\" z=\"0\"/>", "the x of <gps> is \"1.5m\", no number"},
        {"<txd x=\"1\" y=\"0,5\" z=\"0\"/>", "the y of <txd> is \"0,5\", no number"},
        {"<mot x=\"1\" y=\"2\" z=\"nan\"/>", "the z of <mot> is \"nan\", no number"},
        {"<piv x=\"\" y=\"2\"/>", "the x of <piv> is \"\", no number"},
        {"<shapes view=\"1\"><polyline><vertex x=\"1\" y=\"abc\"/></polyline></shapes>",
         "the y of <vertex> is \"abc\", no number"},
        {"<anchors><anchor><id>1</id><attachmentX>2.5 m</attachmentX></anchor></anchors>",
         "the text of <attachmentX> is \"2.5 m\", no number"},
        {"<anchors><anchor><id>x1</id></anchor></anchors>", "the text of <id> is \"x1\", no number"},
        {"<units id=\"feet\"/>", "the id of <units> is \"feet\", no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const QString path = dir + QStringLiteral("/v.xml");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("<?xml version=\"1.0\"?>\n<vessel>") + c.body + "<gps x=\"0.5\"/></vessel>\n");
        f.close();
        bvtest::CLogCapture log;
        CFileVessel reader;
        SetList list;
        EXPECT_EQ(reader.Load(path, list.sets), -1);
        QStringList lines;
        for (const auto& l : log.Lines(QStringLiteral("General")))
            lines << l.text;
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
                  QStringLiteral("[Project] Vessel file [%1]: %2; the file was not loaded.")
                      .arg(path, QLatin1String(c.problem))
                      .toStdString());
    }
}

namespace {
// The design of the golden file: a boat outline and an empty polyline in TOP, one rounded vertex
// in REAR, an empty RIGHT list; reference points; an anchor whose name holds markup, characters
// outside ASCII (one beyond the BMP), a lone surrogate, a tab and an apostrophe.
void FillGoldenDesign(CFileVessel& writer, SetList& list)
{
    auto* top = new CShapes;
    top->SetViewCode(1);
    auto* boat = new CShapePolyline;
    for (auto [x, y] : {std::pair{0.0, 6.0}, {2.0, 3.0}, {2.0, -4.0}, {-2.0, -4.0}, {-2.0, 3.0}, {0.0, 6.0}})
        boat->AddPoint(x, y, 0.0);
    top->Add(boat);
    top->Add(new CShapePolyline);
    auto* rear = new CShapes;
    rear->SetViewCode(32);
    auto* stick = new CShapePolyline;
    stick->AddPoint(1.23456, -2.5, 0.5);
    rear->Add(stick);
    auto* right = new CShapes;
    right->SetViewCode(4);
    list.sets = {top, rear, right};

    writer.units = 9001;
    const CShapeVertex gps(10, 0, 0), txd(-10, 0, 0), mot(0, -10, 0), piv(0, 10, 1.5);
    writer.SetGpsPoint(&gps);
    writer.SetTransducerPoint(&txd);
    writer.SetMotionPoint(&mot);
    writer.SetPivotPoint(&piv);
    writer.SetPivotPoint(nullptr); // ignored
    CAnchor* bow = writer.anchors.CreateAnchor();
    bow->name = QString::fromUtf8("Bow <&> \xC3\x9C\xF0\x9F\x9A\xA2") + QChar(0xD800) + QStringLiteral("\t'");
    bow->attachmentX = 1.5;
    bow->attachmentY = -2.25;
    bow->vessel = 7; // never written
    CAnchor* second = writer.anchors.CreateAnchor();
    second->id = 3;
}
} // namespace

// The writer's output is the golden file byte for byte, a conforming parser accepts it, and the
// reader (the same one the survey program's vessel outline uses) gives the design back.
TEST(VesselFile, GoldenFileWrittenAndReadBack)
{
    CFileVessel writer;
    SetList design;
    FillGoldenDesign(writer, design);
    const QString dir = bvtest::NewTempFolder();
    const QString path = dir + QStringLiteral("/golden.xml");
    ASSERT_EQ(writer.Save(path, design.sets), 0);
    QFile written(path), golden(bvtest::FixturePath(QStringLiteral("project/vessel-golden.xml")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), golden.readAll().toStdString());

    BV_REQUIRE_PEER("xmllint");
    int code = -1;
    const QByteArray lint = bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, {}, &code);
    EXPECT_EQ(code, 0) << lint.toStdString();

    CFileVessel reader;
    SetList back;
    ASSERT_EQ(reader.Load(path, back.sets), 0);
    ASSERT_EQ(back.sets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.sets[i]->GetViewCode(), design.sets[i]->GetViewCode());
        ASSERT_EQ(back.sets[i]->GetCount(), design.sets[i]->GetCount());
        for (unsigned k = 0; k < back.sets[i]->GetCount(); ++k) {
            CShape* a = back.sets[i]->GetAt(k);
            CShape* b = design.sets[i]->GetAt(k);
            ASSERT_EQ(a->GetVertexCount(), b->GetVertexCount());
            for (unsigned v = 0; v < a->GetVertexCount(); ++v) {
                EXPECT_NEAR(a->GetVertex(v)->x, b->GetVertex(v)->x, 0.0005);
                EXPECT_EQ(a->GetVertex(v)->y, b->GetVertex(v)->y);
                EXPECT_EQ(a->GetVertex(v)->z, b->GetVertex(v)->z);
            }
        }
    }
    EXPECT_EQ(back.sets[1]->GetAt(0)->GetVertex(0)->x, 1.235);
    EXPECT_EQ(reader.units, 9001);
    EXPECT_EQ(reader.gps.x, 10.0);
    EXPECT_EQ(reader.txd.x, -10.0);
    EXPECT_EQ(reader.mot.y, -10.0);
    EXPECT_EQ(reader.piv.z, 1.5);
    ASSERT_EQ(reader.anchors.GetCount(), 2);
    // The lone surrogate cannot be stored: it comes back as the replacement character.
    EXPECT_EQ(reader.anchors.GetAt(0)->name,
              QString::fromUtf8("Bow <&> \xC3\x9C\xF0\x9F\x9A\xA2\xEF\xBF\xBD\t'"));
    EXPECT_EQ(reader.anchors.GetAt(0)->attachmentY, -2.25);
    EXPECT_EQ(reader.anchors.GetAt(0)->vessel, 0u);
    EXPECT_EQ(reader.anchors.GetAt(1)->id, 3u);
    EXPECT_TRUE(reader.anchors.GetAt(1)->name.isEmpty());

    // Without a unit the element is left out, and the file reads as metres.
    CFileVessel plain;
    plain.units = 0;
    SetList none;
    ASSERT_EQ(plain.Save(path, none.sets), 0);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll().toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<vessel>\n <gps x=\"0.000\" y=\"0.000\" z=\"0.000\" />\n"
              " <txd x=\"0.000\" y=\"0.000\" z=\"0.000\" />\n <mot x=\"0.000\" y=\"0.000\" z=\"0.000\" />\n"
              " <piv x=\"0.000\" y=\"0.000\" z=\"0.000\" />\n <anchors>\n </anchors>\n</vessel>\n");
    CFileVessel metres;
    ASSERT_EQ(metres.Load(path, none.sets), 0);
    EXPECT_EQ(metres.units, 9001);

    // A folder that does not exist: nothing is written.
    EXPECT_EQ(plain.Save(dir + QStringLiteral("/no/such/folder/v.xml"), none.sets), -1);
    EXPECT_EQ(plain.Save(QString(), none.sets), -1);
}

// New anchors take the lowest id not in use.
TEST(VesselFile, CreateAnchorTakesTheLowestFreeId)
{
    CAnchors list;
    EXPECT_EQ(list.CreateAnchor()->id, 1u);
    CAnchor* two = list.CreateAnchor();
    EXPECT_EQ(list.CreateAnchor()->id, 3u);
    ASSERT_TRUE(list.Remove(two));
    EXPECT_FALSE(list.Remove(two));
    delete two;
    EXPECT_EQ(list.CreateAnchor()->id, 2u);
    EXPECT_EQ(list.CreateAnchor()->id, 4u);
    EXPECT_EQ(list.GetCount(), 4);
}
