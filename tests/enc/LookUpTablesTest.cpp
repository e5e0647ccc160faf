/*
 * Checks how the look-up catalogue is read into tables named by one letter, and how a feature then
 * finds its entry there. The first test writes small catalogues to a fixture folder, so each
 * expected entry can be traced by hand. The second loads the staged library and compares its
 * tables with the records of the DAI file. Load must succeed before Table or Find is used, since
 * the tests index straight into the loaded entries, and InstructionsOf turns each search result
 * into text for comparison.
 */
#include "EncTestFiles.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "enc/S57LookUpTables.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// NOTACL is left out on purpose: the item below that names it has to load with class code 0.
const char kLookUpClasses[] =
    "<ObjectClasses><Class><Name>DEPARE</Name><Id>42</Id></Class><Class><Name>LIGHTS</Name><Id>75</Id></Class>"
    "<Class><Name>COALNE</Name><Id>30</Id></Class></ObjectClasses>";
// Likewise NOSUCH is absent, so a condition on it has no code to resolve to and is dropped.
const char kLookUpAttributes[] =
    "<Attributes><Attribute><Name>DRVAL1</Name><Id>87</Id></Attribute>"
    "<Attribute><Name>CATLIT</Name><Id>37</Id></Attribute></Attributes>";

// A feature of an S-57 cell as the cell reader builds it: OBJL and the attributes by code.
std::unique_ptr<CShape> LutFeature(int objl, std::initializer_list<std::pair<int, const char*>> pairs)
{
    auto shape = std::make_unique<CShape>();
    auto* attributes = new CShapeAttributes;
    attributes->AddFormatted(QStringLiteral("OBJL"), "%d", objl);
    // The codes become decimal text, so 87 is stored under "87", the form that conditions such as
    // "87=0" use.
    for (const auto& [code, value] : pairs)
        attributes->AddPair(QString::number(code), QString::fromLatin1(value));
    shape->SetAttributes(attributes);
    return shape;
}

std::string InstructionsOf(const CS57LookUpEntry* e)
{
    return e ? e->instructions : std::string("<none>");
}

TEST(S57LookUpTables, FirstMatchingEntryOfTheGeometrysTableWins)
{
    CEncFixtureDir dir;
    dir.Write(QStringLiteral("S57ObjectClasses.xml"), kLookUpClasses);
    dir.Write(QStringLiteral("S57Attributes.xml"), kLookUpAttributes);
    // The second item spells its tags in other cases and must load all the same. A condition is a
    // six-letter acronym followed directly by its value, so DRVAL10 reads as DRVAL1 with value 0.
    const QString lut = dir.Write(QStringLiteral("S52LookUpTables.xml"),
        "<LookUpTables>"
        "<Item><Table>SYMBOLIZED_BOUNDARIES</Table><Class>DEPARE</Class><DisplayPrio>00001</DisplayPrio>"
        "<Instructions>AC(DEPIT)</Instructions><Attribute>DRVAL10</Attribute></Item>"
        "<item><TABLE>SYMBOLIZED_BOUNDARIES</TABLE><Class>DEPARE</Class><DisplayPrio>2</DisplayPrio>"
        "<Instructions>CS(DEPARE01)</Instructions></item>"
        "<Item><Table>PLAIN_BOUNDARIES</Table><Class>DEPARE</Class><Instructions>PLAIN</Instructions></Item>"
        "<Item><Table>LINE</Table><Class>COALNE</Class><Instructions>SHORT</Instructions></Item>"
        "<Item><Table>LINES</Table><Class>COALNE</Class><Instructions>LS(SOLD,1,CSTLN)</Instructions></Item>"
        "<Item><Table>PAPER_CHART</Table><Class>LIGHTS</Class><Instructions>LIGHT8</Instructions>"
        "<Attribute>CATLITfLoodlight extra</Attribute><Attribute>NOSUCHx</Attribute></Item>"
        "<Item><Table>PAPER_CHART</Table><Class>LIGHTS</Class><Instructions>PAPER</Instructions></Item>"
        "<Item><Table>SIMPLIFIED</Table><Class>LIGHTS</Class><Instructions>SIMPLE</Instructions></Item>"
        "<Item><Table>PAPER_CHART</Table><Class>NOTACL</Class><Instructions>INERT</Instructions></Item>"
        "<Item><Table>PAPER_CHART</Table><Class>LIGHTS</Class><Instructions>EMPTY</Instructions>"
        "<Attribute>CATLIT</Attribute></Item>"
        "</LookUpTables>");
    CS57LookUpTables tables;
    // The first argument is the look-up file itself, the second the folder of the class and
    // attribute catalogues.
    ASSERT_EQ(tables.Load(lut, dir.Path()), 0);
    ASSERT_EQ(tables.Table('O')->Count(), 2u);
    EXPECT_EQ(tables.Table('O')->Entries()[0]->conditions, std::vector<std::string>{"87=0"});
    EXPECT_EQ(tables.Table('O')->Entries()[0]->priority, 1);
    EXPECT_EQ(tables.Table('N')->Count(), 1u);
    EXPECT_EQ(tables.Table('S')->Count(), 1u);     // "LINE" has four letters: dropped
    EXPECT_EQ(tables.Table('R')->Count(), 4u);
    // Only one condition remains of the two in the item, because NOSUCHx is dropped while the
    // entry stays.
    EXPECT_EQ(tables.Table('R')->Entries()[0]->conditions, std::vector<std::string>{"37=fLoodlight extra"});
    EXPECT_EQ(tables.Table('R')->Entries()[2]->classCode, 0);   // unknown class: inert

    // The offset picks the geometry: 0 areas, 1 lines, 2 points; 3 finds nothing. The simplified
    // flag moves points from PAPER_CHART to SIMPLIFIED but leaves areas in the symbolized table.
    struct SCase {
        int objl;
        std::vector<std::pair<int, const char*>> attributes;
        int offset;
        bool simplified;
        const char* instructions;
    } cases[] = {
        {42, {{87, "0"}}, 0, false, "AC(DEPIT)"},
        {42, {{87, "5"}}, 0, false, "CS(DEPARE01)"},
        {42, {}, 0, true, "CS(DEPARE01)"},
        {42, {{87, "0"}}, 1, false, "<none>"},
        {30, {}, 1, false, "LS(SOLD,1,CSTLN)"},
        {75, {{37, "FLOODLIGHT"}}, 2, false, "LIGHT8"},      // case and first blank
        {75, {{37, "floodlight extra"}}, 2, false, "PAPER"},
        {75, {{37, "8"}}, 2, false, "PAPER"},
        {75, {}, 2, true, "SIMPLE"},
        {75, {}, 3, false, "<none>"},
        {99, {}, 2, false, "<none>"},
    };
    for (const SCase& c : cases) {
        auto shape = std::make_unique<CShape>();
        auto* attributes = new CShapeAttributes;
        attributes->AddFormatted(QStringLiteral("OBJL"), "%d", c.objl);
        for (const auto& [code, value] : c.attributes)
            attributes->AddPair(QString::number(code), QString::fromLatin1(value));
        shape->SetAttributes(attributes);
        // With 87 = 5 the first DEPARE entry fails its condition and the search goes on to the
        // unconditional second. The condition "fLoodlight extra" is cut at its blank and compared
        // without case, so FLOODLIGHT matches; the feature's own value is not cut, so "floodlight
        // extra" does not.
        EXPECT_EQ(InstructionsOf(tables.Find(shape.get(), c.offset, c.simplified)), c.instructions)
            << c.objl << " offset " << c.offset;
    }
    // A feature without attribute list never matches an entry with conditions.
    EXPECT_EQ(tables.Table('O')->Find(42, nullptr), tables.Table('O')->Entries()[1].get());

    // Any of the three files missing fails the load.
    CEncFixtureDir partial;
    partial.Write(QStringLiteral("S57ObjectClasses.xml"), kLookUpClasses);
    CS57LookUpTables failing;
    // The look-up file is complete, so the -1 comes from the attribute catalogue absent from this
    // folder.
    EXPECT_EQ(failing.Load(lut, partial.Path()), -1);
}

// The staged catalogue holds every look-up record of the DAI file, counted here by its LUPT
// module identifiers, in the table of its name.
TEST(S57LookUpTables, StagedCatalogueHoldsEveryDaiRecord)
{
    QFile dai(S52Source(QStringLiteral("S52RAZDS.RLE")));
    ASSERT_TRUE(dai.open(QIODevice::ReadOnly));
    std::map<char, size_t> perTable;
    size_t all = 0;
    const QRegularExpression lupt(QStringLiteral("^LUPT {0,5}\\d+LU\\d{5}"));
    for (const QByteArray& line : dai.readAll().split('\n')) {
        if (!lupt.match(QString::fromLatin1(line)).hasMatch())
            continue;
        ++all;
        // The table name starts at column 32 and runs to the unit separator. A shorter line gives
        // an empty name, which the next check stops before the fifth letter is read.
        const QByteArray table = line.mid(32).split('\x1f').value(0);
        ASSERT_GT(table.size(), 4);
        // The fifth letter is the table's key: SIMPLIFIED gives L, PAPER_CHART R, LINES S,
        // PLAIN_BOUNDARIES N and SYMBOLIZED_BOUNDARIES O.
        ++perTable[table[4]];
    }
    // Without this floor a pattern that matched nothing would compare zero with zero and pass.
    ASSERT_GT(all, 2000u);

    CS57LookUpTables tables;
    ASSERT_EQ(tables.Load(StagedPresLib() + QStringLiteral("S52LookUpTables.xml"), StagedPresLib()), 0);
    size_t loaded = 0;
    for (char letter : {'L', 'R', 'S', 'N', 'O'}) {
        EXPECT_EQ(tables.Table(letter)->Count(), perTable[letter]) << letter;
        loaded += tables.Table(letter)->Count();
    }
    // A record filed under a sixth letter would slip through the loop above, but it makes this sum
    // differ.
    EXPECT_EQ(loaded, all);

    // Depth areas: the unconditional procedure of the symbolized table; anchorage areas of
    // category 8 pick their conditional entry, others the plain one.
    auto depth = LutFeature(42, {{87, "0"}});
    EXPECT_EQ(InstructionsOf(tables.Find(depth.get(), 0, false)), "CS(DEPARE01)");
    auto anchorage8 = LutFeature(4, {{8, "8"}});
    EXPECT_EQ(InstructionsOf(tables.Find(anchorage8.get(), 0, false)), "SY(ACHARE02);LS(DASH,2,CHMGF);CS(RESTRN01)");
    auto anchorage = LutFeature(4, {{8, "1"}});
    EXPECT_EQ(InstructionsOf(tables.Find(anchorage.get(), 0, false)), "SY(ACHARE51);CS(RESARE02)");
}

} // namespace
