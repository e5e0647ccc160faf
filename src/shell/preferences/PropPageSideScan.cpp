/*
 * Builds the side-scan page and moves its values between the edit fields and the settings store.
 * OnInitDialog fixes the length unit first, since both Load and Store convert with it. After that,
 * each activation refills the fields from the store and each deactivation writes them back, so
 * edits live only in the widgets in between. Draft and offsets are converted between metres and
 * the chosen unit, while beam widths pass through unconverted.
 */
#include "shell/preferences/PropPageSideScan.h"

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

CPropPageSideScan::CPropPageSideScan(QWidget* parent) : CPropPageSideScan(CPageServices::FromApp(), parent) {}

CPropPageSideScan::CPropPageSideScan(const CPageServices& services, QWidget* parent)
    : CPropertyPage(QStringLiteral("SideScan"), parent), m_services(services)
{
    auto* top = new QVBoxLayout(this);
    // Lays out one line as label, field and unit. The grid already belongs to a group box, which
    // thereby becomes the parent of the three widgets.
    auto row = [](QGridLayout* grid, int r, const QString& label, QLineEdit* edit, QLabel* unit) {
        grid->addWidget(new QLabel(label), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(unit, r, 2);
    };

    auto* draft = new QGroupBox(QStringLiteral("Static Draft"));
    auto* draftGrid = new QGridLayout(draft);
    auto* offsets = new QGroupBox(QStringLiteral("Towfish Offsets"));
    auto* offsetGrid = new QGridLayout(offsets);
    m_draft = Named(new QLineEdit, 1078);
    m_offsetX = Named(new QLineEdit, 1179);
    m_offsetY = Named(new QLineEdit, 1532);
    // These three labels belong, in order, to the draft, X and Y fields; they are kept in a list
    // so that OnInitDialog can rename them together. The beam width units are fixed and stay out
    // of it.
    for (int i = 0; i < 3; ++i)
        m_unitLabels << new QLabel(QStringLiteral("meter"));
    row(draftGrid, 0, QStringLiteral("Z-Offset (absolute value):"), m_draft, m_unitLabels[0]);
    row(offsetGrid, 0, QStringLiteral("X-Offset (positive to starboard):"), m_offsetX, m_unitLabels[1]);
    row(offsetGrid, 1, QStringLiteral("Y-Offset (positive to bow):"), m_offsetY, m_unitLabels[2]);
    top->addWidget(draft);
    top->addWidget(offsets);

    auto* beams = new QGroupBox(QStringLiteral("Beam Widths"));
    auto* beamGrid = new QGridLayout(beams);
    m_loV = Named(new QLineEdit, 1730);
    m_hiV = Named(new QLineEdit, 1731);
    m_loH = Named(new QLineEdit, 1728);
    m_hiH = Named(new QLineEdit, 1729);
    row(beamGrid, 0, QStringLiteral("Vertical Beam Width (Lo Freq):"), m_loV, new QLabel(QStringLiteral("degrees")));
    row(beamGrid, 1, QStringLiteral("Vertical Beam Width (Hi Freq):"), m_hiV, new QLabel(QStringLiteral("degrees")));
    row(beamGrid, 2, QStringLiteral("Horizontal Beam Width (Lo Freq):"), m_loH, new QLabel(QStringLiteral("degrees")));
    row(beamGrid, 3, QStringLiteral("Horizontal Beam Width (Hi Freq):"), m_hiH, new QLabel(QStringLiteral("degrees")));
    top->addWidget(beams);
    top->addStretch(1);
}

void CPropPageSideScan::OnInitDialog()
{
    // 9001 remains in use when there is no geodesy service or when it reports a unit of 0 or less.
    m_unit = 9001;
    if (!m_services.cfg)
        return;
    m_unit = m_services.cfg->GetVerticalUnits();
    if (m_unit <= 0)
        m_unit = 9001;
    for (QLabel* label : m_unitLabels) {
        QString name = label->text();
        label->setText(m_services.cfg->GetUnitShortName(m_unit, name));
    }
}

void CPropPageSideScan::OnSetActive()
{
    Load();
}

bool CPropPageSideScan::OnKillActive()
{
    // Nothing typed here is refused: the values are stored and the sheet may always leave the
    // page.
    Store();
    return true;
}

void CPropPageSideScan::Load()
{
    // Without a settings store the fields keep their present text, and Store writes nothing
    // either.
    if (!m_services.config)
        return;
    CSideScanSettings s;
    m_services.config->GetSideScan(s);
    m_loV->setText(Format("%.2lf", s.beamWidthLoV));
    m_hiV->setText(Format("%.2lf", s.beamWidthHiV));
    m_loH->setText(Format("%.2lf", s.beamWidthLoH));
    m_hiH->setText(Format("%.2lf", s.beamWidthHiH));
    // m_unit must be the one the labels show, because Store reads this text back through the
    // reverse conversion.
    m_draft->setText(Format("%.3lf", MetresToUnits(m_unit, s.transducerDraft)));
    m_offsetX->setText(Format("%.3lf", MetresToUnits(m_unit, s.transducerOffsetX)));
    m_offsetY->setText(Format("%.3lf", MetresToUnits(m_unit, s.transducerOffsetY)));
}

void CPropPageSideScan::Store()
{
    if (!m_services.config)
        return;
    CSideScanSettings s;
    // Starts from the stored settings, so that members without a field on this page survive the
    // SetSideScan call below.
    m_services.config->GetSideScan(s);
    s.beamWidthLoV = ReadDouble(m_loV->text());
    s.beamWidthHiV = ReadDouble(m_hiV->text());
    s.beamWidthLoH = ReadDouble(m_loH->text());
    s.beamWidthHiH = ReadDouble(m_hiH->text());
    s.transducerDraft = UnitsToMetres(m_unit, ReadDouble(m_draft->text()));
    s.transducerOffsetX = UnitsToMetres(m_unit, ReadDouble(m_offsetX->text()));
    s.transducerOffsetY = UnitsToMetres(m_unit, ReadDouble(m_offsetY->text()));
    m_services.config->SetSideScan(s);
}
