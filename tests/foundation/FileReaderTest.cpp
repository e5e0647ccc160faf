// File reading base and text files: line splitting, value readers, seeking, byte-order marks
// (files made by iconv) and progress reports.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <utility>
#include <vector>

#include "foundation/FileAscii.h"
#include "foundation/FileBase.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Every call shares one folder, and a name used again overwrites the earlier content, so a test
// reads its file before writing the next under that name. A failed write is only recorded, since a
// function returning a value cannot use ASSERT_*, and the path is returned regardless. The QFile
// closes on return, so the bytes are on disk before a reader opens the path.
QString WriteFile(const QString& name, const QByteArray& bytes)
{
    static const QString folder = bvtest::NewTempFolder(QStringLiteral("readers"));
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << qPrintable(path);
    return path;
}

using Lines = std::vector<std::pair<bool, QByteArray>>;

// Reads until nothing is left; a guard byte after the capacity must never be touched.
Lines ReadAllLines(CFileBase& file, int capacity)
{
    // The flag is what ReadLine returned: true for a completed line, false for a piece of one too
    // long for the buffer. False therefore does not mean the end by itself; only false with an
    // unmoved cursor does.
    Lines lines;
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '#');
    // The bound of 100 reads keeps a reader that never reaches its end from hanging the test; the
    // contents used here need far fewer.
    for (int guard = 0; guard < 100; ++guard) {
        const uint32_t before = file.GetPosition();
        const bool whole = file.ReadLine(buffer.data(), capacity);
        EXPECT_EQ(buffer[static_cast<size_t>(capacity)], '#') << "wrote past the capacity";
        if (!whole && file.GetPosition() == before)
            break;
        // The conversion stops at the first zero byte, so it relies on ReadLine terminating the
        // buffer, and contents with embedded zeros would be cut short.
        lines.emplace_back(whole, QByteArray(buffer.data()));
    }
    return lines;
}

} // namespace

TEST(FileBase, ReadLineCases)
{
    const struct {
        const char* name;
        QByteArray content;
        bool binary;
        int capacity;
        // With capacity 4, three characters fit beside the terminator: "abcdefgh\n" comes out as
        // "abc" and "def", both false, then "gh", true. "abc\n" is true at once, as its line feed
        // is consumed without needing room in the buffer.
        Lines expected;
    } cases[] = {
        {"plain", "one\ntwo\n", true, 64, {{true, "one"}, {true, "two"}}},
        {"last line without line feed", "one\nlast", true, 64, {{true, "one"}, {true, "last"}}},
        {"empty lines", "\n\nx\n", true, 64, {{true, ""}, {true, ""}, {true, "x"}}},
        {"longer than the buffer", "abcdefgh\nij\n", true, 4, {{false, "abc"}, {false, "def"}, {true, "gh"}, {true, "ij"}}},
        {"fills the buffer exactly", "abc\nde", true, 4, {{true, "abc"}, {true, "de"}}},
        // A buffer that holds only the terminator passes over every line that is not empty.
        {"buffer of one byte", "ab\n\ncd", true, 1, {{false, ""}, {true, ""}, {false, ""}}},
        {"binary keeps carriage returns", "a\r\nb\r\n", true, 64, {{true, "a\r"}, {true, "b\r"}}},
        {"text mode drops CR before LF", "a\r\nb\rc\r\n", false, 64, {{true, "a"}, {true, "b\rc"}}},
    };
    for (const auto& c : cases) {
        CFileBase file;
        ASSERT_EQ(file.Open(WriteFile(QStringLiteral("lines.txt"), c.content), c.binary), 0) << c.name;
        EXPECT_EQ(ReadAllLines(file, c.capacity), c.expected) << c.name;
        // The buffer starts full of x so that the check of out[0] shows a terminator written even
        // when nothing is left to read. A caller may then use the buffer without looking at the
        // result.
        char out[8] = "xxxxxxx";
        EXPECT_FALSE(file.ReadLine(out, 8)) << c.name;
        EXPECT_EQ(out[0], 0) << c.name;
    }
}

TEST(FileBase, ValueReadersAndSeek)
{
    // The length 23 is passed explicitly because the data begins with a zero byte, at which a
    // plain literal would end. The offsets add up as 4 + 2 + 8 + 8 + 1.
    const QByteArray bytes("\x00\x00\x01\x02"            // 0: long
                           "\xFF\xFE"                    // 4: short
                           "\x3F\xF8\x00\x00\x00\x00\x00\x00" // 6: 1.5 big-endian
                           "\x00\x00\x00\x00\x00\x00\xF8\x3F" // 14: 1.5 little-endian
                           "\x7F",                       // 22: byte
                           23);
    CFileBase file;
    ASSERT_EQ(file.Open(WriteFile(QStringLiteral("values.bin"), bytes), true), 0);
    ASSERT_EQ(file.GetSize(), 23u);

    // The argument true means big-endian: 00 00 01 02 gives 0x102, and the same bytes read with
    // false give 0x02010000. Each read moves the cursor by its own width, so the short after the
    // second long needs no Seek to offset 4.
    EXPECT_EQ(file.ReadLong(true), 0x00000102);
    file.Seek(0);
    EXPECT_EQ(file.ReadLong(false), 0x02010000);
    EXPECT_EQ(file.ReadShort(false), static_cast<int16_t>(0xFEFF));
    file.Seek(4);
    EXPECT_EQ(file.ReadShort(true), static_cast<int16_t>(0xFFFE));
    EXPECT_EQ(file.ReadDouble(true), 1.5);
    EXPECT_EQ(file.ReadDouble(false), 1.5);
    EXPECT_EQ(file.ReadByte(), 0x7F);
    EXPECT_EQ(file.GetPosition(), 23u);
    // Reading at the end gives 0, the same value a stored zero byte would give; only the cursor,
    // which does not move, tells them apart.
    EXPECT_EQ(file.ReadByte(), 0);

    // Too few bytes left: 0 and the cursor stays.
    EXPECT_EQ(file.Seek(21), 23u);
    // Two bytes remain at offset 21, too few for a long or a double but enough for the short
    // below, which takes 3F 7F as 0x7F3F.
    EXPECT_EQ(file.ReadLong(false), 0);
    EXPECT_EQ(file.ReadDouble(false), 0.0);
    EXPECT_EQ(file.GetPosition(), 21u);
    EXPECT_EQ(file.ReadShort(false), static_cast<int16_t>(0x7F3F));

    // The end itself is a valid position, one past it is refused.
    EXPECT_EQ(file.Seek(23), 23u);
    // Seek returns the file size when it accepts a position, not the position itself, and 0 when
    // it refuses. The move to 5 gives the refused 24 a known cursor to leave in place.
    EXPECT_EQ(file.Seek(5), 23u);
    EXPECT_EQ(file.Seek(24), 0u);
    EXPECT_EQ(file.GetPosition(), 5u);

    file.Close();
    EXPECT_EQ(file.GetBuffer(), nullptr);
    EXPECT_EQ(file.ReadLong(false), 0);
}

TEST(FileBase, OpenFailures)
{
    CFileBase file;
    // A successful open comes first so that the next, failing one has data to drop: size and
    // buffer must not keep the "abc" of the earlier file. An empty file counts as a failure here.
    ASSERT_EQ(file.Open(WriteFile(QStringLiteral("some.bin"), "abc"), true), 0);
    EXPECT_EQ(file.Open(WriteFile(QStringLiteral("empty.bin"), QByteArray()), true), -1);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetBuffer(), nullptr);
    EXPECT_EQ(file.Open(bvtest::TempRoot() + QStringLiteral("/no-such-file"), false), -1);
    EXPECT_EQ(file.Open(QString(), true), -1);
}

TEST(FileBase, ProgressIsPostedOncePerPercent)
{
    QByteArray content;
    for (int i = 0; i < 1000; ++i)
        content += "line " + QByteArray::number(i) + "\n";
    bvtest::CLogCapture capture;
    CFileBase file;
    ASSERT_EQ(file.Open(WriteFile(QStringLiteral("progress.txt"), content), false), 0);
    char line[32];
    file.ReportProgress();
    while (file.ReadLine(line, sizeof line))
        file.ReportProgress();
    const std::vector<int> p = capture.ProgressPercents();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(p.back(), 100);
    // The file holds 8890 bytes, so about ten lines pass per percent. Strictly rising values show
    // that the calls in between post nothing.
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_GT(p[i], p[i - 1]);
}

TEST(FileAscii, ByteOrderMarksAndEncodingsAgainstIconv)
{
    BV_REQUIRE_PEER("iconv");
    // Accented Latin letters, the euro sign (0x80 in Windows-1252), CR LF and a final line
    // without a line feed.
    const QByteArray utf8 = "Stra\xc3\x9f" "e caf\xc3\xa9 \xe2\x82\xac 12,5\r\nzweite Zeile";
    // All five encodings must yield these 32 UTF-16 units, though the UTF-8 form takes 36 bytes.
    // GetLength is compared with this count, so it must leave out the mark and count characters,
    // not bytes.
    const QString expected = QString::fromUtf8(utf8);

    auto convert = [&](const char* to) { return bvtest::Iconv(utf8, to); };
    const struct {
        const char* name;
        QByteArray bytes;
        uint8_t encoding;
    } cases[] = {
        {"utf16le", QByteArray("\xFF\xFE") + convert("UTF-16LE"), CFileAscii::ENCODING_UTF16LE},
        {"utf16be", QByteArray("\xFE\xFF") + convert("UTF-16BE"), CFileAscii::ENCODING_UTF16BE},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + utf8, CFileAscii::ENCODING_UTF8},
        {"utf8", utf8, CFileAscii::ENCODING_SINGLE_BYTE},
        {"cp1252", convert("WINDOWS-1252"), CFileAscii::ENCODING_SINGLE_BYTE},
    };
    for (const auto& c : cases) {
        CFileAscii file;
        ASSERT_TRUE(file.Open(WriteFile(QString::fromLatin1(c.name), c.bytes))) << c.name;
        EXPECT_EQ(file.GetEncoding(), c.encoding) << c.name;
        EXPECT_EQ(file.GetText(), expected) << c.name;
        EXPECT_EQ(file.GetLength(), expected.size()) << c.name;
        EXPECT_TRUE(file.IsText()) << c.name;

        char16_t line[64];
        ASSERT_TRUE(file.ReadLine(line, 64)) << c.name;
        // Cutting at the line feed leaves the carriage return in the expected text: this ReadLine
        // keeps it, unlike CFileBase opened in text mode.
        EXPECT_EQ(QString::fromUtf16(line), expected.section(QLatin1Char('\n'), 0, 0)) << c.name;
        ASSERT_TRUE(file.ReadLine(line, 64)) << c.name; // the last line has no line feed
        EXPECT_EQ(QString::fromUtf16(line), QStringLiteral("zweite Zeile")) << c.name;
        EXPECT_FALSE(file.ReadLine(line, 64)) << c.name;

        // The same text for readers that work on bytes, as UTF-8; and back in the file's own
        // encoding, mark first, byte for byte.
        CFileAscii::SUtf8Text text;
        ASSERT_TRUE(CFileAscii::ReadUtf8(WriteFile(QString::fromLatin1(c.name), c.bytes), text)) << c.name;
        EXPECT_EQ(text.text, utf8) << c.name;
        EXPECT_EQ(text.encoding, c.encoding) << c.name;
        // UTF-8 without a mark and Windows-1252 both report ENCODING_SINGLE_BYTE, so this flag is
        // what separates them, and writing text back needs it as well as the encoding.
        EXPECT_EQ(text.windows1252, QByteArray(c.name) == "cp1252") << c.name;
        EXPECT_EQ(CFileAscii::Mark(text.encoding) + CFileAscii::EncodeLike(text, utf8), c.bytes) << c.name;
    }
    CFileAscii::SUtf8Text text;
    QString why;
    // ReadUtf8 accepts an empty file, while Open of the same class refuses one.
    EXPECT_TRUE(CFileAscii::ReadUtf8(WriteFile(QStringLiteral("empty.txt"), QByteArray()), text, &why));
    EXPECT_TRUE(text.text.isEmpty());
    EXPECT_TRUE(CFileAscii::ReadUtf8(WriteFile(QStringLiteral("mark.txt"), "\xFE\xFF"), text, &why));
    EXPECT_TRUE(text.text.isEmpty());
    EXPECT_EQ(text.encoding, CFileAscii::ENCODING_UTF16BE);
    EXPECT_FALSE(CFileAscii::ReadUtf8(bvtest::TempRoot() + QStringLiteral("/no-such-file"), text, &why));
    EXPECT_EQ(why, QStringLiteral("it cannot be opened (No such file or directory)"));
}

TEST(FileAscii, LengthsLinesAndFailures)
{
    CFileAscii file;
    // A mark and ten bytes of UTF-16 are five characters, a pair of surrogates included.
    ASSERT_TRUE(file.Open(WriteFile(QStringLiteral("five.txt"), QByteArray("\xFF\xFE" "a\0b\0\x3D\xD8\x00\xDE\n\0", 12))));
    // The units are a, b, the pair D83D DE00 and the line feed, so a character outside the basic
    // plane counts as two.
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(file.GetText(), QString::fromUtf8("ab\xf0\x9f\x98\x80\n"));

    // A line longer than the buffer is handed out in terminated pieces.
    ASSERT_TRUE(file.Open(WriteFile(QStringLiteral("long.txt"), "abcdef\nghijk\nl")));
    // Five elements are allocated but ReadLine is told 4, which leaves the last '#' as the guard
    // checked after each piece.
    char16_t buffer[5] = {u'#', u'#', u'#', u'#', u'#'};
    const std::pair<bool, const char*> pieces[] = {
        {false, "abc"}, {true, "def"}, {false, "ghi"}, {true, "jk"}, {true, "l"}, {false, ""}};
    for (const auto& [whole, text] : pieces) {
        EXPECT_EQ(file.ReadLine(buffer, 4), whole) << text;
        EXPECT_EQ(QString::fromUtf16(buffer), QString::fromLatin1(text));
        EXPECT_EQ(buffer[4], u'#') << "wrote past the capacity";
    }

    // A buffer of one character holds no text: lines are passed over, and the reading ends.
    ASSERT_TRUE(file.Open(WriteFile(QStringLiteral("tiny.txt"), "ab\n\ncd")));
    // The positions follow the text: 3 is past "ab\n", 4 past the empty line, 6 past "cd". The
    // repeated 6 with false is the end. Only the empty line is true, as nothing of it was lost.
    const std::pair<bool, std::int64_t> steps[] = {{false, 3}, {true, 4}, {false, 6}, {false, 6}};
    for (const auto& [whole, position] : steps) {
        // Both elements are reset on each step, otherwise a terminator left by the step before
        // would satisfy the check.
        buffer[0] = u'#';
        buffer[1] = u'#';
        EXPECT_EQ(file.ReadLine(buffer, 1), whole) << position;
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], u'#') << "wrote past the capacity";
        EXPECT_EQ(file.GetPosition(), position);
    }

    EXPECT_FALSE(file.Open(QString()));
    EXPECT_FALSE(file.Open(bvtest::TempRoot() + QStringLiteral("/no-such-file")));
    EXPECT_FALSE(file.Open(WriteFile(QStringLiteral("empty.txt"), QByteArray())));
    // The refused opens must also leave nothing of tiny.txt behind.
    EXPECT_EQ(file.GetLength(), 0);
    // A file holding only a mark is read and is empty.
    EXPECT_TRUE(file.Open(WriteFile(QStringLiteral("mark.txt"), "\xEF\xBB\xBF")));
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_FALSE(file.ReadLine(buffer, 4));
}

TEST(FileAscii, IsText)
{
    // TABs weigh against text: two digits with eight TABs fail. A tie passes, as two letters
    // against a TAB and a control byte. The binary header's length of 12 takes in the literal's
    // own closing zero. In the last case 200 control bytes would outweigh the 64 letters if the
    // whole file were counted.
    const struct {
        const char* name;
        QByteArray content;
        bool text;
    } cases[] = {
        {"tab separated numbers", "12.5\t13.25\t-4.0\n12.6\t13.30\t-4.1\n", true},
        {"more tabs than digits", "1\t\t\t\t2\t\t\t\t", false},
        {"binary header", QByteArray("\x01\x02\x03\x04\x05\x00\x00\x10GRD", 12), false},
        {"equal counts", "ab\t\x01", true},
        {"beyond 64 characters only the start counts", QByteArray(64, 'x') + QByteArray(200, '\x01'), true},
    };
    for (const auto& c : cases) {
        CFileAscii file;
        ASSERT_TRUE(file.Open(WriteFile(QStringLiteral("istext.txt"), c.content))) << c.name;
        EXPECT_EQ(file.IsText(), c.text) << c.name;
    }
}

TEST(FileAscii, ProgressIsPostedPerPercent)
{
    QByteArray content;
    for (int i = 0; i < 500; ++i)
        content += "row " + QByteArray::number(i) + "\n";
    bvtest::CLogCapture capture;
    CFileAscii file;
    ASSERT_TRUE(file.Open(WriteFile(QStringLiteral("progress.txt"), content)));
    char16_t line[32];
    file.ReportProgress();
    while (file.ReadLine(line, 32))
        file.ReportProgress();
    const std::vector<int> p = capture.ProgressPercents();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 0);
    // A row is about 0.2 percent of the 3890 characters, so the last report can fall just short of
    // the end; CFileBase, by contrast, is expected to finish on exactly 100.
    EXPECT_GE(p.back(), 99); // a step smaller than 1 % before the end is not reported
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_GT(p[i], p[i - 1]);
}
