// The number and attribute rules of chart drawing: draw-list keys, the scale filter, sounding
// figures, depth-area colours, lights, topmarks, wrecks and obstructions, the complex-line walk,
// segment clipping and the TE text formatter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enc/S52Rules.h"

namespace {

TEST(S52Rules, SortKeysPutAreasLinesPointsAndTextsInOrder)
{
    EXPECT_EQ(S52SortKey(0, 3, "AC(DEPIT)"), 6);
    EXPECT_EQ(S52SortKey(0, 3, "TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)"), 16);
    EXPECT_EQ(S52SortKey(0, 3, "TE('%s','OBJNAM',3,1,2,'15110',1,0,CHBLK,29)"), 16);
    EXPECT_EQ(S52SortKey(1, 3, "LS(SOLD,1,CHBLK)"), 7);
    EXPECT_EQ(S52SortKey(2, 3, "SY(BOYLAT13)"), 8);
    // A point at priority 3 and an area at priority 4 both come to 8, so the key alone does not
    // decide which of the two is drawn first.
    EXPECT_EQ(S52SortKey(2, 3, "SY(BOYLAT13)"), S52SortKey(0, 4, "AC(DEPDW)"));
}

// An object without the attribute is shown whatever number comes with it. With one, the value must
// be strictly greater than the display scale: at 40000, 50000 shows while 40000 itself is already
// hidden.
TEST(S52Rules, ScaminMustExceedTheDisplayScale)
{
    const double scale = 4 * 10000.0;   // a view 10 km wide
    EXPECT_TRUE(S52ScaminShows(false, 0, scale));
    EXPECT_TRUE(S52ScaminShows(true, 50000, scale));
    EXPECT_FALSE(S52ScaminShows(true, 40000, scale));
    EXPECT_FALSE(S52ScaminShows(true, 30000, scale));
}

TEST(S52Rules, SoundingFigures)
{
    struct Case {
        double depth, safety;
        const char* figure;
    };
    // The last character of each symbol name is a digit of the depth and the one before it tells
    // its place: 12.4 becomes 21 (ten), 12 (two) and 54 (four tenths). SOUNDS is expected for
    // depths shallower than the safety depth and SOUNDG for deeper ones, so 7.34 changes set
    // between safety 10 and 5. A negative depth puts SOUNDSA1 first and then shows the figures
    // without sign. 45.6 loses its tenth and is cut to 45, not rounded to 46. After a carry the
    // new number sets the layout: 9.97 becomes a two-digit 10 without a tenth, but 7.96 becomes 8
    // with a zero tenth.
    const Case cases[] = {
        {7.34, 30, "SY(SOUNDS17);SY(SOUNDS53);"},
        {7.34, 5, "SY(SOUNDG17);SY(SOUNDG53);"},
        {7.34, 10, "SY(SOUNDS17);SY(SOUNDS53);"},
        {12.0, 30, "SY(SOUNDS11);SY(SOUNDS02);"},
        {12.4, 30, "SY(SOUNDS21);SY(SOUNDS12);SY(SOUNDS54);"},
        {45.6, 30, "SY(SOUNDG14);SY(SOUNDG05);"},
        {345, 30, "SY(SOUNDG23);SY(SOUNDG14);SY(SOUNDG05);"},
        {1234, 30, "SY(SOUNDG21);SY(SOUNDG12);SY(SOUNDG03);SY(SOUNDG44);"},
        {12345, 30, "SY(SOUNDG31);SY(SOUNDG22);SY(SOUNDG13);SY(SOUNDG04);SY(SOUNDG45);"},
        {-1.2, 30, "SY(SOUNDSA1);SY(SOUNDS11);SY(SOUNDS52);"},
        {0.0, 30, "SY(SOUNDS10);SY(SOUNDS50);"},
        // A tenth that rounds to 10 carries into the units.
        {7.96, 30, "SY(SOUNDS18);SY(SOUNDS50);"},
        {9.97, 30, "SY(SOUNDS11);SY(SOUNDS00);"},
        {30.96, 40, "SY(SOUNDS13);SY(SOUNDS01);"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S52SoundingFigure(c.depth, c.safety), c.figure) << c.depth << " / " << c.safety;
}

TEST(S52Rules, DepthAreaColours)
{
    struct Case {
        bool hasD1;
        double d1;
        bool hasD2;
        double d2;
        double shallow, safety, deep;
        const char* token;
    };
    // A range takes the colour of its shallow end: 1 to 5 with a shallow contour of 2 stays DEPVS
    // although it reaches beyond 2. A limit equal to a contour counts as having reached it, as 2
    // to 10 gives DEPMS and 30 to 50 gives DEPDW. With both values absent the area falls back to
    // DEPIT.
    const Case cases[] = {
        {true, 1.0, true, 5.0, 2, 30, 30, "DEPVS"},
        {true, 2.0, true, 10.0, 2, 30, 30, "DEPMS"},
        {true, 30, true, 50, 2, 30, 30, "DEPDW"},
        {true, -2.0, true, 0, 2, 30, 30, "DEPIT"},
        {false, 0, false, 0, 2, 30, 30, "DEPIT"},
        {true, 10, true, 20, 2, 10, 20, "DEPMD"},   // the medium colour needs a deep contour above safety
        {true, 0, false, 0, 2, 30, 30, "DEPVS"},    // DRVAL2 absent: DRVAL1 + 0.01
        {true, 35, true, 40, 2, 30, 30, "DEPDW"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(S52DepthAreaColor(c.hasD1, c.d1, c.hasD2, c.d2, c.shallow, c.safety, c.deep), c.token)
            << c.d1 << " " << c.d2;
}

TEST(S52Rules, LightFlaresAndSectors)
{
    struct Case {
        const char* colour;   // null: absent
        long catlit;          // -1: absent
        bool sectors;
        double s1, s2;
        const char* instruction;
    };
    // The order of the checks matters: catlit 8 or 9 wins over sectors and over a colour that has
    // no symbol, so "5" gives nothing alone but LIGHTS81 with catlit 9. A sector that passes north
    // has 360 added to its end, so 300 to 60 is written as 300,420. Angles are padded to three
    // characters, hence the blank in " 10". An absent colour has its own default, unlike an
    // unsupported one, which gives an empty instruction.
    const Case cases[] = {
        {"1,3", -1, false, 0, 0, "SY(LIGHTS11),-45;"},
        {"1,4", -1, false, 0, 0, "SY(LIGHTS12),-45;"},
        {"1", -1, false, 0, 0, "SY(LIGHTS13),-45;"},
        {"4", -1, false, 0, 0, "SY(LIGHTS12),-45;"},
        {"6", -1, false, 0, 0, "SY(LIGHTS13),-45;"},
        {nullptr, -1, false, 0, 0, "SY(LITDEF11),-45;"},
        {"5", -1, false, 0, 0, ""},
        {"5", 9, false, 0, 0, "SY(LIGHTS81);"},
        {"3", 8, true, 10, 20, "SY(LIGHTS82);"},
        {"3", -1, true, 300, 60, "SL(OUTLW,LITRD,4,2,300,420, 60);"},
        {"4", -1, true, 10, 20, "SL(OUTLW,LITGN,4,2, 10, 20, 60);"},
        {"1,4", -1, true, 10, 20, "SL(OUTLW,LITGN,4,2, 10, 20, 60);"},
        {nullptr, -1, true, 10, 20, "SL(OUTLW,CHMGD,4,2, 10, 20, 60);"},
        {"5", -1, true, 10, 20, ""},
    };
    for (const Case& c : cases) {
        SS52Light light;
        // The table marks absence with null and -1, while the light carries a separate flag for
        // each attribute, so the flags are derived here.
        light.hasColour = c.colour != nullptr;
        light.colour = QString::fromLatin1(c.colour ? c.colour : "");
        light.hasCatlit = c.catlit >= 0;
        light.catlit = c.catlit;
        light.hasSectors = c.sectors;
        light.sector1 = c.s1;
        light.sector2 = c.s2;
        EXPECT_EQ(S52LightInstruction(light), c.instruction) << (c.colour ? c.colour : "-") << " " << c.catlit;
    }
}

TEST(S52Rules, TopmarksOnBuoysAndBeacons)
{
    struct Case {
        long topshp;
        const char* floating;
        const char* rigid;
    };
    // Shapes without a symbol of their own, such as 0 and 33, end in a default that also differs
    // by mount: TMARDEF2 for floating and TMARDEF1 for rigid. Shape 15 has a symbol only on a
    // rigid mount, and 12 uses the same one on both.
    const Case cases[] = {{1, "TOPMAR02", "TOPMAR22"},  {3, "TOPMAR10", "TOPMAR30"}, {7, "TOPMAR65", "TOPMAR85"},
                          {12, "TOPMAR14", "TOPMAR14"}, {15, "TMARDEF2", "TOPMAR88"}, {17, "TMARDEF2", "TMARDEF1"},
                          {28, "TOPMAR18", "TOPMAR89"}, {32, "TOPMAR10", "TOPMAR30"}, {33, "TMARDEF2", "TMARDEF1"},
                          {0, "TMARDEF2", "TMARDEF1"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(S52TopmarkSymbol(c.topshp, true), c.floating) << c.topshp;
        EXPECT_STREQ(S52TopmarkSymbol(c.topshp, false), c.rigid) << c.topshp;
    }
}

TEST(S52Rules, WreckSymbols)
{
    const std::string danger = "SY(ISODGR01);", figure = "SY(SOUNDS11);SY(SOUNDS02);";
    struct Case {
        bool hasValsou;
        double v;
        long catwrk, watlev;
        bool isDanger;
        std::string result;
    };
    // Without a sounding the two category values choose the symbol. With one they are absent here
    // and the depth chooses: 12 gives DANGER01 and 25 gives DANGER02, each followed by the figure
    // exactly as passed in. A danger symbol replaces everything, the figure included.
    const Case cases[] = {
        {false, 0, 1, 3, false, "SY(WRECKS04);"},
        {false, 0, 1, 2, false, "SY(WRECKS01);"},
        {false, 0, 2, 5, false, "SY(WRECKS05);"},
        {false, 0, 4, -1, false, "SY(WRECKS01);"},
        {false, 0, -1, -1, false, "SY(WRECKS05);"},
        {true, 12, -1, -1, false, "SY(DANGER01);" + figure},
        {true, 25, -1, -1, false, "SY(DANGER02);" + figure},
        {true, 12, -1, -1, true, danger},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S52WreckInstructions(c.hasValsou, c.v, c.catwrk, c.watlev, c.isDanger ? danger : "", figure), c.result)
            << c.catwrk << " " << c.watlev;
}

TEST(S52Rules, ObstructionSymbols)
{
    const std::string figure = "SY(SOUNDS11);SY(SOUNDS02);";
    struct Case {
        long classCode;
        bool hasValsou;
        double v;
        long catobs, watlev;
        std::string result;
    };
    // A sounding does not guarantee a figure: for 153 with watlev 5 and for 86 with watlev 1 the
    // plain symbol is expected alone. For 86, catobs 6 gives DANGER01 even with watlev 0. Class 90
    // draws nothing unless it has a sounding, and at depth 5 still nothing.
    const Case cases[] = {
        {153, false, 0, 0, 3, "SY(UWTROC03);"},
        {153, false, 0, 0, 0, "SY(UWTROC04);"},
        {153, true, 12, 0, 3, "SY(DANGER01);" + figure},
        {153, true, 12, 0, 5, "SY(UWTROC04);"},
        {86, false, 0, 6, 0, "SY(OBSTRN01);"},
        {86, false, 0, 0, 2, "SY(OBSTRN11);"},
        {86, false, 0, 0, 4, "SY(OBSTRN03);"},
        {86, false, 0, 0, 0, "SY(OBSTRN01);"},
        {86, true, 5, 6, 0, "SY(DANGER01);" + figure},
        {86, true, 5, 0, 1, "SY(OBSTRN11);"},
        {86, true, 5, 0, 5, "SY(DANGER03);" + figure},
        {86, true, 5, 0, 3, "SY(DANGER01);" + figure},
        {86, true, 25, 0, 3, "SY(DANGER02);" + figure},
        {90, true, 25, 0, 3, "SY(DANGER02);" + figure},
        {90, true, 5, 0, 3, ""},
        {90, false, 0, 0, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S52ObstructionInstructions(c.classCode, c.hasValsou, c.v, c.catobs, c.watlev, "", figure), c.result)
            << c.classCode << " " << c.v << " " << c.watlev;
    // The same input without a danger symbol gives DANGER01 and the figure in the table above; the
    // danger symbol replaces both.
    EXPECT_EQ(S52ObstructionInstructions(86, true, 5, 0, 3, "SY(ISODGR01);", figure), "SY(ISODGR01);");
}

TEST(S52Rules, ComplexLineWalkEndsEverySegmentWithAPlainPiece)
{
    struct Case {
        float length, repeat;
        std::vector<float> symbols;
        float plainFrom;
    };
    // A symbol is placed only if it ends before the segment does. With length 25 and repeat 10
    // they start at 0 and 10, and the plain piece covers 20 to 25. With length 20 a second symbol
    // would end exactly at the end, so the plain piece starts at 10 instead. A repeat of 0 or less
    // must be caught first, since steps of that size would never reach the end.
    const Case cases[] = {
        {25, 10, {0, 10}, 20},
        {20, 10, {0}, 10},
        {5, 10, {}, 0},
        {10, 10, {}, 0},
        {30, 0, {}, 0},    // a symbol without length: the segment is drawn plain
        {30, -4, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> symbols, plains;
        // The segment starts at (5, 7) rather than the origin, so a walk that reported offsets
        // instead of absolute positions would fail.
        S52WalkSegment(
            5, 7, 5 + c.length, 7, c.repeat, [&](float x, float y) { symbols.push_back(x - 5);
                EXPECT_EQ(y, 7); },
            [&](float x, float) { plains.push_back(x - 5); });
        EXPECT_EQ(symbols, c.symbols) << c.length << " / " << c.repeat;
        // This must be an ASSERT, because the next check reads plains[0].
        ASSERT_EQ(plains.size(), 1u) << c.length << " / " << c.repeat;
        EXPECT_FLOAT_EQ(plains[0], c.plainFrom);
    }
}

TEST(S52Rules, ClipSegmentToTheScreen)
{
    struct Case {
        float x1, y1, x2, y2;
        bool visible;
        float cx1, cy1, cx2, cy2;
    };
    const Case cases[] = {
        {10, 10, 50, 50, true, 10, 10, 50, 50},
        {-50, 50, 150, 50, true, 0, 50, 100, 50},
        {50, -20, 50, 120, true, 50, 0, 50, 100},
        {-10, -10, 110, 110, true, 0, 0, 100, 100},
        {-10, 50, -5, 80, false, 0, 0, 0, 0},
        {120, -10, 200, 50, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The clip moves the end points in place, so it works on copies and the const table entry
        // keeps the expected input.
        float x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(S52ClipSegment(0, 0, 100, 100, x1, y1, x2, y2), c.visible) << c.x1 << "," << c.y1;
        // For a segment outside the box only the return value is checked; the zeros in the table
        // are not compared.
        if (!c.visible)
            continue;
        EXPECT_NEAR(x1, c.cx1, 1e-4);
        EXPECT_NEAR(y1, c.cy1, 1e-4);
        EXPECT_NEAR(x2, c.cx2, 1e-4);
        EXPECT_NEAR(y2, c.cy2, 1e-4);
    }
}

// The format comes from the look-up catalogue: only one field of the allowed kinds is filled, and
// a format that would make printf read arguments it does not have, or write, gives no text.
TEST(S52Rules, FormattedTextFillsOneCheckedField)
{
    struct Case {
        const char* format;
        const char* value;
        bool ok;
        const char* text;
    };
    // "%%" is a literal and does not count as the one field. "15,3" with %d gives 15, the number
    // before the comma. The rejected formats include a second field and "*", which would both read
    // a missing argument, %n, which writes, oversized width or precision, and a lone "%". In
    // "Z\xe4hler" the hex escape ends at the h, which is no hex digit.
    const Case cases[] = {
        {"%4.1lf m", "12.34", true, "12.3 m"},
        {"%s", "Harbour", true, "Harbour"},
        {"bn %s", "12", true, "bn 12"},
        {"by %d", "15,3", true, "by 15"},
        {"%03i", "7", true, "007"},
        {"%-5s|", "ab", true, "ab   |"},
        {"100%% %s", "x", true, "100% x"},
        {"Nr %s", "Z\xe4hler", true, "Nr Z\xe4hler"},
        {"no field", "1", false, ""},
        {"%n", "1", false, ""},
        {"%s %s", "a", false, ""},
        {"%x", "10", false, ""},
        {"%c", "A", false, ""},
        {"%p", "1", false, ""},
        {"%999999s", "a", false, ""},
        {"%.99f", "1", false, ""},
        {"%*d", "1", false, ""},
        {"%", "1", false, ""},
    };
    for (const Case& c : cases) {
        // The text is filled beforehand so that a rejected format has to clear it: those rows
        // expect an empty string, not the old content.
        QString text = QStringLiteral("left over");
        EXPECT_EQ(S52FormatText(c.format, QString::fromLatin1(c.value), text), c.ok) << c.format;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.format;
    }
    QString text;
    EXPECT_FALSE(S52FormatText(nullptr, QStringLiteral("1"), text));
}

} // namespace
