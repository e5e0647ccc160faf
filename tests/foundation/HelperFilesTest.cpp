/*
 * Checks the helpers for folders, paths, file tests, stored settings and the starting of programs
 * against real files and this process's own environment. A test usually builds a scratch folder,
 * calls a helper, and compares both the result and what is then on disk. The tests share
 * environment variables and the program root, so one that changes them puts them back before it
 * ends. The registry tests write through CProfile and read through the helpers, which ties both to
 * one store. The tests that start programs put a recording script in place of the real program and
 * wait for the file it writes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using bvplatform::CProfile;

namespace {

// Points the program root somewhere else for one test.
class CProgramRootScope {
public:
    // Takes effect for the whole process, so helpers called anywhere in the test see the new root
    // until the scope ends.
    explicit CProgramRootScope(const QString& root) { bvplatform::SetProgramRootOverride(root); }
    // Goes back to the stage folder, not to the root that was set before. Scopes therefore must
    // not be nested: the end of an inner one would also end the effect of the outer one.
    ~CProgramRootScope() { bvplatform::SetProgramRootOverride(bvtest::StageDir()); }
};

// Replaces the whole content of the file. ASSERT_TRUE needs a function returning void and leaves
// only this function, so after a failed open the test is marked as failed but its next lines still
// run.
void WriteHelperFile(const QString& path, const QByteArray& data)
{
    // The destructor closes the file and writes out what is buffered, so the data is on disk when
    // the caller goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

// A file that cannot be opened gives an empty array, just as an empty file does. Comparing with
// non-empty content therefore also shows that the file is there.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A shell script that writes its argument count and arguments, one per line, into a file.
void WriteArgumentRecorder(const QString& script, const QString& output)
{
    // The script writes to a .tmp name and then renames it. A rename within one folder happens in
    // one step, so WaitForFile(), which looks for the final name, cannot read a half-written file.
    // The quoted "$@" keeps an argument with spaces whole: the single argument "a b" gives the
    // lines "1" and "a b".
    WriteHelperFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + QFile::encodeName(output) + ".tmp\"\nmv \"" +
                          QFile::encodeName(output) + ".tmp\" \"" + QFile::encodeName(output) + "\"\n");
    // The script is started as a program by its path, so without the execute permission the start
    // would fail.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for a file written by a started program (it runs detached).
QByteArray WaitForFile(const QString& path)
{
    // EXPECT and not ASSERT, because this function returns a value. If 20 s pass without the file,
    // ReadFile() gives an empty array and the caller's comparison fails as well.
    EXPECT_TRUE(bvtest::PumpUntil([&path] { return QFileInfo::exists(path); }, 20000)) << path.toStdString();
    return ReadFile(path);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Folders

TEST(HelperFolders, DataFoldersBelowTheCommonDataFolder)
{
    // The expected paths are built from the same base folder the program uses, so the test holds
    // wherever that folder is. The names in the table carry the closing slash the getters must
    // return.
    const QString base = bvplatform::CommonDataFolder() + QLatin1Char('/');
    const struct {
        QString (*getter)();
        const char* name;
    } folders[] = {{GetColorsFolder, "Colors/"},   {GetConfigFolder, "Config/"},     {GetDatabaseFolder, "Database/"},
                   {GetFlagsFolder, "Flags/"},     {GetGeoidsFolder, "Geoids/"},     {GetGridsFolder, "Grids/"},
                   {GetNadconFolder, "Nadcon/"},   {GetNtv2Folder, "NTv2/"},         {GetPresLibFolder, "PresLib/"},
                   {GetTempFolder, "Temp/"},       {GetTemplatesFolder, "Templates/"}, {GetTidesFolder, "Tides/"},
                   {GetTracingFolder, "Tracing/"}, {GetVesselFolder, "Vessel/"}};
    for (const auto& f : folders) {
        // Other tests of this program may have made a folder already (the configuration store
        // makes Config): only a folder that was missing before the call must still be missing.
        const bool existed = QFileInfo::exists(base + QLatin1String(f.name));
        const QString folder = f.getter();
        EXPECT_EQ(folder, base + QLatin1String(f.name));
        EXPECT_EQ(QFileInfo::exists(folder), existed) << "a getter must not create its folder: " << f.name;
    }
    // This is the path of a file, so it has no closing slash.
    EXPECT_EQ(GetGeoDatabasePath(), base + QStringLiteral("Database/geo.db"));

    // Without the override the product folder is <data home>/Tervaloquine/Bathovista.
    const QByteArray saved = qgetenv("BATHOVISTA_DATA");
    // The getter has to look at the variable on every call: a path remembered from the loop above
    // would make the next check fail. The variable belongs to the whole process and is set again
    // afterwards for the tests that follow.
    unsetenv("BATHOVISTA_DATA");
    EXPECT_TRUE(GetConfigFolder().endsWith(QStringLiteral("/Tervaloquine/Bathovista/Config/")));
    setenv("BATHOVISTA_DATA", saved.constData(), 1);
}

TEST(HelperFolders, UserDocumentsAndProgramRoot)
{
    const QString documents = QString::fromLocal8Bit(qgetenv("XDG_DOCUMENTS_DIR"));
    EXPECT_EQ(GetUserDocumentsFolder(), documents + QStringLiteral("/Bathovista/"));
    EXPECT_EQ(GetDemoProjectPath(), documents + QStringLiteral("/Bathovista/Demo/demo.bvp"));
    // The first call of CreateUserDocumentsFolder() must find no folder, as it returns true only
    // when it makes one. This deletes everything in the folder, so XDG_DOCUMENTS_DIR has to name a
    // place set aside for the tests.
    QDir(GetUserDocumentsFolder()).removeRecursively();
    EXPECT_TRUE(CreateUserDocumentsFolder());
    EXPECT_TRUE(QFileInfo(GetUserDocumentsFolder()).isDir());
    EXPECT_FALSE(CreateUserDocumentsFolder());   // already there

    // Read before the scope below is made, so this is the stage folder's path; the same getter
    // must follow the new root a few lines later.
    EXPECT_EQ(GetPluginsFolder(), bvtest::StageDir() + QStringLiteral("/Plugins/"));
    const QString root = bvtest::NewTempFolder(QStringLiteral("root"));
    CProgramRootScope scope(root);
    EXPECT_EQ(GetPluginsFolder(), root + QStringLiteral("/Plugins/"));
    // The program's name is used as given, without an added extension, and the path is returned
    // although no such program exists below this root.
    EXPECT_EQ(GetCompanionProgramPath(QStringLiteral("HullShaper")), root + QStringLiteral("/Program/HullShaper"));
}

TEST(HelperFolders, CreateProjectFolders)
{
    // The 13 folders of a project. The entry count below must be changed together with this list.
    static const char* const kNames[] = {"RawData", "Modified", "Soundings", "Logs", "Matrices", "Tides", "Maps",
                                         "Draft",   "Velocity", "Reports",   "Exports", "Backups", "SideScan"};
    const QString project = bvtest::NewTempFolder(QStringLiteral("project"));
    EXPECT_TRUE(CreateProjectFolders(project));
    for (const char* name : kNames)
        EXPECT_TRUE(QFileInfo(project + QLatin1Char('/') + QLatin1String(name)).isDir()) << name;
    // The loop shows that the named folders are there; the count shows that nothing else was made
    // beside them.
    EXPECT_EQ(QDir(project).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 13);

    // Everything present: nothing is touched, the result is true.
    WriteHelperFile(project + QStringLiteral("/Logs/kept.txt"), "x");
    // The closing slash is there on purpose: the project folder is accepted with and without it.
    EXPECT_TRUE(CreateProjectFolders(project + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/Logs/kept.txt")));

    // A file in the way fails that folder only; the rest are still made.
    const QString other = bvtest::NewTempFolder(QStringLiteral("blocked"));
    // In the list above Maps stands between RawData and SideScan. Checking the first and the last
    // name shows that the failure neither stops the work nor undoes it.
    WriteHelperFile(other + QStringLiteral("/Maps"), "not a folder");
    EXPECT_FALSE(CreateProjectFolders(other));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/SideScan")).isDir());
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/RawData")).isDir());

    // The project folder itself must exist already. That "/no" is still missing afterwards shows
    // that no parent folders are made on the way to a refusal.
    EXPECT_FALSE(CreateProjectFolders(bvtest::TempRoot() + QStringLiteral("/no/such/project")));
    EXPECT_FALSE(QFileInfo::exists(bvtest::TempRoot() + QStringLiteral("/no")));
    EXPECT_FALSE(CreateProjectFolders(QString()));
}

TEST(HelperFolders, ProjectFolderFromDocumentOrFallback)
{
    {
        // The inner block limits the life of this object, which supplies the open document. The
        // cases after the block expect no document, so they must stay outside it.
        bvtest::CLogCapture app;
        app.SetDocument(QStringLiteral("/surveys/harbour/harbour.bvp"));
        EXPECT_EQ(GetProjectFolder(), QStringLiteral("/surveys/harbour"));
        // With a document open the fallback is ignored.
        EXPECT_EQ(GetProjectFolder(QStringLiteral("/other/x.bvp")), QStringLiteral("/surveys/harbour"));
        EXPECT_EQ(GetProjectBackupsFolder(), QStringLiteral("/surveys/harbour/Backups/"));
        EXPECT_EQ(GetProjectExportsFolder(), QStringLiteral("/surveys/harbour/Exports/"));
        EXPECT_EQ(GetProjectMapsFolder(), QStringLiteral("/surveys/harbour/Maps/"));
        EXPECT_EQ(GetProjectMatricesFolder(), QStringLiteral("/surveys/harbour/Matrices/"));
        EXPECT_EQ(GetProjectRawDataFolder(), QStringLiteral("/surveys/harbour/RawData/"));
        EXPECT_EQ(GetProjectReportsFolder(), QStringLiteral("/surveys/harbour/Reports/"));
        EXPECT_EQ(GetProjectSideScanFolder(), QStringLiteral("/surveys/harbour/SideScan/"));
    }
    // Without a document the fallback is cut at its last slash: "/data/river/river.bvp" has it at
    // index 11, which leaves "/data/river". A name without a slash, or with its one slash at index
    // 0, comes back whole and not as an empty folder.
    const struct {
        const char* fallback;
        const char* expected;
    } cases[] = {{"/data/river/river.bvp", "/data/river"}, {"river.bvp", "river.bvp"}, {"/river.bvp", "/river.bvp"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetProjectFolder(QString::fromLatin1(c.fallback)), QString::fromLatin1(c.expected)) << c.fallback;
    EXPECT_EQ(GetProjectMapsFolder(QStringLiteral("/data/river/river.bvp")), QStringLiteral("/data/river/Maps/"));
    // With no folder known the result is the relative "Maps/". A slash put in front would make it
    // a folder below the file system's root.
    EXPECT_EQ(GetProjectMapsFolder(), QStringLiteral("Maps/"));
}

// ---------------------------------------------------------------------------------------------
// Paths and file names

TEST(HelperPaths, SeparatorsAndFolders)
{
    QString path = QStringLiteral("/a/b");
    // Equal addresses show that a variable is changed in place and returned by reference, not
    // copied. Despite the name, the separator added is '/'.
    EXPECT_EQ(&AppendBackslash(path), &path);
    EXPECT_EQ(path, QStringLiteral("/a/b/"));
    EXPECT_EQ(AppendBackslash(path), QStringLiteral("/a/b/"));
    // An empty path stays empty, since a slash would turn "no path" into the root folder.
    EXPECT_EQ(AppendBackslash(QString()), QString());
    EXPECT_EQ(AppendBackslash(QStringLiteral("/")), QStringLiteral("/"));

    EXPECT_EQ(StripFolder(QStringLiteral("/a/b/c.txt")), QStringLiteral("c.txt"));
    EXPECT_EQ(StripFolder(QStringLiteral("c.txt")), QStringLiteral("c.txt"));
    // After a closing slash there is no file name left, so the result is empty and not "b".
    EXPECT_EQ(StripFolder(QStringLiteral("/a/b/")), QString());
}

TEST(HelperPaths, Extensions)
{
    // The extension is compared without regard to case but added in lower case: "CSV" makes
    // "/x/data" into "/x/data.csv". It also counts as present in the middle of the name, so
    // "data.csv.bak" is left alone.
    const struct {
        const char* path;
        const char* extension;
        const char* expected;
    } ensure[] = {
        {"/x/data", "CSV", "/x/data.csv"},
        {"/x/data.csv", "csv", "/x/data.csv"},
        {"/x/DATA.CSV", "csv", "/x/DATA.CSV"},
        {"/x/data.csv.bak", "csv", "/x/data.csv.bak"},
        {"/exports.csv/data", "csv", "/exports.csv/data.csv"},   // a folder name says nothing about the file
    };
    for (const auto& e : ensure) {
        // The function changes its argument, so every row works on its own copy of the path.
        QString path = QString::fromLatin1(e.path);
        EnsureFileExtension(path, QString::fromLatin1(e.extension));
        EXPECT_EQ(path, QString::fromLatin1(e.expected)) << e.path;
    }

    // An empty old extension stands for the file's own, from its last point on. In "/x/route."
    // that is the bare point, which ".rte" replaces. The new extension may be given with or
    // without its point. When an old extension is named but not found, as "txt" in "route.gpx",
    // the path stays as it is.
    const struct {
        const char* path;
        const char* newExtension;
        const char* oldExtension;
        const char* expected;
    } change[] = {
        {"/x/route.txt", "rte", "", "/x/route.rte"},
        {"/x/route.TXT", ".rte", "", "/x/route.rte"},          // lower-case search fails, upper-case one succeeds
        {"/x/route.Txt", "rte", "", "/x/route.Txt"},           // mixed case: unchanged
        {"/x/a.txt.txt", "csv", "txt", "/x/a.csv.csv"},        // every occurrence in the file name
        {"/x/route", "rte", "", "/x/route"},                   // no point: unchanged
        {"/x/route.", "rte", "", "/x/route.rte"},
        {"/x.txt/route.txt", "csv", "", "/x.txt/route.csv"},   // folder names stay
        {"/x.dir/route", "csv", "", "/x.dir/route"},
        {"/x/route.gpx", "rte", "txt", "/x/route.gpx"},
    };
    for (const auto& c : change) {
        QString path = QString::fromLatin1(c.path);
        ChangeFileExtension(path, QString::fromLatin1(c.newExtension), QString::fromLatin1(c.oldExtension));
        EXPECT_EQ(path, QString::fromLatin1(c.expected)) << c.path;
        // The same row again through the form that takes a temporary and returns the result; both
        // forms must agree.
        EXPECT_EQ(ChangeFileExtension(QString::fromLatin1(c.path), QString::fromLatin1(c.newExtension),
                                      QString::fromLatin1(c.oldExtension)),
                  QString::fromLatin1(c.expected));
    }

    // The list is split at semicolons and compared without regard to case. Only the last extension
    // counts, so "a.tif.gz" is not a "tif", and neither is a file in the folder "x.tif". An empty
    // list accepts any path, even one without an extension.
    const struct {
        const char* path;
        const char* list;
        bool expected;
    } lists[] = {{"/x/a.TIF", "tif;png", true}, {"/x/a.png", "tif;png", true}, {"/x/a.jpg", "tif;png", false},
                 {"/x/a", "tif;png", false},    {"/x/a.tif", "", true},        {"/x/a", "", true},
                 {"/x.tif/a", "tif", false},    {"/x/a.tif.gz", "tif", false}};
    for (const auto& l : lists)
        EXPECT_EQ(HasExtensionInList(QString::fromLatin1(l.path), QString::fromLatin1(l.list)), l.expected) << l.path;
}

TEST(HelperPaths, FileNamesAndMapExtensions)
{
    EXPECT_TRUE(IsValidFileName(QStringLiteral("Harbour survey 2024.bvp")));
    EXPECT_TRUE(IsValidFileName(QStringLiteral("ü-ø (1)")));
    EXPECT_FALSE(IsValidFileName(QString()));
    EXPECT_FALSE(IsValidFileName(QStringLiteral(".")));
    // The names "." and ".." are refused because they mean folders, but points at the start of a
    // longer name, as in the next line, are allowed.
    EXPECT_FALSE(IsValidFileName(QStringLiteral("..")));
    EXPECT_TRUE(IsValidFileName(QStringLiteral("..geo")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("egm\n96.geo")));
    // The nine characters Windows forbids in file names are refused here too, although Linux
    // itself forbids only the slash among them.
    for (const char c : {'"', '*', '/', ':', '<', '>', '?', '\\', '|'})
        EXPECT_FALSE(IsValidFileName(QStringLiteral("a") + QLatin1Char(c) + QStringLiteral("b"))) << c;

    // The codes are not continuous: 13 and 0 stand for codes without an extension and give an
    // empty string.
    const struct {
        int code;
        const char* extension;
    } maps[] = {{1, "shp"}, {2, "dxf"}, {3, "tif"},  {4, "kap"},  {5, "jpg"},  {6, "gif"},  {7, "png"}, {8, "bmp"},
                {9, "osm"}, {10, "e00"}, {11, "dgn"}, {12, "asc"}, {14, "000"}, {24, "mos"}, {13, ""},   {0, ""}};
    for (const auto& m : maps) {
        EXPECT_EQ(GetMapFileExtension(m.code, false), QString::fromLatin1(m.extension)) << m.code;
        // The point is put in front even when there is no extension, so code 13 gives "." here and
        // not an empty string. A caller that appends the result must expect this.
        EXPECT_EQ(GetMapFileExtension(m.code, true), QLatin1Char('.') + QString::fromLatin1(m.extension)) << m.code;
    }
}

TEST(HelperPaths, TemporaryFilesAreUniqueAndCreated)
{
    const QString temp = bvtest::NewTempFolder(QStringLiteral("tmp"));
    const QByteArray saved = qgetenv("TMPDIR");
    setenv("TMPDIR", QFile::encodeName(temp).constData(), 1);
    QSet<QString> names;
    for (int i = 0; i < 50; ++i) {
        QString name;
        // The call makes the file as well as the name. The files stay in place during the loop, so
        // a later call cannot be given a name already handed out.
        ASSERT_TRUE(CreateTempFileName(name));
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("gnc")));
        EXPECT_EQ(QFileInfo(name).absolutePath(), temp);
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_EQ(QFileInfo(name).size(), 0);
        names.insert(name);
    }
    // A set drops duplicates, so 50 entries after 50 calls mean that no name came twice.
    EXPECT_EQ(names.size(), 50);

    // A TMPDIR naming a missing folder falls back to the system's folder, not the current one.
    setenv("TMPDIR", QFile::encodeName(temp + QStringLiteral("/missing")).constData(), 1);
    QString fallback;
    ASSERT_TRUE(CreateTempFileName(fallback));
    EXPECT_EQ(QFileInfo(fallback).absolutePath(), QStringLiteral(P_tmpdir));
    // This file lies in the system's folder and not in the test's own, so it is removed here.
    QFile::remove(fallback);
    // A null array means that the variable was not set before. It is then removed again, since
    // setting it to an empty string would leave a different environment for later tests.
    if (saved.isNull())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.constData(), 1);
}

// ---------------------------------------------------------------------------------------------
// File tests

TEST(HelperFileTests, ExistsAndSizes)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("files"));
    WriteHelperFile(folder + QStringLiteral("/a.txt"), "hello");
    WriteHelperFile(folder + QStringLiteral("/RAW0001.dat"), QByteArray(1000, 'x'));
    QDir().mkdir(folder + QStringLiteral("/sub"));

    // FileExists() is true for folders as well and takes wildcards in the file name: "RAW*.*"
    // finds RAW0001.dat. FolderExists() is false for a pattern, even one that matches, and for a
    // plain file. An empty path is false for both.
    const struct {
        QString path;
        bool exists;
        bool isFolder;
    } cases[] = {
        {folder + QStringLiteral("/a.txt"), true, false},
        {folder + QStringLiteral("/sub"), true, true},
        {folder + QStringLiteral("/sub/"), true, true},
        {folder + QStringLiteral("/RAW*.*"), true, false},
        {folder + QStringLiteral("/*.txt"), true, false},
        {folder + QStringLiteral("/?.txt"), true, false},
        {folder + QStringLiteral("/*.csv"), false, false},
        {folder + QStringLiteral("/b.txt"), false, false},
        {folder + QStringLiteral("/none/*.txt"), false, false},
        {QString(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
        EXPECT_EQ(FolderExists(c.path), c.isFolder) << c.path.toStdString();
    }

    EXPECT_EQ(GetFileSizeByName(folder + QStringLiteral("/a.txt")), 5u);
    EXPECT_EQ(GetFileSizeByName(folder + QStringLiteral("/RAW0001.dat")), 1000u);
    // A missing file has size 0, the same as an empty one, so the size alone does not tell whether
    // a file exists.
    EXPECT_EQ(GetFileSizeByName(folder + QStringLiteral("/b.txt")), 0u);
    EXPECT_EQ(GetFileSizeByName(QString()), 0u);
    // Sizes beyond 4 GiB are not cut to their low 32 bits (a sparse file takes no space).
    const QString big = folder + QStringLiteral("/big.raw");
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 0), -1);   // does not exist yet
    WriteHelperFile(big, "");
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 5LL * 1024 * 1024 * 1024 + 3), 0);
    // The size is 5368709123 bytes. Kept in 32 bits it would come out as 1073741827, which is 4
    // GiB less.
    EXPECT_EQ(GetFileSizeByName(big), 5ULL * 1024 * 1024 * 1024 + 3);
    QFile::remove(big);
}

TEST(HelperFileTests, IsFileWritable)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("writable"));
    const QString existing = folder + QStringLiteral("/config.xml");
    WriteHelperFile(existing, "<configuration/>");
    EXPECT_TRUE(IsFileWritable(existing));
    // The check must leave the content as it was: opening the file for plain writing would have
    // emptied it.
    EXPECT_EQ(ReadFile(existing), QByteArray("<configuration/>"));

    const QString missing = folder + QStringLiteral("/new.xml");
    EXPECT_TRUE(IsFileWritable(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));   // the probe is removed again

    EXPECT_FALSE(IsFileWritable(folder + QStringLiteral("/no/such/file.xml")));
    EXPECT_FALSE(IsFileWritable(QString()));
    EXPECT_FALSE(IsFileWritable(folder));   // a folder cannot be opened for appending

    // A named pipe without a reader neither blocks the test nor counts as writable or sized.
    const QString pipe = folder + QStringLiteral("/pipe");
    // Opening a pipe for writing normally waits until a reader opens it, so a plain open would
    // hang here. The mode gives the owner write permission, so it is the missing reader and not
    // the permissions that makes the answer false.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_FALSE(IsFileWritable(pipe));
    EXPECT_EQ(GetFileSizeByName(pipe), 0u);
}

TEST(HelperFileTests, ReadOnlyFileIsNotWritable)
{
    // Permissions do not stop root: when the tests run as root the check runs as an unprivileged
    // user. A new file beside the locked one shows that this user can write in the folder at all.
    const QString folder = bvtest::NewUnprivilegedFolder(QStringLiteral("readonly"));
    const QString readOnly = folder + QStringLiteral("/locked.xml");
    const QString beside = folder + QStringLiteral("/new.xml");
    // The check may run in a child process, where a failed EXPECT would not reach this test.
    // Everything it finds is therefore returned as one string and compared outside.
    const std::string outcome = bvtest::RunUnprivileged([&] {
        // The file is made inside the check so that it belongs to the user the check runs as; only
        // the owner (or root) may change its permissions below.
        QFile file(readOnly);
        if (!file.open(QIODevice::WriteOnly) || file.write("keep") != 4)
            return std::string("error: the file could not be written");
        // Closing writes out the buffered bytes before the file is locked, so the content can be
        // compared afterwards.
        file.close();
        if (!QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther))
            return std::string("error: the permissions could not be set");
        return std::string("locked ") + (IsFileWritable(readOnly) ? "writable" : "read-only") + ", new file " +
               (IsFileWritable(beside) ? "writable" : "read-only");
    });
    EXPECT_EQ(outcome, "locked read-only, new file writable");
    EXPECT_EQ(ReadFile(readOnly), QByteArray("keep"));
    // The probe for the new file was made and removed again, also when the check ran as another
    // user.
    EXPECT_FALSE(QFileInfo::exists(beside));
}

// ---------------------------------------------------------------------------------------------
// Registry stand-in and profile values

TEST(HelperRegistry, ReadsAndDeletesKeys)
{
    const QString product = QStringLiteral("SOFTWARE\\Tervaloquine\\Bathovista");
    // Starts with a value that is neither stored nor the default, so the check below shows that
    // the default really was written to it.
    QString out = QStringLiteral("x");
    EXPECT_FALSE(GetRegistryString(HKEY_CURRENT_USER, product, QStringLiteral("ProgramRoot"), QStringLiteral("def"), out));
    EXPECT_EQ(out, QStringLiteral("def"));

    // An empty CProfile section is the product key itself; deeper sections are appended to that
    // key, as the checks below do with "Preferences\CoordSys".
    ASSERT_TRUE(CProfile::WriteString(QString(), QStringLiteral("ProgramRoot"), QStringLiteral("/opt/bathovista")));
    EXPECT_TRUE(GetRegistryString(HKEY_CURRENT_USER, product, QStringLiteral("ProgramRoot"), QString(), out));
    EXPECT_EQ(out, QStringLiteral("/opt/bathovista"));
    // The same key is found in other case, with forward slashes and with a closing separator.
    EXPECT_TRUE(GetRegistryString(HKEY_CURRENT_USER, QStringLiteral("software/Tervaloquine/Bathovista/"),
                                  QStringLiteral("ProgramRoot"), QString(), out));
    // The machine-wide store holds nothing here.
    EXPECT_FALSE(GetRegistryString(HKEY_LOCAL_MACHINE, product, QStringLiteral("ProgramRoot"), QStringLiteral("d"), out));
    EXPECT_EQ(out, QStringLiteral("d"));

    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("Preferences\\CoordSys"), QStringLiteral("Last"), QStringLiteral("32631")));
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("Preferences\\GeoidCalc"), QStringLiteral("Geoid"), QStringLiteral("EGM96")));
    // 260 characters are one more than can be read. The value is then treated as missing and gives
    // the default, not a shortened text; the 259 characters stored further down are read.
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("GeoCoding"), QStringLiteral("Long"), QString(260, QLatin1Char('a'))));
    EXPECT_TRUE(GetRegistryString(HKEY_CURRENT_USER, product + QStringLiteral("\\Preferences\\CoordSys"),
                                  QStringLiteral("Last"), QString(), out));
    EXPECT_EQ(out, QStringLiteral("32631"));
    EXPECT_FALSE(GetRegistryString(HKEY_CURRENT_USER, product + QStringLiteral("\\GeoCoding"), QStringLiteral("Long"),
                                   QStringLiteral("short"), out));   // longer than 259 characters
    EXPECT_EQ(out, QStringLiteral("short"));
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("GeoCoding"), QStringLiteral("Long"), QString(259, QLatin1Char('a'))));
    EXPECT_TRUE(GetRegistryString(HKEY_CURRENT_USER, product + QStringLiteral("\\GeoCoding"), QStringLiteral("Long"),
                                  QString(), out));

    // Deleting a key takes the sections below it along, here CoordSys and GeoidCalc. The
    // neighbouring GeoCoding and the values of the product key itself must remain.
    EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, product + QStringLiteral("\\Preferences")));
    EXPECT_FALSE(CProfile::HasValue(QStringLiteral("Preferences\\CoordSys"), QStringLiteral("Last")));
    EXPECT_FALSE(CProfile::HasValue(QStringLiteral("Preferences\\GeoidCalc"), QStringLiteral("Geoid")));
    EXPECT_TRUE(CProfile::HasValue(QStringLiteral("GeoCoding"), QStringLiteral("Long")));
    EXPECT_TRUE(CProfile::HasValue(QString(), QStringLiteral("ProgramRoot")));
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, product + QStringLiteral("\\Preferences")));   // already gone
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, product + QStringLiteral("\\GeoCoding")));
    EXPECT_FALSE(CProfile::HasValue(QStringLiteral("GeoCoding"), QStringLiteral("Long")));
    // This key lies above the product's own, so deleting it is refused.
    EXPECT_FALSE(DeleteRegistryTree(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE")));
    CProfile::DeleteSection(QStringLiteral("ProgramRoot"));
}

TEST(HelperRegistry, ProfileDoublesAndWindowPlacements)
{
    const QString section = QStringLiteral("Preferences\\GeoidCalc");
    double value = 1.0;
    EXPECT_FALSE(GetProfileDouble(section, QStringLiteral("Latitude"), value, -9999.0));
    EXPECT_EQ(value, -9999.0);
    // The number has more digits than a short text form would keep. It comes back exactly because
    // it is stored as the 8 bytes of the double, which the size check below confirms.
    ASSERT_TRUE(WriteProfileDouble(section, QStringLiteral("Latitude"), 52.123456789012345));
    EXPECT_TRUE(GetProfileDouble(section, QStringLiteral("Latitude"), value, 0.0));
    EXPECT_EQ(value, 52.123456789012345);   // bit for bit
    CProfile::Flush();
    QByteArray stored;
    ASSERT_TRUE(CProfile::GetBinary(section, QStringLiteral("Latitude"), stored));
    EXPECT_EQ(stored.size(), 8);

    ASSERT_TRUE(CProfile::WriteBinary(section, QStringLiteral("Longitude"), QByteArray(4, '\x01')));
    // The result tells that a value is stored, not that it could be used. Four bytes cannot be a
    // double, so the default 4.5 is returned together with true.
    EXPECT_TRUE(GetProfileDouble(section, QStringLiteral("Longitude"), value, 4.5));   // present, wrong size
    EXPECT_EQ(value, 4.5);

    WINDOWPLACEMENT placement;
    placement.showCmd = SW_SHOWMAXIMIZED;
    placement.rcNormalPosition = {100, 120, 740, 600};
    ASSERT_TRUE(WriteProfileWindowPlacement(QStringLiteral("Distance"), QStringLiteral("WindowPlacement"), placement));
    WINDOWPLACEMENT read;
    EXPECT_TRUE(GetProfileWindowPlacement(QStringLiteral("Distance"), QStringLiteral("WindowPlacement"), read));
    // Compares the fields this test leaves alone as well, so they too must survive the way through
    // the store.
    EXPECT_EQ(std::memcmp(&read, &placement, sizeof placement), 0);
    ASSERT_TRUE(CProfile::GetBinary(QStringLiteral("Distance"), QStringLiteral("WindowPlacement"), stored));
    // The size of the Win32 structure: 12 bytes for three 32-bit numbers, 16 for two points and 16
    // for the rectangle.
    EXPECT_EQ(stored.size(), 44);

    WINDOWPLACEMENT untouched;
    // 40 bytes are four too few. The call still returns true, as a value is present, but nothing
    // is copied: with the stored bytes taken over, the right edge would not be 0.
    ASSERT_TRUE(CProfile::WriteBinary(QStringLiteral("Query"), QStringLiteral("WindowPlacement"), QByteArray(40, '\x07')));
    EXPECT_TRUE(GetProfileWindowPlacement(QStringLiteral("Query"), QStringLiteral("WindowPlacement"), untouched));
    EXPECT_EQ(untouched.rcNormalPosition.right, 0);
    EXPECT_FALSE(GetProfileWindowPlacement(QStringLiteral("Nothing"), QStringLiteral("WindowPlacement"), untouched));
}

// ---------------------------------------------------------------------------------------------
// Starting other programs: arguments arrive as given, nothing passes through a shell.

TEST(HelperShell, CompanionProgramGetsItsArgumentsUnchanged)
{
    const QString root = bvtest::NewTempFolder(QStringLiteral("install"));
    QDir().mkpath(root + QStringLiteral("/Program"));
    const QString output = root + QStringLiteral("/args.txt");
    WriteArgumentRecorder(root + QStringLiteral("/Program/HullShaper"), output);
    CProgramRootScope scope(root);

    // A shell would end the command at the semicolon and replace the $(id) and `id` parts.
    // Arriving as a single argument with the same characters shows that none read it.
    const QString tricky = QStringLiteral("/vessels/my \"boat\"; touch pwned $(id) `id`.xml");
    ASSERT_TRUE(StartCompanionProgram(QStringLiteral("HullShaper"), {tricky}));
    // The program runs on its own after the start, so this wait has to come before the check for a
    // stray file.
    EXPECT_EQ(WaitForFile(output), "1\n" + tricky.toUtf8() + "\n");
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Program/pwned")));

    EXPECT_FALSE(StartCompanionProgram(QStringLiteral("TerrainScope")));   // not installed
    EXPECT_FALSE(StartCompanionProgram(QString()));
}

TEST(HelperShell, OpenInNotepadHandsThePathToTheViewer)
{
    EXPECT_FALSE(OpenInNotepad(QString()));
    EXPECT_FALSE(OpenInNotepad(bvtest::TempRoot() + QStringLiteral("/missing.txt")));

    const QString folder = bvtest::NewTempFolder(QStringLiteral("viewer"));
    const QString output = folder + QStringLiteral("/opened.txt");
    // The recorder takes the name of the desktop's opener. Its folder goes to the front of PATH
    // below, so the search finds it before a real xdg-open; the old PATH stays behind it because
    // the script needs mv.
    WriteArgumentRecorder(folder + QStringLiteral("/xdg-open"), output);
    const QByteArray savedPath = qgetenv("PATH");
    setenv("PATH", (QFile::encodeName(folder) + ":" + savedPath).constData(), 1);

    // Spaces would split this name in a shell, the quotes would vanish and $HOME would be
    // replaced. The count of 1 and the unchanged name below rule out all three.
    const QString file = folder + QStringLiteral("/export 'final' $HOME.txt");
    WriteHelperFile(file, "x");
    EXPECT_TRUE(OpenInNotepad(file));
    EXPECT_EQ(WaitForFile(output), "1\n" + QFile::encodeName(file) + "\n");
    setenv("PATH", savedPath.constData(), 1);
}
