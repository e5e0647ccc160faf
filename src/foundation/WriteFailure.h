#pragma once
// The reason a file could not be written, for the message after a writer that only says that it
// failed.
#include <QString>

// Why a file cannot be written at path: its folder is missing or no folder, the path is a
// folder, or the system's own reason for refusing a new file there; where none of these stands
// in the way, the writer's own reason (given), else a guess at a full disk. Nothing is left
// behind by the look.
QString WriteFailureReason(const QString& path, const QString& writersReason = QString());
