/*
 * Copies a map into a folder together with the files its readers look for beside it, under a name
 * that picks up no stranger's files. CopyInto tries names until NameTakenBy finds nothing in the
 * way, copies the map, then leaves the rest to CopySideFiles, which works through the list
 * SideFiles builds. Which files belong to a map follows from its suffix alone (SideFileExtensions,
 * WorldFileExtensions); FindSideFile, FindWorldFile and FindChartUpdate then look for them on
 * disk. Nothing is remembered between calls, so each answer reflects the folder as it is at that
 * moment.
 */
#include "project/MapFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <utility>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

void LogCopy(const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), text);
}

} // namespace

bool CMapFileCopy::CopyInto(const QString& path, const QString& folder, QString& target, QStringList* uncopied,
                            QStringList* copied)
{
    const QFileInfo source(path);
    QString into = folder;
    if (!into.endsWith(QLatin1Char('/')))
        into += QLatin1Char('/');
    // QFile::copy makes no folders, so this comes first; a folder that cannot be made shows as a
    // failed copy below.
    QDir().mkpath(into);
    // A side file is found in any case, so the folder's names are compared without regard to it.
    const QStringList entries = QDir(into).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const auto taken = [&](const QString& name) { return !NameIsFree(path, name, entries); };
    QString name = source.fileName();
    // Each candidate is judged with its side files, not by its own name only. If the folder holds
    // just "chart.tfw", "chart.tif" is taken and "chart (2).tif" is tried next. The number goes
    // before the last point: "a.b.tif" becomes "a.b (2).tif".
    for (int n = 2; taken(name); ++n)
        name = source.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
               (source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix());
    target = into + name;
    LogCopy(QStringLiteral("[Survey] Copying file to project folder, [%1]=>[%2].").arg(path, target));
    if (!QFile::copy(path, target))   // never over a file that is there
        return false;
    if (copied)
        *copied << target;
    // The result stays true even if a side file fails to copy; the caller learns of that only
    // through uncopied.
    CopySideFiles(path, target, uncopied, copied);
    return true;
}

int CMapFileCopy::CopySideFiles(const QString& path, const QString& target, QStringList* uncopied, QStringList* copied)
{
    const QFileInfo copy(target);
    int count = 0;
    // A side file that is there but does not arrive is told; one that is not there is no fault.
    for (const SSideFile& side : SideFiles(path, copy.fileName())) {
        const QString to = copy.dir().filePath(side.copyName);
        LogCopy(QStringLiteral("[Survey] Copying file to project folder (if exists), [%1]=>[%2].").arg(side.path, to));
        // QFile::copy refuses a target that exists, so an older copy has to go first. Only a file
        // is removed: a folder of that name stays, the copy fails, and the reason is given below.
        if (QFileInfo(to).isFile())
            QFile::remove(to);
        QFile file(side.path);
        if (file.copy(to)) {
            ++count;
            if (copied)
                *copied << to;
            continue;
        }
        QString why = file.errorString();
        // FindSideFile also accepts a folder, so a folder named "roads.dbf" gets this far and is
        // told by this plainer reason instead of the system's error text.
        if (!QFileInfo(side.path).isFile())
            why = QStringLiteral("it is not a file");
        else if (QFileInfo(to).exists() && !QFileInfo(to).isFile())
            why = QStringLiteral("something that is not a file stands at its place in the project");
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The file [%s] could not be copied to [%s]: %s.",
                  qUtf8Printable(side.path), qUtf8Printable(to), qUtf8Printable(why));
        if (uncopied)
            *uncopied << QStringLiteral("[%1] (%2)").arg(side.path, why);
    }
    return count;
}

std::vector<CMapFileCopy::SSideFile> CMapFileCopy::SideFiles(const QString& path, const QString& copyName)
{
    std::vector<SSideFile> sides;
    const QFileInfo source(path);
    const QString suffix = source.suffix().toLower();
    if (suffix == QLatin1String("mtx"))
        return sides;
    // The copy's name up to its last point: for "chart (2).tif" the stem is "chart (2).", and a
    // side file found as "CHART.TFW" is copied to "chart (2).TFW".
    const QString copyStem = QFileInfo(copyName).completeBaseName() + QLatin1Char('.');
    // The side file of that extension, in whatever case it is written, under the copy's name.
    auto add = [&](const QString& extension) {
        const QString found = FindSideFile(path, extension);
        if (found.isEmpty())
            return false;
        sides.push_back({found, copyStem + QFileInfo(found).suffix()});
        return true;
    };
    const QStringList worlds = WorldFileExtensions(path);
    // World files are left out here because only the one that places the image goes along, added
    // below. Otherwise "tfw" and "wld" would both be copied, and the chosen one listed twice.
    for (const QString& extension : SideFileExtensions(path))
        if (!worlds.contains(extension))
            add(extension);
    // An image is placed by its world file (the one the image reader takes). GDAL keeps what it
    // learns of the image (placement, system, statistics) beside it in "<file>.aux.xml".
    if (!worlds.isEmpty()) {
        const QString world = FindWorldFile(path);
        if (!world.isEmpty())
            sides.push_back({world, copyStem + QFileInfo(world).suffix()});
        const QString aux = path + QStringLiteral(".aux.xml");
        if (QFileInfo::exists(aux))
            sides.push_back({aux, copyName + QStringLiteral(".aux.xml")});
    }
    // A chart cell is read with its updates, so they go along, all beside the copy of the cell.
    if (suffix == QLatin1String("000")) {
        // The run ends at the first number not found: with 001, 002 and 004 there, two updates are
        // listed. 999 is the last number that fits the three-digit extension.
        for (int n = 1; n < 1000; ++n) {
            const QString from = FindChartUpdate(path, n);
            if (from.isEmpty())
                break;
            sides.push_back({from, copyStem + QString::asprintf("%03d", n)});
        }
    }
    return sides;
}

// The suffix alone decides, whether or not the files exist: "roads.shp" gives its six members and
// then "prj", "chart.tif" gives "prj", "tfw", "wld". A suffix of no listed format still gets
// "prj".
QStringList CMapFileCopy::SideFileExtensions(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mtx"))
        return {};
    // Without its index a shapefile does not open, without its table it has no attributes.
    static const std::pair<const char*, std::vector<const char*>> kMembers[] = {
        {"shp", {"shx", "dbf", "cpg", "sbn", "sbx", "qix"}},
        {"tab", {"dat", "map", "id", "ind"}},
        {"mif", {"mid"}},
        {"vct", {"vdc", "adc", "avl"}},
    };
    QStringList extensions;
    for (const auto& [main, members] : kMembers)
        if (suffix == QLatin1String(main))
            for (const char* member : members)
                extensions << QString::fromLatin1(member);
    extensions << QStringLiteral("prj");
    extensions << WorldFileExtensions(path);
    return extensions;
}

bool CMapFileCopy::NameIsFree(const QString& path, const QString& name, const QStringList& entries)
{
    return NameTakenBy(path, name, entries).isEmpty();
}

// Compares in lower case but answers in the folder's spelling: for "Roads.shp" in a folder holding
// "ROADS.DBF", "roads." plus "dbf" matches and "ROADS.DBF" is returned. This holds even if the
// source has no table of its own, since a reader of the copy would take the stranger's.
QString CMapFileCopy::NameTakenBy(const QString& path, const QString& name, const QStringList& entries)
{
    QHash<QString, QString> present;   // lower case -> as the folder writes it
    for (const QString& entry : entries)
        present.insert(entry.toLower(), entry);
    const QString lower = name.toLower();
    if (present.contains(lower))
        return present.value(lower);
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString stem = (dot < 0 ? lower : lower.left(dot)) + QLatin1Char('.');
    for (const QString& extension : SideFileExtensions(path))
        if (present.contains(stem + extension))
            return present.value(stem + extension);
    if (!WorldFileExtensions(path).isEmpty() && present.contains(lower + QStringLiteral(".aux.xml")))
        return present.value(lower + QStringLiteral(".aux.xml"));
    // And the copies of the map's own side files (a chart cell's later updates among them).
    for (const SSideFile& side : SideFiles(path, name))
        if (present.contains(side.copyName.toLower()))
            return present.value(side.copyName.toLower());
    // A chart cell is read with the updates beside it, from the first on.
    if (QFileInfo(path).suffix().toLower() == QLatin1String("000") && present.contains(stem + QStringLiteral("001")))
        return present.value(stem + QStringLiteral("001"));
    return QString();
}

QString CMapFileCopy::FindSideFile(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (name.isEmpty() || extension.isEmpty())
        return QString();
    const QString stem = (dot < 0 ? name : name.left(dot)) + QLatin1Char('.');
    const QString own = dot < 0 ? QString() : name.mid(dot + 1);
    // True only if the extension has letters and all are capitals: "SHP" tries "DBF" before "dbf",
    // while "Shp" and "000" try the lower-case form first.
    const bool upper = own != own.toLower() && own == own.toUpper();
    const QDir folder = info.dir();
    const QString lower = extension.toLower();
    const QString capital = extension.toUpper();
    for (const QString& candidate : {upper ? capital : lower, upper ? lower : capital}) {
        const QString side = folder.filePath(stem + candidate);
        if (QFileInfo::exists(side))
            return side;
    }
    // Mixed case ("Roads.Dbf"): the folder's own names.
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // The stem must match exactly here; only the extension may vary in case.
    for (const QString& entry : entries)
        if (entry.startsWith(stem) && QStringView(entry).mid(stem.size()).compare(extension, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return QString();
}

// An empty result also serves as the test for "not a picture" in SideFiles, NameTakenBy and
// WorldFileToWrite, so a format added to the table changes all of them.
QStringList CMapFileCopy::WorldFileExtensions(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString suffix = name.mid(dot + 1).toLower();
    static const std::pair<const char*, const char*> kFormats[] = {
        {"tif", "tfw"}, {"tiff", "tfw"}, {"geotiff", "tfw"}, {"jpg", "jgw"}, {"jpeg", "jgw"},
        {"png", "pgw"}, {"gif", "gfw"},  {"bmp", "bpw"},
    };
    for (const auto& [picture, world] : kFormats)
        if (suffix == QLatin1String(picture))
            return {QString::fromLatin1(world), QStringLiteral("wld")};
    return {};
}

QString CMapFileCopy::FindWorldFile(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString stem = name.left(name.lastIndexOf(QLatin1Char('.')) + 1);
    // Each extension is searched to the end before the next is tried. Beside "Chart.jpeg",
    // "CHART.JGW" therefore wins over "Chart.wld", though the latter matches the picture's name
    // exactly.
    for (const QString& extension : WorldFileExtensions(path)) {
        QString found = FindSideFile(path, extension);
        // The image reader has always taken a world file whose whole name differs in case only
        // ("CHART.JGW" beside "Chart.jpeg").
        if (found.isEmpty()) {
            const QString wanted = stem + extension;
            // Sorted by name, with the first match kept, so that among several spellings the
            // choice does not depend on the order the folder is listed in.
            for (const QString& entry : info.dir().entryList(QDir::Files | QDir::Hidden, QDir::Name))
                if (found.isEmpty() && entry.compare(wanted, Qt::CaseInsensitive) == 0)
                    found = info.dir().filePath(entry);
        }
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString CMapFileCopy::WorldFileToWrite(const QString& path)
{
    const QStringList extensions = WorldFileExtensions(path);
    if (extensions.isEmpty())
        return QString();
    // Only the format's own extension counts. With just "chart.wld" beside "chart.tif" the answer
    // is "chart.tfw", which FindWorldFile tries first from then on, and the "wld" file stays as it
    // was.
    const QString found = FindSideFile(path, extensions.first());
    if (!found.isEmpty())
        return found;
    const QFileInfo info(path);
    const QString name = info.fileName();
    return info.dir().filePath(name.left(name.lastIndexOf(QLatin1Char('.')) + 1) + extensions.first());
}

QString CMapFileCopy::FindChartUpdate(const QString& cellPath, int number)
{
    const QFileInfo base(cellPath);
    // The extension is padded to three digits but the sibling folder's name is not: update 7 of
    // "A/0/CELL.000" is looked for as "A/0/CELL.007", then as "A/7/CELL.007".
    const QString name = base.completeBaseName() + QLatin1Char('.') + QString::asprintf("%03d", number);
    const QString beside = base.dir().filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    QDir up = base.dir();
    if (up.cdUp()) {
        const QString sibling = up.filePath(QString::number(number) + QLatin1Char('/') + name);
        if (QFileInfo::exists(sibling))
            return sibling;
    }
    return QString();
}
