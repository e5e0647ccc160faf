#pragma once
// Regular expressions in ECMAScript syntax: search with sub-matches, and replacement with ECMAScript
// format strings as the standard library reads them: "$n" and "$nn" a group (nothing when there is
// no such group, "$0" the whole match), "$&" the whole match, "$`" the text between the previous
// match and this one, "$'" the text after the match, "$$" a dollar sign.
//
// Matching runs on PCRE2 (through QRegularExpression), whose matcher keeps its state on the heap, so
// a long text cannot exhaust the stack; a search that outgrows the matcher's limits finds nothing.
// Patterns are taken in ECMAScript syntax: "$" is the end of the text only, "." stops at CR, LF,
// U+2028 and U+2029, "\uXXXX" is a UTF-16 code, "[]" never matches and "[^]" matches any character.
#include <QString>
#include <QStringList>
#include <cstdint>

class CRegExp {
public:
    CRegExp() = default;
    virtual ~CRegExp();

    // Searches the text for the first place where the pattern matches and keeps the sub-matches
    // (sub-match 0 is the whole match, then the groups by their opening parentheses; a group that
    // took no part is empty). False, with no sub-matches kept, for an empty text, an empty pattern,
    // a pattern that does not compile, or when nothing matches.
    bool Match(const QString& text, const QString& pattern);

    // Replaces every match of the pattern in the text (only the first when firstOnly is 1) by the
    // format and writes the result back. An empty format deletes the matches. Returns 1, also when
    // nothing matched; 0 with the text unchanged for an empty text, an empty pattern or a pattern
    // that does not compile.
    int Replace(QString& text, const QString& format, const QString& pattern, int firstOnly);

    // A sub-match of the last Match: its first UTF-16 unit (0 when empty), or its value read as a
    // base-16 or base-10 number (0 when it holds none; clamped to the 32-bit range). out is set to 0
    // first; the result is -1 when index is not below the number of sub-matches, else 0.
    int GetGroupChar(int index, char16_t& out) const;
    int GetGroupHex(int index, std::uint32_t& out) const;
    int GetGroupLong(int index, std::int32_t& out) const;

private:
    QStringList m_groups;
};
