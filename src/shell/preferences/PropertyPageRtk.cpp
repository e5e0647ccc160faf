/*
 * Edits the settings for tides from RTK heights, held in one CRtkSettings record of the
 * configuration. Load copies the record into the widgets and m_model, and Store reads the record
 * again, replaces the fields shown here and writes it back. The chosen geoid lives in m_model; the
 * text field only displays its name. Antenna height is kept in metres and converted with m_unit,
 * which OnInitDialog must set before the first Load. Changing the model also empties the shared
 * geoid grid, so heights of the previous model don't stay loaded.
 */
#include "shell/preferences/PropertyPageRtk.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "geodesy/Projections.h"

using namespace dlgtext;

CPropertyPageRtk::CPropertyPageRtk(QWidget* parent) : CPropertyPageRtk(CPageServices::FromApp(), parent) {}

CPropertyPageRtk::CPropertyPageRtk(const CPageServices& services, QWidget* parent)
    : CPropertyPage(QStringLiteral("RTK"), parent), m_services(services)
{
    // The widgets below are created without a parent; the layouts they are added to hand them to
    // the page or its group boxes, which then delete them.
    auto* top = new QVBoxLayout(this);
    m_enable = Named(new QCheckBox(QStringLiteral("Use Real Time Kinematic (RTK) for real time tide calculation")),
                     1164);
    top->addWidget(m_enable);

    auto* antenna = new QGroupBox(QStringLiteral("Antenna"));
    auto* antennaGrid = new QGridLayout(antenna);
    m_height = Named(new QLineEdit(QStringLiteral("0.000")), 1077);
    m_unitLabel = Named(new QLabel(QStringLiteral("meter")), 1253);
    antennaGrid->addWidget(new QLabel(QStringLiteral("Height:")), 0, 0);
    antennaGrid->addWidget(m_height, 0, 1);
    antennaGrid->addWidget(m_unitLabel, 0, 2);
    top->addWidget(antenna);

    auto* geoid = new QGroupBox(QStringLiteral("Geoid"));
    auto* geoidGrid = new QGridLayout(geoid);
    m_modelText = Named(new QLineEdit(QStringLiteral("<Click 'Select...' to select a geoid model>")), 1078);
    m_modelText->setReadOnly(true);
    m_select = Named(new QPushButton(QStringLiteral("Select...")), 1392);
    m_select->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_clear = Named(new QPushButton(QStringLiteral("Clear")), 1196);
    m_clear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    geoidGrid->addWidget(new QLabel(QStringLiteral("Model:")), 0, 0);
    geoidGrid->addWidget(m_modelText, 0, 1);
    geoidGrid->addWidget(m_select, 0, 2);
    geoidGrid->addWidget(m_clear, 0, 3);
    m_useMsl = Named(new QCheckBox(QStringLiteral("Ignore geoid model and use MSL height from GPS directly")), 1018);
    m_useOrtho =
        Named(new QCheckBox(QStringLiteral("Treat ellipsoidal height as orthometric height (total station)")), 1538);
    geoidGrid->addWidget(m_useMsl, 1, 0, 1, 4);
    geoidGrid->addWidget(m_useOrtho, 2, 0, 1, 4);
    top->addWidget(geoid);

    auto* link = Named(new QLabel(QStringLiteral("<a href=\"help:rtk-tides\">About RTK tides</a>")), 1378);
    link->setOpenExternalLinks(true);
    top->addWidget(link);
    top->addStretch(1);

    connect(m_enable, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // The two alternatives exclude each other.
    connect(m_useMsl, &QCheckBox::clicked, this, [this] {
        // setChecked does not emit clicked, so clearing the other box here does not start that
        // box's handler. With the toggled signal the two handlers would set each other off.
        m_useOrtho->setChecked(false);
        UpdateControls();
    });
    connect(m_useOrtho, &QCheckBox::clicked, this, [this] {
        m_useMsl->setChecked(false);
        UpdateControls();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelect(); });
    // The enable box is still unchecked here, so the page starts with its dependent controls
    // disabled until Load brings the stored state.
    UpdateControls();
}

void CPropertyPageRtk::OnInitDialog()
{
    // A missing coordinate system or a unit code of zero or less leaves 9001 in m_unit, so Load
    // and Store have a positive code for converting the height.
    m_unit = 9001;
    if (m_services.cfg) {
        m_unit = m_services.cfg->GetVerticalUnits();
        if (m_unit <= 0)
            m_unit = 9001;
        QString name = m_unitLabel->text();
        m_unitLabel->setText(m_services.cfg->GetUnitShortName(m_unit, name));
    }
    Load();
}

void CPropertyPageRtk::OnSetActive()
{
    Load();
}

// Storing on leaving is enough for OK as well, because the sheet calls this for the active page
// before it closes. It returns true, so this page does not hold the user back.
bool CPropertyPageRtk::OnKillActive()
{
    Store();
    return true;
}

// Looks up the name of m_model in the database, where a return of 0 from OpenDatabase means it is
// open. Each successful open is matched by the CloseDatabase below, so a return added between them
// would have to close it too.
void CPropertyPageRtk::ShowModelName()
{
    if (!m_services.cfg || m_services.cfg->OpenDatabase() != 0)
        return;   // the previous text stays
    QString name;
    m_modelText->setText(m_services.cfg->GetGeoidName(m_model, name));
    m_services.cfg->CloseDatabase();
}

void CPropertyPageRtk::Load()
{
    if (!m_services.cfg || !m_services.config)
        return;
    CRtkSettings r;
    m_services.config->GetRtk(r);
    m_enable->setChecked(r.enableTides != 0);
    m_useMsl->setChecked(r.useMsl != 0);
    m_useOrtho->setChecked(r.useOrtho != 0);
    m_height->setText(Format("%3.3lf", MetresToUnits(m_unit, r.antennaHeight)));
    // The id must be taken over before ShowModelName, which looks up the name from m_model.
    m_model = r.geoidModel;
    ShowModelName();
    UpdateControls();
}

// The model controls need RTK switched on and both alternatives unchecked. With RTK and the MSL
// box checked, for example, the height and both boxes stay enabled while the model text, Select
// and Clear are greyed.
void CPropertyPageRtk::UpdateControls()
{
    const bool on = m_enable->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_unitLabel), static_cast<QWidget*>(m_useMsl),
                       static_cast<QWidget*>(m_useOrtho), static_cast<QWidget*>(m_height)})
        w->setEnabled(on);
    const bool model = on && !m_useMsl->isChecked() && !m_useOrtho->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_select), static_cast<QWidget*>(m_clear),
                       static_cast<QWidget*>(m_modelText)})
        w->setEnabled(model);
}

void CPropertyPageRtk::OnClear()
{
    if (!m_services.cfg || !m_services.geoidGrid)
        return;
    // Id 0 stands for no geoid, and Store writes an empty file name for it. The configuration
    // keeps its old model until Store runs.
    m_model = 0;
    ShowModelName();
    m_services.geoidGrid->Clear();
}

void CPropertyPageRtk::OnSelect()
{
    if (!m_services.cfg || !m_services.geoidGrid)
        return;
    // Starts as cancelled. Only the selectGeoid function can replace it; the result of runDialog
    // is not used, so that route ends at the test below with the model unchanged.
    int chosen = -1;
    if (selectGeoid) {
        chosen = selectGeoid(m_model, this);
    } else if (m_services.runDialog) {
        // The chooser of geoid models belongs to the geodesy windows; until it is there the user
        // is told so and nothing changes.
        m_services.runDialog(QStringLiteral("CDialogSelectGeoid"), QStringLiteral("Select geoid model"), this);
    }
    if (chosen < 0)
        return;
    m_model = chosen;
    ShowModelName();
    m_services.geoidGrid->Clear();
}

// Reads the record before changing it so that fields without a control here survive the write.
void CPropertyPageRtk::Store()
{
    if (!m_services.cfg || !m_services.config)
        return;
    CRtkSettings r;
    m_services.config->GetRtk(r);
    r.enableTides = m_enable->isChecked() ? 1 : 0;
    r.useMsl = m_useMsl->isChecked() ? 1 : 0;
    r.useOrtho = m_useOrtho->isChecked() ? 1 : 0;
    r.antennaHeight = UnitsToMetres(m_unit, ReadDouble(m_height->text()));
    r.geoidModel = m_model;
    if (m_services.cfg->OpenDatabase() == 0) {
        QString file;
        // For model 0 the file name is emptied without a query; any other id has its file looked
        // up, which is why the database is opened.
        r.geoidFile = m_model == 0 ? QString() : m_services.cfg->GetGeoidFile(m_model, file);
        m_services.cfg->CloseDatabase();
    }
    m_services.config->SetRtk(r);
    // Emptied after SetRtk, so whatever fills the grid next already finds the new settings in the
    // configuration.
    if (m_services.geoidGrid)
        m_services.geoidGrid->Clear();
}
