/*
 * Works out a geoid separation for one position. The members hold that position in WGS84 degrees,
 * while the two edit fields are a view of it: ShowPosition fills them, converting to northing and
 * easting when the projected switch is on, and ReadPosition brings what was typed back. Code that
 * uses or stores the position therefore runs ReadPosition first. A calculation goes from the model
 * id through the database to a file name, then to a loaded grid, whose height in metres is
 * converted to the map's vertical unit. Switch, model and position outlive the dialog through
 * SaveSettings.
 */
#include "geodesy/ui/DialogGeoidCalc.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "geodesy/Projections.h"
#include "geodesy/ui/DialogImages.h"
#include "geodesy/ui/DialogSelectGeoid.h"
#include "platform/Profile.h"

namespace {

const QString kGeoidCalcSection = QStringLiteral("Preferences\\GeoidCalc");

} // namespace

// The widgets come first, then the connections, then the stored state, because the restore steps
// at the end write into widgets that must already exist. Both cfg and config may be null; the
// defaults set up here then stay in place.
CDialogGeoidCalc::CDialogGeoidCalc(QWidget* parent, CCfg* cfg, CConfiguration* config)
    : QDialog(parent), m_cfg(cfg), m_config(config)
{
    setWindowTitle(QStringLiteral("Geoid Calculator"));
    setObjectName(QStringLiteral("CDialogGeoidCalc"));
    auto* layout = new QVBoxLayout(this);

    auto* coords = new QGroupBox(QStringLiteral("Coordinates"), this);
    auto* c = new QGridLayout(coords);
    m_latLabel = new QLabel(QStringLiteral("Latitude:"), coords);
    m_latLabel->setObjectName(QStringLiteral("1099"));
    m_lonLabel = new QLabel(QStringLiteral("Longitude:"), coords);
    m_lonLabel->setObjectName(QStringLiteral("1100"));
    m_lat = new CEditLatLon(coords);
    m_lat->setObjectName(QStringLiteral("1022"));
    m_lon = new CEditLatLon(coords);
    m_lon->setObjectName(QStringLiteral("1023"));
    auto* gps = new QPushButton(DialogButtonImage(394), QStringLiteral("GPS..."), coords);
    gps->setObjectName(QStringLiteral("1169"));
    // Kept in a member as well, since showEvent enables or disables this button later.
    auto* find = m_find = new QPushButton(DialogButtonImage(577), QStringLiteral("Find Address..."), coords);
    find->setObjectName(QStringLiteral("1400"));
    m_projected = new QCheckBox(QStringLiteral("Use projected coordinates"), coords);
    m_projected->setObjectName(QStringLiteral("1098"));
    c->addWidget(m_latLabel, 0, 0);
    c->addWidget(m_lat, 0, 1);
    c->addWidget(gps, 0, 2);
    c->addWidget(m_lonLabel, 1, 0);
    c->addWidget(m_lon, 1, 1);
    c->addWidget(find, 1, 2);
    c->addWidget(m_projected, 2, 1, 1, 2);
    layout->addWidget(coords);

    auto* geoid = new QGroupBox(QStringLiteral("Geoid"), this);
    auto* g = new QHBoxLayout(geoid);
    m_modelName = new QLineEdit(QStringLiteral("<Click 'Select...' to select a geoid model>"), geoid);
    m_modelName->setObjectName(QStringLiteral("1078"));
    m_modelName->setReadOnly(true);
    m_modelName->setMinimumWidth(300);
    auto* select = new QPushButton(DialogButtonImage(365), QStringLiteral("Select..."), geoid);
    select->setObjectName(QStringLiteral("1126"));
    g->addWidget(m_modelName, 1);
    g->addWidget(select);
    layout->addWidget(geoid);

    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    auto* r = new QHBoxLayout(result);
    r->addWidget(new QLabel(QStringLiteral("Geoid Separation (N):"), result));
    m_result = new QLineEdit(QStringLiteral("N/A"), result);
    m_result->setObjectName(QStringLiteral("1419"));
    m_result->setReadOnly(true);
    m_unit = new QLabel(QStringLiteral("meter"), result);
    m_unit->setObjectName(QStringLiteral("1160"));
    auto* calculate = new QPushButton(DialogButtonImage(374), QStringLiteral("Calculate"), result);
    calculate->setObjectName(QStringLiteral("1"));
    calculate->setDefault(true);
    r->addWidget(m_result, 1);
    r->addWidget(m_unit);
    r->addWidget(calculate);
    layout->addWidget(result);
    auto* note = new QLabel(QStringLiteral("It is recommended to use this tool to check whether an installed geoid model "
                                           "works correctly before starting your (RTK) survey."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    connect(gps, &QPushButton::clicked, this, &CDialogGeoidCalc::OnGps);
    connect(find, &QPushButton::clicked, this, &CDialogGeoidCalc::OnFindAddress);
    connect(select, &QPushButton::clicked, this, &CDialogGeoidCalc::OnSelect);
    connect(calculate, &QPushButton::clicked, this, &CDialogGeoidCalc::OnCalculate);
    // Uses clicked, which a user action raises and setChecked does not. The setChecked calls below
    // and in OnProjectionToggled would otherwise run the handler again.
    connect(m_projected, &QCheckBox::clicked, this, &CDialogGeoidCalc::OnProjectionToggled);

    // Opening: unit of the map grid, the switch, the kept model and position.
    CCoordSys map;
    if (m_cfg)
        map = m_cfg->GetMapCoordSys();
    // A map without a vertical unit falls back to the id that m_unitId also starts with, so
    // MetresToUnits is not handed 0.
    m_unitId = map.verticalUnit == 0 ? 9001 : map.verticalUnit;
    if (m_cfg) {
        QString shortName;
        m_cfg->GetUnitShortName(m_unitId, shortName);
        // An empty short name leaves the "meter" label from above standing.
        if (!shortName.isEmpty())
            m_unit->setText(shortName);
    }
    if (m_config) {
        CGlobalSettings globals;
        m_config->GetGlobals(globals);
        m_projected->setChecked(globals.useProjection != 0);
        CUnitsSettings units;
        m_config->GetUnits(units);
        m_displayStyle = units.displayFormat;
    }
    // The text already in the field is the default, so the prompt to select a model stays until a
    // name has been stored.
    m_modelName->setText(bvplatform::CProfile::GetString(kGeoidCalcSection, QStringLiteral("Geoid"), m_modelName->text()));
    m_model = bvplatform::CProfile::GetInt(kGeoidCalcSection, QStringLiteral("GeoidId"), 0);
    GetProfileDouble(kGeoidCalcSection, QStringLiteral("Longitude"), m_longitude, 0.0);
    GetProfileDouble(kGeoidCalcSection, QStringLiteral("Latitude"), m_latitude, 0.0);
    // Has to follow the restore from the globals, which may have ticked the box. Disabling it also
    // tells SaveSettings to leave the stored useProjection alone, so opening this dialog on an
    // unprojected map does not clear the user's choice.
    if (map.projectionMethod == 0) {
        m_projected->setChecked(false);
        m_projected->setEnabled(false);
    }
    // Comes last because it depends on the switch, the display style and the position restored
    // above.
    ShowPosition();
}

CDialogGeoidCalc::~CDialogGeoidCalc() = default;

// The same two edits serve both forms: m_lat carries latitude or northing, m_lon longitude or
// easting. The members are left unchanged, so showing a position repeatedly adds no conversion
// error to them.
void CDialogGeoidCalc::ShowPosition()
{
    if (m_projected->isChecked() && m_cfg) {
        double northing = 0.0, easting = 0.0;
        m_cfg->WGS84ToMap(m_latitude, m_longitude, northing, easting);
        m_latLabel->setText(QStringLiteral("Northing:"));
        m_lonLabel->setText(QStringLiteral("Easting:"));
        // Northing and easting use format 3 whatever display style the user has configured for
        // degrees.
        m_lat->SetFormat(3);
        m_lon->SetFormat(3);
        m_lat->SetLatitude(northing);
        m_lon->SetLongitude(easting);
    } else {
        m_latLabel->setText(QStringLiteral("Latitude:"));
        m_lonLabel->setText(QStringLiteral("Longitude:"));
        m_lat->SetFormat(m_displayStyle);
        m_lon->SetFormat(m_displayStyle);
        m_lat->SetLatitude(m_latitude);
        m_lon->SetLongitude(m_longitude);
    }
}

// Interprets the fields by the current state of the switch, so that state must be the one they
// were last shown in. A field showing a northing of 5800000, read with the switch off, would be
// stored as a latitude of 5800000.
void CDialogGeoidCalc::ReadPosition()
{
    if (m_projected->isChecked() && m_cfg) {
        m_cfg->MapToWGS84(m_lat->GetLatitude(), m_lon->GetLongitude(), m_latitude, m_longitude);
    } else {
        m_latitude = m_lat->GetLatitude();
        m_longitude = m_lon->GetLongitude();
    }
}

// Takes WGS84 degrees whatever the switch says, and replaces anything typed but not yet read.
// Nothing is written to the profile here; that waits for SaveSettings.
void CDialogGeoidCalc::SetPosition(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    ShowPosition();
}

void CDialogGeoidCalc::SetModel(std::int32_t model)
{
    // Stored before the database is tried, so the chosen id holds even when its name cannot be
    // looked up.
    m_model = model;
    if (!m_cfg || m_cfg->OpenDatabase() != 0)
        return;
    QString name;
    m_cfg->GetGeoidName(model, name);
    m_cfg->CloseDatabase();
    m_modelName->setText(name);
}

// Writes the members, not the fields, so callers run ReadPosition beforehand to include what was
// typed.
void CDialogGeoidCalc::SaveSettings()
{
    if (m_config && m_projected->isEnabled()) {
        CGlobalSettings globals;
        // The globals are read, changed in one field and written back, which preserves the other
        // settings in the structure.
        m_config->GetGlobals(globals);
        globals.useProjection = m_projected->isChecked() ? 1 : 0;
        m_config->SetGlobals(globals);
    }
    // The name is stored beside the id so that the constructor can show it without a database
    // lookup.
    bvplatform::CProfile::WriteString(kGeoidCalcSection, QStringLiteral("Geoid"), m_modelName->text());
    bvplatform::CProfile::WriteInt(kGeoidCalcSection, QStringLiteral("GeoidId"), m_model);
    WriteProfileDouble(kGeoidCalcSection, QStringLiteral("Longitude"), m_longitude);
    WriteProfileDouble(kGeoidCalcSection, QStringLiteral("Latitude"), m_latitude);
}

void CDialogGeoidCalc::OnProjectionToggled()
{
    // The position as it was shown, then shown in the other form.
    const bool now = m_projected->isChecked();
    // By the time clicked arrives the box has already changed, while the fields still hold the old
    // form. Turning it back for the read makes ReadPosition interpret them correctly: after
    // ticking the box over a latitude of 52.5, the 52.5 is still read as degrees, and ShowPosition
    // then turns it into a northing.
    m_projected->setChecked(!now);
    ReadPosition();
    m_projected->setChecked(now);
    SaveSettings();
    ShowPosition();
}

void CDialogGeoidCalc::OnGps()
{
    double lat = 0.0, lon = 0.0;
    // An empty std::function tests false, and calling it would throw, hence the check before the
    // call.
    if (vesselPosition && vesselPosition(lat, lon))
        SetPosition(lat, lon);
}

void CDialogGeoidCalc::OnFindAddress()
{
    double lat = 0.0, lon = 0.0;
    // Typed values reach the members before the search, so after a cancelled search members and
    // fields still agree.
    ReadPosition();
    if (findAddress && findAddress(lat, lon, this))
        SetPosition(lat, lon);
}

void CDialogGeoidCalc::OnSelect()
{
    // Starts at -1 so that a cancelled choice falls through to the end and keeps the current
    // model; 0 and above count as a choice.
    int chosen = -1;
    if (selectGeoid) {
        chosen = selectGeoid(m_model, this);
    } else {
        CDialogSelectGeoid dialog(this, m_cfg);
        dialog.SetSelectedGeoid(m_model);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.GetSelectedGeoid();
    }
    if (chosen >= 0)
        SetModel(chosen);
}

void CDialogGeoidCalc::OnCalculate()
{
    if (!m_cfg || m_cfg->OpenDatabase() != 0)
        return;
    QString file;
    m_cfg->GetGeoidFile(m_model, file);
    // The database is needed just for the file name, so it is closed before the grid file is read
    // and before the early return below.
    m_cfg->CloseDatabase();
    CGeoidGrid grid;
    // The name is checked before it becomes part of a path. It is appended to the folder without a
    // separator, so the folder string has to end with one.
    if (!IsValidFileName(file) || grid.Load(GetGeoidsFolder() + file) != 0) {
        m_result->setText(QStringLiteral("N/A"));   // no stale value from an earlier model
        return;
    }
    // Picks up the fields as they stand now. GetHeight then takes the longitude first, the reverse
    // of the order in SetPosition.
    ReadPosition();
    // Outside the grid or beside a node without data there is no separation, which is not one of 0.
    const std::optional<double> n = grid.GetHeight(m_longitude, m_latitude);
    // The grid's value is in metres. With a vertical unit of 0.3048 m, a height of 30.48 is shown
    // as 100.0000.
    m_result->setText(n ? QString::asprintf("%.4lf", MetresToUnits(m_unitId, *n)) : QStringLiteral("N/A"));
}

void CDialogGeoidCalc::showEvent(QShowEvent* event)
{
    // The callback is a public member assigned after construction, so the constructor could not
    // test it. Assign it before the dialog is shown, or the button stays disabled until the next
    // show.
    m_find->setEnabled(static_cast<bool>(findAddress));
    QDialog::showEvent(event);
}

void CDialogGeoidCalc::closeEvent(QCloseEvent* event)
{
    // Without this read, SaveSettings would store the previous position and lose what was typed
    // since.
    ReadPosition();
    SaveSettings();
    QDialog::closeEvent(event);
}
