#include "project/ProjectBackups.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/AppServices.h"
#include "foundation/FileSax.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

namespace {

void Warn(const QString& text)
{
    WriteLogText(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), text);
}

// The older copy is replaced only by a whole copy of a sound file: a damaged settings file must
// not take the place of the good copy the project was surveyed with.
void CopyOverOlderCopy(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(source))
        return;
    CFileSax probe;
    if (probe.Parse(source) != 0) {
        Warn(QStringLiteral("[Project] [%1] is damaged (no well-formed XML) and was not copied into the project's backups; "
                            "[%2] is left as it was.").arg(source, target));
        return;
    }
    QString why;
    if (!CopyFileReplacing(source, target, &why))
        Warn(QStringLiteral("[Project] [%1] could not be copied to [%2] (%3); the copy that was there is left as it was.")
                 .arg(source, target, why));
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
