/*
 * Shows the saved grid settings in four spacing fields and two switches, and stores them again on
 * OK. The constructor fills the controls through GetGridSettings; accept collects them into a new
 * GridSettings and hands it to SetGridSettings. The app passed in supplies only the unit label, as
 * the settings come from static methods. Each switch enables just its own pair of rows.
 */
#include "HullShaper/DialogGrid.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cmath>

#include "HullShaper/DesignerText.h"
#include "HullShaper/DialogRows.h"
#include "HullShaper/HullShaperApp.h"

CDialogGrid::CDialogGrid(CHullShaperApp& app, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Grid"));
    QString unit = QStringLiteral("meters");
    app.GetUnitShortName(unit);
    auto* layout = new QVBoxLayout(this);

    auto* showBox = new QGroupBox(QStringLiteral("Grid Spacing"));
    auto* showForm = new QFormLayout(showBox);
    m_show = new QCheckBox(QStringLiteral("Show Grid"));
    m_show->setObjectName(QStringLiteral("1002"));
    showForm->addRow(m_show);
    m_edits[0] = hullshaper::NamedEdit("1000");
    m_edits[1] = hullshaper::NamedEdit("1003");
    m_showRows[0] = hullshaper::UnitRow(m_edits[0], "1004", unit);
    m_showRows[1] = hullshaper::UnitRow(m_edits[1], "1005", unit);
    showForm->addRow(QStringLiteral("X-Spacing:"), m_showRows[0]);
    showForm->addRow(QStringLiteral("Y-Spacing:"), m_showRows[1]);
    layout->addWidget(showBox);

    auto* snapBox = new QGroupBox(QStringLiteral("Draw and Drag"));
    auto* snapForm = new QFormLayout(snapBox);
    m_snap = new QCheckBox(QStringLiteral("Snap to grid"));
    m_snap->setObjectName(QStringLiteral("1001"));
    snapForm->addRow(m_snap);
    m_edits[2] = hullshaper::NamedEdit("1009");
    m_edits[3] = hullshaper::NamedEdit("1012");
    m_snapRows[0] = hullshaper::UnitRow(m_edits[2], "1010", unit);
    m_snapRows[1] = hullshaper::UnitRow(m_edits[3], "1013", unit);
    snapForm->addRow(QStringLiteral("X-Spacing:"), m_snapRows[0]);
    snapForm->addRow(QStringLiteral("Y-Spacing:"), m_snapRows[1]);
    layout->addWidget(snapBox);
    layout->addWidget(hullshaper::OkCancel(this));

    GridSettings g;
    CHullShaperApp::GetGridSettings(g);
    m_show->setChecked(g.show);
    m_snap->setChecked(g.snap);
    // The order is that of m_edits, shown x and y before snap x and y, and accept reads the fields
    // back by the same indexes.
    const double values[4] = {g.spacingShowX, g.spacingShowY, g.spacingSnapX, g.spacingSnapY};
    for (int i = 0; i < 4; ++i)
        m_edits[i]->setText(hullshaper::DoubleToText("%3.2lf", values[i]));
    connect(m_show, &QCheckBox::toggled, this, &CDialogGrid::UpdateEnabling);
    connect(m_snap, &QCheckBox::toggled, this, &CDialogGrid::UpdateEnabling);
    // The switches were set before the signals were connected, so the rows need this one call to
    // match them.
    UpdateEnabling();
}

void CDialogGrid::UpdateEnabling()
{
    for (QWidget* w : m_showRows)
        w->setEnabled(m_show->isChecked());
    for (QWidget* w : m_snapRows)
        w->setEnabled(m_snap->isChecked());
}

void CDialogGrid::accept()
{
    GridSettings g;
    g.show = m_show->isChecked();
    g.snap = m_snap->isChecked();
    g.spacingShowX = hullshaper::TextToDouble(m_edits[0]->text());
    g.spacingShowY = hullshaper::TextToDouble(m_edits[1]->text());
    g.spacingSnapX = hullshaper::TextToDouble(m_edits[2]->text());
    g.spacingSnapY = hullshaper::TextToDouble(m_edits[3]->text());
    // Stored as hundredths: anything below 0.01 is kept as 0, which nothing can snap to.
    const auto storable = [](double v) { return std::trunc(v * 100.0) >= 1.0; };
    // Both snap fields are tested even when snapping is switched off. For example 0.009 gives 0.9,
    // cut to 0, and is refused, while 0.01 gives 1 and passes; text that is no number reads as 0
    // and is refused too.
    if (!storable(g.spacingSnapX) || !storable(g.spacingSnapY)) {
        QMessageBox::warning(this, QStringLiteral("Grid"), QStringLiteral("The snap spacing must be at least 0.01."));
        // The focus goes to the first refused field, x before y; returning without QDialog::accept
        // keeps the dialog open and the settings as they were.
        m_edits[storable(g.spacingSnapX) ? 3 : 2]->setFocus();
        return;
    }
    CHullShaperApp::SetGridSettings(g);
    QDialog::accept();
}
