/*
 * Checks how CS52Symbols reads a symbol catalogue together with its colour table, first on a small
 * hand-written pair and then on the staged catalogue. Load takes the symbol file and the folder
 * with the colours, and it has to return 0 before Find, which matches on name, line flag and fill
 * flag, is asked for anything. The staged symbols are compared with counts taken independently
 * from the DAI file, so one lost in loading shows as a wrong total. The last test loads through
 * PresLibFile and gives Load the path alone.
 */
#include "EncTestFiles.h"
#include "enc/S52Symbols.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(S52Symbols, ItemsFlagsAndColourMaps)
{
    CEncFixtureDir dir;
    // The table holds a single colour, so NOSUCH in the symbol file below cannot resolve.
    dir.Write(QStringLiteral("S52ColorTables.xml"),
              "<ColorTables><ColorTable Name=\"DAY\"><Color Name=\"CHWHT\" X=\"0.28\" Y=\"0.31\" L=\"80\"/>"
              "</ColorTable></ColorTables>");
    const QString path = dir.Write(QStringLiteral("S52Symbols.xml"),
        "<Symbols><Name>BEFORE</Name>"
        "<Item IsLineType=\"1\" IsFillType=\"0\"><Name>ACHARE51</Name><Type>V</Type>"
        "<Pivot X=\"108\" Y=\"-820\"/><Size X=\"3030\" Y=\"503\"/><Offset X=\"306\" Y=\"568\"/>"
        "<Color Ref=\"A\">CHWHT</Color><Color>NOSUCH</Color><Color Ref=\"B\">NOSUCH</Color>"
        "<Instruction>SPA;SW1;PU1429,568;PD1429,1070;</Instruction><Instruction>SPA;</Instruction></Item>"
        "<ITEM IsLineType=\"0\" IsFillType=\"0\"><Name>ACHARE51</Name></ITEM>"
        "<Item IsLineType=\"0\" IsFillType=\"0\"><Name>ACHARE51</Name><Type>R</Type></Item>"
        "<Item IsLineType=\"0\" IsFillType=\"1\"><Name>DIAMOND1</Name><Type>V</Type><Patt>LIN</Patt>"
        "<Scaled>0</Scaled><Distance Min=\"0\" Max=\"70000\"/></Item>"
        "<Item IsLineType=\"yes\"><Name>RASTER01</Name><Type>R</Type><Scaled>SCL</Scaled>"
        "<Instruction>@@AA</Instruction><Instruction>A@@A</Instruction></Item>"
        "</Symbols>");
    CS52Symbols symbols;
    ASSERT_EQ(symbols.Load(path, dir.Path()), 0);
    // Four Item elements and one upper-case ITEM: the tag's case does not matter, items sharing a
    // name are all kept, and the Name outside an item adds none.
    ASSERT_EQ(symbols.Symbols().size(), 5u);

    CS52Symbol* line = symbols.Find("ACHARE51", true, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pivotX, 108);
    EXPECT_EQ(line->pivotY, -820);
    EXPECT_EQ(line->sizeX, 3030);
    EXPECT_EQ(line->offsetY, 568);
    EXPECT_EQ(line->instructions.size(), 2u);
    // The Color elements become (A, CHWHT), (A, 0) and (B, 0). A lookup that took the last pair of
    // a letter would give 0 for 'A'.
    ASSERT_EQ(line->colors.size(), 3u);
    EXPECT_EQ(line->GetColor('A'), RGB(212, 234, 238));   // first pair of the letter
    EXPECT_EQ(line->colors[1].first, 'A');                // no Ref: the letter before
    EXPECT_EQ(line->colors[1].second, 0u);                // unknown token: black
    EXPECT_EQ(line->GetColor('B'), 0u);
    EXPECT_EQ(line->GetFirstColor(), RGB(212, 234, 238));

    CS52Symbol* point = symbols.Find("ACHARE51", false, false);
    ASSERT_NE(point, nullptr);
    EXPECT_FALSE(point->IsRaster());   // the first of the two, which has no type: vector
    // Without any Color element the answer falls back to 0, the same value as black.
    EXPECT_EQ(point->GetFirstColor(), 0u);
    // A lookup needs both flags, the whole name and its exact case to match; a near miss gives
    // null instead of the closest symbol.
    EXPECT_EQ(symbols.Find("ACHARE51", false, true), nullptr);
    EXPECT_EQ(symbols.Find("ACHARE5", true, false), nullptr);
    EXPECT_EQ(symbols.Find("achare51", true, false), nullptr);
    EXPECT_EQ(symbols.Find("BEFORE", false, false), nullptr);

    CS52Symbol* pattern = symbols.Find("DIAMOND1", false, true);
    ASSERT_NE(pattern, nullptr);
    // Only the first letter of the Patt text "LIN" is kept.
    EXPECT_EQ(pattern->pattern, 'L');
    EXPECT_FALSE(pattern->scaled);
    // 70000 does not fit in a signed 16-bit value and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(pattern->maxDistance, static_cast<int16_t>(70000));   // 16 bits kept

    CS52Symbol* raster = symbols.Find("RASTER01", false, false);   // only "1" sets a flag
    ASSERT_NE(raster, nullptr);
    EXPECT_TRUE(raster->IsRaster());
    // "SCL" counts as scaled, while the "0" of DIAMOND1 does not.
    EXPECT_TRUE(raster->scaled);
    EXPECT_EQ(raster->instructions, (std::vector<std::string>{"@@AA", "A@@A"}));

    // No colour file: the symbol file is not read.
    CEncFixtureDir empty;
    CS52Symbols failing;
    // The symbol file is the one that loaded above, so the -1 comes from the folder without
    // colours.
    EXPECT_EQ(failing.Load(path, empty.Path()), -1);
    EXPECT_TRUE(failing.Symbols().empty());
    // Here the colours are present and the unclosed XML alone makes the load fail.
    EXPECT_EQ(failing.Load(dir.Write(QStringLiteral("bad.xml"), "<Symbols><Item>"), dir.Path()), -1);
}

// Symbols, line styles and patterns of the staged catalogue, counted against the DAI file's
// SYMB, LNST and PATT module identifiers, with their colours resolved.
TEST(S52Symbols, StagedCatalogueHoldsEveryDaiSymbol)
{
    QFile dai(S52Source(QStringLiteral("S52RAZDS.RLE")));
    ASSERT_TRUE(dai.open(QIODevice::ReadOnly));
    size_t symbolCount = 0, lineCount = 0, patternCount = 0;
    // Matches lines such as "SYMB   10SY00001". The end is not anchored, so further text or a
    // carriage return after the five digits does no harm.
    const QRegularExpression module(QStringLiteral("^(SYMB|LNST|PATT) {0,5}\\d+(SY|LS|PT)\\d{5}"));
    for (const QByteArray& line : dai.readAll().split('\n')) {
        const QRegularExpressionMatch m = module.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(1);
        (kind == QLatin1String("SYMB") ? symbolCount : kind == QLatin1String("LNST") ? lineCount : patternCount)++;
    }
    // Without these lower bounds, a pattern that matched nothing and a catalogue that loaded empty
    // would agree at zero.
    ASSERT_GT(symbolCount, 500u);
    ASSERT_GT(lineCount, 20u);
    ASSERT_GT(patternCount, 10u);

    CS52Symbols symbols;
    ASSERT_EQ(symbols.Load(StagedPresLib() + QStringLiteral("S52Symbols.xml"), StagedPresLib()), 0);
    size_t s = 0, l = 0, p = 0;
    for (const auto& symbol : symbols.Symbols()) {
        ASSERT_EQ(symbol->name.size(), 8u);
        // The count below tests the line flag first, so a symbol with both flags would be missing
        // from the patterns.
        ASSERT_FALSE(symbol->lineType && symbol->fillType);
        (symbol->lineType ? l : symbol->fillType ? p : s)++;
        EXPECT_FALSE(symbol->instructions.empty()) << symbol->name;
        EXPECT_FALSE(symbol->colors.empty()) << symbol->name;
    }
    EXPECT_EQ(s, symbolCount);
    EXPECT_EQ(l, lineCount);
    EXPECT_EQ(p, patternCount);

    const CS52Symbol* anchor = symbols.Find("ACHARE02", false, false);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->pivotX, 1267);
    EXPECT_EQ(anchor->pivotY, 1052);
    EXPECT_EQ(anchor->instructions.front(), "SPA;SW1;PU1264,789;PD1264,1291;");
    // An unknown colour token gives 0, so a non-zero value shows that the colour was really looked
    // up.
    EXPECT_NE(anchor->GetColor('A'), 0u);
    const CS52Symbol* pattern = symbols.Find("AIRARE02", false, true);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->pattern, 'S');
    EXPECT_EQ(pattern->minDistance, 2000);
    EXPECT_EQ(pattern->maxDistance, 10000);
    EXPECT_NE(symbols.Find("ACHARE51", true, false), nullptr);
}

} // namespace

#include "enc/PresLib.h"
#include "enc/S57LookUpTables.h"

namespace {

// A fresh data folder gets the staged catalogues at their first use.
TEST(S52Symbols, CataloguesLoadFromTheDataFolderAtFirstUse)
{
    CS52Symbols symbols;
    ASSERT_EQ(symbols.Load(PresLibFile(QStringLiteral("S52Symbols.xml"))), 0);
    EXPECT_NE(symbols.Find("ACHARE02", false, false), nullptr);
    CS57LookUpTables lookUps;
    ASSERT_EQ(lookUps.Load(PresLibFile(QStringLiteral("S52LookUpTables.xml"))), 0);
    EXPECT_GT(lookUps.Table('O')->Count(), 100u);
}

} // namespace
