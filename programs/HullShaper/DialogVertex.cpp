/*
 * Edits one vertex in place through a pointer the caller passes in. The constructor shows its
 * coordinates and accept writes them back, so Cancel leaves the vertex as it was. The dialog does
 * not own the vertex, which must stay alive until the dialog closes.
 */
#include "HullShaper/DialogVertex.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "HullShaper/DesignerText.h"
#include "HullShaper/DialogRows.h"
#include "HullShaper/HullShaperApp.h"


CDialogVertex::CDialogVertex(CHullShaperApp& app, CShapeVertex* vertex, QWidget* parent) : QDialog(parent), m_vertex(vertex)
{
    setWindowTitle(QStringLiteral("Edit Vertex Coordinates"));
    QString unit = QStringLiteral("meters");
    app.GetUnitShortName(unit);
    auto* group = new QGroupBox(QStringLiteral("Coordinate"));
    auto* form = new QFormLayout(group);
    m_x = new QLineEdit;
    m_x->setObjectName(QStringLiteral("1008"));
    m_y = new QLineEdit;
    m_y->setObjectName(QStringLiteral("1009"));
    m_z = new QLineEdit;
    m_z->setObjectName(QStringLiteral("1023"));
    form->addRow(QStringLiteral("Coordinate-X:"), hullshaper::UnitRow(m_x, "1004", unit));
    form->addRow(QStringLiteral("Coordinate-Y:"), hullshaper::UnitRow(m_y, "1005", unit));
    form->addRow(QStringLiteral("Coordinate-Z:"), hullshaper::UnitRow(m_z, "1010", unit));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Without a vertex the fields stay empty. The text has three decimals, and accept reads that
    // text: 1.23456 is shown and written back as 1.235.
    if (m_vertex) {
        m_x->setText(hullshaper::DoubleToText("%.3lf", m_vertex->x));
        m_y->setText(hullshaper::DoubleToText("%.3lf", m_vertex->y));
        m_z->setText(hullshaper::DoubleToText("%.3lf", m_vertex->z));
    }
}

void CDialogVertex::accept()
{
    // With no vertex OK just closes the dialog. A field that is no number writes 0.
    if (m_vertex) {
        m_vertex->x = hullshaper::TextToDouble(m_x->text());
        m_vertex->y = hullshaper::TextToDouble(m_y->text());
        m_vertex->z = hullshaper::TextToDouble(m_z->text());
    }
    QDialog::accept();
}
