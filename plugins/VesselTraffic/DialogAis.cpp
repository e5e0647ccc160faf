/*
 * Adds the checksum choice to the common device dialog and exports the function that shows it.
 * OnInitDialog builds the list, while LoadSettings and SaveSettings move its value from and to the
 * "CRC" entry of the advanced options, each after the base has handled its own fields.
 */
#include "VesselTraffic/DialogAis.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "VesselTraffic/VesselTrafficApp.h"
#include "framework/PluginHelpers.h"

CDialogAisConfig::CDialogAisConfig(QWidget* parent) : CDialogConfig(parent)
{
    setWindowTitle(QStringLiteral("Configure AIS Receiver"));
}

bool CDialogAisConfig::OnInitDialog()
{
    const QRect size = DialogRect(0, 0, 233, 206);
    setFixedSize(size.width(), size.height());
    auto* advanced = new QGroupBox(QStringLiteral("Advanced"), this);
    advanced->setGeometry(DialogRect(7, 136, 218, 35));
    auto* label = new QLabel(QStringLiteral("CRC Check:"), advanced);
    label->setGeometry(DialogRect(6, 16, 60, 8));
    crcList = new QComboBox(advanced);
    crcList->setObjectName(QStringLiteral("crcList"));
    crcList->setGeometry(DialogRect(83, 14, 100, 12));
    crcList->addItem(QStringLiteral("Disabled"), 0);
    crcList->addItem(QStringLiteral("Enabled"), 1);
    crcList->setCurrentIndex(1);
    // Buttons that already exist are moved below the new group, which ends at 136 + 35 = 171
    // dialog units; only their top changes.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QRect g = button->geometry();
        g.moveTop(DialogRect(0, 183, 0, 0).top());
        button->setGeometry(g);
    }
    // The base runs last, when crcList already exists and the buttons are in place.
    return CDialogConfig::OnInitDialog();
}

void CDialogAisConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    if (!crcList)
        return;
    QString value;
    GetParameter(record.advancedOptions, value, QStringLiteral("CRC"));
    const QByteArray bytes = value.trimmed().toLatin1();
    // A blank entry counts as 1, the same rule as in ChecksumTestOf; the two must agree.
    const long crc = value.trimmed().isEmpty() ? 1 : std::strtol(bytes.constData(), nullptr, 10);
    const int index = crcList->findData(static_cast<int>(crc));
    if (index >= 0)
        crcList->setCurrentIndex(index);
}

void CDialogAisConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    // The item's data is stored, not its position, so reordering the list would not change the
    // meaning of saved settings.
    if (crcList)
        SetParameter(record.advancedOptions, QStringLiteral("CRC"),
                     QString::asprintf("%ld", static_cast<long>(crcList->currentData().toInt())));
}

// ConfigurePlugin: the dialog over the plug-in's settings; the checksum switch takes effect at
// the next start.
extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()
{
    // The cast relies on this library's only application object being a CVesselTrafficApp.
    auto* app = static_cast<CVesselTrafficApp*>(CPluginApp::ForExport());
    if (!app)
        return -1;
    CDialogAisConfig dialog(nullptr);
    return RunConfigDialog(*app, dialog);
}
