#include "platform/Profile.h"

#include <QFile>
#include <QSettings>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace bvplatform {
namespace {

std::recursive_mutex g_profileMutex;

QSettings& UserSettings()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                              QStringLiteral("Tervaloquine"), QStringLiteral("Bathovista"));
    return settings;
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

void CProfile::Flush()
{
    std::lock_guard<std::recursive_mutex> lock(g_profileMutex);
    UserSettings().sync();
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
