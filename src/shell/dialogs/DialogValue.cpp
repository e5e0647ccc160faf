/*
 * Shows one text value for editing and hands it back through public members. Since the caller sets
 * those members after construction, the constructor only builds the controls; the first show fills
 * them through OnInitDialog, and accept copies the text back.
 */
#include "shell/dialogs/DialogValue.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/UnitConverter.h"
#include "shell/mainframe/SurveyApp.h"

CDialogValue::CDialogValue(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("596"));
    setWindowTitle(QStringLiteral("Enter Value"));
    auto* group = new QGroupBox(QStringLiteral("Value"), this);
    m_label = new QLabel(group);
    m_label->setObjectName(QStringLiteral("1653"));
    m_value = new QLineEdit(group);
    m_value->setObjectName(QStringLiteral("1077"));
    m_unit = new QLabel(group);
    m_unit->setObjectName(QStringLiteral("1160"));
    // With a buddy set, an ampersand in labelText gives a shortcut that moves the focus to the
    // edit.
    m_label->setBuddy(m_value);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_value, 0, 1);
    grid->addWidget(m_unit, 0, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    buttons->button(QDialogButtonBox::Cancel)->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogValue::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogValue::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    resize(360, 120);
}

void CDialogValue::OnInitDialog()
{
    m_initialised = true;
    // A local choice: the application's table is used for this call without being stored in
    // m_units.
    CUnitConverter* units = m_units;
    if (!units && CSurveyApp::GetApp())
        units = CSurveyApp::GetApp()->units.get();
    if (units)
        units->GetUnitShortName(unitCode, unitText);
    m_unit->setText(unitText);
    m_label->setText(labelText);
    m_value->setText(valueText);
    setWindowTitle(caption);
}

void CDialogValue::showEvent(QShowEvent* event)
{
    // Later shows keep the text in the edit. To show changed members in a dialog already used,
    // call OnInitDialog again.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDialogValue::accept()
{
    // Copied before the base call ends exec(), so the caller finds the new text on return.
    valueText = m_value->text();
    QDialog::accept();
}
