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

bool CMapFileCopy::CopyInto(const QString& path, const QString& folder, QString& target)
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
    auto companion = [&](const QString& extension) {
        const QString from = source.path() + QLatin1Char('/') + source.completeBaseName() + QLatin1Char('.') + extension;
        const QString to = into + source.completeBaseName() + QLatin1Char('.') + extension;
        LogCopy(QStringLiteral("[Survey] Copying file to project folder (if exists), [%1]=>[%2].").arg(from, to));
        if (!QFileInfo::exists(from))
            return false;
        QFile::remove(to);
        return QFile::copy(from, to);
    };
    const QString suffix = source.suffix().toLower();
    if (suffix == QLatin1String("shp"))
        companion(QStringLiteral("shx"));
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
            const QString to = into + QFileInfo(from).fileName();
            LogCopy(QStringLiteral("[Survey] Copying file to project folder (if exists), [%1]=>[%2].").arg(from, to));
            QFile::remove(to);
            QFile::copy(from, to);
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
