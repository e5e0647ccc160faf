// Recordings that could not be written into RawData: where they are rescued, that nothing ever
// writes over them (new recordings, backup copies, later rescues) and how the project takes them
// back when it opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cmath>

#include "RawFileTestSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataRecordLines.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataRescue.h"
#include "platform/PlatformPaths.h"

using bvtest::ReadAll;
using bvtest::WriteAll;

namespace {

// A project folder with a project file; the project's name is unique, so its Rescued folders
// in the data and temporary folders are its own.
struct Project {
    Project()
    {
        folder = bvtest::NewTempFolder();
        name = QStringLiteral("job") + QFileInfo(folder).fileName();
        EXPECT_TRUE(WriteAll(folder + QLatin1Char('/') + name + QStringLiteral(".bvp"), "project"));
        for (const char* sub : {"RawData", "Backups"})
            EXPECT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub)));
        dataRescue = bvplatform::CommonDataFolder() + QStringLiteral("/Rescued/") + name;
        tempRescue = QDir::tempPath() + QStringLiteral("/Bathovista/Rescued/") + name;
    }
    ~Project()
    {
        QDir(dataRescue).removeRecursively();
        QDir(tempRescue).removeRecursively();
    }
    QString Path() const { return folder + QLatin1Char('/') + name + QStringLiteral(".bvp"); }
    QString folder, name, dataRescue, tempRescue;
};

// A recording of n fixes at the given path.
void Fill(CRawDataFile& file, const QString& path, int fixes)
{
    file.path = path;
    file.name = QFileInfo(path).fileName();
    for (int i = 0; i < fixes; ++i) {
        auto* p = new CRawDataPosition;
        p->time = 1700000000.0 + i;
        p->flags = 0x1;
        p->latitude = 54.0;
        p->longitude = 10.0 + i * 1e-5;
        file.AddRecord(p);
    }
}

// The name a RAW file gives itself: its NAM line.
QByteArray NameInside(const QString& path)
{
    for (const QByteArray& line : ReadAll(path).split('\n'))
        if (line.startsWith("NAM "))
            return line.mid(4).trimmed();
    return QByteArray();
}

// Seconds [from, to) of a survey: each a fix, a depth of both frequencies and a heading.
void Survey(CRawDataFile& file, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const double t = 1700000000.0 + i;
        auto* p = new CRawDataPosition;
        p->time = t;
        p->flags = 0x1;
        p->latitude = 54.0 + i * 1e-6;
        p->longitude = 10.0 + i * 1e-5;
        file.AddRecord(p);
        auto* d = new CRawDataDepth;
        d->time = t + 0.25;
        d->flags = 0x3;
        d->depthLo = 12.0 + 0.01 * i;
        d->depthHi = 11.9 + 0.01 * i;
        file.AddRecord(d);
        auto* h = new CRawDataHeading;
        h->time = t + 0.5;
        h->flags = 0x1;
        h->trueHeading = std::fmod(i * 0.7, 360.0);
        file.AddRecord(h);
    }
}

// The record lines of RAW text (all that is not header), in their order.
QList<QByteArray> RecordLines(const QByteArray& text)
{
    QList<QByteArray> records;
    for (const QByteArray& line : bvtest::Lines(text))
        if (line.startsWith("POS ") || line.startsWith("DPT ") || line.startsWith("HDG "))
            records << line;
    return records;
}

// The record lines a file in memory holds.
QList<QByteArray> RecordLines(const CRawDataFile& file)
{
    std::string text;
    for (const CRawData* r : file.records)
        CRawDataFile::WriteRecordLine(r, text);
    return RecordLines(QByteArray::fromStdString(text));
}

// The record lines of the RAW file at path as a project holds them once read (in time order).
QList<QByteArray> LoadedLines(const QString& path)
{
    CRawDataFile file;
    return file.Load(&path) == 0 ? RecordLines(file) : QList<QByteArray>();
}

// Two texts alike, or where they first differ (a whole recording printed byte by byte says nothing).
::testing::AssertionResult Alike(const QByteArray& actual, const QByteArray& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> a = bvtest::Lines(actual);
    const QList<QByteArray> e = bvtest::Lines(expected);
    qsizetype line = 0;
    while (line < a.size() && line < e.size() && a[line] == e[line])
        ++line;
    return ::testing::AssertionFailure()
           << actual.size() << " bytes in " << a.size() << " lines, expected " << expected.size() << " bytes in "
           << e.size() << " lines; line " << line + 1 << " is [" << a.value(line).toStdString() << "], expected ["
           << e.value(line).toStdString() << "]";
}

::testing::AssertionResult Alike(const QList<QByteArray>& actual, const QList<QByteArray>& expected)
{
    return Alike(actual.join('\n') + '\n', expected.join('\n') + '\n');
}

int Fixes(const QString& path)
{
    int n = 0;
    for (const QByteArray& line : ReadAll(path).split('\n'))
        n += line.startsWith("POS ") ? 1 : 0;
    return n;
}

} // namespace

// Every place a rescued recording (or its BIN file) can lie keeps its name from new recordings.
TEST(RawDataRescue, NewRecordingsAreNumberedPastRescuedNames)
{
    struct Case { const char* where; const char* file; const char* text = "rescued"; };
    const Case cases[] = {
        {"Backups", "RAW00001"},
        {"data", "RAW00002"},
        {"temp", "BIN00003"},
        {"RawData", "RAW00004"},
        // What a save that did not end left (settled when the project opens; left when that failed).
        {"RawData", "RAW00005.new-2736-03c5e1b7a9d0f248"},
        {"Backups", "BIN00006.old-11-0000000000000000"},
        // An earlier version's, its random part short; its NAM line names the file it was a save of.
        {"RawData", "RAW00007.new-2736-k4g", "NAM RAW00007\n"},
    };
    Project p;
    for (const Case& c : cases) {
        const QString where = QLatin1String(c.where);
        const QString folder = where == QLatin1String("data")   ? p.dataRescue
                               : where == QLatin1String("temp") ? p.tempRescue
                                                                : p.folder + QLatin1Char('/') + where;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteAll(folder + QLatin1Char('/') + QLatin1String(c.file), c.text));
    }
    CRawDataFiles files;
    CRawDataFile* next = files.NewFile(p.folder);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name, QStringLiteral("RAW00008"));
    EXPECT_EQ(CRawDataFiles::FreeFilePath(p.folder, nullptr), p.folder + QStringLiteral("/RawData/RAW00008"));
}

// A rescue goes to the first place that holds nothing of that name, marks it, and a backup copy
// never replaces it.
TEST(RawDataRescue, ARescueNeverWritesOverAnotherAndIsNeverReplacedByABackup)
{
    bvtest::CInstalledHost host;
    Project p;
    const QString own = p.folder + QStringLiteral("/RawData/RAW00001");
    // RawData cannot be written: a plain file stands where the folder belongs.
    ASSERT_TRUE(QDir(p.folder + QStringLiteral("/RawData")).removeRecursively());
    ASSERT_TRUE(WriteAll(p.folder + QStringLiteral("/RawData"), "not a folder"));

    CRawDataFile first;
    Fill(first, own, 137);
    const QString firstAt = CRawDataRescue::Rescue(first, p.name);
    EXPECT_EQ(firstAt, p.folder + QStringLiteral("/Backups/RAW00001"));
    EXPECT_EQ(Fixes(firstAt), 137);
    EXPECT_TRUE(CRawDataRescue::IsRescued(firstAt));
    EXPECT_EQ(first.modified, 1) << "its own place still waits for it";

    // A second recording of the same name (as numbered before rescues were known) goes on to the
    // data folder, then to the temporary folder.
    CRawDataFile second;
    Fill(second, own, 42);
    EXPECT_EQ(CRawDataRescue::Rescue(second, p.name), p.dataRescue + QStringLiteral("/RAW00001"));
    CRawDataFile third;
    Fill(third, own, 7);
    EXPECT_EQ(CRawDataRescue::Rescue(third, p.name), p.tempRescue + QStringLiteral("/RAW00001"));
    CRawDataFile fourth;
    Fill(fourth, own, 3);
    EXPECT_TRUE(CRawDataRescue::Rescue(fourth, p.name).isEmpty()) << "no place left that holds nothing";
    EXPECT_EQ(Fixes(firstAt), 137);
    EXPECT_EQ(Fixes(p.dataRescue + QStringLiteral("/RAW00001")), 42);
    EXPECT_EQ(Fixes(p.tempRescue + QStringLiteral("/RAW00001")), 7);

    // RawData is a folder again and a recording of that name is written there: its backup copy
    // leaves the rescued file alone.
    ASSERT_TRUE(QFile::remove(p.folder + QStringLiteral("/RawData")));
    ASSERT_TRUE(QDir().mkpath(p.folder + QStringLiteral("/RawData")));
    CRawDataFile later;
    Fill(later, own, 5);
    ASSERT_EQ(later.Save(), 0);
    bvtest::CLogCapture log;
    EXPECT_EQ(later.CopyToBackups(), -1);
    EXPECT_TRUE(log.Contains(QStringLiteral("holds a rescued recording"))) << qPrintable(log.Entries().join('\n'));
    EXPECT_EQ(Fixes(firstAt), 137);
}

// At open, rescued recordings that RawData lacks come back with their BIN files; a name taken in
// the meantime gives the next free one; one that cannot come back is named once.
TEST(RawDataRescue, TheProjectTakesRescuedRecordingsBackWhenItOpens)
{
    bvtest::CInstalledHost host;
    Project p;
    ASSERT_TRUE(QDir(p.folder + QStringLiteral("/RawData")).removeRecursively());
    ASSERT_TRUE(WriteAll(p.folder + QStringLiteral("/RawData"), "not a folder"));
    CRawDataFile a;
    Fill(a, p.folder + QStringLiteral("/RawData/RAW00001"), 137);
    ASSERT_EQ(CRawDataRescue::Rescue(a, p.name), p.folder + QStringLiteral("/Backups/RAW00001"));
    ASSERT_TRUE(WriteAll(p.folder + QStringLiteral("/Backups/BIN00001"), "echo of a"));
    CRawDataFile b;
    Fill(b, p.folder + QStringLiteral("/RawData/RAW00001"), 63);
    ASSERT_EQ(CRawDataRescue::Rescue(b, p.name), p.dataRescue + QStringLiteral("/RAW00001"));
    // An ordinary backup copy of a recording the user deleted stays where it is.
    ASSERT_TRUE(WriteAll(p.folder + QStringLiteral("/Backups/RAW00009"), "POS deleted\r\n"));

    {
        // RawData still cannot be written: each one is named, nothing is lost.
        CRawDataFiles files;
        const QStringList texts = CRawDataRescue::Adopt(p.Path(), files);
        ASSERT_EQ(texts.size(), 2) << qPrintable(texts.join('\n'));
        EXPECT_TRUE(texts[0].contains(p.folder + QStringLiteral("/Backups/RAW00001"))) << qPrintable(texts[0]);
        EXPECT_TRUE(texts[1].contains(p.dataRescue + QStringLiteral("/RAW00001"))) << qPrintable(texts[1]);
        EXPECT_EQ(files.GetCount(), 0u);
        EXPECT_EQ(Fixes(p.dataRescue + QStringLiteral("/RAW00001")), 63);
    }

    ASSERT_TRUE(QFile::remove(p.folder + QStringLiteral("/RawData")));
    ASSERT_TRUE(QDir().mkpath(p.folder + QStringLiteral("/RawData")));
    CRawDataFiles files;
    bvtest::CLogCapture log;
    // The second is no continuation of the first, brought in as RAW00001 before it: it comes in
    // beside it, and the surveyor is told which holds what.
    const QStringList texts = CRawDataRescue::Adopt(p.Path(), files);
    ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join('\n'));
    // Its 64th fix is the first the rescue lacks.
    const QList<QByteArray> firstLines = bvtest::Lines(ReadAll(p.folder + QStringLiteral("/RawData/RAW00001")));
    int past = 0;
    for (int fixes = 0; past < firstLines.size() && fixes < 64; ++past)
        fixes += firstLines[past].startsWith("POS ") ? 1 : 0;
    EXPECT_EQ(texts[0], QStringLiteral("[Survey] Rescued recording [%1/RAW00001] belongs in [%2/RawData/RAW00001], which "
                                       "is kept as it was: its record at line %3 is not among the rescued recording's "
                                       "records. The rescued recording is in the project as [%2/RawData/RAW00002] (63 "
                                       "records), beside [%2/RawData/RAW00001] (137 records); records the two hold alike "
                                       "are in the project twice.")
                            .arg(p.dataRescue, p.folder)
                            .arg(past));
    ASSERT_EQ(files.GetCount(), 2u);
    const CRawDataFile* first = files.FindByName(QStringLiteral("RAW00001"));
    const CRawDataFile* second = files.FindByName(QStringLiteral("RAW00002"));
    ASSERT_TRUE(first && second) << qPrintable(log.Entries().join(QLatin1Char('\n')));
    EXPECT_EQ(first->GetRecordCount(), 137u);
    EXPECT_EQ(second->GetRecordCount(), 63u);
    EXPECT_EQ(Fixes(p.folder + QStringLiteral("/RawData/RAW00001")), 137);
    EXPECT_EQ(ReadAll(p.folder + QStringLiteral("/RawData/BIN00001")), QByteArray("echo of a"));
    EXPECT_EQ(Fixes(p.folder + QStringLiteral("/RawData/RAW00002")), 63);
    // Read on its own (an import, an export, another program), each file names itself as it is
    // named, the backup copy of the one taken back under a new name too.
    EXPECT_EQ(NameInside(p.folder + QStringLiteral("/RawData/RAW00001")), "RAW00001");
    EXPECT_EQ(NameInside(p.folder + QStringLiteral("/RawData/RAW00002")), "RAW00002");
    EXPECT_EQ(NameInside(p.folder + QStringLiteral("/Backups/RAW00002")), "RAW00002");
    EXPECT_EQ(second->modified, 0);
    EXPECT_FALSE(QFileInfo::exists(p.folder + QStringLiteral("/RawData/RAW00009")));
    EXPECT_TRUE(log.Contains(QStringLiteral("brought into the project as [%1/RawData/RAW00002]").arg(p.folder)))
        << qPrintable(log.Entries().join('\n'));
    // Taken back once: a second open brings nothing again.
    CRawDataFiles again;
    again.LoadFolder(p.folder + QStringLiteral("/RawData/"), true);
    EXPECT_TRUE(CRawDataRescue::Adopt(p.Path(), again).isEmpty());
    EXPECT_EQ(again.GetCount(), 2u);
    ASSERT_TRUE(again.FindByName(QStringLiteral("RAW00002")));
    EXPECT_EQ(again.FindByName(QStringLiteral("RAW00002"))->GetRecordCount(), 63u);
    EXPECT_EQ(again.FindByName(QStringLiteral("RAW00001"))->GetRecordCount(), 137u);
    EXPECT_EQ(Fixes(p.folder + QStringLiteral("/Backups/RAW00001")), 137) << "the backup copy stays";
}

// A recording renamed (or copied under another name) outside the program names itself by its old
// name inside: read into the project it takes its file's name, and the project's save writes it.
TEST(RawDataRescue, ARecordingRenamedOnDiskTakesItsFilesName)
{
    bvtest::CInstalledHost host;
    Project p;
    CRawDataFile a;
    Fill(a, p.folder + QStringLiteral("/RawData/RAW00001"), 5);
    ASSERT_EQ(a.Save(), 0);
    ASSERT_TRUE(QFile::copy(a.path, p.folder + QStringLiteral("/RawData/RAW00004")));
    CRawDataFiles files;
    bvtest::CLogCapture log;
    files.LoadFolder(p.folder + QStringLiteral("/RawData/"), true);
    ASSERT_EQ(files.GetCount(), 2u);
    CRawDataFile* copy = files.FindByName(QStringLiteral("RAW00004"));
    ASSERT_TRUE(copy) << "two recordings named RAW00001";
    EXPECT_EQ(copy->modified, 1);
    EXPECT_EQ(files.FindByName(QStringLiteral("RAW00001"))->modified, 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("[Survey] Raw data file [%1/RawData/RAW00004] names itself [RAW00001] inside: "
                                            "it takes the name of its file.").arg(p.folder)))
        << qPrintable(log.Entries().join('\n'));
    ASSERT_EQ(copy->Save(), 0);
    EXPECT_EQ(NameInside(copy->path), "RAW00004");
}

// The project's disk fills after an auto-save has written the first part of a recording; at its
// stop the whole recording is rescued; at the next open it takes the place of its first part, so
// that every record is in the project once. Its echo samples come with it, wherever the recorder
// left them.
TEST(RawDataRescue, ARecordingRescuedAfterAnAutoSaveTakesThePlaceOfItsFirstPart)
{
    struct Case {
        const char* name;
        bool inBackups;     // the rescue lies in Backups (else in the data folder)
        bool ownSamples;    // echo samples in RawData
        bool movedSamples;  // echo samples beside the rescue (with samples in RawData: the first part of them)
    };
    const Case cases[] = {
        {"rescued to the data folder, samples moved with it", false, false, true},
        {"rescued to Backups, samples moved with it", true, false, true},
        {"samples kept where they belong", false, true, false},
        {"first samples left where they belong as well", false, true, true},
    };
    QByteArray echo;
    for (int i = 0; i < 200; ++i)
        echo += QByteArray::number(i).rightJustified(8, '0') + "-echo\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bvtest::CInstalledHost host;
        Project p;
        const QString rawData = p.folder + QStringLiteral("/RawData");
        const QString own = rawData + QStringLiteral("/RAW00001");
        const QString backups = p.folder + QStringLiteral("/Backups");
        CRawDataFile recording;
        recording.path = own;
        recording.name = QStringLiteral("RAW00001");
        Survey(recording, 0, 120);
        ASSERT_EQ(recording.Save(), 0);   // the auto-save
        const QByteArray firstPart = ReadAll(own);
        Survey(recording, 120, 200);
        if (!c.inBackups) {
            // Backups is on the full disk as well.
            ASSERT_TRUE(QDir(backups).removeRecursively());
            ASSERT_TRUE(WriteAll(backups, "not a folder"));
        }
        const QString rescued = CRawDataRescue::Rescue(recording, p.name);
        ASSERT_EQ(rescued, c.inBackups ? backups + QStringLiteral("/RAW00001") : p.dataRescue + QStringLiteral("/RAW00001"));
        if (!c.inBackups) {
            ASSERT_TRUE(QFile::remove(backups));
            ASSERT_TRUE(QDir().mkpath(backups));
        }
        const QByteArray whole = ReadAll(rescued);
        if (c.movedSamples) {
            ASSERT_TRUE(WriteAll(CRawDataFile::BinPathOf(rescued), echo));
        }
        if (c.ownSamples) {
            ASSERT_TRUE(WriteAll(rawData + QStringLiteral("/BIN00001"), c.movedSamples ? echo.left(echo.size() / 3) : echo));
        }
        const QList<QByteArray> records = RecordLines(recording);
        ASSERT_EQ(records.size(), 602) << "200 seconds of 3 records, and the 2 depth start markers";
        ASSERT_TRUE(Alike(RecordLines(firstPart), records.mid(0, 362)));

        // The program starts again and opens the project.
        CRawDataFiles files;
        files.LoadFolder(rawData + QLatin1Char('/'), true);
        ASSERT_EQ(files.GetCount(), 1u);
        bvtest::CLogCapture log;
        const QStringList texts = CRawDataRescue::Adopt(p.Path(), files);
        EXPECT_TRUE(texts.isEmpty()) << qPrintable(texts.join('\n'));

        // RawData holds the recording once, under its own name, with its samples.
        EXPECT_EQ(QDir(rawData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({QStringLiteral("BIN00001"), QStringLiteral("RAW00001")}));
        EXPECT_TRUE(Alike(ReadAll(own), whole));
        EXPECT_TRUE(Alike(RecordLines(ReadAll(own)), records));
        QSet<QByteArray> fixes;
        for (const QByteArray& line : RecordLines(ReadAll(own)))
            if (line.startsWith("POS "))
                fixes.insert(line);
        EXPECT_EQ(fixes.size(), 200);
        EXPECT_EQ(Fixes(own), 200);
        EXPECT_TRUE(Alike(ReadAll(rawData + QStringLiteral("/BIN00001")), echo));
        ASSERT_EQ(files.GetCount(), 1u);
        const CRawDataFile* file = files.FindByName(QStringLiteral("RAW00001"));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->path, own);
        EXPECT_EQ(file->modified, 0);
        EXPECT_EQ(file->GetRecordCount(), 602u);
        EXPECT_TRUE(Alike(RecordLines(*file), LoadedLines(own)));
        EXPECT_TRUE(log.Contains(QStringLiteral("[Survey] Rescued recording [%1] brought into the project as [%2], in place "
                                                "of the file there, whose 362 records were all among its 602.")
                                     .arg(rescued, own)))
            << qPrintable(log.Entries().join('\n'));

        // The rescue place is done with it: a rescue in Backups stays as the backup copy, one in
        // the data folder is gone and the backup copy is made.
        EXPECT_FALSE(QFileInfo::exists(CRawDataRescue::MarkerOf(rescued)));
        EXPECT_TRUE(Alike(ReadAll(backups + QStringLiteral("/RAW00001")), whole));
        if (!c.inBackups) {
            EXPECT_TRUE(QDir(p.dataRescue).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << qPrintable(QDir(p.dataRescue).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' '));
        }

        // Brought back once.
        CRawDataFiles again;
        again.LoadFolder(rawData + QLatin1Char('/'), true);
        EXPECT_TRUE(CRawDataRescue::Adopt(p.Path(), again).isEmpty());
        EXPECT_EQ(again.GetCount(), 1u);
        EXPECT_TRUE(Alike(ReadAll(own), whole));
    }
}

// A file of the recording's name that is not its first part (edited since, or holding more), or
// echo samples there that are not the first of its own, are kept as they are: the rescue comes in
// under the next name, and the surveyor is told which file holds what.
TEST(RawDataRescue, AFileOfItsNameThatIsNotItsFirstPartIsKeptBesideIt)
{
    enum Change { MovedFix, MoreRecords, OtherSamples };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"a fix of the first part moved", MovedFix},
        {"the file holds records past the rescue's last", MoreRecords},
        {"the samples there are not the rescue's", OtherSamples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bvtest::CInstalledHost host;
        Project p;
        const QString rawData = p.folder + QStringLiteral("/RawData");
        const QString own = rawData + QStringLiteral("/RAW00001");
        CRawDataFile recording;
        recording.path = own;
        recording.name = QStringLiteral("RAW00001");
        Survey(recording, 0, 120);
        ASSERT_EQ(recording.Save(), 0);
        Survey(recording, 120, 200);
        const QString rescued = CRawDataRescue::Rescue(recording, p.name);
        ASSERT_EQ(rescued, p.folder + QStringLiteral("/Backups/RAW00001"));
        const QByteArray whole = ReadAll(rescued);
        ASSERT_TRUE(WriteAll(CRawDataFile::BinPathOf(rescued), "the rescue's samples"));
        ASSERT_TRUE(WriteAll(rawData + QStringLiteral("/BIN00001"), c.change == OtherSamples ? "other samples" : "the rescue's"));
        QByteArray kept = ReadAll(own);
        QString why;
        const QList<QByteArray> keptLines = bvtest::Lines(kept);
        // The 34th fix: record 102, after the two depth start markers.
        const QByteArray fix = RecordLines(kept).at(101);
        const qsizetype line = keptLines.indexOf(fix) + 1;
        if (c.change == MovedFix) {
            ASSERT_TRUE(fix.startsWith("POS ") && fix.contains("54.0000"));
            kept.replace(fix, QByteArray(fix).replace("54.0000", "54.0001"));
            why = QStringLiteral("its record at line %1 is not among the rescued recording's records").arg(line);
        } else if (c.change == MoreRecords) {
            kept = whole + RecordLines(whole).last() + "\r\n";
            why = QStringLiteral("its record at line %1 stands in it more often than in the rescued recording")
                      .arg(bvtest::Lines(kept).size());
        } else {
            why = QStringLiteral("its echo samples [%1/BIN00001] are not the first part of the rescued ones [%2]")
                      .arg(rawData, CRawDataFile::BinPathOf(rescued));
        }
        ASSERT_TRUE(WriteAll(own, kept));
        const qsizetype keptRecords = RecordLines(kept).size();

        CRawDataFiles files;
        files.LoadFolder(rawData + QLatin1Char('/'), true);
        bvtest::CLogCapture log;
        const QStringList texts = CRawDataRescue::Adopt(p.Path(), files);
        ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join('\n'));
        EXPECT_EQ(texts[0], QStringLiteral("[Survey] Rescued recording [%1] belongs in [%2], which is kept as it was: %3. "
                                           "The rescued recording is in the project as [%4/RAW00002] (602 records), "
                                           "beside [%2] (%5 records); records the two hold alike are in the project "
                                           "twice.")
                                .arg(rescued, own, why, rawData)
                                .arg(keptRecords));
        EXPECT_EQ(QDir(rawData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({QStringLiteral("BIN00001"), QStringLiteral("BIN00002"), QStringLiteral("RAW00001"),
                               QStringLiteral("RAW00002")}));
        EXPECT_TRUE(Alike(ReadAll(own), kept));
        EXPECT_EQ(ReadAll(rawData + QStringLiteral("/BIN00001")), c.change == OtherSamples ? "other samples" : "the rescue's");
        // Written again under its new name, in the order the project holds its records.
        EXPECT_TRUE(Alike(LoadedLines(rawData + QStringLiteral("/RAW00002")), LoadedLines(rescued)));
        EXPECT_TRUE(Alike(ReadAll(rescued), whole));
        EXPECT_EQ(NameInside(rawData + QStringLiteral("/RAW00002")), "RAW00002");
        EXPECT_EQ(ReadAll(rawData + QStringLiteral("/BIN00002")), "the rescue's samples");
        ASSERT_EQ(files.GetCount(), 2u);
        ASSERT_TRUE(files.FindByName(QStringLiteral("RAW00001")) && files.FindByName(QStringLiteral("RAW00002")));
        EXPECT_TRUE(Alike(RecordLines(*files.FindByName(QStringLiteral("RAW00001"))), LoadedLines(own)));
        EXPECT_TRUE(Alike(RecordLines(*files.FindByName(QStringLiteral("RAW00002"))),
                          LoadedLines(rawData + QStringLiteral("/RAW00002"))));
        EXPECT_FALSE(QFileInfo::exists(CRawDataRescue::MarkerOf(rescued)));
    }
}

// A replacement that cannot be written (the disk is still full) changes nothing: the first part
// stays in RawData and in the project, the rescue stays marked where it lies, and the surveyor is
// told; the next open brings it in.
TEST(RawDataRescue, AReplacementThatCannotBeWrittenLeavesBothAsTheyWere)
{
    bvtest::CInstalledHost host;
    Project p;
    const QString rawData = p.folder + QStringLiteral("/RawData");
    const QString own = rawData + QStringLiteral("/RAW00001");
    CRawDataFile recording;
    recording.path = own;
    recording.name = QStringLiteral("RAW00001");
    Survey(recording, 0, 120);
    ASSERT_EQ(recording.Save(), 0);
    const QByteArray firstPart = ReadAll(own);
    Survey(recording, 120, 200);
    const QString rescued = CRawDataRescue::Rescue(recording, p.name);
    ASSERT_EQ(rescued, p.folder + QStringLiteral("/Backups/RAW00001"));
    const QByteArray whole = ReadAll(rescued);
    {
        CRawDataFiles files;
        files.LoadFolder(rawData + QLatin1Char('/'), true);
        bvtest::CLogCapture log;
        QStringList texts;
        {
            bvtest::CFileSizeLimit full(static_cast<std::uint64_t>(firstPart.size()));
            ASSERT_TRUE(full.IsActive());
            texts = CRawDataRescue::Adopt(p.Path(), files);
        }
        ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join('\n'));
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it "
                                                       "could not take the place of [%2], whose 362 records are all "
                                                       "among its 602 ([%2] ").arg(rescued, own)))
            << qPrintable(texts[0]);
        EXPECT_TRUE(texts[0].endsWith(QStringLiteral("File too large). Both are left as they were; the project tries "
                                                     "again when it is opened next.")))
            << qPrintable(texts[0]);
        EXPECT_TRUE(Alike(ReadAll(own), firstPart));
        EXPECT_TRUE(Alike(ReadAll(rescued), whole));
        EXPECT_TRUE(QFileInfo::exists(CRawDataRescue::MarkerOf(rescued)));
        EXPECT_EQ(QDir(rawData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("RAW00001")});
        ASSERT_EQ(files.GetCount(), 1u);
        EXPECT_TRUE(Alike(RecordLines(*files.FindByName(QStringLiteral("RAW00001"))), LoadedLines(own)));
    }
    CRawDataFiles files;
    files.LoadFolder(rawData + QLatin1Char('/'), true);
    EXPECT_TRUE(CRawDataRescue::Adopt(p.Path(), files).isEmpty());
    EXPECT_TRUE(Alike(ReadAll(own), whole));
    ASSERT_EQ(files.GetCount(), 1u);
    EXPECT_TRUE(Alike(RecordLines(*files.FindByName(QStringLiteral("RAW00001"))), LoadedLines(own)));
}

// A crash while a recording was rescued or backed up leaves the writer's temporaries in the rescue
// places. When the project opens they are settled before the rescued recordings are read: a whole
// marker that never took its name marks its recording (which then comes back), a newer whole
// backup copy takes the old one's place; a marker in a Rescued folder that names another
// project's recording is that project's and is left as it is. None is taken as a recording.
TEST(RawDataRescue, WhatASaveThatDidNotEndLeftInTheRescuePlacesIsSettled)
{
    bvtest::CInstalledHost host;
    Project p;
    const QString rawData = p.folder + QStringLiteral("/RawData");
    const QString backups = p.folder + QStringLiteral("/Backups");
    // RAW00001 was rescued to the data folder, and the run ended while its marker was written.
    CRawDataFile rescued;
    Survey(rescued, 0, 40);
    rescued.path = rawData + QStringLiteral("/RAW00001");
    rescued.name = QStringLiteral("RAW00001");
    ASSERT_TRUE(QDir(backups).removeRecursively());
    ASSERT_TRUE(WriteAll(backups, "not a folder"));
    const QString place = CRawDataRescue::Rescue(rescued, p.name);
    ASSERT_EQ(place, p.dataRescue + QStringLiteral("/RAW00001"));
    ASSERT_TRUE(QFile::remove(backups));
    ASSERT_TRUE(QDir().mkpath(backups));
    const QString marker = CRawDataRescue::MarkerOf(place);
    ASSERT_TRUE(QFile::rename(marker, marker + QStringLiteral(".new-2736-03c5e1b7a9d0f248")));
    const QByteArray rescuedText = ReadAll(place);
    // Another project of the name rescued its RAW00002 there, and its marker did not take its name either.
    ASSERT_TRUE(WriteAll(p.dataRescue + QStringLiteral("/RAW00002"), ReadAll(place)));
    const QString otherMarker = p.dataRescue + QStringLiteral("/RAW00002.rescued.new-77-000000000000000a");
    ASSERT_TRUE(WriteAll(otherMarker, "/elsewhere/" + p.name.toUtf8() + "/RawData/RAW00002\n"));
    // RAW00003 is in RawData, its backup copy was being replaced by a newer one.
    CRawDataFile third;
    third.path = rawData + QStringLiteral("/RAW00003");
    third.name = QStringLiteral("RAW00003");
    Survey(third, 100, 110);
    ASSERT_EQ(third.Save(), 0);
    ASSERT_EQ(third.CopyToBackups(), 0);
    Survey(third, 110, 130);
    ASSERT_EQ(third.Save(), 0);
    const QByteArray thirdText = ReadAll(third.path);
    ASSERT_TRUE(WriteAll(backups + QStringLiteral("/RAW00003.new-2736-00000000000000e1"), thirdText));

    CRawDataFiles files;
    files.LoadFolder(rawData + QLatin1Char('/'), true);
    ASSERT_EQ(files.GetCount(), 1u);
    bvtest::CLogCapture log;
    const QStringList texts = CRawDataRescue::Adopt(p.Path(), files);
    EXPECT_TRUE(texts.isEmpty()) << qPrintable(texts.join('\n'));

    QStringList names;
    for (const CRawDataFile* f : files.Files())
        names << QStringLiteral("%1 %2").arg(f->name).arg(f->GetRecordCount());
    EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(), "RAW00003 92, RAW00001 122");
    EXPECT_EQ(QDir(rawData).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("RAW00001"), QStringLiteral("RAW00003")}));
    EXPECT_TRUE(Alike(ReadAll(rawData + QStringLiteral("/RAW00001")), rescuedText));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("RAW00001"), QStringLiteral("RAW00003")}));
    EXPECT_TRUE(Alike(ReadAll(backups + QStringLiteral("/RAW00003")), thirdText));
    EXPECT_TRUE(Alike(ReadAll(backups + QStringLiteral("/RAW00001")), rescuedText));
    // The other project's rescue is left as it was.
    EXPECT_EQ(QDir(p.dataRescue).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("RAW00002"), QStringLiteral("RAW00002.rescued.new-77-000000000000000a")}));
    for (const QString& line :
         {QStringLiteral("[Survey] [%1.new-2736-03c5e1b7a9d0f248] was left by a save of [%1] that did not end: there is no marker; "
                         "it takes its place.").arg(marker),
          QStringLiteral("[Survey] [%1/RAW00003.new-2736-00000000000000e1] was left by a save of [%1/RAW00003] that did not end: it is "
                         "the whole newer save: the 32 records of [%1/RAW00003] are among its 92; it takes its place.")
              .arg(backups),
          QStringLiteral("[Survey] Rescued recording [%1] brought into the project as [%2/RAW00001].").arg(place, rawData)})
        EXPECT_TRUE(log.Contains(line)) << qPrintable(line) << "\n---\n" << qPrintable(log.Entries().join('\n'));
}

// Two files of one recording are compared by the records they hold, each as often as it stands
// and in any order: a save writes the depth start markers first, a load sorts them in by time,
// and every save derives them again, so they are left out. Line ends and header lines say
// nothing of the records, and a cut last line is no record.
TEST(RawDataRescue, FilesAreComparedByTheRecordsTheyHoldInAnyOrder)
{
    const QByteArray fix0 = "POS 00000003 00000005 1700000000.500 0.200 600000.500 5770000.250 45.100 2.300 4.5 52.1 1.7\n";
    const QByteArray fix1 = "POS 00000003 00000005 1700000001.500 0.200 600001.500 5770000.250 45.100 2.300 4.5 52.1 1.7\n";
    const QByteArray fix2 = "POS 00000003 00000005 1700000002.500 0.200 600002.500 5770000.250 45.100 2.300 4.5 52.1 1.7\n";
    const QByteArray depth = "DPT 00000001 00000005 1700000001.500 0.200 12.340 0.000\n";
    const QByteArray markLo = "DPT 00000004 00000000 1700000001.500 0.000 0.000 0.000\n";
    const QByteArray markHi = "DPT 00000008 00000000 1700000002.500 0.000 0.000 0.000\n";
    const QByteArray head = "NAM RAW00001\nCMT\n";
    struct Case {
        const char* name;
        QByteArray part;
        QByteArray whole;
        bool held;
        qint64 records;
        qint64 rescued;
        QString why;   // %1 the whole file
    };
    const Case cases[] = {
        {"the same records, the markers first and sorted in", head + markLo + fix0 + fix1 + depth,
         head + fix0 + markLo + fix1 + depth + fix2, true, 4, 5, {}},
        {"a marker the other lacks", head + markHi + markLo + fix0 + fix1, head + fix0 + fix1 + fix2, true, 4, 3, {}},
        {"another comment and other line ends", "NAM RAW00001\r\nCMT wall\r\n" + fix1.chopped(1) + "\r\n" + fix0,
         head + fix0 + fix1, true, 2, 2, {}},
        {"a cut last line", head + fix0 + fix2.left(30), head + fix0, true, 1, 1, {}},
        {"a record the other lacks", head + fix0 + fix2 + fix1, head + fix1 + fix0, false, 3, 2,
         QStringLiteral("its record at line 4 is not among %1's records")},
        {"a record more often than in the other", head + fix0 + fix1 + fix0, head + fix0 + fix1 + fix2, false, 3, 3,
         QStringLiteral("its record at line 5 stands in it more often than in %1")},
        {"a depth that is no marker", head + depth + fix0, head + markLo + fix0, false, 2, 2,
         QStringLiteral("its record at line 3 is not among %1's records")},
    };
    const QString folder = bvtest::NewTempFolder();
    const QString part = folder + QStringLiteral("/part");
    const QString whole = folder + QStringLiteral("/whole");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(part, c.part));
        ASSERT_TRUE(WriteAll(whole, c.whole));
        const SHeld held = RecordsHeld(part, whole, QStringLiteral("[whole]"));
        EXPECT_EQ(held.whole, c.held);
        EXPECT_EQ(held.records, c.records);
        EXPECT_EQ(held.rescued, c.rescued);
        EXPECT_EQ(held.why, c.why.isEmpty() ? QString() : c.why.arg(QStringLiteral("[whole]")));
    }
    const SHeld missing = RecordsHeld(folder + QStringLiteral("/none"), whole, QStringLiteral("[whole]"));
    EXPECT_FALSE(missing.whole);
    EXPECT_EQ(missing.why, QStringLiteral("it cannot be read: No such file or directory"));
}

// Recordings of some hundred thousand records (read in blocks, their digests put in order in
// groups) are compared as the small ones are: each record as often as it stands, in any order,
// both ways.
TEST(RawDataRescue, LargeRecordingsAreComparedRecordForRecord)
{
    const int n = 150000;
    const auto fix = [](int i) {
        return "POS 00000003 00000005 " + QByteArray::number(1700000000 + i) + ".500 0.200 600000.500 5770000.250 "
               "45.100 2.300 4.5 52.1 1.7\n";
    };
    QByteArray forward = "NAM RAW00001\n";
    QByteArray backward = "NAM RAW00001\n";
    for (int i = 0; i < n; ++i) {
        forward += fix(i);
        backward += fix(n - 1 - i);
    }
    forward += fix(7);   // a record that stands twice
    const qsizetype at = backward.indexOf(fix(90000));
    struct Case {
        const char* name;
        QByteArray part, whole;
        bool held;
        QString why;   // %1 the whole file
        qint64 partLacks, wholeLacks;   // the records of each that the other lacks
    };
    const Case cases[] = {
        {"the same records in another order", forward, backward + fix(7), true, {}, 0, 0},
        {"one stands once in the other", forward, backward, false,
         QStringLiteral("its record at line %1 stands in it more often than in %2").arg(n + 2), 1, 0},
        {"one is not in the other", forward, QByteArray(backward).remove(at, fix(90000).size()) + fix(7), false,
         QStringLiteral("its record at line 90002 is not among %1's records"), 1, 0},
        {"each holds one the other lacks", forward + fix(n), backward + fix(7) + fix(n + 1), false,
         QStringLiteral("its record at line %1 is not among %2's records").arg(n + 3), 1, 1},
    };
    const QString folder = bvtest::NewTempFolder();
    const QString part = folder + QStringLiteral("/part");
    const QString whole = folder + QStringLiteral("/whole");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(part, c.part));
        ASSERT_TRUE(WriteAll(whole, c.whole));
        const SHeld held = RecordsHeld(part, whole, QStringLiteral("[whole]"));
        EXPECT_EQ(held.whole, c.held);
        EXPECT_EQ(held.records, c.part.count('\n') - 1);
        EXPECT_EQ(held.rescued, c.whole.count('\n') - 1);
        EXPECT_EQ(held.why, c.why.isEmpty() ? QString() : c.why.arg(QStringLiteral("[whole]")));
        std::vector<SRecordEntry> mine, theirs;
        qint64 records = 0;
        QString why;
        ASSERT_TRUE(ReadRecordEntries(part, QStringLiteral("it"), mine, records, why)) << qPrintable(why);
        ASSERT_TRUE(ReadRecordEntries(whole, QStringLiteral("it"), theirs, records, why)) << qPrintable(why);
        EXPECT_EQ(EntriesLacking(mine, theirs), c.partLacks);
        EXPECT_EQ(EntriesLacking(theirs, mine), c.wholeLacks);
        EXPECT_EQ(RecordLineCount(part), c.part.count('\n') - 1);
    }
    EXPECT_EQ(RecordLineCount(folder + QStringLiteral("/none")), -1);
}
