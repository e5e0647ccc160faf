// Depth colour sets: look-up, the exchange file byte for byte against a file written by hand,
// reading back, and imports that fail.
#include <gtest/gtest.h>

#include <QDir>

#include <QFile>
#include <cmath>
#include <limits>

#include "ChartTestSupport.h"
#include "map/ColorSets.h"
#include "map/MapContext.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Builds a set on the heap. The caller takes the raw pointer and either holds it in a unique_ptr
// or hands it to a CColorSets.
CColorSet* MakeSet(const QString& name, bool selected, std::initializer_list<CColorRange> ranges)
{
    auto* set = new CColorSet;
    set->name = name;
    set->selected = selected;
    // The pointers lead into the initializer list, which is gone by the time a test reads the set,
    // so the tests hold only if AddRange keeps its own copy.
    for (const CColorRange& r : ranges)
        set->AddRange(&r);
    return set;
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of crashing.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and took all the bytes. It is closed when f goes out of scope, so
// the caller can load it straight away.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Red is the lowest byte in memory, the reverse of the text form: 0x0000FF is red here and is
// saved as FF0000.
const uint32_t kRed = 0x0000FF;
const uint32_t kBlue = 0xFF0000;
// No range in the look-up test has this colour, so finding it afterwards shows that GetColor left
// its output alone.
const uint32_t kUntouched = 0x123456;

} // namespace

TEST(ColorSets, LookUpTakesTheFirstRangeHoldingTheValue)
{
    std::unique_ptr<CColorSet> adjacent(MakeSet("a", false, {{0.0, 2.0, kRed}, {2.0, 4.0, kBlue}}));
    // 2.5 lies in both ranges. Blue wins because it was added first, although the red range starts
    // lower.
    std::unique_ptr<CColorSet> overlapping(MakeSet("o", false, {{2.0, 4.0, kBlue}, {0.0, 3.0, kRed}}));
    std::unique_ptr<CColorSet> empty(MakeSet("e", false, {}));
    // With the lower limit above the upper one no value satisfies both, so 4.0 is not found; the
    // limits are not swapped.
    std::unique_ptr<CColorSet> reversed(MakeSet("r", false, {{5.0, 3.0, kRed}}));
    // A NaN compares false with both limits and must come out as not found.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both limits belong to a range. 2.0 therefore lies in both adjacent ranges and takes red, the
    // first, while 0.0 and 4.0 are still found at the outer ends.
    struct Case {
        CColorSet* set;
        double value;
        bool found;
        uint32_t colour;
    } cases[] = {
        {adjacent.get(), 2.0, true, kRed},       {adjacent.get(), 2.0001, true, kBlue},
        {adjacent.get(), 4.0, true, kBlue},      {adjacent.get(), 0.0, true, kRed},
        {adjacent.get(), 4.5, false, kUntouched}, {adjacent.get(), -0.1, false, kUntouched},
        {adjacent.get(), nan, false, kUntouched}, {overlapping.get(), 2.5, true, kBlue},
        {overlapping.get(), 1.0, true, kRed},     {empty.get(), 0.0, false, kUntouched},
        {reversed.get(), 4.0, false, kUntouched},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a colour found earlier cannot pass for one left untouched.
        uint32_t colour = kUntouched;
        EXPECT_EQ(c.set->GetColor(c.value, colour), c.found) << c.set->name.toStdString() << " " << c.value;
        EXPECT_EQ(colour, c.colour) << c.set->name.toStdString() << " " << c.value;
    }
}

TEST(ColorSets, ColourTextReadsThreeHexadecimalPairs)
{
    // Each pair is read up to its first bad digit: 1G gives 1 and G1 gives 0. A text that is not
    // six characters long gives 0 as a whole, so FFF is black, not white.
    struct Case {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"FF0000", 0x0000FF}, {"0000FF", 0xFF0000}, {"ff8000", 0x0080FF}, {"34AB12", 0x12AB34},
        {"1G0000", 0x000001}, {"G10000", 0x000000}, {"FFF", 0x000000},    {"FF00000", 0x000000},
        {"", 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColorValue(QString::fromLatin1(c.text)), c.colour) << c.text;
}

TEST(ColorSets, AddAndSelectKeepOneSetSelectedAndTheCurrentSetFallsToTheFirst)
{
    // GetCurrentColorSet takes no argument and reads the sets of this context, which must
    // therefore stay alive for the whole test.
    charttest::CContext context(false);
    CColorSets& sets = context.colorSets;
    EXPECT_EQ(GetCurrentColorSet(), nullptr);

    CColorSet* a = MakeSet("a", true, {});
    CColorSet* b = MakeSet("b", false, {});
    sets.Add(a);
    sets.Add(b);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    // Adding a selected set takes the selection from a, whereas adding the unselected b left it
    // where it was.
    CColorSet* c = MakeSet("c", true, {});
    sets.Add(c);
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(c->selected);

    // The order of the next checks matters. GetSelected only reports that nothing is selected,
    // while GetCurrentColorSet falls back to the first set and also selects it.
    sets.Select(nullptr);
    EXPECT_EQ(sets.GetSelected(), nullptr);
    EXPECT_EQ(GetCurrentColorSet(), a);
    EXPECT_TRUE(a->selected);

    sets.Remove(a);
    EXPECT_EQ(sets.GetCount(), 2);
    // GetFirst starts a walk that the list itself remembers and GetNext continues, so these calls
    // depend on their order. The walk ends with a null pointer.
    EXPECT_EQ(sets.GetFirst(), b);
    EXPECT_EQ(sets.GetNext(), c);
    EXPECT_EQ(sets.GetNext(), nullptr);
}

// The file layout: one tag a line, one blank per level, a blank before ">" and "/>", three
// decimals, RRGGBB, and every character outside ASCII as a reference of its code point.
TEST(ColorSets, SavedFileMatchesTheLayoutByteForByteAndReadsBack)
{
    BV_REQUIRE_PEER("xmllint");
    CColorSets sets;
    // The literal is split before the d because a hexadecimal escape would take it as another
    // digit. The four bytes after it are U+1D11E, which QString holds as two surrogates but the
    // file must give as one reference. The angle brackets test the escaping.
    const QString name = QString::fromUtf8("Kanal S\xC3\xBC" "d \xF0\x9D\x84\x9E <1>");
    sets.Add(MakeSet(name, true, {{0.0, 2.0, kRed}, {2.0, 4.0, kBlue}, {-1.5, 1234.5678, 0x12AB34}}));
    sets.Add(MakeSet("Plain", false, {}));
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/sets.xml");
    ASSERT_EQ(sets.Save(path), 0);

    // The third range shows both conversions: 1234.5678 is rounded to 1234.568, and 0x12AB34 is
    // turned round to 34AB12. A set without ranges still gets an opening and a closing tag.
    const QByteArray golden = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                              "<colorsets>\n"
                              " <colorset name=\"Kanal S&#xFC;d &#x1D11E; &lt;1&gt;\" selected=\"1\" >\n"
                              "  <color lower=\"0.000\" upper=\"2.000\" value=\"FF0000\" />\n"
                              "  <color lower=\"2.000\" upper=\"4.000\" value=\"0000FF\" />\n"
                              "  <color lower=\"-1.500\" upper=\"1234.568\" value=\"34AB12\" />\n"
                              " </colorset>\n"
                              " <colorset name=\"Plain\" selected=\"0\" >\n"
                              " </colorset>\n"
                              "</colorsets>\n";
    EXPECT_EQ(ReadAll(path), golden);

    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, {}, &exitCode);
    EXPECT_EQ(exitCode, 0);

    CColorSets back;
    ASSERT_EQ(back.Load(path), 0);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0)->name, name);
    EXPECT_TRUE(back.GetAt(0)->selected);
    EXPECT_FALSE(back.GetAt(1)->selected);
    ASSERT_EQ(back.GetAt(0)->GetRangeCount(), 3);
    // -1.5 is exact in binary, so plain equality holds. The upper limit comes back as the rounded
    // 1234.568, because the file keeps only three decimals.
    EXPECT_TRUE(back.GetAt(0)->GetRangeAt(2)->lower == -1.5);
    EXPECT_DOUBLE_EQ(back.GetAt(0)->GetRangeAt(2)->upper, 1234.568);
    EXPECT_EQ(back.GetAt(0)->GetRangeAt(2)->colour, 0x12AB34u);
    EXPECT_EQ(back.GetAt(1)->GetRangeCount(), 0);

    // Limits of any size are written whole: a number of 63 digits and the largest double read
    // back as the same value.
    CColorSets wide;
    // In fixed notation the largest double has 309 digits before the point, so the writer cannot
    // count on a short number. The exact comparisons below would show a single lost digit.
    wide.Add(MakeSet("Wide", true, {{-3.3333333777e62, 1.7976931348623157e308, kRed}}));
    ASSERT_EQ(wide.Save(path), 0);
    CColorSets wideBack;
    ASSERT_EQ(wideBack.Load(path), 0);
    ASSERT_EQ(wideBack.GetCount(), 1);
    ASSERT_EQ(wideBack.GetAt(0)->GetRangeCount(), 1);
    EXPECT_TRUE(wideBack.GetAt(0)->GetRangeAt(0)->lower == -3.3333333777e62);
    EXPECT_TRUE(wideBack.GetAt(0)->GetRangeAt(0)->upper == 1.7976931348623157e308);
}

TEST(ColorSets, ReadingTakesFlagsAsTheFileGivesThemAndIgnoresCaseOfElementNames)
{
    charttest::CContext context(false);
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/two.xml");
    // The root element may have any name, and the colour directly below it belongs to no set. The
    // other entries cover mixed case, numbers with trailing letters, a colour without attributes
    // and a set without a name.
    ASSERT_TRUE(WriteAll(path, "<?xml version=\"1.0\"?>\n<Whatever>\n"
                               "<color lower=\"1\" upper=\"2\" value=\"FFFFFF\"/>\n"
                               "<ColorSet name=\"first\" selected=\"1\"><COLOR lower=\"1.5abc\" upper=\"x\" "
                               "value=\"00FF00\"/></ColorSet>\n"
                               "<colorset name=\"second\" selected=\"7\"><color/></colorset>\n"
                               "<colorset><color lower=\"1\" upper=\"2\" value=\"ABC\"/></colorset>\n"
                               "</Whatever>\n"));
    CColorSets& sets = context.colorSets;
    ASSERT_EQ(sets.Load(path), 0);
    ASSERT_EQ(sets.GetCount(), 3);
    // Two sets stay selected after loading, which Add would not allow. Any non-zero number such as
    // 7 counts as selected, a missing attribute does not, and the first selected set becomes the
    // current one.
    EXPECT_TRUE(sets.GetAt(0)->selected);
    EXPECT_TRUE(sets.GetAt(1)->selected);
    EXPECT_FALSE(sets.GetAt(2)->selected);
    EXPECT_EQ(sets.GetAt(2)->name, QString());
    EXPECT_EQ(GetCurrentColorSet(), sets.GetAt(0));
    const CColorRange* r = sets.GetAt(0)->GetRangeAt(0);
    ASSERT_NE(r, nullptr);
    // A number is read as far as it goes, so 1.5abc gives 1.5, and a text without a leading number
    // gives 0.
    EXPECT_EQ(r->lower, 1.5);
    EXPECT_EQ(r->upper, 0.0);
    EXPECT_EQ(r->colour, 0x00FF00u);
    // A colour element without attributes still makes a range, with zeros for what is missing.
    const CColorRange* missing = sets.GetAt(1)->GetRangeAt(0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->lower, 0.0);
    EXPECT_EQ(missing->colour, 0u);
    EXPECT_EQ(sets.GetAt(2)->GetRangeAt(0)->colour, 0u);
}

// A file cut short, or one that does not exist, imports nothing: the sets stay as they were and the
// log says why.
TEST(ColorSets, FailedImportKeepsTheSetsAndFailedSaveReports)
{
    bvtest::CLogCapture log;
    CColorSets sets;
    sets.Add(MakeSet("kept", true, {{0.0, 1.0, kRed}}));
    const QString folder = bvtest::NewTempFolder();
    const QString whole = folder + QStringLiteral("/whole.xml");
    CColorSets other;
    other.Add(MakeSet("one", false, {{0.0, 1.0, kBlue}}));
    other.Add(MakeSet("two", false, {{1.0, 2.0, kBlue}}));
    ASSERT_EQ(other.Save(whole), 0);
    QByteArray bytes = ReadAll(whole);
    const QString cut = folder + QStringLiteral("/cut.xml");
    ASSERT_TRUE(WriteAll(cut, bytes.left(bytes.indexOf("<colorset name=\"two\""))));

    const QString missing = folder + QStringLiteral("/missing.xml");
    const struct {
        QString path, told;
    } cases[] = {
        {cut, QStringLiteral("Colour sets not imported from [%1]: line 6, column 1: Premature end of document; the sets "
                             "are kept.").arg(cut)},
        {missing, QStringLiteral("Colour sets not imported from [%1]: the file does not exist; the sets are kept.").arg(missing)},
    };
    for (const auto& c : cases) {
        // The log is compared as a whole list, so entries from the case before must go first.
        log.Clear();
        EXPECT_EQ(sets.Load(c.path), -1) << c.path.toStdString();
        ASSERT_EQ(sets.GetCount(), 1);
        EXPECT_EQ(sets.GetAt(0)->name, QStringLiteral("kept"));
        EXPECT_TRUE(sets.GetAt(0)->selected);
        // The same sentence must reach the caller through LoadError and the log, where it only
        // gains the [Colors] prefix.
        EXPECT_EQ(sets.LoadError().toStdString(), c.told.toStdString());
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{QStringLiteral("[Colors] ") + c.told});
    }

    // A file that cannot be created, and one whose place is taken by a folder: -1, the file, the
    // reason and what was kept in the log, and the file in place stays untouched.
    const QString noFolder = folder + QStringLiteral("/no/such/folder/sets.xml");
    const QString taken = folder + QStringLiteral("/taken.xml");
    // A folder of the same name makes the save fail even for a user with full rights, which a
    // read-only file would not.
    ASSERT_TRUE(QDir().mkpath(taken));
    const struct {
        QString path, told;
    } saves[] = {
        {noFolder, QStringLiteral("Colour sets cannot be saved to [%1]: No such file or directory; nothing was written.")},
        {taken, QStringLiteral("Colour sets cannot be saved to [%1]: Is a directory; the file there before is left as it was.")},
    };
    for (const auto& c : saves) {
        log.Clear();
        EXPECT_EQ(sets.Save(c.path), -1);
        const QString told = c.told.arg(c.path);
        EXPECT_EQ(sets.SaveError().toStdString(), told.toStdString());
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{QStringLiteral("[Colors] ") + told});
    }
    EXPECT_EQ(ReadAll(whole), bytes);
}
