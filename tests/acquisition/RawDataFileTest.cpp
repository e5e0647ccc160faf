// The raw data file in memory: records, times, extents, companions on disk, filters and the time
// tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <memory>

#include "RawFileTestSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/RawDataTree.h"

using bvtest::ReadAll;
using bvtest::WriteAll;

namespace {

// Exercises CRawDataFile alone, on record lists built by hand and, for backups and deletion, on
// real files in a temporary folder. The three builders allocate records, AddRecord takes them
// over, and the tests then read the public records vector or a call's result; no test deletes a
// record it has added. The modified flag is the state to watch: tests set it to 0 just before an
// operation, so that its value afterwards tells what that operation did. Bits in a record's flags
// say which of its values count, and the extent, the filters and the tree go by them.
CRawData* Speed(double time, DWORD word = 0)
{
    auto* r = new CRawDataSpeed;
    r->time = time;
    r->word = word;
    return r;
}

// Bit 0x1 of flags says that depthLo holds a value and 0x2 that depthHi does, so a caller passing
// 0x1 alone can leave hi out.
CRawDataDepth* Depth(double time, WORD flags, double lo, double hi = 0.0)
{
    auto* r = new CRawDataDepth;
    r->time = time;
    r->flags = flags;
    r->depthLo = lo;
    r->depthHi = hi;
    return r;
}

// Easting and northing count only with bit 0x2 set; a record with 0x1 alone carries numbers that
// the extent and the smoothing must pass over.
CRawDataPosition* Position(double time, WORD flags, double easting, double northing)
{
    auto* r = new CRawDataPosition;
    r->time = time;
    r->flags = flags;
    r->easting = easting;
    r->northing = northing;
    return r;
}

} // namespace

TEST(RawDataFile, AddWalkPurgeAndSort)
{
    CRawDataFile file;
    file.modified = 0;
    EXPECT_EQ(file.GetFirstRecord(), nullptr);

    // An echo block stays with the caller and changes nothing; null is ignored.
    CRawDataBin block;
    // The refused block comes back as the return value. It lives on the stack and dies before the
    // file does, so a kept pointer would dangle.
    EXPECT_EQ(file.AddRecord(&block), &block);
    EXPECT_EQ(file.AddRecord(nullptr), nullptr);
    EXPECT_EQ(file.GetRecordCount(), 0u);
    EXPECT_EQ(file.modified, 0);

    // The low part of word (1, 2, 3) identifies each record after purging and sorting; the times
    // are out of order on purpose, and record 2 carries the deletion mark.
    file.AddRecord(Speed(3.0, 1));
    file.AddRecord(Speed(1.0, 2 | RAWDATA_WORD_DELETED));
    file.AddRecord(Speed(2.0, 3));
    EXPECT_EQ(file.modified, 1);
    int walked = 0;
    // The position of the walk is kept inside the file, since GetNextRecord takes no argument, so
    // two walks over one file cannot be nested. Marked records are still visited: the count is 3,
    // not 2.
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord())
        ++walked;
    EXPECT_EQ(walked, 3);

    file.modified = 0;
    // The purge drops record 2 and keeps the others in the order they were added, 1 then 3,
    // whatever their times.
    file.PurgeMarkedRecords();
    ASSERT_EQ(file.GetRecordCount(), 2u);
    EXPECT_EQ(file.records[0]->word, 1u);
    EXPECT_EQ(file.records[1]->word, 3u);
    EXPECT_EQ(file.modified, 1);
    file.modified = 0;
    file.PurgeMarkedRecords();   // nothing marked: all kept, still modified
    EXPECT_EQ(file.GetRecordCount(), 2u);
    EXPECT_EQ(file.modified, 1);

    // Left are word 1 at 3.0 s and word 3 at 2.0 s; ascending order puts word 3 first.
    file.SortByTime();
    EXPECT_EQ(file.records[0]->word, 3u);
    EXPECT_TRUE(file.HasRecordType(RAWDATA_SPEED));
    EXPECT_FALSE(file.HasRecordType(RAWDATA_DEPTH));

    file.modified = 0;
    // With false, emptying the list does not count as a change: modified stays 0.
    file.ClearRecords(false);
    EXPECT_EQ(file.GetRecordCount(), 0u);
    EXPECT_EQ(file.modified, 0);
}

// A copy holds the records (not the echo blocks) and the header the file was recorded with.
TEST(RawDataFile, CloneCopiesRecordsAndTheHeader)
{
    CRawDataFile file;
    file.path = QStringLiteral("/p/RawData/RAW00004");
    file.name = QStringLiteral("RAW00004");
    file.comment = QStringLiteral("c");
    // The header values differ from one another, so a field copied from the wrong source shows up.
    file.visible = 0;
    file.geoidModel = 3;
    file.antennaHeight = 1.5;
    file.horizontalUnit = 9002;
    file.verticalUnit = 9003;
    file.draft = 0.7;
    file.build = QStringLiteral("b");
    file.modified = 0;
    auto* trace = new CRawDataTrace;
    trace->SetText("$GPGGA");
    trace->word = 5 | RAWDATA_WORD_DELETED;
    file.AddRecord(trace);
    // Pushing straight into records goes round AddRecord, which would refuse the block. The
    // original now holds two entries and the copy must hold one.
    file.records.push_back(new CRawDataBin);   // as an importer might have left it
    // The caller owns what Clone returns.
    std::unique_ptr<CRawDataFile> copy(file.Clone());
    EXPECT_EQ(copy->path, file.path);
    EXPECT_EQ(copy->name, file.name);
    EXPECT_EQ(copy->comment, file.comment);
    EXPECT_EQ(copy->visible, 0);
    EXPECT_EQ(copy->geoidModel, 3);
    EXPECT_EQ(copy->antennaHeight, 1.5);
    EXPECT_EQ(copy->horizontalUnit, 9002);
    EXPECT_EQ(copy->verticalUnit, 9003);
    EXPECT_EQ(copy->draft, 0.7);
    EXPECT_EQ(copy->build, QStringLiteral("b"));
    EXPECT_EQ(copy->modified, 1);
    ASSERT_EQ(copy->GetRecordCount(), 1u);
    // The copy is deep: another object with equal content. The trace is marked as deleted and is
    // copied all the same; cloning does not purge.
    EXPECT_NE(copy->records[0], file.records[0]);
    EXPECT_TRUE(copy->records[0]->Equals(*file.records[0]));
}

TEST(RawDataFile, FirstTimeStartOfDayAndEchoTimeBase)
{
    struct Case {
        double firstPositive;
        // Start of day is the time rounded down to a multiple of 86400, but at least 86400: 1000
        // would round to 0 and gives 86400, while 1700000123.75 gives 19675 * 86400 = 1699920000.
        double startOfDay;
    } cases[] = {{1000.0, 86400.0}, {90000.0, 86400.0}, {172800.0, 172800.0}, {1700000123.75, 1699920000.0}};
    for (const Case& c : cases) {
        CRawDataFile file;
        // Records at zero and negative times come first in the list and must be passed over; the
        // first positive time decides.
        file.AddRecord(Speed(0.0));
        file.AddRecord(Speed(-5.0));
        file.AddRecord(Speed(c.firstPositive));
        EXPECT_EQ(file.GetStartOfDay(), c.startOfDay) << c.firstPositive;
        // The first time is cut to whole seconds, 1700000123.75 to 1700000123.
        EXPECT_EQ(file.GetFirstTime(), static_cast<std::int64_t>(c.firstPositive));
    }
    CRawDataFile empty;
    EXPECT_EQ(empty.GetStartOfDay(), 0.0);
    EXPECT_EQ(empty.GetFirstTime(), 0);

    CRawDataFile file;
    // Neither the speed record at 100 s nor the depth at time 0 may serve as the anchor. The first
    // depth with a positive time does, and 90010.5 - 9.5 gives the base 90001.0; the second
    // argument is in milliseconds.
    file.AddRecord(Speed(100.0));
    file.AddRecord(Depth(0.0, 1, 5.0));
    file.AddRecord(Depth(90010.5, 1, 5.0));
    // The first echo block 9.5 s after midnight falls on the first depth record.
    EXPECT_DOUBLE_EQ(file.GetEchoTimeBase(86400.0, 9500.0), 90001.0);
}

TEST(RawDataFile, GridExtentNeedsMoreThanTwoPositions)
{
    CRawDataFile file;
    file.AddRecord(Position(1, 0x2, 10.0, 20.0));
    file.AddRecord(Position(2, 0x2, 30.0, 40.0));
    // The corners start inside out, so that the first coordinate found replaces all four.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    EXPECT_FALSE(file.GetGridExtent(x0, y0, x1, y1));
    file.AddRecord(Position(3, 0x1, 99.0, 99.0));   // no grid bit: ignored
    // The third position lifts the count above two although it lacks the grid bit: all positions
    // count towards the limit, but only grid ones widen the extent, so 99 does not appear.
    EXPECT_TRUE(file.GetGridExtent(x0, y0, x1, y1));
    EXPECT_EQ(x0, 10.0);
    EXPECT_EQ(y0, 20.0);
    EXPECT_EQ(x1, 30.0);
    EXPECT_EQ(y1, 40.0);

    CRawDataFile noGrid;
    for (int i = 0; i < 3; ++i)
        noGrid.AddRecord(Position(i, 0x1, 1.0, 1.0));
    // Three positions pass the count, yet none has grid coordinates, so there is no extent to
    // give.
    EXPECT_FALSE(noGrid.GetGridExtent(x0, y0, x1, y1));
}

TEST(RawDataFile, FileNumberAndCompanionPaths)
{
    CRawDataFile file;
    struct {
        const char* path;
        // The number is read from the file name only: the 7 in "/p7" is not taken. A name without
        // digits gives 0, and " 004.5" gives 4, the blank skipped and reading stopped at the
        // point.
        std::uint32_t number;
    } numbers[] = {{"/p/RawData/RAW00012", 12}, {"/p7/RawData/RAW", 0}, {"RAW00003", 3}, {"/p/RawData/RAW 004.5", 4}};
    for (const auto& n : numbers) {
        file.path = QString::fromLatin1(n.path);
        EXPECT_EQ(file.GetFileNumber(), n.number) << n.path;
    }
    // Only the file name changes, never a folder that happens to hold "RAW" or "RawData".
    EXPECT_EQ(CRawDataFile::BinPathOf(QStringLiteral("/srv/RAW SURVEYS/RawData/RAW00001")),
              QStringLiteral("/srv/RAW SURVEYS/RawData/BIN00001"));
    // The path holds two RawData folders; only the one directly above the file is exchanged.
    EXPECT_EQ(CRawDataFile::SiblingPathOf(QStringLiteral("/srv/RawData/job/RawData/RAW00001"), QStringLiteral("RawData"),
                                          QStringLiteral("Backups")),
              QStringLiteral("/srv/RawData/job/Backups/RAW00001"));
    EXPECT_TRUE(CRawDataFile::SiblingPathOf(QStringLiteral("/tmp/RAW00001"), QStringLiteral("RawData"),
                                            QStringLiteral("Backups")).isEmpty());
}

TEST(RawDataFile, BackupsAndDeletionOnDisk)
{
    const QString project = bvtest::NewTempFolder();
    for (const char* sub : {"RawData", "Modified", "Backups"})
        ASSERT_TRUE(QDir().mkpath(project + QLatin1Char('/') + QLatin1String(sub)));
    CRawDataFile file;
    file.path = project + QStringLiteral("/RawData/RAW00001");
    EXPECT_EQ(file.GetFileSize(), 0u);
    ASSERT_TRUE(WriteAll(file.path, "SPD 00000000 00000000 1.000 0.000 2.00\r\n"));
    // An older backup is already in place, so the copy has to replace it.
    ASSERT_TRUE(WriteAll(project + QStringLiteral("/Backups/RAW00001"), "old"));
    // The line is 38 characters plus CR and LF. Before it was written, the missing file had size
    // 0.
    EXPECT_EQ(file.GetFileSize(), 40u);
    EXPECT_EQ(file.CopyToBackups(), 0);
    EXPECT_EQ(ReadAll(project + QStringLiteral("/Backups/RAW00001")), ReadAll(file.path));

    // A file outside a RawData folder has no backup place; the file itself is never touched.
    CRawDataFile loose;
    loose.path = project + QStringLiteral("/RAW00009");
    ASSERT_TRUE(WriteAll(loose.path, "x"));
    EXPECT_EQ(loose.CopyToBackups(), -1);
    EXPECT_EQ(ReadAll(loose.path), QByteArray("x"));

    ASSERT_TRUE(WriteAll(project + QStringLiteral("/RawData/BIN00001"), "b"));
    ASSERT_TRUE(WriteAll(project + QStringLiteral("/Modified/RAW00001"), "m"));
    // Deleting takes the RAW file, its BIN file and the edited copy in Modified, but leaves the
    // backup.
    EXPECT_TRUE(file.DeleteFiles());
    EXPECT_EQ(file.modified, 0);
    EXPECT_FALSE(QFileInfo::exists(file.path));
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/RawData/BIN00001")));
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/Modified/RAW00001")));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/Backups/RAW00001")));
    // A file that is gone already is gone: nothing to tell.
    QString why = QStringLiteral("unset");
    // The text starts as "unset", so an empty one proves that the call cleared it.
    EXPECT_TRUE(file.DeleteFiles(&why));
    EXPECT_EQ(why, QString());
}

TEST(RawDataFile, AFailedBackupCopySaysWhy)
{
    const QString project = bvtest::NewTempFolder();
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/RawData")));
    CRawDataFile file;
    file.path = project + QStringLiteral("/RawData/RAW00001");
    ASSERT_TRUE(WriteAll(file.path, "SPD 00000000 00000000 1.000 0.000 2.00\r\n"));
    // A plain file stands where the Backups folder belongs.
    ASSERT_TRUE(WriteAll(project + QStringLiteral("/Backups"), "not a folder"));
    // Capturing starts after the setup, so the single line expected below can only come from the
    // copy.
    bvtest::CLogCapture log;
    EXPECT_EQ(file.CopyToBackups(), -1);
    const std::vector<bvtest::CLogCapture::LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, LOG_ERROR);
    const QString& entry = lines.front().text;
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Survey] Failed to copy raw data file [%1] to [%2]: ")
                                     .arg(file.path, project + QStringLiteral("/Backups/RAW00001"))))
        << qPrintable(entry);
    // The reason is compared with strerror's own text, because that wording depends on the system
    // and its locale.
    EXPECT_TRUE(entry.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << qPrintable(entry);
}

TEST(RawDataFile, MedianFilterWindowRules)
{
    double values[] = {1, 9, 2, 8, 3};
    MedianFilter(values, 5, 5);
    // Near the ends the window shrinks evenly on both sides: index 0 sees only {1}, index 1 sees
    // {1, 9, 2} and gives 2, index 2 sees all five and gives 3. The medians come from the original
    // values; with index 1 already replaced by 2, index 2 would give 2.
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{1, 2, 3, 3, 3}));
    // A window that is even (4) or wider than the five values (7, 257) leaves the array as it was;
    // so does a window of 1.
    for (unsigned window : {4u, 257u, 1u, 7u}) {
        double v[] = {1, 9, 2, 8, 3};
        MedianFilter(v, 5, window);
        EXPECT_EQ(std::vector<double>(v, v + 5), (std::vector<double>{1, 9, 2, 8, 3})) << window;
    }
}

TEST(RawDataFile, DepthFiltersTouchOnlyTheirFrequency)
{
    CRawDataFile file;
    const double lo[] = {1, 9, 2, 8, 3};
    for (int i = 0; i < 5; ++i)
        file.AddRecord(Depth(i, 0x3, lo[i], 100 + lo[i]));
    // This record must neither change nor enter the windows of the others: counted in, the fourth
    // value would be the median of {9, 2, 8, 3, 50}, which is 8 instead of 3.
    file.AddRecord(Depth(6, 0x2, 50.0, 7.0));   // no low-frequency value
    file.modified = 0;
    EXPECT_EQ(file.MedianFilterDepthLo(5), 0);
    std::vector<double> gotLo, gotHi;
    for (CRawData* r : file.records) {
        gotLo.push_back(static_cast<CRawDataDepth*>(r)->depthLo);
        gotHi.push_back(static_cast<CRawDataDepth*>(r)->depthHi);
    }
    EXPECT_EQ(gotLo, (std::vector<double>{1, 2, 3, 3, 3, 50}));
    EXPECT_EQ(gotHi, (std::vector<double>{101, 109, 102, 108, 103, 7}));
    EXPECT_EQ(file.modified, 1);
}

TEST(RawDataFile, SmoothPositionsAveragesGridCoordinates)
{
    CRawDataFile file;
    file.AddRecord(Position(1, 0x2, 0.0, 10.0));
    file.AddRecord(Position(2, 0x1, 77.0, 77.0));   // not smoothed and not counted
    file.AddRecord(Position(3, 0x2, 3.0, 13.0));
    file.AddRecord(Position(4, 0x2, 6.0, 16.0));
    file.modified = 0;
    // Even widths are refused with -1, and so are 257 and any width above the number of grid
    // positions.
    EXPECT_EQ(file.SmoothPositions(4), -1);
    EXPECT_EQ(file.SmoothPositions(2), -1);
    EXPECT_EQ(file.SmoothPositions(257), -1);
    EXPECT_EQ(file.SmoothPositions(5), -1);   // more than the three grid positions
    ASSERT_EQ(file.SmoothPositions(3), 0);
    auto p = [&](int i) { return static_cast<CRawDataPosition*>(file.records[i]); };
    // At the ends the outermost value is repeated, unlike the shrinking median window: (0 + 0 + 3)
    // / 3 = 1, and (3 + 6 + 6) / 3 = 5 for the last. Record 1 has no grid bit, so records 0 and 2
    // are neighbours here.
    EXPECT_DOUBLE_EQ(p(0)->easting, 1.0);
    EXPECT_DOUBLE_EQ(p(2)->easting, 3.0);
    EXPECT_DOUBLE_EQ(p(3)->easting, 5.0);
    EXPECT_DOUBLE_EQ(p(0)->northing, 11.0);
    EXPECT_EQ(p(1)->easting, 77.0);
    // Smoothing leaves modified alone, whereas the depth filter sets it.
    EXPECT_EQ(file.modified, 0);
}

TEST(RawDataFile, TreeFindsTheRecordsAroundAnInstant)
{
    CRawDataFile file;
    for (int i = 0; i < 101; ++i)
        file.AddRecord(Depth(10.0 * i, i % 3 == 0 ? 0x3 : 0x1, i));
    file.AddRecord(Speed(55.0));
    CRawDataTree tree;
    // The last argument is a flag mask: only depths with bit 0x2 are taken, every third one; 0
    // takes them all.
    tree.Build(&file, RAWDATA_DEPTH, 0x2);
    EXPECT_EQ(tree.GetCount(), 34u);   // i = 0, 3, ..., 99

    // Depth of the tree stays logarithmic.
    std::function<int(CRawData*)> height = [&](CRawData* n) { return n ? 1 + std::max(height(n->left), height(n->right)) : 0; };
    // Five levels hold at most 31 nodes, so 34 need six, and the tree must be as flat as possible.
    EXPECT_LE(height(tree.root), 6);

    struct Case {
        double time;
        double before;   // -1: null
        double after;
    } cases[] = {{-5.0, -1, 0.0}, {0.0, 0.0, 0.0}, {31.0, 30.0, 60.0}, {600.0, 600.0, 600.0}, {995.0, 990.0, -1}};
    for (const Case& c : cases) {
        CRawData* before = nullptr;
        CRawData* after = nullptr;
        // Before is the last record at or before the time, after the first at or after it, so an
        // exact hit gives the same record twice. At 31 s the answer is 30 and 60, since 40 and 50
        // lack the bit; outside the range one side is null.
        CRawDataTree::FindBracket(tree.root, before, after, c.time);
        SCOPED_TRACE(c.time);
        EXPECT_EQ(before ? before->time : -1.0, c.before);
        EXPECT_EQ(after ? after->time : -1.0, c.after);
    }

    CRawDataTree all;
    // The links left and right sit in the records themselves, so building a second tree over the
    // same depths rewires the first, which must not be searched from here on.
    all.Build(&file, RAWDATA_DEPTH, 0);
    EXPECT_EQ(all.GetCount(), 101u);
    all.Clear();
    EXPECT_EQ(all.root, nullptr);
    EXPECT_EQ(all.GetCount(), 0u);
    CRawDataTree empty;
    // No record of the asked type gives a null root, not an error.
    empty.Build(&file, RAWDATA_POSITION, 0);
    EXPECT_EQ(empty.root, nullptr);
}
