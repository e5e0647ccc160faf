/*
 * Packs a folder into a ZIP in three stages: CCompress builds it under a temporary name, the
 * result is copied to a .part file beside the target, and a rename puts that in place. The target
 * itself is changed only by the rename, so a failure before it leaves an older archive intact.
 * Failures go through one lambda that logs the text, hands it to the caller and returns -1.
 */
#include "project/ProjectArchive.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "project/Compress.h"

namespace {

void LogArchive(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

// Fits a reason into a sentence that adds its own full stop: "Disk full.." becomes "Disk full",
// and a reason of dots alone gets the fixed text.
QString Trimmed(QString reason)
{
    reason = reason.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("the reason is not known") : reason;
}

} // namespace

int CProjectArchive::Write(const QString& projectFolder, const QString& target, QString* failure)
{
    const bool hadOld = QFileInfo::exists(target);
    // Every failure names the archive chosen, the reason and what is left at that place.
    const auto fail = [&](const QString& reason) {
        const QString text = QStringLiteral("The project cannot be archived to [%1]: %2. %3")
                                 .arg(target, Trimmed(reason),
                                      hadOld ? QStringLiteral("The archive there before is left as it was.")
                                             : QStringLiteral("No archive was written."));
        LogArchive(LOG_ERROR, QStringLiteral("[Archive-Project] ") + text);
        if (failure)
            *failure = text;
        return -1;
    };
    QString temp;
    if (!CreateTempFileName(temp))
        return fail(QStringLiteral("no temporary file can be created"));
    // Only the unique name is kept: x.tmp becomes x.zip in the same folder.
    QFile::remove(temp);
    temp = QFileInfo(temp).path() + QLatin1Char('/') + QFileInfo(temp).completeBaseName() + QStringLiteral(".zip");
    LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] Storing project contents in archive file: [%1].").arg(target));
    LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] Using temporary file to create archive file: [%1].").arg(temp));
    CCompress writer;
    if (writer.Open(temp, CCompress::kModeWrite, CCompress::kFormatZip) != 0)
        return fail(QStringLiteral("the temporary archive [%1] cannot be created: %2").arg(temp, Trimmed(writer.GetLastError())));
    writer.SetBaseFolder(projectFolder);
    LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] Adding folder contents to archive: [%1].").arg(projectFolder));
    const int added = writer.AddFolder(projectFolder, 1);
    // Closed even after a failed add, so that the writer is done with the file before it is
    // removed; a failed close counts as well.
    const int closed = writer.Close();
    if (added != 0 || closed != 0) {
        QFile::remove(temp);
        return fail(writer.GetLastError());
    }
    // The old archive goes only now that a complete new one exists.
    if (hadOld) {
        LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] File already exists, deleting old file first."));
    }
    // rename() cannot cross file systems and the temporary folder may be on another one, hence the
    // copy beside the target.
    const QString staged = target + QStringLiteral(".part");
    // QFile::copy() does not overwrite, so a .part file left by an interrupted run would make it
    // fail.
    QFile::remove(staged);
    QFile source(temp);
    QString reason;
    if (!source.copy(staged)) {
        reason = QStringLiteral("the archive cannot be written: %1").arg(source.errorString());
        QFile::remove(staged);
    } else if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        // rename() replaces the old archive in one step.
        reason = QStringLiteral("the archive cannot be put in place: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(staged);
    }
    // Success and failure both pass here, so the temporary archive is gone before the reason,
    // empty on success, decides the result.
    QFile::remove(temp);
    if (!reason.isEmpty())
        return fail(reason);
    LogArchive(LOG_SUCCESS,
               QStringLiteral("[Archive-Project] Successfuly generated archive for this project: [%1].").arg(target));
    return 0;
}
