// "Auto" deciding once per text whether its TABs split it (a TSV) or align its columns (split at
// blanks), from the lines ahead.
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

TEST(FieldSeparator, TabOrBlanksDecidesOnceFromTheLinesAhead)
{
    struct Case {
        const char* what;
        const char* text;
        int first;        // the first of the three columns read, from 0
        char16_t split;   // 0: no TAB stands ahead
    };
    const Case cases[] = {
        {"a TSV whose first rows lack the third column, under names",
         "Lon\tLat\tDepth\tSpeed\n4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4\n4.4\t52.3\t7.5\t3.6", 0, u'\t'},
        // Every row ahead lacks the third column; the names line names it: a TSV all the same.
        {"a TSV whose third column is empty on every row, named by its names line",
         "Lon\tLat\tDepth\tSpeed\n4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4", 0, u'\t'},
        {"the same without names: as TAB-aligned text", "4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4", 0, u' '},
        {"TABs between fields that hold blanks", "4.2 52.1\t-1.5\n4.3 52.2\t7.25", 0, u' '},
        {"the same without names", "4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4\n4.4\t52.3\t7.5\t3.6", 0, u'\t'},
        {"a TSV whose last cells are left off", "1\t4.2\t52.1\t7\t\n2\t4.3\t52.2\t8", 1, u'\t'},
        {"an ID column aligned with two TABs, then one", "1\t\t4.1\t52.1\t12.3\n2\t\t4.2\t52.2\t12.4\n10\t4.3\t52.3\t12.6",
         1, u' '},
        {"a leading TAB", "\t4.2\t52.1\t-1.5\n\t\t4.3\t52.2\t7.25", 0, u' '},
        {"TABs mixed with spaces", "4.2 \t 52.1 \t-1.5\n  4.3\t\t52.2  \t7.25 ", 0, u' '},
        // Runs of TABs of one width: a column empty on every line, told by the columns that read.
        {"equal runs, the columns read at TAB", "1\t\t4.2\t52.1\t7\n2\t\t4.3\t52.2\t8", 2, u'\t'},
        {"equal runs, the columns read at blanks", "1\t\t4.2\t52.1\t7\n2\t\t4.3\t52.2\t8", 1, u' '},
        {"equal runs, no split reads", "1\t\tx\ty\tz\n2\t\tx\ty\tz", 1, u'\t'},
        {"names alone hold TABs", "Lon\tLat\tDepth\n4.2 52.1 7\n4.3 52.2 8", 0, u' '},
        {"lines of TABs alone are blank lines", "4.2\t52.1\t7\n\t\t\t\t\n4.3\t52.2\t8", 0, u'\t'},
        {"no TAB", "4.2 52.1 7\n4.3;52.2;8", 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> ahead = SeparatorTestLines(c.text);
        const char16_t split = fieldseparator::TabOrBlanks(
            ahead, [&](std::string_view line, char16_t separator) { return SeparatorTestReads(line, separator, c.first); });
        EXPECT_EQ(int(split), int(c.split)) << c.what;
    }
    // The lines ahead decide only between a TAB and a blank found.
    EXPECT_EQ(fieldseparator::Kept(u'\t', u' '), u' ');
    EXPECT_EQ(fieldseparator::Kept(u' ', u'\t'), u'\t');
    EXPECT_EQ(fieldseparator::Kept(u';', u' '), u';');
    EXPECT_EQ(fieldseparator::Kept(u'\t', 0), u'\t');
    EXPECT_EQ(fieldseparator::Kept(u' ', 0), u' ');
}
