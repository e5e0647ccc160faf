/*
 * Builds five modal-style settings forms on one base class and moves their values between the
 * configuration and the controls. Each derived constructor first runs the base constructor, which
 * makes the three shared checks, then builds its own group of values, sets the checks from the
 * stored section and calls Finish last. Finish completes the layout, connects the buttons and sets
 * the enabled state. The Ok button reaches the derived accept through the virtual call, and that
 * reads the controls back into the section. Units chosen in a constructor are kept in a member, so
 * accept converts back with the unit the user saw.
 */
#include "acquisition/ui/AlarmDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"
#include "project/Areas.h"

namespace {

// The boundary icons: a filled polygon for the active boundary, an outline for the others.
QIcon BoundaryIcon(bool active)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the polygon is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF ring[] = {{2, 3}, {13, 2}, {14, 12}, {6, 14}, {2, 9}};
    painter.setPen(QPen(QColor(0, 0, 160), 1.5));
    painter.setBrush(active ? QBrush(QColor(255, 128, 0)) : Qt::NoBrush);
    painter.drawPolygon(ring, 5);
    // Painting has to end before the pixmap is copied into the icon, as a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

// Puts the label in column 0 and the edit in column 1, which leaves column 2 free for the unit
// label some dialogs add. The widgets are made without a parent; the grid is already installed on
// its group box, so addWidget makes that box their owner.
QLineEdit* AddEdit(QGridLayout* grid, int row, const QString& label, const QString& name)
{
    grid->addWidget(new QLabel(label), row, 0);
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

// Lays out only the enable check. The pause and sound checks are made here so that derived
// constructors can set them, but they have no parent or place until Finish adds them; every
// derived constructor must therefore end with Finish, which also adds the buttons.
CDialogAlarmBase::CDialogAlarmBase(const QString& title, const QString& enableText, CConfiguration* config,
                                   QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    enableCheck = new QCheckBox(enableText);
    enableCheck->setObjectName(QStringLiteral("enableCheck"));
    layout->addWidget(enableCheck);
    pauseCheck = new QCheckBox(QStringLiteral("Pause recording"));
    pauseCheck->setObjectName(QStringLiteral("pauseCheck"));
    soundCheck = new QCheckBox(QStringLiteral("Sound alarm"));
    soundCheck->setObjectName(QStringLiteral("soundCheck"));
    // This also fires while a derived constructor sets the check from the settings. The values
    // group is not in the dialog yet at that point, so the call in Finish is the one that reaches
    // it.
    connect(enableCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
}

// Call once, after the checks have their stored state. With actionsInGroup the pause and sound
// checks go into their own "Actions" box, otherwise directly below the values; UpdateEnabled
// handles both placements.
void CDialogAlarmBase::Finish(QWidget* valuesGroup, bool actionsInGroup)
{
    // The cast relies on the constructor having installed a QVBoxLayout on the dialog.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(valuesGroup);
    if (actionsInGroup) {
        auto* actions = new QGroupBox(QStringLiteral("Actions"));
        auto* box = new QVBoxLayout(actions);
        box->addWidget(pauseCheck);
        box->addWidget(soundCheck);
        layout->addWidget(actions);
    } else {
        layout->addWidget(pauseCheck);
        layout->addWidget(soundCheck);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so Ok runs the override of the derived dialog, which stores the
    // values before it closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Needed even though toggled is connected: a stored "off" leaves the check as it was created,
    // so no signal is sent, and the groups have only now become children of the dialog.
    UpdateEnabled();
}

// Walks all descendants but switches just the direct children of the dialog and of its group
// boxes, which covers checks, labels, edits and lists. Inner parts of compound widgets, such as
// those of a combo box, are left alone and follow their parent.
void CDialogAlarmBase::UpdateEnabled()
{
    const bool on = enableCheck->isChecked();
    for (QWidget* w : findChildren<QWidget*>()) {
        // The enable check must stay usable or the alarm could not be switched on again, and the
        // button box and its buttons must stay usable so that the dialog can be closed with the
        // alarm off.
        if (w == enableCheck || qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QDialogButtonBox*>(w->parentWidget()))
            continue;
        if (w->parentWidget() == this || qobject_cast<QGroupBox*>(w->parentWidget()))
            w->setEnabled(on);
    }
}

// Leading blanks are skipped and reading stops at the first character that does not fit, so "12 m"
// gives 12 and an empty field gives 0.
long CDialogAlarmBase::ParseLong(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

// Stops at the first character that does not fit, as ParseLong does. The decimal separator is that
// of the C library's current locale: where it is a point, "2.5" gives 2.5 and "2,5" gives 2.
double CDialogAlarmBase::ParseDouble(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

// ---- GNSS

CDialogGpsAlarms::CDialogGpsAlarms(CConfiguration* config, QWidget* parent)
    : CDialogAlarmBase(QStringLiteral("GPS Alarm"), QStringLiteral("Enable alarm on invalid and inaccurate GPS positions."),
                       config, parent)
{
    // Without a configuration the dialog shows the defaults of the settings struct, and accept
    // then stores nothing.
    CGpsAlarmSettings s;
    if (m_config)
        m_config->GetGpsAlarms(s);
    auto* group = new QGroupBox(QStringLiteral("GPS Tresholds"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Minimum GPS quality value:")), 0, 0);
    qualityList = new QComboBox;
    qualityList->setObjectName(QStringLiteral("qualityList"));
    // The code travels as item data because it differs from the list position: "RTK Floating" is
    // item 3 but code 4.
    const std::pair<const char*, int> qualities[] = {
        {"No Fix", 0}, {"GPS Fix", 1}, {"DGPS Fix", 2}, {"RTK Floating", 4}, {"RTK Fixed", 5}};
    for (const auto& [text, code] : qualities)
        qualityList->addItem(QString::fromLatin1(text), code);
    // A stored code without an entry, such as 3, gives -1 here and selects the first item, "No
    // Fix"; Ok then stores 0.
    const int index = qualityList->findData(s.minGpsQuality);
    qualityList->setCurrentIndex(index >= 0 ? index : 0);
    grid->addWidget(qualityList, 0, 1);
    satellitesEdit = AddEdit(grid, 1, QStringLiteral("Minimum GPS satellite count:"), QStringLiteral("satellitesEdit"));
    hdopEdit = AddEdit(grid, 2, QStringLiteral("Maximum HDOP value:"), QStringLiteral("hdopEdit"));
    ageEdit = AddEdit(grid, 3, QStringLiteral("Maximum DGPS age:"), QStringLiteral("ageEdit"));
    beaconEdit = AddEdit(grid, 4, QStringLiteral("Require DGPS beacon id:"), QStringLiteral("beaconEdit"));
    // The cast makes the argument match %ld, since a 32-bit integer need not have the size of
    // long.
    satellitesEdit->setText(FormatText("%ld", static_cast<long>(s.minGpsSats)));
    hdopEdit->setText(FormatText("%.1lf", s.maxDop));
    ageEdit->setText(FormatText("%ld", static_cast<long>(s.maxAge)));
    beaconEdit->setText(FormatText("%ld", static_cast<long>(s.reqBeaconId)));
    enableCheck->setChecked(s.enabled != 0);
    pauseCheck->setChecked(s.pause != 0);
    soundCheck->setChecked(s.sound != 0);
    Finish(group, true);
}

void CDialogGpsAlarms::accept()
{
    if (m_config) {
        CGpsAlarmSettings s;
        // Starting from the current section keeps any field this dialog does not edit.
        m_config->GetGpsAlarms(s);
        s.enabled = enableCheck->isChecked();
        s.pause = pauseCheck->isChecked();
        s.sound = soundCheck->isChecked();
        s.minGpsQuality = qualityList->currentData().toInt();
        s.minGpsSats = static_cast<std::int32_t>(ParseLong(satellitesEdit->text()));
        s.maxDop = ParseDouble(hdopEdit->text());
        s.maxAge = static_cast<std::int32_t>(ParseLong(ageEdit->text()));
        s.reqBeaconId = static_cast<std::int32_t>(ParseLong(beaconEdit->text()));
        m_config->SetGpsAlarms(s);
    }
    // Closes the dialog with the accepted result, also when there was no configuration to store
    // to.
    QDialog::accept();
}

// ---- Boundary

CDialogBoundaryAlarm::CDialogBoundaryAlarm(CConfiguration* config, CAreas* areas, QWidget* parent)
    : CDialogAlarmBase(QStringLiteral("Boundary Alarm"), QStringLiteral("Enable alarm on vessel position"), config, parent)
{
    CBoundaryAlarmSettings s;
    if (m_config)
        m_config->GetBoundaryAlarms(s);
    auto* group = new QGroupBox(QStringLiteral("Boundary"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Select Boundary:")), 0, 0);
    boundaryList = new QComboBox;
    boundaryList->setObjectName(QStringLiteral("boundaryList"));
    const QIcon activeIcon = BoundaryIcon(true);
    const QIcon otherIcon = BoundaryIcon(false);
    // A null area list simply leaves the combo box empty. The names are copied now, so later
    // changes to the areas do not show in an open dialog.
    for (int i = 0; areas && i < areas->GetCount(); ++i) {
        const CArea* area = areas->GetAt(i);
        boundaryList->addItem(area->active ? activeIcon : otherIcon, area->name);
    }
    // The boundary is remembered by name, not position. The search stops at the first match, so
    // the first of several areas with the same name is selected.
    int selected = -1;
    for (int i = 0; i < boundaryList->count() && selected < 0; ++i)
        if (boundaryList->itemText(i) == s.boundary)
            selected = i;
    // Must run even for -1: a combo box selects its first item by itself when items are added, and
    // without this line an unmatched name would look like a choice of that boundary.
    boundaryList->setCurrentIndex(selected);
    grid->addWidget(boundaryList, 0, 1);
    enableCheck->setChecked(s.enabled != 0);
    pauseCheck->setChecked(s.pause != 0);
    soundCheck->setChecked(s.sound != 0);
    Finish(group, false);
}

void CDialogBoundaryAlarm::accept()
{
    if (m_config) {
        CBoundaryAlarmSettings s;
        m_config->GetBoundaryAlarms(s);
        s.enabled = enableCheck->isChecked();
        s.pause = pauseCheck->isChecked();
        s.sound = soundCheck->isChecked();
        // No selection is stored as an empty name.
        s.boundary = boundaryList->currentIndex() >= 0 ? boundaryList->currentText() : QString();
        m_config->SetBoundaryAlarms(s);
    }
    QDialog::accept();
}

// ---- Sounder

CDialogSounderAlarms::CDialogSounderAlarms(CConfiguration* config, CCfg* cfg, QWidget* parent)
    : CDialogAlarmBase(QStringLiteral("Sounder Alarm"), QStringLiteral("Enable alarm on invalid and out-of-range soundings."),
                       config, parent)
{
    CSounderAlarmSettings s;
    if (m_config)
        m_config->GetSounderAlarms(s);
    // Matches the initial m_unit, so without a cfg the limits are shown and read in metres.
    QString unitName = QStringLiteral("meter");
    if (cfg) {
        m_unit = cfg->GetVerticalUnits();
        cfg->GetUnitName(m_unit, unitName);
    }
    auto* group = new QGroupBox(QStringLiteral("Sounder Limits"));
    auto* grid = new QGridLayout(group);
    minEdit = AddEdit(grid, 0, QStringLiteral("Minimum Depth:"), QStringLiteral("minEdit"));
    maxEdit = AddEdit(grid, 1, QStringLiteral("Maximum Depth:"), QStringLiteral("maxEdit"));
    minUnit = new QLabel(unitName);
    maxUnit = new QLabel(unitName);
    grid->addWidget(minUnit, 0, 2);
    grid->addWidget(maxUnit, 1, 2);
    // The settings hold metres; the text holds the project's vertical unit with two decimals, and
    // accept reads that text back.
    minEdit->setText(FormatText("%3.2lf", MetresToUnits(m_unit, s.minDepth)));
    maxEdit->setText(FormatText("%3.2lf", MetresToUnits(m_unit, s.maxDepth)));
    enableCheck->setChecked(s.enabled != 0);
    pauseCheck->setChecked(s.pause != 0);
    soundCheck->setChecked(s.sound != 0);
    Finish(group, false);
}

void CDialogSounderAlarms::accept()
{
    if (m_config) {
        CSounderAlarmSettings s;
        m_config->GetSounderAlarms(s);
        s.enabled = enableCheck->isChecked();
        s.pause = pauseCheck->isChecked();
        s.sound = soundCheck->isChecked();
        // Uses the unit fixed in the constructor, so the number is converted with the unit named
        // beside the field.
        s.minDepth = UnitsToMetres(m_unit, ParseDouble(minEdit->text()));
        s.maxDepth = UnitsToMetres(m_unit, ParseDouble(maxEdit->text()));
        m_config->SetSounderAlarms(s);
    }
    QDialog::accept();
}

// ---- Speed

double CDialogSpeedAlarm::KmhPerUnit(int code)
{
    // Factors multiply towards km/h and divide from it: 10 kts is 18.52 km/h. The 0 for an unknown
    // code doubles as the "cannot convert" mark that both callers test.
    switch (code) {
    case 0: return 1.609344;   // statute mile
    case 1: return 1.0;
    case 2: return 1.852;      // nautical mile
    case 3: return 3.6;
    default: return 0.0;
    }
}

CDialogSpeedAlarm::CDialogSpeedAlarm(CConfiguration* config, QWidget* parent)
    : CDialogAlarmBase(QStringLiteral("Speed Alarm"), QStringLiteral("Enable alarm on speed limit."), config, parent)
{
    CSpeedAlarmSettings s;
    CUnitsSettings units;
    if (m_config) {
        m_config->GetSpeedAlarms(s);
        m_config->GetUnits(units);
        m_speedUnits = units.speedUnits;
    }
    auto* group = new QGroupBox(QStringLiteral("Speed Limit"));
    auto* grid = new QGridLayout(group);
    speedEdit = AddEdit(grid, 0, QStringLiteral("Maximum Speed:"), QStringLiteral("speedEdit"));
    unitLabel = new QLabel(QStringLiteral("km/h"));
    grid->addWidget(unitLabel, 0, 2);
    // This text and the km/h label remain only when the speed unit code is unknown.
    speedEdit->setText(QStringLiteral("6.0"));
    const char* const names[] = {"mph", "km/h", "kts", "m/s"};
    const double factor = KmhPerUnit(m_speedUnits);
    // The test also guards the array index, because a positive factor comes only from codes 0 to
    // 3, the four entries of names.
    if (factor > 0.0) {
        unitLabel->setText(QString::fromLatin1(names[m_speedUnits]));
        // Metres per second get two decimals, as a step of 0.1 m/s would already be 0.36 km/h.
        speedEdit->setText(FormatText(m_speedUnits == 3 ? "%3.2lf" : "%3.1lf", s.maxSpeed / factor));
    }
    enableCheck->setChecked(s.enabled != 0);
    pauseCheck->setChecked(s.pause != 0);
    soundCheck->setChecked(s.sound != 0);
    Finish(group, false);
}

void CDialogSpeedAlarm::accept()
{
    if (m_config) {
        CSpeedAlarmSettings s;
        m_config->GetSpeedAlarms(s);
        s.enabled = enableCheck->isChecked();
        s.pause = pauseCheck->isChecked();
        s.sound = soundCheck->isChecked();
        const double factor = KmhPerUnit(m_speedUnits);
        // With an unknown unit the text cannot be converted, so the stored limit stays while the
        // checks are still saved.
        if (factor > 0.0)
            s.maxSpeed = ParseDouble(speedEdit->text()) * factor;
        m_config->SetSpeedAlarms(s);
    }
    QDialog::accept();
}

// ---- Cross-track

CDialogCrossTrackAlarm::CDialogCrossTrackAlarm(CConfiguration* config, CCfg* cfg, QWidget* parent)
    : CDialogAlarmBase(QStringLiteral("Cross Track Alarm"), QStringLiteral("Enable alarm on cross track error."), config,
                       parent)
{
    CCrossTrackAlarmSettings s;
    if (m_config)
        m_config->GetCrossTrackAlarms(s);
    QString unitName = QStringLiteral("m");
    // Takes the horizontal unit, unlike the sounder dialog, since the limit is a distance on the
    // map; without a cfg it stays in metres.
    if (cfg) {
        m_unit = cfg->GetHorizontalUnits();
        cfg->GetUnitShortName(m_unit, unitName);
    }
    auto* group = new QGroupBox(QStringLiteral("Cross Track Error"));
    auto* grid = new QGridLayout(group);
    distanceEdit = AddEdit(grid, 0, QStringLiteral("Maximum Distance:"), QStringLiteral("distanceEdit"));
    unitLabel = new QLabel(unitName);
    grid->addWidget(unitLabel, 0, 2);
    distanceEdit->setText(FormatText("%.1lf", MetresToUnits(m_unit, s.maxDistance)));
    enableCheck->setChecked(s.enabled != 0);
    pauseCheck->setChecked(s.pause != 0);
    soundCheck->setChecked(s.sound != 0);
    Finish(group, false);
}

void CDialogCrossTrackAlarm::accept()
{
    if (m_config) {
        CCrossTrackAlarmSettings s;
        m_config->GetCrossTrackAlarms(s);
        s.enabled = enableCheck->isChecked();
        s.pause = pauseCheck->isChecked();
        s.sound = soundCheck->isChecked();
        // The settings hold metres, so the typed distance is converted back with the unit shown
        // beside it.
        s.maxDistance = UnitsToMetres(m_unit, ParseDouble(distanceEdit->text()));
        m_config->SetCrossTrackAlarms(s);
    }
    QDialog::accept();
}
