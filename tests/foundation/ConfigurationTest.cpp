// The configuration store: the file it writes for a new store, loading with the backup, import
// and export, the list sections, section rules, secrets, locale independence and locking.
#include "ConfigurationTestSupport.h"

#include <QFileInfo>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Credentials.h"

using namespace cfgtest;

namespace {

// Adds nothing to ConfigFixture; the derived name groups these cases in gtest's output and
// filters. The temporary Config folder paths and the recorded messages in services are used by the
// tests straight from the fixture and the cfgtest helpers.
class ConfigurationTest : public ConfigFixture {};

// ---- the default file ----

TEST_F(ConfigurationTest, NewStoreWritesTheHandWrittenDefaultFile)
{
    // Nothing is loaded or set, so the bytes SaveFile writes can only come from the built-in
    // defaults.
    CConfiguration store;
    const QString path = TempFile(QStringLiteral("defaults.xml"));
    ASSERT_EQ(store.SaveFile(path), 0);
    const QByteArray written = ReadAll(path);
    // Checked before the comparison, because an empty golden text would match an empty output file
    // and the test would pass without proving anything.
    ASSERT_FALSE(Golden().isEmpty());
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(written.toStdString(), Golden().toStdString());

    // Save() writes the same bytes into the Config folder.
    ASSERT_EQ(store.Save(), 0);
    EXPECT_EQ(ReadAll(MainPath()), Golden());

    // The byte comparisons come first, so they have already run when the external tool is asked
    // for.
    BV_REQUIRE_PEER("xmllint");
    // Starts at -1 so that a run which does not set the code counts as a failure. With --noout,
    // xmllint parses the file and prints only its complaints, which go into the failure message.
    int exitCode = -1;
    const QByteArray report = bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, {}, &exitCode);
    EXPECT_EQ(exitCode, 0) << report.constData();
}

TEST_F(ConfigurationTest, FactoryFileHoldsTheDefaults)
{
    // The staged file is held against the same golden text as the file the store writes, so a
    // changed default has to be changed in the code, the golden text and the factory file
    // together.
    const QString factory = bvtest::StageDir() + QStringLiteral("/data/Config/config.dat");
    ASSERT_TRUE(QFileInfo::exists(factory)) << "factory file not staged";
    EXPECT_EQ(ReadAll(factory), Golden());

    // Called on the class, without a store: it puts the factory file at the main path, and a fresh
    // store must then load it with result 0 and no message to the user.
    ASSERT_EQ(CConfiguration::RestoreFactoryFile(), 0);
    EXPECT_EQ(ReadAll(MainPath()), Golden());
    CConfiguration store;
    EXPECT_EQ(store.Load(), 0);
    EXPECT_TRUE(services.Reports().empty());
}

// ---- loading, backup and saving ----

TEST_F(ConfigurationTest, MissingFilesGiveDefaultsAndOneMessage)
{
    // Neither the main file nor a backup exists here, so Load returns -1 and leaves the defaults
    // in place; the store stays usable afterwards.
    CConfiguration store;
    EXPECT_EQ(store.Load(), -1);
    ASSERT_EQ(services.Reports().size(), 1u);
    // The whole text is compared, so any change of wording in the store has to be made here too.
    EXPECT_EQ(services.Reports().front().text,
              QStringLiteral("Failed to load main configuration file. Make sure it exists, reinstall the application "
                             "or restore the file from a backup."));
    EXPECT_EQ(services.Reports().front().flags, 9);

    // One field is changed before each Get, so a getter that left the caller's record untouched
    // would be noticed in the comparison with a default record.
    CGlobalSettings globals;
    globals.backColor = 1;
    store.GetGlobals(globals);
    EXPECT_EQ(globals, CGlobalSettings());
    CSideScanSettings sideScan;
    sideScan.frequencyLo = 1;
    store.GetSideScan(sideScan);
    EXPECT_EQ(sideScan, CSideScanSettings());
    std::vector<CDeviceConfig*> devices;
    store.GetDevices(devices);
    EXPECT_TRUE(devices.empty());
}

// Builds heap devices that the caller must release with FreeDevices. Only the id and a plugin name
// made from it are set (id 7 gives Plugin7); the rest keeps its defaults. Callers free the list
// straight after SetDevices and then save the store, which works only because the store keeps its
// own copies.
std::vector<CDeviceConfig*> MakeDevices(std::initializer_list<int> ids)
{
    std::vector<CDeviceConfig*> devices;
    for (int id : ids) {
        auto* d = new CDeviceConfig;
        d->id = id;
        d->pluginName = QStringLiteral("Plugin%1").arg(id);
        devices.push_back(d);
    }
    return devices;
}

// Clears the vector after deleting, so no dangling pointers remain and the same variable can take
// a new list.
void FreeDevices(std::vector<CDeviceConfig*>& devices)
{
    for (auto* d : devices)
        delete d;
    devices.clear();
}

// Reads back just the ids, in list order. GetDevices fills the vector with objects the caller
// owns, so they are freed here once the ids are copied out; the tests can then compare plain
// integers.
std::vector<int> DeviceIds(const CConfiguration& store)
{
    std::vector<CDeviceConfig*> devices;
    store.GetDevices(devices);
    std::vector<int> ids;
    for (auto* d : devices)
        ids.push_back(d->id);
    FreeDevices(devices);
    return ids;
}

TEST_F(ConfigurationTest, TruncatedMainFileLoadsTheBackupAndKeepsIt)
{
    // A good backup with devices 1 and 2 ...
    {
        CConfiguration good;
        auto devices = MakeDevices({1, 2});
        good.SetDevices(devices);
        FreeDevices(devices);
        CUnitsSettings units;
        units.speedUnits = 2;
        good.SetUnits(units);
        // Saving to the backup path directly puts a backup in place without going through Save and
        // its handling of the two files.
        ASSERT_EQ(good.SaveFile(BackupPath()), 0);
    }
    // ... and a main file cut off in the middle of its device list.
    {
        // Different ids from the backup's, so the ids found after loading tell which of the two
        // files they came from.
        CConfiguration other;
        auto devices = MakeDevices({7, 8, 9});
        other.SetDevices(devices);
        FreeDevices(devices);
        ASSERT_EQ(other.SaveFile(MainPath()), 0);
        QByteArray text = ReadAll(MainPath());
        // Everything before the id of the third device is kept, so the file ends with its device,
        // list and root elements still open and the parser must fail.
        const qsizetype cut = text.indexOf("<id>9</id>");
        // indexOf gives -1 when the text is missing; without this check the cut would mean nothing
        // and the file might not be damaged as intended.
        ASSERT_GT(cut, 0);
        ASSERT_TRUE(WriteAll(MainPath(), text.left(cut)));
    }
    // Taken before Load and Save, to show later that neither of them touched the backup.
    const QByteArray backup = ReadAll(BackupPath());

    CConfiguration store;
    // Loading from the backup counts as success, so the result alone does not show the damage; the
    // single report does.
    EXPECT_EQ(store.Load(), 0);
    ASSERT_EQ(services.Reports().size(), 1u) << "the surveyor is told the backup was loaded";
    EXPECT_EQ(services.Reports().front().flags, LOG_WARNING | 8);
    EXPECT_EQ(DeviceIds(store), (std::vector<int>{1, 2}));
    CUnitsSettings units;
    store.GetUnits(units);
    EXPECT_EQ(units.speedUnits, 2);

    // Saving now must not turn the damaged file into the backup.
    ASSERT_EQ(store.Save(), 0);
    EXPECT_EQ(ReadAll(BackupPath()), backup);
    // A fresh store reads the main file alone with LoadFile, so the ids prove that Save wrote the
    // backup's settings there and not that the backup was used again.
    CConfiguration reloaded;
    ASSERT_EQ(reloaded.LoadFile(MainPath()), 0);
    EXPECT_EQ(DeviceIds(reloaded), (std::vector<int>{1, 2}));
}

TEST_F(ConfigurationTest, ADamagedFileIsToldWithWhatWasLoadedInItsPlaceAndWhereItIsKept)
{
    // The main file, with devices 7, 8 and 9, is cut off inside device 9. What Load tells (once, as
    // a report the application shows in a box) and what Save logs name the damaged file, what was
    // loaded in its place and the copy kept of it; never a backup that is not there.
    enum class EBackup { Good, None, Damaged };
    // One row per state of the backup. With a good backup its devices 1 and 2 win and Load returns
    // 0. In the other two states Load returns -1 and the store keeps devices 7 and 8, which were
    // read before the cut.
    const struct {
        const char* what;
        EBackup backup;
        int loaded;
        int flags;
        const char* told;     // %1 the main file, %2 the backup
        // Expected twice: in the store after Load, and in the main file after the following Save.
        std::vector<int> devices;
        // The one warning that Save logs, with the same placeholders as the told text.
        const char* saved;
    } cases[] = {
        {"a good backup", EBackup::Good, 0, LOG_WARNING | 8,
         "[Config] The settings file %1 is damaged; the settings of its backup %2 were loaded instead. The damaged file "
         "is kept as %1.damaged.",
         {1, 2}, "[Config] %1 is damaged; the backup %2 is kept and the damaged file is kept as %1.damaged."},
        {"no backup", EBackup::None, -1, LOG_ERROR | 8,
         "[Config] The settings file %1 is damaged and there is no backup %2; the settings read before the damage and "
         "the defaults for the rest are in use. The damaged file is kept as %1.damaged.",
         {7, 8}, "[Config] %1 is damaged and there is no backup %2; the damaged file is kept as %1.damaged."},
        {"a damaged backup", EBackup::Damaged, -1, LOG_ERROR | 8,
         "[Config] The settings file %1 is damaged and its backup %2 cannot be read either; the settings read before "
         "the damage and the defaults for the rest are in use. The damaged file is kept as %1.damaged.",
         {7, 8}, "[Config] %1 is damaged; the backup %2 is kept and the damaged file is kept as %1.damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty folder: a damaged copy left by the case before would change
        // both the file list and the name chosen for the next copy.
        QDir(ConfigDir()).removeRecursively();
        QDir().mkpath(ConfigDir());
        // Drops the messages of the previous case, since the lists below are compared whole.
        services.Clear();
        if (c.backup == EBackup::Good) {
            CConfiguration good;
            auto devices = MakeDevices({1, 2});
            good.SetDevices(devices);
            FreeDevices(devices);
            ASSERT_EQ(good.SaveFile(BackupPath()), 0);
        } else if (c.backup == EBackup::Damaged) {
            // Plain text without any element, so the backup exists but cannot be parsed.
            ASSERT_TRUE(WriteAll(BackupPath(), "this is no settings file\n"));
        }
        {
            CConfiguration newer;
            auto devices = MakeDevices({7, 8, 9});
            newer.SetDevices(devices);
            FreeDevices(devices);
            ASSERT_EQ(newer.SaveFile(MainPath()), 0);
        }
        // The file is first written whole and then replaced by its own beginning, so the part
        // before the cut is exactly what the store writes.
        const QByteArray whole = ReadAll(MainPath());
        const QByteArray damaged = whole.left(whole.indexOf("<id>9</id>"));
        ASSERT_TRUE(WriteAll(MainPath(), damaged));
        const QByteArray backup = ReadAll(BackupPath());
        // Fills in the paths at each place they occur, so "%1.damaged" becomes the main file's
        // full path followed by .damaged, the name under which the copy is expected.
        const QString told = QString::fromLatin1(c.told).replace(QStringLiteral("%1"), MainPath()).replace(QStringLiteral("%2"), BackupPath());
        // Listed in name order to match QDir::Name below. Hidden files are listed as well, so a
        // leftover temporary file starting with a dot would also break the comparison.
        const QStringList files = c.backup == EBackup::None
            ? QStringList{QStringLiteral("config.xml"), QStringLiteral("config.xml.damaged")}
            : QStringList{QStringLiteral("config.bak"), QStringLiteral("config.xml"), QStringLiteral("config.xml.damaged")};

        CConfiguration store;
        EXPECT_EQ(store.Load(), c.loaded);
        // Comparing the whole list demands exactly one report; a second message about the same
        // damage would fail here.
        EXPECT_EQ(services.ReportTexts(), QStringList{told});
        std::vector<int> flags;
        for (const auto& report : services.Reports())
            flags.push_back(report.flags);
        EXPECT_EQ(flags, std::vector<int>{c.flags});
        // These two texts belong to other messages about loading. Neither may appear beside the
        // detailed one, or the user would be told of one event twice.
        EXPECT_EQ(services.Count(QStringLiteral("loading the backup")), 0);
        EXPECT_EQ(services.Count(QStringLiteral("Failed to load main configuration file")), 0);
        EXPECT_EQ(DeviceIds(store), c.devices);
        EXPECT_EQ(QDir(ConfigDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        // Checked before Save is called: the copy is already made while loading, and it holds the
        // cut file byte for byte.
        EXPECT_EQ(ReadAll(MainPath() + QStringLiteral(".damaged")), damaged);

        // Saving keeps that copy (no second one) and says which backup there is.
        services.Clear();
        EXPECT_EQ(store.Save(), 0);
        const QString saved = QString::fromLatin1(c.saved).replace(QStringLiteral("%1"), MainPath()).replace(QStringLiteral("%2"), BackupPath());
        // The messages were cleared after Load, so this one warning comes from Save. It is only
        // logged; the empty report list shows that the user is not told a second time.
        EXPECT_EQ(services.Texts(LOG_WARNING), QStringList{saved});
        EXPECT_TRUE(services.Reports().empty());
        EXPECT_EQ(QDir(ConfigDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        EXPECT_EQ(ReadAll(MainPath() + QStringLiteral(".damaged")), damaged);
        // Without a backup, Save must not create one from the damaged file, so reading the path
        // still gives nothing.
        EXPECT_EQ(ReadAll(BackupPath()), c.backup == EBackup::None ? QByteArray() : backup);
        CConfiguration reloaded;
        ASSERT_EQ(reloaded.LoadFile(MainPath()), 0);
        EXPECT_EQ(DeviceIds(reloaded), c.devices);
    }
}

TEST_F(ConfigurationTest, ADamagedFileIsReplacedOnlyOnceAWholeCopyOfItIsKept)
{
    // A main file cut short may hold settings newer than the backup that was loaded in its place:
    // the save replaces it only once a whole copy is kept beside it, never over an earlier copy.
    enum class EObstacle { None, FolderInTheWay, EarlierCopy, NoRoomForTheCopy };
    // Each row puts something different in the way of the copy. A name already taken, by a folder
    // or by a file, moves the copy on to .damaged.2.
    const struct {
        const char* what;
        EObstacle obstacle;
        const char* copy;   // where the copy is kept; null: nowhere, and the file stays
    } cases[] = {
        {"nothing in the way", EObstacle::None, ".damaged"},
        {"a folder at .damaged", EObstacle::FolderInTheWay, ".damaged.2"},
        {"an earlier copy at .damaged", EObstacle::EarlierCopy, ".damaged.2"},
        {"no room for the copy", EObstacle::NoRoomForTheCopy, nullptr},
    };
    const QByteArray earlier = "an earlier damaged copy\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty folder matters here because the number of copies is counted below
        // and earlier copies change the next free name.
        QDir(ConfigDir()).removeRecursively();
        QDir().mkpath(ConfigDir());
        // The backup has one device; the main file, written later with 30 more, is cut short.
        {
            CConfiguration older;
            auto devices = MakeDevices({1});
            older.SetDevices(devices);
            FreeDevices(devices);
            ASSERT_EQ(older.SaveFile(BackupPath()), 0);
            CConfiguration newer;
            // The 31 devices make the damaged file much longer than the backup with its single
            // device; the case without room for the copy depends on that difference.
            devices = MakeDevices({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                   25, 26, 27, 28, 29, 30, 31});
            newer.SetDevices(devices);
            FreeDevices(devices);
            ASSERT_EQ(newer.SaveFile(MainPath()), 0);
        }
        const QByteArray whole = ReadAll(MainPath());
        // Cut at the last device, so nearly all of the long file remains.
        const QByteArray damaged = whole.left(whole.indexOf("<id>31</id>"));
        const QByteArray backup = ReadAll(BackupPath());
        ASSERT_TRUE(WriteAll(MainPath(), damaged));
        if (c.obstacle == EObstacle::FolderInTheWay) {
            ASSERT_TRUE(QDir().mkpath(MainPath() + QStringLiteral(".damaged")));
        }
        if (c.obstacle == EObstacle::EarlierCopy) {
            ASSERT_TRUE(WriteAll(MainPath() + QStringLiteral(".damaged"), earlier));
        }

        CConfiguration store;
        // Declared outside the branches because Save has to run inside the block that holds the
        // size limit, while its result is checked after it.
        int saved = 0;
        if (c.obstacle == EObstacle::NoRoomForTheCopy) {
            // The new file, as long as the backup, fits; a copy as long as the damaged file does not
            // (neither when the damage is met on loading nor on saving).
            const qsizetype room = (backup.size() + damaged.size()) / 2;
            // Makes sure the limit lies clearly above the new file's size. Otherwise Save could
            // fail because its own file did not fit, and the test would prove nothing about the
            // copy.
            ASSERT_LT(backup.size() + 256, room);
            // Load and Save both run while this object is alive, since each of them tries to keep
            // a copy.
            bvtest::CFileSizeLimit limit(static_cast<std::uint64_t>(room));
            ASSERT_TRUE(limit.IsActive());
            // Failing to keep the copy does not fail the load: the backup's settings are in use
            // all the same. Only the save is refused.
            EXPECT_EQ(store.Load(), 0);
            saved = store.Save();
        } else {
            EXPECT_EQ(store.Load(), 0);
            saved = store.Save();
        }
        // Folders are included in the listing, so the one placed at .damaged is counted along with
        // the copies.
        const QStringList copies = QDir(ConfigDir()).entryList({QStringLiteral("config.xml.damaged*")},
                                                               QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        if (c.copy) {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(ReadAll(MainPath() + QLatin1String(c.copy)), damaged);
            // With something already at .damaged there are two entries, the obstacle and the new
            // copy; otherwise there is just the copy.
            EXPECT_EQ(copies.size(), c.obstacle == EObstacle::None ? 1 : 2) << qPrintable(copies.join(' '));
            EXPECT_TRUE(services.Contains(LOG_WARNING, QStringLiteral("the damaged file is kept as %1%2.").arg(MainPath(), QLatin1String(c.copy))));
            // The store holds what it read from the backup, and the same settings give the same
            // bytes, so the new main file must equal the backup.
            EXPECT_EQ(ReadAll(MainPath()), backup) << "the backup's settings are saved";
        } else {
            // With no copy kept, Save gives up before replacing anything: the main file still
            // holds the cut text, the only place where its newer settings exist.
            EXPECT_EQ(saved, -1);
            EXPECT_EQ(ReadAll(MainPath()), damaged) << "the damaged file stays";
            EXPECT_TRUE(copies.isEmpty()) << qPrintable(copies.join(' '));
            // "File too large" is the system's text for EFBIG, the error of a write past the
            // process's file-size limit.
            EXPECT_TRUE(services.Contains(LOG_ERROR, QStringLiteral("%1 is damaged and no copy of it could be kept ([%1.damaged] "
                                                                    "could not be written: File too large)").arg(MainPath())));
        }
        if (c.obstacle == EObstacle::EarlierCopy) {
            EXPECT_EQ(ReadAll(MainPath() + QStringLiteral(".damaged")), earlier) << "the earlier copy is kept as it was";
        }
    }
}

TEST_F(ConfigurationTest, SaveTwiceKeepsTheFirstFileAsBackup)
{
    // The first Save finds no main file to preserve. The second finds one and must keep it as the
    // backup before writing the new one.
    CConfiguration store;
    CUnitsSettings units;
    units.areaUnits = 1;
    store.SetUnits(units);
    ASSERT_EQ(store.Save(), 0);
    const QByteArray first = ReadAll(MainPath());
    // A different value makes the two files differ, so the comparison with the backup can tell the
    // older from the newer.
    units.areaUnits = 2;
    store.SetUnits(units);
    ASSERT_EQ(store.Save(), 0);
    EXPECT_EQ(ReadAll(BackupPath()), first);
    EXPECT_TRUE(ReadAll(MainPath()).contains("<areaUnits>2</areaUnits>"));
}

TEST_F(ConfigurationTest, FailedSaveReportsErrorAndLeavesFilesAlone)
{
    CConfiguration store;
    // Saved twice so that both a main file and a backup exist before the failures are provoked.
    ASSERT_EQ(store.Save(), 0);
    ASSERT_EQ(store.Save(), 0);
    const QByteArray main = ReadAll(MainPath());
    const QByteArray backup = ReadAll(BackupPath());

    // SaveFile does not create missing folders; it reports -1.
    EXPECT_EQ(store.SaveFile(bvtest::TempRoot() + QStringLiteral("/no/such/folder/export.xml")), -1);

    // A file-size limit makes every write past the first kilobyte fail, as a full disk would
    // (this works for every user, root included).
    CUnitsSettings units;
    // An unsaved change makes the store differ from the main file, so a save that got through in
    // spite of the limit would show up in the comparison below.
    units.volumeUnits = 5;
    store.SetUnits(units);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Once the signal
    // is ignored, the write returns an error that the store can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copied from the old limits so that only the soft limit is lowered; with the hard limit
    // unchanged, the process may raise the soft one again.
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked only after the limit and the signal handler are restored.
    // The limit covers the whole process, so a failed assertion in between would leave it in force
    // for the tests that follow.
    const int result = store.Save();
    const int exportResult = store.SaveFile(MainPath());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(exportResult, -1);
    EXPECT_EQ(ReadAll(MainPath()), main);
    EXPECT_EQ(ReadAll(BackupPath()), backup);
    // The two files are the main file and the backup.
    EXPECT_EQ(QDir(ConfigDir()).entryList(QDir::Files).size(), 2) << "temporary files left behind";
}

TEST_F(ConfigurationTest, UnreadableValuesKeepTheirDefaultsAndLoseNoOtherKey)
{
    const QString path = TempFile(QStringLiteral("bad.xml"));
    // Good and bad values alternate within a section, which shows that a bad one does not stop the
    // reading of the keys after it.
    ASSERT_TRUE(WriteAll(path, ConfigText(
        " <units>\n  <areaUnits>abc</areaUnits>\n  <speedUnits>2</speedUnits>\n  <volumeUnits>x9</volumeUnits>\n"
        "  <velocityUnits>1</velocityUnits>\n </units>\n"
        " <matrix>\n  <intervalX>wide</intervalX>\n  <fontSize>14pt</fontSize>\n  <intervalY>7.5</intervalY>\n </matrix>\n"
        " <route>\n  <lineColor>zz</lineColor>\n  <textColor>ff</textColor>\n </route>")));
    CConfiguration store;
    ASSERT_EQ(store.LoadFile(path), 0);
    CUnitsSettings units;
    store.GetUnits(units);
    // "abc" has no leading number, so the default 0 stays, while the 2 in the next key is taken.
    EXPECT_EQ(units.areaUnits, 0);
    EXPECT_EQ(units.speedUnits, 2);
    EXPECT_EQ(units.volumeUnits, 0);
    EXPECT_EQ(units.velocityUnits, 1);
    CMatrixSettings matrix;
    store.GetMatrix(matrix);
    EXPECT_EQ(matrix.intervalX, 5.0);
    EXPECT_EQ(matrix.fontSize, 14);   // the leading number counts
    EXPECT_EQ(matrix.intervalY, 7.5);
    CRouteSettings route;
    store.GetRoute(route);
    // Colours are read as hexadecimal: "zz" has no hex digit and leaves the default, while "ff"
    // gives 0xFF.
    EXPECT_EQ(route.lineColor, 0x00A5FFu);
    EXPECT_EQ(route.textColor, 0xFFu);
    // The four are abc, x9, wide and zz. "14pt" is not among them, because its leading number
    // could be used.
    EXPECT_EQ(services.Texts().filter(QStringLiteral("Unreadable value")).size(), 4);
}

TEST_F(ConfigurationTest, ParseErrorKeepsWhatWasReadAndReportsFailure)
{
    const QString path = TempFile(QStringLiteral("broken.xml"));
    // The text stops inside a closing tag, after one complete section and one complete key of the
    // next.
    ASSERT_TRUE(WriteAll(path, "<?xml version=\"1.0\" ?>\n<configuration>\n <units>\n  <speedUnits>3</speedUnits>\n"
                               " </units>\n <matrix>\n  <fontSize>20</fontSize>\n  <fontUnits>1</font"));
    CConfiguration store;
    // LoadFile returns -1 but does not roll back: values read before the error stay in the store.
    // This is also why a damaged main file without a usable backup still gives its first devices.
    EXPECT_EQ(store.LoadFile(path), -1);
    CUnitsSettings units;
    store.GetUnits(units);
    EXPECT_EQ(units.speedUnits, 3);
    CMatrixSettings matrix;
    store.GetMatrix(matrix);
    EXPECT_EQ(matrix.fontSize, 20);
}

// ---- import ----

TEST_F(ConfigurationTest, ImportReplacesWhatTheFileHoldsAndKeepsTheRest)
{
    // Sets up both kinds of data: a list, which an import replaces as a whole, and single keys,
    // which it replaces one at a time.
    CConfiguration store;
    auto three = MakeDevices({1, 2, 3});
    store.SetDevices(three);
    FreeDevices(three);
    CSystemSettings system;
    system.formatTime = QStringLiteral("HH:mm:ss");
    system.locale = 7;
    store.SetSystem(system);

    const QString twoDevices = TempFile(QStringLiteral("two.xml"));
    ASSERT_TRUE(WriteAll(twoDevices, ConfigText(
        " <devices>\n  <device>\n   <id>5</id>\n  </device>\n  <device>\n   <id>6</id>\n  </device>\n </devices>\n"
        " <system>\n  <formatTime>hh:mm</formatTime>\n </system>")));
    ASSERT_EQ(store.LoadFile(twoDevices), 0);
    // Devices 1, 2 and 3 are gone; the imported list is not merged with or appended to the old
    // one.
    EXPECT_EQ(DeviceIds(store), (std::vector<int>{5, 6}));
    store.GetSystem(system);
    EXPECT_EQ(system.formatTime, QStringLiteral("hh:mm"));
    // The imported system section has no locale key, so the 7 set before stays although another
    // key of that section was replaced.
    EXPECT_EQ(system.locale, 7);

    // A file without a devices section leaves the list alone; only a section that is present
    // replaces it.
    const QString noDevices = TempFile(QStringLiteral("none.xml"));
    ASSERT_TRUE(WriteAll(noDevices, ConfigText(" <units>\n  <speedUnits>1</speedUnits>\n </units>")));
    ASSERT_EQ(store.LoadFile(noDevices), 0);
    EXPECT_EQ(DeviceIds(store), (std::vector<int>{5, 6}));
}

TEST_F(ConfigurationTest, SectionsInAnyOrderAndKeysOutsideSectionsAreHandled)
{
    const QString path = TempFile(QStringLiteral("order.xml"));
    // Holds a key directly under the root, sections in another order than they are written, and a
    // section the store does not know. None of these may make the load fail.
    ASSERT_TRUE(WriteAll(path, ConfigText(
        " <speedUnits>3</speedUnits>\n"
        " <bottomDetection>\n  <bottomChannel>2</bottomChannel>\n </bottomDetection>\n"
        " <units>\n  <speedUnits>1</speedUnits>\n </units>\n <unknown>\n  <x>1</x>\n </unknown>")));
    CConfiguration store;
    ASSERT_EQ(store.LoadFile(path), 0);
    CUnitsSettings units;
    store.GetUnits(units);
    // The 1 comes from inside the units section; the 3 placed outside any section must not be what
    // remains.
    EXPECT_EQ(units.speedUnits, 1);
    CBottomDetectionSettings bottom;
    store.GetBottomDetection(bottom);
    EXPECT_EQ(bottom.bottomChannel, 2);
    CGlobalSettings globals;
    store.GetGlobals(globals);
    EXPECT_EQ(globals, CGlobalSettings());
}

// ---- devices, vessels and heat-map colours ----

TEST_F(ConfigurationTest, DevicesVesselsAndHeatmapRoundTrip)
{
    CConfiguration store;
    // Every stored field of a device and a vessel differs from its default.
    std::vector<CDeviceConfig*> devices = MakeDevices({4});
    // Refers to the device that the vector owns, so changing it here changes what SetDevices is
    // given.
    CDeviceConfig& d = *devices[0];
    d.connection = 1;
    d.serialPort = 3;
    d.serialSpeed = 115200;
    d.serialFormat = 5;
    d.socketType = 1;
    d.socketPortLocal = 10110;
    d.socketPortRemote = 2101;
    d.protocol = 2;
    d.latency = -250;
    d.serialTimeout = 500;
    // These two texts contain characters that XML reserves, so they come back unchanged only if
    // writing escapes them and reading undoes it.
    d.hostName = QStringLiteral("survey<1>.local");
    d.advancedOptions = QStringLiteral("baud=9600;mode=a&b;note='x\"y'");
    d.typeMask = 0x55;   // run-time state is copied but never stored
    store.SetDevices(devices);

    auto* vessel = new CMobileConfig;
    vessel->master = vessel->drawOffsets = vessel->drawMovement = 1;
    vessel->headingMode = 1;
    vessel->drawRings = 3;
    // RGB puts red in the lowest byte, so RGB(1, 2, 3) is the number 0x00030201; the unequal parts
    // would expose a swapped order.
    vessel->colorRings = RGB(1, 2, 3);
    vessel->colorShape = RGB(0, 128, 255);
    vessel->colorBearing = RGB(255, 255, 255);
    vessel->lineWidth = 4;
    vessel->headingOffset = 270.0;
    vessel->ringInterval = 12.5;
    vessel->id = 2;
    vessel->type = 1;
    vessel->fileMeshes = QStringLiteral("hull.obj");
    vessel->unitsMeshes = 9002;
    vessel->axisUp = 1;
    vessel->axisForward = 3;
    vessel->colorRed = 0.25f;
    vessel->colorGreen = 0.5f;
    vessel->colorBlue = 1.0f;
    vessel->originX = 1.5;
    vessel->originY = -2.25;
    vessel->originZ = -1.2345;
    vessel->pivotX = 0.125;
    vessel->pivotY = 10.0;
    vessel->pivotZ = -0.0625;
    // Mixes a letter outside ASCII with a character beyond 16 bits, which QString holds as two
    // units and UTF-8 as four bytes.
    vessel->name = QStringLiteral("Gr\u00fcnde \U0001F6A2");
    vessel->shapes = QStringLiteral("vessels/launch.xml");
    vessel->plugins = {1, 3};
    std::vector<CMobileConfig*> vessels{vessel};
    store.SetMobiles(vessels);
    store.SetHeatmapColors({RGB(0, 128, 255), RGB(255, 0, 0)});

    const QString path = TempFile(QStringLiteral("lists.xml"));
    ASSERT_EQ(store.SaveFile(path), 0);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("   <plugins>\n    <plugin>1</plugin>\n    <plugin>3</plugin>\n   </plugins>\n"));
    // Vessel colours are written as the eight-digit COLORREF number, with blue before green and
    // red: RGB(0, 128, 255) is 00FF8000.
    EXPECT_TRUE(text.contains("<colorShape>00FF8000</colorShape>"));
    EXPECT_TRUE(text.contains("<colorRings>00030201</colorRings>"));
    // The heat map writes the same colour in six digits with red first, 0080FF, so the two forms
    // need separate conversions.
    EXPECT_TRUE(text.contains(" <heatmap>\n  <color>0080FF</color>\n  <color>FF0000</color>\n </heatmap>\n"));
    EXPECT_TRUE(text.contains("<colorRed>0.250</colorRed>"));
    // Origins need more decimals than the colour parts. Rounding to three would lose the last
    // digit, and the exact comparison of the vessel after loading would fail.
    EXPECT_TRUE(text.contains("<originZ>-1.2345</originZ>"));
    EXPECT_FALSE(text.contains("typeMask"));

    CConfiguration loaded;
    ASSERT_EQ(loaded.LoadFile(path), 0);
    std::vector<CDeviceConfig*> readDevices = MakeDevices({99, 98});   // old contents are replaced
    loaded.GetDevices(readDevices);
    ASSERT_EQ(readDevices.size(), 1u);
    // Reset because the field is not stored, so a loaded device does not have the value set above.
    devices[0]->typeMask = 0;
    EXPECT_EQ(*readDevices[0], *devices[0]);
    std::vector<CMobileConfig*> readVessels;
    loaded.GetMobiles(readVessels);
    ASSERT_EQ(readVessels.size(), 1u);
    EXPECT_EQ(*readVessels[0], *vessel);
    std::vector<COLORREF> colors;
    loaded.GetHeatmapColors(colors);
    EXPECT_EQ(colors, (std::vector<COLORREF>{RGB(0, 128, 255), RGB(255, 0, 0)}));

    FreeDevices(devices);
    FreeDevices(readDevices);
    for (auto* v : vessels)
        delete v;
    for (auto* v : readVessels)
        delete v;
}

TEST_F(ConfigurationTest, ListElementEdgeCases)
{
    const QString path = TempFile(QStringLiteral("edges.xml"));
    // Puts an id outside any device, a flag above 1, a plugin number above 16 bits, a vessel with
    // almost no keys and a colour with too few digits into one file.
    ASSERT_TRUE(WriteAll(path, ConfigText(
        " <id>77</id>\n"
        " <mobiles>\n  <mobile>\n   <id>2</id>\n   <master>5</master>\n   <plugins>\n    <plugin>65537</plugin>\n"
        "   </plugins>\n  </mobile>\n  <mobile>\n   <name>second</name>\n  </mobile>\n </mobiles>\n"
        " <heatmap>\n  <color>FFFF</color>\n  <color>00ff00</color>\n </heatmap>")));
    CConfiguration store;
    ASSERT_EQ(store.LoadFile(path), 0);
    // An id outside a device element must not create a device.
    EXPECT_TRUE(DeviceIds(store).empty());
    std::vector<CMobileConfig*> vessels;
    store.GetMobiles(vessels);
    ASSERT_EQ(vessels.size(), 2u);
    // The flag 5 is reduced to 1.
    EXPECT_EQ(vessels[0]->master, 1);
    // Plugin numbers are 16 bits wide: 65537 is 0x10001, and its low 16 bits are 1.
    EXPECT_EQ(vessels[0]->plugins, (std::vector<std::uint16_t>{1}));
    // The second vessel starts from the defaults; nothing carries over from the first, neither its
    // plugins nor other values.
    EXPECT_TRUE(vessels[1]->plugins.empty());
    EXPECT_EQ(vessels[1]->ringInterval, 25.0);
    EXPECT_EQ(vessels[1]->unitsMeshes, 9001);
    for (auto* v : vessels)
        delete v;
    std::vector<COLORREF> colors{1, 2, 3};
    store.GetHeatmapColors(colors);
    // The four-digit colour becomes 0 but keeps its place in the list, so the colours after it do
    // not move up. Lower-case hex digits are accepted, and the three old entries are gone.
    EXPECT_EQ(colors, (std::vector<COLORREF>{0, RGB(0, 255, 0)}));
}

// ---- section rules ----

struct LoadCase {
    // Shown by SCOPED_TRACE, so a failure names its case.
    const char* name;
    const char* section;          // body of the file
    // May span several lines. Keys such as enabled occur in more than one section, so the
    // neighbouring lines are included to tie the match to the right one.
    const char* expectLine;       // a line the next save must hold
};

// Each case loads a small body into a fresh store and saves it again, so the expected line shows
// the value after both the reading rules and the writing format have been applied.
TEST_F(ConfigurationTest, SectionRulesOnLoadAndSave)
{
    // Rules differ by section: the gps switch turns 5 into 1, the dredging switch keeps 5. The
    // file holds maxAngleV twice, and each one read sets both limits, so 10 followed by 20 is
    // saved as 20 and 20. Auto-save intervals of 30 and -5 become 120, while 600 stays. Numbers
    // too large for their type stop at its maximum, 4294967295 or 2147483647, but the bottom
    // channel keeps the low 16 bits, so 65537 becomes 1.
    const LoadCase cases[] = {
        {"gps flag 5 becomes 1", "<gpsAlarms><enabled>5</enabled></gpsAlarms>", "  <enabled>1</enabled>\n  <pause>0</pause>\n  <sound>0</sound>\n  <maxDop>"},
        {"dredging switch keeps 5", "<dredgingAlarms><enabled>5</enabled></dredgingAlarms>", "  <enabled>5</enabled>\n  <pause>0</pause>\n  <sound>0</sound>\n  <underDredge>"},
        {"each angle limit sets both", "<dredgingAlarms><maxAngleV>10.00</maxAngleV><maxAngleV>20.00</maxAngleV></dredgingAlarms>",
         "  <maxAngleV>20.00</maxAngleV>\n  <maxAngleV>20.00</maxAngleV>\n"},
        {"the last angle limit wins", "<dredgingAlarms><maxAngleV>20.00</maxAngleV><maxDepth>3</maxDepth><maxAngleV>7.25</maxAngleV></dredgingAlarms>",
         "  <maxDepth>3.00</maxDepth>\n  <maxAngleV>7.25</maxAngleV>\n  <maxAngleV>7.25</maxAngleV>\n"},
        {"one angle limit fills both", "<dredgingAlarms><maxAngleV>15.5</maxAngleV></dredgingAlarms>",
         "  <maxAngleV>15.50</maxAngleV>\n  <maxAngleV>15.50</maxAngleV>\n"},
        {"auto-save 30 raised", "<autoSave><interval>30</interval></autoSave>", "<interval>120</interval>"},
        {"auto-save 600 kept", "<autoSave><interval>600</interval></autoSave>", "<interval>600</interval>"},
        {"auto-save negative raised", "<autoSave><interval>-5</interval></autoSave>", "<interval>120</interval>"},
        {"largest unsigned", "<advanced><maxSoundingRecords>4294967295</maxSoundingRecords></advanced>", "<maxSoundingRecords>4294967295</maxSoundingRecords>"},
        {"unsigned overflow saturates", "<advanced><maxSoundingRecords>99999999999</maxSoundingRecords></advanced>", "<maxSoundingRecords>4294967295</maxSoundingRecords>"},
        {"bottom channel low 16 bits", "<bottomDetection><bottomChannel>65537</bottomChannel></bottomDetection>", "<bottomChannel>1</bottomChannel>"},
        {"float threshold", "<bottomDetection><bottomSearchThreshold>40.0</bottomSearchThreshold></bottomDetection>", "<bottomSearchThreshold>40.00</bottomSearchThreshold>"},
        {"bottom-loss offsets", "<advanced><bottomLossOffsetLo>-3.5</bottomLossOffsetLo><bottomLossOffsetHi>2.0</bottomLossOffsetHi></advanced>",
         "  <bottomLossOffsetLo>-3.500</bottomLossOffsetLo>\n  <bottomLossOffsetHi>2.000</bottomLossOffsetHi>\n"},
        {"warning colour six digits", "<activityView><colorWarning>006464</colorWarning><numberEntries>512</numberEntries><useColors>0</useColors></activityView>",
         "  <numberEntries>512</numberEntries>\n  <useColors>0</useColors>\n  <colorInfo>000000</colorInfo>\n  <colorWarning>006464</colorWarning>\n"},
        {"sign and spaces", "<globals><dataViewSize>  -12xyz</dataViewSize></globals>", "<dataViewSize>-12</dataViewSize>"},
        {"int overflow saturates", "<globals><dataViewSize>99999999999</dataViewSize></globals>", "<dataViewSize>2147483647</dataViewSize>"},
        {"text with markup characters", "<boundaryAlarms><boundary>A &amp; B &lt;north&gt;</boundary></boundaryAlarms>",
         "<boundary>A &amp; B &lt;north&gt;</boundary>"},
        {"matrix key of dredgingSounder stays a key", "<dredgingSounder><matrix>m.grd</matrix><fontSize>99</fontSize></dredgingSounder>",
         "  <fontSize>12</fontSize>\n"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TempFile(QStringLiteral("case.xml"));
        ASSERT_TRUE(WriteAll(path, ConfigText(c.section)));
        // A new store for each case, because an import keeps what the file does not mention and
        // values would otherwise leak from one case to the next.
        CConfiguration store;
        ASSERT_EQ(store.LoadFile(path), 0);
        const QString out = TempFile(QStringLiteral("out.xml"));
        ASSERT_EQ(store.SaveFile(out), 0);
        EXPECT_TRUE(ReadAll(out).contains(c.expectLine)) << ReadAll(out).toStdString();
    }
}

TEST_F(ConfigurationTest, LoadOnlySectionsAreReadButNotWritten)
{
    // The units section serves as a control: it must survive the save while the two sections
    // before it disappear.
    ASSERT_TRUE(WriteAll(MainPath(), ConfigText(
        " <dredging>\n  <logginInterval>9</logginInterval>\n </dredging>\n"
        " <terrainScopeer>\n  <viewMode>1</viewMode>\n  <colorLight>00FF00FF</colorLight>\n </terrainScopeer>\n"
        " <units>\n  <speedUnits>2</speedUnits>\n </units>")));
    CConfiguration store;
    ASSERT_EQ(store.Load(), 0);
    CMatrix3dSettings viewer;
    store.GetMatrix3d(viewer);
    EXPECT_EQ(viewer.viewMode, 1);
    // This colour is given in eight hex digits, and the leading 00 is part of the number.
    EXPECT_EQ(viewer.colorLight, 0x00FF00FFu);
    EXPECT_EQ(viewer.enableLighting, 1);   // the main program's copy starts lit, the viewer's unlit
    ASSERT_EQ(store.Save(), 0);
    const QByteArray saved = ReadAll(MainPath());
    // The pattern ends with the bracket on purpose: it matches the tags of the dredging section
    // but not dredgingAlarms or dredgingSounder, whose names go on after that word.
    EXPECT_FALSE(saved.contains("dredging>"));
    EXPECT_FALSE(saved.contains("terrainScopeer"));
    EXPECT_TRUE(saved.contains("<speedUnits>2</speedUnits>"));
}

TEST_F(ConfigurationTest, MatrixViewerBuildWritesOnlyItsSection)
{
    // The variant selects the file name and the sections that are written; the calls are the same
    // as for the main store.
    CConfiguration viewer(CConfiguration::Variant::MatrixViewer);
    EXPECT_TRUE(viewer.FilePath().endsWith(QStringLiteral("/Config/mviewer.xml")));
    // No viewer file exists yet, so the result is -1, as it is for the main store.
    EXPECT_EQ(viewer.Load(), -1);
    CMatrix3dSettings settings;
    viewer.GetMatrix3d(settings);
    // Without a file the store holds the record's own defaults.
    EXPECT_EQ(settings, CMatrix3dSettings());
    settings.amplificationFactor = 3.25;
    settings.colorBackground = RGB(1, 2, 3);
    viewer.SetMatrix3d(settings);
    ASSERT_EQ(viewer.Save(), 0);
    // The complete file, so a second section, another key order or another number format would
    // fail. The two changed values appear as 00030201 and 3.250; the remaining lines are the
    // defaults of this variant, with lighting off.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<configuration>\n <terrainScopeer>\n"
        "  <enableColors>1</enableColors>\n  <enableLighting>0</enableLighting>\n  <inverseAxisZ>0</inverseAxisZ>\n"
        "  <lightAzimuth>0</lightAzimuth>\n  <lightDirection>0</lightDirection>\n"
        "  <colorBackground>00030201</colorBackground>\n  <colorDiffuse>FFFFFFFF</colorDiffuse>\n"
        "  <colorLight>FFFFFFFF</colorLight>\n  <viewMode>2</viewMode>\n  <lineWidth>1</lineWidth>\n"
        "  <pointSize>1</pointSize>\n  <amplificationFactor>3.250</amplificationFactor>\n"
        " </terrainScopeer>\n</configuration>\n";
    EXPECT_EQ(ReadAll(ConfigDir() + QStringLiteral("mviewer.xml")).toStdString(), expected.toStdString());
    // The viewer must not create or overwrite the main program's file.
    EXPECT_FALSE(QFileInfo::exists(MainPath()));

    CConfiguration again(CConfiguration::Variant::MatrixViewer);
    ASSERT_EQ(again.Load(), 0);
    CMatrix3dSettings loaded;
    again.GetMatrix3d(loaded);
    EXPECT_EQ(loaded, settings);
}

// ---- secrets ----

TEST_F(ConfigurationTest, ProxyPasswordLivesOnlyInTheCredentialsFile)
{
    // Contains the characters XML reserves and one outside ASCII, so both the escaping and the
    // encoding are exercised.
    const QString password = QStringLiteral("p<a&s's\"w\u00f6rd");
    CConfiguration store;
    CSystemSettings system;
    system.proxyServerUse = 1;
    system.proxyServerAuth = 1;
    system.proxyServer = QStringLiteral("proxy.example:3128");
    system.proxyServerAccount = QStringLiteral("surveyor");
    system.proxyServerPassword = password;
    store.SetSystem(system);
    // Two saves are needed for a backup to exist; the loop below checks it along with the main and
    // the exported file.
    ASSERT_EQ(store.Save(), 0);
    ASSERT_EQ(store.Save(), 0);
    const QString exported = TempFile(QStringLiteral("export.xml"));
    ASSERT_EQ(store.SaveFile(exported), 0);

    for (const QString& file : {MainPath(), BackupPath(), exported}) {
        const QByteArray text = ReadAll(file);
        // The element is still written, but empty.
        EXPECT_TRUE(text.contains("<proxyServerPassword></proxyServerPassword>")) << file.toStdString();
        // Looks for a piece of the password in its XML-escaped form, the form in which it would
        // appear if it were written to the file.
        EXPECT_FALSE(text.contains("s&apos;s")) << file.toStdString();
    }
    const QString credentials = CCredentials::DefaultPath();
    ASSERT_TRUE(QFileInfo::exists(credentials));
    EXPECT_EQ(QFileInfo(credentials).dir().absolutePath(), QDir(ConfigDir()).absolutePath());
    // Masks out reading and writing by the owner and requires that nothing remains, so group,
    // others and execute rights must all be absent. Qt reports the current user's rights
    // separately as ReadUser and WriteUser, so these are masked as well.
    EXPECT_EQ(QFile::permissions(credentials) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(CCredentials().Get(QLatin1String(CConfiguration::ProxyPasswordOwner)), password);

    // The settings file holds no password, so the equal record shows that Load fetches it from the
    // credentials file.
    CConfiguration next;
    ASSERT_EQ(next.Load(), 0);
    CSystemSettings loaded;
    next.GetSystem(loaded);
    EXPECT_EQ(loaded, system);

    // Clearing the password removes it from the credentials file.
    loaded.proxyServerPassword.clear();
    next.SetSystem(loaded);
    ASSERT_EQ(next.Save(), 0);
    EXPECT_TRUE(CCredentials().Get(QLatin1String(CConfiguration::ProxyPasswordOwner)).isEmpty());

    // The password must not reach any logged message either, whatever its level.
    for (const QString& line : services.Texts())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

TEST_F(ConfigurationTest, PasswordInAnOldFileIsMovedOnce)
{
    // A settings file with the password still in it, beside a key that has to survive when the
    // file is rewritten.
    const QByteArray old = ConfigText(
        " <system>\n  <proxyServer>gate</proxyServer>\n  <proxyServerPassword>s3cr&lt;t</proxyServerPassword>\n"
        "  <formatTime>HH:mm</formatTime>\n </system>");
    ASSERT_TRUE(WriteAll(MainPath(), old));
    ASSERT_TRUE(WriteAll(BackupPath(), old));

    CConfiguration store;
    // This Load does the move: it takes the password from the file, stores it in the credentials
    // file and removes it from both the main file and the backup. No Save is needed.
    ASSERT_EQ(store.Load(), 0);
    CSystemSettings system;
    store.GetSystem(system);
    EXPECT_EQ(system.proxyServerPassword, QStringLiteral("s3cr<t"));
    EXPECT_EQ(CCredentials().Get(QLatin1String(CConfiguration::ProxyPasswordOwner)), QStringLiteral("s3cr<t"));
    for (const QString& file : {MainPath(), BackupPath()}) {
        const QByteArray text = ReadAll(file);
        EXPECT_FALSE(text.contains("s3cr")) << file.toStdString();
        EXPECT_TRUE(text.contains("<formatTime>HH:mm</formatTime>"));
    }
    // The files no longer hold the password, so the second load must get it from the credentials
    // file and must not take the empty place in the XML for a cleared password.
    CConfiguration next;
    ASSERT_EQ(next.Load(), 0);
    next.GetSystem(system);
    EXPECT_EQ(system.proxyServerPassword, QStringLiteral("s3cr<t"));
    for (const QString& line : services.Texts())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr"))) << line.toStdString();
}

// ---- locale ----

TEST_F(ConfigurationTest, DecimalCommaLocaleWritesTheSameFile)
{
    CConfiguration store;
    CSideScanSettings sideScan;
    // Has two decimals and so depends on the decimal sign: a reader that followed a comma locale
    // would stop at the point in 1.25 and return 1.
    sideScan.transducerDraft = 1.25;
    sideScan.frequencyLo = 455.4;
    store.SetSideScan(sideScan);
    CAdvancedSettings advanced;
    advanced.bottomLossOffsetLo = -3.5;
    store.SetAdvanced(advanced);
    // Written before the locale is switched, as the reference for the second file.
    const QString inC = TempFile(QStringLiteral("c.xml"));
    ASSERT_EQ(store.SaveFile(inC), 0);

    bvtest::CDecimalCommaLocale german(LC_ALL);
    BV_REQUIRE_DECIMAL_COMMA(german);
    // Probes whether the switch took effect: snprintf follows the C locale, so 1.5 must print as
    // 1,5. Without this, equal files would prove nothing.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    const bool comma = std::string(buffer) == "1,5";
    const QString inGerman = TempFile(QStringLiteral("de.xml"));
    // Writing and reading both happen under the German locale; their results are only kept here
    // and are checked after Restore.
    const int saved = store.SaveFile(inGerman);
    CConfiguration reread;
    const int loaded = reread.LoadFile(inC);
    german.Restore();

    EXPECT_TRUE(comma) << "the German locale does not use a decimal comma";
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(ReadAll(inGerman), ReadAll(inC));
    CSideScanSettings back;
    reread.GetSideScan(back);
    EXPECT_EQ(back.transducerDraft, 1.25);
    // This frequency is written without decimals, so 455.4 comes back as 455.
    EXPECT_EQ(back.frequencyLo, 455.0);
}

// ---- threads ----

TEST_F(ConfigurationTest, WorkerThreadCopiesAreNeverTorn)
{
    CConfiguration store;
    // Two records that differ in several fields: a keeps the defaults and b has four fields set to
    // 2.0. A copy mixing fields of both equals neither and is counted as torn.
    CSideScanSettings a, b;
    b.transmitPower = 2.0;
    b.transducerDraft = 2.0;
    b.frequencyLo = 2.0;
    b.beamWidthHiH = 2.0;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // Captures the locals by reference, so the thread has to be joined before they go out of
    // scope.
    std::thread worker([&] {
        CSideScanSettings copy;
        while (!stop.load()) {
            // Valid from the first round: before any Set, the store holds the defaults, which
            // equal a.
            store.GetSideScan(copy);
            if (!(copy == a) && !(copy == b))
                ++torn;
        }
    });
    // Even rounds store b and odd rounds store a, so the record changes on each call while the
    // worker keeps reading.
    for (int i = 0; i < 20000; ++i)
        store.SetSideScan(i % 2 ? a : b);
    stop = true;
    // Joined before the counter is read, so the last comparison is included.
    worker.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace

namespace {

TEST_F(ConfigurationTest, CredentialsFileKeepsEntriesApartAndPrivate)
{
    // A folder of its own, so the file count at the end sees only what the credentials store
    // creates.
    const QString path = bvtest::NewTempFolder(QStringLiteral("credentials")) + QStringLiteral("/credentials");
    CCredentials store(path);
    // The owners and secrets contain tabs, line breaks, an equals sign, a semicolon and a percent
    // sequence: characters a text format could take for separators or escapes. "%41" must come
    // back as typed and not as the letter A.
    const struct {
        const char* owner;
        QString secret;
    } entries[] = {
        {"system/proxyServerPassword", QStringLiteral("tab\there\nnew line %41 = ; \u00e9\U0001F511")},
        {"ntrip/caster one", QStringLiteral("second")},
        {"empty\towner\nname", QStringLiteral("x")},
    };
    const mode_t oldMask = ::umask(0);   // even a permissive umask must not open the file up
    for (const auto& e : entries)
        ASSERT_EQ(store.Set(QString::fromUtf8(e.owner), e.secret), 0);
    ::umask(oldMask);
    // A new object for each read, so the values come from the file and not from the memory of the
    // store that wrote them.
    for (const auto& e : entries)
        EXPECT_EQ(CCredentials(path).Get(QString::fromUtf8(e.owner)), e.secret) << e.owner;
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());

    // Setting an empty secret removes the entry, so Get then returns an empty text; the next check
    // shows that the other entry is unharmed.
    ASSERT_EQ(store.Set(QStringLiteral("ntrip/caster one"), QString()), 0);
    EXPECT_TRUE(store.Get(QStringLiteral("ntrip/caster one")).isEmpty());
    EXPECT_EQ(store.Get(QStringLiteral("system/proxyServerPassword")), entries[0].secret);
    // Setting an existing owner replaces its secret.
    ASSERT_EQ(store.Set(QStringLiteral("system/proxyServerPassword"), QStringLiteral("new")), 0);
    EXPECT_EQ(store.Get(QStringLiteral("system/proxyServerPassword")), QStringLiteral("new"));
    // After several rewrites only the credentials file itself remains, with no temporary or backup
    // copy that would hold secrets as well.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
}

} // namespace
