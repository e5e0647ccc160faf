/*
 * Builds the annotation dialog in code, fills it from the settings store and writes it back on OK.
 * Clicks on the two check boxes go through one method that decides which controls are usable, and
 * the constructor calls it once after loading. Placeholders come from a second, modal dialog. The
 * store is touched at construction and in accept(), so Cancel leaves it unchanged.
 */
#include "echogram/ui/DialogAnnotation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "geodesy/ui/DialogImages.h"
#include "shell/dialogs/DialogPlaceHolders.h"

namespace {

const QString kAnnotationHelp = QStringLiteral("https://www.tervaloquine.com/manual/events-and-echogram-annotations");

} // namespace

CDialogAnnotation::CDialogAnnotation(CConfiguration* config, QWidget* parent) : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("CDialogAnnotation"));
    setWindowTitle(QStringLiteral("Echosounder chart annotation settings"));

    m_enabled = new QCheckBox(QStringLiteral("Enable chart annotation"), this);
    m_enabled->setObjectName(QStringLiteral("1193"));
    m_label = new QCheckBox(QStringLiteral("Enable chart annotation label"), this);
    m_label->setObjectName(QStringLiteral("1164"));
    auto* textLabel = new QLabel(QStringLiteral("Label Text:"), this);
    // This first text stays when no settings store is given; otherwise the stored text replaces it
    // below.
    m_text = new QLineEdit(QStringLiteral("<%SECTION%>"), this);
    m_text->setObjectName(QStringLiteral("1077"));
    m_text->setMinimumWidth(280);
    textLabel->setBuddy(m_text);
    m_add = new QPushButton(DialogButtonImage(663), QStringLiteral("Add Placeholder..."), this);
    m_add->setObjectName(QStringLiteral("1420"));

    auto* warning = new QLabel(
        QStringLiteral("Not every echosounder supports chart annotation: see the manual of yours."), this);
    warning->setWordWrap(true);
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kAnnotationHelp), this);
    link->setObjectName(QStringLiteral("1378"));
    link->setToolTip(kAnnotationHelp);
    // Lets the label open the address itself; without it, a click would merely emit a signal that
    // nothing here handles.
    link->setOpenExternalLinks(true);

    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    // Goes to this class's accept(), which stores the settings before closing, whereas Cancel goes
    // straight to the base class.
    connect(ok, &QPushButton::clicked, this, &CDialogAnnotation::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal is not emitted by setChecked(), so loading the settings does not trigger
    // UpdateControls().
    connect(m_enabled, &QCheckBox::clicked, this, &CDialogAnnotation::UpdateControls);
    connect(m_label, &QCheckBox::clicked, this, &CDialogAnnotation::UpdateControls);
    connect(m_add, &QPushButton::clicked, this, &CDialogAnnotation::AddPlaceholder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addWidget(m_label);
    auto* row = new QHBoxLayout;
    row->addWidget(textLabel);
    row->addWidget(m_text, 1);
    row->addWidget(m_add);
    layout->addLayout(row);
    layout->addWidget(warning);
    layout->addWidget(link);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    if (m_config) {
        CAnnotationSettings s;
        m_config->GetAnnotation(s);
        m_enabled->setChecked(s.enabled != 0);
        m_label->setChecked(s.label != 0);
        m_text->setText(s.text);
    }
    // Needed with and without a store, to bring the enabled states in line with the check marks
    // just set.
    UpdateControls();
}

// Changes what can be used, not what is entered. Clearing the first box greys out a ticked label
// box, but its tick and the text remain and are stored on OK.
void CDialogAnnotation::UpdateControls()
{
    const bool enabled = m_enabled->isChecked();
    const bool both = enabled && m_label->isChecked();
    m_label->setEnabled(enabled);
    m_text->setEnabled(both);
    m_add->setEnabled(both);
}

void CDialogAnnotation::AddPlaceholder()
{
    CDialogPlaceHolders dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Appends at the end of the text, wherever the cursor stands.
    m_text->setText(m_text->text() + dialog.Result());
}

void CDialogAnnotation::accept()
{
    if (m_config) {
        CAnnotationSettings s;
        // Reads the current settings first, so a field this dialog does not edit goes back as it
        // was.
        m_config->GetAnnotation(s);
        s.enabled = m_enabled->isChecked() ? 1 : 0;
        s.label = m_label->isChecked() ? 1 : 0;
        s.text = m_text->text();
        m_config->SetAnnotation(s);
    }
    // The base version closes the dialog with the Accepted result; an unqualified call would
    // recurse.
    QDialog::accept();
}
