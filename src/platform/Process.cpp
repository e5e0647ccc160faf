#include "platform/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <unistd.h>

namespace bvplatform {

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    return process.startDetached();
}

bool OpenWithDesktop(const QString& path)
{
    // xdg-open takes the path as one argument; no shell is involved.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !QFileInfo::exists(path))
        return false;
    return StartProgram(opener, {path});
}

qint64 ProcessStartTime(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The program name in parentheses may hold blanks and parentheses: the fields follow the last
    // ')', the first of them being the third of the line; the start time is the 22nd.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const qint64 ticks = fields[19].toLongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || ticks < 0 || perSecond <= 0)
        return -1;
    QFile system(QStringLiteral("/proc/stat"));
    if (!system.open(QIODevice::ReadOnly))
        return -1;
    qint64 boot = -1;
    for (const QByteArray& entry : system.readAll().split('\n'))
        if (entry.startsWith("btime ")) {
            boot = entry.mid(6).trimmed().toLongLong(&ok);
            if (!ok)
                boot = -1;
        }
    if (boot < 0)
        return -1;
    return boot * 1000 + ticks * 1000 / perSecond;
}

void IgnoreWriteSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace bvplatform
