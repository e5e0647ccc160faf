#pragma once
// The field separator of a delimited text line when the file does not say which it is ("Auto"):
// the one that splits the line into fields that read. A TAB, ";", ",", "|" is tried before a
// blank, as blanks may stand inside a field (degrees, minutes and seconds; a hemisphere letter
// apart from its number; blanks around the fields).
#include <QChar>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <vector>

namespace fieldseparator {

// The separators tried, in their order.
inline constexpr char16_t kCandidates[] = {u'\t', u';', u',', u'|', u' '};

inline char16_t Unit(QChar c)
{
    return c.unicode();
}
inline char16_t Unit(char c)
{
    return static_cast<unsigned char>(c);
}

inline bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Whether a candidate stands in a line: the blank candidate wherever a space or a TAB does, as a
// split at blanks runs both together. Line is a QStringView or a std::string_view.
template <class Line>
bool Stands(const Line& line, char16_t candidate)
{
    using Index = decltype(std::size(line));
    for (Index i = 0; i < std::size(line); ++i) {
        const char16_t c = Unit(line[i]);
        if (c == candidate || (candidate == u' ' && c == u'\t'))
            return true;
    }
    return false;
}

// The first candidate that stands in the line; 0 when none does. This is the separator a line
// that splits into no fields that read was most likely meant to be split at: its reason is the
// one to tell.
inline char16_t FirstInLine(QStringView line)
{
    for (const char16_t candidate : kCandidates)
        if (Stands(line, candidate))
            return candidate;
    return 0;
}

// The first candidate that stands in the line and for which reads(candidate) is true (the line
// split at it gives a point); 0 when none does. Blanks are tried after a TAB, so a line whose
// TABs align columns ("1<TAB><TAB>2", a TAB before the first field) reads at its blanks.
template <class Reads>
char16_t FirstThatReads(QStringView line, Reads&& reads)
{
    for (const char16_t candidate : kCandidates)
        if (Stands(line, candidate) && reads(candidate))
            return candidate;
    return 0;
}

// The fields of a line (without its line end) split at separator, in their order: each(begin,
// end) with the offsets of every field in the line, blanks around it included. Every separator
// ends a field, so an empty field keeps its column ("1,,2,3" has four fields, "1,2," three): a
// spreadsheet writes an empty cell as two separators. Only blanks align columns: with a blank as
// the separator a run of blanks (spaces and TABs) is one separator, and blanks at the ends of
// the line make no field. Line is a QStringView or a std::string_view.
template <class Line, class Each>
void SplitFields(const Line& line, char16_t separator, Each&& each)
{
    using Index = decltype(std::size(line));
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(std::size(line));
    const auto at = [&](std::ptrdiff_t i) { return Unit(line[static_cast<Index>(i)]); };
    if (separator == u' ') {
        std::ptrdiff_t i = 0;
        while (true) {
            while (i < n && IsBlank(at(i)))
                ++i;
            if (i >= n)
                return;
            const std::ptrdiff_t start = i;
            while (i < n && !IsBlank(at(i)))
                ++i;
            each(start, i);
        }
    }
    std::ptrdiff_t start = 0;
    for (std::ptrdiff_t i = 0; i <= n; ++i)
        if (i == n || at(i) == separator) {
            each(start, i);
            start = i + 1;
        }
}

// The cells of a line split at separator, empty ones at its end included.
template <class Line>
int CountCells(const Line& line, char16_t separator)
{
    int count = 0;
    SplitFields(line, separator, [&](std::ptrdiff_t, std::ptrdiff_t) { ++count; });
    return count;
}

// The fields of a line split at separator, up to the last that is not blank.
template <class Line>
int CountFields(const Line& line, char16_t separator)
{
    using Index = decltype(std::size(line));
    int count = 0, filled = 0;
    SplitFields(line, separator, [&](std::ptrdiff_t begin, std::ptrdiff_t end) {
        ++count;
        for (std::ptrdiff_t i = begin; i < end; ++i)
            if (!IsBlank(Unit(line[static_cast<Index>(i)]))) {
                filled = count;
                break;
            }
    });
    return filled;
}

// The lines of a text on which "Auto" decides how its TABs split it: its first lines (the whole of
// a shorter text), names lines included.
inline constexpr int kLinesAhead = 100;

// How "Auto" splits every line of a text in which a TAB stands: at TAB or at blanks, decided once
// from the lines ahead (Line is a QStringView or a std::string_view), never line by line. Every TAB
// ends a field, so a spreadsheet's empty cell keeps its column; but TABs also align columns (runs
// of them, one before the first field), as blanks do. The lines that hold a TAB tell which by their
// shape: a TSV has the same number of TAB cells on each (counted with empty cells at the end, or up
// to the last cell that is not blank) and is split at TAB, an empty cell keeping its column; counts
// that differ both ways are text aligned with TABs, split at blanks. Where a column is empty on
// every line ahead, text aligned with runs of TABs of equal width has the shape of a TSV too: the
// lines' reading then tells, as it does for any shape; but lines with as many cells, an empty
// cell between filled ones and every column filled on some line ahead (a names line naming it
// fills it) are a TSV whatever reads. reads(line, separator) is true when the line
// split at separator reads (gives the fields the reader takes); the split the shape gives is kept
// unless it reads on no line ahead while the other reads on one (TABs mixed with blanks, fields
// that hold blanks, a names line alone holding TABs). So a value is never taken from beside a cell
// that the TAB split reads. 0 when no line ahead holds a TAB.
template <class Line, class Reads>
char16_t TabOrBlanks(const std::vector<Line>& ahead, Reads&& reads)
{
    using Index = decltype(std::size(ahead[0]));
    int cells = -1, fields = -1, tabLines = 0;
    bool sameCells = true, sameFields = true, emptyInside = false;
    std::vector<bool> filled;   // per TAB column: a cell not blank on some line ahead
    for (const Line& line : ahead) {
        if (!Stands(line, u'\t') || CountFields(line, u' ') == 0)
            continue;
        const int c = CountCells(line, u'\t');
        const int f = CountFields(line, u'\t');
        if (tabLines > 0) {
            sameCells = sameCells && c == cells;
            sameFields = sameFields && f == fields;
        }
        ++tabLines;
        cells = c;
        fields = f;
        int column = 0;
        SplitFields(line, u'\t', [&](std::ptrdiff_t begin, std::ptrdiff_t end) {
            bool blank = true;
            for (std::ptrdiff_t i = begin; i < end && blank; ++i)
                blank = IsBlank(Unit(line[static_cast<Index>(i)]));
            if (blank && column < f)
                emptyInside = true;
            if (!blank) {
                if (filled.size() <= static_cast<std::size_t>(column))
                    filled.resize(static_cast<std::size_t>(column) + 1, false);
                filled[static_cast<std::size_t>(column)] = true;
            }
            ++column;
        });
    }
    if (tabLines == 0)
        return 0;
    const bool tsvShape = sameCells || sameFields;
    // A TSV beyond doubt: lines with as many cells, an empty cell between filled ones, and every
    // column filled on some line (a names line naming it counts). Its empty cells are cells, even
    // where the chosen one is empty on every line ahead.
    bool everyColumnFilled = true;
    for (const bool f : filled)
        everyColumnFilled = everyColumnFilled && f;
    if (tsvShape && tabLines >= 2 && emptyInside && everyColumnFilled)
        return u'\t';
    const char16_t shaped = tsvShape ? u'\t' : u' ';
    const char16_t other = shaped == u'\t' ? u' ' : u'\t';
    const auto readsOne = [&](char16_t separator) {
        for (const Line& line : ahead)
            if (reads(line, separator))
                return true;
        return false;
    };
    return !readsOne(shaped) && readsOne(other) ? other : shaped;
}

// The separator "Auto" keeps for a text: found, the one the first line that reads was split at
// (FirstThatReads), unless it is a TAB or a blank and a TAB stands in the lines ahead; then the
// split TabOrBlanks gave (tabSplit).
inline char16_t Kept(char16_t found, char16_t tabSplit)
{
    return tabSplit != 0 && (found == u'\t' || found == u' ') ? tabSplit : found;
}

} // namespace fieldseparator
