/*
 * Lists the plug-ins found by the dialog's own manager, leaves out those already in use and hands
 * back the name of the chosen one. The list is filled once, in the constructor; each row keeps a
 * raw plug-in pointer obtained from m_manager, which accept turns into m_chosen.
 */
#include "shell/dialogs/DialogDevices.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/DeviceConfig.h"
#include "shell/mainframe/SurveyApp.h"

CDialogDevices::CDialogDevices(CSurveyApp* app, QWidget* parent)
    : QDialog(parent), m_app(app), m_manager(std::make_unique<CPluginManager>())
{
    setObjectName(QStringLiteral("CDialogDevices"));
    setWindowTitle(QStringLiteral("Select Device"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1514"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Driver"), QStringLiteral("Filename"), QStringLiteral("Version")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setMinimumWidth(520);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogDevices::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this]() { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    // A plug-in library serves one device: those in use are not offered.
    for (CPlugin* plugin : m_manager->Plugins()) {
        QString name;
        plugin->GetName(&name);
        bool used = false;
        // Use is decided by comparing names. Null device entries are skipped, and without an
        // application every plug-in is listed.
        if (m_app)
            for (const CDeviceConfig* d : m_app->devices)
                used = used || (d && d->pluginName == name);
        if (used)
            continue;
        QString file, version;
        plugin->GetFileName(&file);
        plugin->GetVersion(&version);
        auto* item = new QTreeWidgetItem(m_list, {name, file, version});
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(plugin)));
    }
    // With the minimum width of 520 this gives 495, so the columns get 297 and 123 pixels; the
    // last one takes the rest.
    const int usable = m_list->minimumWidth() - 20 - 5;
    m_list->setColumnWidth(0, usable * 6 / 10);
    m_list->setColumnWidth(1, usable * 25 / 100);
}

// Defined here because the unique_ptr needs the complete CPluginManager type to delete it, and the
// header only declares it.
CDialogDevices::~CDialogDevices() = default;

void CDialogDevices::accept()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;   // nothing marked: the dialog stays open
    // The pointer was stored as void*, so it has to be cast back to exactly CPlugin*.
    auto* plugin = static_cast<CPlugin*>(item->data(0, Qt::UserRole).value<void*>());
    if (!plugin)
        return;
    // Set only on this path, so the name stays empty after Cancel.
    plugin->GetName(&m_chosen);
    QDialog::accept();
}
