#include "acquisition/RawDataRescue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "foundation/WholeFileSet.h"
#include "platform/PlatformPaths.h"

namespace {

QString RescuedBelow(const QString& projectName)
{
    return QStringLiteral("/Rescued/") + (projectName.isEmpty() ? QStringLiteral("Untitled") : projectName);
}

QStringList RescueFolders(const QString& projectName)
{
    const QString below = RescuedBelow(projectName);
    return {bvplatform::CommonDataFolder() + below, QDir::tempPath() + QStringLiteral("/Bathovista") + below};
}

QString StripSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool SameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd())
        if (first.read(1 << 20) != second.read(1 << 20))
            return false;
    return true;
}

} // namespace

QStringList CRawDataRescue::PlacesOf(const QString& rawPath, const QString& projectName)
{
    QStringList places;
    const QString backup = CRawDataFile::SiblingPathOf(rawPath, QStringLiteral("RawData"), QStringLiteral("Backups"));
    if (!backup.isEmpty() && backup != rawPath)
        places << backup;
    const QString name = QFileInfo(rawPath).fileName();
    for (const QString& folder : RescueFolders(projectName))
        places << folder + QLatin1Char('/') + name;
    return places;
}

QStringList CRawDataRescue::FoldersOf(const QString& projectFolder)
{
    const QString folder = StripSlash(projectFolder);
    if (folder.isEmpty())
        return {};
    QStringList names;
    const QString open = AppServices().ActiveDocumentPath();
    if (!open.isEmpty() && AppServices().ActiveProjectFolder() == QFileInfo(folder).absoluteFilePath())
        names << QFileInfo(open).completeBaseName();
    for (const QFileInfo& project : QDir(folder).entryInfoList({QStringLiteral("*.bvp")}, QDir::Files))
        if (!names.contains(project.completeBaseName()))
            names << project.completeBaseName();
    if (names.isEmpty())
        names << QString();
    QStringList folders{folder + QStringLiteral("/Backups")};
    for (const QString& name : names)
        folders << RescueFolders(name);
    return folders;
}

QString CRawDataRescue::MarkerOf(const QString& path)
{
    return path + QStringLiteral(".rescued");
}

bool CRawDataRescue::IsRescued(const QString& path)
{
    if (QFileInfo::exists(MarkerOf(path)))
        return true;
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    return QFileInfo(parent).fileName() == QLatin1String("Rescued");
}

QString CRawDataRescue::Rescue(CRawDataFile& file, const QString& projectName, QStringList* refused)
{
    for (const QString& place : PlacesOf(file.path, projectName)) {
        // Whatever lies there already (an earlier rescue, a backup copy) stays as it is.
        if (QFileInfo::exists(place) || QFileInfo::exists(CRawDataFile::BinPathOf(place)))
            continue;
        if (file.Save(&place) != 0) {
            if (refused)
                *refused << QStringLiteral("[%1]: %2").arg(place, file.SaveError());
            continue;
        }
        // The marker names the place the recording belongs to: a Rescued folder is shared by every
        // project of that name.
        QString why;
        if (!WriteWholeFile(MarkerOf(place), file.path.toUtf8() + '\n', &why)) {
            // An unmarked file in Backups would pass for a backup copy: the next place is tried.
            QFile::remove(place);
            if (refused)
                *refused << QStringLiteral("[%1]: %2").arg(MarkerOf(place), why);
            continue;
        }
        // Its own place still waits for it.
        file.SetModified(true);
        return place;
    }
    return QString();
}

bool CRawDataRescue::InTemporaryFolder(const QString& path)
{
    const QString temp = QFileInfo(QDir::tempPath()).absoluteFilePath() + QLatin1Char('/');
    return QFileInfo(path).absoluteFilePath().startsWith(temp);
}

QStringList CRawDataRescue::Adopt(const QString& projectPath, CRawDataFiles& files)
{
    QStringList notAdopted;
    const QString projectFolder = QFileInfo(projectPath).absolutePath();
    if (projectPath.isEmpty() || projectFolder.isEmpty())
        return notAdopted;
    const QString name = QFileInfo(projectPath).completeBaseName();
    QStringList sources;
    const QString rawData = QFileInfo(projectFolder + QStringLiteral("/RawData")).absoluteFilePath();
    for (const QString& folder : QStringList{projectFolder + QStringLiteral("/Backups")} + RescueFolders(name)) {
        const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("RAW*")}, QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries) {
            QFile marker(MarkerOf(entry.absoluteFilePath()));
            if (!marker.open(QIODevice::ReadOnly))
                continue;
            const QString belongs = QString::fromUtf8(marker.readLine()).trimmed();
            if (QFileInfo(QFileInfo(belongs).absolutePath()).absoluteFilePath() == rawData)
                sources << entry.absoluteFilePath();
        }
    }
    const QString backups = QFileInfo(projectFolder + QStringLiteral("/Backups")).absoluteFilePath();
    for (const QString& source : sources) {
        const bool inBackups = QFileInfo(source).absolutePath() == backups;
        const QString own = projectFolder + QStringLiteral("/RawData/") + QFileInfo(source).fileName();
        if (SameBytes(source, own)) {
            // A later save wrote it where it belongs after all.
            QFile::remove(MarkerOf(source));
            if (!inBackups)
                QFile::remove(source);
            continue;
        }
        QString target = own;
        if (files.FindByName(QFileInfo(own).fileName()) || QFileInfo::exists(own) ||
            QFileInfo::exists(CRawDataFile::BinPathOf(own)))
            target = CRawDataFiles::FreeFilePath(
                projectFolder, [&files](const QString& taken, const QString&) { return files.FindByName(taken) != nullptr; });
        const QString sourceBin = CRawDataFile::BinPathOf(source);
        const bool hasBin = QFileInfo::exists(sourceBin);
        QDir().mkpath(projectFolder + QStringLiteral("/RawData"));
        // The recording and its echo samples arrive together or not at all.
        CWholeFileSet copy;
        if (!target.isEmpty()) {
            copy.Copy(source, target);
            if (hasBin)
                copy.Copy(sourceBin, CRawDataFile::BinPathOf(target));
        }
        if (target.isEmpty() || !copy.Commit()) {
            const QString why = target.isEmpty() ? QStringLiteral("no free name is left in it")
                                                 : QStringLiteral("[%1] %2").arg(copy.FailedFile(), copy.Reason());
            notAdopted << QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it could not be "
                                         "brought into the project's RawData folder (%2). Move that file there.")
                              .arg(source, why);
            continue;
        }
        auto* file = new CRawDataFile;
        file->path = target;
        file->name = QFileInfo(target).fileName();
        if (file->Load() != 0) {
            delete file;
            QFile::remove(target);
            if (hasBin)
                QFile::remove(CRawDataFile::BinPathOf(target));
            notAdopted << QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it could not be "
                                         "read. Move that file into the project's RawData folder.")
                              .arg(source);
            continue;
        }
        // A recording that took another name keeps it, inside too: its header is written with
        // the new name at once, or the file read on its own would pass for the recording of the
        // old name. Should that write fail, the next save of the project writes it.
        file->name = QFileInfo(target).fileName();
        file->SetModified(false);
        if (target != own && file->Save() != 0)
            file->SetModified(true);
        files.Add(file);
        // In Backups the file stays as a backup copy of the recording; a copy in a Rescued folder
        // has done its work once the project holds it.
        if (inBackups) {
            QFile::remove(MarkerOf(source));
        } else {
            const QString backup = CRawDataFile::SiblingPathOf(target, QStringLiteral("RawData"), QStringLiteral("Backups"));
            if (!QFileInfo::exists(backup))
                file->CopyToBackups();
            QFile::remove(source);
            QFile::remove(MarkerOf(source));
            if (hasBin)
                QFile::remove(sourceBin);
        }
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Survey] Rescued recording [%s] brought into the project as [%s].",
                  qUtf8Printable(source), qUtf8Printable(target));
    }
    return notAdopted;
}
