#include "platform/Profile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace bvplatform {
namespace {

std::recursive_mutex g_profileMutex;
std::mutex g_noticeMutex;
std::function<void(const QString&, bool)> g_notice;
QString g_toldFailure;   // the write failure last told, until a write succeeds

bool FlushLocked();

// The settings write themselves from the event loop some time after a change; that write takes
// the same road as Flush, so a lock taken over there is told too.
class CUserSettings : public QSettings {
public:
    CUserSettings()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("Bathovista"))
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
            FlushLocked();
            return true;
        }
        return QSettings::event(event);
    }
};

QSettings& UserSettings()
{
    static CUserSettings settings;
    return settings;
}

// The owner a lock file names: process number, program name and host, one a line.
struct CLockOwner {
    qint64 pid = 0;
    QString name;
    QString host;
};

CLockOwner ReadLockOwner(const QString& lockPath)
{
    CLockOwner owner;
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return owner;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return owner;
    owner.pid = pid;
    owner.name = QString::fromUtf8(lines.value(1).trimmed());
    owner.host = QString::fromUtf8(lines.value(2).trimmed());
    return owner;
}

// The owner's process still runs: the number is in use, and by a program of the name the lock
// gives (a number given again to another program does not count), as the settings' own locking
// decides it.
bool OwnerRuns(const CLockOwner& owner)
{
    if (owner.pid <= 0 || (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno == ESRCH))
        return false;
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(owner.pid)).symLinkTarget();
    if (program.isEmpty() || owner.name.isEmpty())
        return true;
    return QFileInfo(program.endsWith(QLatin1String(" (deleted)")) ? program.chopped(10) : program).fileName() ==
        QFileInfo(owner.name).fileName();
}

// The lock file names another process on this host that still runs.
bool HeldByOther(const CLockOwner& owner)
{
    return owner.pid > 0 && owner.pid != ::getpid() &&
        (owner.host.isEmpty() || owner.host == QSysInfo::machineHostName()) && OwnerRuns(owner);
}

void Tell(const QString& text, bool failure)
{
    std::function<void(const QString&, bool)> notice;
    {
        std::lock_guard<std::mutex> lock(g_noticeMutex);
        notice = g_notice;
    }
    if (notice)
        notice(text, failure);
}

// Why the settings file could not be written: the system's reason for its folder or for the file
// where one of them refuses it, else that the write itself failed (a full disk, a size limit).
QString WriteFailure(const QString& file)
{
    const QFileInfo info(file);
    // The folder, or the first of its parents that is there (the write makes the missing ones).
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("[%1] is no folder").arg(folder);
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("the folder [%1] cannot be written: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is no regular file");
    if (info.exists() && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("the new file could not be written whole (is the disk full?)");
}

bool FlushLocked()
{
    QSettings& settings = UserSettings();
    const QString lockPath = settings.fileName() + QStringLiteral(".lock");
    // While another process that still runs holds the lock, wait here for it as the write would,
    // so that it is known whether that process freed its lock or the write takes it over once it
    // counts as stale: that process may then be writing the file at the same time, and the user
    // is told.
    CLockOwner owner;
    qint64 unchanged = 0;
    bool takenOver = false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const CLockOwner now = ReadLockOwner(lockPath);
        if (!HeldByOther(now))
            break;
        owner = now;
        const QDateTime changed = QFileInfo(lockPath).lastModified();
        unchanged = changed.isValid() ? qAbs(QDateTime::currentMSecsSinceEpoch() - changed.toMSecsSinceEpoch()) : 0;
        if (unchanged > CProfile::kStaleLockMs) {
            takenOver = true;
            break;
        }
        ::usleep(100 * 1000);
    }
    settings.sync();
    // The settings keep the first error they met; it is told once while it lasts.
    const bool written = settings.status() == QSettings::NoError;
    if (!written) {
        const QString text = QStringLiteral("The program's settings could not be written to [%1]: %2. The settings "
                                            "changed since are in use until the program ends; the file keeps what it had.")
                                 .arg(settings.fileName(), WriteFailure(settings.fileName()));
        if (text != g_toldFailure) {
            g_toldFailure = text;
            Tell(text, true);
        }
    }
    if (!takenOver)
        return written;
    const QString process = owner.name.isEmpty() ? QStringLiteral("process %1").arg(owner.pid)
                                                  : QStringLiteral("process %1 (%2)").arg(owner.pid).arg(owner.name);
    const QString text =
        QStringLiteral("The settings lock [%1] of %2 was taken over after waiting %3 s, and the settings were written "
                       "into [%4]: that process still runs, but its lock had not changed for %5 s, and a lock unchanged "
                       "for longer than %6 s counts as left behind.")
            .arg(lockPath, process)
            .arg(static_cast<double>(waited.elapsed()) / 1000.0, 0, 'f', 1)
            .arg(settings.fileName())
            .arg(static_cast<double>(unchanged) / 1000.0, 0, 'f', 1)
            .arg(CProfile::kStaleLockMs / 1000);
    Tell(text, false);
    return written;
}

QString Key(const QString& section, const QString& value)
{
    QString s = section;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.isEmpty() ? value : s + QLatin1Char('/') + value;
}

} // namespace

QString CProfile::GetString(const QString& section, const QString& value, const QString& def)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    const QVariant v = UserSettings().value(Key(section, value));
    return v.isValid() ? v.toString() : def;
}

int CProfile::GetInt(const QString& section, const QString& value, int def)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    const QVariant v = UserSettings().value(Key(section, value));
    if (!v.isValid())
        return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : def;
}

bool CProfile::GetBinary(const QString& section, const QString& value, QByteArray& data)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    const QVariant v = UserSettings().value(Key(section, value));
    if (!v.isValid())
        return false;
    data = v.toByteArray();
    return true;
}

bool CProfile::WriteString(const QString& section, const QString& value, const QString& text)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    UserSettings().setValue(Key(section, value), text);
    return UserSettings().status() == QSettings::NoError;
}

bool CProfile::WriteInt(const QString& section, const QString& value, int number)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    UserSettings().setValue(Key(section, value), number);
    return UserSettings().status() == QSettings::NoError;
}

bool CProfile::WriteBinary(const QString& section, const QString& value, const QByteArray& data)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    UserSettings().setValue(Key(section, value), data);
    return UserSettings().status() == QSettings::NoError;
}

void CProfile::DeleteSection(const QString& section)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    QString s = section;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    UserSettings().remove(s);
}

bool CProfile::HasValue(const QString& section, const QString& value)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    return UserSettings().contains(Key(section, value));
}

QString CProfile::GetSystemString(const QString& value)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    QSettings system(QSettings::IniFormat, QSettings::SystemScope,
                     QStringLiteral("Tervaloquine"), QStringLiteral("Bathovista"));
    system.setFallbacksEnabled(false);
    QVariant v = system.value(value);
    if (v.isValid() && !v.toString().isEmpty())
        return v.toString();
    v = UserSettings().value(value);
    return v.isValid() ? v.toString() : QString();
}

bool CProfile::Flush()
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    return FlushLocked();
}

void CProfile::SetNoticeHandler(std::function<void(const QString&, bool)> handler)
{
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_notice = std::move(handler);
}

QString CProfile::LockFilePath()
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    // The name the settings' own locking gives it.
    return UserSettings().fileName() + QStringLiteral(".lock");
}

QString CProfile::LockHolder(const QString& lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The owner's process number, its program name and its host, one a line.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid == ::getpid())
        return QString();
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return QString();
    const QString name = QString::fromUtf8(lines.value(1).trimmed());
    return name.isEmpty() ? QStringLiteral("another process (pid %1)").arg(pid)
                          : QStringLiteral("another process (%1, pid %2)").arg(name).arg(pid);
}

} // namespace bvplatform
