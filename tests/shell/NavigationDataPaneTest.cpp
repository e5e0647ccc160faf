// The navigation data pane: the Simulator plug-in's records through the real router into the
// pane, checked against GeographicLib's GeoConvert and PROJ's cs2cs, and the item table on a
// vessel state set by hand.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QWheelEvent>

#include "ShellTestHelpers.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/ui/ViewData.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "shell/dialogs/DialogDataView.h"
#include "shell/mainframe/LiveDisplays.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;
using shelltest::PumpUntil;

namespace {

// The two colours the pane gives its values: green while the source of a value is fresh, dark red
// once it is stale. The recording status uses them too, green for RECORDING and red for PAUSED and
// IDLE.
const QColor kFresh(0, 127, 0);
const QColor kStale(127, 0, 0);

// Column 1 holds the value, column 0 the item's name. An item that the current mask leaves out
// gives "<missing>", so a comparison fails with a readable text instead of a null access.
QString Text(CViewData* view, int number)
{
    QTreeWidgetItem* item = view->FindItem(number);
    return item ? item->text(1) : QStringLiteral("<missing>");
}

// A missing item, or one without a foreground colour, gives an invalid QColor. That equals neither
// constant, so a check fails and a wait goes on.
QColor Colour(CViewData* view, int number)
{
    QTreeWidgetItem* item = view->FindItem(number);
    return item ? item->data(1, Qt::ForegroundRole).value<QColor>() : QColor();
}

// Reads the settings first and changes three fields, so the other unit settings survive. Position
// formats: 0 decimal degrees, 1 degrees and decimal minutes, 2 degrees, minutes and seconds.
// Speeds: 0 mph, 1 km/h, 2 knots, 3 m/s. Sound velocity: 0 m/s, 1 f/s. The pane shows the change
// at its next Refresh.
void SetUnits(CSurveyApp& app, int format, int speed, int velocity)
{
    CUnitsSettings units;
    app.config->GetUnits(units);
    units.displayFormat = format;
    units.speedUnits = speed;
    units.velocityUnits = velocity;
    app.config->SetUnits(units);
}

// The items are a bit mask of groups, 0x80 for Speed for example, and the size is in tenths of a
// point, so 120 means 12 points. This only stores the settings: a pane that already exists needs a
// Rebuild to follow them.
void SetGlobals(CSurveyApp& app, int items, int size)
{
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    globals.dataViewItems = items;
    globals.dataViewSize = size;
    app.config->SetGlobals(globals);
}

// The raw eight bytes of the double in the machine's own byte order. QByteArray copies them, so
// the result outlives the parameter.
QByteArray Bytes(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// Hidden windows with the same title are skipped; null means that no visible one exists.
QWidget* FindTopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

// The numbers of a text ("N 51°55'32.2917\"" gives 51, 55, 32.2917) and its hemisphere letter.
std::vector<double> Numbers(const QString& text)
{
    std::vector<double> out;
    // Only digits and a decimal part match, so signs, letters and leading zeros are lost: "S 33.5"
    // and "-33.5" both give 33.5. Callers have to check the hemisphere and the padding separately.
    static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        out.push_back(it.next().captured(0).toDouble());
    return out;
}

} // namespace

TEST(NavigationDataPane, SimulatorThroughTheRouter)
{
    BV_REQUIRE_PEER("GeoConvert");
    BV_REQUIRE_PEER("cs2cs");

    // The start values are in the profile before StartPlugins runs. The negative latitude makes
    // the test cover the S prefix, and the one-digit longitude the padding to three digits.
    const QString section = QStringLiteral("Preferences/Simulator");
    CProfile::WriteBinary(section, QStringLiteral("Lat"), Bytes(-33.856784));
    CProfile::WriteBinary(section, QStringLiteral("Lon"), Bytes(4.111888));
    CProfile::WriteString(section, QStringLiteral("Heading"), QStringLiteral("37.5"));
    CProfile::WriteString(section, QStringLiteral("Speed"), QStringLiteral("12.0"));
    CProfile::WriteString(section, QStringLiteral("DepthL"), QStringLiteral("12.25"));
    CProfile::WriteString(section, QStringLiteral("DepthH"), QStringLiteral("11.50"));
    CProfile::WriteInt(section, QStringLiteral("EnableSounder"), 1);

    CSurveyApp app;
    app.InitCollections();
    CCoordSys utm;
    // Longitude 4.111888 lies between 0 and 6 degrees east, which is zone 31. The number has to
    // stay equal to the EPSG code given to cs2cs below.
    utm.gridId = 32731;   // UTM zone 31 south
    app.cfg->SetMapCoordSys(utm);
    auto* device = new CDeviceConfig();
    device->id = 3;
    device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    app.config->SetDevices({device});
    // The test still owns the device after SetDevices and deletes it here, so the pointer must not
    // be used further down.
    delete device;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("navpane"));
    ASSERT_TRUE(CreateProjectFolders(folder));
    ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Pane.prj")));
    SetGlobals(app, 0xFFFF, 90);

    // Plugged in before the main frame is built, so that pane 156 holds a CViewData; with any
    // other widget there the cast gives null and the test ends at the assertion.
    livedisplays::Plug(app);
    CMainFrame frame(&app);
    auto* view = dynamic_cast<CViewData*>(frame.Pane(156)->widget());
    ASSERT_NE(view, nullptr) << "pane 156 is not the navigation data pane";
    frame.resize(1280, 800);
    frame.show();
    frame.Pane(156)->raise();
    app.StartPlugins();
    ASSERT_EQ(app.devices.size(), 1u);
    ASSERT_NE(app.devices[0]->plugin, nullptr) << "Simulator.so did not start";
    QWidget* simulator = FindTopLevel(QStringLiteral("Tervaloquine Bathovista Simulator"));
    ASSERT_NE(simulator, nullptr);
    // Buttons are found by object name: "1014" starts the simulation and "1015" stops it further
    // down.
    simulator->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    // Records flow and the 2-s freshness tick has run.
    ASSERT_TRUE(PumpUntil([&] {
        // Asked for anew on each pass. A latitude of exactly 0.0 counts as no position yet.
        // Refresh is called by hand, so the wait does not depend on the pane's own period, and it
        // ends only when position and speed are both fresh.
        const CGlobalData* now = app.mobiles->GetActiveData();
        if (!now || now->latitude == 0.0)
            return false;
        view->Refresh();
        return Colour(view, 2) == kFresh && Colour(view, 27) == kFresh;
    }, 20000));
    // The toggle returns the new state, 1 for recording and 0 for stopped. The wait after it lasts
    // until the file holds a record, because the count is later expected to be above zero.
    ASSERT_EQ(frame.OnToggleRecording(), 1);
    ASSERT_TRUE(PumpUntil([&] { return frame.GetActiveRawDataFile() && frame.GetActiveRawDataFile()->GetRecordCount() > 0; }, 20000));

    // The position text for the peer programs is made once from this state, while each Refresh
    // below reads the state again. The comparisons therefore need the live position to stay the
    // same until the cs2cs check is done; do not pump events in between.
    const CGlobalData* live = app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->latitude, 0.0);

    // Positions in the three styles against GeoConvert: decimal degrees (-g), degrees and
    // decimal minutes (from -:), degrees, minutes and seconds (-d).
    const QByteArray position =
        QByteArray::number(live->latitude, 'f', 12) + ' ' + QByteArray::number(live->longitude, 'f', 12) + '\n';
    int code = -1;
    SetUnits(app, 0, 2, 0);
    view->Refresh();
    const QList<QByteArray> degrees =
        bvtest::RunProgram(QStringLiteral("GeoConvert"), {QStringLiteral("-g"), QStringLiteral("-p"), QStringLiteral("3")},
                           position, &code).simplified().split(' ');
    ASSERT_EQ(code, 0);
    ASSERT_EQ(degrees.size(), 2);
    // GeoConvert prints a signed latitude, so its minus is cut off and "S " put in front. The pane
    // pads longitude to three whole digits: 4.1 becomes "E 004.1". The fixed "00" fits only
    // longitudes from 0 to below 10 degrees east.
    EXPECT_EQ(Text(view, 2), QStringLiteral("S ") + QString::fromLatin1(degrees[0]).mid(1));
    EXPECT_EQ(Text(view, 3), QStringLiteral("E 00") + QString::fromLatin1(degrees[1]));

    SetUnits(app, 2, 2, 0);
    view->Refresh();
    const QList<QByteArray> dms =
        bvtest::RunProgram(QStringLiteral("GeoConvert"), {QStringLiteral("-d"), QStringLiteral("-p"), QStringLiteral("3")},
                           position, &code).simplified().split(' ');
    ASSERT_EQ(code, 0);
    ASSERT_EQ(dms.size(), 2);
    // GeoConvert: 33d51'24.4224"S 004d06'42.7968"E
    const std::vector<double> latDms = Numbers(QString::fromLatin1(dms[0]));
    const std::vector<double> lonDms = Numbers(QString::fromLatin1(dms[1]));
    // The two notations differ in symbols and in the place of the letter, so only the numbers are
    // compared. 004 and 04 both read as 4, which is why the prefix checks below test the letter
    // and the padding.
    EXPECT_EQ(Numbers(Text(view, 2)), latDms) << qPrintable(Text(view, 2)) << " " << dms[0].constData();
    EXPECT_EQ(Numbers(Text(view, 3)), lonDms) << qPrintable(Text(view, 3)) << " " << dms[1].constData();
    EXPECT_TRUE(Text(view, 2).startsWith(QStringLiteral("S ")));
    EXPECT_TRUE(Text(view, 3).startsWith(QStringLiteral("E 004")));

    SetUnits(app, 1, 2, 0);
    view->Refresh();
    const QList<QByteArray> colons =
        bvtest::RunProgram(QStringLiteral("GeoConvert"), {QStringLiteral("-:"), QStringLiteral("-p"), QStringLiteral("5")},
                           position, &code).simplified().split(' ');
    ASSERT_EQ(code, 0);
    ASSERT_EQ(colons.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const std::vector<double> peer = Numbers(QString::fromLatin1(colons[i]));   // d, m, s
        const std::vector<double> ours = Numbers(Text(view, i == 0 ? 2 : 3));       // d, decimal m
        ASSERT_EQ(peer.size(), 3u);
        ASSERT_EQ(ours.size(), 2u);
        EXPECT_EQ(ours[0], peer[0]);
        // The peer gives whole minutes and seconds, the pane decimal minutes: 33:51:24.4224
        // becomes 51 + 24.4224 / 60 = 51.40704. The tolerance is just over half a unit in the
        // fifth decimal.
        EXPECT_NEAR(ours[1], peer[1] + peer[2] / 60.0, 0.6e-5) << qPrintable(Text(view, i == 0 ? 2 : 3));
    }

    // Grid coordinates against cs2cs in the project's zone, printed as the pane prints them.
    const QByteArray grid = bvtest::RunProgram(
        QStringLiteral("cs2cs"), {QStringLiteral("-f"), QStringLiteral("%010.3f"), QStringLiteral("EPSG:4326"),
                                  QStringLiteral("EPSG:32731")}, position, &code);
    ASSERT_EQ(code, 0);
    // EPSG:4326 takes latitude first, so the line made for GeoConvert serves here too. The answer
    // is easting, northing and possibly a height, hence at least two fields.
    const QList<QByteArray> en = grid.simplified().split(' ');
    ASSERT_GE(en.size(), 2);
    // Converting to a number would hide missing leading zeros, so the length is compared as well.
    // The format pads to ten characters, as in 012345.678.
    EXPECT_EQ(Text(view, 4).size(), en[0].size());
    // Both texts are rounded to three decimals, so the tolerance allows one and a half units of
    // the last one.
    EXPECT_NEAR(Text(view, 4).toDouble(), en[0].toDouble(), 0.0015) << qPrintable(Text(view, 4)) << " " << en[0].constData();
    EXPECT_NEAR(Text(view, 5).toDouble(), en[1].toDouble(), 0.0015) << qPrintable(Text(view, 5)) << " " << en[1].constData();

    // The Simulator runs at 12 knots: one knot is 1852 m an hour.
    const char* speeds[] = {"13.81 mph", "22.22 kmh", "12.00 kts", "6.17 m/s"};
    // The index is the speed unit code. 12 knots are 12 * 1852 / 3600 = 6.173 m/s, times 3.6 is
    // 22.224 km/h, and divided by 1.609344 that is 13.81 mph.
    for (int unit = 0; unit < 4; ++unit) {
        SetUnits(app, 0, unit, 0);
        view->Refresh();
        EXPECT_EQ(Text(view, 27), QString::fromLatin1(speeds[unit])) << "speed unit " << unit;
    }

    // Recording state, file and record count.
    CRawDataFile* file = frame.GetActiveRawDataFile();
    ASSERT_NE(file, nullptr);
    // Nothing is pumped between this Refresh and the checks, so the count in the pane and the
    // count asked from the file belong to the same moment.
    view->Refresh();
    EXPECT_EQ(Text(view, 45), QStringLiteral("RECORDING"));
    EXPECT_EQ(Colour(view, 45), kFresh);
    EXPECT_EQ(Text(view, 47), file->name);
    EXPECT_EQ(Text(view, 46), QString::number(file->GetRecordCount()));
    EXPECT_GT(file->GetRecordCount(), 0u);
    EXPECT_EQ(Colour(view, 2), kFresh);
    EXPECT_EQ(Colour(view, 27), kFresh);

    frame.OnTogglePause();
    view->Refresh();
    EXPECT_EQ(Text(view, 45), QStringLiteral("PAUSED"));
    EXPECT_EQ(Colour(view, 45), kStale);
    EXPECT_EQ(Text(view, 47), file->name) << "a paused recording still shows its file";
    // Resumes, so that the toggle below ends a running recording and not a paused one.
    frame.OnTogglePause();
    shelltest::SaveScreen(shelltest::Grab(view), QStringLiteral("navigation_data_simulator"));
    shelltest::SaveScreen(shelltest::Grab(&frame), QStringLiteral("main_window_live_displays"));

    // The Simulator stops: at the freshness tick 3 s later the values turn dark red.
    simulator->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    // Once recording has stopped, the file and record items become empty, not "0", and the status
    // turns to IDLE.
    ASSERT_EQ(frame.OnToggleRecording(), 0);
    view->Refresh();
    EXPECT_EQ(Text(view, 45), QStringLiteral("IDLE"));
    EXPECT_EQ(Text(view, 47), QString());
    EXPECT_EQ(Text(view, 46), QString());
    // Freshness runs out by a timer, so the event loop has to run. Waiting for the state itself,
    // not for a fixed time, makes it unimportant where in the timer's period the stop fell.
    ASSERT_TRUE(PumpUntil([&] {
        view->Refresh();
        return Colour(view, 2) == kStale && Colour(view, 4) == kStale && Colour(view, 27) == kStale &&
               Colour(view, 8) == kStale;
    }, 20000));
    view->Refresh();
    EXPECT_EQ(Colour(view, 2), kStale);
    EXPECT_EQ(Colour(view, 4), kStale);
    EXPECT_EQ(Colour(view, 27), kStale);
    EXPECT_EQ(Colour(view, 8), kStale);
    // With a stale depth the elevation falls back to zero instead of using an old depth. The unit
    // comes from the configuration, so the check does not assume metres; the lambda only supplies
    // the string that GetUnitShortName fills.
    EXPECT_EQ(Text(view, 10), QStringLiteral("0.000 ") + [&] { QString u; return app.cfg->GetUnitShortName(app.cfg->GetVerticalUnits(), u); }());
    shelltest::SaveScreen(shelltest::Grab(view), QStringLiteral("navigation_data_stale"));
    // The plug-ins stop while the frame and the live state still exist. The locals then go in
    // reverse order, the frame before the application it points to.
    app.StopPlugins();
}

namespace {

// Runs the pane alone, without main frame, plug-ins or project. A test writes values straight into
// m_live and calls Refresh, so what the pane shows depends only on the state and the settings.
class NavigationDataItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.InitCollections();
        SetGlobals(m_app, 0xFFFF, 90);
        SetUnits(m_app, 0, 2, 0);
        m_live = m_app.mobiles->GetActiveData();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_live
        // without a check.
        ASSERT_NE(m_live, nullptr);
        // Everything starts fresh; a test clears just the flag it is about.
        for (int& f : m_live->fresh)
            f = 1;
        m_app.cfg->GetUnitShortName(m_app.cfg->GetVerticalUnits(), m_unit);
        // Created without a parent widget, so m_view is its only owner.
        m_view.reset(livedisplays::CreateNavigationDataPane(m_app, nullptr));
        m_view->resize(260, 700);
        m_view->show();
    }
    QString U(const char* number) const { return QString::fromLatin1(number) + QLatin1Char(' ') + m_unit; }

    CSurveyApp m_app;
    CGlobalData* m_live = nullptr;
    QString m_unit;
    // Declared last and so destroyed first, while the application that the pane was created with
    // still exists.
    std::unique_ptr<CViewData> m_view;
};

} // namespace

TEST_F(NavigationDataItems, TextsAndFreshness)
{
    m_live->depthLo = 12.5;
    m_live->depthHi = 11.25;
    m_live->heading = 7.3;
    m_live->roll = 1.5;
    m_live->pitch = -0.25;
    m_live->heave = 0.1234;
    m_live->soundVelocity = 1500.0;
    m_live->satellites = 7;
    m_live->fixQuality = 4;
    m_live->correctionAge = 3;
    m_live->stationId = 42;
    m_live->hdop = 0.9;
    m_live->ellipsoidHeight = 45.125;
    m_live->easting = 12345.6784;
    // 271.25 is exact in binary and lies halfway between two printable values; the expected 271.2
    // is the even one.
    m_live->targetBearing = 271.25;
    m_live->crossTrack = -3.456;

    // Each case carries its own tide, depth freshness and velocity unit, and the loop sets all
    // three before Refresh, so no case depends on the one before it.
    struct Case {
        const char* what;
        double tide;
        bool loFresh;
        int velocityUnit;
        int number;
        QString text;
        QColor colour;
    };
    // With a tide of 2 the elevation is 2 - 12.5 = -10.5, but a tide of exactly 0 shows 12.5
    // without a minus. Staleness differs by item: the elevation drops to zero while the sounder
    // keeps its last value. 1500 m/s are 1500 / 0.3048 = 4921.26 f/s.
    const Case cases[] = {
        {"elevation is tide minus depth", 2.0, true, 0, 10, U("-10.500"), kFresh},
        {"zero tide shows the depth itself", 0.0, true, 0, 10, U("12.500"), kFresh},
        {"hi elevation at zero tide", 0.0, true, 0, 11, U("11.250"), kFresh},
        {"stale depth gives zero elevation", 2.0, false, 0, 10, U("0.000"), kStale},
        {"stale sounder keeps its last depth in red", 2.0, false, 0, 8, U("12.500"), kStale},
        {"tide level is always fresh", 2.0, false, 0, 16, U("2.000"), kFresh},
        {"heading", 0, true, 0, 29, QStringLiteral("007.3"), kFresh},
        {"roll", 0, true, 0, 35, QStringLiteral("+1.50"), kFresh},
        {"pitch", 0, true, 0, 34, QStringLiteral("-0.25"), kFresh},
        {"heave", 0, true, 0, 33, QStringLiteral("+0.123"), kFresh},
        {"velocity m/s", 0, true, 0, 36, QStringLiteral("1500.00 m/s"), kFresh},
        {"velocity f/s", 0, true, 1, 36, QStringLiteral("4921.26 f/s"), kFresh},
        {"satellites", 0, true, 0, 19, QStringLiteral("07"), kFresh},
        {"fix", 0, true, 0, 20, CCfg::GetFixQualityName(4), kFresh},
        {"differential age", 0, true, 0, 21, QStringLiteral("03"), kFresh},
        {"beacon", 0, true, 0, 22, QStringLiteral("0042"), kFresh},
        {"HDOP", 0, true, 0, 25, QStringLiteral("0.90"), kFresh},
        {"ellipsoidal height", 0, true, 0, 6, U("45.125"), kFresh},
        {"easting", 0, true, 0, 4, QStringLiteral("012345.678"), kFresh},
        {"target bearing", 0, true, 0, 39, QStringLiteral("271.2"), kFresh},
        {"cross track", 0, true, 0, 41, QStringLiteral("-3.46 ") + m_unit, kFresh},
        {"idle", 0, true, 0, 45, QStringLiteral("IDLE"), kStale},
    };
    for (const Case& c : cases) {
        m_live->tide = c.tide;
        m_live->fresh[FRESH_DEPTH_LO] = c.loFresh ? 1 : 0;
        SetUnits(m_app, 0, 2, c.velocityUnit);
        m_view->Refresh();
        EXPECT_EQ(Text(m_view.get(), c.number), c.text) << c.what;
        EXPECT_EQ(Colour(m_view.get(), c.number), c.colour) << c.what;
    }

    // Unchanged values are not written again.
    m_view->Refresh();
    // The Refresh before this line brings the pane up to date, so the next one has nothing to
    // write. The new heading then changes one text, from 007.3 to 008.0, and the counter has to
    // rise by exactly one.
    const long writes = m_view->Writes();
    m_view->Refresh();
    EXPECT_EQ(m_view->Writes(), writes);
    m_live->heading = 8.0;
    m_view->Refresh();
    EXPECT_EQ(m_view->Writes(), writes + 1);
    shelltest::SaveScreen(shelltest::Grab(m_view.get()), QStringLiteral("navigation_data_items"));
}

TEST_F(NavigationDataItems, GroupsOfTheMask)
{
    // Turns the tree into one text per group, "Group:item,item", in display order, so the
    // comparison covers the order of groups and items as well as their presence.
    auto names = [this]() {
        QStringList out;
        for (int g = 0; g < m_view->Grid()->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = m_view->Grid()->topLevelItem(g);
            QStringList children;
            for (int i = 0; i < group->childCount(); ++i)
                children << group->child(i)->text(0);
            out << group->text(0) + QLatin1Char(':') + children.join(QLatin1Char(','));
        }
        return out;
    };
    struct Case {
        int mask;
        QStringList groups;
    };
    // The bits 0x8 and 0x10 fill the same Depth group, each with its own two items. Bits that
    // build no group are allowed and leave the tree empty.
    const Case cases[] = {
        {0x8, {QStringLiteral("Depth:Sounder Lo,Elevation Lo")}},
        {0x10, {QStringLiteral("Depth:Sounder Hi,Elevation Hi")}},
        {0x4000 | 0x8000 | 0x10000, {}},
        {0x40000 | 0x1, {QStringLiteral("Position (Geographic):Longitude,Latitude"), QStringLiteral("Time (UTC):Time,Date")}},
        {0x2000 | 0x200 | 0x800,
         {QStringLiteral("Motion:Roll,Pitch,Heave"), QStringLiteral("Dilution Of Precision:PDOP,HDOP,VDOP"),
          QStringLiteral("Recording:Status,File,Records")}},
    };
    for (const Case& c : cases) {
        SetGlobals(m_app, c.mask, 90);
        m_view->Rebuild();
        EXPECT_EQ(names(), c.groups) << "mask 0x" << std::hex << c.mask;
    }
    SetGlobals(m_app, 0xFFFF, 90);
    m_view->Rebuild();
    // Of the sixteen bits, 0x4000 and 0x8000 build no group and the two depth bits share one,
    // which leaves 16 - 2 - 1 = 13.
    EXPECT_EQ(m_view->Grid()->topLevelItemCount(), 13);
    EXPECT_EQ(m_view->FindItem(80), nullptr) << "the time groups are off by default";
}

TEST_F(NavigationDataItems, FontSizesAndCommands)
{
    // 50 would be 5 points. The grid font stops at 6, and the depth items, which carry a heavier
    // font of their own, at 10.
    SetGlobals(m_app, 0xFFFF, 50);
    m_view->Rebuild();
    m_view->Refresh();
    EXPECT_EQ(m_view->GridFont().pointSizeF(), 6.0);
    EXPECT_EQ(m_view->GridFont().family(), QStringLiteral("Segoe UI"));
    const QFont depth = m_view->FindItem(8)->data(1, Qt::FontRole).value<QFont>();
    EXPECT_EQ(depth.family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(depth.pointSizeF(), 10.0);
    EXPECT_EQ(depth.weight(), QFont::Black);
    for (int number : {9, 10, 11})
        EXPECT_EQ(m_view->FindItem(number)->data(1, Qt::FontRole).value<QFont>().pointSizeF(), 10.0);
    EXPECT_FALSE(m_view->FindItem(2)->data(1, Qt::FontRole).isValid()) << "other values use the grid's font";

    // One increase stores 60 (still 6 points) and writes the settings file at once.
    QFile::remove(m_app.config->FilePath());
    // The settings file was removed just before, so its existence below proves that this command
    // wrote it and not some earlier step.
    m_view->OnCommand(33844);
    CGlobalSettings globals;
    m_app.config->GetGlobals(globals);
    EXPECT_EQ(globals.dataViewSize, 60);
    EXPECT_EQ(m_view->GridFont().pointSizeF(), 6.0);
    EXPECT_TRUE(QFile::exists(m_app.config->FilePath()));

    // Ctrl with the wheel: away from the user larger, towards the user smaller; plain wheel scrolls.
    auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        // A scroll area receives its wheel events through the viewport, so the event goes there
        // and not to the tree. One wheel notch is 120. sendEvent returns after the event is
        // handled, so the new size can be read at once and the event may live on the stack.
        QWidget* target = m_view->Grid()->viewport();
        const QPointF at(20, 20);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        CGlobalSettings g;
        m_app.config->GetGlobals(g);
        return g.dataViewSize;
    };
    EXPECT_EQ(wheel(120, Qt::ControlModifier), 70);
    EXPECT_EQ(wheel(-120, Qt::ControlModifier), 60);
    EXPECT_EQ(wheel(-120, Qt::NoModifier), 60);
    SetGlobals(m_app, 0xFFFF, 200);
    // 200 is the upper limit, so another step changes nothing in the settings. No Rebuild follows
    // SetGlobals here, so the 24 points checked next come from the wheel step itself.
    EXPECT_EQ(wheel(120, Qt::ControlModifier), 200);
    EXPECT_EQ(m_view->FindItem(8)->data(1, Qt::FontRole).value<QFont>().pointSizeF(), 24.0);
    EXPECT_EQ(m_view->RefreshInterval(), 1000);

    // A period of 0 would refresh without pause: the default period takes its place.
    CGlobalSettings zero;
    m_app.config->GetGlobals(zero);
    zero.dataViewInterval = 0;
    m_app.config->SetGlobals(zero);
    // The period, like the mask and the size, is taken over at a Rebuild.
    m_view->Rebuild();
    EXPECT_EQ(m_view->RefreshInterval(), 1000);
}

// The options dialog from the pane's tool bar, and the main window's code after its OK.
TEST(NavigationDataPane, OptionsDialogRebuildsThePane)
{
    CSurveyApp app;
    app.InitCollections();
    SetGlobals(app, 0xFFFF, 90);
    livedisplays::Plug(app);
    CMainFrame frame(&app);
    auto* view = dynamic_cast<CViewData*>(frame.Pane(156)->widget());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->FindItem(27), nullptr);

    // The user unchecks everything but "Speed", picks 12 points and 250 ms.
    QTimer::singleShot(100, [&]() {
        // Runs inside the modal dialog's own event loop. The timer has to be set before the
        // command that opens the dialog, because that call does not return until the dialog
        // closes.
        auto* dialog = dynamic_cast<CDialogDataView*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>(QStringLiteral("1080"))->click();
        // The entry is found by its text, so the test does not depend on the order of the list.
        for (int i = 0; i < dialog->Items()->count(); ++i)
            if (dialog->Items()->item(i)->text() == QStringLiteral("Speed"))
                dialog->Items()->item(i)->setCheckState(Qt::Checked);
        dialog->FontSize()->setCurrentIndex(dialog->FontSize()->findText(QStringLiteral("12")));
        dialog->Interval()->setCurrentIndex(dialog->Interval()->findText(QStringLiteral("250")));
        dialog->accept();
    });
    // Returns after the dialog has been accepted. The chosen 12 points are stored as 120 tenths,
    // the single checked entry as 0x80, and the pane is already rebuilt without a call from the
    // test.
    view->OnCommand(33842);
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.dataViewItems, 0x80);
    EXPECT_EQ(globals.dataViewSize, 120);
    EXPECT_EQ(globals.dataViewInterval, 250);
    EXPECT_EQ(view->Grid()->topLevelItemCount(), 1);
    EXPECT_NE(view->FindItem(27), nullptr);
    EXPECT_EQ(view->GridFont().pointSizeF(), 12.0);
    EXPECT_EQ(view->RefreshInterval(), 250);

    // The application's data-view command opens the same dialog; Cancel keeps everything.
    QTimer::singleShot(100, [&]() {
        auto* dialog = dynamic_cast<CDialogDataView*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Checks every entry before cancelling, so a dialog that stored its changes without OK
        // would show up as a mask other than 0x80.
        dialog->OnSelectAll(true);
        dialog->reject();
    });
    frame.Action(32852)->trigger();
    // The settings are read again, because globals still holds the values from before the second
    // dialog.
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.dataViewItems, 0x80);
}
