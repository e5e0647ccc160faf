/*
 * Rearranges the shared link dialog for the autopilot plug-in: it adds an outgoing port for UDP
 * links and a button for choosing the decoded messages. The constructor places the controls, and
 * OnInitDialog then ties the visible port rows to the connection and socket type lists.
 * LoadSettings and SaveSettings handle only the outgoing port beyond what the base class does,
 * while SelectMessages writes the message list directly to the record.
 */
#include "AutopilotMicro/DialogAutopilotConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "AutopilotMicro/DialogMessages.h"
#include "framework/PluginHelpers.h"

namespace {

// AutopilotMicroApp.cpp reads the same key with the same default. The two must stay equal, or the
// dialog would show a choice other than the one the plug-in decodes.
const QString kMessagesKey = QStringLiteral("Messages");
const QString kMessagesDefault = QStringLiteral("24,30,31,33");

} // namespace

CDialogAutopilotConfig::CDialogAutopilotConfig(QWidget* parent) : CDialogConfig(parent)
{
    setWindowTitle(QStringLiteral("MAVLink AutoPilot plugin for Bathovista"));
    const QRect size = DialogRect(0, 0, 232, 226);
    setFixedSize(size.width(), size.height());
    // The connection group gains a row for the outgoing port of a UDP link; the protocol group of
    // the base dialog is not used.
    for (QGroupBox* group : findChildren<QGroupBox*>()) {
        if (group->title() == QStringLiteral("Connection"))
            group->setGeometry(DialogRect(7, 7, 218, 107));
        else
            group->hide();
    }
    protocolList->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();

    // The label and its field are children of the dialog, not of the connection group, so their
    // coordinates count from the dialog's corner. The same holds for the controls in the
    // "Messages" box.
    outgoingLabel = new QLabel(QStringLiteral("Outgoing IP Port:"), this);
    outgoingLabel->setObjectName(QStringLiteral("outgoingLabel"));
    outgoingLabel->setGeometry(DialogRect(13, 90, 73, 8).adjusted(0, -2, 0, 2));
    outgoingEdit = new QLineEdit(this);
    outgoingEdit->setObjectName(QStringLiteral("outgoingEdit"));
    outgoingEdit->setGeometry(DialogRect(90, 88, 120, 12));

    // Must come after the loop above, which hides each group not titled "Connection".
    auto* messages = new QGroupBox(QStringLiteral("Messages"), this);
    messages->setGeometry(DialogRect(7, 117, 218, 30));
    auto* decoded = new QLabel(QStringLiteral("Decoded Messages:"), this);
    decoded->setGeometry(DialogRect(13, 131, 70, 8).adjusted(0, -2, 0, 2));
    messagesButton = new QPushButton(QStringLiteral("Select &Messages..."), this);
    messagesButton->setObjectName(QStringLiteral("messagesButton"));
    messagesButton->setGeometry(DialogRect(90, 128, 120, 14));
    connect(messagesButton, &QPushButton::clicked, this, [this] { SelectMessages(); });

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    icon->setGeometry(DialogRect(9, 152, 16, 16));
    auto* hint = new QLabel(QStringLiteral("Choose the messages to decode with the \"Select Messages...\" button "
                                           "before saving. When unsure, select all of them."),
                            this);
    hint->setWordWrap(true);
    hint->setGeometry(DialogRect(28, 150, 197, 25));

    manualLink = new QLabel(this);
    manualLink->setObjectName(QStringLiteral("manualLink"));
    manualLink->setText(QStringLiteral("<a href=\"%1\">Click here to view this plugin's manual online.</a>").arg(ManualAddress()));
    // QLabel then opens the address itself on a click, with no handler needed here.
    manualLink->setOpenExternalLinks(true);
    manualLink->setToolTip(ManualAddress());
    manualLink->setGeometry(DialogRect(9, 180, 216, 10));

    if (QWidget* ok = GetDlgItem(IDC_OK))
        ok->setGeometry(DialogRect(125, 205, 50, 14));
    if (QWidget* cancel = GetDlgItem(IDC_CANCEL))
        cancel->setGeometry(DialogRect(175, 205, 50, 14));
}

QString CDialogAutopilotConfig::ManualAddress()
{
    return QStringLiteral("https://www.tervaloquine.com/manual/mavlink-autopilot");
}

// The base class runs first, and the signals are connected only afterwards, so its own changes to
// the lists do not call UpdatePortRows. The direct call then sets the rows once for the starting
// choice.
bool CDialogAutopilotConfig::OnInitDialog()
{
    const bool result = CDialogConfig::OnInitDialog();
    // Changes only the visible text of the entry at index 1; its data, which UpdatePortRows reads,
    // stays the same.
    connectionList->setItemText(1, QStringLiteral("TCP/IP"));
    connect(connectionList, &QComboBox::currentIndexChanged, this, [this] { UpdatePortRows(); });
    connect(socketTypeList, &QComboBox::currentIndexChanged, this, [this] { UpdatePortRows(); });
    UpdatePortRows();
    return result;
}

// A UDP link shows "Incoming IP Port:" and the outgoing row; another network link shows "Host IP
// Port:" without that row. For a connection that is not a network link the label's text is left
// alone.
void CDialogAutopilotConfig::UpdatePortRows()
{
    const bool network = connectionList->currentData().toInt() == 1;
    // The socket type counts only for a network connection: a list still set to UDP does not bring
    // up the outgoing row on another kind of link.
    const bool udp = network && socketTypeList->currentData().toInt() == 1;
    outgoingLabel->setVisible(udp);
    outgoingEdit->setVisible(udp);
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_LABEL3)); label && network)
        label->setText(udp ? QStringLiteral("Incoming IP Port:") : QStringLiteral("Host IP Port:"));
}

void CDialogAutopilotConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    outgoingEdit->setText(QString::number(record.socketPortRemote));
}

// The port is stored even while its row is hidden, so switching the link type does not lose it.
void CDialogAutopilotConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    bool ok = false;
    const int port = outgoingEdit->text().trimmed().toInt(&ok);
    // Anything but a whole number from 0 to 65535 is stored as 0: " 14550 " gives 14550, while
    // "70000", "-1" and an empty field give 0.
    record.socketPortRemote = ok && port >= 0 && port <= 65535 ? port : 0;
}

void CDialogAutopilotConfig::SelectMessages()
{
    CDialogMessages dialog(this);
    QString value;
    GetParameter(record.advancedOptions, value, kMessagesKey, kMessagesDefault);
    // Has to be set before exec, which ticks the rows from it. Cancel leaves the record unchanged.
    dialog.selection = value;
    if (dialog.exec() == QDialog::Accepted)
        SetParameter(record.advancedOptions, kMessagesKey, dialog.selection);
}
