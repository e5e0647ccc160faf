// The settings copied into a project's Backups folder on save: each over an older copy, a missing
// one passed over, a vessel shape named relative to the vessel folder or by a full path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/HelperFiles.h"
#include "project/ProjectBackups.h"
#include "support/TestSupport.h"

namespace {

void PutSettingsFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray SettingsBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(ProjectBackups, SettingsReplaceOlderCopiesAndMissingOnesArePassedOver)
{
    const QString project = bvtest::NewTempFolder(QStringLiteral("backed-up")) + QStringLiteral("/Harbour.bvp");
    const QString backups = QFileInfo(project).path() + QStringLiteral("/Backups/");
    QFile::remove(GetColorsFolder() + QStringLiteral("default.xml"));
    PutSettingsFile(GetConfigFolder() + QStringLiteral("config.xml"), "<configuration>new</configuration>");
    PutSettingsFile(GetVesselFolder() + QStringLiteral("boat.xml"), "<vessel>relative</vessel>");
    PutSettingsFile(backups + QStringLiteral("config.xml"), "older copy");
    PutSettingsFile(backups + QStringLiteral("default.xml"), "older colours");

    CProjectBackups::CopySettings(project, QStringLiteral("boat.xml"));
    EXPECT_EQ(SettingsBytes(backups + QStringLiteral("config.xml")), "<configuration>new</configuration>");
    EXPECT_EQ(SettingsBytes(backups + QStringLiteral("default.xml")), "older colours") << "no colour set: the copy stays";
    EXPECT_EQ(SettingsBytes(backups + QStringLiteral("vessel.xml")), "<vessel>relative</vessel>");

    const QString elsewhere = bvtest::NewTempFolder(QStringLiteral("shapes")) + QStringLiteral("/ship.xml");
    PutSettingsFile(elsewhere, "<vessel>full path</vessel>");
    CProjectBackups::CopySettings(project, elsewhere);
    EXPECT_EQ(SettingsBytes(backups + QStringLiteral("vessel.xml")), "<vessel>full path</vessel>");
    CProjectBackups::CopySettings(project, QString());
    EXPECT_EQ(SettingsBytes(backups + QStringLiteral("vessel.xml")), "<vessel>full path</vessel>") << "no vessel shape";
}
