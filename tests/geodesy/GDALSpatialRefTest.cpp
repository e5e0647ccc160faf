// Reference system exchange texts against GDAL's own tool: a grid written as a ".prj" reads in
// gdalsrsinfo with the parameters of the EPSG definition, and gdalsrsinfo's WKT of an EPSG system
// reads back as the record the catalogue gives for that number.
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/GDALSpatialRef.h"
#include "geodesy/Projections.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <map>

namespace {

QString WriteText(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text);
    return path;
}

// The numbers of a WKT 1 text that define the system: the projection, its parameters, the
// ellipsoid and the linear unit's length in metres.
struct WktNumbers {
    QString projection;
    std::map<QString, double> values;
};

WktNumbers ParseWkt(const QString& wkt)
{
    WktNumbers n;
    static const QRegularExpression parameter(QStringLiteral("PARAMETER\\[\"([^\"]+)\",([-+0-9.eE]+)\\]"));
    for (auto it = parameter.globalMatch(wkt); it.hasNext();) {
        const auto m = it.next();
        n.values[m.captured(1).toLower()] = m.captured(2).toDouble();
    }
    static const QRegularExpression spheroid(QStringLiteral("SPHEROID\\[\"[^\"]*\",([0-9.]+),([0-9.]+)"));
    const auto s = spheroid.match(wkt);
    if (s.hasMatch()) {
        n.values[QStringLiteral("(a)")] = s.captured(1).toDouble();
        n.values[QStringLiteral("(rf)")] = s.captured(2).toDouble();
    }
    static const QRegularExpression projection(QStringLiteral("PROJECTION\\[\"([^\"]+)\""));
    n.projection = projection.match(wkt).captured(1);
    // The projected system's unit is the last UNIT of the text before its AXIS or AUTHORITY.
    static const QRegularExpression unit(QStringLiteral("UNIT\\[\"[^\"]*\",([-+0-9.eE]+)"));
    for (auto it = unit.globalMatch(wkt); it.hasNext();)
        n.values[QStringLiteral("(unit)")] = it.next().captured(1).toDouble();
    return n;
}

class SpatialRefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cfg.OpenDatabase(), 0);
        cfg.CloseDatabase();
        folder = bvtest::NewTempFolder();
    }
    CCfg cfg;
    QString folder;
};

} // namespace

TEST_F(SpatialRefTest, WrittenPrjReadsInGdalWithTheParametersOfTheEpsgDefinition)
{
    BV_REQUIRE_PEER("gdalsrsinfo");
    // UTM on WGS84, UTM on ED50 (shifted datum), US survey feet, a Lambert conic, an azimuthal.
    for (int code : {32631, 23031, 2227, 27700, 3035}) {
        CCoordSys record;
        ASSERT_EQ(cfg.LoadGrid(code, record), 0) << code;
        const QString dataFile = folder + QStringLiteral("/map%1.tif").arg(code);
        const QString prj = folder + QStringLiteral("/map%1.prj").arg(code);
        WriteText(folder, QStringLiteral("map%1.prj").arg(code), "stale");
        ASSERT_TRUE(cfg.WriteProjectionFile(dataFile, record)) << code;
        ASSERT_TRUE(QFileInfo::exists(prj));
        int rc = -1;
        const QString ours = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("gdalsrsinfo"),
                                                                  {QStringLiteral("-o"), QStringLiteral("wkt1"), prj}, {}, &rc));
        ASSERT_EQ(rc, 0) << code;
        const QString peer = QString::fromUtf8(bvtest::RunProgram(
            QStringLiteral("gdalsrsinfo"), {QStringLiteral("-o"), QStringLiteral("wkt1"), QStringLiteral("EPSG:%1").arg(code)}));
        const WktNumbers a = ParseWkt(ours);
        const WktNumbers b = ParseWkt(peer);
        EXPECT_EQ(a.projection, b.projection) << code << "\n" << ours.toStdString();
        ASSERT_FALSE(b.values.empty()) << code;
        for (const auto& [name, value] : b.values) {
            ASSERT_TRUE(a.values.count(name)) << code << " lacks " << name.toStdString() << "\n" << ours.toStdString();
            EXPECT_NEAR(a.values.at(name), value, 1e-6 * std::max(1.0, std::fabs(value)))
                << code << " " << name.toStdString();
        }
        EXPECT_EQ(a.values.size(), b.values.size()) << code << "\n" << ours.toStdString();
        if (code == 32631) {
            EXPECT_FALSE(ours.contains(QStringLiteral("TOWGS84"))) << "the well-known WGS 84 system";
        }
        if (code == 2227) {
            EXPECT_TRUE(ours.contains(QStringLiteral("Foot_US")));
        }
    }
}

TEST_F(SpatialRefTest, GdalWktOfEpsgSystemsReadsBackAsTheCatalogueRecord)
{
    BV_REQUIRE_PEER("gdalsrsinfo");
    const int codes[] = {32631, 32633, 32731, 23031, 25832, 27700, 2154,  3857, 28992, 31467,
                         3035,  2056,  21781, 2193,  3031,  3413,  5514,  3078, 2227,  2263,
                         26918, 32118, 3006,  2100,  3067,  31370, 3395,  4087, 6933,  3577};
    for (int code : codes) {
        const QByteArray wkt = bvtest::RunProgram(
            QStringLiteral("gdalsrsinfo"), {QStringLiteral("-o"), QStringLiteral("wkt1"), QStringLiteral("EPSG:%1").arg(code)});
        const QString path = WriteText(folder, QStringLiteral("%1.prj").arg(code), wkt);
        CCoordSys imported;
        CGDALSpatialRef exchange(&cfg);
        ASSERT_EQ(exchange.ImportFromFile(path, imported, CGDALSpatialRef::kWkt), 0) << code;
        CCoordSys expected;
        expected.SetUndefined();
        ASSERT_EQ(cfg.LoadGrid(code, expected), 0) << code;
        EXPECT_EQ(imported.IsEqual(expected), 1) << code;
        EXPECT_EQ(imported.projectedName, expected.projectedName) << code;
        EXPECT_EQ(imported.gridId, code);
    }
}

// A text without EPSG numbers (as GIS programs write ".prj" files) gives the catalogued system it
// is equivalent to where the library finds one, else a record filled from the text's names.
TEST_F(SpatialRefTest, EsriTextWithoutEpsgNumbersGivesTheSystemItDescribes)
{
    BV_REQUIRE_PEER("gdalsrsinfo");
    // Transverse Mercator systems and a Lambert conic in US survey feet.
    for (int code : {32631, 23031, 27700, 2193, 2039, 2227}) {
        CCoordSys expected;
        if (cfg.LoadGrid(code, expected) != 0)
            continue;   // not every code is in every catalogue
        const QByteArray wkt = bvtest::RunProgram(
            QStringLiteral("gdalsrsinfo"), {QStringLiteral("-o"), QStringLiteral("wkt_esri"), QStringLiteral("EPSG:%1").arg(code)});
        CCoordSys r;
        CGDALSpatialRef exchange(&cfg);
        ASSERT_EQ(exchange.ImportFromText(wkt, r, CGDALSpatialRef::kWkt), 0) << code;
        EXPECT_EQ(r.projectionMethod, expected.projectionMethod) << code;
        EXPECT_TRUE(r.gridId == code || r.gridId == 0) << code;
        EXPECT_EQ(r.horizontalUnit, expected.horizontalUnit) << code;
        EXPECT_EQ(r.verticalUnit, r.gridId == code ? expected.verticalUnit : r.horizontalUnit) << code;
        EXPECT_NEAR(r.axisA, expected.axisA, 1e-6) << code;
        EXPECT_EQ(r.primeMeridianId, 8901) << code;
        EXPECT_NEAR(r.inverseFlattening, expected.inverseFlattening, 1e-6) << code;
        EXPECT_NEAR(r.falseEasting, expected.falseEasting, 1e-6) << code;
        EXPECT_NEAR(r.falseNorthing, expected.falseNorthing, 1e-6) << code;
        EXPECT_NEAR(r.longitudeOrigin, expected.longitudeOrigin, 1e-9) << code;
        EXPECT_NEAR(r.latitudeOrigin, expected.latitudeOrigin, 1e-9) << code;
        EXPECT_NEAR(r.scaleFactor, expected.scaleFactor, 1e-12) << code;
        EXPECT_NEAR(r.parallelNorth, expected.parallelNorth, 1e-9) << code;
        EXPECT_NEAR(r.parallelSouth, expected.parallelSouth, 1e-9) << code;
    }
}

TEST_F(SpatialRefTest, UserGridRoundTripsThroughEveryTextForm)
{
    // A user grid in US survey feet on a shifted datum: no EPSG number to lean on when read back.
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(23031, r), 0);
    r.gridId = 0;
    r.projectedName = QStringLiteral("O'Neil harbour grid");
    r.horizontalUnit = r.verticalUnit = 9003;
    r.falseEasting = 2000000.0;
    r.falseNorthing = 100.0;
    r.longitudeOrigin = 4.5;
    r.datumId = 131072 + 77;   // a datum the catalogue does not know
    for (int type : {CGDALSpatialRef::kWkt, CGDALSpatialRef::kProj4, CGDALSpatialRef::kXml}) {
        const QString path = folder + QStringLiteral("/user%1.txt").arg(type);
        CGDALSpatialRef out(&cfg);
        ASSERT_EQ(out.ExportToFile(path, r, type), 0) << type;
        CCoordSys back;
        CGDALSpatialRef in(&cfg);
        ASSERT_EQ(in.ImportFromFile(path, back, type), 0) << type;
        EXPECT_EQ(back.projectionMethod, 160) << type;
        // GDAL's XML form carries lengths in metres and no unit of the projected system.
        EXPECT_EQ(back.horizontalUnit, type == CGDALSpatialRef::kXml ? 9001 : 9003) << type;
        EXPECT_NEAR(UnitsToMetres(back.horizontalUnit, back.falseEasting), UnitsToMetres(9003, 2000000.0), 1e-6) << type;
        EXPECT_NEAR(UnitsToMetres(back.horizontalUnit, back.falseNorthing), UnitsToMetres(9003, 100.0), 1e-6) << type;
        EXPECT_NEAR(back.longitudeOrigin, 4.5, 1e-12) << type;
        EXPECT_NEAR(back.scaleFactor, 0.9996, 1e-12) << type;
        EXPECT_NEAR(back.axisA, 6378388.0, 1e-6) << type;
        EXPECT_NEAR(back.inverseFlattening, 297.0, 1e-9) << type;
        if (type != CGDALSpatialRef::kXml) {   // the XML form has no datum shift
            EXPECT_EQ(back.datumMethod, 1) << type;
            EXPECT_NEAR(back.deltaX, r.deltaX, 1e-9) << type;
            EXPECT_NEAR(back.deltaZ, r.deltaZ, 1e-9) << type;
        }
        if (type != CGDALSpatialRef::kProj4) {   // PROJ.4 strings carry no names
            EXPECT_EQ(back.projectedName, r.projectedName) << type;
        }
    }
    QString text;
    CGDALSpatialRef out(&cfg);
    ASSERT_EQ(out.ExportToText(r, CGDALSpatialRef::kWkt, text), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("PARAMETER[\"false_easting\",2000000]"))) << text.toStdString();
    // Without a projection method the text is the geographic system alone; without a projection
    // name it has no PROJECTION.
    CCoordSys geographic;
    ASSERT_EQ(out.ExportToText(geographic, CGDALSpatialRef::kWkt, text), 0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("GEOGCS[\"WGS 84\""))) << text.toStdString();
    EXPECT_EQ(out.ExportToText(r, 2, text), -1) << "unknown type code";
}

// A projection file written over an earlier one on a nearly full disk: the earlier one stays byte
// for byte (it was removed before the new one was written), and the file and the reason are told.
TEST_F(SpatialRefTest, AProjectionFileThatCannotBeWrittenLeavesTheOldOne)
{
    CCoordSys record;
    ASSERT_EQ(cfg.LoadGrid(32631, record), 0);
    const QByteArray old = "PROJCS[\"Amersfoort / RD New\"]";
    const QString prj = WriteText(folder, QStringLiteral("chart.prj"), old);
    bvtest::CLogCapture log;
    bool written = true;
    {
        bvtest::CFileSizeLimit limit(64);
        ASSERT_TRUE(limit.IsActive());
        written = cfg.WriteProjectionFile(folder + QStringLiteral("/chart.tif"), record);
    }
    EXPECT_FALSE(written);
    QFile file(prj);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"chart.prj"});
    EXPECT_EQ(log.Texts(LOG_ERROR),
              QStringList{QStringLiteral("[Geodesy] The projection file [%1] could not be written (File too large); a file "
                                         "that was there is left as it was.")
                              .arg(prj)});
}

// A ".prj" saved again by an editor with a byte-order mark, or as UTF-16, reads as the plain one.
TEST_F(SpatialRefTest, PrjWithAByteOrderMarkOrInUtf16ReadsAsThePlainText)
{
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(23031, r), 0);
    r.gridId = 0;
    r.projectedName = QStringLiteral("Harbour grid S\u00FCd");
    r.falseEasting = 2000000.0;
    const QString plain = folder + QStringLiteral("/plain.prj");
    CGDALSpatialRef out(&cfg);
    ASSERT_EQ(out.ExportToFile(plain, r, CGDALSpatialRef::kWkt), 0);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString wkt = QString::fromUtf8(file.readAll());
    CCoordSys expected;
    ASSERT_EQ(CGDALSpatialRef(&cfg).ImportFromFile(plain, expected, CGDALSpatialRef::kWkt), 0);
    EXPECT_EQ(expected.projectedName, r.projectedName);
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf8-mark.prj", "\xEF\xBB\xBF" + wkt.toUtf8()},
        {"utf16le.prj", "\xFF\xFE" + QByteArray(le(wkt))},
        {"utf16be.prj", "\xFE\xFF" + QByteArray(be(wkt))},
    };
    for (const auto& c : cases) {
        CCoordSys back;
        CGDALSpatialRef in(&cfg);
        ASSERT_EQ(in.ImportFromFile(WriteText(folder, QString::fromLatin1(c.name), c.bytes), back, CGDALSpatialRef::kWkt), 0)
            << c.name;
        EXPECT_EQ(back.IsEqual(expected), 1) << c.name;
        EXPECT_EQ(back.projectedName, r.projectedName) << c.name;
        EXPECT_EQ(back.falseEasting, 2000000.0) << c.name;
    }
}

TEST_F(SpatialRefTest, FailuresLeaveTheRecordAlone)
{
    CCoordSys r;
    r.projectedName = QStringLiteral("kept");
    CGDALSpatialRef exchange(&cfg);
    EXPECT_EQ(exchange.ImportFromFile(folder + QStringLiteral("/missing.prj"), r, 0), -1);
    EXPECT_EQ(exchange.ImportFromText("PROJCS[nonsense", r, 0), -1);
    EXPECT_EQ(exchange.ImportFromText("GEOGCS[\"WGS 84\"]", r, 2), -1);
    EXPECT_EQ(r.projectedName, QStringLiteral("kept"));
    EXPECT_EQ(exchange.ExportToFile(folder + QStringLiteral("/no/such/folder/x.prj"), r, 0), -1);
    EXPECT_FALSE(cfg.WriteProjectionFile(QString(), r));
    // A geographic text leaves the projected part undefined; the record stays geographic (method 0),
    // so that a layer read in it is converted into the map grid.
    ASSERT_EQ(exchange.ImportFromText("GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
                                      r, 0),
              0);
    EXPECT_EQ(r.projectedName, QStringLiteral("Undefined PCS"));
    EXPECT_EQ(r.projectionMethod, 0);
    EXPECT_EQ(r.ellipsoidId, 7030);
}

TEST(SpatialRefNames, ProjectionAndUnitTables)
{
    const std::pair<const char*, int> methods[] = {
        {"Transverse_Mercator_South_Orientated", 161},
        {"Transverse_Mercator", 160},
        {"Polar_Stereographic", 220},
        {"Oblique_Stereographic", 210},
        {"Stereographic", 210},
        {"Eckert_IV", 274},
        {"Hotine_Oblique_Mercator_Azimuth_Center", 170},
        {"Lambert_Conformal_Conic", 110},
        {"Lambert_Conformal_Conic_2SP_Belgium", 111},
        {"Albers", 130},
        {"Wagner_VII", 467},
        {"Plate_Carree_Nothing", -1},
        {"", -1},
    };
    for (const auto& [name, code] : methods)
        EXPECT_EQ(CGDALSpatialRef::ProjectionCodeFromName(QString::fromLatin1(name)), code) << name;
    EXPECT_STREQ(CGDALSpatialRef::ProjectionName(190), "Hotine_Oblique_Mercator");
    EXPECT_STREQ(CGDALSpatialRef::ProjectionName(200), "Laborde_Oblique_Mercator");
    EXPECT_STREQ(CGDALSpatialRef::ProjectionName(101), "");

    // Chain and link read back as the units written under those names.
    const std::pair<const char*, int> units[] = {
        {"CENTIMETER", 9901}, {"foot_us", 9003}, {"Chain", 9097}, {"Chain_International", 9097},
        {"Link", 9098},       {"Link_Clarke", 9039}, {"Nautical Mile", 9030}, {"furlong", 9001},
    };
    for (const auto& [name, code] : units)
        EXPECT_EQ(CGDALSpatialRef::UnitCodeFromName(QString::fromLatin1(name)), code) << name;
}

TEST_F(SpatialRefTest, UnitsOutsideTheNameTableKeepTheirLength)
{
    // A centimetre grid: a reader that ignores the unit's code still reads centimetres.
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(32631, r), 0);
    r.horizontalUnit = 9901;
    r.falseEasting = 50000000.0;
    QString text;
    CGDALSpatialRef out(&cfg);
    ASSERT_EQ(out.ExportToText(r, CGDALSpatialRef::kWkt, text), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("0.01,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PARAMETER[\"false_easting\",50000000]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AUTHORITY[\"EPSG\",\"9901\"]"))) << text.toStdString();
    r.gridId = 0;
    ASSERT_EQ(out.ExportToText(r, CGDALSpatialRef::kWkt, text), 0);
    CCoordSys back;
    CGDALSpatialRef in(&cfg);
    ASSERT_EQ(in.ImportFromText(text.toUtf8(), back, 0), 0);
    EXPECT_EQ(back.horizontalUnit, 9901);
}
