/*
 * Sets up the reprojection dialog, holds the chosen target system and starts the conversion. The
 * constructor copies the project's system into both m_old and m_new; OnSelect lets the supplied
 * selector change m_new in place, and Convert hands m_new and the six check boxes to a
 * CProjectReprojection. A result other than 0 leaves the dialog open with its choices intact, so
 * the user can change them and try again.
 */
#include "shell/dialogs/DialogConvertProject.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/SystemSettings.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

CDialogConvertProject::CDialogConvertProject(CSurveyApp* app, Selector selector, QWidget* parent)
    : QDialog(parent), m_app(app), m_selector(std::move(selector))
{
    setObjectName(QStringLiteral("CDialogConvertProject"));
    setWindowTitle(QStringLiteral("Bathovista Project Reprojection"));

    auto* projections = new QGroupBox(QStringLiteral("Projections"), this);
    m_oldText = new QLineEdit(projections);
    m_oldText->setObjectName(QStringLiteral("1077"));
    m_oldText->setReadOnly(true);
    m_newText = new QLineEdit(projections);
    m_newText->setObjectName(QStringLiteral("1078"));
    m_newText->setReadOnly(true);
    auto* select = new QPushButton(QStringLiteral("Select..."), projections);
    select->setObjectName(QStringLiteral("1126"));
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(m_newText, 1);
    newRow->addWidget(select);
    auto* form = new QFormLayout(projections);
    form->addRow(QStringLiteral("Old Projection:"), m_oldText);
    form->addRow(QStringLiteral("New Projection:"), newRow);

    auto* group = new QGroupBox(QStringLiteral("Options"), this);
    auto* column = new QVBoxLayout(group);
    // Every option starts checked, so an untouched dialog converts all the kinds of data it
    // offers. The id becomes the object name by which the box can be found.
    auto check = [&](const char* id, const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text), group);
        box->setObjectName(QString::fromLatin1(id));
        box->setChecked(true);
        column->addWidget(box);
        return box;
    };
    m_original = check("1649", "Convert the original collected raw data files");
    m_modified = check("1650", "Convert the modified (processed) raw data files");
    m_backups = check("1651", "Convert the backed up (backup folder) raw data files");
    m_soundings = check("1193", "Convert the processed soundings (may be generated again from processed raw data files)");
    m_sections = check("1372", "Convert cross sections with associated channel designs");
    m_boundaries = check("1652", "Convert boundaries and / or shorelines together with their associated depths or levels");

    auto* info = new QLabel(QStringLiteral("Use this function to convert the contents of a project from one map projection "
                                           "to another. Please note that downloaded or raster maps and matrices will not be "
                                           "altered and have to be downloaded or created again."), this);
    info->setWordWrap(true);
    auto* convert = new QPushButton(QStringLiteral("Convert"), this);
    convert->setObjectName(QStringLiteral("1"));
    convert->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(convert);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(projections);
    layout->addWidget(group);
    layout->addWidget(info);
    layout->addLayout(buttons);

    connect(select, &QPushButton::clicked, this, &CDialogConvertProject::OnSelect);
    connect(convert, &QPushButton::clicked, this, [this]() {
        if (Convert() == 0)
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both systems start as the project's; the names come from the catalogue.
    if (m_app && m_app->cfg) {
        m_old = m_app->cfg->GetMapCoordSys();
        // With m_new preset, Convert has a complete system to pass on even when Select was never
        // used.
        m_new = m_old;
        // OpenDatabase returns 0 on success, and only then is there something to close. If it
        // fails, both text fields stay empty while m_old and m_new are already set.
        if (m_app->cfg->OpenDatabase() == 0) {
            QString name;
            m_oldText->setText(m_app->cfg->GetGridName(m_old.gridId, name));
            m_newText->setText(m_oldText->text());
            m_app->cfg->CloseDatabase();
        }
    }
    resize(560, sizeHint().height());
}

void CDialogConvertProject::OnSelect()
{
    // The selector works directly on m_new, so one that returns false must leave the record as it
    // was; otherwise the field would show a different system from the one Convert uses. An empty
    // selector is tested first because calling it would throw.
    if (m_selector && m_selector(this, m_new))
        m_newText->setText(m_new.projectedName);
}

int CDialogConvertProject::Convert()
{
    // Automatic saving stays off while the conversion runs.
    CConfiguration* config = m_app ? m_app->config.get() : nullptr;
    CAutoSaveSettings autoSave;
    // Remembers the user's own setting for the end of the run. The initial 1 is never written
    // back, since without a configuration both blocks are skipped.
    std::uint8_t enabled = 1;
    if (config) {
        config->GetAutoSave(autoSave);
        enabled = autoSave.enabled;
        autoSave.enabled = 0;
        config->SetAutoSave(autoSave);
    }
    CProjectReprojection::COptions options;
    options.originalRaw = m_original->isChecked();
    options.modifiedRaw = m_modified->isChecked();
    options.backupRaw = m_backups->isChecked();
    options.soundings = m_soundings->isChecked();
    options.sections = m_sections->isChecked();
    options.boundaries = m_boundaries->isChecked();
    CProjectReprojection run(m_app);
    run.failAt = failAt;
    QString message;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = run.Run(m_new, options, message);
    // Qt stacks override cursors, so the one set above needs exactly one restore; done here, the
    // warning below appears with the normal cursor.
    QApplication::restoreOverrideCursor();
    if (config) {
        // The settings are read afresh and only the enabled flag is put back, so other automatic
        // saving values changed during the run are kept.
        CAutoSaveSettings again;
        config->GetAutoSave(again);
        again.enabled = enabled;
        config->SetAutoSave(again);
    }
    // The message is shown whatever the result is, so a run that returns 0 can report something
    // too.
    if (!message.isEmpty())
        QMessageBox::warning(this, windowTitle(), message);
    return result;
}
