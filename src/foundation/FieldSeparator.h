#pragma once
// The field separator of a delimited text line when the file does not say which it is ("Auto"):
// the one that splits the line into fields that read. A TAB, ";", ",", "|" is tried before a
// blank, as blanks may stand inside a field (degrees, minutes and seconds; a hemisphere letter
// apart from its number; blanks around the fields).
#include <QStringView>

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

} // namespace fieldseparator
