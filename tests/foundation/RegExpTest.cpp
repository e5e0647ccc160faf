#include "foundation/RegExp.h"

#include <gtest/gtest.h>

#include <QString>

#include <regex>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// The standard library's ECMAScript engine is the reference for patterns and formats.
struct PeerCase {
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* format;
};

const PeerCase kPeerCases[] = {
    // Formatting codes of multi-line texts.
    {uR"(\\[Ff]([^|]*)(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?;)",
     uR"(A\fArial|b1|i0|c0|p34;B\FTimes;C)", u""},
    {uR"(\\A(\d+);)", uR"(\A1;centred \A2;)", u""},
    {uR"(\\H(\d*\.?\d+)(x?);)", uR"(\H2.5x;big\H.7;small)", u"<$1|$2>"},
    {uR"(\\p(?:x?i(\d*\.?\d+);)?)", uR"(\pxi-3;\pi1.5;text\p)", u"[$1]"},
    {uR"(\\P)", uR"(one\Ptwo\Pthree)", u"\n"},
    {uR"(\\C(\d+);)", uR"(\C1;red\C256;bylayer)", u"($&)"},
    {uR"(\^([A-Z]))", u"a^Ib^Jc^z", u"<$1>"},
    {uR"(\\[Uu]\+([0-9a-fA-F]{4}))", uR"(caf\U+00E9 and \u+00b0)", u"{$1}"},
    // General grammar.
    {uR"((\w+)@(\w+)\.com)", u"mail joe@example.com now", u"$2 at $1"},
    {u"a|ab", u"xabx", u"[$&]"},
    {u"x*", u"abc", u"-"},
    {u"(a)?b", u"b ab", u"<$1>"},
    {uR"(^\s+|\s+$)", u"  hi there  ", u""},
    {u"a.b", u"a\rb a\nb a-b", u"#"},
    {u"x$", u"ax\n", u"#"},
    {u"x$", u"ax", u"#"},
    {uR"((\d{2,3}))", u"1 12 1234", u"<$1>"},
    {u"a(?=b)", u"ac ab", u"#"},
    {u"a(?!b)", u"ac ab", u"#"},
    {uR"((a)\1)", u"a aa aaa", u"#"},
    {uR"(\u00e9+)", u"caf\u00e9\u00e9!", u"e"},
    {uR"(\bcat\b)", u"cat concat cat.", u"dog"},
    {u"b", u"abcabc", u"[$`|$']"},
    {u"(b)", u"abc", u"$$1 $0 $9 $12 $01"},
    {u"[A-Z]+", u"abcDEFghi", u"$&$&"},
};

QString Q(const char16_t* s) { return QString::fromUtf16(s); }
std::wstring W(const char16_t* s) { return Q(s).toStdWString(); }

} // namespace

TEST(RegExp, AgreesWithTheStandardLibrary)
{
    for (const PeerCase& c : kPeerCases) {
        SCOPED_TRACE(Q(c.pattern).toStdString() + " on " + Q(c.text).toStdString());
        const std::wregex peer(W(c.pattern), std::regex_constants::ECMAScript);
        const std::wstring text = W(c.text);

        CRegExp re;
        std::wsmatch m;
        const bool found = std::regex_search(text, m, peer);
        ASSERT_EQ(re.Match(Q(c.text), Q(c.pattern)), found);
        if (found) {
            for (size_t i = 0; i < m.size(); ++i) {
                std::int32_t number = 0;
                std::uint32_t hex = 0;
                char16_t ch = 0;
                ASSERT_EQ(re.GetGroupChar(int(i), ch), 0);
                const QString group = QString::fromStdWString(m[i].str());
                EXPECT_EQ(ch, group.isEmpty() ? u'\0' : group.at(0).unicode()) << "group " << i;
                EXPECT_EQ(re.GetGroupHex(int(i), hex), 0);
                EXPECT_EQ(hex, std::uint32_t(std::wcstoul(m[i].str().c_str(), nullptr, 16))) << "group " << i;
                EXPECT_EQ(re.GetGroupLong(int(i), number), 0);
                EXPECT_EQ(number, std::int32_t(std::wcstol(m[i].str().c_str(), nullptr, 10))) << "group " << i;
            }
            std::int32_t number = 7;
            EXPECT_EQ(re.GetGroupLong(int(m.size()), number), -1);
            EXPECT_EQ(number, 0);
        }

        for (int firstOnly : {0, 1}) {
            QString replaced = Q(c.text);
            ASSERT_EQ(re.Replace(replaced, Q(c.format), Q(c.pattern), firstOnly), 1);
            const auto flags = firstOnly ? std::regex_constants::format_first_only
                                         : std::regex_constants::format_default;
            const std::wstring expected = std::regex_replace(text, peer, W(c.format), flags);
            EXPECT_EQ(replaced, QString::fromStdWString(expected)) << "firstOnly " << firstOnly;
        }
    }
}

TEST(RegExp, MatchAndGroups)
{
    CRegExp re;
    char16_t ch = 1;
    std::uint32_t hex = 1;
    std::int32_t number = 1;

    // Nothing kept before the first match.
    EXPECT_EQ(re.GetGroupChar(0, ch), -1);
    EXPECT_EQ(ch, 0);

    ASSERT_TRUE(re.Match(u"before \\U+00E9 after"_s, uR"(\\[Uu]\+([0-9a-fA-F]{4}))"_s));
    EXPECT_EQ(re.GetGroupHex(1, hex), 0);
    EXPECT_EQ(hex, 0xE9u);
    EXPECT_EQ(re.GetGroupHex(2, hex), -1);
    EXPECT_EQ(hex, 0u);
    EXPECT_EQ(re.GetGroupChar(0, ch), 0);
    EXPECT_EQ(ch, u'\\');
    EXPECT_EQ(re.GetGroupHex(-1, hex), -1);

    // A group that took no part is empty: character 0, numbers 0.
    ASSERT_TRUE(re.Match(u"b"_s, u"(a)|(b)"_s));
    EXPECT_EQ(re.GetGroupChar(1, ch), 0);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(re.GetGroupLong(1, number), 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(re.GetGroupChar(2, ch), 0);
    EXPECT_EQ(ch, u'b');

    // Numbers: sign, longest prefix, clamping to 32 bits.
    ASSERT_TRUE(re.Match(u"v=-42x h=FFFFFFFFF7 n=99999999999 z=zz"_s,
                         uR"(v=(\S+) h=(\S+) n=(\S+) z=(\S+))"_s));
    EXPECT_EQ(re.GetGroupLong(1, number), 0);
    EXPECT_EQ(number, -42);
    EXPECT_EQ(re.GetGroupHex(2, hex), 0);
    EXPECT_EQ(hex, 0xFFFFFFFFu);
    EXPECT_EQ(re.GetGroupLong(3, number), 0);
    EXPECT_EQ(number, INT32_MAX);
    EXPECT_EQ(re.GetGroupHex(4, hex), 0);
    EXPECT_EQ(hex, 0u);

    // A failed match leaves no sub-matches.
    EXPECT_FALSE(re.Match(u"abc"_s, u"(abc"_s));   // does not compile
    EXPECT_EQ(re.GetGroupChar(0, ch), -1);
    ASSERT_TRUE(re.Match(u"abc"_s, u"b"_s));
    EXPECT_FALSE(re.Match(u"abc"_s, u"x"_s));
    EXPECT_EQ(re.GetGroupChar(0, ch), -1);
    EXPECT_FALSE(re.Match(QString(), u"a"_s));
    EXPECT_FALSE(re.Match(u"a"_s, QString()));
    EXPECT_FALSE(re.Match(u"a"_s, u""_s));

    // Characters beyond the basic plane: "." takes the whole pair, the first unit is returned.
    ASSERT_TRUE(re.Match(u"x\U0001F600y"_s, u"x(.)y"_s));
    EXPECT_EQ(re.GetGroupChar(1, ch), 0);
    EXPECT_EQ(ch, 0xD83D);
    // A broken surrogate in the text does not bring anything down.
    QString broken = u"ab"_s;
    broken.insert(1, QChar(0xD800));
    re.Match(broken, u"b"_s);
}

TEST(RegExp, Replace)
{
    CRegExp re;
    const QString codes = uR"(one\Ptwo\Pthree)"_s;

    QString text = codes;
    EXPECT_EQ(re.Replace(text, u"\n"_s, uR"(\\P)"_s, 0), 1);
    EXPECT_EQ(text, u"one\ntwo\nthree"_s);
    text = codes;
    EXPECT_EQ(re.Replace(text, u"\n"_s, uR"(\\P)"_s, 1), 1);
    EXPECT_EQ(text, u"one\ntwo\\Pthree"_s);

    // An empty format deletes the matches.
    text = uR"(\Lunder\l line)"_s;
    EXPECT_EQ(re.Replace(text, QString(), uR"(\\[Ll])"_s, 0), 1);
    EXPECT_EQ(text, u"under line"_s);

    // Nothing to do: 1, text unchanged.
    text = u"plain"_s;
    EXPECT_EQ(re.Replace(text, u"x"_s, uR"(\\P)"_s, 0), 1);
    EXPECT_EQ(text, u"plain"_s);

    // Refused: 0, text unchanged.
    QString empty;
    EXPECT_EQ(re.Replace(empty, u"x"_s, u"a"_s, 0), 0);
    EXPECT_TRUE(empty.isEmpty());
    text = u"a(b"_s;
    EXPECT_EQ(re.Replace(text, u"x"_s, u"(b"_s, 0), 0);
    EXPECT_EQ(text, u"a(b"_s);
    EXPECT_EQ(re.Replace(text, u"x"_s, QString(), 0), 0);
    EXPECT_EQ(text, u"a(b"_s);

    // ECMAScript readings that differ from other engines.
    text = u"ax\n"_s;
    re.Replace(text, u"#"_s, u"x$"_s, 0);
    EXPECT_EQ(text, u"ax\n"_s);   // "$" is the end of the text only
    text = u"a\rb a\u2028b a-b"_s;
    re.Replace(text, u"#"_s, u"a.b"_s, 0);
    EXPECT_EQ(text, u"a\rb a\u2028b #"_s);
    text = u"a\nb"_s;
    re.Replace(text, u"#"_s, u"a[^]b"_s, 0);
    EXPECT_EQ(text, u"#"_s);
    text = u"ab"_s;
    re.Replace(text, u"#"_s, u"a[]"_s, 0);
    EXPECT_EQ(text, u"ab"_s);
    text = u"x]y"_s;
    re.Replace(text, u"#"_s, uR"([\]])"_s, 0);
    EXPECT_EQ(text, u"x#y"_s);
}

TEST(RegExp, LongTextsDoNotExhaustTheStack)
{
    // A font code running over a very long text: a backtracking matcher on the stack overflows here.
    QString text = uR"(\F)"_s + QString(400000, u'a') + uR"(|b1;end \H2.5x;)"_s;
    CRegExp re;
    ASSERT_EQ(re.Replace(text, QString(),
                         uR"(\\[Ff]([^|]*)(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?;)"_s,
                         0),
              1);
    EXPECT_EQ(text, uR"(end \H2.5x;)"_s);

    // A repeated group over a long run: beyond what the matcher may use it finds no match, it does
    // not crash.
    QString alternation = QString(200000, u'a') + u'c';
    EXPECT_EQ(re.Replace(alternation, u"#"_s, u"(a|b)*c"_s, 0), 1);
    EXPECT_TRUE(alternation == u"#"_s || alternation.size() == 200001);
    alternation = QString(5000, u'a') + u'c';
    EXPECT_EQ(re.Replace(alternation, u"#"_s, u"(a|b)*c"_s, 0), 1);
    EXPECT_EQ(alternation, u"#"_s);
}

// Compiled patterns are reused: the same pattern gives the same answers on every call, a pattern
// that does not compile is refused every time, and many different patterns still each apply.
TEST(RegExp, RepeatedPatternsKeepTheirMeaning)
{
    CRegExp re;
    for (int round = 0; round < 3; ++round) {
        QString text = u"a1b22c333"_s;
        ASSERT_EQ(re.Replace(text, u"<$1>"_s, uR"((\d+))"_s, 0), 1);
        EXPECT_EQ(text, u"a<1>b<22>c<333>"_s);
        EXPECT_FALSE(re.Match(u"abc"_s, u"(unclosed"_s));
        QString unchanged = u"abc"_s;
        EXPECT_EQ(re.Replace(unchanged, u"x"_s, u"(unclosed"_s, 0), 0);
        EXPECT_EQ(unchanged, u"abc"_s);
    }
    for (int i = 0; i < 600; ++i) {
        const QString number = QString::number(i);
        ASSERT_TRUE(re.Match(u"x"_s + number + u"y"_s, u"x("_s + number + u")y"_s)) << i;
        std::int32_t value = -1;
        ASSERT_EQ(re.GetGroupLong(1, value), 0);
        EXPECT_EQ(value, i);
    }
}
