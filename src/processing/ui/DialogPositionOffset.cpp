/*
 * Builds a dialog that takes a horizontal shift in one of two forms and hands it back as an
 * easting and northing difference. SetMode decides which group of fields is enabled, accept turns
 * the texts into numbers, and GetOffset adds them up for the caller. The numbers stay at zero
 * until OK, so GetOffset has to be called after the dialog is accepted.
 */
#include "processing/ui/DialogPositionOffset.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

CDialogPositionOffset::CDialogPositionOffset(CSurveyApp* app, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogPositionOffset"));
    setWindowTitle(QStringLiteral("Apply Position Offset"));
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    // Without an application or configuration the labels fall back to this word; it is display
    // text and scales nothing.
    QString unit = QStringLiteral("meters");
    if (app && app->cfg) {
        QString text;
        unit = app->cfg->GetUnitShortName(app->cfg->GetHorizontalUnits(), text);
    }
    auto* grid = new QGridLayout(this);
    m_xy = new QRadioButton(QStringLiteral("Apply position offset by entering easting and northing offsets:"));
    m_polar = new QRadioButton(QStringLiteral("Apply position offset by entering distance and angle:"));
    m_eastingEdit = new QLineEdit;
    m_northingEdit = new QLineEdit;
    m_distanceEdit = new QLineEdit;
    m_angleEdit = new QLineEdit;
    auto* eastingLabel = new QLabel(QStringLiteral("Easting Shift (X):"));
    auto* northingLabel = new QLabel(QStringLiteral("Northing Shift (Y):"));
    auto* distanceLabel = new QLabel(QStringLiteral("Distance:"));
    auto* angleLabel = new QLabel(QStringLiteral("Angle:"));
    auto* eastingUnit = new QLabel(unit);
    auto* northingUnit = new QLabel(unit);
    auto* distanceUnit = new QLabel(unit);
    auto* degrees = new QLabel(QStringLiteral("degrees"));
    eastingLabel->setObjectName(QStringLiteral("1593"));
    northingLabel->setObjectName(QStringLiteral("1594"));
    distanceLabel->setObjectName(QStringLiteral("1595"));
    angleLabel->setObjectName(QStringLiteral("1596"));
    degrees->setObjectName(QStringLiteral("1269"));
    grid->addWidget(named(m_xy, IDC_MODE_XY), 0, 0, 1, 3);
    grid->addWidget(eastingLabel, 1, 0);
    grid->addWidget(named(m_eastingEdit, IDC_EASTING), 1, 1);
    grid->addWidget(named(eastingUnit, IDC_EASTING_UNIT), 1, 2);
    grid->addWidget(northingLabel, 2, 0);
    grid->addWidget(named(m_northingEdit, IDC_NORTHING), 2, 1);
    grid->addWidget(named(northingUnit, IDC_NORTHING_UNIT), 2, 2);
    grid->addWidget(named(m_polar, IDC_MODE_POLAR), 3, 0, 1, 3);
    grid->addWidget(distanceLabel, 4, 0);
    grid->addWidget(named(m_distanceEdit, IDC_DISTANCE), 4, 1);
    grid->addWidget(named(distanceUnit, IDC_DISTANCE_UNIT), 4, 2);
    grid->addWidget(angleLabel, 5, 0);
    grid->addWidget(named(m_angleEdit, IDC_ANGLE), 5, 1);
    grid->addWidget(degrees, 5, 2);
    auto* buttons = new QDialogButtonBox;
    auto* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::ResetRole);
    named(clear, IDC_CLEAR);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    grid->addWidget(buttons, 6, 0, 1, 3);
    // SetMode enables and disables these two groups as a whole, so a field added to one of the
    // forms belongs in its list too.
    m_xyWidgets = {eastingLabel, m_eastingEdit, eastingUnit, northingLabel, m_northingEdit, northingUnit};
    m_polarWidgets = {distanceLabel, m_distanceEdit, distanceUnit, angleLabel, m_angleEdit, degrees};
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    // The clicked signal comes from the user and not from setChecked, so SetMode can set the
    // buttons without calling itself again.
    connect(m_xy, &QRadioButton::clicked, this, [this] { SetMode(1); });
    connect(m_polar, &QRadioButton::clicked, this, [this] { SetMode(2); });
    SetMode(1);
    OnClear();
}

// A mode other than 2 becomes 1, so m_mode holds just these two values and GetOffset needs no
// third case.
void CDialogPositionOffset::SetMode(int mode)
{
    m_mode = mode == 2 ? 2 : 1;
    for (QWidget* w : m_xyWidgets)
        w->setEnabled(m_mode == 1);
    for (QWidget* w : m_polarWidgets)
        w->setEnabled(m_mode == 2);
    m_xy->setChecked(m_mode == 1);
    m_polar->setChecked(m_mode == 2);
}

// Resets the texts alone: the mode stays, and numbers taken by an earlier OK stay until accept
// reads the fields again.
void CDialogPositionOffset::OnClear()
{
    for (QLineEdit* e : {m_eastingEdit, m_northingEdit, m_distanceEdit, m_angleEdit})
        e->setText(QStringLiteral("0.00"));
}

void CDialogPositionOffset::accept()
{
    m_easting = m_eastingEdit->text().trimmed().toDouble();
    m_northing = m_northingEdit->text().trimmed().toDouble();
    m_distance = m_distanceEdit->text().trimmed().toDouble();
    m_angle = m_angleEdit->text().trimmed().toDouble();
    QDialog::accept();
}

// Adds to the caller's values instead of replacing them, so they must be set beforehand. In mode 2
// a distance of 10 at 30 degrees adds 5 to dx and about 8.66 to dy.
void CDialogPositionOffset::GetOffset(double& dx, double& dy) const
{
    if (m_mode == 1) {
        dx += m_easting;
        dy += m_northing;
        return;
    }
    // Degrees to radians (pi / 180). The angle starts at north, which is why the sine goes to
    // easting and the cosine to northing.
    const double a = m_angle * 0.017453292519943295;
    dx += std::sin(a) * m_distance;
    dy += std::cos(a) * m_distance;
}
