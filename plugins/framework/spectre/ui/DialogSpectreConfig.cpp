/*
 * Reshapes the framework's link dialog by moving, hiding and adding widgets on the template that
 * the base constructor has already built. The base OnInitDialog later fills the lists and calls
 * LoadSettings; from then on a change of link or socket type runs UpdatePortRows. Loading and
 * saving extend the base steps by one field, record.socketPortRemote.
 */
#include "framework/spectre/ui/DialogSpectreConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDialogSpectreConfig::CDialogSpectreConfig(QWidget* parent) : CDialogConfig(parent)
{
    setWindowTitle(QStringLiteral("Dynautics SPECTRE AutoPilot Configuration"));
    const QRect size = DialogRect(0, 0, 232, 142);
    setFixedSize(size.width(), size.height());
    for (QGroupBox* group : findChildren<QGroupBox*>()) {
        if (group->title() == QStringLiteral("Connection"))
            group->setGeometry(DialogRect(7, 7, 218, 107));
        else
            group->hide();
    }
    // The list and its label are children of the dialog, not of the group hidden above, so each
    // has to be hidden itself.
    protocolList->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();

    outgoingLabel = new QLabel(QStringLiteral("Outgoing IP Port:"), this);
    outgoingLabel->setObjectName(QStringLiteral("outgoingLabel"));
    outgoingLabel->setGeometry(DialogRect(13, 90, 73, 8).adjusted(0, -2, 0, 2));
    outgoingEdit = new QLineEdit(this);
    outgoingEdit->setObjectName(QStringLiteral("outgoingEdit"));
    outgoingEdit->setGeometry(DialogRect(90, 88, 120, 12));

    if (QWidget* ok = GetDlgItem(IDC_OK))
        ok->setGeometry(DialogRect(125, 121, 50, 14));
    if (QWidget* cancel = GetDlgItem(IDC_CANCEL))
        cancel->setGeometry(DialogRect(175, 121, 50, 14));
}

bool CDialogSpectreConfig::OnInitDialog()
{
    const bool result = CDialogConfig::OnInitDialog();
    // Only the text changes; the item keeps its data 1, which UpdatePortRows compares with.
    connectionList->setItemText(1, QStringLiteral("Network"));
    connect(connectionList, &QComboBox::currentIndexChanged, this, [this] { UpdatePortRows(); });
    connect(socketTypeList, &QComboBox::currentIndexChanged, this, [this] { UpdatePortRows(); });
    UpdatePortRows();
    return result;
}

void CDialogSpectreConfig::UpdatePortRows()
{
    const bool network = connectionList->currentData().toInt() == 1;
    // The socket type list keeps its choice while hidden, so a serial link has to rule UDP out
    // first.
    const bool udp = network && socketTypeList->currentData().toInt() == 1;
    outgoingLabel->setVisible(udp);
    outgoingEdit->setVisible(udp);
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_LABEL3)); label && network)
        label->setText(udp ? QStringLiteral("Incoming IP Port:") : QStringLiteral("Host IP Port:"));
}

void CDialogSpectreConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    outgoingEdit->setText(QString::number(record.socketPortRemote));
}

void CDialogSpectreConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    bool ok = false;
    const int port = outgoingEdit->text().trimmed().toInt(&ok);
    // "70000", "-1" and "abc" are stored as 0; " 5000 " is trimmed and stored as 5000.
    record.socketPortRemote = ok && port >= 0 && port <= 65535 ? port : 0;
}
