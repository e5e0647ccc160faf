#include "project/MapFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

void LogCopy(const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), text);
}

} // namespace

bool CMapFileCopy::CopyInto(const QString& path, const QString& folder, QString& target, QStringList* uncopied)
{
    const QFileInfo source(path);
    const bool matrix = source.suffix().compare(QLatin1String("mtx"), Qt::CaseInsensitive) == 0;
    QString into = folder;
    if (!into.endsWith(QLatin1Char('/')))
        into += QLatin1Char('/');
    QDir().mkpath(into);
    target = into + source.fileName();
    LogCopy(QStringLiteral("[Survey] Copying file to project folder, [%1]=>[%2].").arg(path, target));
    if (!QFile::copy(path, target))   // fails when the destination exists
        return false;
    if (matrix)
        return true;
    // A side file that is there but does not arrive is told; one that is not there is no fault.
    auto copySide = [&](const QString& from, const QString& to) {
        LogCopy(QStringLiteral("[Survey] Copying file to project folder (if exists), [%1]=>[%2].").arg(from, to));
        if (!QFileInfo::exists(from))
            return false;
        if (QFileInfo(to).isFile())
            QFile::remove(to);
        QFile file(from);
        if (file.copy(to))
            return true;
        const QString why = QFileInfo(to).exists() && !QFileInfo(to).isFile()
                                ? QStringLiteral("something that is not a file stands at its place in the project")
                                : file.errorString();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The file [%s] could not be copied to [%s]: %s.",
                  qUtf8Printable(from), qUtf8Printable(to), qUtf8Printable(why));
        if (uncopied)
            *uncopied << QStringLiteral("[%1] (%2)").arg(from, why);
        return false;
    };
    auto companion = [&](const QString& extension) {
        const QString name = source.completeBaseName() + QLatin1Char('.') + extension;
        return copySide(source.path() + QLatin1Char('/') + name, into + name);
    };
    const QString suffix = source.suffix().toLower();
    // A shapefile is its index, its attribute table, the table's text encoding and the spatial
    // indexes when present: without the table no program takes the copy for a shapefile.
    if (suffix == QLatin1String("shp"))
        for (const char* side : {"shx", "dbf", "cpg", "sbn", "sbx", "qix"})
            companion(QString::fromLatin1(side));
    companion(QStringLiteral("prj"));
    const std::pair<const char*, const char*> worlds[] = {
        {"tif", "tfw"}, {"bmp", "bpw"}, {"png", "pgw"}, {"gif", "gfw"}, {"jpg", "jgw"}, {"jpeg", "jgw"}};
    for (const auto& [image, world] : worlds)
        if (suffix == QLatin1String(image) && !companion(QString::fromLatin1(world)))
            companion(QStringLiteral("wld"));
    // A chart cell is read with its updates, so they go along, all beside the copy of the cell.
    if (suffix == QLatin1String("000")) {
        for (int n = 1; n < 1000; ++n) {
            const QString from = FindChartUpdate(path, n);
            if (from.isEmpty())
                break;
            copySide(from, into + QFileInfo(from).fileName());
        }
    }
    return true;
}

QString CMapFileCopy::FindChartUpdate(const QString& cellPath, int number)
{
    const QFileInfo base(cellPath);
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
