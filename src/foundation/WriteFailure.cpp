/*
 * Finds the obstacle from the path inwards: the target itself, then the nearest existing entry
 * above it, then a trial open of a new file. The first check that fails gives the message.
 */
#include "foundation/WriteFailure.h"

#include <QFileInfo>
#include <QSaveFile>

QString WriteFailureReason(const QString& path, const QString& writersReason)
{
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("it is a folder");
    // The nearest folder of the path that exists says what is wrong above the file.
    QFileInfo above(target.absolutePath());
    QString missing;
    // Climbs until something exists, so missing ends as the topmost absent folder: with only /a
    // present, /a/b/c/file reports /a/b.
    while (!above.exists() && !above.isRoot() && above.absolutePath() != above.absoluteFilePath()) {
        missing = above.absoluteFilePath();
        above = QFileInfo(above.absolutePath());
    }
    if (above.exists() && !above.isDir())
        return QStringLiteral("[%1] is a file, not a folder").arg(above.absoluteFilePath());
    if (!missing.isEmpty())
        return QStringLiteral("the folder [%1] does not exist").arg(missing);
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    // The probe's temporary file is discarded, so a file already at path keeps its content.
    probe.cancelWriting();
    if (!writersReason.isEmpty())
        return writersReason;
    return QStringLiteral("the file could not be written completely (the disk may be full)");
}
