// Batch conversion of delimited text files: the coordinate text parser's formats, the splitting of
// lines, separator detection, and whole files converted value by value against cs2cs with the
// datum parameters geo.db gives the systems. A cancelled or failed run leaves no output.
#include "PeerTools.h"
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/TextConversion.h"
#include "PositionDesk/WzdSettings.h"
#include "foundation/FieldSeparator.h"
#include "support/PointTexts.h"
#include "support/TestSupport.h"
#include "support/TrackTexts.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

struct ParseCase {
    const char* text;
    int format;
    bool ok;
    double value;
};

const ParseCase kParseCases[] = {
    {"52 30 15.25 N", 3, true, 52.0 + 30.0 / 60.0 + 15.25 / 3600.0},
    {"4 15 00 W", 3, true, -4.25},
    {"05230.500", 2, true, 52.0 + 30.0 / 60.0 + 500.0 / 60000.0},
    {"5230.500", 2, true, 52.0 + 30.0 / 60.0 + 500.0 / 60000.0},
    {"00415.000W", 2, true, -4.25},
    {"052 30.500", 1, true, 52.0 + 30.0 / 60.0 + 500.0 / 60000.0},
    {"0523015.25", 4, true, 52.0 + 30.0 / 60.0 + 15.25 / 3600.0},
    {"0523015", 4, false, 0.0},      // no point at index 6 or 7
    {"-4.25", 0, true, -4.25},
    {"4.25 W", 0, true, -4.25},
    {"S 33.5", 0, true, -33.5},
    {"1.5E-3", 0, true, 0.0015},    // an exponent, not a hemisphere and a minus
    {"52.5 South", 0, false, 0.0},  // a word is no hemisphere letter
    {"", 0, false, 0.0},
    {"N/A", 3, false, 0.0},
    {"abc", 1, false, 0.0},
    // The decimals of the minutes are the fraction of a minute, as many as there are.
    {"52 30.5", 1, true, 52.0 + 30.5 / 60.0},
    {"52 30.50", 1, true, 52.0 + 30.5 / 60.0},
    {"52 30.05", 1, true, 52.0 + 30.05 / 60.0},
    {"52 30.123456", 1, true, 52.0 + 30.123456 / 60.0},
    {"52 30", 1, true, 52.5},
    {"5230.5", 2, true, 52.0 + 30.5 / 60.0},
    {"00415.25W", 2, true, -(4.0 + 15.25 / 60.0)},
    {"S -52 30.5", 1, true, -(52.0 + 30.5 / 60.0)},
    // No numbers, minutes or seconds of 60 or more, a sign between the parts.
    {"nan", 0, false, 0.0},
    {"inf", 0, false, 0.0},
    {"-infinity", 0, false, 0.0},
    {"1e999", 0, false, 0.0},
    {"52 75.000", 1, false, 0.0},
    {"05275.000", 2, false, 0.0},
    {"52 30 60", 3, false, 0.0},
    {"52-30.000", 1, false, 0.0},
};

QString Field(const std::vector<std::string_view>& f, std::size_t i)
{
    return i < f.size() ? QString::fromLatin1(f[i].data(), static_cast<qsizetype>(f[i].size())) : QStringLiteral("<none>");
}

} // namespace

TEST(BatchText, CoordinateTextsInTheFiveFormats)
{
    for (const ParseCase& c : kParseCases) {
        bool ok = true;
        const double v = batchtext::ParseCoordinateText(c.text, c.format, ok);
        EXPECT_EQ(ok, c.ok) << c.text << " format " << c.format;
        EXPECT_NEAR(v, c.value, 1e-9) << c.text << " format " << c.format;
    }
}

TEST(BatchText, PlainNumbersAreFiniteAndWhole)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{" 12.5 ", true, 12.5}, {"+3", true, 3.0}, {"-1e2", true, -100.0}, {"nan", false, 0.0},
                 {"inf", false, 0.0},    {"-infinity", false, 0.0}, {"1e999", false, 0.0}, {"12.5m", false, 0.0},
                 {"", false, 0.0}};
    for (const auto& c : cases) {
        double v = 0.0;
        EXPECT_EQ(batchtext::ParseNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(BatchText, FieldsKeepTheirColumnsAndBlankSeparatedColumnsAlign)
{
    const struct {
        const char* line;
        const char* delimiters;
        QStringList fields;
    } cases[] = {
        {"a,,3.5,", ",", {"a", "", "3.5", ""}},
        {",4.5,52.1", ",", {"", "4.5", "52.1"}},
        {" p1 ; 4.5 ;52.1 ", ";", {"p1", "4.5", "52.1"}},
        {"   p1    4.5\t 52.1  ", " ", {"p1", "4.5\t", "52.1"}},
        {"p1\t\t4.5", "\t", {"p1", "", "4.5"}},
        {"1,,2,3", ",", {"1", "", "2", "3"}},
        {"1;;2;3", ";", {"1", "", "2", "3"}},
        {"1||2|3", "|", {"1", "", "2", "3"}},
        {"\t1\t\t2\t", "\t", {"", "1", "", "2", ""}},
        {"", ",", {}},
    };
    std::vector<std::string_view> fields;
    for (const auto& c : cases) {
        batchtext::SplitFields(c.line, c.delimiters, fields);
        QStringList got;
        for (std::size_t i = 0; i < fields.size(); ++i)
            got << Field(fields, i);
        // A tab inside a space-separated field is trimmed as a blank.
        QStringList want = c.fields;
        for (QString& w : want)
            w = w.trimmed();
        EXPECT_EQ(got, want) << c.line;
    }
    // "Autodetect": the first of TAB, ";", ",", "|" and a blank that splits the line into fields
    // two of which read as coordinates; a hemisphere letter is no separator.
    const struct {
        const char* line;
        const char* separator;
    } detections[] = {
        {"1,4.5,52.1", ","}, {"12.5;3", ";"}, {"x4.5", ""}, {"42", ""}, {"", ""}, {"Name,Lon,Lat", ""},
        {"N50.489667,W104.683983,", ","}, {"50.489667N;104.683983W;572.4", ";"},
        {"N50 29 22.800001,W104 41 2.339999,572.4", ","}, {"N50\xC2\xB0" "29.380',W104\xC2\xB0" "41.039',", ","},
        {"N50 29.380000\tW104 41.038900\t572.4", "\t"}, {"4.5e0 5.21e+01 1.0e1", " "}, {"1|2", "|"},
    };
    for (const auto& d : detections)
        EXPECT_EQ(batchtext::DetectSeparator(d.line), QString::fromLatin1(d.separator)) << d.line;
}

namespace {

struct TextRun : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(app.InitInstance(), 0);
        app.showMessage = [this](const QString& text) { messages << text; };
        folder = bvtest::NewTempFolder(QStringLiteral("batchtext"));
    }

    EBatchEnd Run(const SWzdSettings& s, int stopAfter = -1)
    {
        if (!PrepareBatchRun(app, s))
            return EBatchEnd::Failed;
        int calls = 0;
        SBatchRun run{s, app, [&] { return stopAfter < 0 || ++calls <= stopAfter; },
                      [this](int p) { percents.push_back(p); }, [this](const QString& t) { statuses << t; },
                      [this](const QString& t) { errors << t; }};
        return textconversion::Run(run);
    }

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
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    CPositionDeskApp app;
    QString folder;
    QStringList messages, statuses, errors;
    std::vector<int> percents;
};

} // namespace

TEST_F(TextRun, CsvConvertedAsCs2csWithTheSameDatumParameters)
{
    BV_REQUIRE_PEER("cs2cs");
    BV_REQUIRE_PEER("projinfo");
    // WGS 84 positions in degrees and minutes to the British National Grid (OSGB 36 by seven
    // parameters), with a name, an empty field and a height that pass through in their columns.
    const QByteArray source = "Name,Lon,Lat,Note,Height\r\n"
                              "1,001 30.000W,52 15.500N,,45.5\r\n"
                              "2,00000.600E,51 30.000,quay,12\r\n"
                              "\r\n"
                              "3,2 59.999W,55 57.123N,\"x\",0\r\n";
    SWzdSettings s;
    s.sourceDatum = 4326;
    s.destinationGrid = 27700;
    s.destinationDatum = app.GetGridDatum(27700);
    s.sourcePath = Write(QStringLiteral("in.csv"), source);
    s.destinationPath = folder + QStringLiteral("/out.csv");
    s.headers = 1;
    s.format = 1;
    s.separatorChoice = 0;
    QStringList names;
    ASSERT_TRUE(textconversion::ReadFieldNames(s, names));
    EXPECT_EQ(names, (QStringList{"Name", "Lon", "Lat", "Note", "Height"}));
    EXPECT_EQ(s.detectedSeparator, QStringLiteral(","));
    s.xColumn = 2;
    s.yColumn = 3;
    s.altitudeColumn = 5;

    ASSERT_EQ(Run(s), EBatchEnd::Completed) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    const QList<QByteArray> out = Read(s.destinationPath).split('\n');
    ASSERT_EQ(out.size(), 6) << Read(s.destinationPath).constData();
    EXPECT_EQ(out[0], QByteArray("Name,Lon,Lat,Note,Height\r"));
    EXPECT_EQ(out[3], QByteArray("\r"));
    EXPECT_TRUE(out[5].isEmpty());

    CCoordSys grid;
    ASSERT_EQ(app.LoadGrid(27700, grid), 0);
    int code = 0;
    const QString peerGrid =
        QString::fromUtf8(bvtest::RunProgram(QStringLiteral("projinfo"), {"-o", "PROJ", "-q", "EPSG:27700"}, {}, &code))
            .trimmed()
            .remove(QStringLiteral(" +type=crs"));
    ASSERT_EQ(code, 0);
    const QStringList args = QStringList{"--3d", "-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+to"} +
                             peerGrid.split(' ', Qt::SkipEmptyParts) +
                             QStringList{QString::asprintf("+towgs84=%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g",
                                                           grid.deltaX, grid.deltaY, grid.deltaZ, grid.rotationX,
                                                           grid.rotationY, grid.rotationZ, grid.scalePpm)};
    const std::vector<geotest::Point3> in{{-1.5, 52.0 + 15.5 / 60.0, 45.5},
                                          {600.0 / 60000.0, 51.5, 12.0},
                                          {-(2.0 + 59.999 / 60.0), 55.0 + 57.123 / 60.0, 0.0}};
    const std::vector<geotest::Point3> peer = geotest::RunPeer(QStringLiteral("cs2cs"), args, in);
    ASSERT_EQ(peer.size(), 3u);
    const int rows[] = {1, 2, 4};
    const char* names3[] = {"1", "2", "3"};
    const char* notes[] = {"", "quay", "\"x\""};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> f = out[rows[i]].trimmed().split(',');
        ASSERT_EQ(f.size(), 5) << out[rows[i]].constData();
        EXPECT_EQ(f[0], QByteArray(names3[i]));
        EXPECT_EQ(f[3], QByteArray(notes[i]));
        EXPECT_NEAR(f[1].toDouble(), peer[i][0], 0.0015) << i;
        EXPECT_NEAR(f[2].toDouble(), peer[i][1], 0.0015) << i;
        EXPECT_NEAR(f[4].toDouble(), peer[i][2], 0.0015) << i;
        // Three decimals on a grid.
        EXPECT_EQ(f[1].size() - f[1].indexOf('.'), 4) << f[1].constData();
    }
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(statuses, QStringList{"Currently converting CSV file, please wait..."});
}

TEST_F(TextRun, GeographicOutputHasEightDecimalsAndHeadersOnlyCompletes)
{
    SWzdSettings s;
    s.sourceDatum = 4326;
    s.destinationDatum = 4326;
    s.sourcePath = Write(QStringLiteral("in.txt"), "1;-4.25;52.1\n");
    s.destinationPath = folder + QStringLiteral("/out.txt");
    s.separatorChoice = 2;
    s.xColumn = 2;
    s.yColumn = 3;
    s.altitudeColumn = 0;
    ASSERT_EQ(Run(s), EBatchEnd::Completed);
    EXPECT_EQ(Read(s.destinationPath), QByteArray("1;-4.25000000;52.10000000\n"));

    s.headers = 1;
    s.sourcePath = Write(QStringLiteral("header.txt"), "id;x;y\n");
    ASSERT_EQ(Run(s), EBatchEnd::Completed);
    EXPECT_EQ(Read(s.destinationPath), QByteArray("id;x;y\n"));
}

TEST_F(TextRun, CancelledOrFailedRunsLeaveNoOutputAndKeepAnEarlierFile)
{
    SWzdSettings s;
    s.sourceDatum = 4326;
    s.destinationGrid = 32631;
    s.destinationDatum = 4326;
    s.separatorChoice = 1;
    s.altitudeColumn = 0;
    s.destinationPath = Write(QStringLiteral("out.csv"), "earlier\n");
    s.sourcePath = Write(QStringLiteral("in.csv"), "3.1,52.1\n3.2,52.2\n3.3,52.3\n");

    EXPECT_EQ(Run(s, 1), EBatchEnd::Aborted);
    EXPECT_EQ(Read(s.destinationPath), QByteArray("earlier\n"));
    EXPECT_TRUE(errors.isEmpty());

    // An unreadable coordinate fails the run and names its line; nothing is converted from 0.
    const QByteArray bad = "3.1,52.1\n3.2,north\n";
    const QString badPath = Write(QStringLiteral("bad.csv"), bad);
    s.sourcePath = badPath;
    EXPECT_EQ(Run(s), EBatchEnd::Failed);
    EXPECT_EQ(errors, QStringList{"Error during conversion: line 2 holds no readable coordinates."});
    EXPECT_EQ(Read(s.destinationPath), QByteArray("earlier\n"));
    EXPECT_EQ(Read(badPath), bad);

    errors.clear();
    s.sourcePath = folder + QStringLiteral("/missing.csv");
    EXPECT_EQ(Run(s), EBatchEnd::Failed);
    EXPECT_EQ(errors, QStringList{"Error during conversion: Failed to open input file."});

    // No stray temporary files beside the destination.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// Sources as spreadsheets and editors save them: "CSV UTF-8" with a byte-order mark, with or
// without column names; "Unicode text" (UTF-16 with its mark, tabs, CR LF) in either byte order;
// Windows-1252 and plain UTF-8. Every line is converted, the column names are read without the
// mark, and the new file is written in the source's encoding, with its mark and every other
// field as it was.
TEST_F(TextRun, SourcesInEveryEncodingAreConvertedAndWrittenInTheirOwn)
{
    BV_REQUIRE_PEER("iconv");
    const auto convert = [](const QByteArray& utf8, const char* to) { return bvtest::Iconv(utf8, to); };
    const QByteArray utf8Mark("\xEF\xBB\xBF"), leMark("\xFF\xFE"), beMark("\xFE\xFF");
    struct Case {
        const char* name;
        char separator;
        bool headers;
        QByteArray mark;
        const char* encoding;   // for iconv; empty for UTF-8
    };
    const Case cases[] = {
        {"utf8-mark.csv", ',', false, utf8Mark, ""},
        {"utf8-mark-names.csv", ',', true, utf8Mark, ""},
        {"utf16le-names.txt", '\t', true, leMark, "UTF-16LE"},
        {"utf16be.txt", '\t', false, beMark, "UTF-16BE"},
        {"cp1252-names.csv", ';', true, QByteArray(), "WINDOWS-1252"},
        {"utf8.csv", ',', false, QByteArray(), ""},
    };
    // Grid coordinates into the same grid: each value written back with three decimals.
    const QByteArray names = "Easting,Northing,Height,Name\r\n";
    const QByteArray lines = "500000.5,5800000.25,12,Kai S\xC3\xBC" "d\r\n500100,5800200.75,-3.5,Mole \xC2\xB0" "1\r\n";
    const QByteArray converted = "500000.500,5800000.250,12.000,Kai S\xC3\xBC" "d\r\n"
                                 "500100.000,5800200.750,-3.500,Mole \xC2\xB0" "1\r\n";
    for (const Case& c : cases) {
        errors.clear();
        const auto encode = [&](QByteArray utf8) {
            utf8.replace(',', QByteArray(1, c.separator));
            return c.mark + (*c.encoding ? convert(utf8, c.encoding) : utf8);
        };
        SWzdSettings s;
        s.sourceGrid = s.destinationGrid = 32631;
        s.sourceDatum = s.destinationDatum = app.GetGridDatum(32631);
        s.sourcePath = Write(QString::fromLatin1(c.name), encode(c.headers ? names + lines : lines));
        s.destinationPath = folder + QStringLiteral("/out-") + QString::fromLatin1(c.name);
        s.headers = c.headers;
        s.separatorChoice = 0;
        QStringList fields;
        ASSERT_TRUE(textconversion::ReadFieldNames(s, fields)) << c.name;
        EXPECT_EQ(s.detectedSeparator, QString(QLatin1Char(c.separator))) << c.name;
        const QStringList want = c.headers ? QStringList{"Easting", "Northing", "Height", "Name"}
                                           : QStringList{"500000.5", "5800000.25", "12", QStringLiteral("Kai S\u00FCd")};
        EXPECT_EQ(fields, want) << c.name;
        s.xColumn = 1;
        s.yColumn = 2;
        s.altitudeColumn = 3;
        const std::vector<QStringList> preview = textconversion::ReadPreview(s);
        ASSERT_EQ(preview.size(), 2u) << c.name;
        EXPECT_EQ(preview[0], (QStringList{"500000.5", "5800000.25", "12"})) << c.name;
        EXPECT_EQ(preview[1], (QStringList{"500100", "5800200.75", "-3.5"})) << c.name;

        ASSERT_EQ(Run(s), EBatchEnd::Completed) << c.name << ": " << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << c.name;
        EXPECT_EQ(Read(s.destinationPath), encode(c.headers ? names + converted : converted)) << c.name;
    }
}

// Every track text of ../shared/testdata/texts through the batch conversion from WGS 84 to WGS 84,
// with the format and separator the surveyor chooses for it (longitude in the second field,
// latitude in the first, the height in the third, passed through when empty): every line written
// with its point at its place in X_ref.csv within the rounding of the text. The files with
// marks also as a Windows-1252 file writes them.
TEST_F(TextRun, TrackTextsOfEveryShapeAtTheirReferencePlaces)
{
    const QString source = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(source);
    const std::vector<bvtest::STrackText> texts = bvtest::TrackTexts(source);
    ASSERT_EQ(texts.size(), 36u) << "4 tracks in 7 shapes, the 2 shapes with marks also as Windows-1252";
    for (const bvtest::STrackText& text : texts) {
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(text.fileName, QLatin1String(text.encoding)).toStdString());
        SWzdSettings s;
        s.sourceDatum = 4326;
        s.destinationDatum = 4326;
        s.sourcePath = Write(QLatin1String(text.encoding) + text.fileName, text.bytes);
        s.destinationPath = folder + QStringLiteral("/out.txt");
        s.format = text.shape.format == 0 ? 0 : text.shape.format == 1 ? 1 : 3;
        s.separatorChoice = text.shape.separator == ',' ? 1 : text.shape.separator == ';' ? 2 : 5;
        s.xColumn = 2;
        s.yColumn = 1;
        s.altitudeColumn = 3;
        errors.clear();
        EXPECT_EQ(Run(s), EBatchEnd::Completed) << errors.join('\n').toStdString();
        QList<QByteArray> lines = Read(s.destinationPath).split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        std::printf("[ texts    ] batch %-36s %-12s %3lld of %3zu points\n", qPrintable(text.fileName), text.encoding,
                    static_cast<long long>(lines.size()), text.reference.size());
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), text.reference.size());
        int away = 0;
        for (std::size_t i = 0; i < text.reference.size(); ++i) {
            const QByteArray& line = lines[static_cast<int>(i)];
            const QList<QByteArray> f = line.split(text.shape.separator);
            ASSERT_GE(f.size(), 2) << line.constData();
            // An empty height stays empty (blank-separated columns close up behind the last field).
            const bool height = text.reference[i].hasHeight
                                    ? f.size() > 2 && std::fabs(f[2].toDouble() - text.reference[i].height) < 1e-9
                                    : f.size() == 2 || f[2].isEmpty();
            if ((!bvtest::TrackPointWithin(text.shape, text.reference[i], f[0].toDouble(), f[1].toDouble()) || !height) &&
                away++ == 0)
                ADD_FAILURE() << "line " << i + 1 << " written as " << line.constData();
        }
        EXPECT_EQ(away, 0) << "points away from their place";
    }
}

namespace {

// The output lines of a run, without the last line end.
QList<QByteArray> BatchLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

// "Autodetect" finds the separator every text reader finds: each track text of every shape
// (hemisphere letters before or after the numbers included) gives its own separator, and the run
// with it puts every line's point at its place in X_ref.csv.
TEST_F(TextRun, AutodetectFindsTheSeparatorOfEveryTrackText)
{
    const QString source = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(source);
    const std::vector<bvtest::STrackText> texts = bvtest::TrackTexts(source);
    ASSERT_EQ(texts.size(), 36u);
    for (const bvtest::STrackText& text : texts) {
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(text.fileName, QLatin1String(text.encoding)).toStdString());
        SWzdSettings s;
        s.sourceDatum = s.destinationDatum = 4326;
        s.sourcePath = Write(QLatin1String(text.encoding) + text.fileName, text.bytes);
        s.destinationPath = folder + QStringLiteral("/out.txt");
        s.format = text.shape.format == 0 ? 0 : text.shape.format == 1 ? 1 : 3;
        s.separatorChoice = 0;
        QStringList names;
        ASSERT_TRUE(textconversion::ReadFieldNames(s, names));
        EXPECT_EQ(s.detectedSeparator, QString(QLatin1Char(text.shape.separator)));
        EXPECT_EQ(names.size(), 3);
        s.xColumn = 2;
        s.yColumn = 1;
        s.altitudeColumn = 3;
        errors.clear();
        ASSERT_EQ(Run(s), EBatchEnd::Completed) << errors.join('\n').toStdString();
        const QList<QByteArray> lines = BatchLines(Read(s.destinationPath));
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), text.reference.size());
        int away = 0;
        for (std::size_t i = 0; i < text.reference.size(); ++i) {
            const QList<QByteArray> f = lines[static_cast<int>(i)].split(text.shape.separator);
            if ((f.size() < 2 || !bvtest::TrackPointWithin(text.shape, text.reference[i], f[0].toDouble(), f[1].toDouble())) &&
                away++ == 0)
                ADD_FAILURE() << "line " << i + 1 << " written as " << lines[static_cast<int>(i)].constData();
        }
        EXPECT_EQ(away, 0) << "points away from their place";
    }
}

// Texts of other programs through the batch conversion (WGS 84 to WGS 84) with "Autodetect":
// gpsbabel's unicsv (longitude 3, latitude 2, Altitude 5 as the height; an empty cell keeps its
// column and passes through empty), numpy's savetxt (exponent form, blanks between the values)
// and ogr2ogr's CSV of a GPX track with a blank line after its column names (passed through).
TEST_F(TextRun, TextsOfOtherProgramsConvertedInTheirColumns)
{
    QString python;
    BV_REQUIRE_NUMPY(python);
    BV_REQUIRE_PEER("ogr2ogr");
    const QString shared = bvtest::SharedTestData();
    BV_REQUIRE_SHARED_DATA(shared);
    const std::vector<bvtest::SUnicsvText> unicsv = bvtest::UnicsvTexts(shared + QStringLiteral("/texts"));
    ASSERT_EQ(unicsv.size(), 4u);
    std::vector<std::array<double, 3>> rows;
    for (const bvtest::STrackPoint& p : unicsv[1].rows)
        if (p.hasHeight)
            rows.push_back({p.longitude, p.latitude, p.height});
    rows.push_back({-4.5, 52.1, -10.25});
    const QString numpy = folder + QStringLiteral("/numpy.txt");
    ASSERT_TRUE(bvtest::NumpySaveText(python, numpy, rows));
    const bvtest::SOgrCsv ogr = bvtest::OgrTrackCsv(shared + QStringLiteral("/gpx/around-visnjan-with-car.gpx"), folder);
    ASSERT_FALSE(ogr.points.empty());

    struct Want {
        bool passed;   // a line passed through as it is (column names, a blank line)
        double x, y;
        bool hasHeight;
        double height;
    };
    struct Case {
        QString name, path;
        int headers, x, y, altitude;
        char separator;
        std::vector<Want> want;
    };
    std::vector<Case> cases;
    for (const bvtest::SUnicsvText& text : unicsv) {
        Case c{text.name + QStringLiteral(" unicsv"), text.path, 1, 3, 2, 5, ',', {}};
        for (const bvtest::STrackPoint& r : text.rows)
            c.want.push_back({false, r.longitude, r.latitude, r.hasHeight, r.height});
        cases.push_back(c);
    }
    Case n{QStringLiteral("numpy"), numpy, 0, 1, 2, 3, ' ', {}};
    for (const std::array<double, 3>& r : rows)
        n.want.push_back({false, r[0], r[1], true, r[2]});
    cases.push_back(n);
    Case o{QStringLiteral("ogr2ogr"), ogr.path, 1, 1, 2, 6, ',', {{true, 0, 0, false, 0}}};
    for (const std::array<double, 3>& r : ogr.points)
        o.want.push_back({false, r[0], r[1], true, r[2]});
    cases.push_back(o);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SWzdSettings s;
        s.sourceDatum = s.destinationDatum = 4326;
        s.sourcePath = c.path;
        s.destinationPath = folder + QStringLiteral("/out.txt");
        s.separatorChoice = 0;
        QStringList names;
        ASSERT_TRUE(textconversion::ReadFieldNames(s, names));
        EXPECT_EQ(s.detectedSeparator, QString(QLatin1Char(c.separator)));
        s.headers = c.headers;
        s.xColumn = c.x;
        s.yColumn = c.y;
        s.altitudeColumn = c.altitude;
        errors.clear();
        ASSERT_EQ(Run(s), EBatchEnd::Completed) << errors.join('\n').toStdString();
        QList<QByteArray> lines = BatchLines(Read(s.destinationPath));
        if (c.headers)
            lines.removeFirst();
        std::printf("[ others   ] batch %-28s %4lld of %4zu lines\n", qPrintable(c.name), static_cast<long long>(lines.size()),
                    c.want.size());
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), c.want.size());
        int away = 0;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const Want& w = c.want[i];
            const QByteArray& line = lines[static_cast<int>(i)];
            const QList<QByteArray> f = line.split(c.separator);
            bool good = w.passed ? line.isEmpty() : f.size() >= std::max({c.x, c.y, c.altitude});
            if (good && !w.passed) {
                const QByteArray& h = f[c.altitude - 1];
                good = std::fabs(f[c.x - 1].toDouble() - w.x) <= 0.5e-8 && std::fabs(f[c.y - 1].toDouble() - w.y) <= 0.5e-8 &&
                       (w.hasHeight ? std::fabs(h.toDouble() - w.height) <= 0.5e-3 : h.isEmpty());
            }
            if (!good && away++ == 0)
                ADD_FAILURE() << "line " << i + 1 << " written as " << line.constData();
        }
        EXPECT_EQ(away, 0) << "lines away from their place";
    }
}

// Texts whose columns TABs separate or align (support/PointTexts.h) through the batch conversion
// (WGS 84 to WGS 84) with "Autodetect", the columns picked as the field page lists them (by their
// names, else by the first row's values; the height the column after the latitude). A TSV,
// whatever lines stand around its rows, converts exactly as with TAB chosen: the same end, the
// same message and the same file, its empty cells and text cells kept (an empty height passes
// through empty, never the speed beside it). Text whose TABs align its columns is listed with its
// names whole, split at runs of TABs, the page telling so, and every line written with its point;
// where the rows read at TAB leave a chosen column empty, the run's message names blanks.
TEST_F(TextRun, AutodetectReadsTabAlignedColumnsAndKeepsATsvsEmptyCells)
{
    for (const bvtest::STabText& text : bvtest::TabTexts()) {
        SCOPED_TRACE(text.what);
        // A title above the names line is no line the page can pass over: left out here.
        const int headers = std::min(text.names, 1);
        QByteArray bytes = text.bytes;
        for (int k = 1; k < text.names; ++k)
            bytes = bytes.mid(bytes.indexOf('\n') + 1);
        SWzdSettings s;
        s.sourceDatum = s.destinationDatum = 4326;
        s.sourcePath = Write(QStringLiteral("tabs.txt"), bytes);
        s.destinationPath = folder + QStringLiteral("/tabs-out.txt");
        s.headers = headers;
        QStringList names;
        ASSERT_TRUE(textconversion::ReadFieldNames(s, names));
        EXPECT_EQ(s.GetSeparator(), QStringLiteral("\t"));
        EXPECT_EQ(s.detectedTabRuns, !text.tabAlike && !text.leftEmpty);
        EXPECT_EQ(s.splitNote.toStdString(),
                  s.detectedTabRuns ? (fieldseparator::AlignedNote() + QLatin1Char('.')).toStdString() : std::string());
        if (!text.fieldNames.empty()) {
            QStringList want;
            for (const std::string& name : text.fieldNames)
                want << QString::fromStdString(name);
            EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(), want.join(QLatin1Char('|')).toStdString());
        }
        const auto listed = [&](const char* name, double value) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                bool number = false;
                const double v = names[i].toDouble(&number);
                if (headers > 0 ? names[i] == QLatin1String(name) : number && std::fabs(v - value) < 1e-9)
                    return static_cast<int>(i) + 1;
            }
            return 0;
        };
        s.xColumn = listed("Longitude", text.rows.front().x);
        s.yColumn = listed("Latitude", text.rows.front().y);
        // A text whose first line is no names line nor a row (a preamble): its columns by number.
        if (text.extras > 0 && (s.xColumn == 0 || s.yColumn == 0)) {
            s.xColumn = text.idColumns + 1;
            s.yColumn = text.idColumns + 2;
        }
        s.altitudeColumn = s.yColumn + 1;
        // Listed at TAB, text whose rows all leave a TAB cell empty has its columns where the TABs say.
        if (!text.leftEmpty || text.tabAlike) {
            ASSERT_EQ(s.xColumn, text.idColumns + 1) << names.join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(s.yColumn, text.idColumns + 2) << names.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_GT(s.xColumn, 0) << names.join(QLatin1Char('|')).toStdString();
            ASSERT_GT(s.yColumn, 0) << names.join(QLatin1Char('|')).toStdString();
        }
        // The preview shows the fields the run reads: an empty cell stays empty.
        if (text.extras == 0 && !text.leftEmpty) {
            const std::vector<QStringList> preview = textconversion::ReadPreview(s, static_cast<int>(text.rows.size()));
            EXPECT_EQ(preview.size(), text.rows.size());
            for (std::size_t i = 0; preview.size() == text.rows.size() && i < text.rows.size(); ++i) {
                const bvtest::STabRow& r = text.rows[i];
                const QString missing = QLatin1String(r.missing ? r.missing : "");
                const auto shown = [](const QString& field) {
                    bool number = false;
                    const double value = field.toDouble(&number);
                    return field.isEmpty() ? QString() : number ? QString::number(value, 'g', 12) : field;
                };
                QStringList got;
                for (const QString& field : preview[i])
                    got << shown(field);
                const QStringList want{QString::number(r.x, 'g', 12),
                                       missing == QLatin1String("latitude") ? QString() : QString::number(r.y, 'g', 12),
                                       missing == QLatin1String("depth") ? QString() : QString::number(r.z, 'g', 12)};
                EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), want.join(QLatin1Char('|')).toStdString()) << i;
            }
        }
        const auto run = [&](int choice, QByteArray& out, QString& error) {
            s.separatorChoice = choice;
            QFile::remove(s.destinationPath);
            errors.clear();
            const EBatchEnd end = Run(s);
            out = Read(s.destinationPath);
            error = errors.join(QLatin1Char('\n'));
            return end;
        };
        QByteArray automatic, tab;
        QString autoError, tabError;
        const EBatchEnd autoEnd = run(0, automatic, autoError);
        std::printf("[ tabs     ] batch %-70s %s\n", text.what.c_str(),
                    autoEnd == EBatchEnd::Completed ? "completed" : "failed");
        if (text.tabAlike || text.leftEmpty) {
            // Exactly what TAB chosen gives.
            const EBatchEnd tabEnd = run(5, tab, tabError);
            EXPECT_EQ(autoEnd, tabEnd);
            EXPECT_EQ(autoError.toStdString(), tabError.toStdString());
            EXPECT_EQ(automatic, tab);
            // Rows whose latitude is missing fail the run at the first of them; the others are
            // converted with their cells as written.
            int noPlace = 0;
            for (std::size_t i = 0; i < text.rows.size() && noPlace == 0; ++i)
                if (text.rows[i].missing && QLatin1String(text.rows[i].missing) == QLatin1String("latitude"))
                    noPlace = static_cast<int>(i) + 1 + headers;
            if (text.extras > 0) {
                EXPECT_EQ(tabEnd, EBatchEnd::Failed);
            } else if (noPlace > 0) {
                EXPECT_EQ(tabEnd, EBatchEnd::Failed);
                EXPECT_EQ(tabError.toStdString(),
                          QStringLiteral("Error during conversion: line %1 holds no readable coordinates.").arg(noPlace).toStdString());
            } else {
                EXPECT_EQ(tabEnd, EBatchEnd::Completed) << tabError.toStdString();
                QList<QByteArray> lines = tab.split('\n');
                if (!lines.isEmpty() && lines.back().isEmpty())
                    lines.removeLast();
                EXPECT_EQ(lines.mid(0, headers), bytes.split('\n').mid(0, headers));
                lines = lines.mid(headers);
                ASSERT_EQ(static_cast<std::size_t>(lines.size()), text.rows.size());
                const QList<QByteArray> source = bytes.split('\n').mid(headers);
                for (std::size_t i = 0; i < text.rows.size(); ++i) {
                    const bvtest::STabRow& r = text.rows[i];
                    QList<QByteArray> f = lines[static_cast<int>(i)].split('\t');
                    QList<QByteArray> in = source[static_cast<int>(i)].split('\t');
                    if (!f.isEmpty())
                        f.back() = f.back().trimmed();
                    if (!in.isEmpty())
                        in.back() = in.back().trimmed();
                    ASSERT_EQ(f.size(), in.size()) << lines[static_cast<int>(i)].constData();
                    for (qsizetype k = 0; k < f.size(); ++k) {
                        const int column = static_cast<int>(k) + 1;
                        if (column == s.xColumn) {
                            EXPECT_NEAR(f[k].toDouble(), r.x, 0.5e-8);
                        } else if (column == s.yColumn) {
                            EXPECT_NEAR(f[k].toDouble(), r.y, 0.5e-8);
                        } else if (column == s.altitudeColumn && !in[k].trimmed().isEmpty()) {
                            EXPECT_NEAR(f[k].toDouble(), r.z, 0.5e-3);
                        } else {
                            EXPECT_EQ(f[k], in[k].trimmed()) << "column " << column;
                        }
                    }
                }
            }
        } else {
            // TAB-aligned: every line written with its point, one TAB between the fields.
            EXPECT_EQ(autoEnd, EBatchEnd::Completed) << autoError.toStdString();
            QList<QByteArray> lines = automatic.split('\n');
            if (!lines.isEmpty() && lines.back().isEmpty())
                lines.removeLast();
            lines = lines.mid(headers);
            ASSERT_EQ(static_cast<std::size_t>(lines.size()), text.rows.size());
            for (std::size_t i = 0; i < text.rows.size(); ++i) {
                const bvtest::STabRow& r = text.rows[i];
                QByteArray line = lines[static_cast<int>(i)];
                if (line.endsWith('\r'))
                    line.chop(1);
                const QList<QByteArray> f = line.split('\t');
                ASSERT_EQ(f.size(), text.idColumns + 3) << line.constData();
                EXPECT_NEAR(f[text.idColumns].toDouble(), r.x, 0.5e-8) << line.constData();
                EXPECT_NEAR(f[text.idColumns + 1].toDouble(), r.y, 0.5e-8) << line.constData();
                EXPECT_NEAR(f[text.idColumns + 2].toDouble(), r.z, 0.5e-3) << line.constData();
            }
        }
        // The columns as the aligned text means them, where the rows read at TAB leave one empty:
        // the run fails at the first row, its message naming blanks.
        if (text.leftEmpty && !text.tabAlike) {
            s.xColumn = text.idColumns + 1;
            s.yColumn = text.idColumns + 2;
            s.altitudeColumn = text.idColumns + 3;
            QByteArray out;
            QString error;
            EXPECT_EQ(run(0, out, error), EBatchEnd::Failed);
            EXPECT_EQ(error.toStdString(),
                      QStringLiteral("Error during conversion: line %1 holds no readable coordinates. Every line leaves a "
                                     "chosen column empty between its TABs; if the file's TABs only align its columns, "
                                     "choose 'Space Separated'.")
                          .arg(headers + 1)
                          .toStdString());
            EXPECT_FALSE(QFile::exists(s.destinationPath));
        }
    }
}
