// Recordings that could not be written into RawData: where they are rescued, that nothing ever
// writes over them (new recordings, backup copies, later rescues) and how the project takes them
// back when it opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "RawFileTestSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataFiles.h"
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
    struct Case { const char* where; const char* file; };
    const Case cases[] = {
        {"Backups", "RAW00001"},
        {"data", "RAW00002"},
        {"temp", "BIN00003"},
        {"RawData", "RAW00004"},
    };
    Project p;
    for (const Case& c : cases) {
        const QString where = QLatin1String(c.where);
        const QString folder = where == QLatin1String("data")   ? p.dataRescue
                               : where == QLatin1String("temp") ? p.tempRescue
                                                                : p.folder + QLatin1Char('/') + where;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteAll(folder + QLatin1Char('/') + QLatin1String(c.file), "rescued"));
    }
    CRawDataFiles files;
    CRawDataFile* next = files.NewFile(p.folder);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name, QStringLiteral("RAW00005"));
    EXPECT_EQ(CRawDataFiles::FreeFilePath(p.folder, nullptr), p.folder + QStringLiteral("/RawData/RAW00005"));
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
    EXPECT_TRUE(CRawDataRescue::Adopt(p.Path(), files).isEmpty());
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
