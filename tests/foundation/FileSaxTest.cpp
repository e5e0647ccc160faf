// XML reading base and writer: exact bytes of the writer, well-formedness checked by xmllint,
// and the event stream of the reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/FileSax.h"
#include "support/TestSupport.h"

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. Callers compare against non-empty bytes or check the size, which turns a missing file
// into a failure there.
QByteArray SaxReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Writes the bytes unchanged, so a test can place invalid UTF-8 or NUL in its input. The QFile
// closes when the helper returns, which flushes the data before the test parses the path. An
// ASSERT that fails here leaves this helper alone; the calling test goes on.
void SaxWriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs xmllint --noout over the file; empty text when it is well-formed, else xmllint's report.
QString XmllintProblems(const QString& path)
{
    // Starts at a failing value, so a run that does not set it is not taken for a clean result.
    int exitCode = -1;
    // The path goes to the shell as $0 and is expanded inside quotes, so spaces or quotes in it
    // need no escaping. xmllint reports on standard error, and 2>&1 brings that into the captured
    // output.
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xmllint --noout \"$0\" 2>&1"), path}, {}, &exitCode);
    if (exitCode == 0)
        return QString();
    return QStringLiteral("xmllint exit %1: %2").arg(exitCode).arg(QString::fromUtf8(out));
}

// Ends the test at this point when xmllint is missing (a failure when peers are required).
#define EXPECT_XMLLINT_CLEAN(path)                                                                           \
    do {                                                                                                       \
        BV_REQUIRE_PEER("xmllint");                                                                            \
        EXPECT_EQ(XmllintProblems(path), QString()) << qPrintable(path);                                      \
    } while (0)

// Records every event as one line of text.
class CRecordingSax : public CFileSax {
public:
    // One line per event in the order of arrival, so a whole parse can be compared with a single
    // list.
    QStringList events;
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    // Counts the calls rather than setting a flag, so that tests can demand exactly one report per
    // bad file.
    int errors = 0;

protected:
    // The attributes come in name order, not document order: kind="a" b="2" is recorded as " b=[2]
    // kind=[a]".
    void OnStartElement(const QString& name, SaxAttributes attributes) override
    {
        QString e = QStringLiteral("start ") + name;
        // Name and value go into one arg() call, so a value that itself contains %1 or %2 is not
        // substituted a second time.
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            e += QStringLiteral(" %1=[%2]").arg(it.key(), it.value());
        events << e;
    }
    void OnEndElement(const QString& name) override { events << QStringLiteral("end ") + name; }
    // The brackets make leading and trailing blanks visible in a comparison. One line per call
    // also shows how the text was split into chunks.
    void OnCharacters(const QString& text) override { events << QStringLiteral("text [") + text + QLatin1Char(']'); }
    // A later error overwrites the earlier message and position; the counter shows when that
    // happened. The fourth argument is not recorded.
    void OnError(const QString& message, int line, int column, int) override
    {
        ++errors;
        errorMessage = message;
        errorLine = line;
        errorColumn = column;
    }
};

// Records the element events through the views, in the same form as CRecordingSax.
class CViewRecordingSax : public CFileSax {
public:
    QStringList events;
    QStringList lookups;  // "name x=[value of x]" per element: the lookup by name

protected:
    // Takes the view form of the event instead of the string form. Names and values are copied
    // with toString() before they are stored, so the recorded lines do not depend on how long the
    // views stay valid.
    void OnStartElementView(QStringView name, const CSaxAttributeViews& attributes) override
    {
        // Sorted by name as the map of the string events has them; of equal local names the later counts.
        QMap<QString, QString> sorted;
        // insert() replaces an existing key. For p:x="1" q:x="2" y="3" the map first holds x=1,
        // then x=2, and the line ends up as " x=[2] y=[3]".
        for (const CSaxAttributeViews::SAttribute& a : attributes)
            sorted.insert(a.name.toString(), a.value.toString());
        QString e = QStringLiteral("start ") + name.toString();
        for (auto it = sorted.cbegin(); it != sorted.cend(); ++it)
            e += QStringLiteral(" %1=[%2]").arg(it.key(), it.value());
        events << e;
        // The lookup runs on the view list itself, not on the sorted map, so it tests separately
        // which of two equal local names wins. An element without x gives "x=[]", the same as one
        // with an empty x.
        lookups << name.toString() + QStringLiteral(" x=[") + attributes.Value(u"x").toString() + QLatin1Char(']');
    }
    void OnEndElementView(QStringView name) override { events << QStringLiteral("end ") + name.toString(); }
    void OnCharacters(const QString& text) override { events << QStringLiteral("text [") + text + QLatin1Char(']'); }
};

// Collects the text of every element by name, as a subclass reading settings would.
class CValueSax : public CFileSax {
public:
    // Holds the text of leaf elements by local name; a repeated name keeps the last text. An
    // element with child elements gets no entry.
    QMap<QString, QString> values;
    // Holds an entry just for elements that had attributes, recorded at the start tag, so parents
    // are included here even though they are missing from the values.
    QMap<QString, SaxAttributes> attributes;

protected:
    // A new start tag takes over the current name and drops text gathered so far, so text of a
    // parent in front of a child is lost.
    void OnStartElement(const QString& name, SaxAttributes attrs) override
    {
        m_current = name;
        m_text.clear();
        if (!attrs.isEmpty())
            attributes.insert(name, attrs);
    }
    // Appends, so the result is the same whether the text comes in one chunk or several.
    void OnCharacters(const QString& text) override { m_text += text; }
    void OnEndElement(const QString& name) override
    {
        // After a child has ended, m_current is empty and the parent's end tag no longer matches.
        // With <root><a>1</a></root>, </a> stores "1" and </root> stores nothing.
        if (name == m_current)
            values.insert(name, m_text);
        m_current.clear();
        m_text.clear();
    }

private:
    // Name of the element started last, empty again as soon as an end tag has been seen.
    QString m_current;
    QString m_text;
};

} // namespace

// Pins the output byte for byte: indentation, attribute order, escaping and the two forms of an
// empty element. Files are compared as bytes, so a changed blank fails here even where the XML
// would mean the same.
TEST(FileSaxWriter, WritesExactBytesAndXmllintAccepts)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/golden.xml");
    CFileSax w;
    // A fresh writer already starts at depth 0, as the tests that leave this call out show; the
    // golden text depends on that starting depth.
    w.ResetIndent();
    ASSERT_EQ(w.OpenFile(path), 0);
    w.WriteDeclaration(QStringLiteral("UTF-8"));
    w.WriteStartElement(QStringLiteral("config"));
    // The text is formatted as printf does it, so the argument type must match the format: a long
    // for %ld, a double for %.3lf, an unsigned long for %lx.
    w.WriteElement(QStringLiteral("count"), "%ld", 42L);
    w.WriteElement(QStringLiteral("depth"), "%.3lf", -12.5);
    w.WriteElement(QStringLiteral("colour"), "%lx", 0xff00aaUL);
    // The argument is UTF-8. Markup characters become named entities, the tab becomes &#x9;, the
    // two bytes of the accented letter become one reference &#xE9; and the four bytes of the emoji
    // become one &#x1F600;.
    w.WriteElement(QStringLiteral("note"), "%s", "a<b & c''d\tz caf\xc3\xa9 \xf0\x9f\x98\x80");
    // An element without attributes keeps its start and end tag when the text is empty, unlike the
    // port element below, which collapses to "/>".
    w.WriteElement(QStringLiteral("empty"), "%s", "");
    // Passed as y, x, Z but written as Z, x, y: attributes come out sorted by code unit, and
    // capital Z (0x5A) precedes x (0x78). A blank stands before the closing ">".
    w.WriteStartElementAttributes(QStringLiteral("device"),
                                  {{QStringLiteral("y"), QStringLiteral("2")},
                                   {QStringLiteral("x"), QStringLiteral("1")},
                                   {QStringLiteral("Z"), QStringLiteral("\"q\"")}});
    w.WriteElementAttributes(QStringLiteral("port"), {{QStringLiteral("b"), QStringLiteral("9600")}}, "%s", "");
    w.WriteElementAttributes(QStringLiteral("name"), {{QStringLiteral("id"), QStringLiteral("7")}}, "%s", "GNSS");
    // With no attributes the line is the same as WriteElement gives: <plain>5</plain>, without the
    // blank before ">".
    w.WriteElementAttributes(QStringLiteral("plain"), {}, "%d", 5);
    w.WriteElement(QString(256, QLatin1Char('n')), "%d", 1); // refused: name too long
    // Adds the indentation of the current depth without a line of its own. Inside config and
    // device that is two blanks; WriteEndElement then adds the one blank of device's own level,
    // which makes the three blanks before </device>.
    w.WriteIndent();
    w.WriteEndElement(QStringLiteral("device"));
    w.WriteEndElement(QStringLiteral("config"));
    EXPECT_EQ(w.CloseFile(), 0);

    // The refused 256-character name leaves no trace, neither a line nor a blank.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<config>\n"
        " <count>42</count>\n"
        " <depth>-12.500</depth>\n"
        " <colour>ff00aa</colour>\n"
        " <note>a&lt;b &amp; c&apos;&apos;d&#x9;z caf&#xE9; &#x1F600;</note>\n"
        " <empty></empty>\n"
        " <device Z=\"&quot;q&quot;\" x=\"1\" y=\"2\" >\n"
        "  <port b=\"9600\" />\n"
        "  <name id=\"7\" >GNSS</name>\n"
        "  <plain>5</plain>\n"
        "   </device>\n"
        "</config>\n";
    EXPECT_EQ(SaxReadAll(path), expected);
    // Comes last because the macro may end the test when xmllint is missing; the byte comparison
    // has been made by then.
    EXPECT_XMLLINT_CLEAN(path);
}

// The common formats are written without printf; every one must give the bytes the printf path
// gives (a format with an empty "%s" after it takes that path).
TEST(FileSaxWriter, CommonFormatsWriteWhatPrintfWrites)
{
    const QString folder = bvtest::NewTempFolder();
    // Writer a gets the plain formats and writer b the same formats with "%s" and "" appended. The
    // addition prints nothing, so the two files must agree line by line.
    const QString fast = folder + QStringLiteral("/fast.xml"), slow = folder + QStringLiteral("/slow.xml");
    CFileSax a, b;
    ASSERT_EQ(a.OpenFile(fast), 0);
    ASSERT_EQ(b.OpenFile(slow), 0);
    SaxAttributes attributes;
    // The value needs entities, a two-byte UTF-8 character and one outside the basic plane. The
    // second attribute has a name outside ASCII and an empty value, so both attribute paths meet
    // names and values that are not plain.
    attributes.insert(QStringLiteral("X"), QStringLiteral("1 < 2 & \"3\" \u00e9\U0001F600"));
    attributes.insert(QStringLiteral("n\u00e4me"), QString());
    const QString names[] = {QStringLiteral("v"), QStringLiteral("gr\u00f6\u00dfe")};
    // Chosen for rounding and range. 0.0625 under %.3f and 2.5 under %.0lf are exact ties, which
    // glibc rounds to even, giving 0.062 and 2. -0.0 and -0.0004 must keep their minus sign as
    // "-0.000", 1.7e308 has 309 digits before the point, and NaN and infinity have no digits at
    // all.
    const double doubles[] = {0.0, -0.0, 0.0625, 2.5, -0.0004, 431000.0625, 1e22, 1.7e308, std::nan(""),
                              -std::numeric_limits<double>::infinity(), 52.123456789};
    for (const QString& name : names) {
        a.WriteStartElement(name);
        b.WriteStartElement(name);
        for (double v : doubles) {
            a.WriteElement(name, "%.8lf", v);
            b.WriteElement(name, "%.8lf%s", v, "");
            a.WriteElement(name, "%.3f", v);
            b.WriteElement(name, "%.3f%s", v, "");
            a.WriteElementAttributes(name, attributes, "%.0lf", v);
            b.WriteElementAttributes(name, attributes, "%.0lf%s", v, "");
        }
        // The casts also produce edge values of the narrower types. With a 64-bit long, LONG_MIN
        // becomes 0 and LONG_MAX becomes -1 as int and FFFFFFFF as %08X; 115200 gives 0001C200,
        // which checks the zero padding.
        for (long v : {0L, -1L, 115200L, LONG_MIN, LONG_MAX}) {
            a.WriteElement(name, "%ld", v);
            b.WriteElement(name, "%ld%s", v, "");
            a.WriteElement(name, "%d", static_cast<int>(v));
            b.WriteElement(name, "%d%s", static_cast<int>(v), "");
            a.WriteElement(name, "%u", static_cast<unsigned>(v));
            b.WriteElement(name, "%u%s", static_cast<unsigned>(v), "");
            a.WriteElement(name, "%08X", static_cast<unsigned>(v));
            b.WriteElement(name, "%08X%s", static_cast<unsigned>(v), "");
        }
        // Covers empty text, markup characters, control characters and a byte that is not UTF-8.
        // For the last one the test fixes no particular output, just that both ways of writing
        // agree on it.
        for (const char* text : {"", "plain", "a<b>&'\"c\"", "tab\tcr\rlf\n\x01\x7f", "caf\xc3\xa9", "bad \xff utf-8"}) {
            a.WriteElement(name, "%s", text);
            b.WriteElement(name, "%s%s", text, "");
            a.WriteElementAttributes(name, attributes, "%s", text);
            b.WriteElementAttributes(name, attributes, "%s%s", text, "");
        }
        a.WriteEndElement(name);
        b.WriteEndElement(name);
    }
    ASSERT_EQ(a.CloseFile(), 0);
    ASSERT_EQ(b.CloseFile(), 0);
    // Line breaks inside a value are written as references, so an element stays on one line and a
    // difference is reported at the element that caused it.
    const QList<QByteArray> fastLines = SaxReadAll(fast).split('\n'), slowLines = SaxReadAll(slow).split('\n');
    // Must stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(fastLines.size(), slowLines.size());
    // Guards against two equally empty files passing. A name yields 33 lines from the doubles, 20
    // from the integers, 12 from the texts and 2 for its own tags, so the two names give 134
    // lines.
    ASSERT_GT(fastLines.size(), 100);
    for (qsizetype i = 0; i < fastLines.size(); ++i)
        EXPECT_EQ(fastLines[i], slowLines[i]) << "line " << i;
}

// A value that starts with a byte order mark keeps it (as a reference, like any character
// outside ASCII); the conversion of formatted text from UTF-8 would drop it.
TEST(FileSaxWriter, LeadingByteOrderMarkOfAValueIsKept)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/bom.xml");
    CFileSax w;
    ASSERT_EQ(w.OpenFile(path), 0);
    w.WriteStartElement(QStringLiteral("root"));
    // The three elements separate the cases: the mark followed by more text, the mark as the whole
    // value, and the mark after a literal x in the format, where it no longer leads. The bytes EF
    // BB BF are U+FEFF, hence &#xFEFF; in the file.
    w.WriteElement(QStringLiteral("a"), "%s", "\xEF\xBB\xBF\t");
    w.WriteElement(QStringLiteral("b"), "%s", "\xEF\xBB\xBF");
    w.WriteElement(QStringLiteral("c"), "x%s", "\xEF\xBB\xBF");
    w.WriteEndElement(QStringLiteral("root"));
    ASSERT_EQ(w.CloseFile(), 0);
    EXPECT_EQ(SaxReadAll(path), QByteArray("<root>\n <a>&#xFEFF;&#x9;</a>\n <b>&#xFEFF;</b>\n <c>x&#xFEFF;</c>\n</root>\n"));
}

TEST(FileSaxWriter, DeclarationForms)
{
    // An encoding name of 257 characters is left out just as an empty one is; the declaration
    // itself is still written.
    const struct {
        QString encoding;
        QByteArray line;
    } cases[] = {
        {QStringLiteral("UTF-8"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"},
        {QString(), "<?xml version=\"1.0\" ?>\n"},
        {QString(257, QLatin1Char('e')), "<?xml version=\"1.0\" ?>\n"},
    };
    const QString folder = bvtest::NewTempFolder();
    for (const auto& c : cases) {
        // The same path is used for the three cases, so OpenFile has to discard old content. The
        // second line is shorter than the first, and a leftover tail would show in the comparison.
        const QString path = folder + QStringLiteral("/decl.xml");
        CFileSax w;
        ASSERT_EQ(w.OpenFile(path), 0);
        w.WriteDeclaration(c.encoding);
        w.CloseFile();
        // The label is the length of the encoding name, since the name itself may be empty or 257
        // characters long.
        EXPECT_EQ(SaxReadAll(path), c.line) << c.encoding.size();
    }
}

TEST(FileSaxWriter, NumbersUseAPointUnderADecimalCommaLocale)
{
    // The application object switches the C library to the user's locale; files must not follow it.
    bvtest::CDecimalCommaLocale german;
    BV_REQUIRE_DECIMAL_COMMA(german);
    char probe[16];
    // Formatted while the comma locale is in force but checked after Restore(). Without this probe
    // the test would also pass where the switch of locale had no effect.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);

    const QString path = bvtest::NewTempFolder() + QStringLiteral("/numbers.xml");
    CFileSax w;
    // The result is stored instead of asserted here, so that no assertion can leave the test while
    // the locale is still switched.
    const int opened = w.OpenFile(path);
    w.WriteElement(QStringLiteral("depth"), "%.3lf", -12.5);
    w.WriteElementAttributes(QStringLiteral("draft"), {{QStringLiteral("unit"), QStringLiteral("m")}}, "%.2f", 1.25);
    w.CloseFile();
    german.Restore();

    EXPECT_STREQ(probe, "1,5");   // the locale really was in force
    ASSERT_EQ(opened, 0);
    // The file holds two elements at the top level, so it is no well-formed document and xmllint
    // is not asked about it.
    EXPECT_EQ(SaxReadAll(path), QByteArray("<depth>-12.500</depth>\n<draft unit=\"m\" >1.25</draft>\n"));
}

TEST(FileSaxWriter, EscapeTextPerCodePoint)
{
    // The cases mark the borders: 0x7F passes unchanged while 0x80 is already a reference. D83D
    // DE00 combine to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. With a letter between the halves
    // neither has a partner, and both become &#xFFFD;.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain text 0-9 ~\x7f"), QStringLiteral("plain text 0-9 ~\x7f")},
        {QStringLiteral("\"&'<>"), QStringLiteral("&quot;&amp;&apos;&lt;&gt;")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a&#x9;b&#xA;c&#xD;d")},
        {QString::fromUtf8("\xc2\x80\xc3\xa9\xe2\x82\xac"), QStringLiteral("&#x80;&#xE9;&#x20AC;")},
        // outside the basic plane: one reference, not one per UTF-16 unit
        {QString::fromUtf8("x\xf0\x9f\x98\x80y\xf4\x8f\xbf\xbf"), QStringLiteral("x&#x1F600;y&#x10FFFF;")},
        // code points XML cannot carry become the replacement character
        {QString(QChar(0x1)) + QChar(0x1f) + QChar(0xfffe), QStringLiteral("&#xFFFD;&#xFFFD;&#xFFFD;")},
        {QString(QChar(0xd83d)) + QLatin1Char('a') + QChar(0xde00), QStringLiteral("&#xFFFD;a&#xFFFD;")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileSax::EscapeText(c.in), c.out) << qPrintable(c.out);
}

TEST(FileSaxWriter, NothingHappensWithoutAnOpenFileAndWriteFailuresAreReported)
{
    // Calls on a writer without an open file must return quietly and leave the depth at 0; closing
    // it reports -1.
    CFileSax idle;
    idle.WriteStartElement(QStringLiteral("a"));
    idle.WriteElement(QStringLiteral("b"), "%d", 1);
    EXPECT_EQ(idle.Depth(), 0);
    EXPECT_EQ(idle.CloseFile(), -1);
    EXPECT_EQ(idle.OpenFile(QString()), -1);
    // OpenFile does not create missing folders; it fails with -1.
    EXPECT_EQ(idle.OpenFile(bvtest::NewTempFolder() + QStringLiteral("/missing/dir/x.xml")), -1);

    // A too-long name leaves the depth alone.
    CFileSax w;
    ASSERT_EQ(w.OpenFile(bvtest::NewTempFolder() + QStringLiteral("/d.xml")), 0);
    // 255 characters is the longest element name accepted. If a refused start tag raised the
    // depth, the lines after it would be indented for an element that is not in the file.
    w.WriteStartElement(QString(256, QLatin1Char('a')));
    EXPECT_EQ(w.Depth(), 0);
    w.WriteStartElement(QString(255, QLatin1Char('a')));
    EXPECT_EQ(w.Depth(), 1);
    // The element is still open at this point. CloseFile reports write errors, not unbalanced
    // tags, so it returns 0.
    EXPECT_EQ(w.CloseFile(), 0);

    // This Linux device opens normally and fails writes with "no space left". The write calls give
    // the caller no sign of it here, so the failure must come out of CloseFile.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        CFileSax full;
        ASSERT_EQ(full.OpenFile(QStringLiteral("/dev/full")), 0);
        full.WriteDeclaration(QStringLiteral("UTF-8"));
        // The text is far larger than usual file buffers, so data is likely to reach the device
        // before the close as well. The temporary byte array lives until the end of this
        // statement, which keeps the pointer valid during the call.
        full.WriteElement(QStringLiteral("a"), "%s", QByteArray(100000, 'x').constData());
        EXPECT_EQ(full.CloseFile(), -1);
    }
}

TEST(FileSaxRoundTrip, ValuesSurviveWriteAndParse)
{
    // The keys serve as element names and must be valid XML names. The carriage return in
    // "multiline" is the delicate one: an XML parser turns a literal CR LF into LF, so it survives
    // just because the writer puts it out as &#xD;.
    const QMap<QString, QString> values = {
        {QStringLiteral("markup"), QStringLiteral("<a href=\"x\">it's & done</a>")},
        {QStringLiteral("multiline"), QStringLiteral("\nfirst line\r\nsecond line\n")},
        {QStringLiteral("tab"), QStringLiteral("\t")},
        {QStringLiteral("accents"), QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac 5")},
        {QStringLiteral("astral"), QString::fromUtf8("wave \xf0\x9f\x8c\x8a and \xf0\x9d\x84\x9e")},
        {QStringLiteral("spaces"), QStringLiteral("  padded  ")},
    };
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/round.xml");
    {
        // The inner scope ends the writer before the file is read back.
        CFileSax w;
        w.ResetIndent();
        ASSERT_EQ(w.OpenFile(path), 0);
        w.WriteDeclaration(QStringLiteral("UTF-8"));
        w.WriteStartElement(QStringLiteral("root"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            w.WriteElement(it.key(), "%s", qUtf8Printable(it.value()));
        // The same escaping has to hold in attribute values: once with characters outside the
        // basic plane, and below with markup and quotes.
        w.WriteStartElementAttributes(QStringLiteral("group"),
                                      {{QStringLiteral("label"), values.value(QStringLiteral("astral"))}});
        w.WriteElementAttributes(QStringLiteral("leaf"), {{QStringLiteral("v"), QStringLiteral("a<\"b\">")}}, "%s", "");
        w.WriteEndElement(QStringLiteral("group"));
        w.WriteEndElement(QStringLiteral("root"));
        ASSERT_EQ(w.CloseFile(), 0);
    }
    // The file is plain ASCII.
    for (char c : SaxReadAll(path))
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80);

    CValueSax r;
    ASSERT_EQ(r.Parse(path), 0);
    // A missing element would read as an empty string. None of the expected values is empty, so a
    // lost element fails the comparison.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() == QLatin1String("spaces"))
            continue;
        EXPECT_EQ(r.values.value(it.key()), it.value()) << qPrintable(it.key());
    }
    EXPECT_EQ(r.values.value(QStringLiteral("spaces")), QStringLiteral("  padded  "));
    // The group element has a child, so CValueSax keeps no text for it; its attributes were stored
    // at the start tag.
    EXPECT_EQ(r.attributes.value(QStringLiteral("group")).value(QStringLiteral("label")), values.value(QStringLiteral("astral")));
    EXPECT_EQ(r.attributes.value(QStringLiteral("leaf")).value(QStringLiteral("v")), QStringLiteral("a<\"b\">"));
    EXPECT_XMLLINT_CLEAN(path);
}

TEST(FileSaxReader, EventStreamAndTextChunks)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/events.xml");
    // One element per rule: prefixed names, leading blanks, text of blanks alone, a lone tab, line
    // breaks, text interrupted by a comment and CDATA, a processing instruction, an empty element
    // and references.
    SaxWriteAll(path,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- a comment -->\n"
             "<p:root xmlns:p=\"urn:x\" p:kind=\"a\" b=\"2\">\n"
             "  <name>  Survey One</name>\n"
             "  <blank>   </blank>\n"
             "  <tabbed>\t</tabbed>\n"
             "  <note>\nline one\nline two\n</note>\n"
             "  <split>alpha<!-- c -->beta<![CDATA[<gamma>]]></split>\n"
             "  <?pi something?>\n"
             "  <empty/>\n"
             "  <utf>caf\xc3\xa9 &amp; &#x1F600;</utf>\n"
             "</p:root>\n");
    CRecordingSax r;
    ASSERT_EQ(r.Parse(path), 0);
    EXPECT_EQ(r.errors, 0);
    // Prefixes are removed and the xmlns declaration is not passed on as an attribute. The
    // indentation between elements and the text of three blanks give no event, while the lone tab
    // does. The text around the comment and the CDATA section arrives joined as
    // "alphabeta<gamma>".
    const QStringList expected = {
        QStringLiteral("start root b=[2] kind=[a]"),
        QStringLiteral("start name"),
        QStringLiteral("text [  Survey One]"),
        QStringLiteral("end name"),
        QStringLiteral("start blank"),
        QStringLiteral("end blank"),
        QStringLiteral("start tabbed"),
        QStringLiteral("text [\t]"),
        QStringLiteral("end tabbed"),
        QStringLiteral("start note"),
        QStringLiteral("text [\nline one\nline two\n]"),
        QStringLiteral("end note"),
        QStringLiteral("start split"),
        QStringLiteral("text [alphabeta<gamma>]"),
        QStringLiteral("end split"),
        QStringLiteral("start empty"),
        QStringLiteral("end empty"),
        QStringLiteral("start utf"),
        QString::fromUtf8("text [caf\xc3\xa9 & \xf0\x9f\x98\x80]"),
        QStringLiteral("end utf"),
        QStringLiteral("end root"),
    };
    EXPECT_EQ(r.events, expected);
}

TEST(FileSaxReader, ViewEventsAgreeWithTheStringEvents)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/views.xml");
    // p:x and q:x lie in different namespaces, so the document is valid XML, yet both have the
    // local name x. This is the one case where reading by local name has to choose.
    SaxWriteAll(path,
             "<root xmlns:p=\"urn:p\" xmlns:q=\"urn:q\">\n"
             " <v p:x=\"1\" q:x=\"2\" y=\"3\"/>\n"
             " <w x=\"caf\xc3\xa9\">a<!-- c -->b</w>\n"
             " <none/> \n"
             "</root>\n");
    CRecordingSax strings;
    CViewRecordingSax views;
    ASSERT_EQ(strings.Parse(path), 0);
    ASSERT_EQ(views.Parse(path), 0);
    EXPECT_EQ(views.events, strings.events);
    // Comparing the two recordings would not notice both being wrong in the same way, so the
    // expected winner, the later x=2, is stated here.
    EXPECT_TRUE(strings.events.contains(QStringLiteral("start v x=[2] y=[3]")));
    EXPECT_EQ(views.lookups, (QStringList{QStringLiteral("root x=[]"), QStringLiteral("v x=[2]"),
                                          QString::fromUtf8("w x=[caf\xc3\xa9]"), QStringLiteral("none x=[]")}));
}

TEST(FileSaxReader, LongTextArrivesInOnePiece)
{
    // Text far larger than the parser's read buffer still reaches the subclass as one chunk.
    QByteArray big;
    // The loop makes 428,890 bytes: 6 fixed ones per line and 188,890 digits in total.
    for (int i = 0; i < 40000; ++i)
        big += "line " + QByteArray::number(i) + "\n";
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/big.xml");
    SaxWriteAll(path, "<root>\n <data>x" + big + "</data>\n</root>\n");
    CRecordingSax r;
    ASSERT_EQ(r.Parse(path), 0);
    // The five are start root, start data, one text, end data and end root. Text split into chunks
    // would raise the number.
    ASSERT_EQ(r.events.size(), 5);
    EXPECT_EQ(r.events.at(2), QStringLiteral("text [x") + QString::fromLatin1(big) + QLatin1Char(']'));
}

TEST(FileSaxReader, ErrorsCarryLineAndColumn)
{
    const QString folder = bvtest::NewTempFolder();
    const struct {
        const char* name;
        QByteArray content;
        int line;
        int column;
    } cases[] = {
        {"mismatch.xml", "<root>\n <a>1</a>\n <b>2</c>\n</root>\n", 3, 9}, // at the '>' of </c>
        {"truncated.xml", "<root>\n <a>1</a>\n", 3, 1},
        {"badattr.xml", "<root>\n  <a x=1/>\n</root>\n", 2, 8}, // at the unquoted 1
        {"empty.xml", "", 1, 1},
        // Bytes that are not UTF-8: the reader decodes ahead and fails where its block begins; the
        // error is placed at the byte.
        {"latin1-byte.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n <a>1</a>\n <b>caf\xE9</b>\n</root>\n", 4, 8},
        {"after-wide.xml", "<root>\n <b>\xF0\x9F\x98\x80x\xFF</b>\n</root>\n", 2, 8}, // the emoji is two characters
        {"far.xml", "<root>\n" + QByteArray(" <a>1</a>\n").repeated(2000) + " <b>\xC0\xAF</b>\n</root>\n", 2002, 5}, // overlong
        // A fault of the markup before the byte is the error.
        {"mismatch-first.xml", "<root>\n <a>1</b>\n <c>\xFF</c>\n</root>\n", 2, 9},
    };
    for (const auto& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        SaxWriteAll(path, c.content);
        CRecordingSax r;
        // A fault gives both signals: the return value -1 and a single OnError call with text and
        // position.
        EXPECT_EQ(r.Parse(path), -1) << c.name;
        EXPECT_EQ(r.errors, 1) << c.name;
        EXPECT_FALSE(r.errorMessage.isEmpty()) << c.name;
        EXPECT_EQ(r.errorLine, c.line) << c.name << " " << qPrintable(r.errorMessage);
        EXPECT_EQ(r.errorColumn, c.column) << c.name << " " << qPrintable(r.errorMessage);
    }

    // A file that cannot be opened and an empty path also return -1 but do not call OnError. A
    // caller can tell an unreadable file from a malformed one by that.
    CRecordingSax missing;
    EXPECT_EQ(missing.Parse(folder + QStringLiteral("/does-not-exist.xml")), -1);
    EXPECT_EQ(missing.Parse(QString()), -1);
    EXPECT_EQ(missing.errors, 0);

    // xmllint rejects the same files and points at the same lines.
    BV_REQUIRE_PEER("xmllint");
    // Runs after the reader's own checks, because the macro above may end the test where xmllint
    // is missing.
    for (const auto& c : cases) {
        if (c.content.isEmpty())
            continue;
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        int rc = 0;
        const QByteArray report = bvtest::RunProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xmllint --noout \"$0\" 2>&1"), path}, {}, &rc);
        EXPECT_NE(rc, 0) << c.name;
        EXPECT_TRUE(report.contains(":" + QByteArray::number(c.line) + ":")) << c.name << " " << report.constData();
    }
}

TEST(FileSaxReader, AttributeNamesMustBeNames)
{
    BV_REQUIRE_PEER("xmllint");
    const QString folder = bvtest::NewTempFolder();
    // After a prefix the part must be a name too: a digit or "-" cannot start it, control
    // characters and NUL cannot be in it, and it cannot be empty.
    const QByteArray refused[] = {
        "xml:8=\"\"", "xml:-b=\"\"", "xmlns:p=\"u\" p:=\"\"", QByteArray("xml:a\x01" "b=\"\"", 11), QByteArray("xml:a\0b=\"\"", 11),
        "xml:a\x1f=\"\"",
    };
    int index = 0;
    for (const QByteArray& attribute : refused) {
        const QString path = folder + QStringLiteral("/refused%1.xml").arg(++index);
        // A valid attribute stands in front of the faulty one. The element must still be withheld
        // as a whole, so "start root" remains the sole event.
        SaxWriteAll(path, "<root>\n <a ok=\"1\" " + attribute + "/>\n</root>\n");
        CRecordingSax r;
        EXPECT_EQ(r.Parse(path), -1) << index;
        EXPECT_EQ(r.errors, 1) << index;
        EXPECT_EQ(r.errorLine, 2) << index;
        EXPECT_GT(r.errorColumn, 1) << index;
        EXPECT_EQ(r.events, QStringList{QStringLiteral("start root")}) << index << " the element is not passed on";
        // xmllint finds fault with the same line (some of these only as namespace errors).
        int rc = 0;
        const QByteArray report = bvtest::RunProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xmllint --noout \"$0\" 2>&1"), path}, {}, &rc);
        EXPECT_TRUE(report.contains(":2:")) << index << " " << report.constData();
    }

    // Prefixed names that are names are read, by their local part as before.
    const QString path = folder + QStringLiteral("/accepted.xml");
    // The prefix xml is bound by the XML standard and needs no declaration; p is declared on the
    // root. The local parts cover a dot, a hyphen, a digit inside, letters outside ASCII and a
    // leading underscore.
    SaxWriteAll(path, "<root xmlns:p=\"u\">\n <a xml:lang=\"en\" p:b.c-1=\"2\" xml:\xC3\xA9t\xC3\xA9=\"3\" _x=\"4\"/>\n</root>\n");
    EXPECT_XMLLINT_CLEAN(path);
    CRecordingSax r;
    ASSERT_EQ(r.Parse(path), 0) << qPrintable(r.errorMessage);
    ASSERT_EQ(r.events.size(), 4);
    // Sorted by local name in code unit order: "_" (0x5F), then b, then l, then the accented
    // letter, although the document has them in another order.
    EXPECT_EQ(r.events.at(1), QString::fromUtf8("start a _x=[4] b.c-1=[2] lang=[en] \xC3\xA9t\xC3\xA9=[3]"));
}

// A file in another declared encoding can decode into code points a document cannot hold (here
// UTF-7 giving a lone surrogate). They are refused as an error instead of being passed on, so
// nothing read can be written back differently; the same file with a real character reads.
TEST(FileSaxReader, CharactersADocumentCannotHoldAreRefused)
{
    const QString folder = bvtest::NewTempFolder();
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<root>\n";
    // UTF-7 writes UTF-16 units in base64 between "+" and "-". AOk is 00E9, an ordinary letter;
    // 3AA is DC00, a low surrogate alone; 2D0 is D83D, a high surrogate alone. The second and
    // third cases put the same unit into text and into an attribute value.
    const struct {
        const char* body;
        int result;
    } cases[] = {
        {" <a>x+AOk-y</a>\n</root>\n", 0},
        {" <a>x+3AA-y</a>\n</root>\n", -1},
        {" <a v=\"x+3AA-y\"/>\n</root>\n", -1},
        {" <a>x+2D0-y</a>\n</root>\n", -1},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString path = folder + QStringLiteral("/case%1.xml").arg(++index);
        SaxWriteAll(path, head + c.body);
        CRecordingSax r;
        EXPECT_EQ(r.Parse(path), c.result) << index << " " << qPrintable(r.errorMessage);
        if (c.result == 0) {
            EXPECT_EQ(r.events.at(1), QStringLiteral("start a"));
            EXPECT_EQ(r.events.at(2), QString::fromUtf8("text [x\xC3\xA9y]"));
        }
        else {
            EXPECT_EQ(r.errors, 1) << index;
            EXPECT_EQ(r.errorLine, 3) << index;
        }
    }
}

// A surrogate code unit without its partner is no character: whatever encoding brought it (UTF-7,
// UTF-16 code units, UTF-8 bytes of a surrogate), it is an encoding error placed where it stands,
// in a name, a value, text, CDATA, a comment or a processing instruction, and nothing after it
// is passed on. A reference to a surrogate is refused too. Pairs read as the characters they are.
TEST(FileSaxReader, LoneSurrogatesAreEncodingErrorsWhereTheyStand)
{
    // The ASCII text in UTF-16 with each "~" as the given code unit.
    auto utf16 = [](const QByteArray& ascii, char16_t unit, bool bigEndian, bool bom) {
        QString text = QString::fromLatin1(ascii);
        // Replaces each "~", so that in an element the start and the end tag get the same unit and
        // the surrogate is the only fault.
        text.replace(QLatin1Char('~'), QChar(unit));
        QByteArray bytes;
        // The mark is added as finished bytes in the chosen order. Without it, the parser has to
        // recognise UTF-16 from the pattern of the first characters.
        if (bom)
            bytes += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : std::as_const(text)) {
            const char high = static_cast<char>(c.unicode() >> 8);
            const char low = static_cast<char>(c.unicode() & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    // The ASCII text in UTF-32 with each "~" as the next of the given code units.
    auto utf32 = [](const QByteArray& ascii, std::vector<char32_t> units, bool bigEndian, bool bom) {
        QByteArray bytes;
        // Builds the four bytes with the most significant first; little endian output takes them
        // from the back.
        auto put = [&](char32_t c) {
            const char b[4] = {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                               static_cast<char>(c)};
            for (int k = 0; k < 4; ++k)
                bytes += bigEndian ? b[k] : b[3 - k];
        };
        if (bom)
            put(0xFEFF);
        std::size_t next = 0;
        // The units are used up in order, and a further "~" would stay as it is. This allows D800
        // and DC00 as two separate 32-bit values: a pair in UTF-16, but two invalid values in
        // UTF-32.
        for (char c : ascii)
            put(c == '~' && next < units.size() ? units[next++] : static_cast<char32_t>(static_cast<unsigned char>(c)));
        return bytes;
    };
    const QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n";
    const QByteArray utf16Declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
    // The messages are compared in full, so other wording from the parser fails the cases below
    // even if the position is right.
    const QString encoding = QStringLiteral("Encountered incorrectly encoded content.");
    const QString reference = QStringLiteral("Invalid character reference.");
    // Columns count decoded characters, not bytes of the file. In "<r><x+3AA-y>" the letter x is
    // the fifth character and the surrogate the sixth, whatever the length of its UTF-7 form. For
    // a reference the error stands at its ";": in " <a>x&#xD800;" that is column 13.
    const struct {
        const char* name;
        QByteArray content;
        int line;
        int column;
        QString message;
    } cases[] = {
        // Found by fuzzing: "+kutf9++y" decodes to U+FA4B U+AD7F and a lone U+DFBE in the name.
        {"fuzz-utf7-attribute-name",
         QByteArray::fromBase64("PD94bWwgdmVyc2lvbj0iMS4wIiBlbmNvZGluZz0iVVRGLTciID8+Cjxyb290PiMgPGEgeExMTExMTE5MTExMTExMTExMTExMT"
                                "ExMTUxMTExMTCsra3V0ZjkrK3k9IiZhbXA7JiN4OTsiPnRzaW9uPSIxcm9vdCsrACsrKytjY2NjY2NjY2NjY2NjY2NjY2"
                                "NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjbnZjY2NjY2NjY2xjY2NjY2NjY2Mr"
                                "Kysrl3JlPC9hPml4dWQ8Yy8+Cjwvcm9vdD4K"),
         2, 45, encoding},
        {"utf7-element-name", utf7 + "<r><x+3AA-y>t</x+3AA-y></r>\n", 2, 6, encoding},
        {"utf7-attribute-name", utf7 + "<r><a x+3AA-y=\"1\"/></r>\n", 2, 8, encoding},
        {"utf7-attribute-value", utf7 + "<r><a v=\"x+3AA-y\"/></r>\n", 2, 11, encoding},
        {"utf7-text", utf7 + "<r>\n <a>x+3AA-y</a>\n</r>\n", 3, 6, encoding},
        {"utf7-high-alone", utf7 + "<r>x+2D0-y</r>\n", 2, 5, encoding},
        {"utf7-cdata", utf7 + "<r><![CDATA[x+3AA-]]></r>\n", 2, 14, encoding},
        {"utf7-comment", utf7 + "<r><!-- x+3AA- --></r>\n", 2, 10, encoding},
        {"utf7-pi", utf7 + "<r><?pi x+3AA-?></r>\n", 2, 10, encoding},
        {"utf16le-element-name", utf16("<r><a~b>t</a~b></r>\n", 0xD800, false, true), 1, 6, encoding},
        {"utf16le-attribute-name", utf16("<r a~b=\"1\"/>\n", 0xDC00, false, true), 1, 5, encoding},
        {"utf16be-text", utf16(utf16Declared + "<r>\n t~</r>\n", 0xDC00, true, true), 3, 3, encoding},
        {"utf16le-no-mark-value", utf16(utf16Declared + "<r v=\"~\"/>\n", 0xD83D, false, false), 2, 7, encoding},
        {"utf16le-namespace-uri", utf16("<r xmlns:p=\"u~\"><p:a/></r>\n", 0xD800, false, true), 1, 14, encoding},
        {"utf16le-default-namespace", utf16("<r>\n <a xmlns=\"~\"/>\n</r>\n", 0xDC00, false, true), 2, 12, encoding},
        {"utf32le-units-of-a-pair-text", utf32("<r>\n <a>x~~</a>\n</r>\n", {0xD800, 0xDC00}, false, true), 2, 6, encoding},
        {"utf32be-units-of-a-pair-value",
         utf32("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\n<r v=\"~~\"/>\n", {0xDBFF, 0xDFFF}, true, true), 2, 7,
         encoding},
        {"utf32le-lone-unit-name", utf32("<r><a~/></r>\n", {0xDC00}, false, true), 1, 6, encoding},
        {"utf8-surrogate-text", "<r>\n <a>x\xED\xA0\x80</a>\n</r>\n", 2, 6, encoding},
        {"utf8-surrogate-name", "<r>\n <a\xED\xB0\x80/>\n</r>\n", 2, 4, encoding},
        {"utf8-surrogate-value", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"\xED\xBF\xBF\"/>\n", 2, 7, encoding},
        {"reference-text", "<r>\n <a>x&#xD800;</a>\n</r>\n", 2, 13, reference},
        {"reference-value", "<r>\n <a v=\"&#56320;\"/>\n</r>\n", 2, 15, reference},
    };
    const QString folder = bvtest::NewTempFolder();
    for (const auto& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".xml");
        SaxWriteAll(path, c.content);
        CRecordingSax r;
        EXPECT_EQ(r.Parse(path), -1) << c.name;
        EXPECT_EQ(r.errors, 1) << c.name;
        // Compared as std::string because gtest prints that as readable text when the messages
        // differ.
        EXPECT_EQ(r.errorMessage.toStdString(), c.message.toStdString()) << c.name;
        EXPECT_EQ(r.errorLine, c.line) << c.name;
        EXPECT_EQ(r.errorColumn, c.column) << c.name;
        // Nothing holding the surrogate was passed on.
        const QString events = r.events.join(QLatin1Char('|'));
        // isSurrogate() is true for either half, paired or not. So the two UTF-32 units would also
        // be caught if the reader had joined them into a pair.
        EXPECT_FALSE(std::any_of(events.cbegin(), events.cend(), [](QChar u) { return u.isSurrogate(); }))
            << c.name << " " << qPrintable(events);
    }

    // A pair in text and in a value, in UTF-8, UTF-16 and UTF-7 and as references.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The one event list that the four spellings of the document must give, whatever way the pair
    // was encoded.
    const QStringList expected = {QStringLiteral("start r"), QStringLiteral("start a v=[") + emoji + QLatin1Char(']'),
                                  QStringLiteral("text [x") + emoji + QLatin1Char(']'), QStringLiteral("end a"),
                                  QStringLiteral("end r")};
    QString pairs = QStringLiteral("<r>\n <a v=\"~\">x~</a>\n</r>\n");
    pairs.replace(QLatin1Char('~'), emoji);
    QByteArray pairs16;
    // Little endian: the low byte of each unit first, matching the FF FE mark put in front below.
    for (QChar c : std::as_const(pairs))
        pairs16 += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) + QByteArray(1, static_cast<char>(c.unicode() >> 8));
    // The UTF-7 form 2D3eAA holds both units, D83D and DE00, in one run. The references name the
    // whole character, 0x1F600 or 128512 in decimal, not its halves.
    const struct {
        const char* name;
        QByteArray content;
    } valid[] = {
        {"pair-utf8", pairs.toUtf8()},
        {"pair-utf16le", "\xFF\xFE" + pairs16},
        {"pair-utf7", utf7 + "<r>\n <a v=\"+2D3eAA-\">x+2D3eAA-</a>\n</r>\n"},
        {"pair-references", "<r>\n <a v=\"&#x1F600;\">x&#128512;</a>\n</r>\n"},
    };
    for (const auto& c : valid) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".xml");
        SaxWriteAll(path, c.content);
        CRecordingSax r;
        EXPECT_EQ(r.Parse(path), 0) << c.name << " " << qPrintable(r.errorMessage);
        EXPECT_EQ(r.events, expected) << c.name << " " << qPrintable(r.events.join(QLatin1Char('|')));
    }
}

TEST(FileSaxReader, ExternalEntitiesAreNotResolved)
{
    const QString folder = bvtest::NewTempFolder();
    // Lies beside the document, so the relative entity and the absolute file address both lead to
    // a file that exists. Otherwise the test would pass simply because nothing could be read.
    SaxWriteAll(folder + QStringLiteral("/secret.txt"), "TOPSECRET");
    const QString path = folder + QStringLiteral("/xxe.xml");
    SaxWriteAll(path,
             "<?xml version=\"1.0\"?>\n"
             "<!DOCTYPE root [\n"
             "  <!ENTITY ext SYSTEM \"file://" + QFile::encodeName(folder) + "/secret.txt\">\n"
             "  <!ENTITY rel SYSTEM \"secret.txt\">\n"
             "]>\n"
             "<root><a>&ext;</a><b>&rel;</b><c>kept</c></root>\n");
    CRecordingSax r;
    // The result is left open: refusing the document and skipping the entities are both
    // acceptable, as long as the file's text does not appear in an event.
    r.Parse(path);
    EXPECT_FALSE(r.events.join(QLatin1Char('|')).contains(QStringLiteral("TOPSECRET"))) << qPrintable(r.events.join(QLatin1Char('|')));
}

TEST(FileSaxReader, NestedEntityExpansionIsRefused)
{
    // Ten levels of ten references each would expand to 10^10 characters.
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n <!ENTITY e0 \"laugh\">\n";
    // Level i holds ten references to level i-1, so e1 stands for 10 copies of e0, e2 for 100 and
    // e10 for 10^10.
    for (int i = 1; i <= 10; ++i) {
        doc += " <!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&e" + QByteArray::number(i - 1) + ";";
        doc += "\">\n";
    }
    doc += "]>\n<root>&e10;</root>\n";
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/laughs.xml");
    SaxWriteAll(path, doc);
    CRecordingSax r;
    EXPECT_EQ(r.Parse(path), -1);
    EXPECT_EQ(r.errors, 1);
    // Adds up the size of the recorded events, so a reader that reports an error but has passed on
    // a large part of the expansion before still fails.
    qsizetype delivered = 0;
    for (const QString& e : r.events)
        delivered += e.size();
    EXPECT_LT(delivered, 100000);
}

// A large file is read in parts on several threads. Whatever the file, the subclass sees what a
// reading in one piece gives: the same events, the same result and the same error at the same
// place; files that cannot be cut (namespaces, a document type, another encoding) and files with
// an error anywhere are read in one piece.
TEST(FileSaxReader, ReadingInPartsGivesWhatOnePieceGives)
{
    // The settings are static and shared by all readers in the process. The destructor puts them
    // back even when an assertion leaves the test early, so later tests do not run with a
    // threshold of one byte.
    struct SRestore {
        ~SRestore() { CFileSax::SetParallelParsing(qint64(1) << 20, 0); }
    } restore;

    QByteArray body;
    // The groups are full of places that look like tag borders but are not: ">" and "/>" inside
    // attribute values, tags inside a comment, "]] >" inside CDATA and ">" in a processing
    // instruction. A cut made at one of them would change the events.
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += " <group id=\"" + n + "\" note='a > b \"quoted\"' empty=\"\">\n"
                "  <!-- a comment with <tags> and > -->\n"
                "  <value>" + n + ".25</value>\n"
                "  <text>caf\xc3\xa9 &amp; &lt;tag&gt; &#x1F600; \xf0\x9f\x98\x80</text>\n"
                "  <mixed>alpha<!-- c -->beta<![CDATA[<gamma> ]] > ]]>delta<?pi x > y?></mixed>\n"
                "  <blank>   </blank><tab>\t</tab>\n"
                "  <leaf a=\"1/>\" b='2'/>\n"
                "  <deep><deeper><deepest>" + n + "</deepest></deeper></deep>\n"
                " </group>\n";
    }
    const QByteArray good = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- before -->\n<root kind=\"a\">\n" + body
        + "</root>\n<!-- after -->\n";
    // The same body with a byte order mark, no declaration and no line break after the root tag.
    const QByteArray plain = "\xEF\xBB\xBF<root>" + body + "</root>";
    auto late = [&](const QByteArray& fault) {
        QByteArray doc = good;
        // Inserts the fault into the last group, close to the end, so the parts before it are
        // sound and the error must still come out with its line in the whole file. It works on a
        // copy; the good document stays unchanged.
        doc.insert(doc.lastIndexOf(" </group>"), fault);
        return doc;
    };
    // "reads" says whether Parse succeeds and "inParts" whether the cut reading is kept. The
    // truncated case loses 40 bytes, which take away the ends of the root and the last group and
    // leave the file ending in the "<" of the last </deep>.
    const struct {
        const char* name;
        QByteArray content;
        bool reads;
        bool inParts;
    } cases[] = {
        {"good", good, true, true},
        {"plain", plain, true, true},
        {"end tag with space", late("<a>1</a >"), true, true},
        {"namespaces", "<root xmlns:p=\"urn:p\">" + body + "<p:x p:a=\"1\"/></root>", true, false},
        {"doctype", "<!DOCTYPE root [<!ENTITY e \"expanded\">]>\n<root>" + body + "<e>&e;</e></root>", true, false},
        {"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root><a>caf\xe9</a>" + body + "</root>", true, false},
        {"mismatch", late("<a><b></a></b>"), false, false},
        {"bad character", late("<a>&#x1;</a>"), false, false},
        {"not UTF-8", late("<a>caf\xe9</a>"), false, false},
        {"bad attribute", late("<a x=1/>"), false, false},
        {"bad attribute name", late("<a xml:8=\"1\"/>"), false, false},
        {"undeclared entity", late("<a>&nothing;</a>"), false, false},
        {"lt in attribute", late("<a x=\"<\"/>"), false, false},
        {"open comment", late("<!-- never closed"), false, false},
        {"truncated", good.left(good.size() - 40), false, false},
        {"second root", good + "<again/>\n", false, false},
        {"text after root", good + "tail\n", false, false},
    };
    const QString folder = bvtest::NewTempFolder();
    int index = 0;
    for (const auto& c : cases) {
        const QString path = folder + QStringLiteral("/case%1.xml").arg(++index);
        SaxWriteAll(path, c.content);
        // The threshold of 1 GiB is far above the size of these files, so this reading is in one
        // piece and serves as the reference.
        CFileSax::SetParallelParsing(qint64(1) << 30, 0);
        CRecordingSax whole;
        const int wholeResult = whole.Parse(path);
        EXPECT_EQ(whole.PartsOfLastParse(), 1);
        EXPECT_EQ(wholeResult == 0, c.reads) << c.name << " " << qPrintable(whole.errorMessage);
        // 64 parts are more than the 40 groups, so some cuts have to fall inside a group, at
        // deeper levels of nesting.
        for (const int parts : {2, 3, 7, 64}) {
            // With a threshold of one byte the size no longer prevents cutting, and the number of
            // parts is set by the test.
            CFileSax::SetParallelParsing(1, parts);
            CRecordingSax cut;
            EXPECT_EQ(cut.Parse(path), wholeResult) << c.name << " " << parts;
            EXPECT_EQ(cut.events, whole.events) << c.name << " " << parts;
            EXPECT_EQ(cut.errors, whole.errors) << c.name << " " << parts;
            EXPECT_EQ(cut.errorMessage, whole.errorMessage) << c.name << " " << parts;
            EXPECT_EQ(cut.errorLine, whole.errorLine) << c.name << " " << parts;
            EXPECT_EQ(cut.errorColumn, whole.errorColumn) << c.name << " " << parts;
            // Comparing events alone would pass if the reader quietly stopped cutting, so the
            // number of parts is checked too. For a faulty file it must be 1, because the reading
            // that counts is the one in a single piece.
            if (c.inParts)
                EXPECT_EQ(cut.PartsOfLastParse(), parts) << c.name;
            else
                EXPECT_EQ(cut.PartsOfLastParse(), 1) << c.name;
        }
    }
}

// A real presentation-library file of 2.2 MB (no namespaces) reads in parts to the events it
// gives in one piece.
TEST(FileSaxReader, AChartSymbolsFileReadsInPartsAsInOnePiece)
{
    // Resets the shared settings on leaving the test, also when the ASSERT on the first reading
    // fails.
    struct SRestore {
        ~SRestore() { CFileSax::SetParallelParsing(qint64(1) << 20, 0); }
    } restore;
    const QString folder = bvtest::SharedTestData(QStringLiteral("s52"));
    BV_REQUIRE_SHARED_DATA(folder);
    const QString path = folder + QStringLiteral("/chartsymbols.xml");
    CFileSax::SetParallelParsing(qint64(1) << 30, 0);
    CRecordingSax whole;
    ASSERT_EQ(whole.Parse(path), 0) << qPrintable(whole.errorMessage);
    // Makes sure that the comparison below rests on a substantial file and not on two nearly empty
    // lists.
    ASSERT_GT(whole.events.size(), 10000);
    // A part count of 0 leaves the number to the reader, so the check below asks for more than one
    // part and not for a fixed number.
    CFileSax::SetParallelParsing(1, 0);
    CRecordingSax cut;
    ASSERT_EQ(cut.Parse(path), 0);
    EXPECT_GT(cut.PartsOfLastParse(), 1);
    EXPECT_EQ(cut.events, whole.events);
}
