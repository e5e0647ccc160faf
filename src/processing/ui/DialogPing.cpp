/*
 * Shows one sounding record as a two-column form built from a table, in which only the two
 * corrected depths can be edited. The constructor names each field after its control id, and the
 * other methods find the fields again by that name. ShowValues carries data from the record to the
 * form and TakeDepths carries the two depths back, both on OK and before the coordinate display is
 * switched. The record belongs to the caller and is changed in place, so it must outlive the
 * dialog.
 */
#include "processing/ui/DialogPing.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Chooses the unit label to the right of a field. It does not convert the value: lengths and
// degrees are printed just as the record holds them, and speed is converted separately in
// ShowValues.
enum PingUnit { kPingNone, kPingLength, kPingDegrees, kPingSpeed };

// One row of the form. When member is set, ShowValues prints that record value with format; when
// it is null, format is null too and ShowValues needs its own code for the field.
struct PingField {
    int id;
    const char* label;
    double CSoundingRecord::*member;   // null for the texts worked out otherwise
    const char* format;
    PingUnit unit;
};

// In the order of the form: two columns, left then right.
const PingField kPingFields[] = {
    {CDialogPing::IDC_SOUNDING, "Sounding:", nullptr, nullptr, kPingNone},
    {CDialogPing::IDC_DATE, "Date:", nullptr, nullptr, kPingNone},
    {CDialogPing::IDC_TIME, "Time:", nullptr, nullptr, kPingNone},
    {CDialogPing::IDC_DEPTH_LO, "Corr Depth (Lo):", &CSoundingRecord::depthLo, "%.3lf", kPingLength},
    {CDialogPing::IDC_DEPTH_HI, "Corr Depth (Hi):", &CSoundingRecord::depthHi, "%.3lf", kPingLength},
    {CDialogPing::IDC_TIDE, "Tide Correction:", &CSoundingRecord::tide, "%.3lf", kPingLength},
    {CDialogPing::IDC_DRAFT, "Draft:", &CSoundingRecord::draft, "%.3lf", kPingLength},
    {CDialogPing::IDC_HEAVE, "Heave:", &CSoundingRecord::heave, "%.3lf", kPingLength},
    {CDialogPing::IDC_PITCH, "Pitch:", &CSoundingRecord::pitch, "%.2lf", kPingDegrees},
    {CDialogPing::IDC_ROLL, "Roll:", &CSoundingRecord::roll, "%.2lf", kPingDegrees},
    {CDialogPing::IDC_SV_LO, "S/V Corr (Lo):", &CSoundingRecord::svCorrLo, "%.3lf", kPingLength},
    {CDialogPing::IDC_SV_HI, "S/V Corr (Hi):", &CSoundingRecord::svCorrHi, "%.3lf", kPingLength},
    {CDialogPing::IDC_LONGITUDE, "Longitude:", nullptr, nullptr, kPingNone},
    {CDialogPing::IDC_LATITUDE, "Latitude:", nullptr, nullptr, kPingNone},
    {CDialogPing::IDC_SPEED, "Speed:", nullptr, nullptr, kPingSpeed},
    {CDialogPing::IDC_HEADING, "Heading:", &CSoundingRecord::heading, "%.1lf", kPingDegrees},
    {CDialogPing::IDC_ELLIPSOID, "Ellipsoidal Height:", &CSoundingRecord::ellipsoidHeight, "%.3lf", kPingLength},
    {CDialogPing::IDC_ORTHOMETRIC, "Orthometric Height:", &CSoundingRecord::orthoHeight, "%.3lf", kPingLength},
    {CDialogPing::IDC_MSL, "Mean Sea Level:", &CSoundingRecord::msl, "%.3lf", kPingLength},
    {CDialogPing::IDC_VALUE1, "Value #1:", &CSoundingRecord::value1, "%.3lf", kPingNone},
    {CDialogPing::IDC_VALUE2, "Value #2:", &CSoundingRecord::value2, "%.3lf", kPingNone},
    {CDialogPing::IDC_VALUE3, "Value #3:", &CSoundingRecord::value3, "%.3lf", kPingNone},
};

// The no-data marker is compared exactly and shown as N/A, which ParseDepth turns back into the
// marker, so a missing depth survives the trip through the form.
QString PingNumber(const char* format, double value)
{
    return value == kNoData ? QStringLiteral("N/A") : FormatText(format, value);
}

// Without an application or a configuration the default-constructed settings are returned, so
// callers need no null checks of their own.
CGlobalSettings PingGlobals()
{
    CGlobalSettings globals;
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->config)
        app->config->GetGlobals(globals);
    return globals;
}

CUnitsSettings PingUnits()
{
    CUnitsSettings units;
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->config)
        app->config->GetUnits(units);
    return units;
}

} // namespace

// Takes km/h and returns the unit of the given index, which is also the index into the names of
// SpeedLabel; the two must stay in step. For example, 36 km/h gives 10 m/s for unit 3. Index 1 and
// unknown values leave the speed in km/h, matching the label used as fallback there.
double CDialogPing::SpeedIn(double kmh, int unit)
{
    switch (unit) {
    case 0: return kmh / 1.609344;
    case 2: return kmh / 1.852;   // the international nautical mile
    case 3: return kmh / 3.6;
    default: return kmh;
    }
}

QString CDialogPing::SpeedLabel(int unit)
{
    static const char* const labels[] = {"mph", "kmh", "kts", "m/s"};
    return QString::fromLatin1(unit >= 0 && unit < 4 ? labels[unit] : labels[1]);
}

double CDialogPing::ParseDepth(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("N/A"))
        return kNoData;
    // The leading number of the text, as the C library reads it.
    const QByteArray bytes = t.toLatin1();
    // Conversion stops at the first character that cannot belong to the number, so "12.5 m" gives
    // 12.5. Text with no leading number, including an empty field, gives 0 and not the no-data
    // marker.
    return std::strtod(bytes.constData(), nullptr);
}

CDialogPing::CDialogPing(CSoundingRecord* record, const CSounding* sounding, QWidget* parent)
    : QDialog(parent), m_record(record), m_sounding(sounding)
{
    setObjectName(QStringLiteral("CDialogPing"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Ping Data"));
    QString lengthUnit;
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg)
        app->cfg->GetUnitShortName(app->cfg->GetVerticalUnits(), lengthUnit);
    const int speedUnit = PingUnits().speedUnits;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The first 12 table rows fill the left column and the rest the right one: index 11 lands in
    // row 11 on the left, index 12 in row 0 on the right. Adding or removing a left-hand field
    // means changing this number as well.
    const int half = 12;
    int index = 0;
    for (const PingField& f : kPingFields) {
        const int row = index < half ? index : index - half;
        // Each half takes three grid columns, for caption, field and unit, so the right half
        // starts at column 3.
        const int column = index < half ? 0 : 3;
        ++index;
        auto* caption = new QLabel(QString::fromLatin1(f.label));
        caption->setObjectName(QStringLiteral("label%1").arg(f.id));
        // N/A is the starting text of every field, and it stays wherever ShowValues has nothing to
        // write.
        auto* edit = new QLineEdit(QStringLiteral("N/A"));
        // Field looks the edit up by this name, and Caption uses the "label" name above, so both
        // must keep the bare control id.
        edit->setObjectName(QString::number(f.id));
        // Only the two depths are open for editing because TakeDepths reads back nothing else.
        edit->setReadOnly(f.id != IDC_DEPTH_LO && f.id != IDC_DEPTH_HI);
        caption->setBuddy(edit);
        QString unit;
        switch (f.unit) {
        case kPingLength: unit = lengthUnit; break;
        case kPingDegrees: unit = QStringLiteral("deg"); break;
        case kPingSpeed: unit = SpeedLabel(speedUnit); break;
        case kPingNone: break;
        }
        grid->addWidget(caption, row, column);
        grid->addWidget(edit, row, column + 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit), row, column + 2);
    }
    layout->addLayout(grid);

    m_grid = new QCheckBox(QStringLiteral("Show position in Easting / Northing coordinates"));
    m_grid->setObjectName(QString::number(IDC_GRID));
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    m_bottom = new QPushButton(QStringLiteral("Bottom..."));
    m_bottom->setObjectName(QString::number(IDC_BOTTOM));
    // The button appears only when the record has at least one sub-bottom flag set; a null record
    // hides it.
    m_bottom->setVisible(m_record && (m_record->flags & CSoundingRecord::SubBottomMask));
    buttons->addWidget(m_bottom);
    buttons->addStretch();
    AddImageOkCancel(buttons, this);
    layout->addLayout(buttons);
    // The sub-bottom dialog is handed the same record, not a copy.
    connect(m_bottom, &QPushButton::clicked, this, [this] {
        if (CSurveyApp* app = CSurveyApp::GetApp())
            app->RunDialog(QStringLiteral("CDialogBottom"), this, QStringLiteral("Sub Bottom Measurements"), m_record);
    });

    m_gridCoordinates = PingGlobals().useProjection != 0;
    // The box is set before its signal is connected; otherwise opening the dialog with the box
    // ticked would run SetGrid, which reads the depth fields into the record before ShowValues has
    // filled them.
    m_grid->setChecked(m_gridCoordinates);
    connect(m_grid, &QCheckBox::toggled, this, [this](bool on) { SetGrid(on); });
    ShowValues();
    if (QLineEdit* hi = Field(IDC_DEPTH_HI)) {
        hi->setFocus();
        hi->selectAll();
    }
}

// Returns null when no line edit carries the id. ShowValues and TakeDepths use the result
// unchecked, so every id they pass must have a row in the table.
QLineEdit* CDialogPing::Field(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QLabel* CDialogPing::Caption(int id) const
{
    return findChild<QLabel*>(QStringLiteral("label%1").arg(id));
}

void CDialogPing::ShowValues()
{
    // The captions change before the null check, so they follow the check box even when there is
    // no record to show.
    Caption(IDC_LATITUDE)->setText(m_gridCoordinates ? QStringLiteral("Northing:") : QStringLiteral("Latitude:"));
    Caption(IDC_LONGITUDE)->setText(m_gridCoordinates ? QStringLiteral("Easting:") : QStringLiteral("Longitude:"));
    if (!m_record)
        return;
    const CSoundingRecord& r = *m_record;
    CSurveyApp* app = CSurveyApp::GetApp();
    CCfg* cfg = app ? app->cfg.get() : nullptr;
    if (m_sounding)
        Field(IDC_SOUNDING)->setText(m_sounding->name);
    // A time of zero counts as not set, which leaves date and time at N/A.
    if (cfg && r.time != 0.0) {
        QString date, time;
        cfg->FormatDateShort(static_cast<std::int64_t>(r.time), date, false);
        cfg->FormatTimeMs(r.time, time, false);
        Field(IDC_DATE)->setText(date);
        Field(IDC_TIME)->setText(time);
    }
    // Fills the fields tied directly to a record member; those with a null member are handled by
    // the separate steps around this loop.
    for (const PingField& f : kPingFields)
        if (f.member)
            Field(f.id)->setText(PingNumber(f.format, r.*f.member));
    if (r.speed != kNoData)
        Field(IDC_SPEED)->setText(FormatText("%.2lf", SpeedIn(r.speed, PingUnits().speedUnits)));
    // Northing and easting come straight from the record, while latitude and longitude are
    // computed from them through the map's coordinate system. Without a configuration for that
    // conversion, the two fields keep their previous text.
    if (m_gridCoordinates) {
        Field(IDC_LATITUDE)->setText(FormatText("%.3lf", r.northing));
        Field(IDC_LONGITUDE)->setText(FormatText("%.3lf", r.easting));
    } else if (cfg) {
        double latitude = 0.0, longitude = 0.0;
        cfg->MapToWGS84(r.northing, r.easting, latitude, longitude);
        const int style = PingUnits().displayFormat;
        QString lat, lon;
        FormatLatitude(latitude, style, lat);
        FormatLongitude(longitude, style, lon);
        Field(IDC_LATITUDE)->setText(lat);
        Field(IDC_LONGITUDE)->setText(lon);
    }
}

// Copies the texts of the two depth fields into the record, with N/A becoming the no-data marker.
// It does nothing without a record.
void CDialogPing::TakeDepths()
{
    if (!m_record)
        return;
    m_record->depthLo = ParseDepth(Field(IDC_DEPTH_LO)->text());
    m_record->depthHi = ParseDepth(Field(IDC_DEPTH_HI)->text());
}

void CDialogPing::SetGrid(bool grid)
{
    // Edits are stored first because ShowValues below rewrites every field from the record and
    // would otherwise discard what was typed.
    TakeDepths();
    m_gridCoordinates = grid;
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->config) {
        CGlobalSettings globals;
        // The settings are read, changed in one member and written back whole, so the other global
        // settings keep their values. The choice is also what the constructor reads the next time
        // the dialog opens.
        app->config->GetGlobals(globals);
        globals.useProjection = grid ? 1 : 0;
        app->config->SetGlobals(globals);
    }
    ShowValues();
}

void CDialogPing::accept()
{
    // The depths must reach the record before the dialog closes, since the caller gets them
    // through the record.
    TakeDepths();
    QDialog::accept();
}
