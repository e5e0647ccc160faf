/*
 * Packs a small project folder into zip, tar and ISO 9660 archives and has outside programs,
 * bsdtar and isoinfo, list the result, so that the writer is not judged by its own reader. The
 * files on disk and both kinds of listing become a map from relative name to size; one comparison
 * thus finds missing, extra and wrongly sized entries, whatever their order. Contents are not
 * compared. Pack holds the order of calls for a whole folder: open, set the base folder, add,
 * close. The last test goes through refused calls and what they leave behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <string>

#include "foundation/HelperFiles.h"
#include "project/Compress.h"
#include "support/TestSupport.h"

namespace {

using Listing = std::map<std::string, long long>;  // entry name -> size

// Makes the parent folders first. False means that the file could not be opened or took fewer
// bytes than given; an empty array counts as success, as 0 equals 0.
bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A project folder with files of several sizes, a read-only file, a name with a space and the
// empty sub-folders every project has.
QString MakeProjectFolder(const QString& folder)
{
    // EXPECT and not ASSERT, because the function returns a value and ASSERT can be used just
    // where nothing is returned.
    EXPECT_TRUE(CreateProjectFolders(folder));
    QByteArray raw(20000, '\0');
    for (int i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>((i * 7919) & 0xFF);
    EXPECT_TRUE(Write(folder + QStringLiteral("/harbour.bvp"), "<project>\n</project>\n"));
    EXPECT_TRUE(Write(folder + QStringLiteral("/RawData/RAW0001.raw"), raw));
    EXPECT_TRUE(Write(folder + QStringLiteral("/Backups/empty.bvp"), QByteArray()));
    EXPECT_TRUE(Write(folder + QStringLiteral("/Maps/sheet 2/notes.txt"), "north sheet\n"));
    const QString readOnly = folder + QStringLiteral("/Soundings/SNDG00001");
    EXPECT_TRUE(Write(readOnly, "fixed\n"));
    // Done after the writing, since an ordinary user could not open the file for writing any more.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return folder;
}

Listing FilesOnDisk(const QString& folder)
{
    Listing files;
    // Folders are left out, so the empty sub-folders of the project do not count in any
    // comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files[QDir(folder).relativeFilePath(it.filePath()).toStdString()] = it.fileInfo().size();
    }
    return files;
}

// Regular entries as bsdtar lists them: mode, links, owner, group, size, month, day, time, name.
Listing ListWithBsdtar(const QString& archive, bool* allMode0644)
{
    int code = -1;
    const QString out = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), archive}, {}, &code));
    EXPECT_EQ(code, 0) << out.toStdString();
    // The flag stays true for an archive without regular entries, so it has a meaning only
    // together with the listing.
    Listing entries;
    *allMode0644 = true;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 9 || !f[0].startsWith(QLatin1Char('-')))
            continue;
        *allMode0644 = *allMode0644 && f[0] == QLatin1String("-rw-r--r--");
        // The split has cut names at their spaces; "Maps/sheet 2/notes.txt" arrives in two pieces
        // and is joined again from field 8 on.
        entries[f.mid(8).join(QLatin1Char(' ')).toStdString()] = f[4].toLongLong();
    }
    return entries;
}

// Regular files of an ISO 9660 image by their Rock Ridge names, from "isoinfo -R -l".
Listing ListWithIsoinfo(const QString& image)
{
    int code = -1;
    const QString out = QString::fromUtf8(
        bvtest::RunProgram(QStringLiteral("isoinfo"), {QStringLiteral("-R"), QStringLiteral("-l"), QStringLiteral("-i"), image}, {}, &code));
    EXPECT_EQ(code, 0) << out.toStdString();
    Listing entries;
    QString dir;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("Directory listing of /"))) {
            // The prefix is 22 characters long including the slash, so the root gives an empty
            // text and other folders a relative path that ends in a slash, ready for the name.
            dir = line.mid(22).trimmed();
            continue;
        }
        if (!line.startsWith(QLatin1Char('-')))
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The name is cut from the line itself, behind the bracketed column, so spaces within it
        // survive.
        const qsizetype bracket = line.indexOf(QLatin1Char(']'));
        entries[(dir + line.mid(bracket + 1).trimmed()).toStdString()] = f[4].toLongLong();
    }
    return entries;
}

// Returns -10 when the archive cannot be opened, which keeps that case apart from the -1 of a
// failed add. Close runs even after a failed add, so the files stored until then can still be
// listed; the add's failure takes precedence in the result.
int Pack(const QString& folder, const QString& archive, int format, QString* error = nullptr)
{
    CCompress c;
    if (c.Open(archive, CCompress::kModeWrite, format) != 0)
        return -10;
    c.SetBaseFolder(folder);
    const int added = c.AddFolder(folder, 1);
    const int closed = c.Close();
    if (error)
        *error = c.GetLastError();
    return added != 0 ? added : closed;
}

} // namespace

TEST(ProjectArchive, EveryFormatHoldsTheFilesRelativeToTheProjectFolder)
{
    BV_REQUIRE_PEER("bsdtar");
    BV_REQUIRE_PEER("isoinfo");
    const QString folder = MakeProjectFolder(bvtest::NewTempFolder(QStringLiteral("archived")));
    const Listing expected = FilesOnDisk(folder);
    // Makes sure that the comparisons below do not succeed with two empty listings.
    ASSERT_EQ(expected.size(), 5u);
    ASSERT_EQ(expected.count("RawData/RAW0001.raw"), 1u);

    struct Case {
        int format;
        const char* name;
    };
    for (const Case& c : {Case{CCompress::kFormatZip, "project.zip"}, Case{CCompress::kFormatTar, "project.tar"},
                          Case{CCompress::kFormatIso9660, "project.iso"}}) {
        SCOPED_TRACE(c.name);
        const QString archive = bvtest::NewTempFolder() + QLatin1Char('/') + QString::fromLatin1(c.name);
        QString error;
        ASSERT_EQ(Pack(folder, archive, c.format, &error), 0) << error.toStdString();
        if (c.format == CCompress::kFormatIso9660) {
            EXPECT_EQ(ListWithIsoinfo(archive), expected);
        } else {
            bool mode0644 = false;
            EXPECT_EQ(ListWithBsdtar(archive, &mode0644), expected);
            // One of the files is read-only on disk, so this shows that the archive does not take
            // over the mode found there.
            EXPECT_TRUE(mode0644);
        }
    }
}

TEST(ProjectArchive, ReadOnlyFilesAreStoredForAnOrdinaryUser)
{
    BV_REQUIRE_PEER("bsdtar");
    const QString folder = bvtest::NewUnprivilegedFolder(QStringLiteral("readonly-archive"));
    const QString project = folder + QStringLiteral("/project");
    ASSERT_TRUE(QDir().mkpath(project));
    MakeProjectFolder(project);
    // Folders are included, as they need the new owner too; the project folder itself is not among
    // the entries and is handed over separately.
    QDirIterator it(project, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(project));
    while (it.hasNext())
        ASSERT_TRUE(bvtest::HandOverToUnprivileged(it.next()));
    const QString archive = folder + QStringLiteral("/project.tar");
    // Run without privileges because root could read the files whatever their permission bits say.
    // The result comes back as text.
    const std::string outcome = bvtest::RunUnprivileged([&] {
        return "result " + std::to_string(Pack(project, archive, CCompress::kFormatTar));
    });
    EXPECT_EQ(outcome, "result 0");
    bool mode0644 = false;
    const Listing entries = ListWithBsdtar(archive, &mode0644);
    EXPECT_EQ(entries.count("Soundings/SNDG00001"), 1u);
    EXPECT_EQ(entries, FilesOnDisk(project));
}

TEST(ProjectArchive, FailuresAreReported)
{
    BV_REQUIRE_PEER("bsdtar");
    const QString folder = MakeProjectFolder(bvtest::NewTempFolder(QStringLiteral("failing")));
    const QString out = bvtest::NewTempFolder();

    // A file that cannot be read makes the folder's result a failure; the other files are stored.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone.raw"), folder + QStringLiteral("/RawData/RAW0002.raw")));
    // The link points to a file that does not exist, so reading it fails for root as well.
    EXPECT_EQ(Pack(folder, out + QStringLiteral("/a.tar"), CCompress::kFormatTar), -1);
    bool mode0644 = false;
    EXPECT_EQ(ListWithBsdtar(out + QStringLiteral("/a.tar"), &mode0644).size(), 5u);

    CCompress c;
    EXPECT_EQ(c.AddFolder(folder + QStringLiteral("/missing"), 1), -1);
    EXPECT_EQ(c.AddFile(folder + QStringLiteral("/harbour.bvp")), -1) << "no archive is open";
    // This call has a format that is refused, the next one a mode that is refused.
    EXPECT_EQ(c.Open(out + QStringLiteral("/b.zip"), 1, 4), -1);
    EXPECT_EQ(c.Open(out + QStringLiteral("/b.zip"), 3, 1), -1);
    EXPECT_EQ(c.Open(out + QStringLiteral("/no/such/folder/b.zip"), 1, 1), -1);
    EXPECT_FALSE(c.GetLastError().isEmpty());

    ASSERT_EQ(c.Open(out + QStringLiteral("/b.zip"), 1, CCompress::kFormatZip), 0);
    EXPECT_EQ(c.AddFile(folder + QStringLiteral("/harbour.bvp")), 0);
    // The refused call also closes the archive that was open, which leaves b.zip complete with its
    // one file.
    EXPECT_EQ(c.Open(out + QStringLiteral("/c.zip"), 1, CCompress::kFormatZip), -1) << "one archive at a time";
    EXPECT_FALSE(c.IsOpen()) << "the first archive was closed";
    const Listing b = ListWithBsdtar(out + QStringLiteral("/b.zip"), &mode0644);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b.count(folder.toStdString() + "/harbour.bvp"), 1u) << "without a base folder the full path is the name";

    ASSERT_EQ(c.Open(out + QStringLiteral("/b.zip"), CCompress::kModeRead, CCompress::kFormatZip), 0);
    EXPECT_EQ(c.AddFile(folder + QStringLiteral("/harbour.bvp")), -1) << "an archive opened for reading takes nothing";
    EXPECT_EQ(c.Close(), 0);
    // Opening for reading, the refused add and the close have left the archive's entries
    // unchanged.
    EXPECT_EQ(ListWithBsdtar(out + QStringLiteral("/b.zip"), &mode0644), b);
}
