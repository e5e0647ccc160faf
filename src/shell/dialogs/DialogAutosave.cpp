/*
 * Edits the auto-save switch and its interval in seconds. The constructor fills the two widgets
 * from the configuration, or from the record's defaults when there is none. On OK, accept() reads
 * the record again, changes these two values, raises a too small interval to the minimum and
 * writes the record back.
 */
#include "shell/dialogs/DialogAutosave.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "shell/preferences/PageHelpers.h"

CDialogAutosave::CDialogAutosave(CConfiguration* config, QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("CDialogAutosave"));
    setWindowTitle(QStringLiteral("Auto save options"));
    m_enabled = new QCheckBox(QStringLiteral("Save current project every "), this);
    m_enabled->setObjectName(QStringLiteral("1164"));
    m_interval = new QLineEdit(this);
    m_interval->setObjectName(QStringLiteral("1077"));
    m_interval->setMaximumWidth(80);
    auto* note = new QLabel(QStringLiteral("NOTE: Minimum save interval is 120 seconds."), this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_enabled);
    row->addWidget(m_interval);
    row->addWidget(new QLabel(QStringLiteral("seconds"), this));
    row->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogAutosave::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked reports user actions only and is not emitted by setChecked(), which is why the
    // constructor sets the field's enabled state itself once the settings are loaded.
    connect(m_enabled, &QCheckBox::clicked, this, [this]() { m_interval->setEnabled(m_enabled->isChecked()); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(note);
    layout->addWidget(buttons);

    CAutoSaveSettings s;   // {1, 120}
    if (m_config)
        m_config->GetAutoSave(s);
    m_enabled->setChecked(s.enabled != 0);
    m_interval->setText(QString::asprintf("%ld", static_cast<long>(s.interval)));
    m_interval->setEnabled(m_enabled->isChecked());
}

void CDialogAutosave::accept()
{
    if (m_config) {
        CAutoSaveSettings s;
        // Read again so that the record written back starts from what is stored now, with only the
        // two edited values replaced.
        m_config->GetAutoSave(s);
        s.enabled = m_enabled->isChecked() ? 1 : 0;
        // A short interval is raised without a message: with the 120 seconds of the note, 45 is
        // stored as 120 and 300 stays 300. The interval is stored even when the box is unchecked,
        // so it is there when saving is switched on again.
        const long typed = prefs::TextToLong(m_interval->text());
        s.interval = typed < CAutoSaveSettings::MinimumInterval ? CAutoSaveSettings::MinimumInterval
                                                                : static_cast<std::int32_t>(typed);
        m_config->SetAutoSave(s);
    }
    QDialog::accept();
}
