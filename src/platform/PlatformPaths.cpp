/*
 * Works out the data, documents and program folders and copies shipped files into the data folder
 * on first use. ProgramRoot tries the override, the setting, the application's folder and the
 * current folder in that order; FactoryFilePath builds on it, and EnsureDataFile copies from there
 * to CommonDataFolder. Only the override is stored; the rest is worked out at each call.
 */
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

#include "platform/Profile.h"

namespace bvplatform {
namespace {

std::mutex g_rootMutex;
QString g_rootOverride;

// "/data//" becomes "/data", while "/" alone and an empty path stay as they are.
QString StripSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString CommonDataFolder()
{
    // This variable names the whole folder; only the XDG base gets the subfolders appended.
    const QByteArray env = qgetenv("BATHOVISTA_DATA");
    if (!env.isEmpty())
        return StripSeparator(QString::fromLocal8Bit(env));
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return StripSeparator(base) + QStringLiteral("/Tervaloquine/Bathovista");
}

QString UserDocumentsFolder()
{
    const QByteArray env = qgetenv("XDG_DOCUMENTS_DIR");
    if (!env.isEmpty())
        return StripSeparator(QString::fromLocal8Bit(env));
    return QDir::homePath() + QStringLiteral("/Documents");
}

QString ProgramRoot()
{
    {
        // The block ends the lock before the settings are read.
        std::lock_guard<std::mutex> lock(g_rootMutex);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
    }
    const QString fromSetting = CProfile::GetSystemString(QStringLiteral("ProgramRoot"));
    if (!fromSetting.isEmpty() && QFileInfo(fromSetting).isDir())
        return StripSeparator(QDir::cleanPath(fromSetting));
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void SetProgramRootOverride(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_rootMutex);
    // An empty folder removes the override.
    g_rootOverride = StripSeparator(folder);
}

void UseRootAboveProgramFolder()
{
    // The override would win over the setting, so it is not set when a setting exists.
    if (!QCoreApplication::instance() || !CProfile::GetSystemString(QStringLiteral("ProgramRoot")).isEmpty())
        return;
    QDir folder(QCoreApplication::applicationDirPath());
    if (folder.dirName() == QLatin1String("Program") && folder.cdUp())
        SetProgramRootOverride(folder.absolutePath());
}

QString FactoryFilePath(const QString& relative)
{
    return ProgramRoot() + QStringLiteral("/data/") + relative;
}

QString EnsureDataFile(const QString& relative)
{
    const QString target = CommonDataFolder() + QLatin1Char('/') + relative;
    // An existing file is never overwritten, so changes made to it survive.
    if (QFileInfo::exists(target))
        return target;
    const QString factory = FactoryFilePath(relative);
    if (!QFileInfo::exists(factory))
        return QString();
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Copy to a temporary name first so a half-copied file never looks complete.
    const QString temp = target + QStringLiteral(".part");
    // QFile::copy refuses an existing destination: a leftover from an interrupted copy would block
    // every later one.
    QFile::remove(temp);
    if (!QFile::copy(factory, temp))
        return QString();
    // The copy takes over the source's permissions, which may be read-only.
    QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // QFile::rename does not replace a file: if the target appeared meanwhile, that one is used.
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return QFileInfo::exists(target) ? target : QString();
    }
    return target;
}

} // namespace bvplatform
