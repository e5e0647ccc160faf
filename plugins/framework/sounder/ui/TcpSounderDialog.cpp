/*
 * Edits a copy of the device settings in a modal dialog built from a layout description.
 * RunTcpSounderDialog fetches the settings, and the constructor copies them into record, builds
 * the widgets and fills them. Pressing OK writes the widgets back into record before the dialog
 * closes, and the runner then hands record to the application. Optional parts are left out when
 * their layout entry is empty, so loading and saving adapt to what was built.
 */
#include "framework/sounder/ui/TcpSounderDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "framework/PluginApp.h"
#include "framework/PluginHelpers.h"

namespace {

// strtol leaves end at the start when it finds no digits, which separates missing text from a real
// 0. With default 5, "" gives 5, "0" gives 0 and "12ab" gives 12.
long LeadingDecimal(const QString& text, long defaultValue)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    char* end = nullptr;
    const long value = std::strtol(bytes.constData(), &end, 10);
    return end == bytes.constData() ? defaultValue : value;
}

} // namespace

CTcpSounderDialog::CTcpSounderDialog(QWidget* parent, const Layout& layout, const CDeviceConfig& settings)
    : QDialog(parent), record(settings), m_layout(layout)
{
    setModal(true);
    setWindowTitle(layout.caption);
    auto* top = new QVBoxLayout(this);

    auto* tcp = new QGroupBox(QStringLiteral("TCP/IP Settings"), this);
    auto* tcpForm = new QFormLayout(tcp);
    m_address = new QLineEdit(tcp);
    m_address->setObjectName(QStringLiteral("address"));
    tcpForm->addRow(layout.addressLabel, m_address);
    m_port = new QLineEdit(tcp);
    m_port->setObjectName(QStringLiteral("port"));
    if (layout.portNote.isEmpty()) {
        tcpForm->addRow(layout.portLabel, m_port);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(m_port);
        row->addWidget(new QLabel(layout.portNote, tcp));
        tcpForm->addRow(layout.portLabel, row);
    }
    top->addWidget(tcp);

    if (!layout.lists.isEmpty()) {
        auto* group = new QGroupBox(layout.listGroup, this);
        auto* form = new QFormLayout(group);
        for (const List& l : layout.lists) {
            auto* combo = new QComboBox(group);
            combo->setObjectName(l.key);
            for (const auto& item : l.items)
                combo->addItem(item.first, item.second);
            form->addRow(l.label, combo);
            // Appended in the order of layout.lists, because loading and saving pair the two by
            // index.
            m_lists.append(combo);
        }
        top->addWidget(group);
    }
    // Without a group title m_latency stays null, which is why loading and saving test it.
    if (!layout.latencyGroup.isEmpty()) {
        auto* group = new QGroupBox(layout.latencyGroup, this);
        auto* form = new QFormLayout(group);
        auto* row = new QHBoxLayout;
        m_latency = new QLineEdit(group);
        m_latency->setObjectName(QStringLiteral("latency"));
        row->addWidget(m_latency);
        row->addWidget(new QLabel(QStringLiteral("ms"), group));
        form->addRow(QStringLiteral("Latency:"), row);
        top->addWidget(group);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // Enter presses the default button, so it takes the same saving path as a click on OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CTcpSounderDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CTcpSounderDialog::reject);

    // Runs last because it writes into the widgets created above.
    LoadSettings();
}

void CTcpSounderDialog::LoadSettings()
{
    m_address->setText(record.hostName);
    m_port->setText(QString::asprintf("%ld", static_cast<long>(record.socketPortLocal)));
    for (int i = 0; i < m_lists.size(); ++i) {
        const List& l = m_layout.lists[i];
        QString value;
        GetParameter(record.advancedOptions, value, l.key);
        const long stored = LeadingDecimal(value, l.defaultValue);
        const int found = m_lists[i]->findData(static_cast<int>(stored));
        // A stored number that matches no item selects the first one.
        m_lists[i]->setCurrentIndex(found >= 0 ? found : 0);
    }
    if (m_latency)
        m_latency->setText(QString::asprintf("%ld", static_cast<long>(record.latency)));
}

void CTcpSounderDialog::SaveSettings()
{
    for (int i = 0; i < m_lists.size(); ++i) {
        // The index is -1 for a list without items; its key is then not written.
        if (m_lists[i]->currentIndex() >= 0)
            SetParameter(record.advancedOptions, m_layout.lists[i].key,
                         QString::asprintf("%ld", static_cast<long>(m_lists[i]->currentData().toInt())));
    }
    record.hostName = m_address->text();
    // Text without a leading number stores port 0.
    record.socketPortLocal = static_cast<std::int32_t>(LeadingDecimal(m_port->text(), 0));
    // Without portBothEnds the remote port keeps the value it came with.
    if (m_layout.portBothEnds)
        record.socketPortRemote = record.socketPortLocal;
    if (m_latency)
        record.latency = static_cast<std::int32_t>(LeadingDecimal(m_latency->text(), 0));
}

void CTcpSounderDialog::accept()
{
    // Saving comes before the base call, so record is complete when exec returns. Cancel goes
    // through reject and leaves record as it was.
    SaveSettings();
    QDialog::accept();
}

int RunTcpSounderDialog(CPluginApp& app, const CTcpSounderDialog::Layout& layout)
{
    // The cast gives null both when there is no application object and when it is one without
    // widgets, so no dialog is created there.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CDeviceConfig settings;
    app.GetConfig(settings);
    CTcpSounderDialog dialog(nullptr, layout, settings);
    // Any other result returns before PutConfig, so the application's settings are not replaced.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    app.PutConfig(dialog.record);
    return 0;
}
