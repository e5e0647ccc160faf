/*
 * Keeps one reference position in WGS-84 degrees and projects a new waypoint from it. The members
 * for position, distance and bearing hold the state: Show writes them to the controls and
 * ReadControls takes them back, so a handler about to change the reference reads first and shows
 * last. Grid northing and easting exist only as text in the controls and are converted on the way
 * in and out. OnProject computes the new position and hands it to the waypoint editor, whose
 * result decides whether the waypoint stays in the list.
 */
#include "shell/dialogs/DialogProjectWaypoint.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cstdlib>
#include <utility>

#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperGeometry.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Numbers typed in the dialog are read with the C locale.
double ReadNumber(const QString& text)
{
    // Text that does not start with a number gives 0, and whatever follows the number is ignored:
    // " 250 m" is read as 250.
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

} // namespace

CDialogProjectWaypoint::CDialogProjectWaypoint(CSurveyApp* app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("393"));
    setWindowTitle(QStringLiteral("Project Waypoint"));
    auto* grid = new QGridLayout(this);
    // A null id leaves the label without an object name, as for the Distance and Bearing captions.
    auto label = [this](const char* text, const char* id) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        if (id)
            l->setObjectName(QString::fromLatin1(id));
        return l;
    };

    grid->addWidget(label("Waypoint:", "1077label"), 0, 0);
    m_waypoint = new QLineEdit(this);
    m_waypoint->setObjectName(QStringLiteral("1077"));
    m_waypoint->setReadOnly(true);
    grid->addWidget(m_waypoint, 0, 1);
    auto* select = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("&Select..."), this);
    select->setObjectName(QStringLiteral("1126"));
    grid->addWidget(select, 0, 2);

    m_firstLabel = label("Latitude:", "1099");
    m_first = new CEditLatLon(this);
    m_first->setObjectName(QStringLiteral("1022"));
    grid->addWidget(m_firstLabel, 1, 0);
    grid->addWidget(m_first, 1, 1);
    auto* gps = new QPushButton(style()->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("&GPS"), this);
    gps->setObjectName(QStringLiteral("1169"));
    grid->addWidget(gps, 1, 2, 2, 1);
    m_secondLabel = label("Longitude:", "1100");
    m_second = new CEditLatLon(this);
    m_second->setObjectName(QStringLiteral("1023"));
    grid->addWidget(m_secondLabel, 2, 0);
    grid->addWidget(m_second, 2, 1);

    m_grid = new QCheckBox(QStringLiteral("Show position in grid coordinates"), this);
    m_grid->setObjectName(QStringLiteral("1098"));
    grid->addWidget(m_grid, 3, 0, 1, 3);

    grid->addWidget(label("Distance:", nullptr), 4, 0);
    m_distanceEdit = new QLineEdit(this);
    m_distanceEdit->setObjectName(QStringLiteral("1078"));
    grid->addWidget(m_distanceEdit, 4, 1);
    m_unitLabel = label("", "1160");
    grid->addWidget(m_unitLabel, 4, 2);
    grid->addWidget(label("Bearing:", nullptr), 5, 0);
    m_bearingEdit = new QLineEdit(this);
    m_bearingEdit->setObjectName(QStringLiteral("1168"));
    grid->addWidget(m_bearingEdit, 5, 1);
    grid->addWidget(new QLabel(QString(QChar(0x00B0)), this), 5, 2);

    auto* link = new QLabel(QStringLiteral("<a href=\"project-waypoint\">How to project a waypoint</a>"), this);
    link->setObjectName(QStringLiteral("1378"));
    // The href of the link, project-waypoint, arrives here as page and is passed on to the manual.
    // Without cfg the click does nothing.
    connect(link, &QLabel::linkActivated, this, [this](const QString& page) {
        if (m_app && m_app->cfg)
            m_app->cfg->RunExternalTool(QStringLiteral("Manual.exe"), page);
    });
    grid->addWidget(link, 6, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    auto* project = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("&Project..."), this);
    project->setObjectName(QStringLiteral("1"));
    project->setDefault(true);
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addStretch();
    buttons->addWidget(project);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 7, 0, 1, 3);

    connect(select, &QPushButton::clicked, this, &CDialogProjectWaypoint::OnSelect);
    connect(gps, &QPushButton::clicked, this, &CDialogProjectWaypoint::OnGps);
    // Connected to clicked, not toggled: setChecked emits no clicked signal, so the preset below
    // and the two flips inside OnGridMode do not call the handler again.
    connect(m_grid, &QCheckBox::clicked, this, &CDialogProjectWaypoint::OnGridMode);
    connect(project, &QPushButton::clicked, this, &CDialogProjectWaypoint::OnProject);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Initialisation: grid mode from the globals, the distance unit of the project.
    if (m_app && m_app->config) {
        CGlobalSettings globals;
        m_app->config->GetGlobals(globals);
        // Set before Show runs, which picks the kind of coordinates from this box.
        m_grid->setChecked(globals.useProjection != 0);
    }
    // Without cfg the unit stays 9001 and its label stays blank.
    if (m_app && m_app->cfg) {
        m_unit = m_app->cfg->GetHorizontalUnits();
        QString name;
        m_unitLabel->setText(m_app->cfg->GetUnitShortName(m_unit, name));
    }
    Show();
}

bool CDialogProjectWaypoint::GridMode() const
{
    return m_grid->isChecked();
}

void CDialogProjectWaypoint::Show()
{
    if (!m_app || !m_app->cfg || !m_app->config)
        return;
    CUnitsSettings units;
    m_app->config->GetUnits(units);
    if (GridMode()) {
        double northing = 0, easting = 0;
        // The stored degrees remain the master and the grid values are worked out afresh at each
        // showing, so switching modes back and forth adds no rounding while the texts are
        // untouched.
        m_app->cfg->WGS84ToMap(m_latitude, m_longitude, northing, easting);
        // Plain numbers with three decimals (grid values lie far outside the range of degrees).
        for (auto [edit, value] : {std::pair{m_first, northing}, std::pair{m_second, easting}}) {
            edit->SetFormat(3);
            // The mask is cleared before the text is set, since a QLineEdit with an input mask
            // takes only text that fits it. A northing of 5751234.5678 then appears as
            // 5751234.568.
            edit->setInputMask(QString());
            edit->setText(QString::asprintf("%.3lf", value));
        }
        m_firstLabel->setText(QStringLiteral("Northing:"));
        m_secondLabel->setText(QStringLiteral("Easting:"));
    } else {
        m_first->SetFormat(units.displayFormat);
        m_second->SetFormat(units.displayFormat);
        m_first->SetLatitude(m_latitude);
        m_second->SetLongitude(m_longitude);
        m_firstLabel->setText(QStringLiteral("Latitude:"));
        m_secondLabel->setText(QStringLiteral("Longitude:"));
    }
    // Taken after both edits are filled, and with displayText like the comparison in ReadControls,
    // so formatting done by the control itself does not count as a change.
    m_shownFirst = m_first->displayText();
    m_shownSecond = m_second->displayText();
    m_distanceEdit->setText(QString::asprintf("%.3lf", m_distance));
    m_bearingEdit->setText(QString::asprintf("%.1lf", m_bearing));
}

void CDialogProjectWaypoint::ReadControls()
{
    // The texts are rounded, so reading back an untouched position would move it: a northing of
    // 1000.0004 is shown as 1000.000 and would return as 1000. A change to either edit rereads
    // both.
    const bool asShown = m_first->displayText() == m_shownFirst && m_second->displayText() == m_shownSecond;
    if (m_app && m_app->cfg && m_app->config && !asShown) {
        if (GridMode()) {
            double latitude = 0, longitude = 0;
            m_app->cfg->MapToWGS84(ReadNumber(m_first->text()), ReadNumber(m_second->text()), latitude, longitude);
            m_latitude = latitude;
            m_longitude = longitude;
        } else {
            m_latitude = m_first->GetLatitude();
            m_longitude = m_second->GetLongitude();
        }
    }
    m_bearing = ReadNumber(m_bearingEdit->text());
    m_distance = ReadNumber(m_distanceEdit->text());
}

void CDialogProjectWaypoint::OnSelect()
{
    if (!m_app)
        return;
    // Stays null unless the selection dialog stores a waypoint through the address passed to it,
    // hence the second test below.
    CWaypoint* chosen = nullptr;
    const int result =
        m_app->RunDialog(QStringLiteral("CDialogSelectWaypoint"), this, QStringLiteral("Select waypoint"), &chosen);
    if (result == 1 && chosen) {
        // Brings in the typed distance and bearing, which Show would otherwise overwrite with
        // older values. The position it reads is replaced at once by that of the chosen waypoint.
        ReadControls();
        m_latitude = chosen->latitude;
        m_longitude = chosen->longitude;
        m_waypoint->setText(chosen->name);
    }
    Show();
}

void CDialogProjectWaypoint::OnGps()
{
    // Null without mobiles or active data; the reference then stays as it was.
    CGlobalData* live = m_app && m_app->mobiles ? m_app->mobiles->GetActiveData() : nullptr;
    if (!live)
        return;
    ReadControls();
    m_latitude = live->latitude;
    m_longitude = live->longitude;
    Show();
}

void CDialogProjectWaypoint::OnGridMode()
{
    // The controls are still in the mode before the click.
    m_grid->setChecked(!m_grid->isChecked());
    // The box must show the old mode during this read: a typed northing of 5751234 has to go
    // through MapToWGS84 and not be taken for degrees. The second flip restores the user's choice
    // before it is stored and shown.
    ReadControls();
    m_grid->setChecked(!m_grid->isChecked());
    if (m_app && m_app->config) {
        CGlobalSettings globals;
        // The whole record is fetched and written back with one field changed, so the other global
        // settings keep their values.
        m_app->config->GetGlobals(globals);
        globals.useProjection = GridMode() ? 1 : 0;
        m_app->config->SetGlobals(globals);
    }
    Show();
}

void CDialogProjectWaypoint::OnProject()
{
    CWaypoints* waypoints = ProjectLists().waypoints;
    if (!waypoints)
        return;
    // Created before anything is computed, so the code below must either keep it by accepting the
    // dialog or remove it again.
    CWaypoint* waypoint = waypoints->AddNew();
    if (!waypoint)
        return;
    ReadControls();
    double latitude = m_latitude, longitude = m_longitude;
    // The distance is turned into metres first: 100 international feet go in as 30.48. The result
    // goes into locals, so the reference stays put for another attempt.
    VincentyDirect(m_latitude, m_longitude, m_bearing, UnitsToMetres(m_unit, m_distance), latitude, longitude);
    waypoint->latitude = latitude;
    waypoint->longitude = longitude;
    // The editor gets the waypoint that is already in the list. Without an application object the
    // result is 0 and counts as a cancel.
    const int result =
        m_app ? m_app->RunDialog(QStringLiteral("CDialogWaypoint"), this, QStringLiteral("Project waypoint"), waypoint) : 0;
    if (result == 1) {
        accept();
        return;
    }
    // The editor was not accepted: the new waypoint leaves the list and this dialog stays open
    // with its values.
    waypoints->Remove(waypoint);
}
