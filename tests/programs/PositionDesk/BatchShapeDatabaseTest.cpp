// Batch conversion of shapefiles and database tables. A shapefile made by ogr2ogr on the British
// National Grid is converted to WGS 84 and compared with ogr2ogr's own conversion (same datum
// parameters) through ogrinfo; its .dbf stays byte for byte and shpdump reads the result. A SQLite
// table, directly and through an ODBC data source, is converted in place with names that need
// quoting; a cancelled or failed run leaves the table as it was.
#include "PositionDesk/ConvertShp.h"
#include "PositionDesk/DatabaseConversion.h"
#include "PositionDesk/MFCAdo.h"
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/SQLite.h"
#include "PeerTools.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <shapefil.h>

namespace {

// Fixture of the file's shapefile and database tests: each test gets its own application object
// and temporary folder. Messages reach errors by two ways, the application's showMessage and the
// run's own callback from MakeRun, so a test that compares the whole list has to clear it before a
// further run.
struct BatchFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(app.InitInstance(), 0);
        app.showMessage = [this](const QString& text) { errors << text; };
        folder = bvtest::NewTempFolder(QStringLiteral("batchfiles"));
    }
    SBatchRun MakeRun(const SWzdSettings& s, int stopAfter = -1)
    {
        calls = 0;
        return SBatchRun{s, app, [this, stopAfter] { return stopAfter < 0 || ++calls <= stopAfter; }, {}, {},
                         [this](const QString& t) { errors << t; }};
    }
    // Opening with WriteOnly alone truncates, so a file of that name is replaced. The bytes are on
    // disk when the path is returned, because the QFile closes at the end of the scope.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives a marker instead of empty bytes, so it cannot pass
        // for an empty file in a comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The PROJ definition of a grid with the seven parameters geo.db gives its datum.
    QStringList PeerGrid(int grid)
    {
        // The result is a list of PROJ terms, which the caller joins with blanks into one
        // argument. The seven parameters are added in the order +towgs84 expects: three shifts,
        // three rotations, then the scale in parts per million. Naming them makes the peer use the
        // application's own datum figures; with the EPSG code alone PROJ would choose a
        // transformation itself, and the results could differ by far more than the test's
        // tolerance.
        CCoordSys r;
        EXPECT_EQ(app.LoadGrid(grid, r), 0);
        int code = 0;
        QString text = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("projinfo"),
                                                            {"-o", "PROJ", "-q", QStringLiteral("EPSG:%1").arg(grid)},
                                                            {}, &code))
                           .trimmed();
        text.remove(QStringLiteral(" +type=crs"));
        return text.split(' ', Qt::SkipEmptyParts)
               << QString::asprintf("+towgs84=%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g", r.deltaX, r.deltaY, r.deltaZ,
                                    r.rotationX, r.rotationY, r.rotationZ, r.scalePpm);
    }

    CPositionDeskApp app;
    QString folder;
    QStringList errors;
    int calls = 0;
};

// Every coordinate of the geometries ogrinfo lists, in order.
std::vector<double> GeometryNumbers(const QString& shp)
{
    // Works on the text ogrinfo prints: lines that begin with a geometry word are kept, so digits
    // in attribute lines such as the depth do not get into the list. Each vertex gives x and then
    // y.
    const QString text = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("ogrinfo"), {"-al", "-q", shp}));
    std::vector<double> numbers;
    // The exponent belongs to the pattern, so 1e-05 is read as one number and not as 1 followed by
    // -05.
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e[-+]\\d+)?"));
    for (const QString& line : text.split('\n')) {
        const QString t = line.trimmed();
        if (!(t.startsWith(QLatin1String("POLYGON")) || t.startsWith(QLatin1String("MULTIPOLYGON")) ||
              t.startsWith(QLatin1String("POINT")) || t.startsWith(QLatin1String("LINESTRING"))))
            continue;
        auto it = number.globalMatch(t);
        while (it.hasNext())
            numbers.push_back(it.next().captured(0).toDouble());
    }
    return numbers;
}

} // namespace

// Makes a grid shapefile with ogr2ogr, converts it once with CConvertShp and once with ogr2ogr,
// and compares the two coordinate by coordinate. After that it checks what must not change: the
// table, the index records and the source itself. The cancelled run comes last and uses the same
// settings with another destination.
TEST_F(BatchFixture, ShapefileOnTheNationalGridConvertsAsOgr2ogr)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("ogrinfo");
    BV_REQUIRE_PEER("shpdump");
    BV_REQUIRE_PEER("projinfo");
    // Two polygons, the first with a hole (two parts), with attributes.
    const QString json = Write(
        QStringLiteral("in.geojson"),
        R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"dock","depth":4.5},"geometry":{"type":"Polygon","coordinates":[
 [[530000,180000],[531000,180000],[531000,181200],[530000,181200],[530000,180000]],
 [[530200,180200],[530200,180400],[530400,180400],[530400,180200],[530200,180200]]]}},
{"type":"Feature","properties":{"name":"basin","depth":12.25},"geometry":{"type":"Polygon","coordinates":[
 [[325000,673000],[326500,673000],[326500,674000],[325000,673000]]]}}]})");
    int code = -1;
    // The -a_srs option labels the coordinates as British National Grid without moving them.
    // GeoJSON is otherwise taken as longitude and latitude, and metres such as 530000 would make
    // no sense there.
    bvtest::RunProgram(QStringLiteral("ogr2ogr"),
                       {"-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", "-lco", "SHPT=POLYGON",
                        folder + QStringLiteral("/area.shp"), json},
                       {}, &code);
    ASSERT_EQ(code, 0);
    // A source named in capitals finds its capital companions.
    for (const char* ending : {"shp", "shx", "dbf"})
        ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/area.") + QLatin1String(ending),
                                  folder + QStringLiteral("/AREA.") + QString::fromLatin1(ending).toUpper()));
    const QString source = folder + QStringLiteral("/AREA.SHP");
    // Taken before the conversion, for the comparison near the end that shows the source was not
    // written to.
    const QByteArray sourceShp = Read(source);

    SWzdSettings s;
    // A source grid is set but no destination grid, so the result is in degrees on the destination
    // datum rather than in metres.
    s.kind = SWzdSettings::ShapeFile;
    s.sourceGrid = 27700;
    s.sourceDatum = app.GetGridDatum(27700);
    s.destinationDatum = 4326;
    s.sourcePath = source;
    s.destinationPath = folder + QStringLiteral("/wgs84.shp");
    ASSERT_TRUE(PrepareBatchRun(app, s));
    const SBatchRun run = MakeRun(s);
    ASSERT_EQ(CConvertShp(run).Run(), EBatchEnd::Completed) << errors.join('\n').toStdString();

    const QString reference = folder + QStringLiteral("/reference.shp");
    bvtest::RunProgram(QStringLiteral("ogr2ogr"),
                       QStringList{"-f", "ESRI Shapefile", "-s_srs", PeerGrid(27700).join(' '), "-t_srs", "EPSG:4326",
                                   reference, source},
                       {}, &code);
    ASSERT_EQ(code, 0);
    const std::vector<double> ours = GeometryNumbers(s.destinationPath);
    const std::vector<double> theirs = GeometryNumbers(reference);
    // The outer ring has 5 vertices, the hole 5 and the triangle 4, with two numbers each: 2 * 14
    // = 28. Both size checks must stop the test on failure, because the loop below indexes both
    // lists by the length of the first.
    ASSERT_EQ(ours.size(), 2u * (5 + 5 + 4));
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], 2e-8) << i;   // about 2 mm
    // The comparison with the peer says nothing of the axis order by itself. Easting 530000,
    // northing 180000 lies near longitude -0.13, latitude 51.5, so swapped axes would put a value
    // near 51.5 here.
    EXPECT_NEAR(ours[0], -0.1, 0.05);                 // longitude first, near London

    // SourceCompanion finds the table under its name in capitals, AREA.DBF, while the converted
    // one takes the small letters of wgs84.shp.
    EXPECT_EQ(Read(folder + QStringLiteral("/wgs84.dbf")), Read(CConvertShp::SourceCompanion(source, "dbf")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/wgs84.prj")));
    // Records keep their offsets and lengths: the index differs in its header only.
    EXPECT_EQ(Read(folder + QStringLiteral("/wgs84.shx")).mid(100), Read(folder + QStringLiteral("/AREA.SHX")).mid(100));
    EXPECT_EQ(Read(source), sourceShp);
    const QString dump = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("shpdump"), {s.destinationPath}, {}, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(dump.contains(QStringLiteral("Shapefile Type: Polygon   # of Shapes: 2"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("(2 parts)")) || dump.contains(QStringLiteral("Ring"))) << dump.toStdString();

    // A cancelled run writes nothing, and leaves no work folder behind.
    s.destinationPath = folder + QStringLiteral("/cancelled.shp");
    // With a limit of 0 the first asking is answered no. The settings are not prepared again, as
    // nothing but the destination path has changed.
    const SBatchRun cancelled = MakeRun(s, 0);
    EXPECT_EQ(CConvertShp(cancelled).Run(), EBatchEnd::Aborted);
    // The Hidden filter is needed because the work folder's name starts with a dot; without it a
    // folder left behind would not be listed and the check would pass.
    const QStringList left = QDir(folder).entryList({"cancelled.*", ".shpconvert-*"}, QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// A conversion that cannot be done names the file and the reason; nothing is left at the
// destination.
TEST_F(BatchFixture, ShapefileFailuresNameTheFileAndTheReason)
{
    // Two sources that fail at different points: lone.shp has no index beside it, while bad.shp
    // has one, so that the conversion gets as far as finding its contents unreadable.
    const QString shp = Write(QStringLiteral("bad.shp"), "no shapefile");
    const QString lone = Write(QStringLiteral("lone.shp"), "no shapefile");
    Write(QStringLiteral("bad.shx"), "no index");
    // The third case also uses the unreadable bad.shp, yet the message expected is about the
    // destination. The order of the checks is therefore part of what is tested: the work folder
    // comes before the source's contents.
    const struct {
        const char* name;
        QString source, destination, told;
    } cases[] = {
        {"no index beside it", lone, folder + QStringLiteral("/out.shp"),
         QStringLiteral("Error during conversion: Failed to open input file [%1/lone.shx]: the file does not exist.").arg(folder)},
        {"no shapefile", shp, folder + QStringLiteral("/out.shp"),
         QStringLiteral("Error during conversion: Failed to open input file [%1]: it is no shapefile that can be read.").arg(shp)},
        {"no destination folder", shp, folder + QStringLiteral("/missing/out.shp"),
         QStringLiteral("Error during conversion: Failed to write output file [%1/missing/out.shp]: no work folder can be made "
                        "beside it: No such file or directory.")
             .arg(folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SWzdSettings s;
        s.kind = SWzdSettings::ShapeFile;
        s.sourceGrid = 27700;
        s.sourceDatum = app.GetGridDatum(27700);
        s.destinationDatum = 4326;
        s.sourcePath = c.source;
        s.destinationPath = c.destination;
        ASSERT_TRUE(PrepareBatchRun(app, s));
        // The list belongs to the fixture and would carry the message of one case into the next.
        // The comparison below is with the whole list, so a second message for the same failure
        // fails the test too.
        errors.clear();
        // The temporary run lives until the end of the full expression, which covers the call of
        // Run. Splitting this into two statements would need a named run, as in the test above.
        EXPECT_EQ(CConvertShp(MakeRun(s)).Run(), EBatchEnd::Failed);
        EXPECT_EQ(errors, QStringList{c.told});
        EXPECT_FALSE(QFileInfo::exists(c.destination));
    }
}

namespace {

// A point shapefile of count points near London on the British National Grid (no table).
void WritePoints(const QString& base, int count)
{
    // SHPCreate makes both the .shp and the .shx from a name without an ending. An ASSERT in here
    // leaves this helper but not the test, which is why the callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    SHPHandle shp = SHPCreate(QFile::encodeName(base).constData(), SHPT_POINT);
    ASSERT_NE(shp, nullptr);
    for (int i = 0; i < count; ++i) {
        // Point 0 is at 530000, 180000 and point 299 at 532990, 181495, so the whole set stays
        // within a few kilometres.
        double x = 530000.0 + i * 10.0, y = 180000.0 + i * 5.0;
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        // The shape number -1 appends a new record instead of rewriting one that is there.
        ASSERT_GE(SHPWriteObject(shp, -1, point), 0);
        SHPDestroyObject(point);
    }
    SHPClose(shp);
}

// Every file of the folder, "name=bytes" (a shapefile's own by its size), in name order.
QString ShapeFigure(const QString& folder)
{
    QStringList all;
    // Hidden entries and folders are listed as well, so a work folder left behind appears in the
    // figure. In name order a blank sorts before a dot, which puts "roads (2).shp" ahead of
    // "roads.dbf" in the expected strings.
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile f(folder + QLatin1Char('/') + entry);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unread>");
        all << entry + QLatin1Char('=') +
                   (bytes.startsWith(QByteArray("\x00\x00\x27\x0a", 4)) ? QStringLiteral("<%1 bytes>").arg(bytes.size())
                                                                        : QString::fromLatin1(bytes));
    }
    return all.join(QLatin1Char(';'));
}

} // namespace

// A conversion into a shapefile that is there replaces it as one set: the new geometry and index
// come with the source's table and code page, and the old shapefile's files the new one lacks
// (its projection file in the old system, its table, its spatial index) go. A member, or a file
// that would go, that the user may not write (as a user who is not root) stops the conversion
// before anything is replaced: every file of the old shapefile stays byte for byte, and the
// message names the file and the reason.
TEST_F(BatchFixture, AConversionReplacesTheShapefileThereAsOneSet)
{
    const QString place = bvtest::NewUnprivilegedFolder(QStringLiteral("shapeset"));
    ASSERT_NO_FATAL_FAILURE(WritePoints(place + QStringLiteral("/points"), 300));
    const QString source = place + QStringLiteral("/points.shp");
    // The source is part of every later figure, so its files are checked together with the
    // destination's.
    const QString before = ShapeFigure(place);
    // The entries are in name order, as ShapeFigure lists them. None of the texts is a valid
    // shapefile member, so the converter must manage without reading the old set.
    const std::vector<std::pair<const char*, QByteArray>> oldSet = {
        {"out.cpg", "UTF-8"},      {"out.dbf", "old table"},       {"out.prj", "PROJCS[\"WGS 84 / UTM zone 31N\"]"},
        {"out.qix", "old index"},  {"out.shp", "old shapes"},      {"out.shx", "old shape index"}};
    // Puts the whole old set back before each round, whatever the round before left. The ASSERTs
    // return from the lambda alone, so each call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto putOldSet = [&] {
        for (const auto& [name, bytes] : oldSet) {
            const QString path = place + QLatin1Char('/') + QLatin1String(name);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
            // Closing flushes the buffer; until then the count returned by write does not show
            // that the bytes are in the file.
            f.close();
            ASSERT_TRUE(bvtest::HandOverToUnprivileged(path));
            // Also gives back the write permission that the round before took from one of the
            // files.
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
    };
    // The old set comes first and the source's files after it, because "out" sorts before
    // "points".
    const QString oldFigure = QStringLiteral("out.cpg=UTF-8;out.dbf=old table;out.prj=PROJCS[\"WGS 84 / UTM zone 31N\"];"
                                             "out.qix=old index;out.shp=old shapes;out.shx=old shape index;") +
                              before;
    SWzdSettings s;
    s.kind = SWzdSettings::ShapeFile;
    s.sourceGrid = 27700;
    s.sourceDatum = app.GetGridDatum(27700);
    s.destinationDatum = 4326;
    s.sourcePath = source;
    s.destinationPath = place + QStringLiteral("/out.shp");
    ASSERT_TRUE(PrepareBatchRun(app, s));

    // One file of each kind: out.shx would be replaced by the new index, and out.prj would be
    // removed, as the source has no projection file.
    for (const char* readOnly : {"out.shx", "out.prj"}) {
        SCOPED_TRACE(readOnly);
        ASSERT_NO_FATAL_FAILURE(putOldSet());
        ASSERT_EQ(ShapeFigure(place).toStdString(), oldFigure.toStdString());
        const QString locked = place + QLatin1Char('/') + QLatin1String(readOnly);
        // On POSIX systems renaming over a file or removing it asks for write permission on the
        // folder, not on the file. This mode alone would therefore not stop a plain rename, and
        // the refusal has to come from a check the converter makes itself.
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Run as an ordinary user because root may write regardless of the permission bits. The
        // end, the messages and the folder's figure are packed into one string, so one comparison
        // covers the three together.
        const std::string outcome = bvtest::RunUnprivileged([&] {
            errors.clear();
            const EBatchEnd end = CConvertShp(MakeRun(s)).Run();
            return (QString::number(static_cast<int>(end)) + QLatin1Char('|') + errors.join(QLatin1Char('\n')) + QLatin1Char('|') +
                    ShapeFigure(place))
                .toStdString();
        });
        EXPECT_EQ(outcome, (QString::number(static_cast<int>(EBatchEnd::Failed)) +
                            QStringLiteral("|Error during conversion: Failed to write output file [%1]: Permission denied; the "
                                           "shapefile that was there is left as it was.|")
                                .arg(locked) +
                            oldFigure)
                               .toStdString());
    }

    // Written: the converted points with the index, nothing of the old shapefile.
    ASSERT_NO_FATAL_FAILURE(putOldSet());
    errors.clear();
    ASSERT_EQ(CConvertShp(MakeRun(s)).Run(), EBatchEnd::Completed) << errors.join('\n').toStdString();
    // A point record takes 28 bytes in the .shp and 8 in the .shx, after a header of 100 bytes
    // each: 100 + 300 * 28 = 8500 and 100 + 300 * 8 = 2500. The old table, code page, projection
    // and spatial index must be missing from the figure.
    EXPECT_EQ(ShapeFigure(place).toStdString(),
              (QStringLiteral("out.shp=<8500 bytes>;out.shx=<2500 bytes>;") + before).toStdString());
    SHPHandle out = SHPOpen(QFile::encodeName(s.destinationPath).constData(), "rb");
    ASSERT_NE(out, nullptr);
    int count = 0, type = 0;
    // SHPGetInfo fills four values for each bound, in the order x, y, z, m, so low[0] is the
    // smallest longitude and low[1] the smallest latitude.
    double low[4], high[4];
    SHPGetInfo(out, &count, &type, low, high);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(type, SHPT_POINT);
    EXPECT_NEAR(low[0], -0.13, 0.05);   // longitudes near London
    EXPECT_NEAR(low[1], 51.5, 0.1);
    SHPClose(out);

    // A source with a table brings it and its code page along, byte for byte.
    const QByteArray table = "table of the points", codePage = "ISO-8859-1";
    for (const auto& [name, bytes] : {std::pair{"points.dbf", table}, std::pair{"points.cpg", codePage}}) {
        QFile f(place + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // With the old set back, out.cpg says UTF-8 again. The run must replace it by the source's
    // ISO-8859-1, since a new table beside the old code page would have its text read wrongly.
    ASSERT_NO_FATAL_FAILURE(putOldSet());
    ASSERT_EQ(CConvertShp(MakeRun(s)).Run(), EBatchEnd::Completed) << errors.join('\n').toStdString();
    EXPECT_EQ(ShapeFigure(place).toStdString(),
              (QStringLiteral("out.cpg=ISO-8859-1;out.dbf=table of the points;out.shp=<8500 bytes>;out.shx=<2500 bytes>;"
                              "points.cpg=ISO-8859-1;points.dbf=table of the points;") +
               before)
                  .toStdString());
}

// A side file that another map of the destination's name is read with as well (the projection
// file of a drawing) is neither removed nor replaced: the converted shapefile takes the first free
// " (n)" name and the message says where it went. A shapefile there whose files are its own alone
// is replaced as one set.
TEST_F(BatchFixture, AConversionLeavesTheSideFilesOfAnotherMapOfTheName)
{
    ASSERT_NO_FATAL_FAILURE(WritePoints(folder + QStringLiteral("/points"), 3));
    // Kept to be cut out of each case's figure later on.
    const QString points = ShapeFigure(folder);
    const QByteArray drawing = "0\nSECTION\n0\nEOF\n", projection = "PROJCS[\"RD New\"]";
    // A numbered name is free only when none of its side files is there: in the second case "roads
    // (2).prj" alone is enough to move the result on to "roads (3)". The last case shows that
    // whole base names are compared, as road.dxf does not protect roads.prj. The sizes follow from
    // three points: 100 + 3 * 28 = 184 and 100 + 3 * 8 = 124.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> there;
        QString written;   // empty: into roads.shp, nothing told
        QString figure;    // of the folder after, the points' own files aside
    } cases[] = {
        {"a drawing with its projection",
         {{"roads.dxf", drawing}, {"roads.prj", projection}},
         QStringLiteral("roads (2).shp"),
         QStringLiteral("roads (2).shp=<184 bytes>;roads (2).shx=<124 bytes>;roads.dxf=") + drawing + QStringLiteral(";roads.prj=") +
             projection},
        {"a shapefile sharing the drawing's projection, a second name taken",
         {{"roads.dbf", "old table"}, {"roads.dxf", drawing}, {"roads.prj", projection}, {"roads.shp", "old shapes"},
          {"roads.shx", "old index"}, {"roads (2).prj", "taken"}},
         QStringLiteral("roads (3).shp"),
         QStringLiteral("roads (2).prj=taken;roads (3).shp=<184 bytes>;roads (3).shx=<124 bytes>;roads.dbf=old table;roads.dxf=") +
             drawing + QStringLiteral(";roads.prj=") + projection +
             QStringLiteral(";roads.shp=old shapes;roads.shx=old index")},
        {"a projection file alone, no shapefile there",
         {{"roads.prj", projection}},
         QStringLiteral("roads (2).shp"),
         QStringLiteral("roads (2).shp=<184 bytes>;roads (2).shx=<124 bytes>;roads.prj=") + projection},
        {"a shapefile of its own with a drawing of another name",
         {{"road.dxf", drawing}, {"roads.prj", projection}, {"roads.shp", "old shapes"}, {"roads.shx", "old index"}},
         QString(),
         QStringLiteral("road.dxf=") + drawing + QStringLiteral(";roads.shp=<184 bytes>;roads.shx=<124 bytes>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, since a remaining "roads (2).shp" would shift the
        // number expected next. The source's own files are kept.
        for (const QString& entry : QDir(folder).entryList(QDir::Files)) {
            if (!entry.startsWith(QLatin1String("points."))) {
                ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + entry));
            }
        }
        for (const auto& [name, bytes] : c.there)
            Write(QLatin1String(name), bytes);
        SWzdSettings s;
        s.kind = SWzdSettings::ShapeFile;
        s.sourceGrid = 27700;
        s.sourceDatum = app.GetGridDatum(27700);
        s.destinationDatum = 4326;
        s.sourcePath = folder + QStringLiteral("/points.shp");
        s.destinationPath = folder + QStringLiteral("/roads.shp");
        ASSERT_TRUE(PrepareBatchRun(app, s));
        errors.clear();
        ASSERT_EQ(CConvertShp(MakeRun(s)).Run(), EBatchEnd::Completed) << errors.join('\n').toStdString();
        // The run completes and still tells something: the notice about the other name comes
        // through the same callback as the errors. Giving both arguments to one arg call replaces
        // them in a single pass, so a percent sign in the folder's path is not taken for a
        // placeholder.
        const QStringList told =
            c.written.isEmpty()
                ? QStringList()
                : QStringList{QStringLiteral("The converted shapefile is written as [%1/%2]: [%1/roads.prj] beside "
                                             "[%1/roads.shp] may belong to another map and is left as it was.")
                                  .arg(folder, c.written)};
        EXPECT_EQ(errors, told);
        QString figure = ShapeFigure(folder);
        // The points' files sort before the "road" names, so their part is followed by a
        // semicolon. Had one of them changed its size or gone, nothing would be cut out here and
        // the comparison below would fail.
        figure.remove(points + QLatin1Char(';'));
        EXPECT_EQ(figure.toStdString(), c.figure.toStdString());
        SHPHandle out = SHPOpen(QFile::encodeName(folder + QLatin1Char('/') +
                                                  (c.written.isEmpty() ? QStringLiteral("roads.shp") : c.written))
                                    .constData(),
                                "rb");
        ASSERT_NE(out, nullptr);
        int count = 0, type = 0;
        double low[4], high[4];
        SHPGetInfo(out, &count, &type, low, high);
        SHPClose(out);
        EXPECT_EQ(count, 3);
        EXPECT_NEAR(low[1], 51.5, 0.1);
    }
}

// An ending in capitals gives a companion in capitals, a mixed one such as .Shp gives small
// letters, and a name without an ending gets one added. A case-sensitive exchange of ".shp" would
// find nothing in AREA.SHP and return the main file's own path, so that the index would be written
// over the shapes.
TEST(BatchShapeNames, CompanionsNeverTakeTheMainFilesName)
{
    const struct {
        const char* shp;
        const char* shx;
    } cases[] = {
        {"/d/AREA.SHP", "/d/AREA.SHX"}, {"/d/area.shp", "/d/area.shx"}, {"/d/Area.Shp", "/d/Area.shx"},
        {"/d/noending", "/d/noending.shx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CConvertShp::DestinationCompanion(QString::fromLatin1(c.shp), "shx"), QString::fromLatin1(c.shx));
}

namespace {

// The name as the user sees it, unquoted. In SQL it stands in double quotes with the inner double
// quotes doubled, as in the statements below, while the single quote needs nothing there.
const char* const kPointsTable = "survey \"points\" 'a";
// Rows 1, 2 and 4 start with NULL destinations, so a value found there later comes from a
// conversion. Row 3 has no latitude and starts with -1 in both destinations, which tells "left
// alone" apart from "set to NULL". The table named other serves the test of the wrapper.
const char* const kPointsCreate =
    "CREATE TABLE \"survey \"\"points\"\" 'a\" (id INTEGER PRIMARY KEY, \"lat src\" REAL, \"lon 'src'\" REAL, "
    "\"north \"\"dst\"\"\" REAL, \"east dst\" REAL, label TEXT);"
    "INSERT INTO \"survey \"\"points\"\" 'a\" VALUES (1, 52.1, 3.1, NULL, NULL, 'a');"
    "INSERT INTO \"survey \"\"points\"\" 'a\" VALUES (2, 51.9, 2.9, NULL, NULL, 'b');"
    "INSERT INTO \"survey \"\"points\"\" 'a\" VALUES (3, NULL, 3.0, -1, -1, 'null source');"
    "INSERT INTO \"survey \"\"points\"\" 'a\" VALUES (4, 53.0, 4.5, NULL, NULL, 'c');"
    "CREATE TABLE other (x REAL);";

struct DbRow {
    double north;
    double east;
    // Taken from the north column alone. It is needed because the word NULL turns into 0.0 as a
    // number.
    bool null;
};

// Reads the result with the sqlite3 program instead of the code under test. quote() prints a
// missing value as the word NULL, where a plain SELECT would print nothing. The rows come in id
// order, so index 2 is the row with the NULL source.
std::vector<DbRow> Destinations(const QString& db)
{
    int code = 0;
    const QString text = QString::fromUtf8(bvtest::RunProgram(
        QStringLiteral("sqlite3"),
        {db, "SELECT quote(\"north \"\"dst\"\"\"), quote(\"east dst\") FROM \"survey \"\"points\"\" 'a\" ORDER BY id"},
        {}, &code));
    std::vector<DbRow> rows;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('|');
        rows.push_back({f.value(0).toDouble(), f.value(1).toDouble(), f.value(0) == QLatin1String("NULL")});
    }
    return rows;
}

struct DatabaseRun : BatchFixture {
    QString MakeDatabase()
    {
        const QString db = folder + QStringLiteral("/points.db");
        int code = -1;
        // The statements go to the program's standard input, which spares a further layer of
        // quoting on the command line.
        bvtest::RunProgram(QStringLiteral("sqlite3"), {db}, kPointsCreate, &code);
        EXPECT_EQ(code, 0);
        return db;
    }
    // Latitude and longitude on WGS 84 go to UTM zone 31N. The first field pair is latitude to
    // north, the second longitude to east. Table and field names are given unquoted, so quoting
    // them for SQL is left to the conversion.
    SWzdSettings Settings(const QString& connection)
    {
        SWzdSettings s;
        s.kind = SWzdSettings::Database;
        s.connection = connection;
        s.sourceDatum = 4326;
        s.destinationGrid = 32631;
        s.destinationDatum = 4326;
        s.table = QString::fromUtf8(kPointsTable);
        s.sourceField1 = QStringLiteral("lat src");
        s.sourceField2 = QStringLiteral("lon 'src'");
        s.destinationField1 = QStringLiteral("north \"dst\"");
        s.destinationField2 = QStringLiteral("east dst");
        return s;
    }
    // Converts the table in place and compares it with cs2cs.
    void ConvertAndCompare(const QString& db, const QString& connection)
    {
        // The same steps serve both kinds of connection: list, preview, cancelled run, full run,
        // comparison. The cancelled run must come before the full one, as it is the NULLs still in
        // the table that show nothing was kept.
        QStringList tables, columns;
        QString listMessage;
        ASSERT_TRUE(databaseconversion::ListTables(connection, tables, &listMessage)) << listMessage.toStdString();
        EXPECT_TRUE(tables.contains(QString::fromUtf8(kPointsTable))) << tables.join('|').toStdString();
        ASSERT_TRUE(databaseconversion::ListColumns(connection, QString::fromUtf8(kPointsTable), columns));
        EXPECT_EQ(columns, (QStringList{"id", "lat src", "lon 'src'", "north \"dst\"", "east dst", "label"}));

        const SWzdSettings s = Settings(connection);
        std::vector<std::pair<double, double>> preview;
        QString message;
        ASSERT_TRUE(databaseconversion::ReadPreview(s, preview, message)) << message.toStdString();
        // The preview counts the row with the NULL source too. A pair is in the order of the
        // source fields, latitude first.
        ASSERT_EQ(preview.size(), 4u);
        EXPECT_EQ(preview[0], std::make_pair(52.1, 3.1));

        // A cancel part way leaves the table as it was.
        ASSERT_TRUE(PrepareBatchRun(app, s));
        // Five askings are answered yes and the sixth no. The table has just four rows, so the
        // limit counts askings and not rows.
        const SBatchRun cancelled = MakeRun(s, 5);
        EXPECT_EQ(databaseconversion::Run(cancelled), EBatchEnd::Aborted);
        std::vector<DbRow> rows = Destinations(db);
        ASSERT_EQ(rows.size(), 4u);
        // The third row is left out because it holds -1 from the start.
        EXPECT_TRUE(rows[0].null && rows[1].null && rows[3].null);

        const SBatchRun run = MakeRun(s);
        ASSERT_EQ(databaseconversion::Run(run), EBatchEnd::Completed) << errors.join('\n').toStdString();
        rows = Destinations(db);
        ASSERT_EQ(rows.size(), 4u);
        // EPSG:4326 has latitude first, so the points are given as latitude, longitude; the output
        // is easting, then northing. The row with the NULL source has no counterpart here, and the
        // index list below maps the three results to rows 0, 1 and 3.
        const std::vector<geotest::Point3> peer =
            geotest::RunPeer(QStringLiteral("cs2cs"), {"-f", "%.4f", "EPSG:4326", "+to", "EPSG:32631"},
                             {{52.1, 3.1, 0}, {51.9, 2.9, 0}, {53.0, 4.5, 0}});
        ASSERT_EQ(peer.size(), 3u);
        const int index[] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            const DbRow& r = rows[static_cast<std::size_t>(index[i])];
            EXPECT_FALSE(r.null);
            // The stored value is rounded to 0.001 and the peer's to 0.0001, which explains a
            // difference of up to 0.0005 + 0.00005 = 0.00055; the tolerance is twice that.
            EXPECT_NEAR(r.east, peer[i][0], 0.0011) << i;
            EXPECT_NEAR(r.north, peer[i][1], 0.0011) << i;
            EXPECT_EQ(r.east, std::round(r.east * 1000.0) / 1000.0);   // three decimals on a grid
        }
        // The row with a NULL source keeps its destination values.
        EXPECT_EQ(rows[2].north, -1.0);
        EXPECT_EQ(rows[2].east, -1.0);
    }
};

} // namespace

TEST_F(DatabaseRun, SQLiteTableConvertedInPlaceWithQuotedNames)
{
    BV_REQUIRE_PEER("sqlite3");
    BV_REQUIRE_PEER("cs2cs");
    const QString db = MakeDatabase();
    ConvertAndCompare(db, databaseconversion::SQLiteConnection(db));
}

TEST_F(DatabaseRun, SameTableThroughAnOdbcDataSource)
{
    BV_REQUIRE_PEER("sqlite3");
    BV_REQUIRE_PEER("cs2cs");
    const QString driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    BV_REQUIRE_PEER_FILE(driver);
    const QString db = MakeDatabase();
    const QString home = bvtest::NewTempFolder(QStringLiteral("odbchome"));
    // The ASSERT needs a function that returns nothing, which this lambda is.
    auto writeIni = [&](const char* name, const QString& text) {
        QFile f(home + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    // The names have to agree along the chain: DSN=bvpoints finds the section in odbc.ini, whose
    // Driver=SQLite3 finds the section written here, which names the driver library.
    writeIni("odbcinst.ini", QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n").arg(driver));
    writeIni("odbc.ini", QStringLiteral("[bvpoints]\nDriver=SQLite3\nDatabase=%1\n").arg(db));
    // unixODBC takes the folder of odbcinst.ini from the first variable and the path of odbc.ini
    // from the second. Both must be set before a connection is opened, or the machine's own data
    // sources would be searched.
    qputenv("ODBCSYSINI", home.toUtf8());
    qputenv("ODBCINI", (home + QStringLiteral("/odbc.ini")).toUtf8());
    ConvertAndCompare(db, QStringLiteral("DSN=bvpoints;"));

    // A connection that fails tells why without its password.
    CMFCAdo ado;
    ASSERT_EQ(ado.Initialize(), 0);
    EXPECT_EQ(ado.Connect(QStringLiteral("DSN=nowhere;UID=surveyor;PWD=s3cret;")), -1);
    // Compared by its beginning only, because the reason that follows is worded by the ODBC layer.
    // The user name stays readable and the password becomes asterisks.
    EXPECT_TRUE(ado.GetMessage().startsWith(QStringLiteral("ADODB: Failed to connect (DSN=nowhere;UID=surveyor;PWD=****;)")))
        << ado.GetMessage().toStdString();
    EXPECT_FALSE(ado.GetMessage().contains(QStringLiteral("s3cret")));
    // The environment belongs to the whole process, so the variables would otherwise reach tests
    // that run later.
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINI");
}

// Goes through the wrapper's states in order: connecting before Initialize, failed connections, a
// recordset opened twice, reading NULL and text as numbers, and a second Shutdown. The last part
// checks that a bad field value also ends a whole conversion.
TEST_F(DatabaseRun, WrapperGuardsAndFieldTypes)
{
    BV_REQUIRE_PEER("sqlite3");
    const QString db = MakeDatabase();
    CMFCAdo ado;
    // The semicolon inside the braces belongs to the password. A mask that stopped at the first
    // semicolon would leave "w}" readable in the message.
    EXPECT_EQ(ado.Connect(QStringLiteral("DSN=x;Password={p;w}")), -1);
    EXPECT_EQ(ado.GetMessage(), QStringLiteral("ADODB: Failed to connect [DSN=x;Password=****], initialize first."));
    ASSERT_EQ(ado.Initialize(), 0);
    // A wrong path opens nothing and creates nothing.
    EXPECT_EQ(ado.Connect(databaseconversion::SQLiteConnection(folder + QStringLiteral("/none.db"))), -1);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/none.db")));
    EXPECT_EQ(ado.Connect(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/points.mdb;")), -1);
    EXPECT_TRUE(ado.GetMessage().contains(QStringLiteral("Microsoft Access files cannot be opened")));
    ASSERT_EQ(ado.Connect(databaseconversion::SQLiteConnection(db)), 0);
    // The result is the number of records, so 0 is a success with an empty table and -1 is the
    // failure. The second call fails because the first recordset is still open.
    EXPECT_EQ(ado.OpenRecordset(QStringLiteral("SELECT * FROM other")), 0);
    EXPECT_EQ(ado.OpenRecordset(QStringLiteral("SELECT * FROM other")), -1);
    EXPECT_EQ(ado.GetMessage(), QStringLiteral("ADODB: Failed to open recordset [SELECT * FROM other], recordset already opened."));
    ado.CloseRecordset();
    ASSERT_EQ(ado.OpenRecordset(QStringLiteral("SELECT \"lat src\", label FROM \"survey \"\"points\"\" 'a\" WHERE id = 3")), 1);
    // Starts at 7.0 so that the 0.0 afterwards must have been written by the call. A NULL counts
    // as read, with true, 0.0 and a message, whereas a text value returns false.
    double v = 7.0;
    EXPECT_TRUE(ado.GetFieldDouble(QStringLiteral("lat src"), v));
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ado.GetMessage(), QStringLiteral("Failed to get field value [lat src], value is NULL."));
    EXPECT_FALSE(ado.GetFieldDouble(QStringLiteral("label"), v));
    EXPECT_EQ(ado.GetMessage(), QStringLiteral("Failed to get field value [label], invalid type [8]."));
    // Called with a recordset still open. The second call does no more than leave the message that
    // nothing is initialized.
    ado.Shutdown();
    ado.Shutdown();
    EXPECT_EQ(ado.GetMessage(), QStringLiteral("ADODB: Failed to shutdown, not initialized."));

    // A text source value fails the run and the rows converted before it are rolled back.
    SWzdSettings s;
    s.connection = databaseconversion::SQLiteConnection(db);
    s.sourceDatum = s.destinationDatum = 4326;
    s.table = QStringLiteral("other");
    // The added columns have no type, and x, though declared REAL, keeps 'east' as text because it
    // is no number. The first row can be converted and the second cannot, so the failure comes
    // when there is already a row to roll back.
    bvtest::RunProgram(QStringLiteral("sqlite3"), {db, "ALTER TABLE other ADD COLUMN y; ALTER TABLE other ADD COLUMN a; "
                                                   "ALTER TABLE other ADD COLUMN b; INSERT INTO other VALUES "
                                                   "(1.0, 2.0, NULL, NULL), ('east', 2.0, NULL, NULL);"});
    s.sourceField1 = QStringLiteral("y");
    s.sourceField2 = QStringLiteral("x");
    s.destinationField1 = QStringLiteral("a");
    s.destinationField2 = QStringLiteral("b");
    ASSERT_TRUE(PrepareBatchRun(app, s));
    const SBatchRun run = MakeRun(s);
    EXPECT_EQ(databaseconversion::Run(run), EBatchEnd::Failed);
    EXPECT_EQ(errors, QStringList{"Failed to get field value [x], invalid type [8]."});
    // The first row's result would be counted here had it been kept, so 0 shows that the rollback
    // covers rows converted before the failure.
    EXPECT_EQ(bvtest::RunProgram(QStringLiteral("sqlite3"), {db, "SELECT count(*) FROM other WHERE a IS NOT NULL"}).trimmed(),
              QByteArray("0"));
}
