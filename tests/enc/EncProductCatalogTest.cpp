// The chart product catalogues of both kinds: fields, composed descriptions, the "location" rule
// of kind 1, case-insensitive element names, sorting, filtering and parse errors.
#include <gtest/gtest.h>
#include <vector>

#include "EncTestFiles.h"
#include "enc/EncProductCatalog.h"
#include "support/LogCapture.h"

namespace {

// The first cell has every field the description is composed from. The second has only a name and
// an address that must be ignored, which exercises the empty case.
const QByteArray kRiverCatalogueXml = R"(<?xml version="1.0"?>
<IENCU37ProductCatalog>
  <cell>
    <name>U37AR001</name>
    <river_name>Arkansas River</river_name>
    <from>Mouth</from>
    <to>Pine Bluff</to>
    <begin>0</begin>
    <end>67</end>
    <s57_file><location>http://127.0.0.1/a/U37AR001.zip</location></s57_file>
  </cell>
  <CELL>
    <NAME>U37OH002</NAME>
    <s57_file><size>10</size><location>http://ignored.example/x.zip</location></s57_file>
  </CELL>
</IENCU37ProductCatalog>
)";

// The first cell brings its own description in "lname"; the second has none. Its lower-case name
// lets the filter test show that matching ignores case on the stored text as well as on the typed
// text.
const QByteArray kEncCatalogueXml = R"(<?xml version="1.0"?>
<EncProductCatalog>
  <cell>
    <name>US5NY1AM</name>
    <lname>Hudson River - Kingston</lname>
    <zipfile_location>http://127.0.0.1/b/US5NY1AM.zip</zipfile_location>
  </cell>
  <cell>
    <name>us4ma1bm</name>
    <zipfile_location>http://127.0.0.1/b/US4MA1BM.zip</zipfile_location>
  </cell>
</EncProductCatalog>
)";

// GetNextCell takes no position, so the catalogue itself remembers where the walk is; two walks
// over one catalogue can't be interleaved. The cells are copied, which keeps the result usable
// after a later sort, filter or Clear.
std::vector<CEncCatalogCell> CatalogueCells(CEncProductCatalog& catalogue)
{
    std::vector<CEncCatalogCell> cells;
    for (CEncCatalogCell* c = catalogue.GetFirstCell(); c; c = catalogue.GetNextCell())
        cells.push_back(*c);
    return cells;
}

} // namespace

TEST(EncProductCatalogTest, ReadsBothKindsIntoOneList)
{
    CEncFixtureDir dir;
    CEncProductCatalog catalogue;
    // Each load appends to the list: two cells from each file give four, in the order of loading,
    // which the indexes below rely on.
    ASSERT_TRUE(catalogue.Load(dir.Write(QStringLiteral("IENCU37ProductsCatalog.xml"), kRiverCatalogueXml)));
    ASSERT_TRUE(catalogue.Load(dir.Write(QStringLiteral("ENCProdCat.xml"), kEncCatalogueXml)));
    const auto cells = CatalogueCells(catalogue);
    ASSERT_EQ(catalogue.GetCellCount(), 4);
    ASSERT_EQ(cells.size(), 4u);

    EXPECT_EQ(cells[0].kind, 1);
    EXPECT_EQ(cells[0].name, QStringLiteral("U37AR001"));
    EXPECT_EQ(cells[0].location, QStringLiteral("http://127.0.0.1/a/U37AR001.zip"));
    // River, from and to are joined with fixed text, and ".0" follows the mile figures: 0 and 67
    // in the file become 0.0 and 67.0.
    EXPECT_EQ(cells[0].description, QStringLiteral("Arkansas River Mouth to Pine Bluff (0.0 - 67.0 miles)"));
    // Cells match from the start, before any filter has been set.
    EXPECT_EQ(cells[0].match, 1);
    EXPECT_TRUE(cells[0].zipPath.isEmpty());

    // Upper-case element names; a "location" after another child of "s57_file" is no address,
    // and the description keeps only the format's fixed parts.
    EXPECT_EQ(cells[1].name, QStringLiteral("U37OH002"));
    EXPECT_TRUE(cells[1].location.isEmpty());
    // With every field empty, the blanks around the missing river, from and to remain, and ".0"
    // stands without a number before it.
    EXPECT_EQ(cells[1].description, QStringLiteral("  to  (.0 - .0 miles)"));

    EXPECT_EQ(cells[2].kind, 2);
    EXPECT_EQ(cells[2].description, QStringLiteral("Hudson River - Kingston"));
    EXPECT_EQ(cells[2].location, QStringLiteral("http://127.0.0.1/b/US5NY1AM.zip"));
    // Without "lname" a kind 2 cell gets the composed description too.
    EXPECT_EQ(cells[3].description, QStringLiteral("  to  (.0 - .0 miles)"));

    catalogue.Clear();
    EXPECT_EQ(catalogue.GetCellCount(), 0);
    EXPECT_EQ(catalogue.GetFirstCell(), nullptr);
}

TEST(EncProductCatalogTest, SortsByCodeUnitsAndFiltersWithoutCase)
{
    CEncFixtureDir dir;
    CEncProductCatalog catalogue;
    ASSERT_TRUE(catalogue.Load(dir.Write(QStringLiteral("a.xml"), kRiverCatalogueXml)));
    ASSERT_TRUE(catalogue.Load(dir.Write(QStringLiteral("b.xml"), kEncCatalogueXml)));
    // The two cells with the composed empty description compare equal, so their order among
    // themselves is not checked, only that the other two come last.
    catalogue.SortByDescription();
    std::vector<QString> names;
    for (const CEncCatalogCell& c : CatalogueCells(catalogue))
        names.push_back(c.name);
    // "  to ..." (spaces) before capitals: "Arkansas" before "Hudson".
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], QStringLiteral("U37AR001"));
    EXPECT_EQ(names[3], QStringLiteral("US5NY1AM"));

    struct Case {
        const char* text;
        std::vector<QString> matching;
    };
    // The text is looked for in both the description and the name: "hudson" occurs only in a
    // description, "u37" only in names. An empty text matches all four cells.
    const Case cases[] = {
        {"", {QStringLiteral("U37OH002"), QStringLiteral("us4ma1bm"), QStringLiteral("U37AR001"), QStringLiteral("US5NY1AM")}},
        {"hudson", {QStringLiteral("US5NY1AM")}},
        {"PINE BLUFF", {QStringLiteral("U37AR001")}},
        {"US4MA1", {QStringLiteral("us4ma1bm")}},  // only in the name
        {"u37", {QStringLiteral("U37OH002"), QStringLiteral("U37AR001")}},
        {"nowhere", {}},
    };
    for (const Case& c : cases) {
        // Each filter replaces the one before: "PINE BLUFF" finds its cell although "hudson" had
        // just excluded it.
        catalogue.SetFilter(QString::fromLatin1(c.text));
        std::vector<QString> matching;
        for (const CEncCatalogCell& cell : CatalogueCells(catalogue))
            if (cell.match)
                matching.push_back(cell.name);
        // Both lists are sorted so that only the set of matching names counts, not the order of
        // the walk.
        std::sort(matching.begin(), matching.end());
        std::vector<QString> expected = c.matching;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(matching, expected) << c.text;
    }
}

TEST(EncProductCatalogTest, BrokenFileKeepsCompletedCellsAndReportsTheError)
{
    bvtest::CLogCapture capture;
    CEncFixtureDir dir;
    CEncProductCatalog catalogue;
    const QByteArray broken = "<EncProductCatalog>\n<cell><name>A1</name><lname>First</lname></cell>\n"
                              "<cell><name>B2</name><lname>Second</cell>\n</EncProductCatalog>\n";
    const QString brokenPath = dir.Write(QStringLiteral("broken.xml"), broken);
    EXPECT_FALSE(catalogue.Load(brokenPath));
    EXPECT_FALSE(catalogue.Load(QString()));
    EXPECT_FALSE(catalogue.Load(dir.Path() + QStringLiteral("missing.xml")));
    SetAppServices(nullptr);
    // Neither the parse error nor the two failed loads after it remove A1, so a caller can see
    // Load return false and still have cells in the list.
    ASSERT_EQ(catalogue.GetCellCount(), 1);
    EXPECT_EQ(catalogue.GetFirstCell()->name, QStringLiteral("A1"));
    const std::vector<bvtest::CLogCapture::Report> reports = capture.Reports();
    ASSERT_FALSE(reports.empty());
    // The first report belongs to the broken file, since that load ran first. The checks leave the
    // error code, column and message wording open and fix only the layout, the line number and the
    // path at the end.
    EXPECT_EQ(reports[0].flags, 9);
    EXPECT_TRUE(reports[0].text.startsWith(QStringLiteral("ErrorCode = 0x"))) << qPrintable(reports[0].text);
    EXPECT_TRUE(reports[0].text.contains(QStringLiteral(", Line = 3, Column = "))) << qPrintable(reports[0].text);
    EXPECT_TRUE(reports[0].text.endsWith(QStringLiteral("] in [%1]").arg(brokenPath))) << "names the file: " << qPrintable(reports[0].text);
}
