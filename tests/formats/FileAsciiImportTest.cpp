// The ASCII point reader: separator detection, locales, hemisphere letters, empty fields, missing
// fields, degree formats and the failures that leave no point.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "formats/FileAsciiImport.h"
#include "foundation/FieldSeparator.h"
#include "support/PointTexts.h"
#include "support/TestSupport.h"
#include "support/TrackTexts.h"

namespace {

struct AsciiCase {
    const char* name;
    const char* text;
    const char* locale;
    int format;
    QChar separator;
    std::vector<CFileAsciiImport::Point> points;
};

} // namespace

TEST(FileAsciiImport, ReadsPointsAsTheSettingsSay)
{
    const AsciiCase cases[] = {
        {"defaults", "4.5,52.1,12.3\n", "en-US", 0, QLatin1Char(','), {{4.5, 52.1, 12.3}}},
        // A zero is a number: the comma splits the first line into fields that read (the second line,
        // not split at it, is refused).
        {"0,0,5 gives the comma", "0,0,5\n1;2;3\n", "en-US", 0, QLatin1Char(','), {{0, 0, 5}}},
        {"blanks inside the angles: the comma", "W104 41.039,N50 29.38,572.4\n", "en-US", 1, QLatin1Char(','),
         {{-(104 + 41.039 / 60), 50 + 29.38 / 60, 572.4}}},
        {"decimal comma", "4,5;52,1;12,3\r\n", "de-DE", 0, QLatin1Char(';'), {{4.5, 52.1, 12.3}}},
        // A minus and W both say west: the letter covers the whole value, it does not flip a sign.
        {"hemisphere letters", "1 2 3\n4.5W 52.1S 1\n-4.5W 52.1 2\n", "en-US", 0, QLatin1Char(' '),
         {{1, 2, 3}, {-4.5, -52.1, 1}, {-4.5, 52.1, 2}}},
        // An empty field keeps its column: the first line has no latitude.
        {"empty field kept", "1,,2,3\n4,5,6\n", "en-US", 0, QLatin1Char(','), {{4, 5, 6}}},
        {"tabs and exponent", "1.5e1\t2\t-3\n", "en-US", 0, QLatin1Char('\t'), {{15, 2, -3}}},
        {"degrees and minutes", "4 15.0 W;52 30.6 N;7\n", "en-US", 1, QLatin1Char(';'), {{-4.25, 52.51, 7}}},
        {"decimal degrees with letters after", "4.25W;52.51N;7\n", "en-US", 0, QLatin1Char(';'), {{-4.25, 52.51, 7}}},
        {"degrees, minutes, seconds", "4 15 36 E;52 30 36 S;7\n", "en-US", 2, QLatin1Char(';'), {{4.26, -52.51, 7}}},
    };
    for (const AsciiCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileAsciiImport reader;
        reader.settings.localeName = QString::fromLatin1(c.locale);
        reader.settings.coordinateFormat = static_cast<std::uint8_t>(c.format);
        const QString text = QString::fromLatin1(c.text);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(text.toUtf8());
        file.close();
        ASSERT_TRUE(reader.Load(file.fileName()));
        EXPECT_EQ(reader.Separator(), c.separator);
        ASSERT_EQ(reader.Points().size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(reader.Points()[i].x, c.points[i].x, 1e-9) << i;
            EXPECT_NEAR(reader.Points()[i].y, c.points[i].y, 1e-9) << i;
            EXPECT_NEAR(reader.Points()[i].z, c.points[i].z, 1e-9) << i;
        }
    }
}

// Every line gives its own point or is refused with its reason: no depth of the line before, no
// depth of 0 from a field that holds none, no repeated point for a blank line, no point at 0, 0
// for a header line, and degrees and minutes whose sign covers the whole value.
TEST(FileAsciiImport, LinesThatAreNoPointAreRefusedAndCounted)
{
    const struct {
        const char* name;
        const char* text;
        int format;
        char separator;
        std::vector<CFileAsciiImport::Point> points;
        const char* refused;
    } cases[] = {
        {"depth missing, N/A, a unit, infinity, blank lines",
         "1|2|3\n4|5\n\n6|7|N/A\n  \n8|9|12.5m\n10|11|1e999\n12|13|nan\n14|15|16\n", 0, 0,
         {{1, 2, 3}, {14, 15, 16}},
         "5 lines refused: 1 without a depth field, 4 with a depth that is no number"},
        {"header lines and coordinates that are no number",
         "1,2,3\nEasting,Northing,Depth\n4,x,6\n,7,8\n9,10\n1,234.5;2;3\n", 0, 0, {{1, 2, 3}},
         "5 lines refused: 1 with a longitude that is no number, 1 with a latitude that is no number, 1 without a "
         "longitude field, 2 without a depth field"},
        {"a position at no place on earth", "4.5,52.1,1\n181,52.1,2\n4.5,-90.5,3\n", 0, 0, {{4.5, 52.1, 1}},
         "2 lines refused: 2 at no place on earth (latitude beyond 90 or longitude beyond 180 degrees)"},
        {"degrees and minutes: the sign covers the whole value", "-4 15.000;52 30.000;7\n4 15.000 W;S -52 30;8\n"
         "Longitude;Latitude;Depth\n4 15.000;52 75.000;9\n4-15;52 30;10\n4x15.000;52 30;11\n",
         1, ';', {{-4.25, 52.5, 7}, {-4.25, -52.5, 8}},
         "4 lines refused: 2 with a longitude that is no angle (a character that is no part of an angle), 1 with a "
         "latitude that is no angle (minutes of 60 or more), 1 with a longitude that is no angle (a sign that is not "
         "before the degrees)"},
        {"degrees and minutes: a header line is no point at 0, 0", "Lon;Lat;Depth\n4 15 36 E;52 30 36 S;7\n", 2, ';',
         {{4.26, -52.51, 7}}, "1 lines refused: 1 with a longitude that is no angle (a character that is no part of an "
                              "angle)"},
        // Auto: a line before the one that fixes the separator is refused for the reason the
        // first separator that stands in it gives, or for want of any; a blank line is no record.
        {"Auto: the lines before the separator is found",
         "Easting,Northing,Depth\n12\n4.5;52.1\n\n4.5;52.1;7\n8;9;10\n8,9,10\n", 0, 0, {{4.5, 52.1, 7}, {8, 9, 10}},
         "4 lines refused: 1 with a longitude that is no number, 1 without a field separator (TAB, \";\", \",\", \"|\" "
         "or a blank), 1 without a depth field, 1 without a latitude field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFileAsciiImport reader;
        reader.settings.coordinateFormat = static_cast<std::uint8_t>(c.format);
        reader.settings.separator = static_cast<std::uint8_t>(c.separator ? c.separator : '?');
        ASSERT_TRUE(reader.ApplySettings());
        ASSERT_TRUE(reader.ReadPoints(QString::fromLatin1(c.text)));
        ASSERT_EQ(reader.Points().size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(reader.Points()[i].x, c.points[i].x, 1e-9) << i;
            EXPECT_NEAR(reader.Points()[i].y, c.points[i].y, 1e-9) << i;
            EXPECT_NEAR(reader.Points()[i].z, c.points[i].z, 1e-9) << i;
        }
        EXPECT_EQ(reader.Refusals().Summary(), QString::fromLatin1(c.refused));
    }
}

TEST(FileAsciiImport, FailuresLeaveNoPoint)
{
    const struct {
        const char* name;
        const char* text;
        const char* locale;
        int format;
        int skip;
        const char* error;
    } cases[] = {
        {"empty file", "", "en-US", 0, 0, "The file could not be read: it is empty."},
        {"no separator on any line", "12\nEasting\n", "en-US", 0, 0,
         "No line gave a point (2 lines refused: 2 without a field separator (TAB, \";\", \",\", \"|\" or a blank)); "
         "please check the import settings."},
        {"unknown locale", "1,2,3\n", "qq-ZZ", 0, 0, "The selected locale [qq-ZZ] could not be find on this system."},
        {"coordinate format 3", "1,2,3\n", "en-US", 3, 0, "An invalid coordinate format has been selected: [3]."},
        {"fewer lines than lines to skip", "1,2,3\n4,5,6\n", "en-US", 0, 2,
         "No line gave a point (it holds no lines); please check the import settings."},
        {"no line is a point", "Easting,Northing,Depth\n1,234.5;2;3\n4,5\n", "en-US", 0, 0,
         "No line gave a point (3 lines refused: 2 with a longitude that is no number, 1 without a depth field); "
         "please check the import settings."},
        {"degrees and minutes read as decimal degrees", "N50 29.380000,W104 41.039000,572.4\n", "en-US", 0, 0,
         "No line gave a point (1 lines refused: 1 with a longitude that is no number); please check the import "
         "settings."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(c.text);
        file.close();
        CFileAsciiImport reader;
        reader.settings.localeName = QString::fromLatin1(c.locale);
        reader.settings.coordinateFormat = static_cast<std::uint8_t>(c.format);
        reader.settings.linesToSkip = static_cast<std::uint8_t>(c.skip);
        CRawDataFile raw;
        EXPECT_FALSE(reader.Import(file.fileName(), &raw));
        EXPECT_EQ(raw.GetRecordCount(), 0u);
        EXPECT_EQ(reader.Error().toStdString(), c.error);
    }
    CFileAsciiImport reader;
    CRawDataFile raw;
    EXPECT_FALSE(reader.Import(QStringLiteral("/nonexistent/points.csv"), &raw));
    EXPECT_FALSE(reader.Import(QString(), &raw));
}

TEST(FileAsciiImport, PointsBecomeDepthAndPositionPairsOnTheStartDate)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("# x,y,z\n4.5,52.1,12.3\n4.6,52.2,13\n");
    file.close();
    CFileAsciiImport reader;
    reader.settings.linesToSkip = 1;
    reader.settings.draft = 0.5;
    reader.settings.startDate = 1700000000;
    CRawDataFile raw;
    ASSERT_TRUE(reader.Import(file.fileName(), &raw));
    ASSERT_EQ(raw.GetRecordCount(), 4u);
    const auto* d0 = static_cast<const CRawDataDepth*>(raw.records[0]);
    const auto* p0 = static_cast<const CRawDataPosition*>(raw.records[1]);
    const auto* d1 = static_cast<const CRawDataDepth*>(raw.records[2]);
    ASSERT_EQ(d0->type, RAWDATA_DEPTH);
    ASSERT_EQ(p0->type, RAWDATA_POSITION);
    EXPECT_DOUBLE_EQ(d0->depthHi, 12.8);
    EXPECT_EQ(d0->flags, 0x2);
    EXPECT_DOUBLE_EQ(p0->longitude, 4.5);
    EXPECT_DOUBLE_EQ(p0->latitude, 52.1);
    EXPECT_EQ(p0->flags, 0x1);
    EXPECT_DOUBLE_EQ(d0->time, 1700000000.0);
    EXPECT_DOUBLE_EQ(p0->time, 1700000000.0);
    EXPECT_DOUBLE_EQ(d1->time, 1700000001.0);
    EXPECT_DOUBLE_EQ(d1->depthHi, 13.5);

    CFileAsciiImport negative;
    negative.settings.draft = -2.0;
    CRawDataFile raw2;
    ASSERT_TRUE(negative.Import(file.fileName(), &raw2)) << "the comment line is refused, the others read";
    EXPECT_EQ(negative.Refusals().Summary(), QStringLiteral("1 lines refused: 1 with a longitude that is no number"));
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(raw2.records[0])->depthHi, 12.3) << "a negative draft is 0";
    EXPECT_DOUBLE_EQ(raw2.records[0]->time, 0.0) << "without a date, times count from 1970";
}

// Every track text of ../shared/testdata/texts into raw data, with the separator and format the
// surveyor chooses and with "Auto" and the format, latitude in the first field, longitude in the
// second and the height as the depth: every line with a height at its place in X_ref.csv within
// the rounding of the text; a line whose height field is empty has no depth and is refused as
// such (the first line of most of these tracks, before Auto has found the separator, too). With
// Auto the separator found is the one the file holds, and a title line that holds no separator
// is refused and counted. The files with marks also as a Windows-1252 file writes them.
TEST(FileAsciiImport, TrackTextsOfEveryShapeAtTheirReferencePlaces)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const std::vector<bvtest::STrackText> texts = bvtest::TrackTexts(folder);
    ASSERT_EQ(texts.size(), 36u) << "4 tracks in 7 shapes, the 2 shapes with marks also as Windows-1252";
    const QString work = bvtest::NewTempFolder(QStringLiteral("rawtexts"));
    for (const bvtest::STrackText& text : texts) {
        std::vector<bvtest::STrackPoint> withHeight;
        for (const bvtest::STrackPoint& p : text.reference)
            if (p.hasHeight)
                withHeight.push_back(p);
        const int withoutHeight = static_cast<int>(text.reference.size() - withHeight.size());
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 (%2), %3")
                             .arg(text.fileName, QLatin1String(text.encoding),
                                  automatic ? QStringLiteral("Auto") : QStringLiteral("separator chosen"))
                             .toStdString());
            // With Auto, the file's name as a title line first ("gps-360_dmm.txt": no separator).
            const QByteArray bytes = automatic ? text.fileName.toLatin1() + "\r\n" + text.bytes : text.bytes;
            const QString path = work + QLatin1Char('/') + QLatin1String(text.encoding) +
                                 (automatic ? QStringLiteral("auto-") : QString()) + text.fileName;
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(bytes), bytes.size());
            out.close();
            CFileAsciiImport reader;
            reader.settings.coordinateFormat = static_cast<std::uint8_t>(text.shape.format);
            reader.settings.separator = automatic ? '?' : static_cast<std::uint8_t>(text.shape.separator);
            reader.settings.xColumn = 2;
            reader.settings.yColumn = 1;
            reader.settings.zColumn = 3;
            const bool loaded = reader.Load(path);
            std::printf("[ texts    ] raw data %-36s %-12s %-4s %3zu of %3zu points, %d without a height\n",
                        qPrintable(text.fileName), text.encoding, automatic ? "Auto" : "", reader.Points().size(),
                        text.reference.size(), withoutHeight);
            EXPECT_TRUE(loaded) << qPrintable(reader.Refusals().Summary());
            EXPECT_EQ(reader.Separator(), QChar(QLatin1Char(text.shape.separator)));
            QStringList reasons;
            if (automatic)
                reasons << QStringLiteral("1 without a field separator (TAB, \";\", \",\", \"|\" or a blank)");
            if (withoutHeight > 0)
                reasons << QStringLiteral("%1 without a depth field").arg(withoutHeight);
            EXPECT_EQ(reader.Refusals().Summary().toStdString(),
                      reasons.isEmpty() ? std::string()
                                        : QStringLiteral("%1 lines refused: %2")
                                              .arg(withoutHeight + (automatic ? 1 : 0))
                                              .arg(reasons.join(QStringLiteral(", ")))
                                              .toStdString());
            EXPECT_EQ(reader.Points().size(), withHeight.size());
            if (reader.Points().size() != withHeight.size())
                continue;
            int away = 0;
            for (std::size_t i = 0; i < withHeight.size(); ++i) {
                const CFileAsciiImport::Point& p = reader.Points()[i];
                if (!bvtest::TrackPointWithin(text.shape, withHeight[i], p.y, p.x) ||
                    std::fabs(p.z - withHeight[i].height) > 1e-9) {
                    if (away++ == 0)
                        ADD_FAILURE() << "point " << i + 1 << " at " << p.y << ", " << p.x << ", " << p.z
                                      << " instead of " << withHeight[i].latitude << ", " << withHeight[i].longitude
                                      << ", " << withHeight[i].height;
                }
            }
            EXPECT_EQ(away, 0) << "points away from their place";
        }
    }
}

// Decimal degrees as other programs write them: a degree sign after the number and a hemisphere
// letter before or after it, read through the one reader of angle texts; the sign or letter
// covers the whole value.
TEST(FileAsciiImport, DecimalDegreesWithDegreeSignsAndLetters)
{
    CFileAsciiImport reader;
    reader.settings.separator = ';';
    ASSERT_TRUE(reader.ApplySettings());
    ASSERT_TRUE(reader.ReadPoints(QString::fromUtf8("13.714210°;45.273519°;211.2\n13.714210 ° W;S 45.273519°;1\n"
                                                    "w4.5;52.1n;2\n-4.5W;52.1;3\n4.5x°;52.1;4\n181°E;52.1;5\n")));
    const std::vector<CFileAsciiImport::Point> want = {
        {13.714210, 45.273519, 211.2}, {-13.714210, -45.273519, 1}, {-4.5, 52.1, 2}, {-4.5, 52.1, 3}};
    ASSERT_EQ(reader.Points().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(reader.Points()[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(reader.Points()[i].y, want[i].y, 1e-12) << i;
        EXPECT_NEAR(reader.Points()[i].z, want[i].z, 1e-12) << i;
    }
    EXPECT_EQ(reader.Refusals().Summary(),
              QStringLiteral("2 lines refused: 1 with a longitude that is no number, 1 at no place on earth (latitude "
                             "beyond 90 or longitude beyond 180 degrees)"));
}

// gpsbabel's unicsv of the four shared tracks (an empty cell where a fix lacks a value), with the
// columns a surveyor picks: longitude 3, latitude 2, depth 5 (Altitude). Every line with an
// altitude gives the point of its reference line with that altitude, whatever cells before it are
// empty; a line with an empty altitude cell is refused as one without a depth, and the column
// names as a line that is no point; with the separator chosen and with Auto.
TEST(FileAsciiImport, UnicsvEmptyCellsKeepTheirColumns)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const std::vector<bvtest::SUnicsvText> texts = bvtest::UnicsvTexts(folder);
    ASSERT_EQ(texts.size(), 4u);
    for (const bvtest::SUnicsvText& text : texts) {
        std::vector<bvtest::STrackPoint> want;
        for (const bvtest::STrackPoint& r : text.rows)
            if (r.hasHeight)
                want.push_back(r);
        const int empty = static_cast<int>(text.rows.size() - want.size());
        for (const char separator : {',', '?'}) {
            SCOPED_TRACE(QStringLiteral("%1, separator %2").arg(text.name).arg(QLatin1Char(separator)).toStdString());
            CFileAsciiImport reader;
            reader.settings.separator = static_cast<std::uint8_t>(separator);
            reader.settings.xColumn = 3;
            reader.settings.yColumn = 2;
            reader.settings.zColumn = 5;
            const bool loaded = reader.Load(text.path);
            std::printf("[ unicsv   ] raw data %-24s %c %3zu of %3zu points, %d without an altitude\n",
                        qPrintable(text.name), separator, reader.Points().size(), text.rows.size(), empty);
            EXPECT_TRUE(loaded);
            EXPECT_EQ(reader.Separator(), QLatin1Char(','));
            QString reasons = QStringLiteral("1 with a longitude that is no number");
            if (empty > 0)
                reasons += QStringLiteral(", %1 without a depth field").arg(empty);
            EXPECT_EQ(reader.Refusals().Summary().toStdString(),
                      QStringLiteral("%1 lines refused: %2").arg(empty + 1).arg(reasons).toStdString());
            ASSERT_EQ(reader.Points().size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                const CFileAsciiImport::Point& p = reader.Points()[i];
                EXPECT_EQ(p.x, want[i].longitude) << i;
                EXPECT_EQ(p.y, want[i].latitude) << i;
                EXPECT_EQ(p.z, want[i].height) << i;
            }
        }
    }
}

// The same tracks as a spreadsheet writes them as TSV, cut to the columns latitude, longitude,
// altitude, speed and course (the altitude the depth), with the names line skipped and without
// it, in every shape lines take around a TSV's rows (support/PointTexts.h: a preamble, a units
// row, comments, a footer, rows leaving off their empty last cells, the altitude the last column
// left off where empty), LF and CRLF: Auto reads them exactly as TAB chosen does, every fix with
// its altitude and every fix without one refused as one without a depth, never read from the speed.
TEST(FileAsciiImport, UnicsvMadeTsvReadsWithAutoAsWithTab)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const std::vector<bvtest::SUnicsvText> texts = bvtest::UnicsvTexts(folder);
    ASSERT_EQ(texts.size(), 4u);
    const QString temp = bvtest::NewTempFolder(QStringLiteral("unicsvtsv"));
    for (const bvtest::SUnicsvText& text : texts) {
        std::vector<bvtest::STrackPoint> want;
        for (const bvtest::STrackPoint& r : text.rows)
            if (r.hasHeight)
                want.push_back(r);
        const int empty = static_cast<int>(text.rows.size() - want.size());
        QList<QList<QByteArray>> rows;
        const QList<QByteArray> lines = text.bytes.trimmed().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines[i].trimmed().split(',');
            ASSERT_GE(cells.size(), 7);
            rows.push_back({cells[1], cells[2], cells[4], cells[5], cells[6]});
        }
        for (const bvtest::ETsvShape shape : bvtest::TsvShapes()) {
            for (const bool namesLine : {true, false}) {
                for (const bool crlf : {false, true}) {
                    const bvtest::SShapedTsv tsv = bvtest::ShapeTsv(
                        shape, namesLine ? "Latitude\tLongitude\tAltitude\tSpeed\tCourse" : QByteArray(), rows, 2, crlf);
                    const QString path = temp + QStringLiteral("/%1.txt").arg(text.name);
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    ASSERT_EQ(file.write(tsv.bytes), tsv.bytes.size());
                    file.close();
                    SCOPED_TRACE(QStringLiteral("%1, %2, %3 names line, %4")
                                     .arg(text.name, QLatin1String(bvtest::TsvShapeName(shape)))
                                     .arg(namesLine ? 1 : 0)
                                     .arg(crlf ? QStringLiteral("CRLF") : QStringLiteral("LF"))
                                     .toStdString());
                    CFileAsciiImport automatic, tab;
                    for (CFileAsciiImport* reader : {&automatic, &tab}) {
                        reader->settings.separator = static_cast<std::uint8_t>(reader == &automatic ? '?' : '\t');
                        reader->settings.linesToSkip = static_cast<std::uint8_t>(tsv.names);
                        reader->settings.xColumn = 2;
                        reader->settings.yColumn = 1;
                        reader->settings.zColumn = 3;
                        EXPECT_TRUE(reader->Load(path));
                        EXPECT_EQ(reader->Separator(), QLatin1Char('\t'));
                        EXPECT_EQ(reader->Points().size(), want.size());
                        for (std::size_t i = 0; reader->Points().size() == want.size() && i < want.size(); ++i) {
                            const CFileAsciiImport::Point& p = reader->Points()[i];
                            EXPECT_EQ(p.x, want[i].longitude) << i;
                            EXPECT_EQ(p.y, want[i].latitude) << i;
                            EXPECT_EQ(p.z, want[i].height) << i;
                        }
                    }
                    std::printf("[ unicsv   ] raw data TSV %-24s %-22s %d %s %3zu of %3zu points, %d without an altitude\n",
                                qPrintable(text.name), bvtest::TsvShapeName(shape), namesLine ? 1 : 0, crlf ? "CRLF" : "LF",
                                automatic.Points().size(), text.rows.size(), empty);
                    EXPECT_EQ(automatic.Refusals().Summary().toStdString(), tab.Refusals().Summary().toStdString());
                    // Every fix without an altitude is refused, and every line that is no row.
                    EXPECT_EQ(tab.Refusals().Total(), empty + tsv.extras);
                    EXPECT_EQ(automatic.Refusals().note.toStdString(), std::string());
                }
            }
        }
    }
}

// Small lines with the columns 3 (x), 4 (y) and 5 (z): every separator but a blank ends a field,
// so an empty cell keeps its column at every separator the reader takes ("1,,2,3" has four
// fields); blanks align columns. A line whose chosen field is empty gives no point and is told.
TEST(FileAsciiImport, EmptyFieldsKeepTheirColumnAtEverySeparator)
{
    const struct {
        const char* line;
        char separator;
        bool read;
        const char* reason;
    } cases[] = {
        {"7,,4.5,52.1,3", ',', true, ""},
        {"7;;4.5;52.1;3", ';', true, ""},
        {"7||4.5|52.1|3", '|', true, ""},
        {"7\t\t4.5\t52.1\t3", '\t', true, ""},
        {"  7   a    4.5  52.1   3  ", ' ', true, ""},
        {"7\t a \t4.5\t52.1\t3\t\t", '\t', true, ""},
        {",,4.5,52.1,3,,", ',', true, ""},
        {"7,a,4.5,,3", ',', false, "without a latitude field"},
        {"7,a,4.5,52.1,", ',', false, "without a depth field"},
        {"7,a,4.5,52.1, ", ',', false, "without a depth field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CFileAsciiImport reader;
        reader.settings.separator = static_cast<std::uint8_t>(c.separator);
        reader.settings.xColumn = 3;
        reader.settings.yColumn = 4;
        reader.settings.zColumn = 5;
        ASSERT_TRUE(reader.ApplySettings());
        EXPECT_EQ(reader.ReadPoints(QString::fromLatin1(c.line)), c.read);
        if (c.read) {
            ASSERT_EQ(reader.Points().size(), 1u);
            EXPECT_EQ(reader.Points()[0].x, 4.5);
            EXPECT_EQ(reader.Points()[0].y, 52.1);
            EXPECT_EQ(reader.Points()[0].z, 3.0);
            EXPECT_EQ(reader.Refusals().Total(), 0);
        } else {
            EXPECT_TRUE(reader.Points().empty());
            EXPECT_EQ(reader.Refusals().Summary().toStdString(),
                      QStringLiteral("1 lines refused: 1 %1").arg(QLatin1String(c.reason)).toStdString());
        }
    }
}

// Texts of other programs read whole: numpy's savetxt (every number in exponent form, blanks
// between them) in decimal degrees, and ogr2ogr's CSV of a GPX track with a blank line after its
// column names (the names told as a line that is no point, the blank line passed over).
TEST(FileAsciiImport, NumpyExponentsAndOgrCsvWithItsHeaderReadWhole)
{
    QString python;
    BV_REQUIRE_NUMPY(python);
    BV_REQUIRE_PEER("ogr2ogr");
    const QString folder = bvtest::SharedTestData();
    BV_REQUIRE_SHARED_DATA(folder);
    const QString work = bvtest::NewTempFolder(QStringLiteral("rawothers"));
    const std::vector<std::array<double, 3>> rows = bvtest::NumpyTrackRows(folder);
    const QString numpy = work + QStringLiteral("/numpy.txt");
    ASSERT_TRUE(bvtest::NumpySaveText(python, numpy, rows));
    const bvtest::SOgrCsv ogr = bvtest::OgrTrackCsv(folder + QStringLiteral("/gpx/around-visnjan-with-car.gpx"), work);
    ASSERT_FALSE(ogr.points.empty());
    const struct {
        QString path;
        char separator;
        int zColumn;
        const std::vector<std::array<double, 3>>& want;
        QString refused;
    } cases[] = {
        {numpy, ' ', 3, rows, QString()},
        {numpy, '?', 3, rows, QString()},
        {ogr.path, ',', 6, ogr.points, QStringLiteral("1 lines refused: 1 with a longitude that is no number")},
        {ogr.path, '?', 6, ogr.points, QStringLiteral("1 lines refused: 1 with a longitude that is no number")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, separator %2").arg(c.path).arg(QLatin1Char(c.separator)).toStdString());
        CFileAsciiImport reader;
        reader.settings.separator = static_cast<std::uint8_t>(c.separator);
        reader.settings.xColumn = 1;
        reader.settings.yColumn = 2;
        reader.settings.zColumn = static_cast<std::uint8_t>(c.zColumn);
        EXPECT_TRUE(reader.Load(c.path));
        std::printf("[ others   ] raw data %-40s %c %4zu of %4zu points\n", qPrintable(QFileInfo(c.path).fileName()),
                    c.separator, reader.Points().size(), c.want.size());
        EXPECT_EQ(reader.Refusals().Summary().toStdString(), c.refused.toStdString());
        ASSERT_EQ(reader.Points().size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(reader.Points()[i].x, c.want[i][0]) << i;
            EXPECT_EQ(reader.Points()[i].y, c.want[i][1]) << i;
            EXPECT_EQ(reader.Points()[i].z, c.want[i][2]) << i;
        }
    }
}

// Texts whose columns TABs separate or align (support/PointTexts.h) with "Auto": a TSV, whatever
// lines stand around its rows (a preamble, units, comments, a footer, rows that leave off empty
// cells, LF or CRLF), gives exactly the points and refusals TAB chosen gives: its empty cell keeps
// its column, a row whose depth or latitude cell is empty or missing is refused as one without it,
// never read from the cell beside it. Text whose TABs align its columns is split at runs of TABs,
// every row's point, and the closing message says so; where every row read at TAB leaves a chosen
// column empty nothing is read, and the message names blanks.
TEST(FileAsciiImport, AutoReadsTabAlignedColumnsAndKeepsATsvsEmptyCells)
{
    const auto read = [](const bvtest::STabText& text, char separator, CFileAsciiImport& reader) {
        reader.settings.separator = static_cast<std::uint8_t>(separator);
        reader.settings.xColumn = static_cast<std::uint8_t>(text.idColumns + 1);
        reader.settings.yColumn = static_cast<std::uint8_t>(text.idColumns + 2);
        reader.settings.zColumn = static_cast<std::uint8_t>(text.idColumns + 3);
        reader.settings.linesToSkip = static_cast<std::uint8_t>(text.names);
        return reader.ApplySettings() && reader.ReadPoints(QString::fromLatin1(text.bytes));
    };
    const auto expectPoints = [](const std::vector<CFileAsciiImport::Point>& got, const std::vector<bvtest::STabRow>& want) {
        EXPECT_EQ(got.size(), want.size());
        for (std::size_t i = 0; got.size() == want.size() && i < want.size(); ++i) {
            EXPECT_EQ(got[i].x, want[i].x) << i;
            EXPECT_EQ(got[i].y, want[i].y) << i;
            EXPECT_EQ(got[i].z, want[i].z) << i;
        }
    };
    for (const bvtest::STabText& text : bvtest::TabTexts()) {
        SCOPED_TRACE(text.what);
        CFileAsciiImport automatic, tab;
        const bool readAuto = read(text, '?', automatic);
        const bool readTab = read(text, '\t', tab);
        QString missing;
        int count = 0;
        const std::vector<bvtest::STabRow> want = bvtest::TabPoints(text, missing, &count);
        std::printf("[ tabs     ] raw data %-70s %zu of %zu points\n", text.what.c_str(), automatic.Points().size(),
                    want.size());
        if (text.tabAlike) {
            // A TSV: exactly what TAB gives, which is every row with its cells.
            expectPoints(tab.Points(), want);
            expectPoints(automatic.Points(), want);
            EXPECT_EQ(readAuto, readTab);
            EXPECT_EQ(automatic.Refusals().Summary().toStdString(), tab.Refusals().Summary().toStdString());
            if (text.extras == 0) {
                EXPECT_EQ(bvtest::RefusedFor(tab.Refusals(), QStringLiteral("without a %1 field").arg(missing)),
                          missing.isEmpty() ? 0 : count);
            }
            EXPECT_EQ(tab.Refusals().Total(), count + text.extras);
            if (!want.empty()) {
                EXPECT_EQ(automatic.Separator(), QLatin1Char('\t'));
            }
        } else if (!text.leftEmpty) {
            // TAB-aligned: every row's point, the split told.
            expectPoints(automatic.Points(), want);
            EXPECT_EQ(automatic.Separator(), QChar(fieldseparator::kTabRuns));
            EXPECT_EQ(automatic.Refusals().ImportedInPart(static_cast<int>(want.size())).toStdString(),
                      fieldseparator::AlignedNote().toStdString());
        } else {
            expectPoints(automatic.Points(), {});
            EXPECT_EQ(automatic.Refusals().Summary().toStdString(), tab.Refusals().Summary().toStdString());
            EXPECT_EQ(automatic.Refusals().Total(), static_cast<int>(text.rows.size()));
        }
        // Where every row read at TAB leaves a chosen column empty, the closing message names blanks.
        if (text.leftEmpty) {
            EXPECT_FALSE(readAuto);
            EXPECT_EQ(automatic.Error().toStdString(),
                      QStringLiteral("No line gave a point (%1; %2); please check the import settings.")
                          .arg(tab.Refusals().Summary(), fieldseparator::ColumnsLeftEmptyNote())
                          .toStdString());
        }
        EXPECT_EQ(automatic.Refusals().note.toStdString(),
                  (text.leftEmpty  ? fieldseparator::ColumnsLeftEmptyNote()
                   : text.tabAlike ? QString()
                                   : fieldseparator::AlignedNote())
                      .toStdString());
        EXPECT_EQ(tab.Refusals().note.toStdString(), std::string());
    }
}
