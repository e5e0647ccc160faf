/*
 * Edits three switches of the system settings record and opens the dialogs for time formats and
 * proxy server. The switches are loaded in the constructor and written only by accept, while the
 * proxy dialog writes the same record on its own OK. That sharing is why accept must not reuse the
 * record read at the start.
 */
#include "shell/dialogs/DialogSystem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "shell/dialogs/DialogLocales.h"
#include "shell/dialogs/DialogProxy.h"

CDialogSystem::CDialogSystem(CConfiguration* config, QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("CDialogSystem"));
    setWindowTitle(QStringLiteral("System Settings"));
    auto check = [this](const char* id, const char* text) {
        auto* c = new QCheckBox(QLatin1String(text), this);
        c->setObjectName(QLatin1String(id));
        return c;
    };
    m_screenSaver = check("1018", "Disable Screensaver activation");
    m_powerSaver = check("1164", "Disable Powersaver activation");
    m_recent = check("1600", "Load most recent used project on startup");
    // The button is a child of its group box; the pair lets the caller put the box into the layout
    // and connect the button.
    auto setup = [this](const char* group, const char* id) {
        auto* box = new QGroupBox(QLatin1String(group), this);
        auto* row = new QHBoxLayout(box);
        auto* b = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Setup..."), box);
        b->setObjectName(QLatin1String(id));
        row->addStretch();
        row->addWidget(b);
        return std::make_pair(box, b);
    };
    auto [timeBox, timeButton] = setup("Time Formats", "1370");
    auto [proxyBox, proxyButton] = setup("Proxy Server", "1420");
    connect(timeButton, &QPushButton::clicked, this, [this]() {
        CDialogLocales dialog(m_config, this);
        dialog.exec();
    });
    // A new dialog for each click, so it loads the current settings. What it stores on OK stays
    // stored even if this dialog is then cancelled.
    connect(proxyButton, &QPushButton::clicked, this, [this]() {
        CDialogProxy dialog(m_config, this);
        dialog.exec();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogSystem::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_screenSaver);
    layout->addWidget(m_powerSaver);
    layout->addWidget(m_recent);
    layout->addWidget(timeBox);
    layout->addWidget(proxyBox);
    layout->addWidget(buttons);

    // A nonzero value ticks its box, and accept writes back exactly 0 or 1, so a stored 2 becomes
    // 1. Without a configuration the boxes stay clear.
    if (m_config) {
        CSystemSettings s;
        m_config->GetSystem(s);
        m_screenSaver->setChecked(s.disableScreenSaver != 0);
        m_powerSaver->setChecked(s.disablePowerSaver != 0);
        m_recent->setChecked(s.recentOnStartup != 0);
    }
}

void CDialogSystem::accept()
{
    if (m_config) {
        // A fresh copy, so what the two sub-dialogs stored survives.
        CSystemSettings s;
        // Example: the proxy was off at opening and the proxy dialog has since stored
        // proxyServerUse as 1. This read picks up the 1, where the record from the constructor
        // would write back 0.
        m_config->GetSystem(s);
        s.disableScreenSaver = m_screenSaver->isChecked() ? 1 : 0;
        s.disablePowerSaver = m_powerSaver->isChecked() ? 1 : 0;
        s.recentOnStartup = m_recent->isChecked() ? 1 : 0;
        m_config->SetSystem(s);
    }
    QDialog::accept();
}
