/*
 * Shows the application's devices as rows with a port and a status picture, and runs the add,
 * remove, configure, reload and monitor commands directly on that list. Rows keep raw pointers to
 * the records in m_app->devices, so a change in the list's membership has to be followed by
 * RefreshList before the half-second timer walks the rows again. The timer drives
 * UpdateStatusIcons, which swaps pictures whose state changed. Commands on an existing device find
 * it through MarkedDevice; those that change a record or plug-in then hand the list to the
 * configuration with StoreDevices.
 */
#include "shell/preferences/PropertyPageDevices.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QScrollBar>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "BathovistaVersion.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/ui/DialogMonitor.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "platform/Clock.h"
#include "shell/dialogs/DialogDevices.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/preferences/PageHelpers.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Number of the picture now in the row, compared by UpdateStatusIcons before it draws a new one.
// Qt::UserRole itself is taken by the device pointer.
constexpr int kIconRole = Qt::UserRole + 1;

// The three status pictures, 20 x 20.
QIcon StatusPicture(int icon)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (icon == CPropertyPageDevices::IconWaiting) {
        // hourglass
        p.setPen(QPen(QColor(90, 60, 20), 1.5));
        p.setBrush(QColor(240, 200, 90));
        const QPointF glass[] = {{4, 2}, {16, 2}, {10, 10}, {16, 18}, {4, 18}, {10, 10}};
        p.drawPolygon(glass, 6);
    } else {
        const bool ok = icon == CPropertyPageDevices::IconRunning;
        p.setPen(Qt::NoPen);
        p.setBrush(ok ? QColor(0, 160, 0) : QColor(210, 0, 0));
        p.drawEllipse(QRectF(1, 1, 18, 18));
        p.setPen(QPen(Qt::white, 2.5));
        if (ok) {
            const QPointF tick[] = {{5, 10}, {9, 14}, {15, 6}};
            p.drawPolyline(tick, 3);
        } else {
            p.drawLine(QPointF(10, 4), QPointF(10, 11));
            p.drawPoint(QPointF(10, 15));
        }
    }
    return QIcon(pixmap);
}

} // namespace

CPropertyPageDevices::CPropertyPageDevices(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("Devices"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageDevices"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1514"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Port")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setIconSize(QSize(20, 20));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto button = [this](const char* id, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(QLatin1String(id));
        return b;
    };
    m_add = button("1027", QStringLiteral("&Add..."), QStyle::SP_FileDialogNewFolder);
    m_remove = button("1028", QStringLiteral("&Remove..."), QStyle::SP_TrashIcon);
    m_configure = button("1174", QStringLiteral("&Configure..."), QStyle::SP_FileDialogDetailedView);
    m_monitor = button("1166", QStringLiteral("&Monitor..."), QStyle::SP_ComputerIcon);
    connect(m_add, &QPushButton::clicked, this, [this]() { OnAddDevice(); });
    connect(m_remove, &QPushButton::clicked, this, [this]() { OnRemoveDevice(); });
    connect(m_configure, &QPushButton::clicked, this, [this]() { OnConfigureDevice(); });
    connect(m_monitor, &QPushButton::clicked, this, [this]() { OnMonitorDevice(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this]() { UpdateButtons(); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_list->itemAt(at);
        if (!item)
            return;
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("DevicesMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (m_list->selectedItems().size() == 1) {
            menu->addAction(QStringLiteral("&Add Device..."), this, [this]() { OnAddDevice(); })->setObjectName(QStringLiteral("33087"));
            menu->addAction(QStringLiteral("&Remove Device..."), this, [this]() { OnRemoveDevice(); })->setObjectName(QStringLiteral("33091"));
            menu->addAction(QStringLiteral("&Configure Device..."), this, [this]() { OnConfigureDevice(); })->setObjectName(QStringLiteral("33090"));
            menu->addSeparator();
            menu->addAction(QStringLiteral("&Monitor Device..."), this, [this]() { OnMonitorDevice(); })->setObjectName(QStringLiteral("33542"));
            menu->addSeparator();
            menu->addAction(QStringLiteral("&Reload Plugin"), this, [this]() { OnReloadPlugin(); })->setObjectName(QStringLiteral("33543"));
        }
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_configure, m_monitor})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(prefs::ManualLink(QStringLiteral("plugins"), QStringLiteral("1378"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(&m_timer, &QTimer::timeout, this, [this]() { UpdateStatusIcons(); });
}

void CPropertyPageDevices::OnInitDialog()
{
    // Leaves room for the vertical scroll bar and 5 pixels, so the Port column stays in view when
    // the bar appears, then gives the device column eight tenths. With a viewport of 420 and a bar
    // of 15, usable is 400 and the column gets 320; the floor of 100 keeps it at 80 or more.
    const int usable = std::max(100, m_list->viewport()->width() - m_list->verticalScrollBar()->sizeHint().width() - 5);
    m_list->setColumnWidth(0, usable * 8 / 10);
    RefreshList();
    UpdateButtons();
    m_timer.start(500);
}

bool CPropertyPageDevices::OnKillActive()
{
    StoreDevices();
    return true;
}

void CPropertyPageDevices::StoreDevices()
{
    if (m_app && m_app->config)
        m_app->config->SetDevices(m_app->devices);
}

int CPropertyPageDevices::StatusIcon(const CDeviceConfig* device, std::uint64_t now)
{
    if (!device || !device->plugin)
        return IconStopped;
    // Starts at 0, so a plug-in that leaves the value alone counts as stopped.
    int status = 0;
    device->plugin->GetStatus(&status);
    if (status != 1)
        return IconStopped;
    // With now at 100000, data from tick 95001 is 4999 old and gives the running icon, while tick
    // 95000 gives exactly 5000 and the waiting one.
    return now - device->lastDataTick < 5000 ? IconRunning : IconWaiting;
}

// The connection kind is applied last and overrides a serial number still in the record: port 3
// with connection 0 gives COM3, but with a non-zero connection it gives TCP or UDP. Port 0 on a
// serial record leaves N/A. The device must not be null.
QString CPropertyPageDevices::PortText(const CDeviceConfig* device)
{
    QString text = QStringLiteral("N/A");
    if (device->serialPort >= 1 && device->serialPort <= 256)
        text = QStringLiteral("COM%1").arg(device->serialPort);
    if (device->connection != 0)
        text = device->socketType != 0 ? QStringLiteral("UDP") : QStringLiteral("TCP");
    return text;
}

// A port outside the range is reported as free, so the question loops of the callers do not hold
// up a device without a usable port. Network devices are skipped even if their record still
// carries a port number.
bool CPropertyPageDevices::IsSerialPortInUse(int port) const
{
    if (port < 1 || port > 256 || !m_app)
        return false;
    return std::any_of(m_app->devices.begin(), m_app->devices.end(), [port](const CDeviceConfig* d) {
        return d && d->connection == 0 && d->serialPort == port;
    });
}

const std::vector<CPlugin*>& CPropertyPageDevices::RetainedPlugins()
{
    return CSurveyApp::RetainedPlugins();
}

// Rebuilds the rows from scratch, which drops the selection and the current row. Qt keeps override
// cursors on a stack, so the call from OnRemoveDevice, made under its own wait cursor, nests.
void CPropertyPageDevices::RefreshList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    const std::uint64_t now = bvplatform::TickCount64();
    if (m_app) {
        for (CDeviceConfig* device : m_app->devices) {
            if (!device)
                continue;
            auto* item = new QTreeWidgetItem(m_list, {device->pluginName, PortText(device)});
            const int icon = StatusIcon(device, now);
            item->setIcon(0, StatusPicture(icon));
            item->setData(0, kIconRole, icon);
            item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(device)));
        }
    }
    m_list->setUpdatesEnabled(true);
    // Makes the first row current without selecting it. MarkedDevice then has a target, while
    // UpdateButtons, which counts selected rows, still sees none.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    QApplication::restoreOverrideCursor();
}

// Draws a picture just when the icon number differs from the one stored in the row, so an
// unchanged list costs no drawing twice a second. The row pointers are dereferenced, so the rows
// must match the live list.
void CPropertyPageDevices::UpdateStatusIcons()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    const std::uint64_t now = bvplatform::TickCount64();
    m_list->setUpdatesEnabled(false);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        auto* device = static_cast<CDeviceConfig*>(item->data(0, Qt::UserRole).value<void*>());
        if (!device)
            continue;
        const int icon = StatusIcon(device, now);
        if (item->data(0, kIconRole).toInt() != icon) {
            item->setIcon(0, StatusPicture(icon));
            item->setData(0, kIconRole, icon);
        }
    }
    m_list->setUpdatesEnabled(true);
}

void CPropertyPageDevices::UpdateButtons()
{
    const bool one = m_list->selectedItems().size() == 1;
    m_remove->setEnabled(one);
    m_configure->setEnabled(one);
    m_monitor->setEnabled(one);
    m_add->setEnabled(true);
}

// Follows the current row and not the selection, so it can return a device while the command
// buttons are disabled. Null when there is no current row.
CDeviceConfig* CPropertyPageDevices::MarkedDevice() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    return item ? static_cast<CDeviceConfig*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

bool CPropertyPageDevices::AskOtherPort()
{
    return QMessageBox::question(this, QStringLiteral(BV_WINDOW_TITLE),
                                 QStringLiteral("The selected serial port is already in use. Do you want to setup this "
                                                "device using another serial port?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Nothing reaches the live list until the push_back near the end. Up to plugin.release(), an early
// return frees the new plug-in and its record through their unique_ptrs.
void CPropertyPageDevices::OnAddDevice()
{
    if (!m_app)
        return;
    auto dialog = std::make_unique<CDialogDevices>(m_app, this);
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString name = dialog->ChosenName();
    std::unique_ptr<CPlugin> plugin(dialog->Manager()->CreatePlugin(name));
    if (!plugin)
        return;
    auto record = std::make_unique<CDeviceConfig>();
    plugin->PutParent(m_app->GetMainFrame() ? m_app->GetMainFrame()->WindowHandle() : nullptr);
    if (plugin->ConfigurePlugin() != 0)
        return;   // the user cancelled the plug-in's own dialog
    plugin->GetConfig(record.get());
    if (record->connection == 0) {
        // The new device is not in the list yet, so a match is another device. The loop ends with
        // a free port or with No, which abandons the addition.
        while (IsSerialPortInUse(record->serialPort)) {
            if (!AskOtherPort())
                return;
            plugin->ConfigurePlugin();
            plugin->GetConfig(record.get());
        }
    }
    record->pluginName = name;
    // Takes the lowest free id: with 1, 2 and 4 in use the loop stops at 3. The number of a
    // removed device can therefore come back.
    std::int32_t id = 1;
    while (std::any_of(m_app->devices.begin(), m_app->devices.end(),
                       [id](const CDeviceConfig* d) { return d && d->id == id; }))
        ++id;
    record->id = id;
    int type = 0;
    plugin->GetType(&type);
    record->typeMask = static_cast<std::uint32_t>(type);
    // The record takes over the plug-in as a raw pointer here. PutConfig comes after name, id and
    // type are filled in and before StartPlugin, so the plug-in is handed the complete record
    // before it runs.
    record->plugin = plugin.release();
    record->plugin->PutConfig(record.get());
    record->plugin->StartPlugin();   // a failed start shows the red icon
    m_app->devices.push_back(record.release());
    StoreDevices();
    RefreshList();
}

// The plug-in's dialog result goes into a scratch record, the port is checked, and then the
// scratch is copied to the live record and the plug-in restarted. Answering No to another port
// leaves the live record as it was.
void CPropertyPageDevices::OnConfigureDevice()
{
    CDeviceConfig* device = MarkedDevice();
    if (!m_app || !device) {
        UpdateButtons();
        return;
    }
    CPluginManager manager;
    CDeviceConfig scratch;
    if (CPlugin* scanned = manager.FindPlugin(device->pluginName)) {
        if (scanned->ConfigurePlugin() == 0) {
            // The scanned library is the running one: the accepted configuration is already the
            // running plug-in's.
            scanned->GetConfig(&scratch);
            bool keep = true;
            if (scratch.connection == 0) {
                // The list contains the device being edited, so its present port counts as in use
                // and has to be exempt. For a device on COM3, keeping COM3 passes at once, while
                // choosing COM5 held by another device brings up the question.
                while (IsSerialPortInUse(scratch.serialPort) && scratch.serialPort != device->serialPort) {
                    if (!AskOtherPort()) {
                        keep = false;
                        break;
                    }
                    scanned->ConfigurePlugin();
                    scanned->GetConfig(&scratch);
                }
            }
            if (!keep) {
                UpdateButtons();
                return;
            }
            device->CopyFrom(scratch);
            StoreDevices();
            // Must run before RefreshList: the reload finds its device through the current row,
            // and RefreshList moves that to the first row, which may be a different device.
            OnReloadPlugin();
        }
        RefreshList();
    }
    UpdateButtons();
}

void CPropertyPageDevices::OnRemoveDevice()
{
    CDeviceConfig* device = MarkedDevice();
    if (!m_app || !device) {
        UpdateButtons();
        return;
    }
    if (QMessageBox::question(this, QStringLiteral(BV_WINDOW_TITLE),
                              QStringLiteral("Are you sure you want to unload the selected plugin?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        UpdateButtons();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The record is looked up again by address because the question box ran its own event loop in
    // the meantime. A device no longer in the list is left alone.
    auto it = std::find(m_app->devices.begin(), m_app->devices.end(), device);
    if (it != m_app->devices.end()) {
        if (device->plugin) {
            if (device->plugin->StopPlugin() == 0)
                delete device->plugin;
            else
                CSurveyApp::RetainPlugin(device->plugin);   // a thread of it may still run
            device->plugin = nullptr;
        }
        m_app->devices.erase(it);
        delete device;
        StoreDevices();
        // The old row still holds the address of the deleted record, so the rows are rebuilt
        // before control returns to the event loop and the timer can fire.
        RefreshList();
    }
    QApplication::restoreOverrideCursor();
    UpdateButtons();
}

void CPropertyPageDevices::OnReloadPlugin()
{
    CDeviceConfig* device = MarkedDevice();
    if (device && device->plugin) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (device->plugin->StopPlugin() == 0)
            UpdateStatusIcons();
        // Blocks the user interface thread for half a second, so the status timer cannot fire
        // between stop and start; the icons are updated by the direct calls instead.
        QThread::msleep(500);
        if (device->plugin->StartPlugin() == 0)
            UpdateStatusIcons();
        QApplication::restoreOverrideCursor();
        StoreDevices();
    }
    UpdateButtons();
}

void CPropertyPageDevices::OnMonitorDevice()
{
    CDeviceConfig* device = MarkedDevice();
    if (m_app && device && device->plugin) {
        CDialogMonitor monitor(device->plugin, m_app->cfg.get(), this);
        monitor.exec();
    }
    UpdateButtons();
}
