/*
 * Tests the S-52 colour tables at three levels: the conversion from chromaticity and luminance to
 * RGB, lookup rules on a small XML file, and the whole staged catalogue against the DAI file it
 * should match. The last test converts its expected values with CS52Color::Convert, so it proves
 * the stored data and leaves the arithmetic to the first test. StagedPresLib and S52Source,
 * declared in the shared test header, are defined here and used by the other catalogue tests too.
 */
#include "EncTestFiles.h"
#include "enc/S52ColorTables.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

QString StagedPresLib()
{
    return bvtest::StageDir() + QStringLiteral("/data/PresLib/");
}

QString S52Source(const QString& name)
{
    // The macro must expand to a string literal, because it is joined with "/" at compile time.
    return QStringLiteral(BV_S52_DATA_DIR_FOR_TEST "/") + name;
}

namespace {

// A COLORREF keeps red in the lowest byte: RGB(212, 234, 238) is 0x00EEEAD4, so the mask alone
// gives 0xD4 = 212.
int Red(COLORREF c) { return c & 0xFF; }
int Green(COLORREF c) { return (c >> 8) & 0xFF; }
int Blue(COLORREF c) { return (c >> 16) & 0xFF; }

TEST(S52ColorTables, ConvertsChromaticityAndLuminanceToRgb)
{
    struct SCase {
        double x, y, L;
        int r, g, b;
        const char* what;
    } cases[] = {
        {0.28, 0.31, 80, 212, 234, 238, "worked example"},
        {0.28, 0, 80, 0, 0, 0, "y 0 is black"},
        {0.28, 0.31, 0, 0, 0, 0, "no luminance"},
        {0.28, 0.31, 400, 255, 255, 255, "every channel above 100 is clamped"},
        {0.64, 0.33, 30, 255, 0, 0, "red beyond the gamut: green and blue negative give 0"},
    };
    for (const SCase& c : cases) {
        const COLORREF rgb = CS52Color::Convert(c.x, c.y, c.L);
        EXPECT_EQ(Red(rgb), c.r) << c.what;
        EXPECT_EQ(Green(rgb), c.g) << c.what;
        EXPECT_EQ(Blue(rgb), c.b) << c.what;
        // The top byte must stay 0, or comparisons with RGB(...) values would fail.
        EXPECT_EQ(rgb >> 24, 0u) << c.what;
    }
}

TEST(S52ColorTables, FirstColourOfAllTablesWinsAndTokensKeepTheirCase)
{
    CEncFixtureDir dir;
    const QString path = dir.Write(QStringLiteral("c.xml"),
        "<ColorTables><ColorTable Name=\"DAY\"><Color Name=\"DEPIT\" X=\"0.28\" Y=\"0.31\" L=\"80\"/>"
        "<color Name=\"NOXY\"/></ColorTable>"
        "<COLORTABLE Name=\"NIGHT\"><Color Name=\"DEPIT\" X=\"0.28\" Y=\"0.31\" L=\"10\"/>"
        "<Color Name=\"DEPDW\" X=\"0.28\" Y=\"0.31\" L=\"10\"/></COLORTABLE></ColorTables>");
    CS52ColorTables tables;
    ASSERT_EQ(tables.Load(path), 0);
    CS52ColorTable* day = tables.GetTable("DAY");
    ASSERT_NE(day, nullptr);
    // Both names lead to one merged table. It holds four entries, DEPIT, NOXY, DEPIT and DEPDW, so
    // the duplicate is stored although lookup returns the first.
    EXPECT_EQ(day, tables.GetTable("NIGHT"));
    EXPECT_EQ(day->Colors().size(), 4u);
    EXPECT_EQ(day->GetColor("DEPIT"), RGB(212, 234, 238));
    // Tokens match only in full and in the same case. A miss returns 0, which is also the value of
    // black.
    EXPECT_EQ(tables.GetColor("depit"), 0u);
    EXPECT_EQ(tables.GetColor("DEPI"), 0u);
    EXPECT_EQ(tables.GetColor("NOXY"), 0u);   // missing attributes read as 0
    EXPECT_NE(tables.GetColor("DEPDW"), 0u);   // second table's own tokens are there too

    CS52ColorTables broken;
    EXPECT_EQ(broken.Load(dir.Write(QStringLiteral("b.xml"), "<ColorTables><Color Name=\"A\">")), -1);
    EXPECT_EQ(broken.Load(dir.Path() + QStringLiteral("missing.xml")), -1);
}

// Every colour of every table of the DAI file, read here from its CCIE records, equals the
// staged catalogue's colour at the same place after conversion.
TEST(S52ColorTables, StagedCatalogueHoldsEveryColourOfTheDai)
{
    QFile dai(S52Source(QStringLiteral("S52RAZDS.RLE")));
    ASSERT_TRUE(dai.open(QIODevice::ReadOnly)) << qPrintable(dai.fileName());
    struct SDaiColor {
        QByteArray token;
        double x, y, L;
    };
    std::vector<SDaiColor> expected;
    int tablesSeen = 0;
    for (const QByteArray& raw : dai.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("COLS"))
            ++tablesSeen;
        if (!line.startsWith("CCIE"))
            continue;
        // Skips the four-letter tag and five more characters; the next five are the token, then x,
        // y and L separated by 0x1F.
        const QByteArray body = line.mid(9);
        const QList<QByteArray> units = body.mid(5).split('\x1f');
        ASSERT_GE(units.size(), 3);
        expected.push_back({body.left(5), units[0].toDouble(), units[1].toDouble(), units[2].toDouble()});
    }
    ASSERT_GE(tablesSeen, 3);
    ASSERT_GT(expected.size(), 200u);

    CS52ColorTables tables;
    ASSERT_EQ(tables.Load(StagedPresLib() + QStringLiteral("S52ColorTables.xml")), 0);
    // Asking for DAY returns the colours of all tables in file order, so they line up by index
    // with the records gathered above.
    const auto& colors = tables.GetTable("DAY")->Colors();
    ASSERT_EQ(colors.size(), expected.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(colors[i]->token, expected[i].token.toStdString()) << i;
        EXPECT_EQ(colors[i]->rgb, CS52Color::Convert(expected[i].x, expected[i].y, expected[i].L))
            << i << " " << expected[i].token.constData();
    }
    // The day table comes first: its white is the worked example's chromaticity at L 80.
    EXPECT_EQ(tables.GetColor("CHWHT"), RGB(212, 234, 238));
}

} // namespace
