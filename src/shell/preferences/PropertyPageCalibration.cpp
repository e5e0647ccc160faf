/*
 * Edits the echosounder and motion offsets, which belong to the settings store, together with the
 * heading mode and offset, which belong to the first vessel. Build creates the widgets,
 * OnInitDialog then sets the unit and fills the heading lists, and only after that can Load select
 * entries in them. Load and Store are mirror images, and both do nothing unless vessel and store
 * exist. UpdateControls enables the fields according to the three check boxes, after a load as
 * well as after a click.
 */
#include "shell/preferences/PropertyPageCalibration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "acquisition/ui/DialogMotion.h"
#include "acquisition/ui/DialogText.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"

using namespace dlgtext;

CPropertyPageCalibration::CPropertyPageCalibration(QWidget* parent)
    : CPropertyPageCalibration(CPageServices::FromApp(), parent)
{
}

CPropertyPageCalibration::CPropertyPageCalibration(const CPageServices& services, QWidget* parent)
    : CPropertyPage(QStringLiteral("Calibration"), parent), m_services(services)
{
    Build();
}

void CPropertyPageCalibration::Build()
{
    auto* top = new QVBoxLayout(this);

    auto* sounder = new QGroupBox(QStringLiteral("Echosounder"));
    auto* sounderGrid = new QGridLayout(sounder);
    m_sounderOffset = Named(
        new QCheckBox(QStringLiteral("Apply echosounder offset (fixed draft - enter absolute value)")), 1164);
    sounderGrid->addWidget(m_sounderOffset, 0, 0, 1, 3);
    auto* draftLabel = new QLabel(QStringLiteral("Transducer offset:"));
    m_draft = Named(new QLineEdit(QStringLiteral("0.000")), 1081);
    m_draftUnit = new QLabel(QStringLiteral("meter"));
    sounderGrid->addWidget(draftLabel, 1, 0);
    sounderGrid->addWidget(m_draft, 1, 1);
    sounderGrid->addWidget(m_draftUnit, 1, 2);
    // Grouped so that UpdateControls can switch the label, field and unit together.
    m_draftControls = {draftLabel, m_draft, m_draftUnit};
    auto* draftLink = Named(new QLabel(QStringLiteral("<a href=\"help:static-draft\">About the static draft</a>")), 1378);
    draftLink->setOpenExternalLinks(true);
    sounderGrid->addWidget(draftLink, 2, 0, 1, 3);
    top->addWidget(sounder);

    auto* motion = new QGroupBox(QStringLiteral("Motion Sensor"));
    auto* motionGrid = new QGridLayout(motion);
    m_useMotion = Named(new QCheckBox(QStringLiteral("Use motion sensor readings")), 1777);
    m_motionOffsets = Named(new QCheckBox(QStringLiteral("Use motion sensor offsets")), 1492);
    motionGrid->addWidget(m_useMotion, 0, 0, 1, 3);
    motionGrid->addWidget(m_motionOffsets, 1, 0, 1, 3);
    // Besides laying out a line, this adds its three widgets to m_motionControls, so a row made
    // here follows the motion check boxes without further code.
    auto row = [&](int r, const QString& label, QLineEdit* edit, QLabel* unit) {
        auto* text = new QLabel(label);
        motionGrid->addWidget(text, r, 0);
        motionGrid->addWidget(edit, r, 1);
        motionGrid->addWidget(unit, r, 2);
        m_motionControls << text << edit << unit;
    };
    m_heave = Named(new QLineEdit(QStringLiteral("0.000")), 1491);
    m_pitch = Named(new QLineEdit(QStringLiteral("0.00")), 1125);
    m_roll = Named(new QLineEdit(QStringLiteral("0.00")), 1488);
    m_heaveUnit = new QLabel(QStringLiteral("meter"));
    row(2, QStringLiteral("Heave offset:"), m_heave, m_heaveUnit);
    row(3, QStringLiteral("Pitch offset (deg):"), m_pitch, new QLabel(QStringLiteral("degrees")));
    row(4, QStringLiteral("Roll offset (deg):"), m_roll, new QLabel(QStringLiteral("degrees")));
    m_motionButton = Named(new QPushButton(QStringLiteral("Motion Sensor Configuration...")), 1443);
    m_motionButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    motionGrid->addWidget(m_motionButton, 5, 0, 1, 3);
    auto* motionLink =
        Named(new QLabel(QStringLiteral("<a href=\"help:motion-sensor-calibration\">About motion sensor calibration</a>")),
              1379);
    motionLink->setOpenExternalLinks(true);
    motionGrid->addWidget(motionLink, 6, 0, 1, 3);
    top->addWidget(motion);

    auto* heading = new QGroupBox(QStringLiteral("Heading"));
    auto* headingGrid = new QGridLayout(heading);
    m_headingMode = Named(new QComboBox, 1015);
    m_headingOffset = Named(new QComboBox, 1017);
    headingGrid->addWidget(new QLabel(QStringLiteral("Heading Mode:")), 0, 0);
    headingGrid->addWidget(m_headingMode, 0, 1);
    headingGrid->addWidget(new QLabel(QStringLiteral("Heading Offset:")), 1, 0);
    headingGrid->addWidget(m_headingOffset, 1, 1);
    top->addWidget(heading);
    top->addStretch(1);

    // The clicked signal comes from the user and not from setChecked, which is why Load has to
    // call UpdateControls itself.
    for (QCheckBox* box : {m_sounderOffset, m_motionOffsets, m_useMotion})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_motionButton, &QPushButton::clicked, this, [this] { OnMotionSensor(); });
}

void CPropertyPageCalibration::OnInitDialog()
{
    // The unit has to be settled before the Load at the end, which converts draft and heave with
    // it.
    m_unit = 9001;
    QString name = QStringLiteral("meter");
    if (m_services.cfg) {
        m_unit = m_services.cfg->GetVerticalUnits();
        if (m_unit <= 0)
            m_unit = 9001;
        m_services.cfg->GetUnitName(m_unit, name);
    }
    m_draftUnit->setText(name);
    m_heaveUnit->setText(name);
    // Emptying both lists first keeps the entries from doubling should this run again.
    m_headingMode->clear();
    // The number attached to each mode is the value kept in the vessel's headingMode; Load and
    // Store go by it and not by the position in the list.
    m_headingMode->addItem(QStringLiteral("Use True heading (GNSS)"), 0);
    m_headingMode->addItem(QStringLiteral("Use Magnetic heading (Compass)"), 1);
    m_headingMode->setCurrentIndex(0);
    m_headingOffset->clear();
    // Here the position counts: Load and Store map indexes 1, 2 and 3 to 90, 180 and 270 degrees,
    // so reordering these entries means changing both.
    m_headingOffset->addItem(QStringLiteral("Do not apply heading offset"), 0);
    m_headingOffset->addItem(QStringLiteral("Apply heading offset (90 degrees)"), 90);
    m_headingOffset->addItem(QStringLiteral("Apply heading offset (180 degrees)"), 180);
    m_headingOffset->addItem(QStringLiteral("Apply heading offset (270 degrees)"), 270);
    m_headingOffset->setCurrentIndex(0);
    Load();
}

void CPropertyPageCalibration::OnSetActive()
{
    Load();
}

bool CPropertyPageCalibration::OnKillActive()
{
    Store();
    return true;
}

void CPropertyPageCalibration::Load()
{
    CMobile* vessel = m_services.mobiles ? m_services.mobiles->GetAt(0) : nullptr;
    // On this early return the fields keep their present contents, and UpdateControls is not run.
    if (!vessel || !m_services.config)
        return;
    CCalibrationSettings c;
    m_services.config->GetCalibration(c);
    m_sounderOffset->setChecked(c.enableOffsetSounder != 0);
    m_motionOffsets->setChecked(c.enableOffsetMotion != 0);
    m_useMotion->setChecked(c.enableMotionSensor != 0);
    // Only draft and heave are lengths and need converting; pitch and roll are shown as stored, in
    // degrees.
    m_draft->setText(Format("%3.3lf", MetresToUnits(m_unit, c.offsetSounder)));
    m_heave->setText(Format("%3.3lf", MetresToUnits(m_unit, c.offsetHeave)));
    m_pitch->setText(Format("%3.2lf", c.offsetPitch));
    m_roll->setText(Format("%3.2lf", c.offsetRoll));
    const int mode = m_headingMode->findData(vessel->settings.headingMode);
    // A mode that is not in the list gives -1, and the current selection then stays.
    if (mode >= 0)
        m_headingMode->setCurrentIndex(mode);
    const double offset = vessel->settings.headingOffset;
    // The comparison is exact, which works because these whole numbers have exact double values;
    // anything else, such as 45.0, shows as no offset.
    m_headingOffset->setCurrentIndex(offset == 90.0 ? 1 : offset == 180.0 ? 2 : offset == 270.0 ? 3 : 0);
    UpdateControls();
}

void CPropertyPageCalibration::Store()
{
    CMobile* vessel = m_services.mobiles ? m_services.mobiles->GetAt(0) : nullptr;
    if (!vessel || !m_services.config)
        return;
    CCalibrationSettings c;
    // Read first, so that calibration members this page does not show are written back unchanged.
    m_services.config->GetCalibration(c);
    c.enableOffsetSounder = m_sounderOffset->isChecked() ? 1 : 0;
    c.enableOffsetMotion = m_motionOffsets->isChecked() ? 1 : 0;
    c.enableMotionSensor = m_useMotion->isChecked() ? 1 : 0;
    c.offsetSounder = UnitsToMetres(m_unit, ReadDouble(m_draft->text()));
    c.offsetHeave = UnitsToMetres(m_unit, ReadDouble(m_heave->text()));
    c.offsetPitch = ReadDouble(m_pitch->text());
    c.offsetRoll = ReadDouble(m_roll->text());
    // The index is -1 while the list is still empty; the vessel then keeps its mode instead of
    // receiving 0 from an invalid item.
    if (m_headingMode->currentIndex() >= 0)
        vessel->settings.headingMode = m_headingMode->currentData().toInt();
    const int offset = m_headingOffset->currentIndex();
    // Index 2 gives 180.0; index 0, or no selection at all, gives 0.0. The vessel object is
    // changed directly, whereas the calibration values take effect through SetCalibration.
    vessel->settings.headingOffset = offset == 1 ? 90.0 : offset == 2 ? 180.0 : offset == 3 ? 270.0 : 0.0;
    m_services.config->SetCalibration(c);
}

// Disabling a box does not uncheck it. With motion readings off and motion offsets ticked, the
// offset rows are greyed, yet the tick stays and Store still writes it as 1.
void CPropertyPageCalibration::UpdateControls()
{
    for (QWidget* w : m_draftControls)
        w->setEnabled(m_sounderOffset->isChecked());
    m_motionOffsets->setEnabled(m_useMotion->isChecked());
    m_motionButton->setEnabled(m_useMotion->isChecked());
    // The offset rows need both ticks, while the configuration button above needs only the motion
    // readings.
    for (QWidget* w : m_motionControls)
        w->setEnabled(m_useMotion->isChecked() && m_motionOffsets->isChecked());
}

void CPropertyPageCalibration::OnMotionSensor()
{
    // Saves the page's edits first, because the Load after an accepted dialog overwrites every
    // field from the store. If the dialog is cancelled, the fields stay as they are, but what was
    // saved here remains saved.
    Store();
    CDialogMotion dialog(m_services.config, m_services.cfg, this);
    if (dialog.exec() == QDialog::Accepted)
        Load();
}
