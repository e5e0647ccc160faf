// The Simulator's window as a user meets it: its controls and defaults with no settings, the spin
// buttons' steps and limits, the group switches, the display styles of the start position, and
// what a run posts with the echo sounder off and "No Position Fix" chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;

namespace {

using bvtest::PumpUntil;
using bvtest::SaveScreen;

int CountRecords(CRawDataFile* file, int type)
{
    int n = 0;
    for (CRawData* r = file->GetFirstRecord(); r; r = file->GetNextRecord())
        n += r->type == type ? 1 : 0;
    return n;
}

struct SimulatorHost {
    SimulatorHost()
    {
        app.InitCollections();
        auto* device = new CDeviceConfig();
        device->id = 5;
        device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
        app.config->SetDevices({device});
        delete device;
        const QString folder = bvtest::NewTempFolder(QStringLiteral("simwin"));
        CreateProjectFolders(folder);
        app.OpenProject(folder + QStringLiteral("/Sim.prj"));
        app.StartPlugins();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
                window = w;
    }
    ~SimulatorHost() { app.StopPlugins(); }
    QLineEdit* Edit(int id) { return window->findChild<QLineEdit*>(QString::number(id)); }
    void Spin(int id, bool up)
    {
        window->findChild<QWidget*>(QString::number(id))
            ->findChild<QToolButton*>(up ? QStringLiteral("up") : QStringLiteral("down"))
            ->click();
    }
    CSurveyApp app;
    CMainFrame frame{&app};
    QWidget* window = nullptr;
};

} // namespace

TEST(SimulatorWindow, DefaultsWithNoSettings)
{
    CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
    CProfile::DeleteSection(QStringLiteral("Simulator"));
    SimulatorHost h;
    ASSERT_NE(h.window, nullptr);
    SaveScreen(h.window, QStringLiteral("Simulator_defaults"));
    EXPECT_FALSE(h.window->windowFlags() & Qt::WindowCloseButtonHint);
    // A tool window of the main window, not one kept above every window (it would hide the boxes).
    EXPECT_FALSE(h.window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(h.window->windowType(), Qt::Tool);
    EXPECT_EQ(h.window->parentWidget(), &h.frame);
    const std::pair<int, const char*> texts[] = {{1002, "0.0"}, {1003, "0.0"}, {1006, "0.00"}, {1007, "0.00"},
        {1020, "0.0"}, {1021, "0.0"}, {1022, "0.00"}, {1026, "0.00"}, {1027, "1500.00"}};
    for (const auto& t : texts)
        EXPECT_EQ(h.Edit(t.first)->text(), QString::fromLatin1(t.second)) << t.first;
    EXPECT_EQ(h.Edit(1000)->displayText(), QString::fromUtf8("E 004.11188800°"));
    EXPECT_EQ(h.Edit(1001)->displayText(), QString::fromUtf8("N 51.92563500°"));
    auto* fix = h.window->findChild<QComboBox*>(QStringLiteral("1028"));
    ASSERT_EQ(fix->count(), 5);
    EXPECT_EQ(fix->currentText(), QStringLiteral("Fixed RTK Fix"));
    EXPECT_EQ(fix->itemData(3).toInt(), 4);
    for (int id : {1029, 1030, 1031})
        EXPECT_TRUE(h.window->findChild<QCheckBox*>(QString::number(id))->isChecked()) << id;
    EXPECT_TRUE(h.window->findChild<QPushButton*>(QStringLiteral("1014"))->isEnabled());
    EXPECT_FALSE(h.window->findChild<QPushButton*>(QStringLiteral("1015"))->isEnabled());
    EXPECT_TRUE(h.window->findChild<QRadioButton*>(QStringLiteral("1017"))->isChecked());

    // The second display style shows the same start position in degrees and minutes.
    h.window->findChild<QRadioButton*>(QStringLiteral("1018"))->click();
    EXPECT_EQ(h.Edit(1001)->displayText(), QString::fromUtf8("N 51°55.53810'"));
    EXPECT_EQ(h.Edit(1000)->displayText(), QString::fromUtf8("E 004°06.71328'"));
}

TEST(SimulatorWindow, SpinStepsAndLimits)
{
    SimulatorHost h;
    ASSERT_NE(h.window, nullptr);
    struct Case {
        int edit, spin;
        const char* before;
        bool up;
        const char* after;
    };
    const Case cases[] = {
        {1002, 1004, "359.5", true, "0.5"}, {1002, 1004, "0.0", false, "359.0"},
        {1003, 1005, "0.2", false, "0.0"}, {1003, 1005, "1.0", true, "1.5"},
        {1006, 1010, "0.03", false, "0.00"}, {1022, 1025, "0.00", false, "-0.05"},
        {1027, 1012, "1500.00", true, "1500.50"},
    };
    for (const Case& c : cases) {
        h.Edit(c.edit)->setText(QString::fromLatin1(c.before));
        h.Spin(c.spin, c.up);
        EXPECT_EQ(h.Edit(c.edit)->text(), QString::fromLatin1(c.after)) << c.edit << " " << c.before;
    }
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Preferences/Simulator"), QStringLiteral("Velocity")),
              QStringLiteral("1500.50"));
}

TEST(SimulatorWindow, EchoSounderOffAndNoFixWhileRunning)
{
    CProfile::WriteInt(QStringLiteral("Preferences/Simulator"), QStringLiteral("Fix"), 2);
    SimulatorHost h;
    ASSERT_NE(h.window, nullptr);
    h.window->findChild<QCheckBox*>(QStringLiteral("1029"))->click();
    EXPECT_FALSE(h.Edit(1006)->isEnabled());
    EXPECT_FALSE(h.Edit(1007)->isEnabled());
    EXPECT_TRUE(h.Edit(1020)->isEnabled());
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences/Simulator"), QStringLiteral("EnableSounder"), 1), 0);
    auto* fix = h.window->findChild<QComboBox*>(QStringLiteral("1028"));
    EXPECT_EQ(fix->currentData().toInt(), 2);
    fix->setCurrentIndex(0);   // "No Position Fix"

    ASSERT_EQ(h.frame.OnToggleRecording(), 1);
    CRawDataFile* file = h.frame.GetActiveRawDataFile();
    h.window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    EXPECT_FALSE(h.window->findChild<QPushButton*>(QStringLiteral("1014"))->isEnabled());
    // A loaded machine may need longer than the simulator's nominal rate suggests.
    ASSERT_TRUE(PumpUntil([file] { return CountRecords(file, RAWDATA_GPS) >= 3; }, 20000));
    h.window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    ASSERT_TRUE(PumpUntil([&h] { return h.window->findChild<QPushButton*>(QStringLiteral("1014"))->isEnabled(); }, 10000));
    SaveScreen(h.window, QStringLiteral("Simulator_running_no_sounder"));
    int gps = 0;
    for (CRawData* r = file->GetFirstRecord(); r; r = file->GetNextRecord()) {
        EXPECT_NE(r->type, RAWDATA_DEPTH);
        if (r->type == RAWDATA_GPS) {
            ++gps;
            EXPECT_EQ(static_cast<CRawDataGps*>(r)->fixQuality, 0);
        }
        EXPECT_EQ(r->GetDevice(), 5);
    }
    EXPECT_GE(gps, 3);
    ASSERT_EQ(h.frame.OnToggleRecording(), 0);
    // "No Position Fix" is used while running but never stored.
    h.Spin(1004, true);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences/Simulator"), QStringLiteral("Fix"), 5), 2);
}

// The vessel moves on the plug-in's worker thread: while the window's thread is held (an open
// menu, a modal dialog, a long redraw), fixes go on being made every 100 ms and are routed as
// soon as the thread is free again.
TEST(SimulatorWindow, FixesGoOnWhileTheWindowThreadIsHeld)
{
    SimulatorHost h;
    ASSERT_NE(h.window, nullptr);
    h.Edit(1003)->setText(QStringLiteral("6.0"));
    ASSERT_EQ(h.frame.OnToggleRecording(), 1);
    CRawDataFile* file = h.frame.GetActiveRawDataFile();
    h.window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    ASSERT_TRUE(PumpUntil([file] { return CountRecords(file, RAWDATA_POSITION) >= 2; }, 20000));
    bvplatform::SleepMilliseconds(1500);   // the window's thread is busy elsewhere
    const int before = CountRecords(file, RAWDATA_POSITION);
    ASSERT_TRUE(PumpUntil([&] { return CountRecords(file, RAWDATA_POSITION) >= before + 8; }, 20000));
    h.window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    bvtest::PumpFor(50); // fixes of a step under way land within 50 ms; none come after Stop
    std::vector<double> times;
    for (CRawData* r = file->GetFirstRecord(); r; r = file->GetNextRecord())
        if (r->type == RAWDATA_POSITION)
            times.push_back(r->time);
    ASSERT_GE(times.size(), 10u);
    std::sort(times.begin(), times.end());
    double widest = 0.0;
    for (size_t i = 1; i < times.size(); ++i)
        widest = std::max(widest, times[i] - times[i - 1]);
    // A step made on the window's thread leaves a gap as long as the thread was held.
    EXPECT_LT(widest, 1.0) << "no fix was made while the window's thread was held";
    ASSERT_EQ(h.frame.OnToggleRecording(), 0);
}

// A placement stored on a screen that is gone brings the window back onto the screen, at the
// window's own size rather than a default one.
TEST(SimulatorWindow, ReopensOnTheScreenAtItsOwnSize)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = 1;
    placement.rcNormalPosition = {5000, 4000, 5640, 4480};
    ASSERT_TRUE(WriteProfileWindowPlacement(QStringLiteral("Simulator"), QStringLiteral("WindowPlacement"), placement));
    SimulatorHost h;
    ASSERT_NE(h.window, nullptr);
    const QRect screen = h.window->screen()->availableGeometry();
    SaveScreen(h.window, QStringLiteral("Simulator_reopened"));
    EXPECT_TRUE(screen.contains(h.window->geometry())) << screen.width() << "x" << screen.height() << " window at "
                                                       << h.window->x() << "," << h.window->y();
    EXPECT_EQ(h.window->width(), std::min(h.window->sizeHint().width(), screen.width()));
}
