#pragma once
// Starting other programs. Arguments always travel as a vector: nothing passes through a shell.
#include <QString>
#include <QStringList>

namespace bvplatform {

// Starts a program detached from this one. Returns true when it was started.
bool StartProgram(const QString& program, const QStringList& arguments = {},
                  const QString& workingFolder = QString());

// Opens a file or folder with the desktop's default handler (text editor, file browser).
bool OpenWithDesktop(const QString& path);

// When the process with that number started, in milliseconds since 1970 (UTC), as the system
// counts it (boot time plus the process's start in clock ticks); -1 when there is no such process.
// For messages only: the boot time moves with a step of the clock, so the figure never tells
// whether a program still runs (a lock the program holds does, see platform/FileLock.h).
qint64 ProcessStartTime(qint64 pid);

// Ignores the signals a write can raise (SIGXFSZ over a file-size limit, SIGPIPE on a pipe or
// socket without a reader): the write fails with its reason instead of ending the program in the
// middle of it. Called first thing in main.
void IgnoreWriteSignals();

} // namespace bvplatform
