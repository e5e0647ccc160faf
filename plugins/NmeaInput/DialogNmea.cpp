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

CDialogNmeaSentences::CDialogNmeaSentences(std::uint32_t initial, QWidget* parent)
    : QDialog(parent), mask(initial)
{
    setWindowTitle(QStringLiteral("NMEA0183 Sentences"));
    setModal(true);
    const QFontMetrics metrics(font());
    const double cx = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double cy = metrics.height();
    auto rect = [&](int x, int y, int w, int h) {
        return QRect(int(x * cx / 4 + 0.5), int(y * cy / 8 + 0.5), int(w * cx / 4 + 0.5), int(h * cy / 8 + 0.5));
    };
    const QRect whole = rect(0, 0, 309, 247);
    setFixedSize(whole.size());
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("sentenceList"));
    list->setGeometry(rect(7, 7, 295, 210));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAlternatingRowColors(false);
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #c0c0c0; }"));
    for (const NmeaSentenceRow& row : kNmeaSentenceRows) {
        auto* item = new QTreeWidgetItem(list, {QString::fromLatin1(row.code), QString::fromLatin1(row.description)});
        item->setData(0, Qt::UserRole, static_cast<uint>(row.bit));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, (mask & row.bit) ? Qt::Checked : Qt::Unchecked);
    }
    selectAll = new QPushButton(QStringLiteral("Select All"), this);
    selectAll->setGeometry(rect(7, 224, 70, 16));
    selectNone = new QPushButton(QStringLiteral("Select None"), this);
    selectNone->setGeometry(rect(82, 224, 70, 16));
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(rect(172, 224, 62, 16));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(rect(240, 224, 62, 16));
    auto setAll = [this](Qt::CheckState state) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, state);
    };
    connect(selectAll, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
    connect(selectNone, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDialogNmeaSentences::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int width = list->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    list->setColumnWidth(0, width / 4);
    list->setColumnWidth(1, width * 3 / 4);
}

void CDialogNmeaSentences::accept()
{
    std::uint32_t sum = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            sum += item->data(0, Qt::UserRole).toUInt();
    }
    mask = sum;
    QDialog::accept();
}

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
    CDialogNmeaSentences dialog(SentenceMaskOf(record.advancedOptions), this);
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
