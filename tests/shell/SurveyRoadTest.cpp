// The road of one measurement: the Simulator plug-in loaded from the staged Plugins folder posts
// its records, the main frame routes them into the recording file, and the RAW file written when
// recording stops is checked against GeographicLib's GeodSolve and PROJ's cs2cs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cmath>

#include "support/TestSupport.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Titles are compared whole, and a window that exists but is hidden counts as not found, so the
// caller must be ready for null.
QWidget* FindTopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

// Gives the double's bytes as they lie in memory, in the machine's own byte order. The array makes
// its own copy, so the result outlives the parameter v.
QByteArray Bytes(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// Turns a program's printed table into numbers, one row for each line. Tabs and runs of spaces are
// folded into single spaces first, so the output of both programs reads alike. A field that is not
// a number becomes 0.0 and keeps its column.
std::vector<std::vector<double>> Rows(const QByteArray& output)
{
    std::vector<std::vector<double>> rows;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        std::vector<double> row;
        for (const QByteArray& f : fields)
            if (!f.isEmpty())
                row.push_back(std::strtod(f.constData(), nullptr));
        // The empty piece after the last newline must not become a row, since callers compare the
        // row count with the number of positions.
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(SurveyRoad, SimulatorRecordsThreeSecondsIntoARawFile)
{
    BV_REQUIRE_PEER("GeodSolve");
    BV_REQUIRE_PEER("cs2cs");

    // The simulation's start: position, heading and speed as the user left them in the window.
    const double startLat = 51.925635, startLon = 4.111888, heading = 37.5, knots = 12.0;
    const QString section = QStringLiteral("Preferences/Simulator");
    // The start position goes in as raw doubles, so no rounding to text shifts the point the first
    // step is measured from.
    CProfile::WriteBinary(section, QStringLiteral("Lat"), Bytes(startLat));
    CProfile::WriteBinary(section, QStringLiteral("Lon"), Bytes(startLon));
    CProfile::WriteString(section, QStringLiteral("Heading"), QStringLiteral("37.5"));
    CProfile::WriteString(section, QStringLiteral("Speed"), QStringLiteral("12.0"));
    CProfile::WriteString(section, QStringLiteral("DepthL"), QStringLiteral("12.25"));
    CProfile::WriteString(section, QStringLiteral("DepthH"), QStringLiteral("11.50"));
    // All three groups must be on for the full set of records expected of each tick below.
    for (const char* on : {"EnableSounder", "EnableMotion", "EnableVelocity"})
        CProfile::WriteInt(section, QString::fromLatin1(on), 1);

    CSurveyApp app;
    app.InitCollections();
    // EPSG:32631 is UTM zone 31 north, from 0 to 6 degrees east, which holds the start longitude
    // of 4.111888. The cs2cs run below must name the same zone.
    CCoordSys utm;
    utm.gridId = 32631;
    app.cfg->SetMapCoordSys(utm);
    ASSERT_EQ(app.cfg->GetMapCoordSys().gridId, 32631);

    // Id 3 is what the simulator's records are recognised by in the file. The test still owns this
    // object after SetDevices and frees it itself.
    auto* device = new CDeviceConfig();
    device->id = 3;
    device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    app.config->SetDevices({device});
    delete device;

    const QString folder = bvtest::NewTempFolder(QStringLiteral("road"));
    ASSERT_TRUE(CreateProjectFolders(folder));
    ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Road.prj")));

    // Built before the plug-ins start, so the main window is there when the simulator opens its
    // own. Declared after app, it is also destroyed before the app it points to.
    CMainFrame frame(&app);
    app.StartPlugins();
    ASSERT_EQ(app.devices.size(), 1u);
    ASSERT_NE(app.devices[0]->plugin, nullptr) << "Simulator.so did not start";
    QWidget* window = FindTopLevel(QStringLiteral("Tervaloquine Bathovista Simulator"));
    ASSERT_NE(window, nullptr);

    // Recording has to run before the simulator starts: if the first fix were missed, the first
    // recorded position would lie two steps from the start point and fail the check below.
    ASSERT_EQ(frame.OnToggleRecording(), 1);
    CRawDataFile* recording = frame.GetActiveRawDataFile();
    ASSERT_NE(recording, nullptr);
    EXPECT_FALSE(app.OpenProject(folder + QStringLiteral("/Other.prj"))) << "another project while recording";

    window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    // Enough ticks for the checks below, however long a loaded machine takes for them.
    ASSERT_TRUE(bvtest::PumpUntil([recording] {
        int positions = 0;
        for (const CRawData* r : recording->records)
            positions += r->type == RAWDATA_POSITION ? 1 : 0;
        return positions >= 25;
    }, 30000));
    window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    bvtest::PumpFor(100); // fixes of a step under way land within 100 ms; none come after Stop
    // Stopped only after the wait above, because a tick cut off halfway would break the count of
    // records per position.
    ASSERT_EQ(frame.OnToggleRecording(), 0);
    app.StopPlugins();

    // The file as written.
    CRawDataFile file;
    const QString path = recording->path;
    // Loaded into a second object, so the checks see what reached the disk and not the records
    // still in memory.
    ASSERT_EQ(file.Load(&path), 0) << qPrintable(path);
    std::vector<const CRawDataPosition*> positions;
    std::vector<int> types;
    int markers = 0;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        // The simulator's own depths have the same type but carry device 3, so the device number
        // tells them apart.
        if (r->type == RAWDATA_DEPTH && r->GetDevice() == 0) {
            ++markers;   // the depth start markers the file writes before the records
            continue;
        }
        types.push_back(r->type);
        EXPECT_EQ(r->GetDevice(), 3);
        if (r->type == RAWDATA_POSITION)
            positions.push_back(static_cast<const CRawDataPosition*>(r));
    }
    EXPECT_EQ(markers, 2);
    ASSERT_GE(positions.size(), 20u);
    ASSERT_LE(positions.size(), 40u);
    // The records of one tick in the order they must appear. Record 9, for example, is checked
    // against entry 9 % 8 = 1, RAWDATA_DOP.
    const std::vector<int> tick = {RAWDATA_POSITION, RAWDATA_DOP, RAWDATA_GPS, RAWDATA_DEPTH,
                                   RAWDATA_SPEED, RAWDATA_HEADING, RAWDATA_MOTION, RAWDATA_SOUND};
    ASSERT_EQ(types.size(), positions.size() * tick.size());
    for (size_t i = 0; i < types.size(); ++i)
        ASSERT_EQ(types[i], tick[i % tick.size()]) << "record " << i;

    // Each position is one 0.1 s step on the heading from the one before (the first from the
    // start point).
    const double step = knots * 0.05144444444;
    QByteArray input = QByteArray::number(startLat, 'f', 9) + ' ' + QByteArray::number(startLon, 'f', 9) + ' ' +
                       QByteArray::number(heading, 'f', 3) + ' ' + QByteArray::number(step, 'f', 9) + '\n';
    // Each line starts from a recorded position, so errors do not add up along the track. The last
    // position starts no line, which leaves as many lines as positions. Nine decimals of a degree
    // are about 0.1 mm.
    for (size_t i = 0; i + 1 < positions.size(); ++i)
        input += QByteArray::number(positions[i]->latitude, 'f', 9) + ' ' +
                 QByteArray::number(positions[i]->longitude, 'f', 9) + ' ' + QByteArray::number(heading, 'f', 3) +
                 ' ' + QByteArray::number(step, 'f', 9) + '\n';
    int code = -1;
    const auto direct = Rows(bvtest::RunProgram(QStringLiteral("GeodSolve"), {QStringLiteral("-p"), QStringLiteral("9")},
                                                input, &code));
    ASSERT_EQ(code, 0);
    ASSERT_EQ(direct.size(), positions.size());
    const double a = 6378137.0;
    // Degrees become metres on a sphere of the WGS84 equatorial radius, close enough for such
    // small differences. An error of 0.00000001 degree is 1.1 mm northward and fails, but only 0.7
    // mm eastward at this latitude, where the cosine is about 0.62.
    for (size_t i = 0; i < positions.size(); ++i) {
        const double north = (positions[i]->latitude - direct[i][0]) * kPi / 180.0 * a;
        const double east = (positions[i]->longitude - direct[i][1]) * kPi / 180.0 * a *
                            std::cos(direct[i][0] * kPi / 180.0);
        EXPECT_LT(std::hypot(north, east), 0.001) << "position " << i;
    }

    // Grid coordinates were completed by the router in the project's UTM zone.
    QByteArray geo;
    for (const CRawDataPosition* p : positions) {
        EXPECT_EQ(p->flags & 0x7, 0x7);
        geo += QByteArray::number(p->latitude, 'f', 9) + ' ' + QByteArray::number(p->longitude, 'f', 9) + '\n';
    }
    // EPSG:4326 takes latitude before longitude, hence the order in geo, and the UTM result comes
    // back as easting, then northing. Four decimals keep the rounding well under the 2 mm allowed.
    const auto grid = Rows(bvtest::RunProgram(QStringLiteral("cs2cs"),
                                              {QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("EPSG:4326"),
                                               QStringLiteral("EPSG:32631")}, geo, &code));
    ASSERT_EQ(code, 0);
    ASSERT_EQ(grid.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_NEAR(positions[i]->easting, grid[i][0], 0.002) << "position " << i;
        EXPECT_NEAR(positions[i]->northing, grid[i][1], 0.002) << "position " << i;
    }
}
