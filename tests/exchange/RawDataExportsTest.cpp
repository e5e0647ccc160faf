// Echo envelopes as CSV lines from small BIN files built here, and HYPACK exports: names from the
// first record's time, the UTM zone of the data, positions against cs2cs and the catalogue.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "exchange/EnvelopeExport.h"
#include "exchange/HypackExport.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "support/TestSupport.h"

namespace {

// One BIN record: prefix (little-endian), echo header (big-endian) and samples.
QByteArray EnvelopeRecordBytes(char channel, const std::vector<std::uint16_t>& samples, double time,
                               std::uint32_t depthCm = 1234, int width = 2, std::uint16_t declared = 0)
{
    // Bytes not set below stay zero. The zero in byte 6 matters: with it the window at 34 and 36
    // counts in whole metres, not centimetres.
    QByteArray header(58, '\0');
    header[5] = channel;
    const auto be16 = [&header](int at, std::uint16_t v) {
        header[at] = static_cast<char>(v >> 8);
        header[at + 1] = static_cast<char>(v & 0xFF);
    };
    // The depth is a 32-bit count of centimetres with the high byte first. The default 1234 is
    // 0x04D2, stored as 00 00 04 D2, and comes out of the export as 12.340.
    header[18] = static_cast<char>(depthCm >> 24);
    header[19] = static_cast<char>(depthCm >> 16);
    header[20] = static_cast<char>(depthCm >> 8);
    header[21] = static_cast<char>(depthCm);
    // With this offset and the window below, the export gives a start of 50 - 20 + 1.50 = 31.500
    // and an end of 50.000.
    be16(24, 150);   // index offset 1.50
    be16(34, 20);    // window of 20 ending at 50
    be16(36, 50);
    // A declared count of 0 stands for the real number of samples.
    be16(50, declared ? declared : static_cast<std::uint16_t>(samples.size()));
    be16(52, static_cast<std::uint16_t>(width));
    QByteArray payload = header;
    for (std::uint16_t s : samples) {
        // With a width of 1 just the low byte of a sample is kept, so values for such a record
        // have to stay within 0 to 255.
        if (width == 1) {
            payload += static_cast<char>(s);
        } else {
            payload += static_cast<char>(s >> 8);
            payload += static_cast<char>(s & 0xFF);
        }
    }
    unsigned char prefix[26];
    CBinRecordHeader p;
    p.flags = 0;
    p.word = 3;
    p.time1 = time;
    // The length covers the echo header and the samples but not the 26-byte prefix: three two-byte
    // samples give 58 + 6 = 64, in a record of 90 bytes.
    p.length = static_cast<std::uint32_t>(payload.size());
    p.ToBytes(prefix);
    return QByteArray(reinterpret_cast<const char*>(prefix), 26) + payload;
}

// Returns the lines without their CR LF. A file that can't be opened gives an empty list, so
// callers check the size before they index.
QStringList CsvLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
    // The last line ends in CR LF too; without this cut the split would add an empty string after
    // it, and the line counts in the tests would be one too high.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The position is allocated here and not deleted by the tests, which hand it straight to
// AddRecord.
CRawDataPosition* GridPosition(double time, double easting, double northing)
{
    auto* p = new CRawDataPosition();
    p->time = time;
    p->easting = easting;
    p->northing = northing;
    p->ellipsoidHeight = 40.0;
    p->flags = 2 | 4;
    return p;
}

// cs2cs of longitude/latitude pairs from one system to another ("x y" per line out).
std::vector<std::pair<double, double>> Cs2cs(const QString& from, const QString& to, const QByteArray& input)
{
    // Six decimals keep the rounding of the reference far below the 2 mm that the positions are
    // compared with.
    const QByteArray out = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                              {QStringLiteral("-f"), QStringLiteral("%.6f"), from, to}, input);
    std::vector<std::pair<double, double>> values;
    for (const QByteArray& line : out.split('\n')) {
        // simplified() folds tabs and runs of spaces into single spaces, so the split sees plain
        // columns. Lines with fewer than two columns, like the empty piece after the last newline,
        // are skipped, and a third column is ignored. Callers therefore assert the number of pairs
        // before they use them.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2)
            values.emplace_back(parts[0].toDouble(), parts[1].toDouble());
    }
    return values;
}

// Sets the process to UTC for as long as the object lives and then puts the former TZ back, so
// hours expected in file names hold on a machine in another time zone. It changes the environment
// of the whole process, so it has to be created before the code that turns times into names.
class PinnedUtc {
public:
    PinnedUtc()
    {
        const char* old = std::getenv("TZ");
        // Kept apart from the text, because a TZ that was set but empty is not the same as one
        // that was not set.
        m_had = old != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may no longer hold
        // the old value after the variable changes.
        if (old)
            m_old = old;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; a changed variable alone need not reach localtime_r
        // and its like.
        tzset();
    }
    ~PinnedUtc()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

// The two whole records differ in length, 3 and 4 samples, so the scan's largest count and the
// filling of short lines can both be told from the result.
TEST(EnvelopeExport, LinesColumnsAndSampleRanges)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("envelope"));
    const QString bin = folder + QStringLiteral("/BIN00001");
    QByteArray bytes = EnvelopeRecordBytes('1', {10, 20, 30}, 1.7e9);
    bytes += EnvelopeRecordBytes('2', {0, 4369, 65535, 4368}, 1.7e9 + 1);
    {
        QFile f(bin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The tail has the full 26-byte prefix but just 14 of the 58 header bytes, so its length
        // announces more than the file holds.
        f.write(bytes + bytes.left(40));   // a record cut short at the end: no line
    }
    std::uint32_t pings = 0, largest = 0;
    ASSERT_TRUE(CEnvelopeExport::Scan(bin, pings, largest));
    EXPECT_EQ(pings, 2u);
    EXPECT_EQ(largest, 4u);

    struct Case {
        const char* fields;
        // Sample numbers start at 1 and both ends are included: 2 to 3 of {10, 20, 30} gives
        // 20,30.
        std::uint32_t sampleMin, sampleMax;
        // Each sample becomes one hex digit without commas, the value divided by 4369 and rounded
        // down: 65535 gives f, 4369 gives 1 and 4368 still gives 0, hence 01f0.
        bool hex;
        const char* header;   // null: no header line
        const char* first;
        const char* second;
    };
    // A line with fewer samples than the range asks for ends in a single comma, however many are
    // lacking: 1 to 5 of three samples gives "1,10,20,30,". An unknown field name keeps its column
    // but leaves it empty, in the header and in the lines. An empty field list gives no header
    // line.
    const Case cases[] = {
        {"Ping#,Channel,Z-Value", 1, 3, false, "Ping#,Channel,Z-Value", "1,1,12.340,10,20,30", "2,2,12.340,0,4369,65535"},
        {"Ping#", 1, 5, false, "Ping#", "1,10,20,30,", "2,0,4369,65535,4368,"},
        {"Ping#, Bogus ,Range (min),Range (max),Index (offset),Number of samples", 2, 3, false,
         "Ping#,,Range (min),Range (max),Index (offset),Number of samples", "1,,31.500,50.000,31.500,3,20,30",
         "2,,31.500,50.000,31.500,4,4369,65535"},
        {"", 1, 4, false, nullptr, "10,20,30,", "0,4369,65535,4368"},
        {"", 1, 4, true, nullptr, "000", "01f0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A new exporter for each case, so no setting carries over from the case before.
        CEnvelopeExport exporter;
        exporter.fields = QString::fromLatin1(c.fields);
        exporter.pingMax = 2;
        exporter.sampleMin = c.sampleMin;
        exporter.sampleMax = c.sampleMax;
        exporter.hexSamples = c.hex;
        const QString csv = folder + QStringLiteral("/out.csv");
        // The result counts data lines without the header, so it is 2 with and without one. Each
        // case writes over the same out.csv.
        ASSERT_EQ(exporter.ExportFile(bin, csv), 2);
        QStringList lines = CsvLines(csv);
        if (c.header) {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.takeFirst(), QLatin1String(c.header));
        }
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QLatin1String(c.first));
        EXPECT_EQ(lines[1], QLatin1String(c.second));
    }

    // The ping range picks lines; the numbering goes on through the pings left out.
    CEnvelopeExport second;
    second.fields = QStringLiteral("Ping#");
    second.pingMin = 2;
    second.pingMax = 2;
    // sampleMin keeps its default, which has to let sample 1 through: ping 2 starts with the
    // sample 0, hence "2,0".
    second.sampleMax = 1;
    ASSERT_EQ(second.ExportFile(bin, folder + QStringLiteral("/two.csv")), 1);
    EXPECT_EQ(CsvLines(folder + QStringLiteral("/two.csv")), (QStringList{"Ping#", "2,0"}));

    // Missing BIN file: a failure.
    EXPECT_EQ(second.ExportFile(folder + QStringLiteral("/none"), folder + QStringLiteral("/x.csv")), -1);
}

// The window columns read the window as its block holds it: whole metres, centimetres ('C' at
// byte 6) and the long-range form, each written by the one window writer.
TEST(EnvelopeExport, WindowColumnsInMetresWhateverTheBlockCountsIn)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("envelopewindow"));
    const QString bin = folder + QStringLiteral("/BIN00003");
    struct Case {
        double start, end;
        char unit;   // byte 6 as the writer left it
        const char* line;
    };
    // 80.7 m is not a whole number of metres, so it needs centimetres. 655.35 m is 65535 cm, the
    // most that 16 bits can count, and 700.25 to 800 m passes that, which calls for the long-range
    // form. That form leaves byte 6 at zero just as whole metres do, so the byte alone does not
    // tell the two apart.
    const Case cases[] = {
        {5.0, 50.0, '\0', "1,5.000,50.000,5.000,"},
        {0.0, 80.7, 'C', "2,0.000,80.700,0.000,"},
        {1.5, 80.7, 'C', "3,1.500,80.700,1.500,"},
        {12.25, 655.35, 'C', "4,12.250,655.350,12.250,"},
        {700.25, 800.0, '\0', "5,700.250,800.000,700.250,"},
    };
    QByteArray bytes;
    for (const Case& c : cases) {
        QByteArray record = EnvelopeRecordBytes('1', {1}, 1.0);
        // Points into the record's own bytes, just past the prefix, so the record must not be
        // resized while the pointer is in use.
        auto* header = reinterpret_cast<unsigned char*>(record.data()) + CBinRecordHeader::kSize;
        // Clears the window and index offset that EnvelopeRecordBytes filled in; a leftover offset
        // of 1.50 would shift the exported start.
        for (int at : {24, 25, 34, 35, 36, 37})
            header[at] = 0;
        // The window has to be stored unchanged, and the next check that it took the intended
        // form; otherwise a case could pass without testing the unit it is there for.
        ASSERT_EQ(binrecord::PutWindow(header, c.start, c.end), binrecord::kWindowAsGiven);
        ASSERT_EQ(static_cast<char>(header[6]), c.unit);
        bytes += record;
    }
    {
        QFile f(bin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    CEnvelopeExport exporter;
    exporter.fields = QStringLiteral("Ping#,Range (min),Range (max),Index (offset)");
    exporter.pingMax = 5;
    // The range 0 to 0 selects no sample, so each line ends in the comma that follows its last
    // column.
    exporter.sampleMin = 0;
    exporter.sampleMax = 0;
    const QString csv = folder + QStringLiteral("/window.csv");
    ASSERT_EQ(exporter.ExportFile(bin, csv), 5);
    QStringList expected{QStringLiteral("Ping#,Range (min),Range (max),Index (offset)")};
    for (const Case& c : cases)
        expected << QLatin1String(c.line);
    EXPECT_EQ(CsvLines(csv), expected);
}

TEST(EnvelopeExport, LongAndNarrowRecordsKeepTheNextRecordInPlace)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("envelopelong"));
    const QString bin = folder + QStringLiteral("/BIN00002");
    std::vector<std::uint16_t> many(3300);
    // Sample number n holds n - 1, so a value in the output tells its place: 3198 and 3199 are
    // samples 3199 and 3200.
    for (std::size_t k = 0; k < many.size(); ++k)
        many[k] = static_cast<std::uint16_t>(k);
    // This record's payload is 58 + 6600 = 6658 bytes. The export uses just 3200 of the 3300
    // samples but has to step over all of them, or the next record would be read from the wrong
    // place.
    QByteArray bytes = EnvelopeRecordBytes('S', many, 1.0);
    bytes += EnvelopeRecordBytes('H', {7, 8, 9}, 2.0);
    bytes += EnvelopeRecordBytes('H', {1, 2, 255}, 3.0, 0, 1);   // one byte per sample
    bytes += EnvelopeRecordBytes('H', {5}, 4.0);
    {
        QFile f(bin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    CEnvelopeExport exporter;
    exporter.fields = QStringLiteral("Ping#,Number of samples");
    exporter.pingMax = 4;
    // The range straddles the 3200 limit: two samples are there and the third is not, hence the
    // closing comma. The shorter records have nothing in the range and end right after their
    // count.
    exporter.sampleMin = 3199;
    exporter.sampleMax = 3201;
    const QString csv = folder + QStringLiteral("/long.csv");
    ASSERT_EQ(exporter.ExportFile(bin, csv), 4);
    const QStringList lines = CsvLines(csv);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], QStringLiteral("1,3200,3198,3199,"));   // the first 3200 samples only
    EXPECT_EQ(lines[2], QStringLiteral("2,3,"));
    EXPECT_EQ(lines[3], QStringLiteral("3,3,"));
    EXPECT_EQ(lines[4], QStringLiteral("4,1,"));
    exporter.sampleMin = 1;
    exporter.sampleMax = 3;
    ASSERT_EQ(exporter.ExportFile(bin, csv), 4);
    EXPECT_EQ(CsvLines(csv)[2], QStringLiteral("2,3,7,8,9"));
    EXPECT_EQ(CsvLines(csv)[3], QStringLiteral("3,3,256,512,65280"));   // single bytes in the high byte

    // The scan stops at the record over the limit.
    std::uint32_t pings = 0, largest = 0;
    // The scan still returns true. The long record is the first one, so no ping is counted,
    // although ExportFile wrote four lines from the same file.
    ASSERT_TRUE(CEnvelopeExport::Scan(bin, pings, largest));
    EXPECT_EQ(pings, 0u);
}

TEST(EnvelopeExport, RangesFollowTheScan)
{
    struct Case {
        const char *pMin, *pMax, *sMin, *sMax;
        std::uint32_t pings, samples;
        const char *wantPMin, *wantPMax, *wantSMin, *wantSMax;
    };
    // Limits are clamped first and swapped afterwards if they are the wrong way round. In the last
    // row 99 becomes 60 and "x" counts as the lowest, 1, giving 1 to 60; "-1" ends up at the top,
    // 500, not at 1, giving 2 to 500.
    const Case cases[] = {
        {"0", "10", "0", "9999", 60, 500, "1", "10", "1", "500"},
        {"50", "10", "7", "3", 60, 500, "10", "50", "3", "7"},
        {"99", "x", "-1", "2", 60, 500, "1", "60", "2", "500"},
    };
    for (const Case& c : cases) {
        // ApplyRanges rewrites these texts in place with the corrected limits, which is what the
        // checks below read.
        QString a = QLatin1String(c.pMin), b = QLatin1String(c.pMax), s = QLatin1String(c.sMin), t = QLatin1String(c.sMax);
        std::uint32_t p1, p2, s1, s2;
        CEnvelopeExport::ApplyRanges(a, b, s, t, c.pings, c.samples, p1, p2, s1, s2);
        EXPECT_EQ(a, QLatin1String(c.wantPMin));
        EXPECT_EQ(b, QLatin1String(c.wantPMax));
        EXPECT_EQ(s, QLatin1String(c.wantSMin));
        EXPECT_EQ(t, QLatin1String(c.wantSMax));
    }
}

TEST(HypackExport, NamesZonesPositionsAndCatalogue)
{
    BV_REQUIRE_PEER("cs2cs");
    // The names 0805 and 1345 expected below are UTC hours, so the zone is pinned before anything
    // is exported.
    PinnedUtc utc;
    CCfg cfg;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(32632, map), 0);
    cfg.SetMapCoordSys(map);

    // Positions near 4.9 E 52.4 N, given in the project's zone 32.
    const auto grid = Cs2cs(QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:32632"),
                            "52.40 4.90\n52.41 4.91\n52.42 4.92\n");
    // EPSG:4326 has latitude first, so the input lines are latitude then longitude, while the
    // pairs that come back are easting then northing.
    ASSERT_EQ(grid.size(), 3u);
    CRawDataFiles files;
    auto* a = new CRawDataFile();
    a->name = QStringLiteral("RAW00001");
    const double day = static_cast<double>(MakeUtcTime(1, 7, 2024, 0, 0, 0));
    for (int k = 0; k < 3; ++k)
        a->AddRecord(GridPosition(day + 13 * 3600 + 45 * 60 + k, grid[k].first, grid[k].second));
    auto* b = new CRawDataFile();
    b->name = QStringLiteral("RAW00002");
    b->AddRecord(GridPosition(day + 8 * 3600 + 5 * 60, grid[0].first, grid[0].second));
    // A file without records has no first time to name its output by; it has to end up among the
    // failures without stopping the others.
    auto* empty = new CRawDataFile();
    empty->name = QStringLiteral("RAW00003");
    files.Add(a);
    files.Add(b);
    files.Add(empty);

    CHypackExport exporter;
    exporter.files = &files;
    exporter.cfg = &cfg;
    exporter.folder = bvtest::NewTempFolder(QStringLiteral("hypackexp"));
    exporter.projectName = QStringLiteral("../Harbour");
    // The order differs from the order in which the files were added, so the numbers 001 and 002
    // show which of the two counts.
    const QString selection = QStringLiteral("RAW00002;NOSUCH;RAW00001;RAW00003;");
    ASSERT_TRUE(exporter.DetectProjection(selection));
    // 4.9 E lies in zone 31, as (4.9 + 180) / 6 is 30.8, rounded down to 30, plus 1. The northern
    // code is 32600 + 31. The project's own grid is zone 32, so the export has to convert the
    // positions.
    EXPECT_EQ(exporter.zone, 31);
    EXPECT_EQ(exporter.epsg, 32631);
    EXPECT_EQ(exporter.target.gridId, 32631);
    // Numbering follows the selection; a name matching no file takes no number.
    EXPECT_EQ(exporter.OutputPaths(selection),
              (QStringList{exporter.folder + "/001_0805.raw", exporter.folder + "/002_1345.raw", QString()}));

    const CHypackExport::Result result = exporter.Export(selection);
    // Successes are listed by output name and failures by raw data name. NOSUCH is in neither
    // list.
    EXPECT_EQ(result.written, (QStringList{"001_0805.raw", "002_1345.raw"}));
    EXPECT_EQ(result.failed, (QStringList{"RAW00003"}));
    // The catalogue stays in the folder whatever the project's name holds.
    EXPECT_EQ(result.catalogue, exporter.folder + QStringLiteral("/___Harbour.log"));
    QFile catalogue(result.catalogue);
    ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
    EXPECT_EQ(catalogue.readAll(), QByteArray("001_0805.raw\r\n002_1345.raw\r\n"));

    // POS lines in zone 31 as cs2cs puts the same geographic positions there.
    const auto utm = Cs2cs(QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:32631"),
                           "52.40 4.90\n52.41 4.91\n52.42 4.92\n");
    ASSERT_EQ(utm.size(), 3u);
    QFile out(exporter.folder + QStringLiteral("/002_1345.raw"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    int k = 0;
    // The split leaves the CR of a CR LF ending on the line; simplified() below takes it off.
    for (const QByteArray& line : out.readAll().split('\n')) {
        if (!line.startsWith("POS "))
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        ASSERT_EQ(f.size(), 5);
        ASSERT_LT(k, 3);
        // Output with three decimals is off by up to 0.0005 from rounding alone, so 2 mm leaves
        // room for that and for small differences between the two conversions.
        EXPECT_NEAR(f[3].toDouble(), utm[k].first, 0.002);
        EXPECT_NEAR(f[4].toDouble(), utm[k].second, 0.002);
        ++k;
    }
    // Without this count a file with no POS lines at all would pass.
    EXPECT_EQ(k, 3);
}

TEST(HypackExport, SouthernZoneAndPositionsAlreadyInIt)
{
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys map;
    // 70.6 W lies in zone 19, as (180 - 70.6) / 6 is 18.2, rounded down to 18, plus 1. Southern
    // codes are 32700 plus the zone, hence 32719, the same grid the project uses.
    ASSERT_EQ(cfg.LoadGrid(32719, map), 0);
    cfg.SetMapCoordSys(map);
    const auto grid = Cs2cs(QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:32719"),
                            "-33.40 -70.60\n-33.41 -70.61\n-33.42 -70.62\n");
    ASSERT_EQ(grid.size(), 3u);
    CRawDataFiles files;
    auto* a = new CRawDataFile();
    a->name = QStringLiteral("RAW00007");
    for (int k = 0; k < 3; ++k)
        a->AddRecord(GridPosition(1.7e9 + k, grid[k].first, grid[k].second));
    files.Add(a);
    CHypackExport exporter;
    exporter.files = &files;
    exporter.cfg = &cfg;
    exporter.folder = bvtest::NewTempFolder(QStringLiteral("hypacksouth"));
    exporter.projectName = QStringLiteral("South");
    ASSERT_TRUE(exporter.DetectProjection(QStringLiteral("RAW00007;")));
    EXPECT_EQ(exporter.epsg, 32719);
    const CHypackExport::Result result = exporter.Export(QStringLiteral("RAW00007;"));
    ASSERT_EQ(result.written.size(), 1);
    // The time zone is not pinned in this test, so the name is taken from the result instead of
    // being spelt out with an hour.
    QFile out(exporter.folder + QLatin1Char('/') + result.written[0]);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    // The time is in seconds of the UTC day: 1.7e9 modulo 86400 is 80000. Source and target grid
    // are the same here, so easting and northing must come out exactly as they went in, to three
    // decimals.
    EXPECT_TRUE(text.contains(QString::asprintf("POS 0 %.3lf %.3lf %.3lf", std::fmod(1.7e9, 86400.0), grid[0].first,
                                                grid[0].second)
                                  .toLatin1()));

    // Without positions nothing is detected and the target stays.
    CRawDataFiles none;
    auto* c = new CRawDataFile();
    c->name = QStringLiteral("RAW00008");
    none.Add(c);
    CHypackExport quiet;
    quiet.files = &none;
    quiet.cfg = &cfg;
    // The selected file exists but has no records, so there is no position to take a zone from.
    EXPECT_FALSE(quiet.DetectProjection(QStringLiteral("RAW00008;")));
    EXPECT_FALSE(quiet.detected);
}
