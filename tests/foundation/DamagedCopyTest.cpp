// The copy kept of a damaged file before anything replaces it: one copy for the same damage, met
// again at every start until the file is replaced; a new copy for a new damage; never a link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include "foundation/DamagedCopy.h"
#include "support/TestSupport.h"

namespace {

void PutDamaged(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every entry of the folder beside the file: its name and bytes (a link as "-> target").
QMap<QString, QByteArray> FolderEntries(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.isSymLink()) {
            entries[info.fileName()] = "-> " + QFile::encodeName(info.symLinkTarget());
            continue;
        }
        QFile f(info.filePath());
        entries[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return entries;
}

} // namespace

TEST(DamagedCopy, TheSameDamageIsKeptOnceAndEachNewOneBesideIt)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("damaged-copies"));
    const QString file = folder + QStringLiteral("/config.xml");
    const QString elsewhere = bvtest::NewTempFolder(QStringLiteral("damaged-elsewhere")) + QStringLiteral("/other.xml");
    const QByteArray first = "<configuration><system a=\"1\"";
    const QByteArray second = "<configuration><system a=\"2\"";
    const QByteArray linked = "<configuration><linked";
    PutDamaged(elsewhere, linked);
    // Each step: the damaged bytes in the file, the copy expected, and the whole folder after it.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* copy;
        QMap<QString, QByteArray> after;
    } steps[] = {
        {"first met", first, "config.xml.damaged", {{"config.xml", first}, {"config.xml.damaged", first}}},
        {"the same met at the next start", first, "config.xml.damaged",
         {{"config.xml", first}, {"config.xml.damaged", first}}},
        {"another damage", second, "config.xml.damaged.2",
         {{"config.xml", second}, {"config.xml.damaged", first}, {"config.xml.damaged.2", second}}},
        {"the first damage again", first, "config.xml.damaged",
         {{"config.xml", first}, {"config.xml.damaged", first}, {"config.xml.damaged.2", second}}},
        {"the second again", second, "config.xml.damaged.2",
         {{"config.xml", second}, {"config.xml.damaged", first}, {"config.xml.damaged.2", second}}},
        // A link at the next name leads to a file with these very bytes: it is no copy kept here.
        {"bytes a link's target holds", linked, "config.xml.damaged.4",
         {{"config.xml", linked},
          {"config.xml.damaged", first},
          {"config.xml.damaged.2", second},
          {"config.xml.damaged.3", "-> " + QFile::encodeName(elsewhere)},
          {"config.xml.damaged.4", linked}}},
        {"an empty file", QByteArray(), "config.xml.damaged.5",
         {{"config.xml", QByteArray()},
          {"config.xml.damaged", first},
          {"config.xml.damaged.2", second},
          {"config.xml.damaged.3", "-> " + QFile::encodeName(elsewhere)},
          {"config.xml.damaged.4", linked},
          {"config.xml.damaged.5", QByteArray()}}},
        {"empty again", QByteArray(), "config.xml.damaged.5",
         {{"config.xml", QByteArray()},
          {"config.xml.damaged", first},
          {"config.xml.damaged.2", second},
          {"config.xml.damaged.3", "-> " + QFile::encodeName(elsewhere)},
          {"config.xml.damaged.4", linked},
          {"config.xml.damaged.5", QByteArray()}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        PutDamaged(file, step.bytes);
        if (QByteArray(step.what) == "bytes a link's target holds") {
            ASSERT_TRUE(QFile::link(elsewhere, file + QStringLiteral(".damaged.3")));
        }
        QString why = QStringLiteral("<untouched>");
        EXPECT_EQ(KeepDamagedCopy(file, &why), folder + QLatin1Char('/') + QLatin1String(step.copy));
        EXPECT_EQ(why, QString());
        EXPECT_EQ(FolderEntries(folder), step.after);
    }
    EXPECT_EQ(FolderEntries(QFileInfo(elsewhere).path()), (QMap<QString, QByteArray>{{"other.xml", linked}}));
}
