/*
 * Builds the paths of the program's data, user and project folders, edits and tests file names,
 * and reads or deletes stored settings. Folder getters take a root from the platform layer or the
 * active project and return it with a closing "/", so a file name can be appended directly. The
 * in-place path editors do the work, and their const overloads run them on a copy. Registry-style
 * keys are mapped onto QSettings INI files, while doubles and window placements go through the
 * binary profile entries. Failures are reported through return values, in places with a reason
 * text, and no state is kept here between calls.
 */
#include "foundation/HelperFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace {

// The root may come with or without its closing slash, since AppendBackslash adds one only where
// it is absent. The folder is only named here, not created.
QString DataFolder(const char* name)
{
    QString folder = bvplatform::CommonDataFolder();
    AppendBackslash(folder);
    folder += QLatin1String(name);
    folder += QLatin1Char('/');
    return folder;
}

// GetProjectFolder decides between the active project and the fallback. An empty project folder
// stays empty in AppendBackslash, so the result is then a relative path such as "Maps/".
QString ProjectSubFolder(const QString& fallback, const char* name)
{
    QString folder = GetProjectFolder(fallback);
    AppendBackslash(folder);
    folder += QLatin1String(name);
    folder += QLatin1Char('/');
    return folder;
}

// Position where the file name of a path starts (after its last "/").
qsizetype FileNameStart(const QString& path)
{
    // Without a "/" lastIndexOf gives -1, so the sum is 0 and the whole path counts as the file
    // name. "/a/b.txt" gives 3; a path ending in "/" gives its length, which means an empty name.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Data folders

QString GetColorsFolder() { return DataFolder("Colors"); }
QString GetConfigFolder() { return DataFolder("Config"); }
QString GetDatabaseFolder() { return DataFolder("Database"); }
QString GetGeoDatabasePath() { return GetDatabaseFolder() + QStringLiteral("geo.db"); }
QString GetFlagsFolder() { return DataFolder("Flags"); }
QString GetGeoidsFolder() { return DataFolder("Geoids"); }
QString GetGridsFolder() { return DataFolder("Grids"); }
QString GetNadconFolder() { return DataFolder("Nadcon"); }
QString GetNtv2Folder() { return DataFolder("NTv2"); }
QString GetPresLibFolder() { return DataFolder("PresLib"); }
QString GetTempFolder() { return DataFolder("Temp"); }
QString GetTemplatesFolder() { return DataFolder("Templates"); }
QString GetTidesFolder() { return DataFolder("Tides"); }
QString GetTracingFolder() { return DataFolder("Tracing"); }
QString GetVesselFolder() { return DataFolder("Vessel"); }

// ---------------------------------------------------------------------------------------------
// User folders

QString GetUserDocumentsFolder()
{
    QString folder = bvplatform::UserDocumentsFolder();
    AppendBackslash(folder);
    return folder + QStringLiteral("Bathovista/");
}

// True means the folder was created by this call. False covers both a folder that was already
// there and a failed mkpath, so it is not by itself an error.
bool CreateUserDocumentsFolder()
{
    const QString folder = GetUserDocumentsFolder();
    if (QFileInfo::exists(folder))
        return false;
    return QDir().mkpath(folder);
}

QString GetDemoProjectPath()
{
    return GetUserDocumentsFolder() + QStringLiteral("Demo/demo.bvp");
}

// ---------------------------------------------------------------------------------------------
// Program root

QString GetPluginsFolder()
{
    QString folder = bvplatform::ProgramRoot();
    AppendBackslash(folder);
    return folder + QStringLiteral("Plugins/");
}

// The file name is appended unchecked; StartCompanionProgram tests whether the result can be run.
QString GetCompanionProgramPath(const QString& fileName)
{
    QString folder = bvplatform::ProgramRoot();
    AppendBackslash(folder);
    return folder + QStringLiteral("Program/") + fileName;
}

bool StartCompanionProgram(const QString& fileName, const QStringList& arguments)
{
    if (fileName.isEmpty())
        return false;
    const QString program = GetCompanionProgramPath(fileName);
    // QFileInfo follows symbolic links, so a link to an executable file passes. The isFile test is
    // needed because folders usually carry the execute permission too.
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return bvplatform::StartProgram(program, arguments);
}

// ---------------------------------------------------------------------------------------------
// Project folder

bool CreateProjectFolders(const QString& folder)
{
    static const char* const kNames[] = {"RawData", "Modified", "Soundings", "Logs", "Matrices",
                                         "Tides", "Maps", "Draft", "Velocity", "Reports",
                                         "Exports", "Backups", "SideScan"};
    if (folder.isEmpty())
        return false;
    QString base = folder;
    AppendBackslash(base);
    // One failure does not stop the loop: the remaining folders are still made and the result only
    // remembers that something went wrong.
    bool result = true;
    for (const char* name : kNames) {
        const QString path = base + QLatin1String(name);
        // Folders that already exist count as success, so the call can be repeated on a project to
        // fill in what is absent. A plain file of that name does not pass here, and mkdir then
        // fails on it.
        if (QFileInfo(path).isDir())
            continue;
        // mkdir makes a single level, so the project folder itself must exist beforehand.
        if (!QDir().mkdir(path))
            result = false;
    }
    return result;
}

// An open document takes precedence over the fallback. The fallback is a file path whose folder is
// wanted: "/data/p.bvp" gives "/data", without a closing slash. A fallback with no slash is
// returned whole.
QString GetProjectFolder(const QString& fallback)
{
    if (!AppServices().ActiveDocumentPath().isEmpty())
        return AppServices().ActiveProjectFolder();
    if (fallback.isEmpty())
        return QString();
    const qsizetype slash = fallback.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? fallback.left(slash) : fallback;
}

QString GetProjectBackupsFolder(const QString& fallback) { return ProjectSubFolder(fallback, "Backups"); }
QString GetProjectExportsFolder(const QString& fallback) { return ProjectSubFolder(fallback, "Exports"); }
QString GetProjectMapsFolder(const QString& fallback) { return ProjectSubFolder(fallback, "Maps"); }
QString GetProjectMatricesFolder(const QString& fallback) { return ProjectSubFolder(fallback, "Matrices"); }
QString GetProjectRawDataFolder(const QString& fallback) { return ProjectSubFolder(fallback, "RawData"); }
QString GetProjectReportsFolder(const QString& fallback) { return ProjectSubFolder(fallback, "Reports"); }
QString GetProjectSideScanFolder(const QString& fallback) { return ProjectSubFolder(fallback, "SideScan"); }

// ---------------------------------------------------------------------------------------------
// Paths and file names

QString& AppendBackslash(QString& path)
{
    // An empty path is left alone, because adding the separator would turn "no folder" into the
    // root folder "/".
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString AppendBackslash(const QString& path)
{
    QString copy = path;
    // The copy is not const, so this picks the in-place overload above and does not call itself.
    AppendBackslash(copy);
    return copy;
}

QString StripFolder(const QString& path)
{
    return path.mid(FileNameStart(path));
}

// The extension is given without its dot, which is added here, and it is appended in lower case.
// With "CSV", "data" becomes "data.csv", while "Data.CSV" is kept as it is because the comparison
// ignores case.
QString& EnsureFileExtension(QString& path, const QString& extension)
{
    const QString suffix = QLatin1Char('.') + extension.toLower();
    // Only the file name counts: a folder named "x.csv" says nothing about the file's extension.
    if (!QStringView(path).mid(FileNameStart(path)).toString().toLower().contains(suffix))
        path += suffix;
    return path;
}

QString EnsureFileExtension(const QString& path, const QString& extension)
{
    QString copy = path;
    EnsureFileExtension(copy, extension);
    return copy;
}

// Both extensions may be given with or without their dot. An empty oldExtension means whatever
// follows the last dot of the file name; a name without a dot then leaves the path unchanged. The
// path also stays as it is when the old extension is not found in the name.
QString& ChangeFileExtension(QString& path, const QString& newExtension, const QString& oldExtension)
{
    QString newExt = newExtension;
    if (!newExt.startsWith(QLatin1Char('.')))
        newExt.prepend(QLatin1Char('.'));

    // The name is edited apart from its folder, so in "/x.csv/a.csv" only the "a.csv" part can
    // change.
    const qsizetype nameStart = FileNameStart(path);
    QString name = path.mid(nameStart);
    QString oldExt;
    if (!oldExtension.isEmpty()) {
        oldExt = oldExtension.startsWith(QLatin1Char('.')) ? oldExtension : QLatin1Char('.') + oldExtension;
    } else {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return path;
        oldExt = name.mid(dot);
    }
    // A lone dot is the old extension when the name ends in one, as in "chart.", or when the
    // caller passes it. Only the closing dot is exchanged, giving "chart.txt" for "txt"; the
    // general replacement below would hit the other dots of the name as well.
    if (oldExt == QLatin1String(".")) {
        if (name.endsWith(QLatin1Char('.'))) {
            name.chop(1);
            name += newExt;
            path = path.left(nameStart) + name;
        }
        return path;
    }
    // The lower-case spelling is tried first and the upper-case one only if that is not in the
    // name, so "A.TXT" is found for an old extension of "txt".
    const QString lower = oldExt.toLower();
    const QString upper = oldExt.toUpper();
    if (name.contains(lower))
        name.replace(lower, newExt);
    else if (name.contains(upper))
        name.replace(upper, newExt);
    else
        return path;
    path = path.left(nameStart) + name;
    return path;
}

QString ChangeFileExtension(const QString& path, const QString& newExtension, const QString& oldExtension)
{
    QString copy = path;
    ChangeFileExtension(copy, newExtension, oldExtension);
    return copy;
}

// Exchanges what follows the last dot of the file name, or appends the extension when the name has
// none. An empty path stays empty instead of becoming a bare extension.
QString SiblingWithExtension(const QString& path, const QString& extension)
{
    if (path.isEmpty())
        return path;
    const QString ext = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    const qsizetype nameStart = FileNameStart(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Catches a dot that belongs to a folder as well as no dot at all (-1). In "/a.b/c" the dot is
    // at 2 and the name starts at 5, so the result is "/a.b/c.ext" and the folder name is not cut.
    if (dot < nameStart)
        return path + QLatin1Char('.') + ext;
    return path.left(dot + 1) + ext;
}

// The list holds extensions without dots, separated by ";". An empty list sets no restriction and
// accepts every path; otherwise "x.TIF" matches "shp;tif", and a name without a dot matches
// nothing.
bool HasExtensionInList(const QString& path, const QString& list)
{
    if (list.isEmpty())
        return true;
    const QStringView name = QStringView(path).mid(FileNameStart(path));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView extension = name.mid(dot + 1);
    for (const QStringView entry : QStringView(list).split(QLatin1Char(';'))) {
        if (entry.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsValidFileName(const QString& name)
{
    // "." and ".." name folders, not files: as a "file name" they would lead out of the folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    static const QString kForbidden = QStringLiteral("\"*/:<>?\\|");
    for (const QChar c : name) {
        // Control characters are refused along with the listed ones. "/" is among those, so a
        // valid name can't carry a folder part.
        if (c.unicode() < 0x20 || kForbidden.contains(c))
            return false;
    }
    return true;
}

QString GetMapFileExtension(int code, bool withDot)
{
    const char* extension = "";
    switch (code) {
    case 1: extension = "shp"; break;
    case 2: extension = "dxf"; break;
    case 3: extension = "tif"; break;
    case 4: extension = "kap"; break;
    case 5: extension = "jpg"; break;
    case 6: extension = "gif"; break;
    case 7: extension = "png"; break;
    case 8: extension = "bmp"; break;
    case 9: extension = "osm"; break;
    case 10: extension = "e00"; break;
    case 11: extension = "dgn"; break;
    case 12: extension = "asc"; break;
    case 14: extension = "000"; break;
    case 24: extension = "mos"; break;
    default: break;
    }
    // A code without a case gives an empty text, or just "." when the dot is asked for.
    return (withDot ? QStringLiteral(".") : QString()) + QLatin1String(extension);
}

bool CreateTempFileName(QString& out)
{
    // QDir::tempPath() is empty when TMPDIR names a missing folder: then the system default, never
    // the current folder.
    QString folder = QDir::tempPath();
    if (folder.isEmpty())
        folder = QStringLiteral(P_tmpdir);
    AppendBackslash(folder);
    // mkostemp writes the chosen name over the six X characters in this buffer, so it must be a
    // modifiable array in the file system's encoding, and the X's must stay last.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("gncXXXXXX"));
    // mkstemp creates the file exclusively, so the name cannot be taken between choosing and creating it.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    // The empty file stays on disk to hold the name, so removing it is up to the caller. On
    // failure out is not touched.
    out = QFile::decodeName(pattern);
    return true;
}

// ---------------------------------------------------------------------------------------------
// File tests

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const qsizetype nameStart = FileNameStart(path);
    const QString name = path.mid(nameStart);
    // Wildcards are honoured in the file name only, not in the folder part. One match is enough,
    // and it may be a folder or a hidden entry.
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        // A pattern without a folder is looked up in the current folder.
        const QString folder = nameStart > 0 ? path.left(nameStart) : QStringLiteral(".");
        const QDir dir(folder);
        return !dir.entryList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }
    return QFileInfo::exists(path);
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Finds out by really opening the file rather than by reading permission bits, so read-only file
// systems and access lists are taken into account. For a path that does not exist yet it tests
// whether the file could be created, which needs an existing folder.
bool IsFileWritable(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (QFileInfo::exists(path)) {
        // O_NONBLOCK: a named pipe without a reader must not hang the caller.
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    // O_EXCL: only a file created here is removed again.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

// Success means that no file is left under this name, so an empty path and an absent file both
// return true. The reason is written only on failure; on success why keeps its old content.
bool RemoveFile(const QString& path, QString* why)
{
    if (path.isEmpty())
        return true;
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    // errno is saved at once, since later calls may overwrite it.
    const int error = errno;
    // A file that is not there (nor the folder it would be in) is gone already.
    if (error == ENOENT || error == ENOTDIR)
        return true;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

// A result of 0 stands for an empty file as well as for one that is absent, unreadable or not a
// regular file; callers can't tell these apart.
std::uint64_t GetFileSizeByName(const QString& path)
{
    // Only regular files: opening a named pipe or a device for reading could block or consume data.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// ---------------------------------------------------------------------------------------------
// Registry stand-in

namespace {

// A registry path split into the parts QSettings needs: the first two select the settings file,
// the group is the section path inside it.
struct RegistryKey {
    QString organisation;
    QString application;
    QString group;
};

// Accepts either slash and skips empty parts and a leading "SOFTWARE".
// "SOFTWARE\Org\App\View\Main" gives organisation "Org", application "App" and group "View/Main";
// "SOFTWARE\Org" leaves application and group empty. False, with the key untouched, when no
// organisation remains.
bool ParseRegistryKey(const QString& subKey, RegistryKey& key)
{
    QString path = subKey;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    if (parts.isEmpty())
        return false;
    key.organisation = parts.takeFirst();
    key.application = parts.isEmpty() ? QString() : parts.takeFirst();
    key.group = parts.join(QLatin1Char('/'));
    return true;
}

// Every root other than HKEY_LOCAL_MACHINE is treated as belonging to the user.
QSettings::Scope ScopeOf(HKEY_ROOT root)
{
    return root == HKEY_LOCAL_MACHINE ? QSettings::SystemScope : QSettings::UserScope;
}

} // namespace

// out is set in every case: to the stored text on true, to def on false.
bool GetRegistryString(HKEY_ROOT root, const QString& subKey, const QString& valueName, const QString& def,
                       QString& out)
{
    RegistryKey key;
    if (valueName.isEmpty() || !ParseRegistryKey(subKey, key)) {
        out = def;
        return false;
    }
    QSettings settings(QSettings::IniFormat, ScopeOf(root), key.organisation, key.application);
    // With fallbacks on, QSettings would also search the organisation-wide and system-wide files,
    // and a value absent under this key would be answered from another one.
    settings.setFallbacksEnabled(false);
    const QString name = key.group.isEmpty() ? valueName : key.group + QLatin1Char('/') + valueName;
    const QVariant value = settings.value(name);
    if (!value.isValid()) {
        out = def;
        return false;
    }
    const QString text = value.toString();
    // Text of up to 259 characters is accepted. Longer text is not cut but treated like an absent
    // value, so the caller gets def.
    if (text.size() > 259) {
        out = def;
        return false;
    }
    out = text;
    return true;
}

// Removes the key with everything below it. A tree with nothing in it counts as deleted, so
// repeating the call succeeds.
bool DeleteRegistryTree(HKEY_ROOT root, const QString& subKey)
{
    RegistryKey key;
    if (!ParseRegistryKey(subKey, key))
        return false;
    QSettings settings(QSettings::IniFormat, ScopeOf(root), key.organisation, key.application);
    settings.setFallbacksEnabled(false);
    // Asked before the removal and again after it. endGroup must balance beginGroup, or the later
    // remove would be resolved relative to the group that is still open.
    const auto isEmpty = [&] {
        settings.beginGroup(key.group);
        const bool empty = settings.childKeys().isEmpty() && settings.childGroups().isEmpty();
        settings.endGroup();
        return empty;
    };
    if (isEmpty())
        return true;
    // Without a group the key stands for the whole settings file, so all its entries go.
    if (key.group.isEmpty())
        settings.clear();
    else
        settings.remove(key.group);
    // The removal is only held in memory until sync writes it out; status reports a write error
    // only after that.
    settings.sync();
    return settings.status() == QSettings::NoError && isEmpty();
}

bool DeleteRegistryKey(HKEY_ROOT root, const QString& subKey)
{
    return DeleteRegistryTree(root, subKey);
}

// ---------------------------------------------------------------------------------------------
// Application profile

bool GetProfileDouble(const QString& section, const QString& entry, double& out, double def)
{
    out = def;
    QByteArray data;
    if (!bvplatform::CProfile::GetBinary(section, entry, data))
        return false;
    // The size is checked before copying so that memcpy neither reads past the data nor fills only
    // part of out. Copying bytes also avoids any alignment demand on the buffer.
    if (data.size() == static_cast<qsizetype>(sizeof(double)))
        std::memcpy(&out, data.constData(), sizeof(double));
    return true;
}

// Stores the raw bytes of the double, which GetProfileDouble copies back unchanged; no digits are
// lost as they could be through text.
bool WriteProfileDouble(const QString& section, const QString& entry, double value)
{
    return bvplatform::CProfile::WriteBinary(section, entry,
                                             QByteArray(reinterpret_cast<const char*>(&value), sizeof value));
}

// There is no default here: out keeps what the caller put in it when the entry is absent or its
// size differs, so it should be filled beforehand. The size test also ignores entries stored with
// a structure of another size.
bool GetProfileWindowPlacement(const QString& section, const QString& entry, WINDOWPLACEMENT& out)
{
    QByteArray data;
    if (!bvplatform::CProfile::GetBinary(section, entry, data))
        return false;
    if (data.size() == static_cast<qsizetype>(sizeof(WINDOWPLACEMENT)))
        std::memcpy(&out, data.constData(), sizeof(WINDOWPLACEMENT));
    return true;
}

bool WriteProfileWindowPlacement(const QString& section, const QString& entry, const WINDOWPLACEMENT& placement)
{
    // The structure is stored as its memory image, so changing its members changes the meaning of
    // entries already saved; the reader notices this only if the size changes too.
    return bvplatform::CProfile::WriteBinary(
        section, entry, QByteArray(reinterpret_cast<const char*>(&placement), sizeof placement));
}

// ---------------------------------------------------------------------------------------------
// Shell

bool OpenInNotepad(const QString& path, QString* why)
{
    // The tests run in order and stop at the first that fails, so the desktop is asked only for an
    // existing file with xdg-open installed. An empty reason means success, and why is then
    // cleared as well.
    QString reason;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        reason = QStringLiteral("the file does not exist");
    else if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        reason = QStringLiteral("no program to show text files is installed (xdg-open was not found)");
    else if (!bvplatform::OpenWithDesktop(path))
        reason = QStringLiteral("the program to show text files (xdg-open) could not be started");
    if (why)
        *why = reason;
    return reason.isEmpty();
}
