#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "canvas/ShapeVertex.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/TextFile.h"
#include "project/Tides.h"

namespace {
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QString Copy(const QString& fixture, const QString& folder, const QString& name)
{
    const QString target = folder + QLatin1Char('/') + name;
    QFile::copy(bvtest::FixturePath(QStringLiteral("project/") + fixture), target);
    return target;
}
} // namespace

TEST(SoundingFile, GoldenFileLoadsAndSavesUnchanged)
{
    const QString dir = bvtest::NewTempFolder();
    const QString path = Copy(QStringLiteral("SNDG00001"), dir, QStringLiteral("SNDG00001"));
    CSoundings list;
    ASSERT_EQ(list.LoadFolder(dir), 1);
    CSounding* s = list.GetAt(0);
    EXPECT_EQ(s->name, QStringLiteral("Line 7"));
    EXPECT_EQ(s->comment, QStringLiteral("Harbour entrance"));
    EXPECT_EQ(s->source, QStringLiteral("echosounder"));
    EXPECT_TRUE(s->active);
    EXPECT_FALSE(s->modified);
    ASSERT_EQ(s->GetRecordCount(), 2);
    const CSoundingRecord* r = s->GetRecord(0);
    EXPECT_EQ(r->easting, 431000.125);
    EXPECT_EQ(r->speed, 7.25);
    EXPECT_EQ(r->flags, 1u);
    EXPECT_NEAR(r->GetCorrectedDepthHi(), 12.6, 1e-12);
    EXPECT_NEAR(r->GetReducedDepthHi(0), -11.1, 1e-12);
    EXPECT_NEAR(r->GetReducedDepthHi(1), 11.1, 1e-12);
    const CSoundingRecord* b = s->GetRecord(1);
    EXPECT_EQ(b->flags, 0x1000u);
    EXPECT_EQ(b->bottomLossHi, 0.1);
    EXPECT_EQ(b->densityLo, 0.8);
    EXPECT_EQ(b->GetCorrectedDepthLo(), kNoData);

    const QString again = dir + QStringLiteral("/again");
    ASSERT_EQ(s->Save(again), 0);
    EXPECT_EQ(ReadAll(again), ReadAll(path));
    CSounding reread;
    ASSERT_TRUE(reread.Load(again));
    const QString third = dir + QStringLiteral("/third");
    reread.name = s->name;
    ASSERT_EQ(reread.Save(third), 0);
    EXPECT_EQ(ReadAll(third), ReadAll(again));
}

TEST(SoundingFile, LongLinesLineBreaksAndFailures)
{
    const QString dir = bvtest::NewTempFolder();
    CSounding s;
    s.path = dir + QStringLiteral("/SNDG00002");
    s.name = QStringLiteral("two\r\nlines");
    s.comment = QString(400, QLatin1Char('c'));
    auto* r = new CSoundingRecord;
    r->time = 1e300; // a sounding line far beyond 255 characters
    r->depthHi = 5;
    s.AddRecord(r);
    ASSERT_EQ(s.Save(), 0);
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.name, QStringLiteral("two  lines"));
    const QByteArray data = ReadAll(s.path);
    const QList<QByteArray> lines = data.split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_GT(lines[6].size(), 255);
    EXPECT_EQ(lines[1].size(), 4 + 400 + 1);
    CSounding back;
    ASSERT_TRUE(back.Load(s.path));
    EXPECT_EQ(back.comment, s.comment);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_EQ(back.GetRecord(0)->time, 1e300);
    EXPECT_EQ(back.GetRecord(0)->depthHi, 5.0);

    // A file that cannot be written reports failure and the set stays modified.
    s.SetModified(true);
    EXPECT_EQ(s.Save(dir + QStringLiteral("/missing/folder/SNDG")), -1);
    EXPECT_TRUE(s.modified);
}

// A large set is written in blocks; the file holds exactly the text of the set, whatever falls on
// a block's edge, replaces the file it is saved over only when complete, and reads back as it was.
TEST(SoundingFile, LargeSetIsWrittenInBlocksAsOneText)
{
    const QString dir = bvtest::NewTempFolder();
    CSounding s;
    s.name = QStringLiteral("Large");
    for (int i = 0; i < 12000; ++i) {
        auto* r = new CSoundingRecord;
        r->time = 1700000000.0 + i * 0.1;
        r->easting = 431000.0 + i * 0.013;
        r->northing = 5762000.0 - i * 0.007;
        r->depthHi = 10.0 + (i % 97) * 0.01;
        r->flags = (i % 7 == 0) ? CSoundingRecord::SubBottomMask : 0u;
        r->bottomLossHi = i * 0.001;
        s.AddRecord(r);
    }
    const QByteArray text = s.Serialize();
    ASSERT_GT(text.size(), 2 * CAtomicTextFile::kBlockBytes);
    const QString path = dir + QStringLiteral("/SNDG00003");
    ASSERT_EQ(s.Save(path), 0);
    EXPECT_EQ(ReadAll(path), text);
    // Read back through the line reader's buffer, many times its size: the same text again.
    ASSERT_GT(text.size(), 4 * static_cast<qsizetype>(CTextLineReader::kChunkBytes));
    CSounding back;
    ASSERT_TRUE(back.Load(path));
    ASSERT_EQ(back.GetRecordCount(), 12000);
    EXPECT_EQ(back.Serialize(), text);

    CSection profile;
    QByteArray expected(";DISTANCE\t\tDEPTH\r\n");
    for (int i = 0; i < 120000; ++i) {
        profile.AddProfilePoint(i * 0.25, -8.0 - (i % 13) * 0.5);
        expected += QByteArray::number(i * 0.25, 'f', 2) + "\t\t\t" + QByteArray::number(-8.0 - (i % 13) * 0.5, 'f', 2) + "\r\n";
    }
    ASSERT_GT(expected.size(), CAtomicTextFile::kBlockBytes);
    const QString tpl = dir + QStringLiteral("/long.tpl");
    ASSERT_EQ(profile.SaveProfile(tpl), 0);
    EXPECT_EQ(ReadAll(tpl), expected);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
}

TEST(SoundingFile, GarbageLinesLoadWhatIsReadable)
{
    const QString dir = bvtest::NewTempFolder();
    Copy(QStringLiteral("SNDG_bad"), dir, QStringLiteral("SNDG00009"));
    CSoundings list;
    ASSERT_EQ(list.LoadFolder(dir), 1);
    CSounding* s = list.GetAt(0);
    EXPECT_EQ(s->name, QStringLiteral("Bad"));
    ASSERT_EQ(s->GetRecordCount(), 1); // "SND 5 1 2 3"; the BTM-flagged last line lacks its BTM line
    EXPECT_EQ(s->GetRecord(0)->depthHi, 3.0);
    EXPECT_EQ(s->GetRecord(0)->depthLo, kNoData);
}

// Numbers too small for a double read as strtod reads them (zero or a denormal); a field too large
// for one, or "nan", "inf" or a number with text after it, is no number: its sounding is refused,
// told with its line, and every other sounding is read whole.
TEST(SoundingFile, FieldsThatAreNoFiniteNumberRefuseTheirSounding)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/SNDG00001");
    const QByteArray zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 00000000\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("NAM range\r\n"
                "SND 1e-400 -4e-320 +2.5e-310 1.5 2.5 3.5 4.5 5.5" + zeros +          // line 2: kept
                "SND 1e400 1 2 3 4 5 6 7" + zeros +                                    // 3: too large
                "SND 10 nan 2 3 4 5 6 7" + zeros +                                     // 4
                "SND 10 1 inf 3 4 5 6 7" + zeros +                                     // 5
                "SND 10 1 2 -infinity 4 5 6 7" + zeros +                               // 6
                "SND 10 1 2 -8.5abc 4 5 6 7" + zeros +                                 // 7
                "SND 10 1 2 12.5m\r\n"                                                 // 8
                "SND 20 600000.25 5800000.5 12.25\r\n"                                 // 9: short, kept
                "SND 30 1 2 3 4 5 6 7 0 0 0 0 0 0 0 0 0 0 0 0 0000F000\r\n"           // 10: kept
                "BTM 1 2 3 4 5 6 7 8\r\n"
                "SND 40 1 2 3 4 5 6 7 0 0 0 0 0 0 0 0 0 0 0 0 0000F000\r\n"           // 12
                "BTM 1 2 nan 4 5 6 7 8\r\n");                                          // 13: refused
    }
    bvtest::CLogCapture log;
    CSounding set;
    ASSERT_TRUE(set.Load(path));
    const QByteArray no = " -9999.000";
    const QByteArray rest12 = " 0.000 0.000 0.000 0.000 0.000 0.00 0.00 0.000 0.000 0.000 0.000 0.000";
    EXPECT_EQ(set.Serialize().toStdString(),
              (QByteArray("NAM range\r\nCMT \r\nSRC \r\nACT 0\r\nVIS 1\r\nNDT -9999.00\r\n") +
                  "SND 0.000 -0.000 0.000 1.500 2.500 3.50000000 4.50000000 5.50000000" + rest12 + " 00000000\r\n" +
                  "SND 20.000 600000.250 5800000.500 12.250" + no + " -9999.00000000 -9999.00000000 -9999.00000000" + no +
                  no + no + no + no + " -9999.00 -9999.00" + no + no + no + no + no + " 00000000\r\n" +
                  "SND 30.000 1.000 2.000 3.000 4.000 5.00000000 6.00000000 7.00000000" + rest12 + " 0000F000\r\n" +
                  "BTM 1.000 2.000 3.000 4.000 5.000 6.000 7.000 8.000\r\n")
                  .toStdString());
    for (int line : {3, 4, 5, 6, 7, 8})
        EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("line %1: unreadable sounding dropped").arg(line)), 1) << line;
    EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("line 13: unreadable sub-bottom values, sounding dropped")), 1);
    EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("dropped")), 7);
}

// Tide lines whose time or height is no finite number are skipped and told; the rest read whole.
TEST(TideFile, ValuesThatAreNoFiniteNumberSkipTheirLine)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/tides.tid");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" "0.000 -0.500m\r\n"   // 1, behind a byte-order mark
                "600.000 nanm\r\n"          // 2
                "nan 1.0m\r\n"              // 3
                "1200.000 inf\r\n"          // 4
                "1800.000 1e999m\r\n"       // 5
                "2400.000 1.5x\r\n"         // 6
                "3000.000 -infinity\r\n"    // 7
                "3600.000 1.250m\r\n");     // 8
    }
    bvtest::CLogCapture log;
    CTides tides;
    ASSERT_EQ(tides.LoadFile(path), 0);
    std::vector<std::pair<double, double>> read;
    for (CTide* t = tides.GetFirst(); t; t = tides.GetNext())
        read.emplace_back(t->time, t->height);
    EXPECT_EQ(read, (std::vector<std::pair<double, double>>{{0.0, -0.5}, {3600.0, 1.25}}));
    for (int line = 2; line <= 7; ++line)
        EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("line %1 skipped: not a time and a height").arg(line)), 1) << line;
    EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("skipped")), 6);
}

TEST(SoundingFile, NewNamesAndDuplicateNamesOnLoad)
{
    const QString dir = bvtest::NewTempFolder();
    Copy(QStringLiteral("SNDG00001"), dir, QStringLiteral("SNDG00001"));
    Copy(QStringLiteral("SNDG00001"), dir, QStringLiteral("SNDG00003")); // also named "Line 7"
    CSoundings list;
    ASSERT_EQ(list.LoadFolder(dir), 2);
    EXPECT_EQ(list.GetAt(0)->name, QStringLiteral("Line 7"));
    EXPECT_EQ(list.GetAt(1)->name, QStringLiteral("Line 7 - Copy (1)"));
    CSounding* fresh = list.AddNew(dir);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name, QStringLiteral("SNDG00002"));
    EXPECT_FALSE(fresh->modified);
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/SNDG00002")));
    EXPECT_EQ(list.GetPreviousOf(list.GetAt(0)), list.GetAt(0));
    EXPECT_EQ(list.GetNextOf(fresh), fresh);
    list.Delete(fresh);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/SNDG00002")));
}

// A set whose file cannot be deleted (here a folder stands where the file is expected) stays in
// the list as it was; the failure names the file and the reason, in the log and to the caller.
TEST(SoundingFile, DeletionThatFailsKeepsTheSet)
{
    const QString dir = bvtest::NewTempFolder();
    CSoundings list;
    CSounding* good = list.AddNew(dir);
    CSounding* stuck = list.AddNew(dir);
    ASSERT_TRUE(good && stuck);
    ASSERT_TRUE(QFile::remove(stuck->path));
    ASSERT_TRUE(QDir().mkpath(stuck->path + QStringLiteral("/inside")));
    stuck->modified = true;
    const QString why = QStringLiteral("The sounding file [%1] could not be deleted: Is a directory. The sounding "
                                       "\"SNDG00002\" stays in the project as it was.").arg(stuck->path);
    bvtest::CLogCapture log;
    QString told;
    EXPECT_FALSE(list.Delete(stuck, &told));
    EXPECT_EQ(told, why);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(stuck->modified) << "its changes are still to be saved";
    QStringList failures;
    list.RemoveAll(true, &failures);
    EXPECT_EQ(failures, QStringList{why});
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), stuck);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/SNDG00001")));
    EXPECT_TRUE(QFileInfo(stuck->path).isDir());
    EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")), QStringList({QStringLiteral("[Project] ") + why,
                                                                             QStringLiteral("[Project] ") + why}));
}

TEST(ChannelTemplate, GoldenFilesAndMissingFields)
{
    const QString dir = bvtest::NewTempFolder();
    CSection s(0, 0, 0, 40);
    s.AddProfilePoint(99, 99);
    ASSERT_EQ(s.LoadProfile(bvtest::FixturePath(QStringLiteral("project/channel_in.tpl"))), 0);
    ASSERT_EQ(s.GetProfileCount(), 2); // the comment, "x" and the lone "12" are skipped
    const QString out = dir + QStringLiteral("/out.tpl");
    ASSERT_EQ(s.SaveProfile(out), 0);
    EXPECT_EQ(ReadAll(out), ReadAll(bvtest::FixturePath(QStringLiteral("project/channel.tpl"))));
    CSection t;
    ASSERT_EQ(t.LoadProfile(out), 0);
    const QString out2 = dir + QStringLiteral("/out2.tpl");
    ASSERT_EQ(t.SaveProfile(out2), 0);
    EXPECT_EQ(ReadAll(out2), ReadAll(out));
    EXPECT_EQ(t.LoadProfile(dir + QStringLiteral("/none.tpl")), -1);
    EXPECT_EQ(t.GetProfileCount(), 2);
}

// Distance and depth are whole finite numbers: a depth of "nan", "inf", "-8.5abc" or one beyond
// a double's range is no point and is told; a byte-order mark, an indented comment and fields
// after the two lose nothing.
TEST(ChannelTemplate, DepthsThatAreNoNumbersAreRefusedAndTold)
{
    const QString dir = bvtest::NewTempFolder();
    const QString path = dir + QStringLiteral("/numbers.tpl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" "0 -5\r\n"
                "  ; an indented comment\r\n"
                "5 nan\r\n"
                "6 -8.5abc\r\n"
                "7 inf\r\n"
                "8 -1e999\r\n"
                "nan -3\r\n"
                "10\t-7.5\tleft bank\r\n"
                "\r\n"
                "+12.25 -6e0\r\n");
    }
    bvtest::CLogCapture log;
    CSection s;
    ASSERT_EQ(s.LoadProfile(path), 0);
    std::vector<std::pair<double, double>> points;
    for (CShapeVertex* p = s.GetFirstProfilePoint(); p; p = s.GetNextProfilePoint())
        points.emplace_back(p->x, p->y);
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{0, -5}, {10, -7.5}, {12.25, -6}}));
    QStringList told;
    for (int line : {3, 4, 5, 6, 7})
        told << QStringLiteral("[Project] Channel template [%1] line %2 skipped: no distance and depth.").arg(path).arg(line);
    EXPECT_EQ(log.Texts(LOG_WARNING), told);
}

// A profile far longer than the writer's line buffer is the text printf writes, line for line,
// whatever falls on the buffer's edges, and reads back whole.
TEST(ChannelTemplate, LongProfileIsThePrintfText)
{
    const QString dir = bvtest::NewTempFolder();
    CSection s;
    QByteArray expected = ";DISTANCE\t\tDEPTH\r\n";
    for (int i = 0; i < 5000; ++i) {
        const double distance = i * 0.37, depth = -8.0 + std::sin(i * 0.01) * (i % 7 == 0 ? 1e6 : 3.0);
        s.AddProfilePoint(distance, depth);
        char line[128];
        expected.append(line, std::snprintf(line, sizeof line, "%.2f\t\t\t%.2f\r\n", distance, depth));
    }
    const QString out = dir + QStringLiteral("/long.tpl");
    ASSERT_EQ(s.SaveProfile(out), 0);
    EXPECT_EQ(ReadAll(out), expected);
    CSection t;
    ASSERT_EQ(t.LoadProfile(out), 0);
    EXPECT_EQ(t.GetProfileCount(), 5000);
}

TEST(TideFile, GoldenFileAndRoundTrip)
{
    const QString dir = bvtest::NewTempFolder();
    CTides tides;
    tides.Add(new CTide(0, -0.5));
    tides.Add(new CTide(3600, 1.25));
    const QString path = dir + QStringLiteral("/t.tid");
    ASSERT_EQ(tides.SaveFile(path), 0);
    EXPECT_EQ(ReadAll(path), ReadAll(bvtest::FixturePath(QStringLiteral("project/tides.tid"))));
    CTides back;
    ASSERT_EQ(back.LoadFile(path), 0);
    EXPECT_EQ(back.GetCount(), 2);
    const QString again = dir + QStringLiteral("/u.tid");
    ASSERT_EQ(back.SaveFile(again), 0);
    EXPECT_EQ(ReadAll(again), ReadAll(path));

    CTides many;
    for (int i = 0; i < 97; ++i)
        many.Add(new CTide(i * 600.0, 0.01 * i));
    ASSERT_EQ(many.SaveFile(path), 0);
    const QByteArray data = ReadAll(path);
    EXPECT_EQ(data.count("\r\n"), 97);
    EXPECT_TRUE(data.endsWith("m\r\n"));
    CTides empty;
    ASSERT_EQ(empty.SaveFile(path), 0);
    EXPECT_TRUE(ReadAll(path).isEmpty());
    EXPECT_EQ(empty.SaveFile(dir + QStringLiteral("/no/such/dir/t.tid")), -1);
}

// A file that opens but cannot be read is a failure, not an empty or shortened text (reading the
// start of this process's own memory file fails with an I/O error).
TEST(TextFiles, AReadErrorIsAFailureNotAShortFile)
{
    const QString unreadable = QStringLiteral("/proc/self/mem");
    QFile probe(unreadable);
    if (!probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/self/mem to read";
    QByteArray data = "left over";
    EXPECT_FALSE(ReadTextFile(unreadable, data));
    EXPECT_TRUE(data.isEmpty());
    std::vector<QByteArray> lines;
    EXPECT_FALSE(ReadTextLines(unreadable, lines));
    CSection section;
    section.AddProfilePoint(1.0, 2.0);
    EXPECT_EQ(section.LoadProfile(unreadable), -1);
    EXPECT_EQ(section.GetProfileCount(), 1u);   // what was there stays
    CTextLineReader reader(unreadable);
    ASSERT_TRUE(reader.IsOpen());
    std::string_view line;
    EXPECT_FALSE(reader.Next(line));
    EXPECT_TRUE(reader.Failed());
    CSounding set;
    set.name = QStringLiteral("kept");
    set.AddRecord(new CSoundingRecord);
    EXPECT_FALSE(set.Load(unreadable));
    EXPECT_EQ(set.GetRecordCount(), 1);
    EXPECT_EQ(set.name, QStringLiteral("kept"));
}

// The line reader (and ReadTextLines through it) gives the lines of the whole text split at its
// line feeds, whatever falls on the buffer's edges (a CR LF split by one, a line longer than the
// buffer, a last line without an end), with the bytes after each line readable and zeros after
// the file's end.
TEST(TextFiles, LineReaderGivesTheLinesOfTheWholeFile)
{
    const std::size_t chunk = CTextLineReader::kChunkBytes;
    QByteArray large = QByteArray(static_cast<qsizetype>(chunk - 1), 'a') + "\r\n";
    large += QByteArray(static_cast<qsizetype>(3 * chunk + 5), 'b') + "\n";
    for (int i = 0; i < 40000; ++i)
        large += "SND " + QByteArray::number(i) + " 2.25\r\n";
    large += "last 7.5";
    const QByteArray cases[] = {"", "a", "a\r", "\n\r\n", "x\r\ny", "no end\r\nthen\r", large};
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/lines.txt");
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.left(20).toStdString());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(text), text.size());
        }
        // The whole text split at its line feeds, a CR before one taken off.
        QList<QByteArray> expected = text.split('\n');
        if (text.isEmpty() || text.endsWith('\n'))
            expected.removeLast();
        for (QByteArray& piece : expected)
            if (piece.endsWith('\r'))
                piece.chop(1);
        std::vector<QByteArray> whole;
        ASSERT_TRUE(ReadTextLines(path, whole));
        EXPECT_EQ(whole, std::vector<QByteArray>(expected.begin(), expected.end()));
        CTextLineReader reader(path);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.FileSize(), text.size());
        std::string_view line;
        std::size_t count = 0;
        while (reader.Next(line)) {
            ASSERT_LT(count, static_cast<std::size_t>(expected.size()));
            ASSERT_EQ(line, std::string_view(expected[count].constData(), expected[count].size())) << "line " << count + 1;
            EXPECT_EQ(reader.LineNumber(), static_cast<int>(count + 1));
            ASSERT_GE(reader.Readable() - (line.data() + line.size()), bvscan::kReadAhead);
            ++count;
        }
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(count, static_cast<std::size_t>(expected.size()));
        if (count > 0 && !text.endsWith('\n')) {
            const char* after = line.data() + line.size() + (text.endsWith('\r') ? 1 : 0);
            EXPECT_TRUE(std::all_of(after, reader.Readable(), [](char c) { return c == 0; }));
        }
    }
    double v[2];
    CTextLineReader reader(path);
    std::string_view line;
    while (reader.Next(line) && !line.starts_with("last"))
        ;
    EXPECT_EQ(ScanDoubles(line.data() + 5, line.data() + line.size(), v, 2, nullptr, reader.Readable()), 1);
    EXPECT_EQ(v[0], 7.5);
}

// A save of a sounding file that did not end leaves the writer's temporary beside it (a copy of
// the set, or the set cut short): the folder's sounding files are loaded, each once, and the
// temporaries are no sets of their own.
TEST(SoundingFile, TheWritersTemporariesAreNoSoundingFiles)
{
    const QString dir = bvtest::NewTempFolder();
    const QString file = Copy(QStringLiteral("SNDG00001"), dir, QStringLiteral("SNDG00001"));
    const QByteArray bytes = ReadAll(file);
    for (const char* name : {"SNDG00001.new-2736-03c5e1b7a9d0f248", "SNDG00001.old-2736-0a1b0a1b0a1b0a1b", "SNDG00004.new-5-00000000000000ee"}) {
        QFile copy(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes.left(QByteArray(name).endsWith("x") ? bytes.size() / 2 : bytes.size()));
    }
    CSoundings list;
    ASSERT_EQ(list.LoadFolder(dir), 1);
    EXPECT_EQ(list.GetAt(0)->name, QStringLiteral("Line 7"));
    EXPECT_EQ(list.GetAt(0)->path, QFileInfo(file).absoluteFilePath());
}
