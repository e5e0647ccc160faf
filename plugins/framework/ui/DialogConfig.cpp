/*
 * Lays out a modal link settings dialog in font-based units and moves values between its controls
 * and record. The constructor builds the frame and the empty rows; the first exec or show runs
 * OnInitDialog, which creates the row controls, shows the set for record.connection and loads the
 * values. Serial and network controls lie on the same three rows, and a change of connection type
 * saves the controls to record before the sets are swapped. RunConfigDialog fills record from the
 * plug-in, runs the dialog and hands record back only after OK.
 */
#include "framework/ui/DialogConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <cstdlib>

#include "framework/PluginApp.h"
#include "framework/PluginHelpers.h"
#include "platform/SerialPorts.h"

namespace {

const char* const kIdProperty = "controlId";

// The pictures of the OK and Cancel buttons: a green tick and a red cross.
QIcon ButtonPicture(bool ok)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ok ? QColor(0, 150, 0) : QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    if (ok) {
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        painter.drawPath(tick);
    } else {
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return QIcon(pixmap);
}

// The leading decimal number of a text (0 when it does not start with one).
long LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

// Falls back to the first entry when no item carries the value: a stored speed of 14400 shows as
// 1200, and the next save writes 1200. An empty list is left without a selection.
void SelectData(QComboBox* list, int value)
{
    if (!list || list->count() == 0)
        return;
    list->setCurrentIndex(0);
    const int index = list->findData(value);
    if (index >= 0)
        list->setCurrentIndex(index);
}

// Returns -1 when nothing is selected, so with an empty port list SaveSettings stores serialPort
// as -1.
int SelectedData(const QComboBox* list)
{
    if (!list || list->currentIndex() < 0)
        return -1;
    return list->currentData().toInt();
}

} // namespace

// A virtual call made during construction would not reach a derived class, so the steps that can
// be overridden, such as LoadSettings, wait for EnsureInitialised.
CDialogConfig::CDialogConfig(QWidget* parent, int templateId)
    : QDialog(parent), m_templateId(templateId)
{
    BuildTemplate();
}

CDialogConfig::~CDialogConfig() = default;

// Averages the width of 52 letters and rounds to the nearest pixel. With an average of 6 pixels
// and a line height of 16, 50 by 14 units become 75 by 28 pixels.
QRect CDialogConfig::DialogRect(int x, int y, int width, int height) const
{
    // Dialog units: a quarter of the average character width, an eighth of the line height.
    const QFontMetrics metrics(font());
    const double cx = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double cy = metrics.height();
    auto px = [&](int v) { return static_cast<int>(v * cx / 4.0 + 0.5); };
    auto py = [&](int v) { return static_cast<int>(v * cy / 8.0 + 0.5); };
    return QRect(px(x), py(y), px(width), py(height));
}

void CDialogConfig::Register(QWidget* widget, int id)
{
    widget->setProperty(kIdProperty, id);
    m_items.insert(id, widget);
}

// Gives null for an id that was never registered, so callers check the result.
QWidget* CDialogConfig::GetDlgItem(int id) const
{
    return m_items.value(id, nullptr);
}

void CDialogConfig::BuildTemplate()
{
    setModal(true);
    const QRect size = DialogRect(0, 0, 232, 162);
    setFixedSize(size.width(), size.height());

    // CDialogSpectreConfig finds this group by its title, and the protocol label by its text, so
    // changing either string changes that dialog too.
    auto* connection = new QGroupBox(QStringLiteral("Connection"), this);
    connection->setGeometry(DialogRect(7, 7, 218, 92));
    m_deviceGroup = new QGroupBox(this);
    m_deviceGroup->setGeometry(DialogRect(7, 99, 218, 35));

    // Drop-down lists keep their own height; the rows are as tall as the taller of the two.
    QComboBox probe;
    const int rowHeight = std::max(DialogRect(0, 0, 0, 12).height(), probe.sizeHint().height());
    // Centres the taller row on its template place: if 12 units are 24 pixels and a list needs 28,
    // the row starts 2 pixels higher.
    auto row = [&](int x, int y, int w) {
        QRect r = DialogRect(x, y, w, 12);
        r.setHeight(rowHeight);
        r.moveTop(r.top() - (rowHeight - DialogRect(0, 0, 0, 12).height()) / 2);
        return r;
    };

    auto* typeLabel = new QLabel(QStringLiteral("Connection Type:"), this);
    // Eight vertical units are exactly one line height; the two extra pixels above and below give
    // the text some room.
    typeLabel->setGeometry(DialogRect(13, 25, 58, 8).adjusted(0, -2, 0, 2));
    connectionList = new QComboBox(this);
    connectionList->setObjectName(QStringLiteral("connectionList"));
    connectionList->setGeometry(row(90, 23, 120));
    Register(connectionList, IDC_CONNECTION);

    const int labelIds[3] = {IDC_LABEL1, IDC_LABEL2, IDC_LABEL3};
    const int labelTops[3] = {45, 60, 75};
    const int labelWidths[3] = {70, 72, 73};
    const int placeholderIds[3] = {IDC_ROW1, IDC_ROW2, IDC_ROW3};
    // Each row gets a caption and a hidden edit that only holds the row's place. CreateComboAt and
    // CreateEditAt later copy its geometry for the real controls.
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(QStringLiteral("Caption:"), this);
        m_labels[i]->setObjectName(QStringLiteral("label%1").arg(i + 1));
        m_labels[i]->setGeometry(DialogRect(13, labelTops[i], labelWidths[i], 8).adjusted(0, -2, 0, 2));
        Register(m_labels[i], labelIds[i]);
        auto* placeholder = new QLineEdit(this);
        placeholder->setObjectName(QStringLiteral("placeholder%1").arg(placeholderIds[i]));
        placeholder->setGeometry(row(90, labelTops[i] - 2, 120));
        placeholder->hide();
        Register(placeholder, placeholderIds[i]);
    }

    auto* protocolLabel = new QLabel(QStringLiteral("Protocol:"), this);
    protocolLabel->setGeometry(DialogRect(13, 115, 30, 8).adjusted(0, -2, 0, 2));
    protocolList = new QComboBox(this);
    protocolList->setObjectName(QStringLiteral("protocolList"));
    protocolList->setGeometry(row(90, 113, 120));
    Register(protocolList, IDC_PROTOCOL);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(DialogRect(125, 141, 50, 14));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    Register(m_ok, IDC_OK);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setGeometry(DialogRect(175, 141, 50, 14));
    // Otherwise Cancel would become the button that Enter presses whenever it has the focus.
    m_cancel->setAutoDefault(false);
    Register(m_cancel, IDC_CANCEL);

    connect(m_ok, &QPushButton::clicked, this, &CDialogConfig::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDialogConfig::reject);
    // The activated signal comes from the user's choices only. Selections made by LoadSettings
    // therefore do not start a save that would overwrite record with half-loaded controls.
    connect(connectionList, qOverload<int>(&QComboBox::activated), this, [this](int) { OnConnectionTypeChanged(); });
    connect(protocolList, qOverload<int>(&QComboBox::activated), this, [this](int) { OnProtocolChanged(); });
}

// Puts a hidden list on the row's placeholder; the dialog owns it. The list carries the id as a
// property but is not registered, so GetDlgItem still finds the placeholder and a second control
// can be placed on the same row. Returns false and leaves the pointer alone when the row is
// unknown.
bool CDialogConfig::CreateComboAt(QComboBox*& list, int id)
{
    QWidget* placeholder = GetDlgItem(id);
    if (!placeholder)
        return false;
    list = new QComboBox(this);
    // The same kind of list as the connection-kind list, with the dialog's font.
    list->setEditable(connectionList->isEditable());
    list->setFont(font());
    list->setGeometry(placeholder->geometry());
    list->hide();
    list->setProperty(kIdProperty, id);
    return true;
}

bool CDialogConfig::CreateEditAt(QLineEdit*& edit, int id)
{
    QWidget* placeholder = GetDlgItem(id);
    if (!placeholder)
        return false;
    edit = new QLineEdit(this);
    edit->setFont(font());
    edit->setGeometry(placeholder->geometry());
    edit->hide();
    // Registered under the row's id plus 5, which leaves the row's own id to the placeholder.
    Register(edit, id + 5);
    return true;
}

// Runs OnInitDialog once per dialog. The flag is set first, so a show event arriving during the
// initialisation, or the one that follows from exec, does not create the controls again.
void CDialogConfig::EnsureInitialised()
{
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
}

int CDialogConfig::exec()
{
    EnsureInitialised();
    return QDialog::exec();
}

void CDialogConfig::showEvent(QShowEvent* event)
{
    EnsureInitialised();
    QDialog::showEvent(event);
}

// InitControls has to come first, since the other steps use the controls it creates. An override
// that touches the lists calls this version before doing so.
bool CDialogConfig::OnInitDialog()
{
    InitControls();
    UpdateConnectionControls();
    LoadSettings();
    OnProtocolChanged();   // variants look at the protocol shown
    return true;
}

QString CDialogConfig::DeviceGroupTitle() const
{
    return QStringLiteral("Echosounder Device");
}

// Without entries the protocol list stays empty, and SaveSettings then leaves the stored protocol
// option as it is.
QList<QPair<QString, int>> CDialogConfig::ProtocolEntries() const
{
    return {};
}

// Used when the stored options give no protocol. If ProtocolEntries has no item with this value,
// SelectData shows the first entry instead.
int CDialogConfig::DefaultProtocol() const
{
    return 3;
}

void CDialogConfig::FillSpeedList()
{
    for (int speed : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        speedList->addItem(QString::number(speed), speed);
}

void CDialogConfig::FillFormatList()
{
    // The position in this array is the value kept in record.serialFormat, so reordering the
    // entries would change the meaning of stored settings.
    const char* const formats[] = {"N-8-1", "E-7-1", "N-8-2", "E-7-2"};
    for (int i = 0; i < 4; ++i)
        formatList->addItem(QString::fromLatin1(formats[i]), i);
}

// Each item carries its port number as data, so the selection is found again by number and the
// text can change freely.
void CDialogConfig::FillComPortCombo(QComboBox* list)
{
    if (!list)
        return;
    list->clear();
    for (int port : bvplatform::AvailableSerialPorts()) {
        const QString text = QString::asprintf("Serial COM%ld", static_cast<long>(port));
        list->addItem(text + QStringLiteral(" (") + bvplatform::SerialPortPath(port) + QLatin1Char(')'), port);
    }
}

// Relies on the three placeholders from BuildTemplate, as the new controls are used without
// checking the results. The pairs sharing a row are port and socket type, speed and host, format
// and IP port.
void CDialogConfig::InitControls()
{
    CreateComboAt(portList, IDC_ROW1);
    CreateComboAt(speedList, IDC_ROW2);
    CreateComboAt(formatList, IDC_ROW3);
    CreateComboAt(socketTypeList, IDC_ROW1);
    CreateEditAt(hostEdit, IDC_ROW2);
    CreateEditAt(portEdit, IDC_ROW3);
    portList->setObjectName(QStringLiteral("portList"));
    speedList->setObjectName(QStringLiteral("speedList"));
    formatList->setObjectName(QStringLiteral("formatList"));
    socketTypeList->setObjectName(QStringLiteral("socketTypeList"));
    hostEdit->setObjectName(QStringLiteral("hostEdit"));
    portEdit->setObjectName(QStringLiteral("portEdit"));
    // Tab order follows the rows.
    setTabOrder(connectionList, portList);
    // Both sets are chained row by row. Tab passes over hidden widgets, so either set is walked
    // from top to bottom.
    setTabOrder(portList, socketTypeList);
    setTabOrder(socketTypeList, speedList);
    setTabOrder(speedList, hostEdit);
    setTabOrder(hostEdit, formatList);
    setTabOrder(formatList, portEdit);
    setTabOrder(portEdit, protocolList);

    FillComPortCombo(portList);

    connectionList->clear();
    // The item data are the values of record.connection that UpdateConnectionControls tests: 0 for
    // serial, 1 for network.
    connectionList->addItem(QStringLiteral("Serial"), 0);
    connectionList->addItem(QStringLiteral("TCP/IP"), 1);
    connectionList->setCurrentIndex(0);
    socketTypeList->addItem(QStringLiteral("TCP"), 0);
    socketTypeList->addItem(QStringLiteral("UDP"), 1);
    socketTypeList->setCurrentIndex(0);
    FillSpeedList();
    FillFormatList();
    protocolList->clear();
    for (const auto& entry : ProtocolEntries())
        protocolList->addItem(entry.first, entry.second);
    if (protocolList->count() > 0)
        protocolList->setCurrentIndex(0);
    m_deviceGroup->setTitle(DeviceGroupTitle());

    m_ok->setIcon(ButtonPicture(true));
    m_cancel->setIcon(ButtonPicture(false));
}

// Copies the three caption strings to the labels, or with save true reads them back from the
// labels.
void CDialogConfig::UpdateData(bool save)
{
    QString* texts[3] = {&label1Text, &label2Text, &label3Text};
    for (int i = 0; i < 3; ++i) {
        if (save)
            *texts[i] = m_labels[i]->text();
        else
            m_labels[i]->setText(*texts[i]);
    }
}

void CDialogConfig::UpdateConnectionControls()
{
    label1Text.clear();
    label2Text.clear();
    label3Text.clear();
    // The kind comes from record, not from the list, so record must be up to date before the call.
    // A value other than 0 or 1 hides both sets and leaves the captions empty.
    const int kind = record.connection;
    const bool serialKind = kind == 0;
    const bool network = kind == 1;
    portList->setVisible(serialKind);
    speedList->setVisible(serialKind);
    formatList->setVisible(serialKind);
    socketTypeList->setVisible(network);
    hostEdit->setVisible(network);
    portEdit->setVisible(network);
    if (serialKind) {
        label1Text = QStringLiteral("Serial Port:");
        label2Text = QStringLiteral("Serial Speed:");
        label3Text = QStringLiteral("Serial Format:");
    } else if (network) {
        label1Text = QStringLiteral("Socket Type:");
        label2Text = QStringLiteral("Host IP:");
        label3Text = QStringLiteral("Host IP Port:");
    }
    UpdateData(false);
}

void CDialogConfig::LoadSettings()
{
    SelectData(connectionList, record.connection);
    SelectData(portList, record.serialPort);
    SelectData(speedList, record.serialSpeed);
    SelectData(formatList, record.serialFormat);
    SelectData(socketTypeList, record.socketType);
    QString value;
    GetParameter(record.advancedOptions, value, QStringLiteral("protocol"));
    // Read as base 16 to match the "%02X" in SaveSettings: protocol 10 is stored as "0A" and comes
    // back as 10.
    const int protocol = value.isEmpty() ? DefaultProtocol()
                                         : static_cast<int>(std::strtol(value.toLatin1().constData(), nullptr, 16));
    SelectData(protocolList, protocol);
    hostEdit->setText(record.hostName);
    portEdit->setText(QString::asprintf("%ld", static_cast<long>(record.socketPortLocal)));
    UpdateData(false);
}

// Saves the hidden controls as well, so the serial speed and format stay in record while a network
// link is chosen.
void CDialogConfig::SaveSettings()
{
    UpdateData(true);
    record.connection = SelectedData(connectionList);
    record.serialPort = SelectedData(portList);
    record.serialSpeed = SelectedData(speedList);
    record.serialFormat = SelectedData(formatList);
    record.socketType = SelectedData(socketTypeList);
    record.hostName = hostEdit->text();
    // Text after the number is ignored: "5000 x" stores 5000, and "abc" stores 0.
    record.socketPortLocal = static_cast<std::int32_t>(LeadingNumber(portEdit->text()));
    // A plug-in without protocol entries has no protocol to store.
    if (protocolList->currentIndex() >= 0)
        SetParameter(record.advancedOptions, QStringLiteral("protocol"),
                     QString::asprintf("%02X", static_cast<unsigned>(SelectedData(protocolList))));
}

// Returns the selected protocol, or -1 when the list is empty. It runs at the end of OnInitDialog
// and after each choice by the user.
int CDialogConfig::OnProtocolChanged()
{
    return SelectedData(protocolList);
}

// Saving before the swap keeps what was typed for the previous kind. These values reach only the
// dialog's record, so Cancel still keeps them from the plug-in.
void CDialogConfig::OnConnectionTypeChanged()
{
    record.connection = SelectedData(connectionList);
    SaveSettings();
    UpdateConnectionControls();
}

void CDialogConfig::accept()
{
    // The controls must be in record before the dialog closes, because RunConfigDialog passes
    // record on as soon as exec returns.
    SaveSettings();
    QDialog::accept();
}

// Returns 0 once the settings have been handed to the plug-in, and -1 on Cancel or when the
// process has no QApplication, which widgets need.
int RunConfigDialog(CPluginApp& app, CDialogConfig& dialog)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    // Must precede exec, since the controls are loaded from record when the dialog is first
    // initialised.
    app.GetConfig(dialog.record);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    app.PutConfig(dialog.record);
    return 0;
}
