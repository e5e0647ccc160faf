// Characters of UTF-16 text.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "foundation/Utf16.h"

// A surrogate pair is one character; a surrogate without its partner is passed on as the unit it is.
TEST(Utf16, CharactersOfTheText)
{
    const struct {
        const char* what;
        std::u16string units;
        std::vector<char32_t> expected;
    } cases[] = {
        {"empty", u"", {}},
        {"below the surrogates", u"A\u00E9\u20AC\uFFFF", {U'A', 0xE9, 0x20AC, 0xFFFF}},
        {"a pair", u"x\xD83D\xDEA2y", {U'x', 0x1F6A2, U'y'}},
        {"pairs back to back", u"\xD800\xDC00\xDBFF\xDFFF", {0x10000, 0x10FFFF}},
        {"a high one at the end", u"a\xD83D", {U'a', 0xD83D}},
        {"a high one before another unit", u"\xD83Dz", {0xD83D, U'z'}},
        {"a low one alone", u"\xDEA2", {0xDEA2}},
        {"low before high", u"\xDEA2\xD83D", {0xDEA2, 0xD83D}},
        {"two high ones and a low one", u"\xD83D\xD83D\xDEA2", {0xD83D, 0x1F6A2}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> seen;
        ForEachCharacter(QString::fromUtf16(c.units.data(), static_cast<qsizetype>(c.units.size())),
                         [&seen](char32_t u) { seen.push_back(u); });
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}
