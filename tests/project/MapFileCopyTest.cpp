// Copying an imported file into a project folder: which companion files come along (a chart
// cell's update files among them, side files whatever the case of their extension), and that a
// file already there is never overwritten.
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

// A new import folder holding the map and the files beside it.
QString ImportFolderWith(const char* file, const QStringList& beside)
{
    const QString source = bvtest::NewTempFolder(QStringLiteral("import"));
    PutImportFile(source + QLatin1Char('/') + QLatin1String(file));
    for (const QString& name : beside)
        PutImportFile(source + QLatin1Char('/') + name);
    return source;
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
        // A shapefile with all its side files; a file of another map's name stays behind.
        {"coast.shp", {"coast.shx", "coast.prj", "coast.dbf", "coast.cpg", "coast.sbn", "coast.sbx", "coast.qix", "coastline.dbf"},
         {"coast.cpg", "coast.dbf", "coast.prj", "coast.qix", "coast.sbn", "coast.sbx", "coast.shp", "coast.shx"}},
        {"bare.shp", {"bare.shx", "bare.dbf"}, {"bare.dbf", "bare.shp", "bare.shx"}},
        {"chart.tif", {"chart.tfw", "chart.wld"}, {"chart.tfw", "chart.tif"}},
        {"chart.tif", {"chart.wld"}, {"chart.tif", "chart.wld"}},
        {"photo.jpeg", {"photo.jgw"}, {"photo.jgw", "photo.jpeg"}},
        {"depth.mtx", {"depth.prj"}, {"depth.mtx"}},
        {"lines.dxf", {"lines.wld"}, {"lines.dxf"}},
        // A chart cell's updates in sequence, up to the first missing number; beside the cell or
        // in the sibling folder of their number, all beside the copy.
        {"CELL.000", {"CELL.001", "CELL.002", "CELL.004", "OTHER.001", "CATALOG.031"}, {"CELL.000", "CELL.001", "CELL.002"}},
        {"0/CELL.000", {"1/CELL.001", "0/CELL.002", "2/CELL.002"}, {"CELL.000", "CELL.001", "CELL.002"}},
        // Side files in any case of their extension keep their own names; where two cases are
        // there, the one written like the map's extension comes (as GDAL reads it). Another base
        // name is another map.
        {"ROADS.SHP", {"ROADS.SHX", "ROADS.DBF", "ROADS.CPG", "ROADS.QIX", "ROADS.PRJ"},
         {"ROADS.CPG", "ROADS.DBF", "ROADS.PRJ", "ROADS.QIX", "ROADS.SHP", "ROADS.SHX"}},
        {"Roads.shp", {"Roads.Shx", "Roads.DBF", "roads.dbf", "Roads.prj"}, {"Roads.DBF", "Roads.Shx", "Roads.prj", "Roads.shp"}},
        {"DEPTH.SHP", {"DEPTH.SHX", "DEPTH.shx", "DEPTH.dbf"}, {"DEPTH.SHP", "DEPTH.SHX", "DEPTH.dbf"}},
        {"CHART.TIF", {"CHART.TFW", "CHART.TIF.aux.xml", "CHART.PRJ"}, {"CHART.PRJ", "CHART.TFW", "CHART.TIF", "CHART.TIF.aux.xml"}},
        // The world file the image reader takes: the format's own, else "wld" (never GDAL's long names).
        {"scan.tiff", {"scan.TIFFW", "scan.wld"}, {"scan.tiff", "scan.wld"}},
        {"map.png", {"map.pngw", "map.wld"}, {"map.png", "map.wld"}},
        {"photo.jpeg", {"photo.jpegw", "photo.JGW"}, {"photo.JGW", "photo.jpeg"}},
        {"PHOTO.JPG", {"PHOTO.WLD"}, {"PHOTO.JPG", "PHOTO.WLD"}},
        // A MapInfo table and an interchange file are several files too.
        {"harbour.tab", {"harbour.dat", "harbour.map", "harbour.id", "harbour.ind"},
         {"harbour.dat", "harbour.id", "harbour.ind", "harbour.map", "harbour.tab"}},
        {"quays.MIF", {"quays.MID"}, {"quays.MID", "quays.MIF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = ImportFolderWith(c.file, c.beside);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
        QString target;
        ASSERT_TRUE(CMapFileCopy::CopyInto(source + QLatin1Char('/') + QLatin1String(c.file), folder, target));
        EXPECT_EQ(target, folder + QLatin1Char('/') + QFileInfo(QLatin1String(c.file)).fileName());
        EXPECT_EQ(FilesIn(folder), c.copied);
    }
}

// A copy never lands on a file of the folder, nor do its side files (in any case of their names):
// it takes the first free " (n)" name, and every file that was there keeps its bytes.
TEST(MapFileCopy, ACopyTakesTheFirstFreeNameOfItsMapAndSideFiles)
{
    const struct {
        const char* file;
        QStringList beside;
        QStringList there;     // in the project's folder before
        const char* target;    // the copy's name
        QStringList copied;    // the files the copy made
    } cases[] = {
        {"chart.tif", {"chart.tfw"}, {"chart.tif"}, "chart (2).tif", {"chart (2).tif", "chart (2).tfw"}},
        {"chart.tif", {}, {"chart.tif", "chart (2).tif"}, "chart (3).tif", {"chart (3).tif"}},
        // Another map's projection file of the same base name: coast.tif's is not written over coast.shp's.
        {"coast.tif", {"coast.tfw", "coast.prj"}, {"coast.shp", "coast.shx", "coast.dbf", "coast.prj"}, "coast (2).tif",
         {"coast (2).tif", "coast (2).prj", "coast (2).tfw"}},
        {"coast.tif", {"coast.prj"}, {"coast.PRJ"}, "coast (2).tif", {"coast (2).tif", "coast (2).prj"}},
        {"roads.shp", {"roads.shx", "roads.dbf"}, {"ROADS.DBF"}, "roads (2).shp", {"roads (2).shp", "roads (2).shx", "roads (2).dbf"}},
        {"CELL.000", {"CELL.001"}, {"CELL.001"}, "CELL (2).000", {"CELL (2).000", "CELL (2).001"}},
        // Another map's side files where a reader of the copy would look (any case): roads.shp
        // without a projection file beside roads.dxf's roads.prj would open in the DXF's system,
        // chart.tif beside another picture's world file would be placed by it.
        {"roads.shp", {"roads.shx", "roads.dbf"}, {"roads.dxf", "roads.prj"}, "roads (2).shp",
         {"roads (2).shp", "roads (2).shx", "roads (2).dbf"}},
        {"roads.shp", {"roads.shx"}, {"ROADS.CPG"}, "roads (2).shp", {"roads (2).shp", "roads (2).shx"}},
        {"chart.tif", {}, {"chart.wld"}, "chart (2).tif", {"chart (2).tif"}},
        {"chart.tif", {"chart.tfw"}, {"Chart.WLD", "chart (2).TFW"}, "chart (3).tif", {"chart (3).tif", "chart (3).tfw"}},
        {"chart.tif", {}, {"chart.tif.aux.xml"}, "chart (2).tif", {"chart (2).tif"}},
        {"CELL.000", {}, {"CELL.001"}, "CELL (2).000", {"CELL (2).000"}},
        {"CELL.000", {"CELL.001", "CELL.002"}, {"CELL.002"}, "CELL (2).000", {"CELL (2).000", "CELL (2).001", "CELL (2).002"}},
        // Files of other names, and files the copy's reader does not look for, are no reason for
        // another name.
        {"lines.dxf", {}, {"lines.tfw", "lines.shx", "lines.dxf.aux.xml"}, "lines.dxf", {"lines.dxf"}},
        {"depth.tif", {"depth.tfw"}, {"depth.shp", "depths.tif"}, "depth.tif", {"depth.tif", "depth.tfw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = ImportFolderWith(c.file, c.beside);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
        for (const QString& name : c.there)
            PutImportFile(folder + QLatin1Char('/') + name, "kept " + name.toUtf8());
        QString target;
        QStringList copied;
        ASSERT_TRUE(CMapFileCopy::CopyInto(source + QLatin1Char('/') + QLatin1String(c.file), folder, target, nullptr, &copied));
        EXPECT_EQ(target, folder + QLatin1Char('/') + QLatin1String(c.target));
        QStringList expected;
        for (const QString& name : c.copied)
            expected << folder + QLatin1Char('/') + name;
        EXPECT_EQ(copied, expected);
        QStringList all = c.there + c.copied;
        all.sort();
        EXPECT_EQ(FilesIn(folder), all);
        for (const QString& name : c.there) {
            QFile kept(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "kept " + name.toUtf8());
        }
    }
}

// A side file that is there but cannot be copied (a folder stands at its place beside the map)
// is named with the reason; the map and the other side files are copied all the same. (A folder
// in the project at the place of a side file makes the copy take another name.)
TEST(MapFileCopy, SideFilesThatCannotBeCopiedAreNamed)
{
    const struct {
        const char* file;
        QStringList beside;
        const char* blocked;   // a folder of this name beside the map
        QStringList copied;
    } cases[] = {
        {"coast.shp", {"coast.shx", "coast.cpg"}, "coast.dbf", {"coast.cpg", "coast.shp", "coast.shx"}},
        {"CELL.000", {"CELL.002"}, "CELL.001", {"CELL.000", "CELL.002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = ImportFolderWith(c.file, c.beside);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
        ASSERT_TRUE(QDir().mkpath(source + QLatin1Char('/') + QLatin1String(c.blocked)));
        QString target;
        QStringList uncopied;
        ASSERT_TRUE(CMapFileCopy::CopyInto(source + QLatin1Char('/') + QLatin1String(c.file), folder, target, &uncopied));
        EXPECT_EQ(FilesIn(folder), c.copied);
        ASSERT_EQ(uncopied.size(), 1);
        EXPECT_TRUE(uncopied[0].startsWith(QStringLiteral("[%1/%2] (").arg(source, QLatin1String(c.blocked))))
            << qPrintable(uncopied[0]);
    }
}
