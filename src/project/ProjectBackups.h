#pragma once
// Copies of the settings a project was surveyed with, kept in the project's Backups folder when
// the project is saved: the configuration, the default depth colour set and the active vessel's
// shape file.
#include <QString>

class CProjectBackups {
public:
    // Copies "config.xml" of the configuration folder, "default.xml" of the colour-set folder and
    // the vessel shape file (relative names are in the vessel folder; empty: none) as
    // "vessel.xml" into <folder of projectPath>/Backups, each replacing an older copy only with a
    // whole copy. A file that is missing is passed over; one that is no well-formed XML or cannot
    // be copied is passed over with a warning in the log, and the older copy stays: saving goes
    // on without it.
    static void CopySettings(const QString& projectPath, const QString& vesselShape);
};
