/*
 * Edits the motion-sensor fields of the calibration settings through a form built in code. The
 * constructor creates the controls, then Load() fills them from the configuration and
 * UpdateControls() greys out what the two check boxes switch off. Nothing is written while the
 * user edits; accept() reads the controls back and stores the section in one call. Load() and
 * accept() mirror each other field by field, so a new setting needs a line in both. The heave
 * offset is converted from metres on the way in and back to metres on the way out, using the unit
 * chosen in the constructor.
 */
#include "acquisition/ui/DialogMotion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"

using namespace dlgtext;

namespace {

// A list of two entries whose item data are the truth values.
QComboBox* TwoWayList(int id, const char* first, bool firstValue, const char* second, bool secondValue)
{
    auto* list = Named(new QComboBox, id);
    list->addItem(QString::fromLatin1(first), firstValue);
    list->addItem(QString::fromLatin1(second), secondValue);
    list->setCurrentIndex(0);
    return list;
}

void SelectTruth(QComboBox* list, bool value)
{
    // Searches by item data because the two answers do not sit at the same position in each list:
    // true is the first entry for heave and pitch but the second for roll. A stored reverseRoll of
    // 1 therefore selects index 1, "Positive Starboard Up", while a reverseHeave of 1 selects
    // index 0, "Positive Upwards".
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toBool() == value) {
            list->setCurrentIndex(i);
            return;
        }
}

} // namespace

CDialogMotion::CDialogMotion(CConfiguration* config, const CCfg* cfg, QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setWindowTitle(QStringLiteral("Advanced Motion Sensor Configuration"));
    QString unitName = QStringLiteral("meter");
    if (cfg) {
        m_unit = cfg->GetVerticalUnits();
        // Zero or a negative number counts as no unit, and the dialog falls back to the same value
        // m_unit starts with, which stands for metres. Load() and accept() must convert with the
        // same m_unit, so it is settled here once.
        if (m_unit <= 0)
            m_unit = 9001;
        cfg->GetUnitName(m_unit, unitName);
    }

    auto* top = new QVBoxLayout(this);

    auto* signs = new QGroupBox(QStringLiteral("Motion Sensor Orientation"));
    auto* signGrid = new QGridLayout(signs);
    m_heave = TwoWayList(1015, "Positive Upwards", true, "Positive Downwards", false);
    m_pitch = TwoWayList(1017, "Positive Bow Down", true, "Positive Bow Up", false);
    m_roll = TwoWayList(1175, "Positive Starboard Down", false, "Positive Starboard Up", true);
    signGrid->addWidget(new QLabel(QStringLiteral("Heave:")), 0, 0);
    signGrid->addWidget(m_heave, 0, 1);
    signGrid->addWidget(new QLabel(QStringLiteral("Pitch:")), 1, 0);
    signGrid->addWidget(m_pitch, 1, 1);
    signGrid->addWidget(new QLabel(QStringLiteral("Roll:")), 2, 0);
    signGrid->addWidget(m_roll, 2, 1);
    top->addWidget(signs);

    auto* offsets = new QGroupBox(QStringLiteral("Motion Sensor Offsets"));
    auto* offsetGrid = new QGridLayout(offsets);
    m_offsets = Named(new QCheckBox(QStringLiteral("Use motion sensor offsets")), 1778);
    offsetGrid->addWidget(m_offsets, 0, 0, 1, 3);
    // Places label, edit and unit side by side and adds all three to the group, so that
    // UpdateControls() enables or greys out a whole row together. Row 0 of each grid holds the
    // check box, which stays out of the group because it must remain clickable.
    auto addRow = [](QGridLayout* grid, int row, const QString& label, QLineEdit* edit, QLabel* unit,
                     QList<QWidget*>& group) {
        auto* text = new QLabel(label);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(unit, row, 2);
        group << text << edit << unit;
    };
    m_offsetHeave = Named(new QLineEdit, 1491);
    m_offsetPitch = Named(new QLineEdit, 1125);
    m_offsetRoll = Named(new QLineEdit, 1488);
    addRow(offsetGrid, 1, QStringLiteral("Heave offset:"), m_offsetHeave, Named(new QLabel(unitName), 1225),
           m_offsetControls);
    addRow(offsetGrid, 2, QStringLiteral("Pitch offset:"), m_offsetPitch, new QLabel(QStringLiteral("degrees")),
           m_offsetControls);
    addRow(offsetGrid, 3, QStringLiteral("Roll offset:"), m_offsetRoll, new QLabel(QStringLiteral("degrees")),
           m_offsetControls);
    top->addWidget(offsets);

    auto* beams = new QGroupBox(QStringLiteral("Beam Steering"));
    auto* beamGrid = new QGridLayout(beams);
    m_steering = Named(new QCheckBox(QStringLiteral("Use beam steering:")), 1779);
    beamGrid->addWidget(m_steering, 0, 0, 1, 3);
    m_beamHi = Named(new QLineEdit, 1077);
    m_beamLo = Named(new QLineEdit, 1078);
    addRow(beamGrid, 1, QStringLiteral("Beam width (HF):"), m_beamHi, new QLabel(QStringLiteral("degrees")),
           m_beamControls);
    addRow(beamGrid, 2, QStringLiteral("Beam width (LF):"), m_beamLo, new QLabel(QStringLiteral("degrees")),
           m_beamControls);
    top->addWidget(beams);

    m_heaveCorrected = Named(new QCheckBox(QStringLiteral("Echosounder outputs heave corrected depths")), 1193);
    top->addWidget(m_heaveCorrected);

    auto* note = new QLabel(QStringLiteral(
        "With beam steering, the location of the bottom is recalculated using beam width settings and the "
        "motion sensor data."));
    note->setWordWrap(true);
    top->addWidget(note);
    auto* link = Named(new QLabel(QStringLiteral("<a href=\"help:motion-sensors\">Motion sensor calibration</a>")),
                       1379);
    link->setOpenExternalLinks(true);
    top->addWidget(link);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    // The clicked signal comes from the user only, not from setChecked(), so the fields filled by
    // Load() need the explicit UpdateControls() call below.
    connect(m_offsets, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_steering, &QCheckBox::clicked, this, [this] { UpdateControls(); });

    // Load() needs the controls and m_unit in place, and UpdateControls() needs the check states
    // that Load() sets.
    Load();
    UpdateControls();
}

void CDialogMotion::Load()
{
    // Without a configuration the edits stay blank, the boxes unchecked and the lists on their
    // first entry.
    if (!m_config)
        return;
    CCalibrationSettings c;
    m_config->GetCalibration(c);
    m_offsets->setChecked(c.enableOffsetMotion != 0);
    m_steering->setChecked(c.enableBeamSteering != 0);
    m_heaveCorrected->setChecked(c.heaveIsCorrected != 0);
    SelectTruth(m_heave, c.reverseHeave != 0);
    SelectTruth(m_pitch, c.reversePitch != 0);
    SelectTruth(m_roll, c.reverseRoll != 0);
    // These texts are what accept() reads back, so the formats also set the precision that is
    // stored: a pitch offset of 1.234 is shown as 1.23, and OK stores 1.23 even if the field was
    // not touched.
    m_offsetHeave->setText(Format("%3.3lf", MetresToUnits(m_unit, c.offsetHeave)));
    m_offsetPitch->setText(Format("%3.2lf", c.offsetPitch));
    m_offsetRoll->setText(Format("%3.2lf", c.offsetRoll));
    m_beamHi->setText(Format("%3.1lf", c.beamWidthHi));
    m_beamLo->setText(Format("%3.1lf", c.beamWidthLo));
}

void CDialogMotion::UpdateControls()
{
    // Disabling a field keeps its text. accept() stores the offsets and beam widths whether or not
    // their box is checked, so the numbers are still there when the option is switched on again.
    for (QWidget* w : m_offsetControls)
        w->setEnabled(m_offsets->isChecked());
    for (QWidget* w : m_beamControls)
        w->setEnabled(m_steering->isChecked());
}

void CDialogMotion::accept()
{
    if (m_config) {
        CCalibrationSettings c;
        // Starts from the current section instead of an empty one, so that fields this dialog does
        // not show keep their values when the whole section is written back.
        m_config->GetCalibration(c);
        c.enableOffsetMotion = m_offsets->isChecked() ? 1 : 0;
        c.enableBeamSteering = m_steering->isChecked() ? 1 : 0;
        c.heaveIsCorrected = m_heaveCorrected->isChecked() ? 1 : 0;
        c.reverseHeave = m_heave->currentData().toBool() ? 1 : 0;
        c.reversePitch = m_pitch->currentData().toBool() ? 1 : 0;
        c.reverseRoll = m_roll->currentData().toBool() ? 1 : 0;
        // Inverse of the conversion in Load(). An empty field or one that does not start with a
        // number reads as 0.
        c.offsetHeave = UnitsToMetres(m_unit, ReadDouble(m_offsetHeave->text()));
        c.offsetPitch = ReadDouble(m_offsetPitch->text());
        c.offsetRoll = ReadDouble(m_offsetRoll->text());
        c.beamWidthHi = ReadDouble(m_beamHi->text());
        c.beamWidthLo = ReadDouble(m_beamLo->text());
        m_config->SetCalibration(c);
    }
    // Called after the store, so the new settings are in place by the time the dialog reports its
    // result. Cancel runs reject() and never gets here.
    QDialog::accept();
}
