/*
 * Shows one target of the target list in read-only fields and renews them every second. The
 * constructor builds the fields with placeholder texts, fills them once through Refresh and then
 * starts the timer that keeps calling it. Refresh looks the target up again by its MMSI each time,
 * and this number is the only link between the dialog and the target.
 */
#include "acquisition/ui/DialogAisTarget.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "acquisition/Targets.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"

namespace {

// Fills three grid columns from the given one: label, edit and, if named, unit. A second field in
// the same row therefore starts at column 3. The edit type is a parameter because the position
// fields need CEditLatLon, and the typed pointer is returned for Refresh to use.
template <class Edit>
Edit* AddField(QGridLayout* grid, int row, int column, const QString& label, const QString& unit, const QString& name,
               const QString& initial)
{
    grid->addWidget(new QLabel(label), row, column);
    auto* edit = new Edit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setText(initial);
    grid->addWidget(edit, row, column + 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit), row, column + 2);
    return edit;
}

} // namespace

// Keeps the number rather than the target pointer, since the target may leave the list while the
// dialog is open; a null target gives 0. The list, configuration and cfg are kept as pointers and
// used on each refresh, so they must outlive the dialog.
CDialogAisTarget::CDialogAisTarget(CTargets* targets, const CTarget* target, CConfiguration* config, CCfg* cfg,
                                   QWidget* parent)
    : QDialog(parent), m_targets(targets), m_config(config), m_cfg(cfg), m_mmsi(target ? target->mmsi : 0)
{
    setWindowTitle(QStringLiteral("Target Details"));
    auto* layout = new QVBoxLayout(this);
    // The placeholders stay visible as long as Refresh finds no target or lacks one of its three
    // sources.
    const QString unknown = QStringLiteral("Unknown");
    const QString na = QStringLiteral("N/A");

    auto* statics = new QGroupBox(QStringLiteral("Static Vessel Information"));
    auto* g1 = new QGridLayout(statics);
    mmsiEdit = AddField<QLineEdit>(g1, 0, 0, QStringLiteral("MMSI:"), {}, QStringLiteral("mmsiEdit"), unknown);
    classEdit = AddField<QLineEdit>(g1, 0, 3, QStringLiteral("Class:"), {}, QStringLiteral("classEdit"), na);
    callSignEdit = AddField<QLineEdit>(g1, 1, 0, QStringLiteral("Callsign:"), {}, QStringLiteral("callSignEdit"), unknown);
    lastUpdateEdit =
        AddField<QLineEdit>(g1, 1, 3, QStringLiteral("Last Update:"), {}, QStringLiteral("lastUpdateEdit"), na);
    nameEdit = AddField<QLineEdit>(g1, 2, 0, QStringLiteral("Name:"), {}, QStringLiteral("nameEdit"), unknown);
    typeEdit = AddField<QLineEdit>(g1, 3, 0, QStringLiteral("Vessel Type:"), {}, QStringLiteral("typeEdit"), unknown);
    destinationEdit =
        AddField<QLineEdit>(g1, 4, 0, QStringLiteral("Destination:"), {}, QStringLiteral("destinationEdit"), unknown);
    widthEdit = AddField<QLineEdit>(g1, 5, 0, QStringLiteral("Width:"), QStringLiteral("meter"),
                                    QStringLiteral("widthEdit"), na);
    lengthEdit = AddField<QLineEdit>(g1, 5, 3, QStringLiteral("Length:"), QStringLiteral("meter"),
                                     QStringLiteral("lengthEdit"), na);
    layout->addWidget(statics);

    auto* nav = new QGroupBox(QStringLiteral("Navigation Information"));
    auto* g2 = new QGridLayout(nav);
    statusEdit = AddField<QLineEdit>(g2, 0, 0, QStringLiteral("Status:"), {}, QStringLiteral("statusEdit"), unknown);
    // The target list holds no draught: the field stays empty.
    depthEdit = AddField<QLineEdit>(g2, 1, 0, QStringLiteral("Depth:"), QStringLiteral("meter"),
                                    QStringLiteral("depthEdit"), QString());
    longitudeEdit = AddField<CEditLatLon>(g2, 2, 0, QStringLiteral("Longitude:"), {}, QStringLiteral("longitudeEdit"), na);
    courseEdit = AddField<QLineEdit>(g2, 2, 3, QStringLiteral("Course:"), QStringLiteral("degrees"),
                                     QStringLiteral("courseEdit"), na);
    latitudeEdit = AddField<CEditLatLon>(g2, 3, 0, QStringLiteral("Latitude:"), {}, QStringLiteral("latitudeEdit"), na);
    speedEdit = AddField<QLineEdit>(g2, 3, 3, QStringLiteral("Speed:"), QStringLiteral("knots"),
                                    QStringLiteral("speedEdit"), na);
    layout->addWidget(nav);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so the box reports it as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Called directly so that the values appear at once, not after the first second.
    Refresh();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CDialogAisTarget::Refresh);
    m_timer.start();
}

void CDialogAisTarget::Refresh()
{
    if (!m_targets || !m_config || !m_cfg)
        return;
    // The pointer is used only within this call and looked up anew on the next one.
    const CTarget* t = m_targets->Find(m_mmsi);
    if (!t)
        return;   // dropped from the list: the last values stay
    // Read on every refresh, so a changed position format shows in an open dialog.
    CUnitsSettings units;
    m_config->GetUnits(units);
    mmsiEdit->setText(FormatText("%lu", static_cast<unsigned long>(t->mmsi)));
    callSignEdit->setText(t->callSign);
    nameEdit->setText(t->name);
    destinationEdit->setText(t->destination);
    // The size comes as distances from a reference point to the sides, so 4 to port and 6 to
    // starboard give a width of 10.0; length adds bow and stern alike.
    widthEdit->setText(FormatText("%3.1lf", t->toPort + t->toStarboard));
    lengthEdit->setText(FormatText("%3.1lf", t->toBow + t->toStern));
    courseEdit->setText(FormatText("%3.1lf", t->cog));
    speedEdit->setText(FormatText("%3.1lf", t->sog));
    latitudeEdit->SetFormat(units.displayFormat);
    longitudeEdit->SetFormat(units.displayFormat);
    // Without a position the two fields keep their previous text, at first "N/A".
    if (t->HasPosition()) {
        latitudeEdit->SetLatitude(t->latitude);
        longitudeEdit->SetLongitude(t->longitude);
    }
    // One string serves three calls in turn; each result goes into its field before the string is
    // passed on.
    QString text;
    lastUpdateEdit->setText(m_cfg->FormatTime(t->lastUpdate, text, false));
    statusEdit->setText(t->GetNavStatusText(text));
    typeEdit->setText(t->GetShipTypeText(text));
    // Class 1 shows as A and 2 as B; other values show "N/A".
    classEdit->setText(t->aisClass == 1 ? QStringLiteral("A") : t->aisClass == 2 ? QStringLiteral("B") : QStringLiteral("N/A"));
}
