// The converter against GDAL: PROJ's global EGM96 grid and windows of it that gdal_translate
// writes in the formats both know are read node by node as gdallocationinfo reads them; the files
// our writers make are read back by gdalinfo -stats and gdallocationinfo.
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

#include "GeoidConversion.h"
#include "GeoidFileType.h"
#include "support/TestSupport.h"

namespace {

const QString kEgm96 = QStringLiteral("/usr/share/proj/egm96_15.gtx");

// The values GDAL finds at the given points, in that order: pixels (column, line from the top of
// GDAL's raster) or, with 'geo', longitude and latitude.
std::vector<double> GdalAt(const QString& file, const std::vector<std::pair<double, double>>& points, bool geo)
{
    QByteArray input;
    for (const auto& [x, y] : points)
        input += QByteArray::number(x, 'f', 9) + ' ' + QByteArray::number(y, 'f', 9) + '\n';
    QStringList args{QStringLiteral("-valonly")};
    if (geo)
        args << QStringLiteral("-geoloc");
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("gdallocationinfo"), args << file, input, &code);
    EXPECT_EQ(code, 0) << file.toStdString();
    std::vector<double> values;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            values.push_back(line.trimmed().toDouble());
    return values;
}

// Compares the grid with GDAL's reading of 'file' at every node of rows 'rowStep' and columns
// 'colStep' apart; GDAL's values are multiplied by 'scale'. With 'geo' the nodes are looked up by
// their coordinates (for files whose rows GDAL may order either way), else by pixel with the
// northern row on top.
void ExpectSameNodes(const GeoidGridData& g, const QString& file, int rowStep = 1, int colStep = 1, double scale = 1.0,
                     double tolerance = 1e-4, bool geo = false, double lonShift = 0.0)
{
    std::vector<std::pair<double, double>> points;
    std::vector<std::size_t> index;
    for (int line = 0; line < g.rows; line += rowStep) {
        for (int x = 0; x < g.cols; x += colStep) {
            const int r = g.rows - 1 - line;
            index.push_back(static_cast<std::size_t>(r) * g.cols + x);
            if (geo)
                points.emplace_back(g.minLon + x * g.stepLon + lonShift, g.minLat + r * g.stepLat);
            else
                points.emplace_back(x, line);
        }
    }
    const std::vector<double> gdal = GdalAt(file, points, geo);
    ASSERT_EQ(gdal.size(), points.size()) << file.toStdString();
    int wrong = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float ours = g.heights[index[i]];
        if (std::fabs(ours - gdal[i] * scale) > tolerance && ++wrong < 5)
            ADD_FAILURE() << file.toStdString() << " node " << index[i] << ": " << ours << " vs GDAL " << gdal[i] * scale;
    }
    EXPECT_EQ(wrong, 0) << file.toStdString();
}

struct SStats {
    double min = 0, max = 0, mean = 0;
};

SStats GdalStats(const QString& file)
{
    int code = -1;
    const QString out = QString::fromUtf8(
        bvtest::RunProgram(QStringLiteral("gdalinfo"), {QStringLiteral("-stats"), file}, {}, &code));
    EXPECT_EQ(code, 0) << file.toStdString();
    SStats s;
    auto field = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1=([-0-9.eE+]+)").arg(QLatin1String(name))).match(out);
        EXPECT_TRUE(m.hasMatch()) << name << " in " << out.toStdString();
        return m.captured(1).toDouble();
    };
    s.min = field("STATISTICS_MINIMUM");
    s.max = field("STATISTICS_MAXIMUM");
    s.mean = field("STATISTICS_MEAN");
    QFile::remove(file + QStringLiteral(".aux.xml"));
    return s;
}

// A window of EGM96 (40 x 30 nodes from 'column', 15 N; column 700 is -5 E) written by
// gdal_translate.
QString Translate(const QStringList& options, const QString& name, int column = 700)
{
    const QString out = bvtest::NewTempFolder() + QLatin1Char('/') + name;
    int code = -1;
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       QStringList{QStringLiteral("-q")} + options +
                           QStringList{QStringLiteral("-srcwin"), QString::number(column), QStringLiteral("300"),
                                       QStringLiteral("40"), QStringLiteral("30"), kEgm96, out},
                       {}, &code);
    EXPECT_EQ(code, 0) << name.toStdString();
    return out;
}

} // namespace

TEST(GeoidGdalPeer, GlobalEgm96GridReadsAsGdalReadsIt)
{
    BV_REQUIRE_PEER_FILE(kEgm96);
    BV_REQUIRE_PEER("gdallocationinfo");
    GeoidGridData g;
    ASSERT_EQ(ReadGeoidFile(kGeoidFormatVdatum, kEgm96, g, {}), 0);
    EXPECT_EQ(g.cols, 1440);
    EXPECT_EQ(g.rows, 721);
    EXPECT_DOUBLE_EQ(g.minLon, -180.0);   // GDAL: origin -180.125 for cells of 0.25 around the nodes
    EXPECT_DOUBLE_EQ(g.maxLat, 90.0);
    ExpectSameNodes(g, kEgm96, 7, 13);
}

TEST(GeoidGdalPeer, WindowsWrittenByGdalReadNodeByNode)
{
    BV_REQUIRE_PEER_FILE(kEgm96);
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("gdallocationinfo");
    struct Case {
        const char* what;
        int format;
        QStringList options;
        const char* name;
        double scale;
    } cases[] = {
        {"VDatum", kGeoidFormatVdatum, {QStringLiteral("-of"), QStringLiteral("GTX")}, "w.gtx", 1.0},
        {"NRCan (big-endian values, factor 1000)",
         kGeoidFormatNrcan,
         {QStringLiteral("-of"), QStringLiteral("BYN"), QStringLiteral("-ot"), QStringLiteral("Int32"), QStringLiteral("-a_scale"),
          QStringLiteral("0.001"), QStringLiteral("-scale"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
          QStringLiteral("1000")},
         "w.byn",
         0.001},
        {"Surfer 6 binary", kGeoidFormatSurfer, {QStringLiteral("-of"), QStringLiteral("GSBG")}, "w.grd", 1.0},
        {"XYZ", kGeoidFormatXyz, {QStringLiteral("-of"), QStringLiteral("XYZ")}, "w.xyz", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Translate(c.options, QString::fromLatin1(c.name));
        GeoidGridData g;
        ASSERT_EQ(ReadGeoidFile(c.format, file, g, {}), 0);
        EXPECT_EQ(g.cols, 40);
        EXPECT_EQ(g.rows, 30);
        EXPECT_NEAR(g.minLon, -5.0, 1e-6);
        EXPECT_NEAR(g.maxLon, 4.75, 1e-6);
        EXPECT_NEAR(g.maxLat, 15.0, 1e-6);
        EXPECT_NEAR(g.minLat, 7.75, 1e-6);
        ExpectSameNodes(g, file, 1, 1, c.scale, c.scale == 1.0 ? 1e-4 : 1e-3);
    }
}

TEST(GeoidGdalPeer, OurFilesReadBackByGdal)
{
    BV_REQUIRE_PEER_FILE(kEgm96);
    BV_REQUIRE_PEER("gdalinfo");
    BV_REQUIRE_PEER("gdallocationinfo");
    GeoidGridData source;
    // West of Greenwich (-130 .. -120.25 E): NGS files hold east longitudes of one turn, 230 .. 239.75.
    ASSERT_EQ(ReadGeoidFile(kGeoidFormatVdatum,
                            Translate({QStringLiteral("-of"), QStringLiteral("GTX")}, QStringLiteral("s.gtx"), 200), source, {}),
              0);
    ASSERT_DOUBLE_EQ(source.minLon, -130.0);
    double min = 1e9, max = -1e9, sum = 0;
    for (float v : source.heights) {
        min = std::min<double>(min, v);
        max = std::max<double>(max, v);
        sum += v;
    }
    const double mean = sum / static_cast<double>(source.heights.size());
    struct Case {
        int format;
        const char* name;
        double scale;   // GDAL's raw value times this is metres
        double tolerance;
        double lonShift;   // GDAL's longitudes minus ours
    } cases[] = {
        {kGeoidFormatVdatum, "o.gtx", 1.0, 1e-4, 0.0},
        {kGeoidFormatNrcan, "o.byn", 0.001, 1e-3, 0.0},
        {kGeoidFormatSurfer, "o.grd", 1.0, 1e-4, 0.0},
        {kGeoidFormatXyz, "o.xyz", 1.0, 1e-3, 0.0},
        {kGeoidFormatNgs, "o.bin", 1.0, 1e-4, 360.0},
    };
    const QString folder = bvtest::NewTempFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeoidGridData g = source;
        const QString file = folder + QLatin1Char('/') + QString::fromLatin1(c.name);
        ASSERT_EQ(WriteGeoidFile(c.format, file, g, {}), 0);
        const SStats s = GdalStats(file);
        EXPECT_NEAR(s.min * c.scale, min, c.tolerance);
        EXPECT_NEAR(s.max * c.scale, max, c.tolerance);
        EXPECT_NEAR(s.mean * c.scale, mean, c.tolerance);
        ExpectSameNodes(source, file, 1, 1, c.scale, c.tolerance, true, c.lonShift);
    }
}
