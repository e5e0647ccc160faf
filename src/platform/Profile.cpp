#include "platform/Profile.h"

#include <QSettings>
#include <mutex>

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

} // namespace bvplatform
