// HYPACK raw files: the reader's rules line by line, the writer's lines, and files written and read
// back through the import run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <cmath>

#include "RawFileTestSupport.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataTrace.h"
#include "formats/FileHypack.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

const char kHypackHeader[] = "FTP NEW 2\r\nVER 10.0.6.3\r\nTND 10:00:00 06/15/2024 00\r\n"
                             "DEV 0 33253 \"GNSS\"\r\nOFF 0 0 0 0 0 0 0 0\r\n"
                             "DEV 1 32784 \"Echosounder\"\r\nOFF 1 0 0 0.5 0 0 0 0.25\r\nEOH\r\n";

std::vector<CRawData*> OfType(CRawDataFile& file, WORD type)
{
    std::vector<CRawData*> out;
    for (CRawData* r : file.records)
        if (r->type == type)
            out.push_back(r);
    return out;
}

std::vector<std::string> TextLines(const QByteArray& text)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString() : line.toStdString());
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

TEST(FileHypack, ReaderLineRules)
{
    const double base = static_cast<double>(MakeUtcTime(15, 6, 2024, 0, 0, 0));
    struct Case {
        const char* line;
        WORD type;       // 0: nothing is read
        double value;    // the value the record holds
        double time;     // seconds after the base
    };
    const Case cases[] = {
        {"EC1 1 3600.0 10.0", RAWDATA_DEPTH, 10.5, 3600.0},      // the device's vertical offset added
        {"EC1 1 3600.0 10.0 11.0", 0, 0, 0},                     // EC1 needs exactly four fields
        {"EC2 1 10.0 10.0 20.0", RAWDATA_DEPTH, 20.5, 10.0},     // low frequency
        {"EC1 7 10.0 10.0", 0, 0, 0},                            // device without an offset line
        {"SOS 7 1.0 4921.3", RAWDATA_SOUND, 1500.012, 1.0},       // feet per second, no device needed
        {"SOS 7 1.0 1480", RAWDATA_SOUND, 1480.0, 1.0},
        {"MSG 0 2.0 hello", RAWDATA_TRACE, 0, 2.0},
        {"MSG 0 2.0 hello world", 0, 0, 0},                      // two words: five fields
        {"GYR 0 3.0 45.5", RAWDATA_HEADING, 45.5, 3.0},
        {"FIX 9 4.0 17", RAWDATA_ANNOTATION, 17, 4.0},
        {"XYZ 0 4.0 17", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CRawDataFile file;
        CFileHypack reader;
        ASSERT_EQ(reader.ImportText(std::string(kHypackHeader) + c.line + "\r\n", &file), 0);
        if (c.type == 0) {
            EXPECT_EQ(file.GetRecordCount(), 0u);
            continue;
        }
        ASSERT_EQ(file.GetRecordCount(), 1u);
        CRawData* r = file.records[0];
        EXPECT_EQ(r->type, c.type);
        EXPECT_DOUBLE_EQ(r->time, base + c.time);
        double value = 0;
        switch (r->type) {
        case RAWDATA_DEPTH: {
            auto* d = static_cast<CRawDataDepth*>(r);
            value = d->flags == 3 ? d->depthLo : d->depthHi;
            EXPECT_DOUBLE_EQ(r->latency, 0.25);
            break;
        }
        case RAWDATA_SOUND: value = static_cast<CRawDataSound*>(r)->soundVelocity; break;
        case RAWDATA_HEADING: value = static_cast<CRawDataHeading*>(r)->magneticHeading; break;
        case RAWDATA_ANNOTATION: value = static_cast<CRawDataAnnotation*>(r)->label.toDouble(); break;
        case RAWDATA_TRACE: EXPECT_STREQ(static_cast<CRawDataTrace*>(r)->text, "hello"); break;
        default: break;
        }
        EXPECT_NEAR(value, c.value, 0.01);
    }
}

// Every number a record is made of is read whole: a record with a field that is no number is
// refused and counted, never read as 0 (a position at 0, 0, a depth of 0, a factor of 0).
TEST(FileHypack, FieldsThatAreNoNumbersRefuseTheirRecord)
{
    const char* const refused[] = {
        "RAW 0 5.0 4 abc 41500.0 12.0",       "RAW 0 5.0 4 523000.0 xx41500.0 12.0",
        "RAW 0 5.0 4 523000.0 41500.0 12.0m", "RAW x 5.0 4 523000.0 41500.0 12.0",
        "RAW 0 5.0s 4 523000.0 41500.0 12.0", "EC1 1 3600.0 ten",
        "EC2 1 10.0 10.0 -",                  "GYR 0 3.0 45.5.1",
        "HCP 1 1.0 0.1 roll 3.0",             "SOS 7 1.0 fast",
        "TID 1 1.0 nan",                      "QUA 0 6.0 4 8.0 1.2 eleven 4",
        "QUA 0 6.0 x 8.0",                    "FIX 9 4.0 seventeen",
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        CRawDataFile file;
        CFileHypack reader;
        ASSERT_EQ(reader.ImportText(std::string(kHypackHeader) + line + "\r\n", &file), 0);
        EXPECT_EQ(file.GetRecordCount(), 0u);
        EXPECT_EQ(reader.refusals.Summary(), QStringLiteral("1 lines refused: 1 with a field that is no number"));
    }

    // Among good lines: a unit line that is no number keeps the factor 1, an offset line that is
    // none defines no device; the good records are read as they stand.
    CRawDataFile file;
    CFileHypack reader;
    ASSERT_EQ(reader.ImportText("FTP NEW 2\r\nHVU 1.0 feet\r\nOFF 0 0 0 0 0 0 0 0\r\nOFF 1 0 0 0.5 0 0 0 0.25\r\n"
                                "OFF 2 0 0 x 0 0 0 0\r\nEOH\r\n"
                                "RAW 0 5.0 4 523000.0 -41500.0 12.0\r\nRAW 0 6.0 4 ,523000.0 41500.0 12.0\r\n"
                                "EC1 1 7.0 10.0\r\nEC1 2 8.0 10.0\r\n",
                                &file),
              0);
    EXPECT_DOUBLE_EQ(reader.verticalFactor, 1.0);
    EXPECT_EQ(reader.devices.size(), 2u);
    ASSERT_EQ(file.GetRecordCount(), 2u);
    ASSERT_EQ(file.records[0]->type, RAWDATA_POSITION);
    const auto* position = static_cast<CRawDataPosition*>(file.records[0]);
    EXPECT_DOUBLE_EQ(position->latitude, 52.5);
    EXPECT_DOUBLE_EQ(position->longitude, -4.25);
    EXPECT_DOUBLE_EQ(position->ellipsoidHeight, 12.0);
    EXPECT_DOUBLE_EQ(position->time, 5.0);
    ASSERT_EQ(file.records[1]->type, RAWDATA_DEPTH);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataDepth*>(file.records[1])->depthHi, 10.5);
    EXPECT_DOUBLE_EQ(file.records[1]->time, 7.0);
    EXPECT_EQ(reader.refusals.Summary(),
              QStringLiteral("3 lines refused: 1 of units (HVU) without two numbers, 1 of offsets (OFF) with a field "
                             "that is no number, 1 with a field that is no number"));
}

TEST(FileHypack, HeaderRulesAndQualityLines)
{
    // Without "FTP" first or without "EOH" the file is refused.
    CRawDataFile file;
    CFileHypack reader;
    EXPECT_EQ(reader.ImportText("VER 1\r\nEOH\r\n", &file), -1);
    EXPECT_EQ(reader.ImportText("FTP NEW 2\r\nOFF 1 0 0 0 0 0 0 0\r\nEC1 1 1.0 2.0\r\n", &file), -1);

    // The vertical factor scales depths; no "TND" dates the records from 1970; an "OFF" line of
    // fewer than nine fields defines no device.
    ASSERT_EQ(reader.ImportText("FTP NEW 2\r\nHVU 1.0 0.3048\r\nOFF 1 0 0 0 0 0 0 0\r\nOFF 2 0 0 0\r\nEOH\r\n"
                                "EC1 1 3600.0 10.0\r\nHCP 2 1.0 0.1 2.0 3.0\r\n",
                                &file),
              0);
    ASSERT_EQ(file.GetRecordCount(), 1u);
    EXPECT_NEAR(static_cast<CRawDataDepth*>(file.records[0])->depthHi, 3.048, 1e-9);
    EXPECT_DOUBLE_EQ(file.records[0]->time, 3600.0);

    // Quality: one value gives 10 minus it as the dilution and no status; four values give the
    // second as the dilution, the satellites and the fix quality (4 read as 5).
    CRawDataFile quality;
    ASSERT_EQ(reader.ImportText(std::string(kHypackHeader) + "QUA 0 5.0 1 7.5\r\nQUA 0 6.0 4 8.0 1.2 11 4\r\n",
                                &quality),
              0);
    const auto dops = OfType(quality, RAWDATA_DOP);
    const auto status = OfType(quality, RAWDATA_GPS);
    ASSERT_EQ(dops.size(), 2u);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataDop*>(dops[0])->hdop, 2.5);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataDop*>(dops[1])->hdop, 1.2);
    const auto* gps = static_cast<CRawDataGps*>(status[0]);
    EXPECT_EQ(gps->satellites, 11);
    EXPECT_EQ(gps->fixQuality, 5);
    EXPECT_EQ(gps->flags, 3);

    // A time of day that falls back past midnight belongs to the next day.
    CRawDataFile late;
    ASSERT_EQ(reader.ImportText(std::string(kHypackHeader) + "EC1 1 86399.0 5\r\nEC1 1 1.0 5\r\n", &late), 0);
    ASSERT_EQ(late.GetRecordCount(), 2u);
    EXPECT_DOUBLE_EQ(late.records[1]->time - late.records[0]->time, 2.0);
}

TEST(FileHypack, WriterLinesAndReadBack)
{
    CRawDataFile file;
    const double t0 = static_cast<double>(MakeUtcTime(2, 3, 2025, 23, 59, 58)) + 0.25;
    auto* p = new CRawDataPosition();
    p->latitude = 52.5;
    p->longitude = -4.25;
    p->easting = 500000.0;
    p->northing = 5800000.0;
    p->ellipsoidHeight = 43.125;
    p->time = t0;
    p->flags = 1 | 2 | 4;
    file.AddRecord(p);
    // Receiver status around the position: the nearer of each kind goes into its quality line.
    for (double dt : {-0.5, 0.75}) {
        auto* gps = new CRawDataGps();
        gps->fixQuality = dt < 0 ? 4 : 2;
        gps->satellites = dt < 0 ? 11 : 7;
        gps->flags = 3;
        gps->time = t0 + dt;
        file.AddRecord(gps);
        auto* dop = new CRawDataDop();
        dop->hdop = dt < 0 ? 1.2 : 3.0;
        dop->flags = 1;
        dop->time = t0 + dt;
        file.AddRecord(dop);
    }
    file.SortByTime();
    auto* lowOnly = new CRawDataDepth();   // only the low frequency: not written
    lowOnly->depthLo = 9.0;
    lowOnly->flags = 1;
    lowOnly->time = t0 + 1.0;
    file.AddRecord(lowOnly);
    auto* both = new CRawDataDepth();
    both->depthHi = 7.25;
    both->depthLo = 8.5;
    both->flags = 3;
    both->time = t0 + 2.0;   // after midnight
    file.AddRecord(both);
    auto* message = new CRawDataTrace();   // blanks and line ends would split the line
    message->SetText("line 12\r\nstart");
    message->time = t0 + 2.5;
    file.AddRecord(message);
    auto* motion = new CRawDataMotion();
    motion->heave = 0.125;
    motion->roll = 1.5;
    motion->pitch = -2.25;
    motion->flags = 7;
    motion->time = t0 + 3.0;
    file.AddRecord(motion);

    const QString folder = bvtest::NewTempFolder(QStringLiteral("hypackw"));
    const QString path = folder + QStringLiteral("/001_2359.raw");
    CFileHypack writer;
    ASSERT_EQ(writer.Export(path, &file, CCoordSys(), nullptr), 0);
    const QByteArray text = bvtest::ReadAll(path);
    EXPECT_TRUE(text.contains("\r\nEOH\r\n"));
    const auto lines = TextLines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "FTP NEW 2");
    EXPECT_TRUE(HasLine(lines, "TND 23:59:57 03/02/2025 00"));
    // Every kind present is declared, though the records carry device number 0.
    EXPECT_TRUE(HasLine(lines, "DEV 0 33253 \"GNSS\""));
    EXPECT_TRUE(HasLine(lines, "DEV 1 32784 \"Echosounder\""));
    EXPECT_TRUE(HasLine(lines, "DEV 2 33296 \"Motion Reference Unit\""));
    // 52 degrees 30 minutes and 4 degrees 15 minutes, west negative.
    EXPECT_TRUE(HasLine(lines, "RAW 0 86398.250 3 523000.00000 -41500.00000 43.125"));
    EXPECT_TRUE(HasLine(lines, "POS 0 86398.250 500000.000 5800000.000"));
    // RTK float (4) is written as 5, as the format numbers it.
    EXPECT_TRUE(HasLine(lines, "QUA 0 86398.250 7 8.800 1.200 11.000 5.000 0.000 0.000 0.000"));
    EXPECT_TRUE(HasLine(lines, "EC2 1 0.250 007.25 008.50"));
    EXPECT_FALSE(HasLine(lines, "EC1"));
    EXPECT_TRUE(HasLine(lines, "HCP 2 1.250 0.125 1.500 -2.250"));
    EXPECT_TRUE(HasLine(lines, "MSG 0 0.750 line_12__start"));

    CRawDataFile back;
    CCoordSys system;
    CFileHypack reader;
    ASSERT_EQ(reader.Import(path, &back, system), 0);
    EXPECT_EQ(system.gridId, 0);
    const auto positions = OfType(back, RAWDATA_POSITION);
    const auto depths = OfType(back, RAWDATA_DEPTH);
    const auto motions = OfType(back, RAWDATA_MOTION);
    ASSERT_EQ(positions.size(), 1u);
    ASSERT_EQ(depths.size(), 1u);
    ASSERT_EQ(motions.size(), 1u);
    const auto* q = static_cast<CRawDataPosition*>(positions[0]);
    EXPECT_NEAR(q->latitude, 52.5, 1e-9);
    EXPECT_NEAR(q->longitude, -4.25, 1e-9);
    EXPECT_DOUBLE_EQ(q->ellipsoidHeight, 43.125);
    EXPECT_DOUBLE_EQ(q->time, t0);
    EXPECT_DOUBLE_EQ(depths[0]->time, t0 + 2.0);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataDepth*>(depths[0])->depthLo, 8.5);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataMotion*>(motions[0])->pitch, -2.25);
    ASSERT_EQ(OfType(back, RAWDATA_TRACE).size(), 1u);

    // A folder that cannot take the file: failure, not success.
    EXPECT_EQ(writer.Export(folder + QStringLiteral("/missing/x.raw"), &file, CCoordSys(), nullptr), -1);
}

TEST(FileHypack, RawLineMinutesCarryOnlyWhereThePrintedDigitsReachSixty)
{
    // The "RAW" line's angle (ddmm.mmmmmmm times 100, five decimals) around a whole degree: the
    // text never holds 60 minutes, and it reads back to within half its last digit.
    struct Case {
        int degrees;   // its sign is the sign of the whole angle
        double minutes;
        const char* text;
    };
    const Case cases[] = {
        {52, 59.99999994, "525999.99999"},
        {52, 59.99999996, "530000.00000"},
        {52, 59.999999999, "530000.00000"},
        {-4, 59.99999996, "-50000.00000"},
        {-179, 59.99999999, "-1800000.00000"},
        {52, 30.0, "523000.00000"},
        {0, 0.00000004, "0.00000"},
    };
    for (const Case& c : cases) {
        const double magnitude = std::abs(c.degrees) + c.minutes / 60.0;
        const double value = c.degrees < 0 ? -magnitude : magnitude;
        const double encoded = CFileHypack::EncodeDegrees(value);
        const QByteArray text = QByteArray::number(encoded, 'f', 5);
        EXPECT_EQ(text, QByteArray(c.text)) << c.degrees << " " << c.minutes;
        EXPECT_LE(std::fabs(CFileHypack::DecodeDegrees(text.toDouble()) - value), 0.5e-7 / 60.0 * (1.0 + 1e-6))
            << c.text;
    }
}

TEST(FileHypack, PositionsFromGridThroughTheImportRun)
{
    BV_REQUIRE_PEER("cs2cs");
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys utm;
    ASSERT_EQ(cfg.LoadGrid(32631, utm), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(utm);
    cfg.SetUnitConverter(&units);

    // Grid-only positions are written with their geographic coordinates, as cs2cs gives them.
    CRawDataFile file;
    auto* p = new CRawDataPosition();
    p->easting = 630000.0;
    p->northing = 5810000.0;
    p->ellipsoidHeight = 40.0;
    p->time = 1.7e9;
    p->flags = 2 | 4;
    file.AddRecord(p);
    const QString project = bvtest::NewTempFolder(QStringLiteral("hypackrun"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    const QString path = project + QStringLiteral("/grid.raw");
    CFileHypack writer;
    ASSERT_EQ(writer.Export(path, &file, utm, &cfg), 0);
    const QByteArray peer = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                               {QStringLiteral("-f"), QStringLiteral("%.9f"), QStringLiteral("EPSG:32631"),
                                                QStringLiteral("EPSG:4326")},
                                               "630000 5810000\n");
    const QList<QByteArray> geo = peer.simplified().split(' ');
    ASSERT_GE(geo.size(), 2) << peer.constData();
    const auto lines = TextLines(bvtest::ReadAll(path));
    EXPECT_TRUE(HasLine(lines, "HVU 1.0000000000 1.0000000000"));
    EXPECT_TRUE(HasLine(lines, "PRO TME 3.000000 0.999600 0.000000 0.000000 0.000000 500000.000000 0.000000"));

    // The import run reads it back into the project's system.
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &cfg;
    run.formatCode = IMPORT_FORMAT_HYPACK;
    run.selectedFiles = {path};
    ASSERT_TRUE(CRawDataImport::HasReader(IMPORT_FORMAT_HYPACK));
    ASSERT_EQ(run.ImportFiles(&files, project).imported, 1);
    const auto positions = OfType(*files.Files()[0], RAWDATA_POSITION);
    ASSERT_EQ(positions.size(), 1u);
    const auto* q = static_cast<CRawDataPosition*>(positions[0]);
    EXPECT_NEAR(q->latitude, geo[0].toDouble(), 1e-7);
    EXPECT_NEAR(q->longitude, geo[1].toDouble(), 1e-7);
    EXPECT_NEAR(q->easting, 630000.0, 0.01);
    EXPECT_NEAR(q->northing, 5810000.0, 0.01);
}

TEST(FileHypack, TideOverTheGeoidForRtkFixedPositions)
{
    BV_REQUIRE_PEER("cs2cs");
    // The orthometric height PROJ gives over the same geoid model.
    const QByteArray peer = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                               {QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("EPSG:4979"),
                                                QStringLiteral("EPSG:4326+5773")},
                                               "52.5 4.25 50\n");
    const QList<QByteArray> parts = peer.simplified().split(' ');
    ASSERT_EQ(parts.size(), 3) << peer.constData();
    const double orthometric = parts[2].toDouble();

    CCfg cfg;
    const double t = 1.7e9;
    for (double antenna : {2.0, -9999.0}) {
        SCOPED_TRACE(antenna);
        CRawDataFile file;
        file.geoidModel = 1;   // the shipped EGM96 grid
        file.antennaHeight = antenna;
        for (double dt : {-1.0, 1.0}) {
            auto* gps = new CRawDataGps();
            gps->fixQuality = 5;
            gps->satellites = 14;
            gps->flags = 3;
            gps->time = t + dt;
            file.AddRecord(gps);
            auto* dop = new CRawDataDop();
            dop->hdop = 0.9;
            dop->flags = 1;
            dop->time = t + dt;
            file.AddRecord(dop);
        }
        auto* p = new CRawDataPosition();
        p->latitude = 52.5;
        p->longitude = 4.25;
        p->ellipsoidHeight = 50.0;
        p->flags = 1 | 4;
        p->time = t;
        file.AddRecord(p);
        file.SortByTime();
        const QString path = bvtest::NewTempFolder(QStringLiteral("hypacktide")) + QStringLiteral("/tide.raw");
        CFileHypack writer;
        ASSERT_EQ(writer.Export(path, &file, CCoordSys(), &cfg), 0);
        const auto lines = TextLines(bvtest::ReadAll(path));
        EXPECT_TRUE(HasLine(lines, "GEO \"egm96_15.geo\" 0.000"));
        std::vector<std::string> tides;
        for (const std::string& l : lines)
            if (l.rfind("TID ", 0) == 0)
                tides.push_back(l);
        if (antenna == -9999.0) {
            EXPECT_TRUE(tides.empty());   // an unset antenna height gives no tide
            continue;
        }
        ASSERT_EQ(tides.size(), 1u);
        const QList<QByteArray> f = QByteArray::fromStdString(tides[0]).split(' ');
        ASSERT_EQ(f.size(), 4);
        EXPECT_NEAR(f[3].toDouble(), orthometric - antenna, 0.05);
    }
}

// An RTK-fixed position where the geoid grid gives no separation gets no tide line (a separation
// of 0 would pass the height over the ellipsoid off as a tide); the log counts them. Over the
// Indian Ocean low the shipped grid gives PROJ's separation (vgridshift: N = -87.2741 m at
// 74.40 E 14.10 N), so a height of -85.274 m on a 2 m antenna is a tide of 0.000 (the bicubic
// look-up lies 6.5 cm beside PROJ's bilinear one on this steep slope of the geoid).
TEST(FileHypack, NoTideLineWhereTheGeoidGivesNoSeparation)
{
    CCfg cfg;
    const double t = 1.7e9;
    const struct Fix {
        double latitude, longitude, height;
    } fixes[] = {
        {14.10, 74.40, -85.274},
        {89.9, 10.0, 20.0},   // the bicubic neighbourhood leaves the grid beyond the last row
        {52.5, 4.25, 50.0},
        {-89.95, -170.0, 20.0},
    };
    CRawDataFile file;
    file.geoidModel = 1;   // the shipped EGM96 grid
    file.antennaHeight = 2.0;
    for (int i = 0; i < 4; ++i) {
        auto* gps = new CRawDataGps();
        gps->fixQuality = 5;
        gps->satellites = 14;
        gps->flags = 3;
        gps->time = t + i;
        file.AddRecord(gps);
        auto* p = new CRawDataPosition();
        p->latitude = fixes[i].latitude;
        p->longitude = fixes[i].longitude;
        p->ellipsoidHeight = fixes[i].height;
        p->flags = 1 | 4;
        p->time = t + i;
        file.AddRecord(p);
    }
    file.SortByTime();
    ASSERT_FALSE(bvplatform::EnsureDataFile(QStringLiteral("Geoids/egm96_15.geo")).isEmpty())
        << "the geoid grid is not staged";
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(GetGeoidsFolder() + QStringLiteral("egm96_15.geo")), 0);
    double dutch = 0.0;
    ASSERT_TRUE(grid.GetHeight(4.25, 52.5, dutch));

    const QString path = bvtest::NewTempFolder(QStringLiteral("hypackgap")) + QStringLiteral("/tide.raw");
    bvtest::CLogCapture log;
    CFileHypack writer;
    ASSERT_EQ(writer.Export(path, &file, CCoordSys(), &cfg), 0);
    std::vector<std::string> tides;
    for (const std::string& l : TextLines(bvtest::ReadAll(path)))
        if (l.rfind("TID ", 0) == 0)
            tides.push_back(l);
    const double tod = std::fmod(t, 86400.0);
    ASSERT_EQ(tides.size(), 2u);
    const QList<QByteArray> low = QByteArray::fromStdString(tides[0]).split(' ');
    ASSERT_EQ(low.size(), 4);
    EXPECT_EQ(low[0] + ' ' + low[1] + ' ' + low[2], QByteArray("TID 0 ") + QByteArray::number(tod, 'f', 3));
    EXPECT_NEAR(low[3].toDouble(), 0.0, 0.1);
    EXPECT_EQ(tides[1], QString::asprintf("TID 0 %.3lf %.3lf", tod + 2.0, 50.0 - 2.0 - dutch).toStdString());
    EXPECT_EQ(log.Texts(LOG_WARNING, QStringLiteral("Processing")),
              QStringList{QStringLiteral("[HYPACK-Export] 2 RTK position(s) of [%1] have no tide line: the geoid model "
                                         "gives no separation there.")
                              .arg(path)});
}

// A raw file saved again by an editor, with a byte-order mark or as UTF-16: the header is found
// and every record read as from the plain file; a Windows-1252 file keeps its message bytes.
TEST(FileHypack, FileWithAByteOrderMarkOrInUtf16ReadsAsThePlainFile)
{
    const QByteArray records = "EC1 1 3600.0 10.0\r\nGYR 0 3.0 45.5\r\nMSG 0 2.0 caf\xC3\xA9\r\n";
    const QString text = QString::fromUtf8(QByteArray(kHypackHeader) + records);
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"plain.raw", text.toUtf8(), "caf\xC3\xA9"},
        {"utf8-mark.raw", "\xEF\xBB\xBF" + text.toUtf8(), "caf\xC3\xA9"},
        {"utf16le.raw", "\xFF\xFE" + QByteArray(le(text)), "caf\xC3\xA9"},
        {"utf16be.raw", "\xFE\xFF" + QByteArray(be(text)), "caf\xC3\xA9"},
        {"cp1252.raw", text.toUtf8().replace("caf\xC3\xA9", "caf\xE9"), "caf\xE9"},
    };
    const double base = static_cast<double>(MakeUtcTime(15, 6, 2024, 0, 0, 0));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("hypackmark"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        CRawDataFile file;
        CFileHypack reader;
        CCoordSys coordSys;
        ASSERT_EQ(reader.Import(path, &file, coordSys), 0);
        ASSERT_EQ(file.GetRecordCount(), 3u);
        const auto* depth = static_cast<CRawDataDepth*>(file.records[0]);
        ASSERT_EQ(depth->type, RAWDATA_DEPTH);
        EXPECT_DOUBLE_EQ(depth->depthHi, 10.5);
        EXPECT_DOUBLE_EQ(depth->time, base + 3600.0);
        ASSERT_EQ(file.records[1]->type, RAWDATA_HEADING);
        EXPECT_DOUBLE_EQ(static_cast<CRawDataHeading*>(file.records[1])->magneticHeading, 45.5);
        EXPECT_DOUBLE_EQ(file.records[1]->time, base + 3.0);
        ASSERT_EQ(file.records[2]->type, RAWDATA_TRACE);
        EXPECT_STREQ(static_cast<CRawDataTrace*>(file.records[2])->text, c.message);
        EXPECT_DOUBLE_EQ(file.records[2]->time, base + 2.0);
        EXPECT_EQ(reader.refusals.Total(), 0);
    }
}
