/*
 * Asks for one scale factor, opening with 1.00, and leaves it in factor when OK is pressed; Cancel
 * leaves the 1.
 */
#include "HullShaper/DialogScale.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "HullShaper/DesignerText.h"
#include "HullShaper/DialogRows.h"

CDialogScale::CDialogScale(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Scale Design"));
    auto* box = new QGroupBox(QStringLiteral("Scale Factor"));
    auto* form = new QFormLayout(box);
    m_edit = hullshaper::NamedEdit("1011");
    m_edit->setText(QStringLiteral("1.00"));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_edit);
    h->addWidget(new QLabel(QStringLiteral("unity")));
    form->addRow(QStringLiteral("Scale Factor:"), row);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(hullshaper::OkCancel(this));
}

void CDialogScale::accept()
{
    // The value is taken as typed, so 0 and negative factors pass; CHullShaperApp::Scale is where
    // 0 is refused.
    factor = hullshaper::TextToDouble(m_edit->text());
    QDialog::accept();
}
