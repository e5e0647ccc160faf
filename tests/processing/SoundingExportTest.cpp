// The sounding CSV writer: golden files, field list rules, geographic texts against GeoConvert,
// grid columns against cs2cs, file names and failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "geodesy/Cfg.h"
#include "processing/SoundingExport.h"
#include "project/Soundings.h"
#include "support/TestSupport.h"

namespace {

// Builds small sounding sets in memory, exports them through CSoundingExporter and compares the
// resulting bytes with golden text or with what GeoConvert and cs2cs print for the same input. The
// helpers make a record, clone records into a named set and read a written file back. Sets go into
// a CSoundings, settings are filled before an exporter is constructed from them, and Export takes
// the set names to write, separated by semicolons. Its result lists written and failed files
// apart, and the tests check both. Header, field and record rules are also tested directly,
// without files.
CSounding* SndExportSet(const QString& name, std::initializer_list<CSoundingRecord> records)
{
    // The set is returned as a raw pointer that nothing here deletes; the tests pass it straight
    // to CSoundings::Add.
    auto* set = new CSounding;
    set->name = name;
    // The records of the initializer list are const and end with the calling expression, so the
    // set gets clones instead.
    for (const CSoundingRecord& r : records)
        set->AddRecord(r.Clone());
    return set;
}

CSoundingRecord SndExportRecord(double e, double n, double hi)
{
    // Fields not set here keep their defaults, which the merged golden file expects as empty
    // columns.
    CSoundingRecord r;
    r.easting = e;
    r.northing = n;
    r.depthHi = hi;
    return r;
}

QByteArray SndExportRead(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened distinct from an empty one in a failed
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(SoundingExport, GoldenFilesPerSetAndMerged)
{
    CSoundings sets;
    CSoundingRecord full = SndExportRecord(100.5, 200.25, 12.34);
    full.tide = 0.5;
    full.heading = 359.96;
    // The value 4.125 is exact in binary and 1.005 is stored slightly below itself, so two
    // decimals give 4.12 and 1.00, not 4.13 and 1.01.
    full.speed = 4.125;
    full.depthLo = 13.0;
    full.densityHi = 1.005;
    // The second record has no depth, so its row ends with a separator and an empty column.
    sets.Add(SndExportSet(QStringLiteral("SNDG00001"), {full, SndExportRecord(101.0, 201.0, kNoData)}));
    // An easting of -0.0004 rounds to zero at three decimals, where plain formatting would leave
    // -0.000.
    sets.Add(SndExportSet(QStringLiteral("SNDG00002"), {SndExportRecord(-0.0004, 5.0, 1.0)}));
    // Only the folder is set, so this part pins the defaults: three fields, comma, header line and
    // one file per set.
    CSoundingExportSettings settings;
    settings.folder = bvtest::NewTempFolder(QStringLiteral("sndexport"));
    {
        CSoundingExporter exporter(settings, nullptr, nullptr);
        // The semicolon after the last name selects nothing more and counts as no failure.
        const auto result = exporter.Export(sets, QStringLiteral("SNDG00001;SNDG00002;"));
        EXPECT_EQ(result.failed, QStringList());
        ASSERT_EQ(result.written.size(), 2);
        EXPECT_EQ(SndExportRead(settings.folder + QStringLiteral("/SNDG00001.csv")),
                  "Easting,Northing,Corrected Depth (Hi)\r\n100.500,200.250,12.340\r\n101.000,201.000,\r\n");
        EXPECT_EQ(SndExportRead(settings.folder + QStringLiteral("/SNDG00002.csv")),
                  "Easting,Northing,Corrected Depth (Hi)\r\n0.000,5.000,1.000\r\n")
            << "no minus zero";
    }
    settings.merge = true;
    settings.separator = ExportSeparator(4);
    // Names are trimmed and the empty token between two commas is dropped, while the unknown name
    // keeps an empty column so that Draft stays in eighth place.
    settings.fieldList = QStringLiteral(" Tide ,, Heading,Speed,Raw Depth (Lo),Elevation (Hi),Density (Hi),Nonsense,Draft");
    CSoundingExporter merged(settings, nullptr, nullptr);
    EXPECT_EQ(merged.HeaderLine(), "Tide;Heading;Speed;Raw Depth (Lo);Elevation (Hi);Density (Hi);;Draft");
    const auto result = merged.Export(sets, QStringLiteral("SNDG00002;SNDG00001"));
    EXPECT_EQ(result.written, QStringList{settings.folder + QStringLiteral("/soundings.csv")});
    // With tide 0.5 and depth 12.34 the elevation is 0.5 - 12.34 = -11.840; the record without a
    // tide is expected to show its depth, 1.000. The last record has no depth and leaves all eight
    // columns empty.
    EXPECT_EQ(SndExportRead(result.written.value(0)).toStdString(),
              "Tide;Heading;Speed;Raw Depth (Lo);Elevation (Hi);Density (Hi);;Draft\r\n"
              ";;;;1.000;;;\r\n"                         // SNDG00002 first: selection order
              "0.500;360.0;4.12;13.000;-11.840;1.00;;\r\n" // heading 359.96 rounds to 360.0
              ";;;;;;;\r\n"
              "");
}

// The tokens of a field list and the header they give.
TEST(SoundingExport, FieldListRules)
{
    // An empty token, one of spaces only and an unknown name are three different things: the first
    // is skipped, the second stops the parsing and the third keeps its place as an empty column.
    // Two unknown names therefore give a single comma.
    struct Case {
        const char* fields;
        const char* header;
    } cases[] = {
        {"Easting,Northing,Corrected Depth (Hi)", "Easting,Northing,Corrected Depth (Hi)"},
        {"Easting,Unknown,Tide", "Easting,,Tide"},
        {"Easting, ,Tide", "Easting"},          // a blank name ends the list
        {",,Easting,,,Northing,", "Easting,Northing"},
        {"easting,Z-Value", ","},               // case-sensitive; not a sounding column
        {"", ""},
    };
    for (const Case& c : cases) {
        CSoundingExportSettings settings;
        settings.fieldList = QString::fromLatin1(c.fields);
        EXPECT_EQ(CSoundingExporter(settings, nullptr, nullptr).HeaderLine(), QByteArray(c.header)) << c.fields;
    }
    CSoundingExportSettings settings;
    settings.fieldList = QStringLiteral("Easting, ,Tide");
    CSoundingExporter exporter(settings, nullptr, nullptr);
    QByteArray line;
    // The row follows the same parsed list as the header and so stops after the easting.
    // AppendRecord adds the line end itself, while HeaderLine returns its text without one.
    exporter.AppendRecord(line, SndExportRecord(1, 2, 3));
    EXPECT_EQ(line, "1.000\r\n");
    // Adding or removing a record field changes this count; an argument of 2 gives an empty
    // catalogue.
    EXPECT_EQ(ExportFields::Catalogue(ExportFields::Records).size(), 31u);
    EXPECT_TRUE(ExportFields::Catalogue(2).empty());
}

TEST(SoundingExport, FieldChecksFollowDestination)
{
    CSoundingExportSettings settings;
    settings.fieldList = QStringLiteral("Latitude,Longitude");
    // CheckFields returns an empty text when the fields suit the destination. Method 1 goes with
    // eastings and northings and method 0 with latitudes and longitudes, and the message mentions
    // the pair that suits.
    settings.destination.projectionMethod = 1;
    EXPECT_TRUE(CSoundingExporter(settings, nullptr, nullptr).CheckFields().contains(QStringLiteral("Easting and Northing")));
    settings.destination.projectionMethod = 0;
    EXPECT_EQ(CSoundingExporter(settings, nullptr, nullptr).CheckFields(), QString());
    settings.fieldList = QStringLiteral("Easting,Northing");
    EXPECT_TRUE(CSoundingExporter(settings, nullptr, nullptr).CheckFields().contains(QStringLiteral("Latitude and Longitude")));
}

// Formats 1 and 2 as GeoConvert writes them (hemisphere turned into a sign), format 0 as %.9f.
TEST(SoundingExport, GeographicTextsAgreeWithGeoConvert)
{
    BV_REQUIRE_PEER("GeoConvert");
    // The values sit where rounding and signs are delicate: seconds that round up to 60, negative
    // angles that round to zero, and -89.9999999999, which carries to 90 degrees.
    const double values[] = {52.99999986, 52.99999999, -0.5, -0.00000000001, 12.3456789, -89.9999999999,
                             0.0, 45.5083333333, -33.99999, 89.999999999, 7.1666666667};
    QByteArray input;
    // Each value is a latitude with longitude 0, one per line, so output line i belongs to
    // values[i]. Twelve decimals still carry the smallest value, -0.00000000001.
    for (double v : values)
        input += QByteArray::number(v, 'f', 12) + " 0\n";
    // Starting at -1 makes the check below fail if the run does not set an exit code.
    int code = -1;
    // -p 3: seconds with 4 decimals.
    const QList<QByteArray> lines =
        bvtest::RunProgram(QStringLiteral("GeoConvert"), {"-d", "-p", "3", "-:"}, input, &code).split('\n');
    ASSERT_EQ(code, 0);
    for (size_t i = 0; i < std::size(values); ++i) {
        // "52:59:59.9995N 000:00:00.0000E"
        QByteArray lat = lines.value(static_cast<int>(i)).split(' ').value(0);
        const bool south = lat.endsWith('S');
        lat.chop(1);
        const QList<QByteArray> parts = lat.split(':');
        ASSERT_EQ(parts.size(), 3) << lines.value(static_cast<int>(i)).constData();
        // Degrees and seconds pass through numbers to lose their leading zeros, while minutes keep
        // two digits: 07:10:00.0000 becomes 7 10 0.0000.
        QByteArray want = QByteArray::number(parts[0].toInt()) + ' ' + parts[1] + ' ' +
                          QByteArray::number(parts[2].toDouble(), 'f', 4);
        // An angle that rounds to zero gets no sign, even if the peer marks it as south.
        if (south && want != "0 00 0.0000")
            want.prepend('-');
        EXPECT_EQ(FormatGeographic(values[i], 2).toLatin1(), want) << values[i];
        // Minutes with 3 decimals: the same angle within their rounding, minutes below 60.
        const QList<QByteArray> dm = FormatGeographic(values[i], 1).toLatin1().split(' ');
        ASSERT_EQ(dm.size(), 2);
        // Six characters mean two digits, the point and three decimals, so small minutes must be
        // padded, as in 00.000.
        ASSERT_EQ(dm[1].size(), 6) << dm[1].constData();
        EXPECT_LT(dm[1].toDouble(), 60.0);
        const double peer = parts[0].toInt() * 60.0 + parts[1].toInt() + parts[2].toDouble() / 60.0;
        // The degrees text "-0" reads as the integer 0 and loses its sign, so sizes are compared
        // here and the sign is checked on the text below. Half of the last decimal, 0.0005
        // minutes, is the allowed rounding.
        EXPECT_NEAR(std::fabs(dm[0].toInt()) * 60.0 + dm[1].toDouble(), peer, 0.0005 + 1e-9) << values[i];
        const bool zeroDm = dm[0] == "0" && dm[1] == "00.000";
        EXPECT_EQ(dm[0].startsWith('-'), south && !zeroDm) << values[i];
    }
    // The seconds are 59.999964, which four decimals round to 60.0000, so the carry must run
    // through the minutes into the degrees.
    EXPECT_EQ(FormatGeographic(52.99999999, 2), QStringLiteral("53 00 0.0000"));
    EXPECT_EQ(FormatGeographic(52.99999986, 2), QStringLiteral("52 59 59.9995")) << "59.999496 s to 4 decimals";
    EXPECT_EQ(FormatGeographic(52.9999999, 1), QStringLiteral("53 00.000")) << "59.999994 minutes carry";
    // The sign belongs to the whole angle and must survive when the degrees are zero.
    EXPECT_EQ(FormatGeographic(-0.5, 1), QStringLiteral("-0 30.000"));
    EXPECT_EQ(FormatGeographic(-0.5, 2), QStringLiteral("-0 30 0.0000"));
    EXPECT_EQ(FormatGeographic(-1e-12, 0), QStringLiteral("0.000000000"));
    EXPECT_EQ(FormatGeographic(-1e-12, 2), QStringLiteral("0 00 0.0000"));
}

// Longitude/latitude and a UTM destination from a project in another UTM zone, against cs2cs.
TEST(SoundingExport, TransformedColumnsAgreeWithCs2cs)
{
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys project, destination;
    // LoadGrid returns 0 on success and takes the same EPSG numbers that cs2cs gets below.
    ASSERT_EQ(cfg.LoadGrid(32631, project), 0);
    ASSERT_EQ(cfg.LoadGrid(32632, destination), 0);
    // The map system is the one the record coordinates are in, so it is set before the export
    // runs.
    cfg.SetMapCoordSys(project);
    CSoundings sets;
    sets.Add(SndExportSet(QStringLiteral("A"), {SndExportRecord(600000.0, 5770000.0, 5.0),
                                                 SndExportRecord(712345.678, 5512345.678, 6.0)}));
    CSoundingExportSettings settings;
    settings.folder = bvtest::NewTempFolder(QStringLiteral("sndexport-cs2cs"));
    // The grid pair comes out in the destination zone, while the geographic pair is compared with
    // EPSG:4326.
    settings.fieldList = QStringLiteral("Easting,Northing,Longitude,Latitude");
    settings.destination = destination;
    // Without a header, line k of the file is record k and matches line k of each peer output.
    settings.header = false;
    CSoundingExporter exporter(settings, &cfg, nullptr);
    ASSERT_EQ(exporter.Export(sets, QStringLiteral("A")).written.size(), 1);
    const QList<QByteArray> lines = SndExportRead(settings.folder + QStringLiteral("/A.csv")).split('\n');
    const QByteArray input = "600000 5770000\n712345.678 5512345.678\n";
    int code = -1;
    const QList<QByteArray> grid = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                      {"-f", "%.6f", "EPSG:32631", "EPSG:32632"}, input, &code)
                                       .split('\n');
    ASSERT_EQ(code, 0);
    const QList<QByteArray> geo = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                     {"-f", "%.12f", "EPSG:32631", "EPSG:4326"}, input, &code)
                                      .split('\n');
    ASSERT_EQ(code, 0);
    for (int k = 0; k < 2; ++k) {
        // Splitting at the newline leaves the carriage return on the last field, which trimmed
        // removes.
        const QList<QByteArray> got = lines[k].trimmed().split(',');
        // Programs of this kind mix tabs and spaces between coordinates; simplified turns them
        // into single spaces before the split.
        const QList<QByteArray> g = grid[k].simplified().split(' ');
        const QList<QByteArray> w = geo[k].simplified().split(' ');
        ASSERT_EQ(got.size(), 4);
        // Our column has three decimals, so up to 0.0005 of the tolerance is rounding and the rest
        // is left for the two calculations to differ.
        EXPECT_NEAR(got[0].toDouble(), g[0].toDouble(), 0.0015) << k;
        EXPECT_NEAR(got[1].toDouble(), g[1].toDouble(), 0.0015) << k;
        EXPECT_NEAR(got[2].toDouble(), w[1].toDouble(), 2e-9) << k;   // EPSG:4326 is latitude first
        EXPECT_NEAR(got[3].toDouble(), w[0].toDouble(), 2e-9) << k;
    }
    // The same projected system as destination leaves the grid values as they are.
    settings.destination = project;
    settings.fieldList = QStringLiteral("Easting,Northing");
    CSoundingExporter same(settings, &cfg, nullptr);
    QByteArray line;
    same.AppendRecord(line, SndExportRecord(712345.678, 5512345.678, 1));
    EXPECT_EQ(line, "712345.678,5512345.678\r\n");
}

// Names stay inside the folder; sets whose files would coincide get their own; a failed file is
// reported as failed.
TEST(SoundingExport, FileNamesAndFailures)
{
    // Path separators and the characters : * ? become underscores, as do leading dots, while the
    // inner dots of the second case stay. Outer spaces are trimmed, and an empty name still gives
    // a usable one.
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"SNDG00001", "SNDG00001"}, {"../../etc/x", "___.._etc_x"}, {"..", "__"},
                 {"a\\b:c*?", "a_b_c__"},    {" line 1 ", "line 1"}, {"", "_"}};
    for (const Case& c : cases)
        EXPECT_EQ(SafeExportFileName(QString::fromLatin1(c.name)), QString::fromLatin1(c.file)) << c.name;

    CSoundings sets;
    // The names /up and _up both map to _up, and L1 occurs twice, so both kinds of collision are
    // covered.
    sets.Add(SndExportSet(QStringLiteral("/up"), {SndExportRecord(1, 1, 1)}));
    sets.Add(SndExportSet(QStringLiteral("L1"), {SndExportRecord(2, 2, 2)}));
    sets.Add(SndExportSet(QStringLiteral("L1"), {SndExportRecord(3, 3, 3)}));
    sets.Add(SndExportSet(QStringLiteral("_up"), {SndExportRecord(4, 4, 4)}));
    CSoundingExportSettings settings;
    settings.folder = bvtest::NewTempFolder(QStringLiteral("sndexport-names"));
    settings.header = false;
    CSoundingExporter exporter(settings, nullptr, nullptr);
    // One mention of L1 selects both sets of that name, so the second mention adds no file. Files
    // follow the selection order, and a name already taken gets the suffix _2.
    const auto result = exporter.Export(sets, QStringLiteral("/up;L1;_up;L1;"));
    QStringList names;
    for (const QString& path : result.written)
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, (QStringList{"_up.csv", "L1.csv", "L1_2.csv", "_up_2.csv"}));
    // Four files on disk show that no set overwrote another.
    EXPECT_EQ(QDir(settings.folder).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(SndExportRead(settings.folder + QStringLiteral("/L1_2.csv")), "3.000,3.000,3.000\r\n");

    // The missing folder is not created, and each of the two L1 sets is reported as failed.
    settings.folder = QStringLiteral("/nonexistent/folder");
    CSoundingExporter failing(settings, nullptr, nullptr);
    const auto failed = failing.Export(sets, QStringLiteral("L1"));
    EXPECT_TRUE(failed.written.isEmpty());
    EXPECT_EQ(failed.failed.size(), 2);
    // A full device: the write fails and the file is reported.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        QFile full(QStringLiteral("/dev/full"));
        // This device opens normally but refuses the data with a no-space error. Unbuffered makes
        // QFile pass the bytes on at once, so the error shows during the write.
        ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        EXPECT_FALSE(CSoundingExporter(settings, nullptr, nullptr).Write(full, {sets.GetAt(1)}));
    }
}
