/*
 * Edits the proxy fields of the system settings record. The constructor loads them into the
 * controls, EnableRule greys out what the two check boxes make irrelevant, and accept writes them
 * back in one SetSystem call. Nothing is stored before OK, so Cancel leaves the settings
 * untouched.
 */
#include "shell/dialogs/DialogProxy.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"

CDialogProxy::CDialogProxy(CConfiguration* config, QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("CDialogProxy"));
    setWindowTitle(QStringLiteral("Proxy Server Configuration"));
    m_use = new QCheckBox(QStringLiteral("Use Proxy Server"), this);
    m_use->setObjectName(QStringLiteral("1585"));
    m_auth = new QCheckBox(QStringLiteral("Use Proxy Server Authentication"), this);
    m_auth->setObjectName(QStringLiteral("1586"));
    // The bracketed texts remain only when there is no configuration; otherwise the stored strings
    // replace them below, even empty ones.
    m_server = new QLineEdit(QStringLiteral("<Enter Proxy IP>"), this);
    m_server->setObjectName(QStringLiteral("1077"));
    m_account = new QLineEdit(QStringLiteral("<Enter Proxy Account>"), this);
    m_account->setObjectName(QStringLiteral("1078"));
    m_password = new QLineEdit(QStringLiteral("<Enter Proxy Password>"), this);
    m_password->setObjectName(QStringLiteral("1584"));
    m_password->setEchoMode(QLineEdit::Password);
    m_serverLabel = new QLabel(QStringLiteral("Proxy Server Address:"), this);
    m_accountLabel = new QLabel(QStringLiteral("Proxy Server Account:"), this);
    m_passwordLabel = new QLabel(QStringLiteral("Proxy Server Password:"), this);
    auto* grid = new QGridLayout;
    grid->addWidget(m_use, 0, 0, 1, 2);
    grid->addWidget(m_serverLabel, 1, 0);
    grid->addWidget(m_server, 1, 1);
    grid->addWidget(m_auth, 2, 0, 1, 2);
    grid->addWidget(m_accountLabel, 3, 0);
    grid->addWidget(m_account, 3, 1);
    grid->addWidget(m_passwordLabel, 4, 0);
    grid->addWidget(m_password, 4, 1);
    m_server->setMinimumWidth(240);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogProxy::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_use, &QCheckBox::clicked, this, [this]() { EnableRule(); });
    connect(m_auth, &QCheckBox::clicked, this, [this]() { EnableRule(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    if (m_config) {
        CSystemSettings s;
        m_config->GetSystem(s);
        m_server->setText(s.proxyServer);
        m_account->setText(s.proxyServerAccount);
        m_password->setText(s.proxyServerPassword);
        m_use->setChecked(s.proxyServerUse != 0);
        m_auth->setChecked(s.proxyServerAuth != 0);
    }
    // setChecked does not emit clicked, so the loaded states need this call to take effect.
    EnableRule();
}

void CDialogProxy::EnableRule()
{
    const bool use = m_use->isChecked();
    // Authentication counts only while the proxy is on: with m_use clear and m_auth ticked this is
    // false and the account and password are disabled. The tick itself is kept and applies again
    // once the proxy is switched on.
    const bool auth = use && m_auth->isChecked();
    m_server->setEnabled(use);
    m_serverLabel->setEnabled(use);
    m_auth->setEnabled(use);
    // The element type is spelled out because a braced list mixing QLineEdit and QLabel pointers
    // has no single type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{m_account, m_password, m_accountLabel, m_passwordLabel})
        w->setEnabled(auth);
}

void CDialogProxy::accept()
{
    if (m_config) {
        CSystemSettings s;
        // Starts from the current record, so the switches that CDialogSystem keeps in the same
        // record are written back unchanged.
        m_config->GetSystem(s);
        s.proxyServerUse = m_use->isChecked() ? 1 : 0;
        s.proxyServerAuth = m_auth->isChecked() ? 1 : 0;
        // Texts of disabled edits are stored too, so switching the proxy off does not lose them.
        s.proxyServer = m_server->text();
        s.proxyServerAccount = m_account->text();
        s.proxyServerPassword = m_password->text();
        m_config->SetSystem(s);
    }
    QDialog::accept();
}
