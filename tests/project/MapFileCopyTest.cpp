// Copying an imported file into a project folder: which companion files come along (a chart
// cell's update files among them), and that a file already there is never overwritten.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "project/MapFileCopy.h"
#include "support/TestSupport.h"

namespace {

void PutImportFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(MapFileCopy, CompanionsFollowTheirMapAndNothingIsOverwritten)
{
    const struct {
        const char* file;
        QStringList beside;     // in the source folder besides the file
        QStringList copied;     // what the target folder holds afterwards
    } cases[] = {
        {"coast.shp", {"coast.shx", "coast.prj", "coast.dbf"}, {"coast.prj", "coast.shp", "coast.shx"}},
        {"chart.tif", {"chart.tfw", "chart.wld"}, {"chart.tfw", "chart.tif"}},
        {"chart.tif", {"chart.wld"}, {"chart.tif", "chart.wld"}},
        {"photo.jpeg", {"photo.jgw"}, {"photo.jgw", "photo.jpeg"}},
        {"depth.mtx", {"depth.prj"}, {"depth.mtx"}},
        {"lines.dxf", {"lines.wld"}, {"lines.dxf"}},
        // A chart cell's updates in sequence, up to the first missing number; beside the cell or
        // in the sibling folder of their number, all beside the copy.
        {"CELL.000", {"CELL.001", "CELL.002", "CELL.004", "OTHER.001", "CATALOG.031"}, {"CELL.000", "CELL.001", "CELL.002"}},
        {"0/CELL.000", {"1/CELL.001", "0/CELL.002", "2/CELL.002"}, {"CELL.000", "CELL.001", "CELL.002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = bvtest::NewTempFolder(QStringLiteral("import"));
        const QString folder = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
        PutImportFile(source + QLatin1Char('/') + QLatin1String(c.file));
        for (const QString& name : c.beside)
            PutImportFile(source + QLatin1Char('/') + name);
        QString target;
        ASSERT_TRUE(CMapFileCopy::CopyInto(source + QLatin1Char('/') + QLatin1String(c.file), folder, target));
        EXPECT_EQ(target, folder + QLatin1Char('/') + QFileInfo(QLatin1String(c.file)).fileName());
        EXPECT_EQ(FilesIn(folder), c.copied);
    }

    // A file of that name in the project stays as it was.
    const QString source = bvtest::NewTempFolder(QStringLiteral("import"));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps/");
    PutImportFile(source + QStringLiteral("/chart.tif"), "new");
    PutImportFile(folder + QStringLiteral("chart.tif"), "kept");
    QString target;
    EXPECT_FALSE(CMapFileCopy::CopyInto(source + QStringLiteral("/chart.tif"), folder, target));
    QFile kept(folder + QStringLiteral("chart.tif"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}
