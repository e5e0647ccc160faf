// "Auto" deciding once per text, on every data line of it, whether its TABs split it (a TSV) or
// align its columns (split at runs of TABs).
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FieldSeparator.h"

namespace {

// The lines of a text without their line ends.
std::vector<std::string_view> SeparatorTestLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        lines.push_back(text.substr(0, lf));
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    }
    return lines;
}

// Whether the fields first..first+2 of the line split at separator are all numbers.
bool SeparatorTestReads(std::string_view line, char16_t separator, int first)
{
    std::vector<std::string> fields;
    fieldseparator::SplitFields(line, separator, [&](std::ptrdiff_t begin, std::ptrdiff_t end) {
        fields.emplace_back(line.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
    });
    for (int k = first; k < first + 3; ++k) {
        bool number = false;
        if (k >= static_cast<int>(fields.size()))
            return false;
        QString::fromStdString(fields[static_cast<std::size_t>(k)]).trimmed().toDouble(&number);
        if (!number)
            return false;
    }
    return true;
}

} // namespace

TEST(FieldSeparator, TabSplitDecidedOnEveryDataLine)
{
    struct Case {
        const char* what;
        std::string text;
        int first;        // the first of the three columns read, from 0
        char16_t split;   // 0: no data line holds a TAB
        bool leftEmpty;
    };
    // Text aligned with two TABs after the short IDs up to line 100, one after the long ones.
    std::string pastLine100;
    for (int i = 1; i <= 110; ++i)
        pastLine100 += (i <= 100 ? "P" + std::to_string(i) + "\t\t" : "P10000" + std::to_string(i) + "\t") + "4.1\t52.1\t12.3\n";
    const Case cases[] = {
        {"a TSV whose first rows lack the third column, under names",
         "Lon\tLat\tDepth\tSpeed\n4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4\n4.4\t52.3\t7.5\t3.6", 0, u'\t', false},
        {"a TSV whose third column is empty on every row, named by its names line",
         "Lon\tLat\tDepth\tSpeed\n4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4", 0, u'\t', true},
        {"the same without names", "4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4", 0, u'\t', true},
        {"TABs between fields that hold blanks", "4.2 52.1\t-1.5\n4.3 52.2\t7.25", 0, 0, false},
        // The third column empty on every row, the first cell holding a blank: at blanks the
        // number in the name would be read as the first column.
        {"a TSV without its third column, a cell holding a blank",
         "Point ID\tLon\tLat\tDepth\nWPT 1\t4.2\t52.1\nWPT 2\t4.3\t52.2\t", 1, u'\t', true},
        {"a TSV whose first rows lack the third column", "4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4\n4.4\t52.3\t7.5\t3.6", 0,
         u'\t', false},
        {"a TSV whose last cells are left off", "1\t4.2\t52.1\t7\t\n2\t4.3\t52.2\t8", 1, u'\t', false},
        {"a TSV under a preamble and a units row, over a footer, rows leaving off empty cells",
         "Survey\tHarbour 2024\nLon\tLat\tDepth\tSpeed\tCourse\ndeg\tdeg\tm\n4.2\t52.1\t7.5\t3.1\t231.2\n"
         "4.3\t52.2\t7.6\t3.2\n4.4\t52.3\t\t3.3\t232.6\nPoints\t3",
         0, u'\t', false},
        // Rows all holding as many filled cells, empty cells between them on some: the runs prove
        // alignment, and the reading says so.
        {"rows of as many filled cells, some with an empty cell among them", "4.2\t52.1\t7.5\n4.3\t52.2\t\t7.6", 0,
         fieldseparator::kTabRuns, false},
        {"an ID column aligned with two TABs, then one", "1\t\t4.1\t52.1\t12.3\n2\t\t4.2\t52.2\t12.4\n10\t4.3\t52.3\t12.6",
         1, fieldseparator::kTabRuns, false},
        {"the same, its runs changing after line 100", pastLine100, 1, fieldseparator::kTabRuns, false},
        {"a leading TAB", "\t4.2\t52.1\t-1.5\n\t\t4.3\t52.2\t7.25", 0, fieldseparator::kTabRuns, false},
        {"TABs mixed with spaces", "4.2 \t 52.1 \t-1.5\n  4.3\t\t52.2  \t7.25 ", 0, fieldseparator::kTabRuns, false},
        // Runs of TABs of one width: read at TAB, whose columns are the same on every line.
        {"equal runs, the columns read at TAB", "1\t\t4.2\t52.1\t7\n2\t\t4.3\t52.2\t8", 2, u'\t', false},
        {"equal runs, the columns read at runs of TABs", "1\t\t4.2\t52.1\t7\n2\t\t4.3\t52.2\t8", 1, u'\t', true},
        {"equal runs, no split reads", "1\t\tx\ty\tz\n2\t\tx\ty\tz", 1, 0, false},
        {"names alone hold TABs", "Lon\tLat\tDepth\n4.2 52.1 7\n4.3 52.2 8", 0, 0, false},
        {"lines of TABs alone are blank lines", "4.2\t52.1\t7\n\t\t\t\t\n4.3\t52.2\t8", 0, u'\t', false},
        {"no TAB", "4.2 52.1 7\n4.3;52.2;8", 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> lines = SeparatorTestLines(c.text);
        int visits = 0;
        const fieldseparator::STabSplit decided = fieldseparator::DecideTabSplit(
            [&](auto&& visit) {
                for (const std::string_view line : lines)
                    if (!visit(line))
                        return;
            },
            [&](std::string_view line, char16_t separator) {
                ++visits;
                return SeparatorTestReads(line, separator, c.first);
            });
        EXPECT_EQ(int(decided.split), int(c.split)) << c.what;
        EXPECT_EQ(decided.columnsLeftEmpty, c.leftEmpty) << c.what;
        // Each line read at most twice; four times where no line reads at TAB or at runs of TABs
        // and the lines that read at blanks are tried with their empty cells filled.
        EXPECT_LE(visits, (c.split == 0 || c.leftEmpty ? 4 : 2) * static_cast<int>(lines.size())) << c.what;
    }
    // The data lines decide only between a TAB and a blank found.
    EXPECT_EQ(fieldseparator::Kept(u'\t', fieldseparator::kTabRuns), fieldseparator::kTabRuns);
    EXPECT_EQ(fieldseparator::Kept(u' ', fieldseparator::kTabRuns), fieldseparator::kTabRuns);
    EXPECT_EQ(fieldseparator::Kept(u' ', u'\t'), u'\t');
    EXPECT_EQ(fieldseparator::Kept(u';', fieldseparator::kTabRuns), u';');
    EXPECT_EQ(fieldseparator::Kept(u'\t', 0), u'\t');
    EXPECT_EQ(fieldseparator::Kept(u' ', 0), u' ');
}

// TAB-aligned text is split at runs of TABs, blanks around a field trimmed by the readers: a name
// holding a blank stays one field, a cell of blanks alone between two TABs is none, TABs at the
// ends make none.
TEST(FieldSeparator, RunsOfTabsSplitAlignedText)
{
    const struct {
        std::string_view line;
        std::vector<std::string> fields;
    } cases[] = {
        {"Point ID\tLongitude\tLatitude\tDepth", {"Point ID", "Longitude", "Latitude", "Depth"}},
        {"P1\t\t-71.675993\t44.435217\t12.0", {"P1", "-71.675993", "44.435217", "12.0"}},
        {"\tbuoy 3 \t \t4.5\t\t", {"buoy 3 ", "4.5"}},
        {"4.2 \t 52.1 \t-1.5", {"4.2 ", " 52.1 ", "-1.5"}},
        {"\t\t \t", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields;
        fieldseparator::SplitFields(c.line, fieldseparator::kTabRuns, [&](std::ptrdiff_t begin, std::ptrdiff_t end) {
            fields.emplace_back(c.line.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
        });
        EXPECT_EQ(fields, c.fields) << c.line;
        EXPECT_EQ(fieldseparator::CountFields(c.line, fieldseparator::kTabRuns), static_cast<int>(c.fields.size())) << c.line;
    }
}
