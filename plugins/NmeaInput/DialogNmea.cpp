#include "NmeaInput/DialogNmea.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include "NmeaInput/NmeaInputApp.h"
#include "framework/PluginHelpers.h"

const NmeaSentenceRow kNmeaSentenceRows[20] = {
    {0x1, "GGA", "GNSS - Global Positioning System Fix Data"},
    {0x2, "GLL", "GNSS - Geographic Position, Latitude / Longitude"},
    {0x4, "RMC", "GNSS - Recommended minimum specific GPS/Transit data"},
    {0x80, "GMP", "GNSS - Map projection fix data"},
    {0x8, "VTG", "GNSS - Track made good"},
    {0x1000000, "VTG", "GNSS - Ground speed"},
    {0x40, "ZDA", "GNSS - Time and Date"},
    {0x10, "GSA", "GNSS - GPS DOP and active satellites"},
    {0x20, "GSV", "GNSS - GPS satellites in view"},
    {0x100, "GGK", "GNSS - Trimble: Time, position, position type and DOP"},
    {0x1000, "DBK", "Sounder - Depth below keel"},
    {0x2000, "DBS", "Sounder - Depth below surface"},
    {0x4000, "DBT", "Sounder - Depth below transducer"},
    {0x8000, "DPT", "Sounder - Depth and transducer offset"},
    {0x2000000, "XDR", "Sounder - Dual frequency depths, motion and water temperature"},
    {0x100000, "HDG", "Heading - Heading Deviation and Variation"},
    {0x200000, "HDM", "Heading - Heading Magnetic"},
    {0x400000, "HDT", "Heading - Heading True"},
    {0x4000000, "RDI", "Attitude - Pitch and roll ($PRDID)"},
    {0x8000000, "SHR", "Attitide - Inertial Attitude Data ($PASHR)"},
};

CDialogNmeaConfig::CDialogNmeaConfig(QWidget* parent)
    : CDialogConfig(parent, IDD)
{
    setWindowTitle(QStringLiteral("Configure NMEA0183 Channel"));
}

QString CDialogNmeaConfig::DeviceGroupTitle() const
{
    return QStringLiteral("NMEA0183 Settings");
}

bool CDialogNmeaConfig::OnInitDialog()
{
    // The device group holds the sentence button instead of a protocol list; latency below it.
    const QRect size = DialogRect(0, 0, 233, 206);
    setFixedSize(size.width(), size.height());
    if (protocolList)
        protocolList->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Protocol:"))
            label->setText(QStringLiteral("Sentences:"));
    sentencesButton = new QPushButton(QStringLiteral("Select sentences..."), this);
    sentencesButton->setObjectName(QStringLiteral("sentencesButton"));
    sentencesButton->setGeometry(DialogRect(90, 112, 120, 14));
    connect(sentencesButton, &QPushButton::clicked, this, &CDialogNmeaConfig::OnSelectSentences);
    auto* advanced = new QGroupBox(QStringLiteral("Advanced"), this);
    advanced->setGeometry(DialogRect(7, 136, 218, 35));
    auto* latencyLabel = new QLabel(QStringLiteral("Latency:"), advanced);
    latencyLabel->setGeometry(DialogRect(6, 16, 60, 8));
    latencyEdit = new QLineEdit(advanced);
    latencyEdit->setObjectName(QStringLiteral("latencyEdit"));
    latencyEdit->setGeometry(DialogRect(83, 14, 100, 12));
    auto* ms = new QLabel(QStringLiteral("ms"), advanced);
    ms->setGeometry(DialogRect(188, 16, 20, 8));
    // OK and Cancel move to the bottom of the taller dialog.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button == sentencesButton)
            continue;
        QRect g = button->geometry();
        g.moveTop(DialogRect(0, 183, 0, 0).top());
        button->setGeometry(g);
    }
    const bool result = CDialogConfig::OnInitDialog();
    return result;
}

void CDialogNmeaConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    if (latencyEdit)
        latencyEdit->setText(QString::asprintf("%ld", static_cast<long>(record.latency)));
}

void CDialogNmeaConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    if (latencyEdit)
        record.latency = static_cast<std::int32_t>(latencyEdit->text().trimmed().toLong());
}

void CDialogNmeaConfig::OnSelectSentences()
{
    CDialogNmeaSentences dialog(SentenceMaskOf(record.advancedOptions), kNmeaSentenceRows, this);
    if (dialog.exec() == QDialog::Rejected)
        return;
    SetParameter(record.advancedOptions, QStringLiteral("sentences"),
                 QString::asprintf("%02X", static_cast<unsigned>(dialog.mask)));
}

// ConfigurePlugin: the dialog over the plug-in's settings; a confirmed sentence selection,
// latency or device number takes effect from the next sentence.
extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()
{
    auto* app = static_cast<CNmeaInputApp*>(CPluginApp::ForExport());
    if (!app)
        return -1;
    CDialogNmeaConfig dialog(nullptr);
    const int result = RunConfigDialog(*app, dialog);
    if (result == 0)
        app->LoadSentenceFilter();
    return result;
}
