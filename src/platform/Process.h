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

} // namespace bvplatform
