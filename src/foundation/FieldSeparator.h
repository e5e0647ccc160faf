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

// The first candidate that stands in the line; 0 when none does. This is the separator a line
// that splits into no fields that read was most likely meant to be split at: its reason is the
// one to tell.
inline char16_t FirstInLine(QStringView line)
{
    for (const char16_t candidate : kCandidates)
        if (line.contains(QChar(candidate)))
            return candidate;
    return 0;
}

// The first candidate that stands in the line and for which reads(candidate) is true (the line
// split at it gives a point); 0 when none does.
template <class Reads>
char16_t FirstThatReads(QStringView line, Reads&& reads)
{
    for (const char16_t candidate : kCandidates)
        if (line.contains(QChar(candidate)) && reads(candidate))
            return candidate;
    return 0;
}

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

} // namespace fieldseparator
