// The Calibration page's offsets on the road of a measurement: set on the page, they reach the
// depth and motion lines of a recording made from the Simulator through the router, and again
// after the program restarted with the settings written to config.xml.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PageHarness.h"
#include "ShellTestHelpers.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/ui/DialogText.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "platform/Profile.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/preferences/PropertyPageCalibration.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;
using dlgtext::Find;
using namespace shelltest;

namespace {

QWidget* FindTopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

// Records about one second from the Simulator into a new file of the project and returns the
// RAW file's lines of the given tag from the Simulator (device 3), split into fields.
std::vector<QList<QByteArray>> RecordLines(CSurveyApp& app, const QString& project, const char* tag,
                                           std::vector<QList<QByteArray>>* motion)
{
    std::vector<QList<QByteArray>> lines;
    CMainFrame frame(&app);
    app.StartPlugins();
    if (app.devices.empty() || !app.devices[0]->plugin)
        return lines;
    QWidget* window = FindTopLevel(QStringLiteral("Tervaloquine Bathovista Simulator"));
    if (!window || frame.OnToggleRecording() != 1)
        return lines;
    const CRawDataFile* recording = frame.GetActiveRawDataFile();
    const QString path = recording->path;
    window->findChild<QPushButton*>(QStringLiteral("1014"))->click();
    // Until a few of the Simulator's depths and motions are in (a loaded machine is slower than
    // the Simulator's nominal rate).
    EXPECT_TRUE(PumpUntil([recording] {
        return RecordsOfType(recording, RAWDATA_DEPTH) >= 6 && RecordsOfType(recording, RAWDATA_MOTION) >= 6;
    }, 20000));
    window->findChild<QPushButton*>(QStringLiteral("1015"))->click();
    bvtest::PumpFor(100); // fixes of a step under way land within 100 ms; none come after Stop
    frame.OnToggleRecording();
    app.StopPlugins();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() < 5 || (f[2].toUInt(nullptr, 16) & 0xFF) != 3)
            continue;
        if (f[0] == tag)
            lines.push_back(f);
        else if (f[0] == "MOT" && motion)
            motion->push_back(f);
    }
    Q_UNUSED(project);
    return lines;
}

void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(CalibrationRecording, DraftAndHeaveOffsetReachTheRecordingAlsoAfterARestart)
{
    const QString section = QStringLiteral("Preferences/Simulator");
    CProfile::WriteString(section, QStringLiteral("DepthL"), QStringLiteral("12.25"));
    CProfile::WriteString(section, QStringLiteral("DepthH"), QStringLiteral("11.50"));
    CProfile::WriteString(section, QStringLiteral("Heave"), QStringLiteral("0.40"));
    for (const char* on : {"EnableSounder", "EnableMotion"})
        CProfile::WriteInt(section, QString::fromLatin1(on), 1);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("calibration"));
    ASSERT_TRUE(CreateProjectFolders(folder));
    const QString project = folder + QStringLiteral("/Offsets.prj");

    auto check = [](const std::vector<QList<QByteArray>>& depths, const std::vector<QList<QByteArray>>& motions) {
        ASSERT_GE(depths.size(), 5u);
        ASSERT_GE(motions.size(), 5u);
        for (const auto& d : depths) {
            EXPECT_EQ(d[5], "12.375");
            EXPECT_EQ(d[6], "11.625");
        }
        for (const auto& m : motions)
            EXPECT_EQ(m[5], "0.525");
    };

    {
        CSurveyApp app;
        app.InitCollections();
        auto* device = new CDeviceConfig();
        device->id = 3;
        device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
        app.config->SetDevices({device});
        delete device;
        ASSERT_TRUE(app.OpenProject(project));

        // The page as the preferences sheet shows it, on the application's own collections.
        CPageHarness sheet;
        auto* page = new CPropertyPageCalibration;
        sheet.Add(page);
        sheet.show();
        auto set = [&](int id) {
            if (!Find<QCheckBox>(page, id)->isChecked())
                Find<QCheckBox>(page, id)->click();
        };
        set(1164);
        set(1777);
        set(1492);
        Type(Find<QLineEdit>(page, 1081), QStringLiteral("0.125"));
        Type(Find<QLineEdit>(page, 1491), QStringLiteral("0.125"));
        sheet.accept();
        ASSERT_EQ(app.config->Save(), 0);

        std::vector<QList<QByteArray>> motions;
        const auto depths = RecordLines(app, project, "DPT", &motions);
        check(depths, motions);
    }
    {
        CSurveyApp app;
        app.InitCollections();
        CCalibrationSettings c;
        app.config->GetCalibration(c);
        EXPECT_EQ(c.offsetSounder, 0.125);
        ASSERT_TRUE(app.OpenProject(project));
        std::vector<QList<QByteArray>> motions;
        const auto depths = RecordLines(app, project, "DPT", &motions);
        check(depths, motions);
    }
}
