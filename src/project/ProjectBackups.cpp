#include "project/ProjectBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/HelperFiles.h"

namespace {

void CopyOverOlderCopy(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(source))
        return;
    QFile::remove(target);
    QFile::copy(source, target);
}

} // namespace

void CProjectBackups::CopySettings(const QString& projectPath, const QString& vesselShape)
{
    const QString backups = QFileInfo(projectPath).absolutePath() + QStringLiteral("/Backups/");
    QDir().mkpath(backups);
    CopyOverOlderCopy(GetConfigFolder() + QStringLiteral("config.xml"), backups + QStringLiteral("config.xml"));
    CopyOverOlderCopy(GetColorsFolder() + QStringLiteral("default.xml"), backups + QStringLiteral("default.xml"));
    QString shape = vesselShape;
    if (!shape.isEmpty() && QFileInfo(shape).isRelative())
        shape = GetVesselFolder() + shape;
    if (!shape.isEmpty())
        CopyOverOlderCopy(shape, backups + QStringLiteral("vessel.xml"));
}
