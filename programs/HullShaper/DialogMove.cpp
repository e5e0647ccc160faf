/*
 * Asks for an offset and leaves it in dx and dy for the caller to read once the dialog is
 * accepted; the app supplies only the unit label. Cancel leaves both at 0.
 */
#include "HullShaper/DialogMove.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "HullShaper/DesignerText.h"
#include "HullShaper/DialogRows.h"
#include "HullShaper/HullShaperApp.h"

CDialogMove::CDialogMove(CHullShaperApp& app, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Move Design"));
    QString unit = QStringLiteral("meters");
    app.GetUnitShortName(unit);
    auto* box = new QGroupBox(QStringLiteral("Direction"));
    auto* form = new QFormLayout(box);
    m_x = hullshaper::NamedEdit("1024");
    m_y = hullshaper::NamedEdit("1025");
    // dx and dy still hold their initial 0 here, so the fields open with 0.00; a value set after
    // construction does not reach them.
    m_x->setText(hullshaper::DoubleToText("%3.2lf", dx));
    m_y->setText(hullshaper::DoubleToText("%3.2lf", dy));
    form->addRow(QStringLiteral("X-Direction:"), hullshaper::UnitRow(m_x, "1004", unit));
    form->addRow(QStringLiteral("Y-Direction:"), hullshaper::UnitRow(m_y, "1005", unit));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(hullshaper::OkCancel(this));
}

void CDialogMove::accept()
{
    dx = hullshaper::TextToDouble(m_x->text());
    dy = hullshaper::TextToDouble(m_y->text());
    QDialog::accept();
}
