/*
 * Finds the machine's serial devices and keeps a numbered table of their paths in the user
 * profile. A scan yields device paths, a refresh gives a number to each path the table lacks, and
 * lookups and listings read the table back through CProfile after refreshing it where needed. The
 * table functions hold one mutex across their reads and writes, so two threads cannot give the
 * same free number to different devices.
 */
#include "platform/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>

#include "platform/Profile.h"

namespace bvplatform {
namespace {

const QString kSection = QStringLiteral("SerialPorts");

// Recursive because SerialPortPath and AvailableSerialPorts call RefreshSerialPortTable while they
// already hold it; a plain mutex would deadlock there.
std::recursive_mutex g_tableMutex;

QString ValueName(int port)
{
    return QStringLiteral("COM%1").arg(port);
}

// A built-in UART slot the kernel registers whether or not hardware sits behind it reports the
// port type 0 (unknown) in sysfs.
bool IsLiveUart(const QString& name)
{
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    // A port whose type cannot be read counts as live, so it stays in the list.
    if (!type.open(QIODevice::ReadOnly))
        return true;
    return type.readAll().trimmed() != "0";
}

QStringList SortedEntries(const QString& folder, const QStringList& patterns)
{
    QDir dir(folder);
    // Device nodes are not regular files, so QDir::System is needed for them to be listed.
    QStringList names = dir.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // ttyS2 before ttyS10.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    });
    return names;
}

} // namespace

QStringList ScanSerialDevices()
{
    QStringList paths;
    QSet<QString> named;   // USB devices already listed under their by-id name
    for (const QString& name : SortedEntries(QStringLiteral("/dev/serial/by-id"), {QStringLiteral("*")})) {
        const QString path = QStringLiteral("/dev/serial/by-id/") + name;
        paths << path;
        // The by-id entries are links; the resolved target, such as /dev/ttyUSB0, is what the
        // later ttyUSB and ttyACM pass compares with.
        named.insert(QFileInfo(path).canonicalFilePath());
    }
    for (const QString& name : SortedEntries(QStringLiteral("/dev"), {QStringLiteral("ttyS*")})) {
        if (IsLiveUart(name))
            paths << QStringLiteral("/dev/") + name;
    }
    for (const QString& name : SortedEntries(QStringLiteral("/dev"), {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")})) {
        const QString path = QStringLiteral("/dev/") + name;
        if (!named.contains(path))
            paths << path;
    }
    return paths;
}

void RefreshSerialPortTable()
{
    std::lock_guard<std::recursive_mutex> lock(g_tableMutex);
    QSet<QString> known;
    QSet<int> used;
    for (int port = kSerialPortFirst; port <= kSerialPortLast; ++port) {
        const QString path = CProfile::GetString(kSection, ValueName(port));
        if (!path.isEmpty()) {
            known.insert(path);
            used.insert(port);
        }
    }
    int next = kSerialPortFirst;
    for (const QString& path : ScanSerialDevices()) {
        if (known.contains(path))
            continue;
        // The search never has to go back, since used only grows: with COM1 and COM3 taken, two
        // new devices get 2 and 4.
        while (next <= kSerialPortLast && used.contains(next))
            ++next;
        if (next > kSerialPortLast)
            break;
        CProfile::WriteString(kSection, ValueName(next), path);
        used.insert(next);
        known.insert(path);
    }
}

QString SerialPortPath(int port)
{
    if (port < kSerialPortFirst || port > kSerialPortLast)
        return QString();
    std::lock_guard<std::recursive_mutex> lock(g_tableMutex);
    QString path = CProfile::GetString(kSection, ValueName(port));
    if (path.isEmpty()) {
        RefreshSerialPortTable();
        path = CProfile::GetString(kSection, ValueName(port));
    }
    return path;
}

bool MapSerialPort(int port, const QString& path)
{
    if (port < kSerialPortFirst || port > kSerialPortLast)
        return false;
    std::lock_guard<std::recursive_mutex> lock(g_tableMutex);
    if (path.isEmpty()) {
        // QSettings removes the key of that name along with anything below it, so this clears the
        // single COM entry.
        CProfile::DeleteSection(kSection + QLatin1Char('/') + ValueName(port));
        return true;
    }
    return CProfile::WriteString(kSection, ValueName(port), path);
}

QList<int> AvailableSerialPorts()
{
    std::lock_guard<std::recursive_mutex> lock(g_tableMutex);
    RefreshSerialPortTable();
    QList<int> ports;
    for (int port = kSerialPortFirst; port <= kSerialPortLast; ++port) {
        const QString path = CProfile::GetString(kSection, ValueName(port));
        // An unplugged device keeps its number in the table but is left out here.
        if (!path.isEmpty() && QFileInfo::exists(path))
            ports << port;
    }
    return ports;
}

} // namespace bvplatform
