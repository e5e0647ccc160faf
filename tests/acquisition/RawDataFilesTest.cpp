// The raw data files of a project: naming new recordings, loading a folder, finding, saving,
// deleting, selection and extent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <ctime>

#include "RawFileTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"

using bvtest::WriteAll;

namespace {

// Runs the collection of a project's raw data files against a fresh temporary project folder for
// each test. The fixture creates RawData and Modified, and its helper makes file objects that
// point into RawData without writing anything, so a test sets up the list and the disk separately
// and can let them disagree. The rawData path ends in a slash, because names are appended to it
// directly. Objects handed to Add are never deleted by the tests. Numbering, loading, selection
// and extent are checked on the list, saving and deletion also on disk, with failures provoked by
// real folders and permissions.
class RawDataFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        project = bvtest::NewTempFolder();
        rawData = project + QStringLiteral("/RawData/");
        ASSERT_TRUE(QDir().mkpath(rawData));
        ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/Modified")));
    }
    CRawDataFile* Named(const QString& name)
    {
        auto* f = new CRawDataFile;
        f->name = name;
        f->path = rawData + name;
        return f;
    }
    QString project;
    QString rawData;
};

// Bit 0x2 makes the coordinates count; the time stays unset, as the extent does not depend on it.
CRawDataPosition* Grid(double e, double n, WORD flags = 0x2)
{
    auto* p = new CRawDataPosition;
    p->flags = flags;
    p->easting = e;
    p->northing = n;
    return p;
}

} // namespace

TEST_F(RawDataFilesTest, NewFileTakesTheFirstFreeNumberInCollectionAndOnDisk)
{
    CRawDataFiles files;
    files.Add(Named(QStringLiteral("RAW00001")));
    files.Add(Named(QStringLiteral("RAW00003")));
    // Numbers 1 and 3 are taken, so the gap at 2 is filled rather than 4 appended. The new file
    // joins the end of the list and gets its time zone at once.
    CRawDataFile* second = files.NewFile(project);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, QStringLiteral("RAW00002"));
    EXPECT_EQ(second->path, rawData + QStringLiteral("RAW00002"));
    EXPECT_EQ(files.GetLast(), second);
    EXPECT_FALSE(QFileInfo::exists(second->path)) << "nothing is written";
    EXPECT_FALSE(second->timeZone.isEmpty());

    // RAW00004 lies on disk without being loaded, BIN00005 without its RAW file: both are kept.
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("RAW00004"), "unreadable"));
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("BIN00005"), "echo"));
    // Now 1 to 3 are in the list, 4 is a RAW file on disk and 5 only a BIN file there; a new
    // recording under 4 or 5 would write over them, so 6 is next.
    CRawDataFile* next = files.NewFile(project);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name, QStringLiteral("RAW00006"));

    // Without a project folder there is nowhere to record.
    EXPECT_EQ(files.NewFile(QString()), nullptr);
    // The refused call added nothing: still 1, 3, 2 and 6.
    EXPECT_EQ(files.GetCount(), 4u);
}

TEST_F(RawDataFilesTest, NewFileGivesUpAfterTenThousand)
{
    CRawDataFiles files;
    // All names from RAW00001 to RAW10000 are taken in the list alone, with nothing on disk. The
    // search then ends with null instead of going on to 10001.
    for (int n = 1; n <= 10000; ++n)
        files.Add(Named(QString::asprintf("RAW%05d", n)));
    EXPECT_EQ(files.NewFile(project), nullptr);
    EXPECT_EQ(files.GetCount(), 10000u);
}

TEST_F(RawDataFilesTest, TimeZoneIsTheStandardBiasAndName)
{
    const char* old = std::getenv("TZ");
    // The value is copied, because setenv may invalidate the pointer getenv returned; after that,
    // old serves only to tell whether TZ was set.
    const QByteArray saved = old ? QByteArray(old) : QByteArray();
    struct {
        const char* tz;
        // The bias is in minutes to add to local time to reach UTC, so Berlin (UTC+1) gives -60
        // and New York (UTC-5) gives 300. It is the standard one with the standard name, so the
        // result is the same in summer.
        const char* text;
    } cases[] = {{"Europe/Berlin", "-60 \"CET\""}, {"America/New_York", "300 \"EST\""}, {"UTC", "0 \"UTC\""}};
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        // The C library takes up the changed TZ here.
        tzset();
        EXPECT_EQ(CRawDataFiles::CurrentTimeZone(), QString::fromLatin1(c.text)) << c.tz;
    }
    // TZ belongs to the whole process and would shift later tests. An unset variable is unset
    // again, as an empty TZ does not mean the same as none. The loop uses EXPECT, not ASSERT, so a
    // failed comparison still gets here.
    if (old)
        setenv("TZ", saved.constData(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(RawDataFilesTest, LoadFolderWithAndWithoutReading)
{
    bvtest::CInstalledHost installed;
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("RAW00001"), "NAM RAW00001\r\nSPD 00000000 00000000 1.000 0.000 2.00\r\n"));
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("RAW00002"), ""));   // cannot be read
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("BIN00001"), "echo"));
    ASSERT_TRUE(QDir().mkpath(rawData + QStringLiteral("RAW00003")));   // a folder

    CRawDataFiles read;
    read.LoadFolder(rawData, true);
    // With reading, the empty RAW00002 is dropped, and neither the BIN file nor the folder named
    // like a recording is taken.
    ASSERT_EQ(read.GetCount(), 1u);
    CRawDataFile* first = read.FindByName(QStringLiteral("RAW00001"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRecordCount(), 1u);
    // Reading a file in is no change to it, although it gained a record.
    EXPECT_EQ(first->modified, 0);
    EXPECT_EQ(first->path, rawData + QStringLiteral("RAW00001"));

    CRawDataFiles listed;
    listed.LoadFolder(rawData, false);
    // Without reading, the content is not looked at, so the empty RAW00002 is listed too.
    ASSERT_EQ(listed.GetCount(), 2u);
    for (const CRawDataFile* f : listed.Files()) {
        EXPECT_EQ(f->GetRecordCount(), 0u);
        // Files that are only listed count as modified while they hold no records, so SaveModified
        // tries them and has to refuse.
        EXPECT_EQ(f->modified, 1);
    }
    // Names are compared with their case.
    EXPECT_EQ(listed.FindByName(QStringLiteral("raw00001")), nullptr);

    // Saving the modified ones: the empty files are refused and the failure is reported.
    EXPECT_EQ(listed.SaveModified(), -1);
    // Adding a record marks the file as modified; the save writes it and sets the flag back to 0.
    first->AddRecord(new CRawDataSpeed);
    EXPECT_EQ(read.SaveModified(), 0);
    EXPECT_EQ(first->modified, 0);
}

TEST_F(RawDataFilesTest, ContainsSelectionAndDeletion)
{
    CRawDataFiles files;
    CRawDataFile* a = Named(QStringLiteral("RAW00001"));
    CRawDataFile* b = Named(QStringLiteral("RAW00002"));
    files.Add(a);
    files.Add(b);
    CRawDataFile samePath;
    samePath.path = a->path;
    CRawDataFile other;
    other.name = QStringLiteral("RAW00009");
    other.path = rawData + other.name;
    EXPECT_TRUE(files.Contains(a));
    // A different object with the same path counts as contained, even though it has no name.
    EXPECT_TRUE(files.Contains(&samePath));
    EXPECT_FALSE(files.Contains(&other));

    files.SetSelected(b);
    EXPECT_EQ(a->selected, 0);
    EXPECT_EQ(b->selected, 1);
    // Selecting a file that is not in the list leaves nothing selected.
    files.SetSelected(&other);
    EXPECT_EQ(b->selected, 0);

    ASSERT_TRUE(WriteAll(a->path, "x"));
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("BIN00001"), "x"));
    ASSERT_TRUE(WriteAll(project + QStringLiteral("/Modified/RAW00001"), "x"));
    ASSERT_TRUE(WriteAll(b->path, "x"));
    files.DeleteFile(a);
    EXPECT_EQ(files.GetCount(), 1u);
    // The paths are built from the folder, not read from a, which is not to be used once
    // DeleteFile has taken it out of the list.
    EXPECT_FALSE(QFileInfo::exists(rawData + QStringLiteral("RAW00001")));
    EXPECT_FALSE(QFileInfo::exists(rawData + QStringLiteral("BIN00001")));
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/Modified/RAW00001")));

    // With false only the list is emptied and RAW00002 stays on disk; the entry added next points
    // to that same file, so that RemoveAll(true) has something to delete.
    files.RemoveAll(false);
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_TRUE(QFileInfo::exists(rawData + QStringLiteral("RAW00002")));
    CRawDataFile* c = Named(QStringLiteral("RAW00002"));
    files.Add(c);
    files.RemoveAll(true);
    EXPECT_FALSE(QFileInfo::exists(rawData + QStringLiteral("RAW00002")));
}

// A file that cannot be deleted from disk stays in the project whole (its BIN file and edited
// copy with it), and the failure names the file and the system's reason, in the log and to the
// caller; a companion left behind after its RAW file went is told too. Failures made for real:
// a folder where a file is expected, and a RawData folder its user may not write.
TEST_F(RawDataFilesTest, DeletionThatFailsKeepsTheFileAndSaysWhy)
{
    const QString raw = rawData + QStringLiteral("RAW00001");
    const QString bin = rawData + QStringLiteral("BIN00001");
    const QString edited = project + QStringLiteral("/Modified/RAW00001");
    const struct {
        const char* what;
        // Exactly one of the two paths is a folder, which stops the deletion at the RAW file or
        // only after it.
        bool rawIsFolder;      // else the BIN file is a folder
        bool kept;             // the file stays in the list
        QStringList onDisk;    // what is there afterwards
        QString why;
    } cases[] = {
        {"RAW file is a folder", true, true, {raw, bin, edited},
         QStringLiteral("The raw data file [%1] could not be deleted: Is a directory. It stays in the project as it was, "
                        "with its BIN file and edited copy.").arg(raw)},
        {"BIN file is a folder", false, false, {bin},
         QStringLiteral("The raw data file [%1] was deleted, but [%2] (Is a directory) could not be deleted and is left "
                        "on disk.").arg(raw, bin)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind, which may be a folder with content or a plain
        // file.
        for (const QString& path : {raw, bin, edited})
            ASSERT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : (!QFileInfo::exists(path) || QFile::remove(path)));
        const QString folder = c.rawIsFolder ? raw : bin;
        ASSERT_TRUE(QDir().mkpath(folder));
        // With something inside, the folder cannot be removed as an empty one either.
        ASSERT_TRUE(WriteAll(folder + QStringLiteral("/inside"), "x"));
        for (const QString& path : {raw, bin, edited}) {
            if (path != folder) {
                ASSERT_TRUE(WriteAll(path, "x"));
            }
        }
        CRawDataFiles files;
        CRawDataFile* file = Named(QStringLiteral("RAW00001"));
        files.Add(file);
        bvtest::CLogCapture log;
        QString why;
        // False does not always mean that the file is still listed. If the RAW file cannot go,
        // nothing else is touched and the entry stays; if only the BIN file fails, RAW and edited
        // copy are gone, the entry too, and the text names the leftover.
        EXPECT_FALSE(files.DeleteFile(file, &why));
        EXPECT_EQ(why, c.why);
        // The log gets one error with the same text the caller receives, after the "[Survey] "
        // prefix.
        EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")), QStringList{QStringLiteral("[Survey] ") + c.why});
        EXPECT_EQ(files.GetCount(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(files.FindByName(QStringLiteral("RAW00001")), file);
        }
        QStringList there;
        // Same order as in onDisk, since the two lists are compared element by element.
        for (const QString& path : {raw, bin, edited})
            if (QFileInfo::exists(path))
                there << path;
        EXPECT_EQ(there, c.onDisk);
    }

    // Delete all: the files that can go, go; the one that cannot stays, told.
    ASSERT_TRUE(QDir(bin).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(raw));
    ASSERT_TRUE(WriteAll(raw + QStringLiteral("/inside"), "x"));
    ASSERT_TRUE(WriteAll(rawData + QStringLiteral("RAW00002"), "x"));
    CRawDataFiles files;
    files.Add(Named(QStringLiteral("RAW00001")));
    files.Add(Named(QStringLiteral("RAW00002")));
    QStringList failures;
    // One failure does not stop the rest: RAW00002 comes after the stuck file and is still
    // deleted.
    files.RemoveAll(true, &failures);
    EXPECT_EQ(failures, QStringList{cases[0].why});
    ASSERT_EQ(files.GetCount(), 1u);
    EXPECT_EQ(files.Files()[0]->name, QStringLiteral("RAW00001"));
    EXPECT_FALSE(QFileInfo::exists(rawData + QStringLiteral("RAW00002")));

    // A RawData folder its user may not write.
    const QString shared = bvtest::NewUnprivilegedFolder(QStringLiteral("rawdelete"));
    const QString locked = shared + QStringLiteral("/RawData/RAW00003");
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/RawData")));
    ASSERT_TRUE(WriteAll(locked, "x"));
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(shared + QStringLiteral("/RawData")));
    // Removing a file needs write permission on its folder, not on the file, so taking the
    // folder's write bit is enough.
    ASSERT_TRUE(QFile::setPermissions(shared + QStringLiteral("/RawData"),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The superuser is not held back by permission bits, so the deletion runs as an ordinary user.
    // Result, list size, disk state and message come back as one string, which is checked outside.
    const std::string outcome = bvtest::RunUnprivileged([&] {
        CRawDataFiles mine;
        auto* f = new CRawDataFile;
        f->name = QStringLiteral("RAW00003");
        f->path = locked;
        mine.Add(f);
        QString text;
        const bool deleted = mine.DeleteFile(f, &text);
        return (deleted ? std::string("deleted") : std::string("kept")) + ", listed " + std::to_string(mine.GetCount()) +
            ", on disk " + (QFileInfo::exists(locked) ? "yes" : "no") + ": " + text.toStdString();
    });
    EXPECT_EQ(outcome, "kept, listed 1, on disk yes: The raw data file [" + locked.toStdString() +
                           "] could not be deleted: Permission denied. It stays in the project as it was, with its BIN "
                           "file and edited copy.");
    // Without the write bit the file could not be removed from this folder afterwards.
    QFile::setPermissions(shared + QStringLiteral("/RawData"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(RawDataFilesTest, ExtentSkipsZeroCoordinatesAndHiddenFiles)
{
    CRawDataFiles files;
    CRawDataFile* shown = Named(QStringLiteral("RAW00001"));
    shown->AddRecord(Grid(100.0, 200.0));
    // Taken in, this position would raise the upper northing from 260 to 900; the next one,
    // without the grid bit, would raise the easting from 120 to 150.
    shown->AddRecord(Grid(0.0, 900.0));      // easting 0: ignored
    shown->AddRecord(Grid(150.0, 250.0, 0x1));   // no grid bit
    shown->AddRecord(Grid(120.0, 260.0));
    CRawDataFile* hidden = Named(QStringLiteral("RAW00002"));
    // A hidden file must not pull the lower corner down to -500.
    hidden->visible = 0;
    hidden->AddRecord(Grid(-500.0, -500.0));
    files.Add(shown);
    files.Add(hidden);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    files.GetExtent(x0, y0, x1, y1);
    EXPECT_EQ(x0, 100.0);
    EXPECT_EQ(y0, 200.0);
    EXPECT_EQ(x1, 120.0);
    EXPECT_EQ(y1, 260.0);

    files.visible = 0;
    double a = 1, b = 1, c = 1, d = 1;
    files.GetExtent(a, b, c, d);
    // With the whole collection hidden, the corners passed in stay untouched: 1 + 1 + 1 + 1 = 4.
    EXPECT_EQ(a + b + c + d, 4.0);
}
