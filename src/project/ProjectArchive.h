#pragma once
// A project folder stored whole in one ZIP archive, entry names relative to the folder. The
// archive is built in a temporary file first; an older archive at the target is replaced only once
// a complete new one exists, in one rename.
#include <QString>

class CProjectArchive {
public:
    // 0 when the archive at target holds the folder; -1 (logged, an older archive left as it was)
    // when a file could not be stored or the archive could not be put in place. The text logged
    // (the archive, the reason and what is left there) goes to failure when given.
    static int Write(const QString& projectFolder, const QString& target, QString* failure = nullptr);
};
