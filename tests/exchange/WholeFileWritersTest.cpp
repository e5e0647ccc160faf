// Files written whole: under a file-size limit, as on a nearly full disk, every writer that
// replaces a file leaves the old file byte for byte, returns failure and tells the file and the
// reason in the log; no half-written file is left beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <vector>

#include "acquisition/RawDataFile.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "formats/FileNmea.h"
#include "formats/FileQGC.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "map/readers/FileGpx.h"
#include "processing/FileMatrix.h"
#include "project/FileVessel.h"
#include "project/ProjectBackups.h"
#include "project/Waypoints.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// A file that can't be opened gives a marker text, so a lost file is not mistaken for an empty one
// when contents are compared.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folder as well, which the Backups and RawData cases rely on. True only when
// the whole content was accepted.
bool Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Hidden and system entries are listed too, so a temporary file whose name starts with a dot is
// noticed. Sorting by name lets two listings be compared directly.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// An earlier file of 4,033 bytes, as the surveyor's file the writer is about to replace.
QByteArray OldFile()
{
    // The size stays below the 6000-byte limit, so the old file could exist under it, while the
    // files that replace it could not.
    QByteArray old;
    for (int i = 0; old.size() < 4033; ++i)
        old += QByteArray::number(i) + " earlier content\n";
    return old.left(4033);
}

// For each case prepare runs once, without the limit, and write runs twice on the same file: first
// under the limit, then without it. So write has to build its own objects on each call and leave
// nothing behind that would change the second run.
struct SWriterCase {
    const char* what;
    // Makes what the writer needs below the folder, returns the file it replaces.
    std::function<QString(const QString& folder)> prepare;
    // Runs the writer on that file; true when it says it succeeded.
    std::function<bool(const QString& file)> write;
    // The line the log must hold, with %1 for the file; a regular expression.
    QString told;
};

// A route of 200 waypoints: every route file of it is larger than the limit.
void FillRoute(CRoute& route)
{
    // The limit leaves 6000 / 200 = 30 bytes for a waypoint, less than a name with two coordinates
    // and their markup or separators takes up. With fewer waypoints a route file might fit, and
    // the failure would not occur.
    for (int i = 0; i < 200; ++i) {
        auto* w = new CWaypoint;
        w->name = QStringLiteral("WPT%1").arg(i, 3, 10, QLatin1Char('0'));
        w->latitude = 52.0 + i / 1000.0;
        w->longitude = 4.0 + i / 1000.0;
        route.Add(w);
    }
}

// A path may hold characters such as a dot that mean something in a regular expression; escaped,
// they match only themselves.
QString Quoted(const QString& path)
{
    return QRegularExpression::escape(path);
}

} // namespace

TEST(WholeFileWriters, UnderAFileSizeLimitTheOldFileStaysAndTheFailureIsTold)
{
    // Has to lie between the 4033 bytes of the old file and the smallest file written by the
    // cases.
    constexpr std::uint64_t kLimit = 6000;
    // The system's own text for the error EFBIG. The patterns below contain it literally, so they
    // need messages in English.
    const QString tooLarge = QStringLiteral("File too large");
    const std::vector<SWriterCase> cases = {
        {"route planner GPX export",
         [](const QString& folder) { return folder + QStringLiteral("/route.gpx"); },
         [](const QString& file) {
             // The writers return 0 for success, which each case turns into true.
             CRoute route;
             FillRoute(route);
             return CFileGpx().WriteRoute(file, &route) == 0;
         },
         QStringLiteral("^\\[GPX\\] The route could not be written to \\[%1\\] \\(File too large\\); a file that was there "
                        "is left as it was\\.$")},
        {"route planner NMEA export",
         [](const QString& folder) { return folder + QStringLiteral("/route.txt"); },
         [](const QString& file) {
             CRoute route;
             FillRoute(route);
             return CFileNmea::WriteRoute(file, &route) == 0;
         },
         QStringLiteral("^\\[Route\\] The route could not be written to \\[%1\\] \\(File too large\\); a file that was there "
                        "is left as it was\\.$")},
        {"route planner QGC export",
         [](const QString& folder) { return folder + QStringLiteral("/route.waypoints"); },
         [](const QString& file) {
             CRoute route;
             FillRoute(route);
             return CFileQGC::WriteRoute(file, &route) == 0;
         },
         QStringLiteral("^\\[Route\\] The route could not be written to \\[%1\\] \\(File too large\\); a file that was there "
                        "is left as it was\\.$")},
        {"vessel designer save",
         [](const QString& folder) { return folder + QStringLiteral("/boat.xml"); },
         [](const QString& file) {
             auto* set = new CShapes;
             set->SetViewCode(1);
             auto* hull = new CShapePolyline;
             for (int i = 0; i < 200; ++i)
                 hull->AddPoint(i * 0.125, i * -0.25, 0.5);
             set->Add(hull);
             std::vector<CShapes*> sets{set};
             CFileVessel writer;
             const bool ok = writer.Save(file, sets) == 0;
             // The set is deleted after Save has returned, as the vector holds a bare pointer to
             // it.
             delete set;
             return ok;
         },
         QStringLiteral("^\\[Vessel\\] The vessel file \\[%1\\] could not be written \\(File too large\\); a file that was "
                        "there is left as it was\\.$")},
        {"configuration export",
         [](const QString& folder) { return folder + QStringLiteral("/exported.xml"); },
         [](const QString& file) { return CConfiguration().SaveFile(file) == 0; },
         QStringLiteral("^\\[Config\\] The settings could not be written to %1 \\(File too large\\); a file that was there "
                        "is left as it was\\.$")},
        {"settings copied into the project's backups",
         [](const QString& folder) {
             // A sound configuration larger than the limit.
             QFile::remove(GetColorsFolder() + QStringLiteral("default.xml"));
             // This replaces the config.xml in the configuration folder itself, which is the
             // source CopySettings reads and the folder that %2 stands for in the pattern.
             Put(GetConfigFolder() + QStringLiteral("config.xml"), Bytes(bvtest::FixturePath(QStringLiteral("config/default-config.xml"))));
             return folder + QStringLiteral("/Backups/config.xml");
         },
         [](const QString& file) {
             // CopySettings takes the path of a project file and finds the Backups folder beside
             // it. cleanPath turns folder/Backups/../Harbour.bvp into folder/Harbour.bvp; the
             // project file itself is not created.
             CProjectBackups::CopySettings(QDir::cleanPath(QFileInfo(file).absolutePath() + QStringLiteral("/../Harbour.bvp")),
                                           QString());
             // Success is judged by comparing the copy with its source.
             return Bytes(file) == Bytes(GetConfigFolder() + QStringLiteral("config.xml"));
         },
         QStringLiteral("^\\[Project\\] \\[%2config\\.xml\\] could not be copied to \\[%1\\] \\(File too large\\); the copy "
                        "that was there is left as it was\\.$")},
        {"raw data file copied into the project's backups",
         [](const QString& folder) {
             // 8000 bytes, so the copy breaks off at the limit.
             Put(folder + QStringLiteral("/RawData/RAW00001"), QByteArray(8000, 'r'));
             return folder + QStringLiteral("/Backups/RAW00001");
         },
         [](const QString& file) {
             CRawDataFile raw;
             // Just the source is given; CopyToBackups works out the target in Backups itself,
             // which has to be the file the case named.
             raw.path = QFileInfo(file).absolutePath() + QStringLiteral("/../RawData/RAW00001");
             raw.path = QDir::cleanPath(raw.path);
             return raw.CopyToBackups() == 0;
         },
         QStringLiteral("^\\[Survey\\] Failed to copy raw data file \\[.*/RawData/RAW00001\\] to \\[%1\\]: File too large; "
                        "the copy that was there is left as it was\\.$")},
        {"matrix file written in a stream",
         [](const QString& folder) { return folder + QStringLiteral("/depths.mtx"); },
         [](const QString& file) {
             CFileMatrix matrix;
             if (matrix.BeginStream(file, 100, 100, 0.0, 0.0, 99.0, 99.0) != 0)
                 return false;
             const std::vector<float> values(10000, -12.5f);
             // What this call returns is not used: a failed write has to be remembered by the
             // matrix and reported by EndStream. The pattern accepts any number of values written,
             // as it does not fix how far the writing got.
             matrix.StreamValues(values.data(), values.size());
             return matrix.EndStream() == 0;
         },
         QStringLiteral("^\\[Matrix\\] Writing matrix file failed \\(File too large\\), \\d+ of 10000 data values were "
                        "written, file = \\[%1\\]; a file that was there is left as it was\\.$")},
    };
    const QByteArray old = OldFile();
    for (const SWriterCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("whole"));
        // Cleaned so that the path has the same form as in the log line it is matched against.
        const QString file = QDir::cleanPath(c.prepare(folder));
        // Comes after prepare and before the listing, so the list taken next already holds the old
        // file.
        ASSERT_TRUE(Put(file, old));
        const QStringList before = Entries(QFileInfo(file).absolutePath());
        bvtest::CLogCapture log;
        bool written = true;
        {
            // The limit ends with this block. The checks, and above all the second write, have to
            // run without it.
            bvtest::CFileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.IsActive());
            written = c.write(file);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(Bytes(file), old) << "the old file is byte for byte as it was";
        EXPECT_EQ(Entries(QFileInfo(file).absolutePath()), before) << "no half-written file is left beside it";
        // Plain replacement instead of arg(), since most patterns have no %2 and arg() warns about
        // a missing marker.
        const QRegularExpression told(
            QString(c.told).replace(QStringLiteral("%1"), Quoted(file)).replace(QStringLiteral("%2"), Quoted(GetConfigFolder())));
        // Warnings count as well, because a case does not say at which of the two levels its
        // writer reports.
        const QStringList errors = log.Texts(LOG_ERROR) + log.Texts(LOG_WARNING);
        // Exactly one matching line: the failure is neither silent nor told twice.
        EXPECT_EQ(errors.filter(told).size(), 1) << qPrintable(errors.join(QLatin1Char('\n')));
        EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(tooLarge)) << qPrintable(errors.join(QLatin1Char('\n')));

        // Without the limit the same writer replaces the file.
        EXPECT_TRUE(c.write(file));
        EXPECT_NE(Bytes(file), old);
        // After a success the folder holds the same names as before: the file was replaced under
        // its own name and nothing was left beside it.
        EXPECT_EQ(Entries(QFileInfo(file).absolutePath()), before);
    }
}
