/*
 * Edits one vertex through a working copy held in map coordinates, shown either as northing and
 * easting or as WGS84 latitude and longitude. ShowPosition writes the copy into the two fields and
 * ReadPosition brings typed text back into it; a mode change runs the second and then the first.
 * An edited flag lets an untouched position skip that way back, so it does not pick up rounding
 * from the display. The caller's vertex changes only in OnOK, after depth and position have both
 * been accepted.
 */
#include "project/ui/DialogVertex.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/EditLatLon.h"
#include "foundation/ui/FailureBox.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "project/FileProject.h"

namespace {

// Marks a vertex without depth. It is shown as an empty field, and an empty field is stored as
// this value again.
constexpr double kNoData = -9999.0;

// The whole text as one number (C locale); false for an empty text, trailing characters or a
// value that is not finite.
bool ReadWholeNumber(const QString& text, double& value)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.isEmpty())
        return false;
    char* end = nullptr;
    // strtod stops at the first character it can't use, so the end must be the closing zero byte:
    // "12.5" passes, "12.5m" does not. A number too large, such as "1e999", becomes infinite and
    // fails the finite test. The output is overwritten even when the result is false.
    value = std::strtod(bytes.constData(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

} // namespace

// A missing geodesy service is replaced by the registered one, but a missing configuration is not.
// Without a vertex, a service or a configuration the fields are not filled and OK just closes.
CDialogVertex::CDialogVertex(CShapeVertex* vertex, QWidget* parent, CCfg* cfg, CConfiguration* configuration)
    : QDialog(parent), m_vertex(vertex), m_cfg(cfg ? cfg : GetProjectObjects().cfg), m_configuration(configuration)
{
    setWindowTitle(QStringLiteral("Add/Edit Vertex"));
    setObjectName(QStringLiteral("CDialogVertex"));
    if (m_vertex)
        m_work = *m_vertex;

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Coordinates"), this);
    auto* grid = new QGridLayout(group);
    m_firstLabel = new QLabel(QStringLiteral("Latitude:"), group);
    m_firstLabel->setObjectName(QStringLiteral("1099"));
    m_secondLabel = new QLabel(QStringLiteral("Longitude:"), group);
    m_secondLabel->setObjectName(QStringLiteral("1100"));
    m_first = new CEditLatLon(group);
    m_first->setObjectName(QStringLiteral("1022"));
    m_second = new CEditLatLon(group);
    m_second->setObjectName(QStringLiteral("1023"));
    m_depth = new QLineEdit(QStringLiteral("0.00"), group);
    m_depth->setObjectName(QStringLiteral("1079"));
    m_unit = new QLabel(QStringLiteral("meter"), group);
    m_unit->setObjectName(QStringLiteral("1160"));
    m_mode = new QCheckBox(QStringLiteral("Show position in northing / easting coordinates"), group);
    m_mode->setObjectName(QStringLiteral("1098"));
    grid->addWidget(m_firstLabel, 0, 0);
    grid->addWidget(m_first, 0, 1, 1, 2);
    grid->addWidget(m_secondLabel, 1, 0);
    grid->addWidget(m_second, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Depth/Height:"), group), 2, 0);
    grid->addWidget(m_depth, 2, 1);
    grid->addWidget(m_unit, 2, 2);
    grid->addWidget(m_mode, 3, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 180);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CDialogVertex::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal comes from the user only and not from setChecked, so OnModeClicked can
    // put the box back without calling itself.
    connect(m_mode, &QCheckBox::clicked, this, &CDialogVertex::OnModeClicked);
    // textEdited reports typing and not setText, so filling the fields from code does not count as
    // an edit.
    for (CEditLatLon* e : {m_first, m_second})
        connect(e, &QLineEdit::textEdited, this, [this]() { m_positionEdited = true; });

    if (m_configuration) {
        CGlobalSettings globals;
        m_configuration->GetGlobals(globals);
        m_mapMode = globals.useProjection != 0;
    }
    if (m_cfg) {
        const CCoordSys map = m_cfg->GetMapCoordSys();
        QString unit = m_unit->text();
        m_unit->setText(m_cfg->GetUnitName(map.verticalUnit == 0 ? 9001 : map.verticalUnit, unit));
        // With method 0 the dialog stays on latitude and longitude whatever the stored choice is,
        // and the box is locked. The stored choice itself is not changed.
        if (map.projectionMethod == 0) {
            m_mapMode = false;
            m_mode->setEnabled(false);
        }
    }
    m_mode->setChecked(m_mapMode);
    ShowVertex();
}

CDialogVertex::~CDialogVertex() = default;

int CDialogVertex::DisplayFormat() const
{
    CUnitsSettings units;
    if (m_configuration)
        m_configuration->GetUnits(units);
    // Only 0 to 2 are accepted as angle formats. Format 3 is the one ShowPosition uses for
    // northing and easting, so a stored 3 falls back to 0 like any other value out of range.
    return (units.displayFormat >= 0 && units.displayFormat <= 2) ? units.displayFormat : 0;
}

void CDialogVertex::ShowPosition()
{
    if (!m_cfg || !m_configuration || !m_vertex)
        return;
    if (m_mapMode) {
        m_firstLabel->setText(QStringLiteral("Northing:"));
        m_secondLabel->setText(QStringLiteral("Easting:"));
        m_first->SetFormat(3);
        m_second->SetFormat(3);
        // The first field holds y and the second x in both modes, so SetLatitude carries the
        // northing here and SetLongitude the easting.
        m_first->SetLatitude(m_work.y);
        m_second->SetLongitude(m_work.x);
    } else {
        m_firstLabel->setText(QStringLiteral("Latitude:"));
        m_secondLabel->setText(QStringLiteral("Longitude:"));
        double latitude = 0.0, longitude = 0.0;
        // A vertex at exactly x = 0 and y = 0 counts as not yet placed and shows 0 and 0 without
        // conversion. If only one of them is 0, the position is converted as usual.
        if (m_work.x != 0.0 || m_work.y != 0.0)
            m_cfg->MapToWGS84(m_work.y, m_work.x, latitude, longitude);
        const int style = DisplayFormat();
        m_first->SetFormat(style);
        m_second->SetFormat(style);
        m_first->SetLatitude(latitude);
        m_second->SetLongitude(longitude);
    }
    // The fields now match the working copy, so this must come after they are filled.
    m_positionEdited = false;
}

void CDialogVertex::ShowVertex()
{
    if (!m_cfg || !m_configuration || !m_vertex)
        return;
    // The no-data value gives an empty field; a depth of 12.5 is shown as "12.500".
    m_depth->setText(m_work.z == kNoData ? QString() : QString::asprintf("%3.3lf", m_work.z));
    ShowPosition();
}

// On true the working copy holds the position to use. On false the user has been told and the copy
// is unchanged. The depth is not touched either way.
bool CDialogVertex::ReadPosition()
{
    if (!m_positionEdited)
        return true;   // the shown position is the working copy's, to the last digit
    const QString invalid = QStringLiteral("Please enter a complete and valid position.");
    if (m_mapMode) {
        double northing = 0.0, easting = 0.0;
        // Both numbers are read into locals first, so a bad easting can't leave a new northing in
        // the copy.
        if (!ReadWholeNumber(m_first->text(), northing) || !ReadWholeNumber(m_second->text(), easting)) {
            QMessageBox::warning(this, windowTitle(), invalid);
            return false;
        }
        m_work.y = northing;
        m_work.x = easting;
        return true;
    }
    // A masked position with a blank input position is incomplete.
    const QString firstText = m_first->displayText(), secondText = m_second->displayText();
    // QLineEdit::text() leaves out the blanks of an input mask, so the displayed text is what
    // reveals a digit that was not filled in.
    if (firstText.contains(QLatin1Char('_')) || secondText.contains(QLatin1Char('_')) || firstText.isEmpty() ||
        secondText.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), invalid);
        return false;
    }
    const double latitude = m_first->GetLatitude();
    const double longitude = m_second->GetLongitude();
    double northing = 0.0, easting = 0.0;
    // The limits are inclusive: latitude 90 passes and 90.5 fails. Values out of range skip the
    // conversion and end in the same message as a failed one.
    bool converted = std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0 &&
                     std::fabs(longitude) <= 180.0;
    const CCoordSys map = m_cfg->GetMapCoordSys();
    if (converted && map.projectionMethod == ProjectionMethod::Geographic) {
        // A geographic map system holds longitude (x) and latitude (y) on its own datum, where
        // WGS84ToMap has no grid position to give.
        const CCoordSys wgs84;
        easting = longitude;
        northing = latitude;
        // Transform works in place on the two values, x before y, and returns 0 on success. When
        // the systems are equal, the typed values are used as they are.
        if (!wgs84.IsEqual(map))
            converted = m_cfg->Transform(easting, northing, wgs84, map) == 0;
    } else if (converted) {
        // Here the northing comes before the easting, the reverse of the Transform call above;
        // mixing them up would swap the axes without an error.
        converted = m_cfg->WGS84ToMap(latitude, longitude, northing, easting) == 0;
    }
    if (!converted) {
        QMessageBox::warning(this, windowTitle(), invalid);
        return false;
    }
    m_work.y = northing;
    m_work.x = easting;
    return true;
}

// When this runs, Qt has already flipped the box while m_mapMode still names the old mode.
// ReadPosition must run before the mode changes, because the fields still hold text in the old
// form. If it fails, the box goes back to match them.
void CDialogVertex::OnModeClicked()
{
    if (!m_cfg || !m_configuration || !m_vertex) {
        m_mode->setChecked(m_mapMode);
        return;
    }
    // The position is carried over in the working copy; the typed depth stays as it is.
    if (!ReadPosition()) {
        m_mode->setChecked(m_mapMode);
        return;
    }
    m_mapMode = m_mode->isChecked();
    CGlobalSettings globals;
    // The settings are read afresh and written back with one field changed, so the other global
    // settings are kept.
    m_configuration->GetGlobals(globals);
    globals.useProjection = m_mapMode ? 1 : 0;
    m_configuration->SetGlobals(globals);
    SaveConfigurationTold(*m_configuration, this, QStringLiteral("choice of grid or geographic coordinates"));
    ShowPosition();
}

void CDialogVertex::OnOK()
{
    if (!m_cfg || !m_configuration || !m_vertex) {
        accept();
        return;
    }
    // An empty field skips the parsing and leaves this no-data value. The depth stays in a local
    // until the position has passed too, so a refused OK leaves the copy's depth alone.
    double z = kNoData;
    const QString depth = m_depth->text().trimmed();
    if (!depth.isEmpty() && !ReadWholeNumber(depth, z)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Please enter the depth or height as a number, or leave the field empty."));
        return;
    }
    if (!ReadPosition())
        return;
    m_work.z = z;
    // Only the three coordinates are copied back; whatever else the vertex holds is left as it is.
    m_vertex->x = m_work.x;
    m_vertex->y = m_work.y;
    m_vertex->z = m_work.z;
    accept();
}
