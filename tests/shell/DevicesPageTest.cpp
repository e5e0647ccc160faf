// The Devices page of the preferences with real plug-in libraries (the Simulator and the test
// plug-in "Probe" in a program root of their own): Add with the first free id and an immediate
// start, the serial-port question, Select Device hiding plug-ins in use, the status icons and
// port texts, Reload, Configure and Remove, and the device list reaching the settings store after
// every command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>
#include <dlfcn.h>

#include "ShellTestHelpers.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "platform/Clock.h"
#include "platform/PlatformPaths.h"
#include "shell/dialogs/DialogDevices.h"
#include "shell/preferences/PropertyPageDevices.h"
#include "shell/mainframe/SurveyApp.h"

using namespace shelltest;

namespace {

const QString kSimulator = QStringLiteral("Bathovista Simulator Plugin");
const QString kProbe = QStringLiteral("Probe");

class DevicesPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Links, so each library is the one file (and loaded object) the rest of the suite uses.
        s_root = bvtest::NewTempFolder(QStringLiteral("devicesroot"));
        QDir().mkpath(s_root + QStringLiteral("/Plugins"));
        QFile::link(bvtest::StageDir() + QStringLiteral("/lib"), s_root + QStringLiteral("/lib"));
        QFile::link(bvtest::StageDir() + QStringLiteral("/Plugins/Simulator.so"), s_root + QStringLiteral("/Plugins/Simulator.so"));
        QFile::link(QStringLiteral(BV_TEST_PLUGIN_DIR "/TestProbeUpper.so"), s_root + QStringLiteral("/Plugins/TestProbeUpper.so"));
    }

    void SetUp() override
    {
        bvplatform::SetProgramRootOverride(s_root);
        app.InitCollections();
        // The suite starts from no configured device, whatever earlier suites left in the
        // executable's shared store.
        app.config->SetDevices({});
    }

    void TearDown() override
    {
        app.StopPlugins();
        bvplatform::SetProgramRootOverride(bvtest::StageDir());   // as the test main set it
    }

    // The settings the Probe plug-in's own dialog would accept next.
    static void PresetProbe(int connection, int serialPort, int socketType = 0)
    {
        CPluginManager manager;
        CPlugin* probe = manager.FindPlugin(kProbe);
        ASSERT_NE(probe, nullptr);
        CDeviceConfig c;
        c.connection = connection;
        c.serialPort = serialPort;
        c.socketType = socketType;
        probe->PutConfig(&c);
    }

    static long ProbeStarts()
    {
        void* module = dlopen(QFile::encodeName(s_root + QStringLiteral("/Plugins/TestProbeUpper.so")).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!module)
            return -1;
        auto count = reinterpret_cast<long (*)()>(dlsym(module, "TestStartCount"));
        const long n = count ? count() : -1;
        dlclose(module);
        return n;
    }

    CDeviceConfig* AddRecord(int id, const QString& name, int connection = 0, int serialPort = 0)
    {
        auto* d = new CDeviceConfig;
        d->id = id;
        d->pluginName = name;
        d->connection = connection;
        d->serialPort = serialPort;
        app.devices.push_back(d);
        return d;
    }

    // Chooses the plug-in in "Select Device" when it opens; the names it offered are kept.
    void ChooseWhenAsked(const QString& name)
    {
        QTimer::singleShot(30, [this, name]() {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = dynamic_cast<CDialogDevices*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                offered.clear();
                QTreeWidget* list = dialog->List();
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    offered << list->topLevelItem(i)->text(0);
                    if (list->topLevelItem(i)->text(0) == name)
                        list->setCurrentItem(list->topLevelItem(i));
                }
                if (!name.isEmpty())
                    SaveScreen(Grab(dialog), QStringLiteral("select_device"));
                if (list->currentItem())
                    dialog->accept();
                else
                    dialog->reject();
            }
        });
    }

    int StoredDevices() const
    {
        std::vector<CDeviceConfig*> stored;
        app.config->GetDevices(stored);
        const int n = static_cast<int>(stored.size());
        for (CDeviceConfig* d : stored)
            delete d;
        return n;
    }

    QTreeWidgetItem* Row(CPropertyPageDevices& page, const QString& name)
    {
        const auto found = page.List()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    static QString s_root;
    CSurveyApp app;
    QStringList offered;
};

QString DevicesPage::s_root;

} // namespace

TEST_F(DevicesPage, AddTakesTheFirstFreeIdStartsAtOnceAndReachesTheStore)
{
    AddRecord(1, QStringLiteral("Gone A"));
    AddRecord(2, QStringLiteral("Gone B"));
    AddRecord(4, kSimulator);
    PresetProbe(1, 3, 0);
    CPropertyPageDevices page(&app);
    page.resize(520, 300);
    page.show();
    page.OnInitDialog();
    ChooseWhenAsked(kProbe);
    page.findChild<QPushButton*>(QStringLiteral("1027"))->click();
    EXPECT_EQ(offered, QStringList{kProbe}) << "Select Device hides the plug-ins in use";
    ASSERT_EQ(app.devices.size(), 4u);
    CDeviceConfig* added = app.devices.back();
    EXPECT_EQ(added->id, 3);
    EXPECT_EQ(added->pluginName, kProbe);
    ASSERT_NE(added->plugin, nullptr);
    int status = 0;
    added->plugin->GetStatus(&status);
    EXPECT_EQ(status, 1) << "started at once";
    EXPECT_NE(added->typeMask, 0u);
    ASSERT_NE(Row(page, kProbe), nullptr);
    EXPECT_EQ(Row(page, kProbe)->text(1), QStringLiteral("TCP"));
    EXPECT_EQ(StoredDevices(), 4) << "the store has the device without the tab being left";
    SaveScreen(Grab(&page), QStringLiteral("preferences_devices_rows"));

    // Reload stops and starts the plug-in.
    page.List()->setCurrentItem(Row(page, kProbe));
    const long starts = ProbeStarts();
    page.OnReloadPlugin();
    EXPECT_EQ(ProbeStarts(), starts + 1);
    added->plugin->GetStatus(&status);
    EXPECT_EQ(status, 1);

    // Monitor opens the communications monitor modally for the marked device.
    QString monitorTitle;
    QTimer::singleShot(0, [&monitorTitle]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            monitorTitle = modal->windowTitle();
            modal->close();
        }
    });
    page.findChild<QPushButton*>(QStringLiteral("1166"))->click();
    EXPECT_EQ(monitorTitle, QStringLiteral("Communications Monitor"));

    // Every plug-in in use: the list is empty and OK does nothing.
    ChooseWhenAsked(QString());
    page.OnAddDevice();
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(app.devices.size(), 4u);

    // Remove: No keeps it; Yes stops and drops it, and the store follows.
    page.List()->setCurrentItem(Row(page, kProbe));
    {
        CBoxAnswerer no(QMessageBox::No);
        page.OnRemoveDevice();
        ASSERT_EQ(no.texts, QStringList{QStringLiteral("Are you sure you want to unload the selected plugin?")});
    }
    EXPECT_EQ(app.devices.size(), 4u);
    const std::size_t retained = CPropertyPageDevices::RetainedPlugins().size();
    {
        CBoxAnswerer yes(QMessageBox::Yes);
        page.OnRemoveDevice();
    }
    EXPECT_EQ(app.devices.size(), 3u);
    EXPECT_EQ(Row(page, kProbe), nullptr);
    EXPECT_EQ(StoredDevices(), 3);
    EXPECT_EQ(CPropertyPageDevices::RetainedPlugins().size(), retained) << "a plug-in that stopped is released";
}

// A plug-in whose stop fails may still run a thread: Remove takes the device out of the list but
// keeps the plug-in loaded.
TEST_F(DevicesPage, RemoveKeepsAPluginWhoseStopFailed)
{
    CPluginManager manager;
    CDeviceConfig* device = AddRecord(1, kProbe);
    device->plugin = manager.CreatePlugin(kProbe);   // never started: its stop fails
    ASSERT_NE(device->plugin, nullptr);
    CPlugin* plugin = device->plugin;
    CPropertyPageDevices page(&app);
    page.show();
    page.OnInitDialog();
    page.List()->setCurrentItem(page.List()->topLevelItem(0));
    CBoxAnswerer yes(QMessageBox::Yes);
    page.OnRemoveDevice();
    EXPECT_TRUE(app.devices.empty());
    const auto& kept = CPropertyPageDevices::RetainedPlugins();
    EXPECT_NE(std::find(kept.begin(), kept.end(), plugin), kept.end());
}

// Stopping all plug-ins (closing the program, reloading the devices) keeps one whose stop failed
// as the Devices page does, in the same place, and releases the others.
TEST_F(DevicesPage, StopPluginsKeepsAPluginWhoseStopFailed)
{
    CPluginManager manager;
    CDeviceConfig* failing = AddRecord(1, kProbe);
    failing->plugin = manager.CreatePlugin(kProbe);   // never started: its stop fails
    ASSERT_NE(failing->plugin, nullptr);
    CPlugin* plugin = failing->plugin;
    ASSERT_NE(plugin->StopPlugin(), 0);
    CDeviceConfig* running = AddRecord(2, kSimulator);
    running->plugin = manager.CreatePlugin(kSimulator);
    ASSERT_NE(running->plugin, nullptr);
    running->plugin->PutConfig(running);
    ASSERT_EQ(running->plugin->StartPlugin(), 0);
    const std::size_t before = CSurveyApp::RetainedPlugins().size();

    app.StopPlugins();
    EXPECT_EQ(failing->plugin, nullptr);
    EXPECT_EQ(running->plugin, nullptr);
    const auto& kept = CSurveyApp::RetainedPlugins();
    ASSERT_EQ(kept.size(), before + 1) << "only the plug-in that did not stop is kept";
    EXPECT_EQ(kept.back(), plugin);
    EXPECT_EQ(&CPropertyPageDevices::RetainedPlugins(), &kept);
    QString name;
    plugin->GetName(&name);   // still a live object of a loaded library
    EXPECT_EQ(name, kProbe);
}

TEST_F(DevicesPage, SerialPortInUseAsksAndNoChangesNothing)
{
    AddRecord(1, QStringLiteral("Serial A"), 0, 3);
    CPropertyPageDevices page(&app);
    page.show();
    page.OnInitDialog();
    const QString question = QStringLiteral(
        "The selected serial port is already in use. Do you want to setup this device using another serial port?");

    PresetProbe(0, 3);
    {
        CBoxAnswerer no(QMessageBox::No);
        ChooseWhenAsked(kProbe);
        page.OnAddDevice();
        EXPECT_EQ(no.texts, QStringList{question});
    }
    EXPECT_EQ(app.devices.size(), 1u);
    EXPECT_EQ(StoredDevices(), 0) << "nothing stored";

    // Yes: the plug-in's dialog runs again (here it now answers port 5) and the test repeats.
    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        for (QMessageBox* box : MessageBoxes()) {
            asked << box->text();
            PresetProbe(0, 5);
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(20);
    PresetProbe(0, 3);
    ChooseWhenAsked(kProbe);
    page.OnAddDevice();
    answer.stop();
    EXPECT_EQ(asked, QStringList{question});
    ASSERT_EQ(app.devices.size(), 2u);
    EXPECT_EQ(app.devices[1]->serialPort, 5);
    EXPECT_EQ(Row(page, kProbe)->text(1), QStringLiteral("COM5"));

    // Configure keeping the device's own port asks nothing.
    page.List()->setCurrentItem(Row(page, kProbe));
    {
        CBoxAnswerer none(QMessageBox::No);
        page.OnConfigureDevice();
        EXPECT_TRUE(none.texts.isEmpty());
    }
    EXPECT_EQ(app.devices[1]->serialPort, 5);
    EXPECT_EQ(app.devices[1]->id, 2);
}

TEST_F(DevicesPage, NetworkDevicesAreNeverAskedAboutTheirPort)
{
    AddRecord(1, QStringLiteral("Serial A"), 0, 3);
    CPropertyPageDevices page(&app);
    page.show();
    page.OnInitDialog();
    PresetProbe(1, 3, 1);
    CBoxAnswerer none(QMessageBox::No);
    ChooseWhenAsked(kProbe);
    page.OnAddDevice();
    EXPECT_EQ(offered, QStringList({kSimulator, kProbe})) << "every plug-in not in use, by name";
    EXPECT_TRUE(none.texts.isEmpty());
    ASSERT_EQ(app.devices.size(), 2u);
    EXPECT_EQ(Row(page, kProbe)->text(1), QStringLiteral("UDP"));
}

TEST_F(DevicesPage, StatusIconsAndPortTexts)
{
    const struct {
        int connection, serialPort, socketType;
        const char* text;
    } ports[] = {{0, 3, 0, "COM3"},   {0, 256, 0, "COM256"}, {0, 0, 0, "N/A"}, {0, 300, 0, "N/A"},
                 {1, 3, 0, "TCP"},    {1, 3, 1, "UDP"},      {1, 0, 1, "UDP"}};
    for (const auto& p : ports) {
        CDeviceConfig d;
        d.connection = p.connection;
        d.serialPort = p.serialPort;
        d.socketType = p.socketType;
        EXPECT_EQ(CPropertyPageDevices::PortText(&d), QLatin1String(p.text)) << p.connection << " " << p.serialPort;
    }

    CPluginManager manager;
    CDeviceConfig device;
    EXPECT_EQ(CPropertyPageDevices::StatusIcon(&device, 100000), CPropertyPageDevices::IconStopped) << "no plug-in";
    device.plugin = manager.CreatePlugin(kProbe);
    ASSERT_NE(device.plugin, nullptr);
    const std::uint64_t now = 1000000;
    device.lastDataTick = now - 4999;
    EXPECT_EQ(CPropertyPageDevices::StatusIcon(&device, now), CPropertyPageDevices::IconStopped) << "not running";
    device.plugin->PutConfig(&device);
    ASSERT_EQ(device.plugin->StartPlugin(), 0);
    const struct {
        std::uint64_t age;
        int icon;
    } ages[] = {{0, 1}, {4999, 1}, {5000, 2}, {60000, 2}};
    for (const auto& a : ages) {
        device.lastDataTick = now - a.age;
        EXPECT_EQ(CPropertyPageDevices::StatusIcon(&device, now), a.icon) << a.age << " ms";
    }
    device.lastDataTick = 0;   // never a record
    EXPECT_EQ(CPropertyPageDevices::StatusIcon(&device, bvplatform::TickCount64()), CPropertyPageDevices::IconWaiting);

    // The list follows on its 500 ms timer.
    auto* record = AddRecord(1, kProbe);
    record->plugin = device.plugin;
    record->lastDataTick = bvplatform::TickCount64();
    CPropertyPageDevices page(&app);
    page.resize(520, 300);
    page.show();
    page.OnInitDialog();
    EXPECT_EQ(page.List()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 1);
    record->lastDataTick = bvplatform::TickCount64() - 6000;
    auto icon = [&page] { return page.List()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(); };
    ASSERT_TRUE(PumpUntil([&] { return icon() == 2; }, 10000));
    EXPECT_EQ(page.List()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 2);
    SaveScreen(Grab(&page), QStringLiteral("preferences_devices_waiting"));
    EXPECT_EQ(device.plugin->StopPlugin(), 0);
    ASSERT_TRUE(PumpUntil([&] { return icon() == 0; }, 10000));
    EXPECT_EQ(page.List()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 0);
    record->plugin = nullptr;
    delete device.plugin;
}
