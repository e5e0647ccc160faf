#include "platform/Process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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

} // namespace bvplatform
