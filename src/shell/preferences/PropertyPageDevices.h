#pragma once
// "Devices": adds, configures, monitors, reloads and removes the device plug-ins while they run.
// It works on the application's live device list: a plug-in starts the moment it is added, stops
// the moment it is removed and restarts when reconfigured or reloaded, whatever button later
// closes the sheet. After every such command the list is also handed to the settings store, so a
// device left running is in config.xml at the next save even when the sheet is cancelled.
#include <QTimer>
#include <cstdint>
#include <vector>

#include "shell/preferences/PropertyPage.h"

class CDeviceConfig;
class CPlugin;
class CSurveyApp;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CPropertyPageDevices : public CPropertyPage {
public:
    // Status icons of the rows.
    enum Icon { IconStopped = 0, IconRunning = 1, IconWaiting = 2 };

    explicit CPropertyPageDevices(CSurveyApp* app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    bool OnKillActive() override;

    // The icon of a device at the given tick count: no plug-in or not running (status other than
    // 1) is IconStopped; running with its last record less than 5000 ms old is IconRunning,
    // otherwise IconWaiting.
    static int StatusIcon(const CDeviceConfig* device, std::uint64_t now);
    // "COM3", "TCP", "UDP" or "N/A".
    static QString PortText(const CDeviceConfig* device);
    // True when a serial device of the list uses that port (1..256).
    bool IsSerialPortInUse(int port) const;

    // Plug-ins whose stop failed on Remove: kept loaded (never deleted) for the program's life,
    // since a thread of theirs may still run.
    static const std::vector<CPlugin*>& RetainedPlugins();

    QTreeWidget* List() const { return m_list; }

    void OnAddDevice();
    void OnRemoveDevice();
    void OnConfigureDevice();
    void OnReloadPlugin();
    void OnMonitorDevice();
    void RefreshList();
    void UpdateStatusIcons();
    void UpdateButtons();

private:
    CDeviceConfig* MarkedDevice() const;
    void StoreDevices();
    bool AskOtherPort();

    CSurveyApp* m_app;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_configure = nullptr;
    QPushButton* m_monitor = nullptr;
    QTimer m_timer;
};
