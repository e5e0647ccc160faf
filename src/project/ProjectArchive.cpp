#include "project/ProjectArchive.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "project/Compress.h"

namespace {

void LogArchive(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

} // namespace

int CProjectArchive::Write(const QString& projectFolder, const QString& target)
{
    QString temp;
    if (!CreateTempFileName(temp)) {
        LogArchive(LOG_ERROR, QStringLiteral("[Archive-Project] Failed to create a temporary file name."));
        return -1;
    }
    QFile::remove(temp);
    temp = QFileInfo(temp).path() + QLatin1Char('/') + QFileInfo(temp).completeBaseName() + QStringLiteral(".zip");
    LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] Storing project contents in archive file: [%1].").arg(target));
    LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] Using temporary file to create archive file: [%1].").arg(temp));
    CCompress writer;
    if (writer.Open(temp, CCompress::kModeWrite, CCompress::kFormatZip) != 0) {
        LogArchive(LOG_ERROR,
                   QStringLiteral("[Archive-Project] Failed to open temporary archive file: [%1]. %2").arg(temp, writer.GetLastError()));
        return -1;
    }
    writer.SetBaseFolder(projectFolder);
    LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] Adding folder contents to archive: [%1].").arg(projectFolder));
    const int added = writer.AddFolder(projectFolder, 1);
    const int closed = writer.Close();
    if (added != 0 || closed != 0) {
        LogArchive(LOG_ERROR, QStringLiteral("[Archive-Project] Failed to generate or copy temporary archive file: [%1]. %2")
                                  .arg(temp, writer.GetLastError()));
        QFile::remove(temp);
        return -1;
    }
    // The old archive goes only now that a complete new one exists.
    if (QFileInfo::exists(target)) {
        LogArchive(LOG_INFO, QStringLiteral("[Archive-Project] File already exists, deleting old file first."));
    }
    const QString staged = target + QStringLiteral(".part");
    QFile::remove(staged);
    bool moved = QFile::copy(temp, staged);
    if (moved) {
        // rename() replaces the old archive in one step.
        moved = ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0;
        if (!moved)
            QFile::remove(staged);
    }
    QFile::remove(temp);
    if (!moved) {
        LogArchive(LOG_ERROR,
                   QStringLiteral("[Archive-Project] Failed to generate or copy temporary archive file: [%1].").arg(temp));
        return -1;
    }
    LogArchive(LOG_SUCCESS,
               QStringLiteral("[Archive-Project] Successfuly generated archive for this project: [%1].").arg(target));
    return 0;
}
