#pragma once
// The field separator of a delimited text line when the file does not say which it is ("Auto"):
// the one that splits the line into fields that read. A TAB, ";", ",", "|" is tried before a
// blank, as blanks may stand inside a field (degrees, minutes and seconds; a hemisphere letter
// apart from its number; blanks around the fields).
#include <QChar>
#include <QStringView>

#include <cstddef>
#include <iterator>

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

// The columns of a text "Auto" reads at TAB. Every TAB ends a field, so a spreadsheet's empty
// cell keeps its column; but TABs also align columns (a run of them, one before the first field),
// as blanks do. A line the TAB split does not read is read at its blanks when its TABs align
// columns: until a line has read at TAB, any line; after, a line that has as many fields at its
// blanks as that line had, and another number at TAB, counted both with and without empty cells
// at its end. A TSV's line with an empty cell has the TSV's number of TAB cells (a spreadsheet
// writes every row with its columns, an empty last one too) or fewer blank fields, and is refused
// for the reason its TAB split gives: a value is never taken from the cell beside the one chosen.
class CTabColumns {
public:
    template <class Line>
    void ReadAtTab(const Line& line)
    {
        if (m_tabFields < 0) {
            m_tabFields = CountFields(line, u'\t');
            m_tabCells = CountCells(line, u'\t');
            m_blankFields = CountFields(line, u' ');
        }
    }
    template <class Line>
    bool Aligned(const Line& line) const
    {
        return m_tabFields < 0 || (CountFields(line, u' ') == m_blankFields && CountFields(line, u'\t') != m_tabFields &&
                                   CountCells(line, u'\t') != m_tabCells);
    }

private:
    int m_tabFields = -1;
    int m_tabCells = -1;
    int m_blankFields = -1;
};

// The separator "Auto" keeps for a text after found read the line that decided it: a TAB for a
// line that read at TAB or at blanks between which a TAB stands (its TABs align columns), whose
// lines are then read with ReadAtTab; else found.
template <class Line>
char16_t Decided(CTabColumns& columns, const Line& line, char16_t found)
{
    if (found == u'\t')
        columns.ReadAtTab(line);
    return found == u' ' && Stands(line, u'\t') ? u'\t' : found;
}

// A line of a text "Auto" reads at TAB: reads(separator) is true when the line split at separator
// gives a point. The separator that gave it (a TAB, or a blank for a line whose TABs align
// columns), or 0: the line is then refused for the reason its TAB split gives.
template <class Line, class Reads>
char16_t ReadAtTab(CTabColumns& columns, const Line& line, Reads&& reads)
{
    if (reads(u'\t')) {
        columns.ReadAtTab(line);
        return u'\t';
    }
    if (columns.Aligned(line) && reads(u' '))
        return u' ';
    return 0;
}

} // namespace fieldseparator
