#pragma once
// The field separator of a delimited text line when the file does not say which it is ("Auto"):
// the one that splits the line into fields that read. A TAB, ";", ",", "|" is tried before a
// blank, as blanks may stand inside a field (degrees, minutes and seconds; a hemisphere letter
// apart from its number; blanks around the fields).
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

namespace fieldseparator {

// The separators tried, in their order.
inline constexpr char16_t kCandidates[] = {u'\t', u';', u',', u'|', u' '};

// The split of TAB-aligned text: at runs of TABs (blanks around them included), so that a field
// holding a blank ("Point ID", "buoy 3") stays one. It stands for no character of a line (a
// vertical tab is none a point text holds); readers keep it where they keep their separator.
inline constexpr char16_t kTabRuns = u'\v';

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
// split at blanks runs both together; runs of TABs wherever a TAB does. Line is a QStringView or
// a std::string_view.
template <class Line>
bool Stands(const Line& line, char16_t candidate)
{
    using Index = decltype(std::size(line));
    for (Index i = 0; i < std::size(line); ++i) {
        const char16_t c = Unit(line[i]);
        if (c == candidate || ((candidate == u' ' || candidate == kTabRuns) && c == u'\t'))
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
// TABs align columns ("1<TAB><TAB>2", a TAB before the first field) reads at its blanks; a text
// holding TABs then keeps the split DecideTabSplit gives (Kept).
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
// spreadsheet writes an empty cell as two separators. Only blanks and runs of TABs align
// columns: with a blank as the separator a run of blanks (spaces and TABs) is one separator; with
// kTabRuns a run of blanks that holds a TAB is one (a blank between two words is none); blanks
// at the ends of the line make no field. Line is a QStringView or a std::string_view.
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
    if (separator == kTabRuns) {
        // The cells between TABs, those of blanks alone passed over.
        std::ptrdiff_t start = 0;
        bool blank = true;
        for (std::ptrdiff_t i = 0; i <= n; ++i) {
            const char16_t c = i < n ? at(i) : u'\t';
            if (c == u'\t') {
                if (!blank)
                    each(start, i);
                start = i + 1;
                blank = true;
            } else if (c != u' ') {
                blank = false;
            }
        }
        return;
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

// What "Auto" makes of the TABs of a text, decided once on every data line of it.
struct STabSplit {
    // How every line is split where a TAB or a blank is found: 0 where no data line holds a TAB
    // (the other candidates decide, a blank among them), TAB, or kTabRuns.
    char16_t split = 0;
    // Read at TAB, every data line leaves a chosen column empty (or without it) while some read
    // at runs of TABs: nothing is guessed, the lines are refused and the surveyor is told that
    // blanks are the choice if the TABs only align the columns (ColumnsLeftEmptyNote).
    bool columnsLeftEmpty = false;
};

// Whether a line split at each TAB has a blank cell before one that is not: the TAB split and
// the split at runs of TABs then give other fields.
template <class Line>
bool HasEmptyCell(const Line& line)
{
    using Index = decltype(std::size(line));
    bool cellBlank = true, emptyBefore = false;
    for (Index i = 0; i < std::size(line); ++i) {
        const char16_t c = Unit(line[i]);
        if (c == u'\t') {
            emptyBefore = emptyBefore || cellBlank;
            cellBlank = true;
        } else if (c != u' ') {
            if (emptyBefore)
                return true;
            cellBlank = false;
        }
    }
    return false;
}

// A line split at each TAB with every empty cell, and cells missing at its end, given the value
// 0: what the line would be had none of its cells been left empty.
inline std::u16string WithEmptyCellsFilled(const std::u16string& line)
{
    constexpr int kCellsAdded = 16;
    std::u16string filled;
    bool cellBlank = true;
    for (const char16_t c : line) {
        if (c == u'\t') {
            if (cellBlank)
                filled += u'0';
            cellBlank = true;
        } else if (c != u' ') {
            cellBlank = false;
        }
        filled += c;
    }
    if (cellBlank)
        filled += u'0';
    for (int i = 0; i < kCellsAdded; ++i)
        filled += u"\t0";
    return filled;
}

// How "Auto" splits a text in which a TAB stands. Every TAB ends a cell, as spreadsheets and
// other readers take a TSV, so an empty cell keeps its column; but TABs also align columns, a run
// of them between two fields. The data lines tell which: the lines holding a TAB whose chosen
// columns read at TAB or at runs of TABs (reads(line, separator)); names, units, key/value
// preambles, comments, footers and blank lines read at neither and do not count. The text is
// TAB-aligned (kTabRuns) when every data line split at runs of TABs has as many fields while
// split at each TAB they do not; else it is a TSV (TAB), however its rows differ, and a row whose
// chosen cell is empty is refused, never read from the cell beside it. Decided on every line of
// the text: forEachLine(visit) calls visit(line) for each line (without its line end; Line is a
// QStringView or a std::string_view) in turn until visit returns false, and is called twice.
template <class ForEachLine, class Reads>
STabSplit DecideTabSplit(ForEachLine&& forEachLine, Reads&& reads)
{
    // A text with no empty cell anywhere splits alike both ways: alignment is never proven and
    // no line reads at runs of TABs that does not at TAB; its first data line decides.
    bool anyTab = false, anyEmptyCell = false;
    forEachLine([&](const auto& line) {
        if (!Stands(line, u'\t'))
            return true;
        anyTab = true;
        anyEmptyCell = HasEmptyCell(line);
        return !anyEmptyCell;
    });
    STabSplit decided;
    if (!anyTab)
        return decided;
    int dataLines = 0, readAtTab = 0, runs = -1, tabs = -1;
    bool sameRuns = true, sameTabs = true;
    forEachLine([&](const auto& line) {
        if (!Stands(line, u'\t'))
            return true;
        const bool emptyCell = anyEmptyCell && HasEmptyCell(line);
        // A line that splits alike both ways with the fields of every data line so far changes
        // nothing, data line or not, once one has read at TAB: it need not be read.
        if (!emptyCell && readAtTab > 0 && (!sameTabs || tabs == runs) && CountFields(line, u'\t') == runs)
            return true;
        const bool atTab = reads(line, u'\t');
        const bool atRuns = emptyCell ? reads(line, kTabRuns) : atTab;
        if (!atTab && !atRuns)
            return true;
        const int r = CountFields(line, kTabRuns);
        const int t = emptyCell ? CountFields(line, u'\t') : r;
        if (dataLines > 0) {
            sameRuns = sameRuns && r == runs;
            sameTabs = sameTabs && t == tabs;
        }
        runs = r;
        tabs = t;
        ++dataLines;
        readAtTab += atTab ? 1 : 0;
        // Once a line has read at TAB and the runs differ (or cannot differ from the cells), the
        // text is a TSV whatever follows.
        return !(readAtTab > 0 && (!sameRuns || !anyEmptyCell));
    });
    if (dataLines == 0) {
        // No line reads at TAB or at runs of TABs. A line that reads at blanks, and would read at
        // TAB but for its empty or missing cells, is a row of a TSV whose chosen column is empty on
        // every line ("WPT 1<TAB>50.48<TAB>-104.68"): read at blanks it would take a value from
        // beside that column, so nothing is guessed. TABs that do not stand between the chosen
        // cells ("4.2 52.1<TAB>-1.5"), or TABs only on lines that do not read (a names line),
        // leave the split to the blanks.
        int atBlanks = 0;
        bool emptyCellsOnly = true;   // on every line that reads at blanks and holds a TAB
        forEachLine([&](const auto& line) {
            using Line = std::decay_t<decltype(line)>;
            if (!Stands(line, u'\t') || !reads(line, u' '))
                return true;
            ++atBlanks;
            std::u16string text;
            for (const auto c : line)
                text += Unit(c);
            const std::u16string filled = WithEmptyCellsFilled(text);
            if constexpr (std::is_same_v<Line, std::string_view>) {
                std::string narrow(filled.begin(), filled.end());
                emptyCellsOnly = reads(Line(narrow), u'\t');
            } else {
                emptyCellsOnly = reads(Line(filled.data(), static_cast<qsizetype>(filled.size())), u'\t');
            }
            return !emptyCellsOnly;
        });
        if (atBlanks > 0 && emptyCellsOnly) {
            decided.split = u'\t';
            decided.columnsLeftEmpty = true;
        }
        return decided;
    }
    decided.split = sameRuns && !sameTabs ? kTabRuns : u'\t';
    decided.columnsLeftEmpty = decided.split == u'\t' && readAtTab == 0;
    return decided;
}

// What the closing message of a reading says where "Auto" read a text as TAB-aligned.
inline QString AlignedNote()
{
    return QStringLiteral("\"Auto\" read the file's TABs as aligning its columns (a run of TABs between two "
                          "fields); choose TAB as the separator if they separate cells");
}

// What it says where every data line read at TAB leaves a chosen column empty.
inline QString ColumnsLeftEmptyNote()
{
    return QStringLiteral("every line leaves a chosen column empty between its TABs; if the file's TABs only align "
                          "its columns, choose blanks (Space) as the separator");
}

// The note of a decision: one of the two above, or empty.
inline QString NoteOf(const STabSplit& decided)
{
    return decided.split == kTabRuns ? AlignedNote() : decided.columnsLeftEmpty ? ColumnsLeftEmptyNote() : QString();
}

// The separator "Auto" keeps for a text: found, the one the first line that reads was split at
// (FirstThatReads), unless it is a TAB or a blank and a data line holds a TAB; then the split
// DecideTabSplit gave (tabSplit).
inline char16_t Kept(char16_t found, char16_t tabSplit)
{
    return tabSplit != 0 && (found == u'\t' || found == u' ') ? tabSplit : found;
}

} // namespace fieldseparator
