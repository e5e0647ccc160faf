#pragma once
// The reason a file could not be written, for the message after a writer that only says that it
// failed.
#include <QString>

// Why a file cannot be written at path: its folder is missing or no folder, the path is a
// folder, or the system's own reason for refusing a new file there. Nothing is left behind by
// the look.
QString WriteFailureReason(const QString& path);
