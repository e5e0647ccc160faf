// Project-wide operations: converting a project to another map projection (checked against PROJ's
// cs2cs, with failures injected half-way) and cloning a part of it into a new project (checked
// with xmllint).
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <map>

#include "ShellProjectObjects.h"
#include "ShellTestHelpers.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataFileHost.h"
#include "acquisition/RawDataPosition.h"
#include "canvas/ShapeVertex.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "shell/dialogs/DialogCloneProject.h"
#include "shell/dialogs/DialogConvertProject.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

using namespace shelltest;

namespace {

// Vertical unit codes that the fixture puts into its two user systems: feet in the old one, US
// survey feet in the new one. ReprojUsFeetFromFeet holds the matching factors, so a change of unit
// here needs a change there too.
constexpr std::int32_t kReprojFoot = 9002;
constexpr std::int32_t kReprojUsFoot = 9003;

// Splits program output into numbers at any run of blanks, tabs or line ends, because simplified()
// turns each run into one space. A word that is not a number comes out as 0.0, since strtod then
// converts nothing; it still takes up a place in the result.
std::vector<double> ProjPeerNumbers(const QByteArray& text)
{
    std::vector<double> out;
    for (const QByteArray& f : text.simplified().split(' '))
        if (!f.isEmpty())
            out.push_back(std::strtod(f.constData(), nullptr));
    return out;
}

// cs2cs on pairs of (x, y): the converted pairs.
std::vector<std::pair<double, double>> ProjPeerPairs(const QString& from, const QString& to,
                                             const std::vector<std::pair<double, double>>& points)
{
    // One line of input for each point, with ten decimals so that rounding of the input stays far
    // below the 1e-3 the tests allow.
    QByteArray input;
    for (const auto& p : points)
        input += QByteArray::number(p.first, 'f', 10) + ' ' + QByteArray::number(p.second, 'f', 10) + '\n';
    // The call reads: cs2cs -f %.6f, the old system, +to, the new system. The format asks for six
    // decimals, again finer than the tolerance of the tests. Splitting at single spaces means that
    // no PROJ parameter may contain a space itself.
    QStringList args{QStringLiteral("-f"), QStringLiteral("%.6f")};
    args << from.split(QLatin1Char(' ')) << QStringLiteral("+to") << to.split(QLatin1Char(' '));
    int code = -1;
    const std::vector<double> v = ProjPeerNumbers(bvtest::RunProgram(QStringLiteral("cs2cs"), args, input, &code));
    EXPECT_EQ(code, 0);
    // For each point cs2cs prints x, y and z, so the loop steps by three and drops the third
    // number. Three points give nine numbers, read at i = 0, 3 and 6. The bound i + 2 keeps an
    // incomplete last group out, and the count check below then reports the missing point.
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i + 2 < v.size() + 0 && out.size() < points.size(); i += 3)
        out.emplace_back(v[i], v[i + 1]);
    EXPECT_EQ(out.size(), points.size());
    return out;
}

// The PROJ text of a UTM system of the catalogue, from the record's own parameters.
QString UtmProjText(const CCoordSys& r)
{
    // Axis and flattening are written with 17 significant digits, enough for a double to survive
    // the way through text; the default of six digits would move the ellipsoid. The zone is fixed
    // at 31, so this fits only systems of that zone, such as the two of the fixture.
    QString text = QStringLiteral("+proj=utm +zone=31 +a=%1 +rf=%2").arg(r.axisA, 0, 'g', 17).arg(r.inverseFlattening, 0, 'g', 17);
    // Only methods 1 and 2 pass on the record's shifts, rotations and scale. For other methods a
    // zero shift is written out, so that both sides of the conversion state their relation to
    // WGS84.
    if (r.datumMethod == 1 || r.datumMethod == 2)
        text += QStringLiteral(" +towgs84=%1,%2,%3,%4,%5,%6,%7")
                    .arg(r.deltaX).arg(r.deltaY).arg(r.deltaZ).arg(r.rotationX).arg(r.rotationY).arg(r.rotationZ).arg(r.scalePpm);
    else
        text += QStringLiteral(" +towgs84=0,0,0");
    return text + QStringLiteral(" +units=m +no_defs +type=crs");
}

// Input for this system is longitude first, then latitude, in degrees, which is the order of the
// pairs in CReprojectFixture::geographic.
const QString kReprojWgs84Geographic = QStringLiteral("+proj=longlat +datum=WGS84 +no_defs +type=crs");

// Takes a picture of a folder as a map from relative path to content, so that two pictures compare
// with one ==. A file that was added, removed, renamed or altered makes them differ. Hidden files
// count too, but an empty sub-folder leaves no trace. A file that cannot be opened gets a marker
// instead of being left out. A link to a file is listed under its own name with the content it
// leads to.
std::map<QString, QByteArray> ProjectFolderBytes(const QString& folder)
{
    std::map<QString, QByteArray> bytes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        bytes[QDir(folder).relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return bytes;
}

// The open application with a saved project in ED50 / UTM 31 (depths in feet): boundaries,
// a section with a design profile, a sounding set and the same raw data file in RawData,
// Modified and Backups.
struct CReprojectFixture {
    // Members are built in the order they are declared and destroyed in reverse, and the later
    // ones hold on to app. So app has to stay first, and a new member that needs app belongs below
    // it.
    CSurveyApp app;
    // The comma expression exists for its side effect: it runs InitCollections after app is built
    // and before objects and frame are built on top of it. The value itself is just true.
    bool collections = (app.InitCollections(), true);
    CShellProjectObjects objects{app};
    CMainFrame frame{&app};
    QString folder;
    QString path;
    // Both are complete records, kept so that the tests can hand one to the dialog and derive the
    // expected values from the same parameters.
    CCoordSys ed50;
    CCoordSys wgs84;
    // What the fixture put in, in the old system.
    std::vector<std::pair<double, double>> boundary{{430000.0, 4580000.0}, {431000.0, 4581000.0}, {432500.25, 4579500.75}};
    std::vector<std::pair<double, double>> soundings{{430100.0, 4580100.0}, {439999.5, 4590001.5}};
    std::vector<std::pair<double, double>> geographic{{2.15, 41.35}, {2.2, 41.4}};   // lon, lat
    // A position that has no latitude and longitude, so the conversion can only start from its old
    // easting and northing.
    std::pair<double, double> gridOnly{431234.5, 4582345.5};

    // The steps build on each other. A minimal project file is written and opened, the map system
    // is replaced, objects are added straight to the lists, and a save puts all of it on disk.
    // That saved state is what the tests take as the state before a conversion.
    explicit CReprojectFixture(const QString& name)
    {
        folder = bvtest::NewTempFolder(name);
        CreateProjectFolders(folder);
        path = folder + QLatin1Char('/') + name + QStringLiteral(".bvp");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Just enough of a project to open: a catalogue grid and a name. The grid is replaced in
        // memory further down, and the save at the end writes the replaced one.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project build=\"9.4.32.1118\" version=\"9.4\">\n"
                " <projection>\n  <grid>23031</grid>\n </projection>\n <options>\n  <name>" + name.toUtf8() +
                "</name>\n </options>\n</project>\n");
        // Closed before the document opens the same path, so that the buffered text has reached
        // the disk.
        f.close();
        EXPECT_TRUE(app.GetDocument()->OnOpenDocument(path));
        EXPECT_EQ(app.cfg->LoadGrid(23031, ed50), 0);
        EXPECT_EQ(app.cfg->LoadGrid(32631, wgs84), 0);
        // Catalogue systems take their units from the catalogue (all in metres); user systems keep
        // their own, so the depths are in feet here and go to US survey feet.
        ed50.gridId = 131074;
        ed50.verticalUnit = kReprojFoot;
        // The two ids differ from each other and from the catalogue numbers, which lets a test
        // tell from gridId alone which system is in force.
        wgs84.gridId = 131075;
        wgs84.verticalUnit = kReprojUsFoot;
        // Replaces the whole record of the current map system. This has to happen before the raw
        // data is made below, because WGS84ToMap computes the old grid positions in the system
        // that is current at that moment.
        app.cfg->EditMapCoordSys([this](CCoordSys& map) { map = ed50; });
        // The program empties its own lists of the project when it opens one; so does this.
        app.shellSlots.clearProject = [this]() {
            objects.areas.RemoveAll();
            objects.comments.RemoveAll();
            objects.waypoints.RemoveAll();
            objects.routes.RemoveAll();
            objects.layers.layers.clear();
            objects.colorSets.sets.clear();
        };

        auto* area = new CArea;
        area->name = QStringLiteral("BOUNDARY0001");
        // Vertices go in without a depth; the first and the last get one afterwards, so the middle
        // one shows what becomes of a missing value.
        for (const auto& p : boundary)
            area->AddVertex(p.first, p.second);
        area->GetVertex(0)->z = 5000.0;   // large enough that feet and US feet differ in mm
        area->GetVertex(2)->z = 3.5;   // the middle one stays -9999
        objects.areas.Add(area);

        // The section runs between the first two boundary points, so the tests can check it
        // against the converted boundary without another cs2cs run.
        auto* section = new CSection(boundary[0].first, boundary[0].second, boundary[1].first, boundary[1].second);
        section->name = QStringLiteral("SECTION0001");
        section->AddProfilePoint(0.0, -5.0);
        section->AddProfilePoint(100.0, kNoData);
        app.sections->Add(section);

        CSounding* set = app.soundings->AddNew(folder + QStringLiteral("/Soundings"));
        for (const auto& p : soundings) {
            auto* r = new CSoundingRecord;
            r->easting = p.first;
            r->northing = p.second;
            // Only depthHi is given. depthLo keeps its initial value, which the conversion test
            // expects to find as kNoData both before and after the units change.
            r->depthHi = 12000.0;
            set->AddRecord(r);
        }

        // Three files with the same records: two positions with geographic and grid coordinates,
        // one with grid coordinates only, and one depth. The tests rely on this order when they
        // pick positions by index.
        for (const char* sub : {"RawData", "Modified", "Backups"}) {
            auto* file = new CRawDataFile;
            file->name = QStringLiteral("RAW00001");
            file->path = folder + QLatin1Char('/') + QLatin1String(sub) + QStringLiteral("/RAW00001");
            // Each record takes the next value, 1000 to 1003, so the times rise in the order the
            // records are added.
            double t = 1000.0;
            for (const auto& g : geographic) {
                auto* p = new CRawDataPosition;
                p->time = t++;
                p->longitude = g.first;
                p->latitude = g.second;
                // Mind the order: latitude and longitude go in, northing and easting come out,
                // while the pairs in geographic hold longitude first. The old grid values
                // therefore agree with the geographic ones in the old system.
                EXPECT_EQ(app.cfg->WGS84ToMap(p->latitude, p->longitude, p->northing, p->easting), 0);
                // Here 0x1 goes with the latitude and longitude and 0x2 with the easting and
                // northing. The grid-only position below carries 0x2 alone, which is what tells
                // the two kinds apart.
                p->flags = 0x1 | 0x2;
                file->AddRecord(p);
            }
            auto* grid = new CRawDataPosition;
            grid->time = t++;
            grid->easting = gridOnly.first;
            grid->northing = gridOnly.second;
            grid->flags = 0x2;
            file->AddRecord(grid);
            auto* depth = new CRawDataDepth;
            depth->time = t++;
            depth->depthLo = 20000.0;
            depth->flags = 0x1;
            file->AddRecord(depth);
            // The project's list holds the files of RawData; the other two folders are on disk.
            if (QLatin1String(sub) == QLatin1String("RawData")) {
                // This file stays with the project's list and is not deleted here; it gets to the
                // disk with the save of the project below. The files of the other two folders are
                // in no list, so they are saved and deleted at once.
                app.rawDataFiles->Add(file);
            } else {
                EXPECT_EQ(file->Save(), 0);
                delete file;
            }
        }
        // The objects went straight into the lists, so the project is marked as changed by hand
        // before it is saved.
        app.SetModified(true);
        EXPECT_TRUE(app.GetDocument()->DoFileSave());
    }

    // The dialog with the new system chosen through Select.
    std::unique_ptr<CDialogConvertProject> ConvertDialog(const CCoordSys& target)
    {
        // The lambda answers the choice of a system at once, without a second dialog. It copies
        // target, because the dialog outlives this call and with it possibly the record the
        // reference points to.
        auto dialog = std::make_unique<CDialogConvertProject>(&app, [target](QWidget*, CCoordSys& record) {
            record = target;
            return true;
        }, &frame);
        dialog->show();
        // Child widgets are found by object name, and those names are numbers: 1126 is the Select
        // button, and 1 is the button that starts the conversion in the tests below. A renamed
        // widget would give a null pointer here.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1126")), Qt::LeftButton);
        return dialog;
    }
};

// Goes from feet to metres and from metres to US survey feet, which shrinks the number by two
// parts in a million: 5000 ft are 1524 m or 4999.99 US ft, and 20000 ft become 19999.96. Only
// large depths therefore show the change within a tolerance of 1e-3.
double ReprojUsFeetFromFeet(double feet)
{
    return feet * 0.3048 / 0.304800609601219;
}

} // namespace

// Runs the conversion through the dialog as a user would, then compares what the reopened project
// and the raw data files hold with values computed from the fixture's old coordinates. Positions
// are judged by cs2cs and not by the program's own geodesy, so an error in that code cannot
// confirm itself.
TEST(ProjectReprojection, Ed50ToWgs84AgreesWithCs2csAndConvertsFeetToUsFeet)
{
    BV_REQUIRE_PEER("cs2cs");
    CReprojectFixture fx(QStringLiteral("Harbour"));
    auto dialog = fx.ConvertDialog(fx.wgs84);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("1078"))->text(), fx.wgs84.projectedName);
    EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("1077"))->text().isEmpty());
    SaveScreen(Grab(dialog.get()), QStringLiteral("dialog_convert_project"));
    {
        // Lives just for this click and collects the text of message boxes. An empty list means
        // the conversion went through without a word.
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_TRUE(ok.texts.isEmpty()) << ok.texts.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(CProjectReprojection::StagingFolder(fx.folder)));

    // The project was opened again from its files.
    EXPECT_EQ(fx.app.cfg->GetMapCoordSys().gridId, fx.wgs84.gridId);
    // The unit is checked apart from the id because it belongs to the user system: had the
    // catalogue's metres been taken, the depths below would be in the wrong unit.
    EXPECT_EQ(fx.app.cfg->GetMapCoordSys().verticalUnit, kReprojUsFoot);
    const QString from = UtmProjText(fx.ed50), to = UtmProjText(fx.wgs84);
    const auto boundary = ProjPeerPairs(from, to, fx.boundary);
    ASSERT_EQ(fx.objects.areas.GetCount(), 1);
    // Fetched only now. Opening the project again empties the lists through clearProject, so a
    // pointer taken before the conversion would lead to an object that is no longer the project's.
    CArea* area = fx.objects.areas.GetAt(0);
    ASSERT_EQ(area->GetVertexCount(), 3);
    // Coordinates are in metres, so 1e-3 is one millimetre.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(area->GetVertex(i)->x, boundary[i].first, 1e-3) << i;
        EXPECT_NEAR(area->GetVertex(i)->y, boundary[i].second, 1e-3) << i;
    }
    // Feet to US survey feet goes through the metre; the no-data value stays.
    EXPECT_NEAR(area->GetVertex(0)->z, ReprojUsFeetFromFeet(5000.0), 1e-3);
    // Compared exactly, since the marker is not a depth. Converted like one, -9999 would come out
    // as about -9998.98.
    EXPECT_EQ(area->GetVertex(1)->z, kNoData);
    EXPECT_NEAR(area->GetVertex(2)->z, ReprojUsFeetFromFeet(3.5), 1e-3);
    // Checks the test itself: the two units differ by 0.01 at this depth, ten times the tolerance
    // above, so a depth left unconverted could not pass.
    EXPECT_GT(std::fabs(ReprojUsFeetFromFeet(5000.0) - 5000.0), 0.005);

    ASSERT_EQ(fx.app.sections->GetCount(), 1);
    CSection* section = fx.app.sections->GetAt(0);
    EXPECT_NEAR(section->GetVertex(0)->x, boundary[0].first, 1e-3);
    EXPECT_NEAR(section->GetVertex(1)->y, boundary[1].second, 1e-3);

    const auto soundings = ProjPeerPairs(from, to, fx.soundings);
    ASSERT_EQ(fx.app.soundings->GetCount(), 1);
    CSounding* set = fx.app.soundings->GetAt(0);
    ASSERT_EQ(set->GetRecordCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(set->GetRecord(i)->easting, soundings[i].first, 1e-3) << i;
        EXPECT_NEAR(set->GetRecord(i)->northing, soundings[i].second, 1e-3) << i;
        EXPECT_NEAR(set->GetRecord(i)->depthHi, ReprojUsFeetFromFeet(12000.0), 1e-3);
        // Never filled by the fixture, so it has to come through as no data and not as a converted
        // number.
        EXPECT_EQ(set->GetRecord(i)->depthLo, kNoData);
    }

    // Raw data: from the WGS84 positions, and the grid-only position from its old grid position.
    const auto fromGeographic = ProjPeerPairs(kReprojWgs84Geographic, to, fx.geographic);
    const auto fromGrid = ProjPeerPairs(from, to, {fx.gridOnly});
    // The files are loaded from disk into a separate object and not taken from the project's list,
    // because the files in Modified and Backups are not in that list and it is the written bytes
    // that matter.
    for (const char* sub : {"RawData", "Modified", "Backups"}) {
        CRawDataFile file;
        const QString raw = fx.folder + QLatin1Char('/') + QLatin1String(sub) + QStringLiteral("/RAW00001");
        ASSERT_EQ(file.Load(&raw), 0) << sub;
        std::vector<CRawDataPosition*> positions;
        // Gathers the positions in file order, which puts the two geographic ones at 0 and 1 and
        // the grid-only one at 2.
        for (CRawData* r : file.records) {
            if (r->type == RAWDATA_POSITION)
                positions.push_back(static_cast<CRawDataPosition*>(r));
            if (r->type == RAWDATA_DEPTH && (r->flags & 0x1)) {
                EXPECT_NEAR(static_cast<CRawDataDepth*>(r)->depthLo, ReprojUsFeetFromFeet(20000.0), 1e-3) << sub;
            }
        }
        ASSERT_EQ(positions.size(), 3u) << sub;
        for (int i = 0; i < 2; ++i) {
            // The expected values come straight from longitude and latitude. The route over the
            // old grid position is left to the one record that has nothing else.
            EXPECT_NEAR(positions[i]->easting, fromGeographic[i].first, 1e-3) << sub << i;
            EXPECT_NEAR(positions[i]->northing, fromGeographic[i].second, 1e-3) << sub << i;
        }
        EXPECT_NEAR(positions[2]->easting, fromGrid[0].first, 1e-3) << sub;
        EXPECT_NEAR(positions[2]->northing, fromGrid[0].second, 1e-3) << sub;
        // The record still says that it has grid coordinates after they were rewritten.
        EXPECT_EQ(positions[2]->flags & 0x2, 0x2);
        // Its header names the system its records are in now.
        CRawDataFileCoordSys map;
        ASSERT_TRUE(RawDataFileHost() && RawDataFileHost()->GetMapCoordSys(map));
        EXPECT_EQ(file.ownHeader & CRawDataFile::OwnCoordSys, CRawDataFile::OwnCoordSys) << sub;
        // The six fields are compared as one list, so a failure prints both sides in full. The
        // outer parentheses are needed because the commas between the braces would otherwise split
        // the macro's arguments.
        EXPECT_EQ((std::vector<std::int32_t>{file.horizontalUnit, file.verticalUnit, file.projection, file.datum,
                                             file.ellipsoid, file.primeMeridian}),
                  (std::vector<std::int32_t>{map.horizontalUnit, map.verticalUnit, map.projection, map.datum,
                                             map.ellipsoid, map.primeMeridian}))
            << sub;
    }
}

// Makes the conversion fail at five chosen steps in turn, each with a new dialog, and checks disk
// and memory against the state before. Since nothing may have changed, one fixture serves all the
// steps. The last conversion, without a fault, shows that the failures left nothing behind that
// stands in its way.
TEST(ProjectReprojection, AFailureHalfWayLeavesTheProjectByteIdentical)
{
    CReprojectFixture fx(QStringLiteral("Rollback"));
    const auto before = ProjectFolderBytes(fx.folder);
    // The step names are compared as plain text, so the paths in them have to be absolute, in the
    // form the conversion reports them.
    const QString bvp = QFileInfo(fx.path).absoluteFilePath();
    // Each step that can fail: writing a converted file, and replacing the project's files after
    // some were already replaced (the project file comes after the soundings and raw data).
    const QString steps[] = {
        QStringLiteral("stage:") + QFileInfo(fx.folder + QStringLiteral("/Modified/RAW00001")).absoluteFilePath(),
        QStringLiteral("stage:") + bvp,
        QStringLiteral("commit:") + QFileInfo(fx.folder + QStringLiteral("/RawData/RAW00001")).absoluteFilePath(),
        QStringLiteral("commit:") + bvp,
        QStringLiteral("commit:") + QFileInfo(fx.folder + QStringLiteral("/Backups/") + QFileInfo(bvp).fileName()).absoluteFilePath(),
    };
    for (const QString& step : steps) {
        auto dialog = fx.ConvertDialog(fx.wgs84);
        // Turns true when the conversion really asks about the chosen step, and stays true while
        // later steps are asked about. Without it, a step name that no longer matches would look
        // like a failure that was not handled.
        bool reached = false;
        dialog->failAt = [&](const QString& s) {
            reached = reached || s == step;
            return s == step;
        };
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_TRUE(reached) << step.toStdString();
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open after a failure";
        // Has to stop the test if it fails, because the next line reads texts[0].
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_TRUE(ok.texts[0].contains(QStringLiteral("Nothing has been changed"))) << ok.texts[0].toStdString();
        EXPECT_TRUE(ProjectFolderBytes(fx.folder) == before) << "after a failure at " << step.toStdString();
        // Memory must be as untouched as the disk: the old map system, the old coordinate compared
        // exactly, and a sounding set that does not count as modified.
        EXPECT_EQ(fx.app.cfg->GetMapCoordSys().gridId, fx.ed50.gridId);
        EXPECT_EQ(fx.objects.areas.GetAt(0)->GetVertex(0)->x, fx.boundary[0].first);
        EXPECT_FALSE(fx.app.soundings->GetAt(0)->modified);
    }
    // An original that cannot be put back is not thrown away with the stage folder: the box names
    // it and where it is kept.
    {
        const QString raw = QFileInfo(fx.folder + QStringLiteral("/RawData/RAW00001")).absoluteFilePath();
        // The bytes from before the first fault. The loop above has shown that the file still
        // holds them.
        const QByteArray original = before.at(QStringLiteral("RawData/RAW00001"));
        auto dialog = fx.ConvertDialog(fx.wgs84);
        // Two faults are needed to get here. The project file cannot be replaced, which sends the
        // conversion back after the raw data file was already replaced, and then that raw data
        // file cannot be restored.
        dialog->failAt = [&](const QString& s) { return s == QStringLiteral("commit:") + bvp || s == QStringLiteral("restore:") + raw; };
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_EQ(ok.texts.size(), 1);
        // Anchored at both ends, so the whole message is fixed and not just a part of it. The path
        // is escaped because characters such as the dot have a meaning in an expression. The
        // bracketed group catches where the file is kept, a numbered name in a folder called
        // Replaced.
        const QRegularExpression told(QStringLiteral("^Failed to convert project\\. The converted files could not be written into "
                                                     "the project folder, and 1 original file\\(s\\) could not be put back: \\[") +
                                      QRegularExpression::escape(raw) +
                                      QStringLiteral("\\] is kept as \\[(.+/Replaced/\\d+)\\]\\. Put them back by hand\\.$"));
        const QRegularExpressionMatch m = told.match(ok.texts[0]);
        ASSERT_TRUE(m.hasMatch()) << ok.texts[0].toStdString();
        QFile kept(m.captured(1));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), original) << "the original is kept where the box says";
        kept.close();
        // Put back by hand, as the box asks.
        QFile::remove(raw);
        // QFile::rename does not overwrite an existing file, which is why the converted one is
        // removed first.
        ASSERT_TRUE(QFile::rename(m.captured(1), raw));
        // In this case the conversion leaves its stage folder in place, so the test clears it.
        // That has to wait until the kept file has been moved back to the project.
        QDir(CProjectReprojection::StagingFolder(fx.folder)).removeRecursively();
        EXPECT_TRUE(ProjectFolderBytes(fx.folder) == before);
    }
    // Without the fault the same conversion goes through.
    auto dialog = fx.ConvertDialog(fx.wgs84);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fx.app.cfg->GetMapCoordSys().gridId, fx.wgs84.gridId);
}

// A project file the surveyor keeps read-only is not replaced by a user who may not write it (the
// check runs as a user who is not root), though the folder would let a rename through: the box
// names the file and the reason, and every file of the project stays byte for byte.
TEST(ProjectReprojection, AProjectFileTheUserMayNotWriteIsNotReplaced)
{
    bvtest::NewUnprivilegedFolder();   // the way down to the test's folders open to that user
    CReprojectFixture fx(QStringLiteral("ReadOnly"));
    const QString bvp = QFileInfo(fx.path).absoluteFilePath();
    // The folder itself is handed over separately because the iterator below returns only what is
    // inside it.
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(fx.folder));
    // NoDotAndDotDot matters here: with the entry for the parent folder in the list, that folder
    // would be handed over as well.
    QDirIterator it(fx.folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ASSERT_TRUE(bvtest::HandOverToUnprivileged(it.next()));
    // Read-only for the owner, the group and others. It is set after the hand-over, so the file
    // belongs to the user who is about to be refused.
    ASSERT_TRUE(QFile::setPermissions(bvp, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto before = ProjectFolderBytes(fx.folder);
    auto dialog = fx.ConvertDialog(fx.wgs84);
    // What happens under the other user comes back as one string: the box texts, a bar, and
    // whether the folder still matches. The check is then made out here. If no box had appeared,
    // the string would start with the bar.
    const std::string outcome = bvtest::RunUnprivileged([&] {
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return (ok.texts.join(QLatin1Char('\n')) + QLatin1Char('|') +
                (ProjectFolderBytes(fx.folder) == before ? QStringLiteral("as it was") : QStringLiteral("changed")))
            .toStdString();
    });
    EXPECT_EQ(outcome, QStringLiteral("Failed to convert project: [%1] may not be written (Permission denied). Nothing has "
                                      "been changed.|as it was")
                           .arg(bvp)
                           .toStdString());
    // Compared once more from outside, where the reading is no longer done as the restricted user.
    EXPECT_TRUE(ProjectFolderBytes(fx.folder) == before);
}

// The converted files replace the project's as the whole-file writer replaces a file: a raw data
// file reached through a symbolic link is written where the link leads (the link stays), and files
// the surveyor keeps at 0640 keep that mode.
TEST(ProjectReprojection, LinksAndPermissionsOfTheProjectFilesAreKept)
{
    CReprojectFixture fx(QStringLiteral("Linked"));
    const QString raw = fx.folder + QStringLiteral("/RawData/RAW00001");
    const QString real = bvtest::NewTempFolder(QStringLiteral("elsewhere")) + QStringLiteral("/RAW00001");
    ASSERT_TRUE(QFile::rename(raw, real));
    // The arguments are the target first and the name of the link second. The raw data file now
    // lives outside the project folder, and the project sees it only through this link.
    ASSERT_TRUE(QFile::link(real, raw));
    // The program chose the name of the sounding file, so it is looked up. Exactly one is
    // expected, because the fixture adds one set.
    const QStringList soundingFiles = QDir(fx.folder + QStringLiteral("/Soundings")).entryList(QDir::Files);
    ASSERT_EQ(soundingFiles.size(), 1);
    const QString sounding = fx.folder + QStringLiteral("/Soundings/") + soundingFiles[0];
    for (const QString& path : {fx.path, sounding})
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const auto before = ProjectFolderBytes(fx.folder);
    // The later comparison with the file in Backups means something only if both held the same
    // bytes to begin with.
    ASSERT_EQ(before.at(QStringLiteral("RawData/RAW00001")), before.at(QStringLiteral("Backups/RAW00001")));
    // Each file: where its link leads, its permissions.
    const auto figure = [&] {
        // Gives one row of text for each file, so that before and after compare as one string and
        // a failure shows the row that differs. The link target is empty for a file that is not a
        // link. Qt keeps permissions in hexadecimal digits for owner, user, group and other, hence
        // base 16: a mode of 0640 shows 6 for the owner, 4 for the group and 0 for others.
        QStringList rows;
        for (const QString& path : {fx.path, sounding, raw, real}) {
            const QFileInfo info(path);
            rows << QStringLiteral("%1 -> [%2] %3")
                        .arg(path, info.symLinkTarget())
                        .arg(static_cast<int>(info.permissions() & 0x7777), 4, 16, QLatin1Char('0'));
        }
        return rows.join(QLatin1Char('\n')).toStdString();
    };
    // Taken after the link and the modes are in place and before the conversion.
    const std::string wanted = figure();

    auto dialog = fx.ConvertDialog(fx.wgs84);
    {
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_TRUE(ok.texts.isEmpty()) << ok.texts.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(figure(), wanted);
    // The file the link leads to holds the converted records, as the raw data file of Backups does.
    const auto after = ProjectFolderBytes(fx.folder);
    // Read by its real path, not through the link, so a link replaced by an ordinary file would be
    // noticed: the records here would still be the old ones.
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray converted = file.readAll();
    EXPECT_TRUE(converted != before.at(QStringLiteral("Backups/RAW00001"))) << "the old records are still there";
    EXPECT_TRUE(converted == after.at(QStringLiteral("Backups/RAW00001"))) << "not the converted records";
    EXPECT_TRUE(after.at(QStringLiteral("RawData/RAW00001")) == converted) << "the link leads elsewhere";
}

// Goes through the cases in which the dialog must refuse: no new system chosen, a recording under
// way, and a system that differs from the project's in name only. For the first two, the folder is
// also compared byte by byte.
TEST(ProjectReprojection, RefusalsLeaveTheDialogOpen)
{
    CReprojectFixture fx(QStringLiteral("Refusals"));
    const auto before = ProjectFolderBytes(fx.folder);
    struct Case {
        const char* what;
        bool select;
        bool recording;
        const char* message;
    } cases[] = {
        {"the old system again", false, false, "Please select a different projection"},
        {"while recording", true, true, "You cannot convert a project while still recording data"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDialogConvertProject> dialog;
        if (c.select) {
            dialog = fx.ConvertDialog(fx.wgs84);
        } else {
            // Select is not clicked here, so the empty selector is not needed and the dialog still
            // stands at the project's own system.
            dialog = std::make_unique<CDialogConvertProject>(&fx.app, CDialogConvertProject::Selector(), &fx.frame);
            dialog->show();
        }
        // Set after the dialog is up, so the refusal has to come from a check made when the button
        // is clicked.
        fx.app.options->recording = c.recording ? 1 : 0;
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        // Cleared before the checks, because a failing ASSERT leaves the test at once.
        fx.app.options->recording = 0;
        ASSERT_EQ(ok.texts.size(), 1) << c.what;
        EXPECT_TRUE(ok.texts[0].startsWith(QLatin1String(c.message))) << c.what;
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        EXPECT_TRUE(ProjectFolderBytes(fx.folder) == before) << c.what;
    }
    // Two systems that differ only in their names count as equal.
    CCoordSys renamed = fx.ed50;
    // Id, units and parameters stay those of the project, so a comparison of all the fields would
    // wrongly take this for a new system.
    renamed.projectedName = QStringLiteral("Another name");
    auto dialog = fx.ConvertDialog(renamed);
    CBoxAnswerer ok(QMessageBox::Ok);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].startsWith(QLatin1String("Please select a different projection")));
}

// The name gets the first number from 1 up whose folder does not exist: with (1) and (2) taken,
// the answer is (3). The search ends at 99. With 1 to 120 all taken it returns (99), a folder that
// exists, and does not go on to (121).
TEST(ProjectCloning, DefaultNameSkipsTakenFolders)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("CloneNames"));
    EXPECT_EQ(CDialogCloneProject::DefaultName(QStringLiteral("Harbour"), folder), QStringLiteral("Harbour (1)"));
    QDir(folder).mkdir(QStringLiteral("Harbour (1)"));
    QDir(folder).mkdir(QStringLiteral("Harbour (2)"));
    EXPECT_EQ(CDialogCloneProject::DefaultName(QStringLiteral("Harbour"), folder), QStringLiteral("Harbour (3)"));
    for (int n = 3; n <= 120; ++n)
        QDir(folder).mkdir(QStringLiteral("Harbour (%1)").arg(n));
    EXPECT_EQ(CDialogCloneProject::DefaultName(QStringLiteral("Harbour"), folder), QStringLiteral("Harbour (99)"));
}

// Fills the fixture with maps and objects, clones it through the dialog, and examines the folder
// and the project file that come out. Later steps build on earlier ones: the refusal of the name
// Copy needs the first clone, and the last clone replaces the open project, so it has to stay at
// the end.
TEST(ProjectCloning, ChosenItemsMakeANewProjectThatParses)
{
    BV_REQUIRE_PEER("xmllint");
    CReprojectFixture fx(QStringLiteral("Source"));
    // Maps: a vector map with its projection file, two raster maps of the same file name in two
    // folders with world files, and a matrix.
    auto write = [](const QString& path, const QByteArray& bytes) {
        // Creates the folders on the way, since the two charts are in sub-folders that do not
        // exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString maps = bvtest::NewTempFolder(QStringLiteral("CloneMaps"));
    write(maps + QStringLiteral("/coast.shp"), "shape");
    write(maps + QStringLiteral("/coast.prj"), "prj");
    // A world file beside a vector map. It must not be copied, and the listing of the Maps folder
    // below does not have it.
    write(maps + QStringLiteral("/coast.wld"), "not for a vector map");
    write(maps + QStringLiteral("/a/chart.png"), "chart A");
    write(maps + QStringLiteral("/a/chart.pgw"), "world A");
    write(maps + QStringLiteral("/b/chart.png"), "chart B");
    write(maps + QStringLiteral("/b/chart.wld"), "world B");
    write(maps + QStringLiteral("/b/chart.prj"), "prj B");
    write(maps + QStringLiteral("/depth.mtx"), "matrix");
    // Adds a map layer to the project. Kinds 1 and 2 are listed under Maps and kind 3 under
    // Matrices, as the counts of the tree show.
    auto layer = [&](const char* name, const QString& file, int kind) {
        SMapLayerRecord r;
        r.name = QString::fromLatin1(name);
        r.file = file;
        r.kind = kind;
        fx.objects.layers.layers.push_back(r);
    };
    // A map whose file has gone: its copy fails, the maps after it are still copied.
    layer("gone", maps + QStringLiteral("/gone.shp"), 1);
    layer("coast", maps + QStringLiteral("/coast.shp"), 1);
    layer("chart A", maps + QStringLiteral("/a/chart.png"), 2);
    layer("chart B", maps + QStringLiteral("/b/chart.png"), 2);
    layer("depth", maps + QStringLiteral("/depth.mtx"), 3);
    // Two waypoints of one name, a comment on the equator and a hidden boundary.
    for (const char* name : {"WPT001", "WPT001"}) {
        auto* w = new CWaypoint;
        w->name = QString::fromLatin1(name);
        w->latitude = 41.3;
        w->longitude = 2.1;
        // Both carry the same name on the way in, and both must still be there, since the clone is
        // expected to hold two waypoints.
        fx.objects.waypoints.AddRenamingDuplicate(w);
    }
    auto* comment = new CComment;
    comment->text = QStringLiteral("On the equator");
    // Zero is a valid latitude. The count of comments in the new project file would be 0 if it
    // were taken for a missing position.
    comment->latitude = 0.0;
    comment->longitude = 2.0;
    fx.objects.comments.Add(comment);
    auto* hidden = new CArea;
    hidden->name = QStringLiteral("BOUNDARY0002");
    hidden->AddVertex(1, 2);
    // Makes the difference between Select Visible and Select All visible in the tree.
    hidden->visible = false;
    fx.objects.areas.Add(hidden);
    SColorSetRecord colors;
    colors.name = QStringLiteral("Depths");
    fx.objects.colorSets.AddColorSet(colors);

    const QString target = bvtest::NewTempFolder(QStringLiteral("CloneTarget"));
    // The chooser is shared by all dialogs of this class, so the old one is kept and put back at
    // the end of the test. The replacement answers with the target folder without showing a file
    // dialog.
    const auto savedChooser = CDialogCloneProject::FolderChooser();
    CDialogCloneProject::FolderChooser() = [target](QWidget*, const QString&) { return target; };
    CDialogCloneProject dialog(&fx.app, &fx.frame);
    dialog.show();
    QTreeWidget* tree = dialog.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 10);
    // Four, because the map whose file is gone is still offered; that it is missing shows only
    // when it is copied.
    EXPECT_EQ(dialog.Category(CDialogCloneProject::Maps)->childCount(), 4);
    EXPECT_EQ(dialog.Category(CDialogCloneProject::Matrices)->childCount(), 1);
    EXPECT_EQ(dialog.Category(CDialogCloneProject::RawData)->childCount(), 1);
    EXPECT_EQ(dialog.Category(CDialogCloneProject::Boundaries)->childCount(), 2);

    // Select Visible leaves the hidden boundary out; Select None and All work on every category.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1166")), Qt::LeftButton);
    QTreeWidgetItem* boundaries = dialog.Category(CDialogCloneProject::Boundaries);
    EXPECT_EQ(boundaries->child(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(boundaries->child(1)->checkState(0), Qt::Unchecked);
    // Button 1174 is Select None and button 1332 is Select All.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1174")), Qt::LeftButton);
    EXPECT_EQ(boundaries->child(0)->checkState(0), Qt::Unchecked);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1332")), Qt::LeftButton);
    EXPECT_EQ(boundaries->child(1)->checkState(0), Qt::Checked);

    // A category's context menu checks or unchecks its own children; a child has no menu.
    auto menuAt = [&](QTreeWidgetItem* item, const char* choice) {
        // The first tells whether a menu came up, the second whether the timer has fired. The
        // timer writes to both through references, so this function must not return before it has
        // run.
        bool shown = false, looked = false;
        // Set before the signal is sent, because an open menu holds up the code below until it
        // closes. The timer then fires inside the menu's own loop and can operate it.
        QTimer::singleShot(50, [&]() {
            looked = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            // Return triggers the active action, so the wanted entry is made active first. The key
            // press also closes the menu and lets the waiting code go on.
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String(choice))
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Sends the signal that a right click would cause, with the centre of the item as its
        // position, so no mouse event is needed.
        emit tree->customContextMenuRequested(tree->visualItemRect(item).center());
        // A menu runs its own loop, in which the look happens; without one it happens here.
        EXPECT_TRUE(PumpUntil([&] { return looked; }, 10000));
        return shown;
    };
    QTreeWidgetItem* waypoints = dialog.Category(CDialogCloneProject::Waypoints);
    EXPECT_TRUE(menuAt(boundaries, "&Select None"));
    EXPECT_EQ(boundaries->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(boundaries->child(1)->checkState(0), Qt::Unchecked);
    // The menu of one category must leave the others alone.
    EXPECT_EQ(waypoints->child(0)->checkState(0), Qt::Checked);
    EXPECT_FALSE(menuAt(boundaries->child(0), "&Select All"));
    // Also puts the tree back to everything checked, which the clone below relies on.
    EXPECT_TRUE(menuAt(boundaries, "&Select All"));
    EXPECT_EQ(boundaries->child(1)->checkState(0), Qt::Checked);

    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1097")), Qt::LeftButton);
    // Button 1097 has called the chooser, and its folder is shown in cleaned form.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1078"))->text(), QDir::cleanPath(target));
    dialog.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Copy"));
    SaveScreen(Grab(&dialog), QStringLiteral("dialog_clone_project"));
    {
        // Answers No, so the fixture's project stays open for the steps that follow. The one
        // failed copy is the map gone.shp.
        CBoxAnswerer no(QMessageBox::No);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts[0].startsWith(QLatin1String("The current project was cloned, but 1 file(s) could not be copied")))
            << no.texts[0].toStdString();
    }
    EXPECT_EQ(dialog.FailedCopies(), 1);
    // A file that could not be copied is reported but does not undo the clone.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString copy = target + QStringLiteral("/Copy/");
    const QString bvp = copy + QStringLiteral("Copy.bvp");
    EXPECT_EQ(dialog.ClonedProjectPath(), bvp);

    // The folder: thirteen sub-folders, the files copied, the second chart beside the first.
    EXPECT_EQ(QDir(copy).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 13);
    // Chart B had to give way to chart A, and its companions take the new base name with it:
    // chart.wld becomes chart (2).wld. Under the old name they would no longer belong to their
    // image.
    EXPECT_EQ(QDir(copy + QStringLiteral("Maps")).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("chart (2).png"), QStringLiteral("chart (2).prj"), QStringLiteral("chart (2).wld"),
                           QStringLiteral("chart.pgw"), QStringLiteral("chart.png"), QStringLiteral("coast.prj"),
                           QStringLiteral("coast.shp")}));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("Matrices/depth.mtx")));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("RawData/RAW00001")));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("Soundings/SNDG00001")));

    // The project file parses and holds what was chosen.
    int code = -1;
    // With --noout, xmllint prints only its complaints, so the output serves as the failure
    // message.
    const QByteArray lint = bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), bvp}, {}, &code);
    EXPECT_EQ(code, 0) << lint.constData();
    auto count = [&](const char* xpath) {
        int status = -1;
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QString::fromLatin1(xpath), bvp}, {}, &status);
        // toInt gives 0 for text that is not a number, so without this check a failed run would
        // pass where a count of 0 is expected.
        EXPECT_EQ(status, 0) << xpath;
        return out.trimmed().toInt();
    };
    EXPECT_EQ(count("count(//waypoint)"), 2);
    EXPECT_EQ(count("count(//comment)"), 1);
    // Two, with the hidden boundary among them: being hidden does not keep a checked item out.
    EXPECT_EQ(count("count(//area)"), 2);
    EXPECT_EQ(count("count(//section)"), 1);
    // Five layers were checked but four are written. The one whose file could not be copied is
    // left out, so the new project does not refer to a missing map.
    EXPECT_EQ(count("count(//layer)"), 4);
    EXPECT_EQ(count("count(//route)"), 0);
    EXPECT_EQ(count("count(//cell)"), 0);
    EXPECT_EQ(count("count(//colorset)"), 1);
    // The clone keeps the map system of its source, the user system with the id that the fixture
    // gave it.
    EXPECT_EQ(count("count(//projection[grid=131074])"), 1);

    // The same name again: the folder exists; a name that leads out of the folder is refused.
    for (const char* name : {"Copy", "../Outside", ".."}) {
        CDialogCloneProject again(&fx.app, &fx.frame);
        again.show();
        QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("1097")), Qt::LeftButton);
        again.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QString::fromLatin1(name));
        CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_EQ(ok.texts.size(), 1) << name;
        EXPECT_TRUE(ok.texts[0].startsWith(QLatin1String("The folder for the new project could not be created"))) << name;
        EXPECT_TRUE(again.isVisible()) << name;
    }
    // This is where the second name would have led: beside the target folder instead of inside it.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/../Outside")));

    // Only the section, and Yes: the new project is opened.
    {
        CDialogCloneProject only(&fx.app, &fx.frame);
        only.show();
        QTest::mouseClick(only.findChild<QPushButton*>(QStringLiteral("1097")), Qt::LeftButton);
        only.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Lines"));
        QTest::mouseClick(only.findChild<QPushButton*>(QStringLiteral("1174")), Qt::LeftButton);
        // Checked after Select None, so it is the only item that goes into the new project.
        only.Category(CDialogCloneProject::Sections)->child(0)->setCheckState(0, Qt::Checked);
        CBoxAnswerer yes(QMessageBox::Yes);
        QTest::mouseClick(only.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_EQ(yes.texts.size(), 1);
        EXPECT_TRUE(yes.texts[0].startsWith(QLatin1String("Successfully cloned"))) << yes.texts[0].toStdString();
    }
    const QString lines = target + QStringLiteral("/Lines/Lines.bvp");
    // The open document is now the clone. The empty lists below show that the old project's
    // objects were cleared and that only the section was written.
    EXPECT_EQ(fx.app.GetDocument()->GetPathName(), lines);
    EXPECT_EQ(fx.app.sections->GetCount(), 1);
    EXPECT_EQ(fx.objects.areas.GetCount(), 0);
    EXPECT_EQ(fx.app.soundings->GetCount(), 0);
    // Put back for later dialogs in the same process, which would otherwise be given this test's
    // folder.
    CDialogCloneProject::FolderChooser() = savedChooser;
}
