#include "acquisition/RawDataRescue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataLeftovers.h"
#include "acquisition/RawDataRecordLines.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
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
            QString left;
            if (!RemoveFile(place, &left))
                why += QStringLiteral("; the recording written there stays unmarked, it could not be removed: %1").arg(left);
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

QStringList CRawDataRescue::Adopt(const QString& projectPath, CRawDataFiles& files, bool settleLeftovers)
{
    QStringList notAdopted;
    const QString projectFolder = QFileInfo(projectPath).absolutePath();
    if (projectPath.isEmpty() || projectFolder.isEmpty())
        return notAdopted;
    const QString name = QFileInfo(projectPath).completeBaseName();
    QStringList sources;
    const QString rawData = QFileInfo(projectFolder + QStringLiteral("/RawData")).absoluteFilePath();
    for (const QString& folder : QStringList{projectFolder + QStringLiteral("/Backups")} + RescueFolders(name)) {
        // What a writer that did not end left here is settled first: Backups is the project's, a
        // Rescued folder is shared by the projects of the name, so only markers naming this
        // project's RawData are settled there.
        if (settleLeftovers)
            notAdopted << (folder.startsWith(projectFolder + QLatin1Char('/'))
                               ? CRawDataLeftovers::Settle(folder, projectFolder)
                               : CRawDataLeftovers::SettleMarkers(folder, rawData));
        const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("RAW*")}, QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (IsWholeFileLeftover(entry.absoluteFilePath()))
                continue;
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
        const QString ownBin = CRawDataFile::BinPathOf(own);
        const QString sourceBin = CRawDataFile::BinPathOf(source);
        const bool hasBin = QFileInfo::exists(sourceBin);
        CRawDataFile* part = files.FindByName(QFileInfo(own).fileName());

        // What RawData holds under the recording's name is, as a rule, what an earlier save (an
        // auto-save) wrote of it, and the echo samples written there before it was rescued: the
        // rescue takes their place when it holds all of it, record for record. Anything else
        // there is kept, and the rescue comes in under another name beside it.
        const bool ownOnDisk = QFileInfo::exists(own);
        SHeld held;
        held.whole = true;
        if (ownOnDisk)
            held = RecordsHeld(own, source, QStringLiteral("the rescued recording"));
        QString beside;
        if (!held.whole)
            beside = held.why;
        else if (part && !ownOnDisk)
            beside = QStringLiteral("the project holds a recording of that name that is not written yet");
        else if (hasBin && QFileInfo::exists(ownBin) && !BeginningOf(ownBin, sourceBin))
            beside = QStringLiteral("its echo samples [%1] are not the first part of the rescued ones [%2]")
                         .arg(ownBin, sourceBin);
        const bool replaces = beside.isEmpty() && ownOnDisk;

        QString target = own;
        if (!beside.isEmpty())
            target = CRawDataFiles::FreeFilePath(
                projectFolder, [&files](const QString& taken, const QString&) { return files.FindByName(taken) != nullptr; });
        if (target.isEmpty()) {
            notAdopted << QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it could not be "
                                         "brought into the project's RawData folder (no free name is left in it; [%2] "
                                         "holds other records: %3). Move that file there.")
                              .arg(source, own, beside);
            continue;
        }
        // Read before anything is written: a rescue that cannot be read changes nothing.
        auto file = std::make_unique<CRawDataFile>();
        if (file->Load(&source) != 0) {
            notAdopted << QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it could not be "
                                         "read. Move that file into the project's RawData folder.")
                              .arg(source);
            continue;
        }
        // The recording and its echo samples arrive together or not at all, and take the place of
        // what RawData held of them in one step: a failure leaves both as they were.
        QDir().mkpath(projectFolder + QStringLiteral("/RawData"));   // a failure is Commit's to tell
        CWholeFileSet copy;
        copy.Copy(source, target);
        if (hasBin)
            copy.Copy(sourceBin, CRawDataFile::BinPathOf(target));
        if (!copy.Commit()) {
            const QString why = QStringLiteral("[%1] %2").arg(copy.FailedFile(), copy.Reason());
            notAdopted << (replaces ? QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it could "
                                                     "not take the place of [%2], whose %3 records are all among its %4 "
                                                     "(%5). Both are left as they were; the project tries again "
                                                     "when it is opened next.")
                                          .arg(source, own)
                                          .arg(held.records)
                                          .arg(held.rescued)
                                          .arg(why)
                                    : QStringLiteral("[Survey] A rescued recording of this project lies in [%1]; it could "
                                                     "not be brought into the project's RawData folder (%2). Move that "
                                                     "file there.")
                                          .arg(source, why));
            continue;
        }
        file->path = target;
        // A recording that took another name keeps it, inside too: its header is written with
        // the new name at once, or the file read on its own would pass for the recording of the
        // old name. Should that write fail, the next save of the project writes it.
        file->name = QFileInfo(target).fileName();
        file->SetModified(false);
        if (target != own && file->Save() != 0)
            file->SetModified(true);
        CRawDataFile* const adopted = file.release();
        if (replaces)
            files.Replace(part, adopted);
        else
            files.Add(adopted);
        // In Backups the file stays as a backup copy of the recording; a copy in a Rescued folder
        // has done its work once the project holds it. A marker left behind would bring it in
        // again.
        QStringList left;
        const auto remove = [&left](const QString& path) {
            QString why;
            if (!RemoveFile(path, &why))
                left << QStringLiteral("[%1] (%2)").arg(path, why);
        };
        if (inBackups) {
            remove(MarkerOf(source));
        } else {
            const QString backup = CRawDataFile::SiblingPathOf(target, QStringLiteral("RawData"), QStringLiteral("Backups"));
            if (!QFileInfo::exists(backup))
                adopted->CopyToBackups();   // a failure is logged by the copy
            remove(source);
            remove(MarkerOf(source));
            if (hasBin)
                remove(sourceBin);
        }
        if (replaces)
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                      "[Survey] Rescued recording [%s] brought into the project as [%s], in place of the file there, "
                      "whose %lld records were all among its %lld.",
                      qUtf8Printable(source), qUtf8Printable(target), static_cast<long long>(held.records),
                      static_cast<long long>(held.rescued));
        else
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                      "[Survey] Rescued recording [%s] brought into the project as [%s].", qUtf8Printable(source),
                      qUtf8Printable(target));
        if (!beside.isEmpty())
            notAdopted << QStringLiteral("[Survey] Rescued recording [%1] belongs in [%2], which is kept as it was: %3. "
                                         "The rescued recording is in the project as [%4] (%5 records), beside [%2] "
                                         "(%6 records); records the two hold alike are in the project twice.")
                              .arg(source, own, beside, target)
                              .arg(adopted->GetRecordCount())
                              .arg(part ? static_cast<qint64>(part->GetRecordCount()) : held.records);
        if (!left.isEmpty())
            notAdopted << QStringLiteral("[Survey] Rescued recording [%1] is in the project as [%2], but %3 could not be "
                                         "removed from where it was kept. Remove it by hand: a marker left there brings "
                                         "the recording in again when the project is opened next.")
                              .arg(source, target, left.join(QStringLiteral(" and ")));
    }
    return notAdopted;
}
