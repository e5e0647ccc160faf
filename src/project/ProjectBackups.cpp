#include "project/ProjectBackups.h"

#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <utility>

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

// The damaged settings files told so far, by file and copy, with a digest of the bytes told about.
std::mutex g_toldLock;
std::map<std::pair<QString, QString>, QByteArray>& ToldDamage()
{
    static auto* told = new std::map<std::pair<QString, QString>, QByteArray>;
    return *told;
}

QByteArray Digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// True the first time this damage of source is met on its way to target (the same bytes as last
// told are no news).
bool FirstMeeting(const QString& source, const QString& target)
{
    const QByteArray digest = Digest(source);
    std::lock_guard<std::mutex> guard(g_toldLock);
    QByteArray& told = ToldDamage()[{source, target}];
    if (!digest.isEmpty() && digest == told)
        return false;
    told = digest;
    return true;
}

void ForgetDamage(const QString& source, const QString& target)
{
    std::lock_guard<std::mutex> guard(g_toldLock);
    ToldDamage().erase({source, target});
}

// The older copy is replaced only by a whole copy of a sound file: a damaged settings file must
// not take the place of the good copy the project was surveyed with.
void CopyOverOlderCopy(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(source))
        return;
    CFileSax probe;
    if (probe.Parse(source) != 0) {
        // Told once for the same damage: every save of the project (the auto-save's too) meets it
        // again until the file is replaced.
        if (FirstMeeting(source, target))
            Warn(QStringLiteral("[Project] [%1] is damaged (no well-formed XML) and was not copied into the project's "
                                "backups; [%2] is left as it was.").arg(source, target));
        return;
    }
    ForgetDamage(source, target);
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
