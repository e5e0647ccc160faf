// The settings copied into a project's Backups folder on save: each over an older copy, a missing
// one passed over, a vessel shape named relative to the vessel folder or by a full path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/HelperFiles.h"
#include "project/ProjectBackups.h"
#include "support/LogCapture.h"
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

// A damaged settings file stays out of the backups and is told once for the same damage: every
// save of the project (each auto-save) meets it again until it is replaced. A new damage is told
// anew, and so is the old one once the file was sound in between.
TEST(ProjectBackups, TheSameDamageIsToldOnceAcrossSaves)
{
    const QString project = bvtest::NewTempFolder(QStringLiteral("damage-told")) + QStringLiteral("/Harbour.bvp");
    const QString backups = QFileInfo(project).path() + QStringLiteral("/Backups/");
    const QString config = GetConfigFolder() + QStringLiteral("config.xml");
    const bool had = QFile::exists(config);
    const QByteArray keep = SettingsBytes(config);
    QFile::remove(GetColorsFolder() + QStringLiteral("default.xml"));
    PutSettingsFile(backups + QStringLiteral("config.xml"), "<configuration>surveyed with</configuration>");
    const QString told = QStringLiteral("[Project] [%1] is damaged (no well-formed XML) and was not copied into the "
                                        "project's backups; [%2] is left as it was.")
                             .arg(config, backups + QStringLiteral("config.xml"));
    // Each step: the settings file, then the saves of the project, the lines logged and the copy.
    const struct {
        const char* what;
        QByteArray settings;
        int saves;
        QStringList logged;
        QByteArray copy;
    } steps[] = {
        {"damaged", "<configuration><system", 4, {told}, "<configuration>surveyed with</configuration>"},
        {"damaged otherwise", "<configuration><system a=\"1\"", 2, {told},
         "<configuration>surveyed with</configuration>"},
        {"sound", "<configuration>repaired</configuration>", 2, {}, "<configuration>repaired</configuration>"},
        {"the first damage again", "<configuration><system", 3, {told}, "<configuration>repaired</configuration>"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        PutSettingsFile(config, step.settings);
        bvtest::CLogCapture capture;
        for (int i = 0; i < step.saves; ++i)
            CProjectBackups::CopySettings(project, QString());
        EXPECT_EQ(capture.Texts(), step.logged);
        EXPECT_EQ(SettingsBytes(backups + QStringLiteral("config.xml")), step.copy);
        EXPECT_EQ(SettingsBytes(config), step.settings);
    }
    if (had)
        PutSettingsFile(config, keep);
    else
        QFile::remove(config);
}
