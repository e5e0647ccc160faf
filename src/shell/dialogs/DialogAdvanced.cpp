/*
 * Builds a dialog of numeric fields, a combo box and a check box over one CAdvancedSettings record
 * and writes the record back when the user confirms. The constructor creates the widgets, reads
 * the record from the configuration and passes it to Show(), which is also how RestoreDefaults()
 * fills the fields. Between opening and OK the values live only in the widgets, and accept()
 * parses them again. The two matrix lengths are held in metres and converted with m_unit in both
 * directions, so m_unit has to be set before the first Show(). Both service pointers may be null:
 * the dialog then shows defaults and stores nothing.
 */
#include "shell/dialogs/DialogAdvanced.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "BathovistaVersion.h"
#include "acquisition/ui/DialogText.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"

using namespace dlgtext;

namespace {
// Title of the message boxes; the dialog's own window title is set separately in the constructor.
const QString kCaption = QStringLiteral(BV_WINDOW_TITLE);
}

const char* const CDialogAdvanced::DualFrequencyPlugin = "UnabaraDualfreq.so";

// Delegates to the other constructor with the application's services, so the widgets are built in
// one place whichever way the dialog is created.
CDialogAdvanced::CDialogAdvanced(QWidget* parent) : CDialogAdvanced(CPageServices::FromApp(), parent) {}

CDialogAdvanced::CDialogAdvanced(const CPageServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setWindowTitle(QStringLiteral("Advanced Data Processing Options"));
    QString unitName = QStringLiteral("meter");
    if (m_services.cfg) {
        // The unit is settled before any label is made, because unitName goes into the matrix rows
        // below. An id of zero or less counts as not set and becomes 9001, the EPSG code of the
        // metre; without a cfg the member's initial 9001 and the text "meter" stay.
        m_unit = m_services.cfg->GetHorizontalUnits();
        if (m_unit <= 0)
            m_unit = 9001;
        m_services.cfg->GetUnitShortName(m_unit, unitName);
    }

    auto* top = new QVBoxLayout(this);
    // Adds one line of label, field and unit text to a grid. Both labels are returned so that a
    // caller can enable or disable them along with the field, as the bottom-loss rows do; the
    // other rows ignore the result.
    auto row = [](QGridLayout* grid, int r, const QString& label, QWidget* field, const QString& unit,
                  int unitId = 0) {
        auto* text = new QLabel(label);
        auto* unitLabel = new QLabel(unit);
        if (unitId)
            Named(unitLabel, unitId);
        grid->addWidget(text, r, 0);
        grid->addWidget(field, r, 1);
        grid->addWidget(unitLabel, r, 2);
        return QList<QWidget*>{text, unitLabel};
    };

    auto* raw = new QGroupBox(QStringLiteral("Raw Data Processing"));
    auto* rawGrid = new QGridLayout(raw);
    m_gapPosition = Named(new QLineEdit, 1077);
    m_gapSounding = Named(new QLineEdit, 1078);
    m_gapBottom = Named(new QLineEdit, 1125);
    m_gapMotion = Named(new QLineEdit, 1179);
    m_records = Named(new QLineEdit, 1320);
    row(rawGrid, 0, QStringLiteral("Maximum gap between position records:"), m_gapPosition, QStringLiteral("sec"));
    row(rawGrid, 1, QStringLiteral("Maximum gap between depth records:"), m_gapSounding, QStringLiteral("sec"));
    row(rawGrid, 2, QStringLiteral("Maximum gap between sub bottom data records:"), m_gapBottom, QStringLiteral("sec"));
    row(rawGrid, 3, QStringLiteral("Maximum gap between motion sensor records:"), m_gapMotion, QStringLiteral("sec"));
    row(rawGrid, 4, QStringLiteral("Maximum number of records per sounding file:"), m_records, QString());
    top->addWidget(raw);

    auto* tide = new QGroupBox(QStringLiteral("Tide Processing"));
    auto* tideGrid = new QGridLayout(tide);
    m_fix = Named(new QComboBox, 1015);
    // Each entry carries its fix number as item data, because the numbers skip 3 and so differ
    // from the list index: "Floating RTK Fix" is index 3 but value 4. Show() and accept()
    // therefore go through the data and not the index.
    for (const auto& [text, value] : {std::pair{"Unknown Fix", 0}, {"Autonomous Fix", 1}, {"Differential Fix", 2},
                                      {"Floating RTK Fix", 4}, {"Fixed RTK Fix", 5}})
        m_fix->addItem(QString::fromLatin1(text), value);
    // Index 4 is "Fixed RTK Fix" with value 5. It remains selected if the record shown later holds
    // a number that is not in the list.
    m_fix->setCurrentIndex(4);
    row(tideGrid, 0, QStringLiteral("Minimum GPS fix quality for tide processing:"), m_fix, QString());
    top->addWidget(tide);

    auto* matrix = new QGroupBox(QStringLiteral("Matrix Generation"));
    auto* matrixGrid = new QGridLayout(matrix);
    m_triangle = Named(new QLineEdit, 1418);
    m_distance = Named(new QLineEdit, 1532);
    row(matrixGrid, 0, QStringLiteral("Maximum triangle diameter:"), m_triangle, unitName, 1253);
    row(matrixGrid, 1, QStringLiteral("Maximum distance from boundary:"), m_distance, unitName, 1225);
    m_crossing = Named(new QCheckBox(QStringLiteral("Remove triangles which cross boundaries (experimental feature)")),
                       1671);
    matrixGrid->addWidget(m_crossing, 2, 0, 1, 3);
    top->addWidget(matrix);

    auto* loss = Named(new QGroupBox(QStringLiteral("Bottom Classification")), 1190);
    auto* lossGrid = new QGridLayout(loss);
    m_lossHi = Named(new QLineEdit, 1321);
    m_lossLo = Named(new QLineEdit, 1322);
    QList<QWidget*> lossControls{m_lossHi, m_lossLo};
    lossControls << row(lossGrid, 0, QStringLiteral("Bottom loss offset (Hi-Frequency):"), m_lossHi,
                        QStringLiteral("dB"), 1161);
    lossControls << row(lossGrid, 1, QStringLiteral("Bottom loss offset (Lo-Frequency):"), m_lossLo,
                        QStringLiteral("dB"), 1269);
    top->addWidget(loss);
    // The bottom-loss offsets only mean something to the dual-frequency plug-in.
    const bool dual = m_services.cfg && m_services.cfg->IsPluginLoaded(QString::fromLatin1(DualFrequencyPlugin));
    // Covers the two fields and the four labels that row() returned. Disabled fields still hold
    // their text, so accept() range-checks and stores them as usual.
    for (QWidget* w : lossControls)
        w->setEnabled(dual);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* restore = Named(new QPushButton(QStringLiteral("Restore Defaults")), 1141);
    restore->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    // A button with ResetRole emits neither accepted nor rejected, so restoring leaves the dialog
    // open and the user still decides with OK or Cancel.
    buttons->addButton(restore, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No is the preselected answer, so pressing Enter in the question keeps what was typed.
    connect(restore, &QPushButton::clicked, this, [this] {
        if (QMessageBox::question(this, kCaption,
                                  QStringLiteral("Are you sure you want to overwrite the settings in this window with "
                                                 "their default values ?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
            RestoreDefaults();
    });
    top->addWidget(buttons);

    // Starts out with the record's own defaults, which are what appears when there is no
    // configuration to read from.
    CAdvancedSettings a;
    if (m_services.config)
        m_services.config->GetAdvanced(a);
    Show(a);
}

void CDialogAdvanced::Show(const CAdvancedSettings& a)
{
    m_gapPosition->setText(Format("%.2lf", a.maxGapPosition));
    m_gapSounding->setText(Format("%.2lf", a.maxGapSounding));
    m_gapBottom->setText(Format("%.2lf", a.maxGapBottom));
    m_gapMotion->setText(Format("%.2lf", a.maxGapMotion));
    // The record holds metres while the field shows the unit named beside it. accept() applies the
    // inverse conversion, so the two calls must use the same m_unit.
    m_triangle->setText(Format("%.2lf", MetresToUnits(m_unit, a.maxTriangleSize)));
    m_distance->setText(Format("%.2lf", MetresToUnits(m_unit, a.maxSoundingDistance)));
    m_lossHi->setText(Format("%.2lf", a.bottomLossOffsetHi));
    m_lossLo->setText(Format("%.2lf", a.bottomLossOffsetLo));
    m_records->setText(QString::asprintf("%lu", static_cast<unsigned long>(a.maxSoundingRecords)));
    m_crossing->setChecked(a.filterCrossing != 0);
    // findData returns -1 for a number without an entry, such as 3; the guard then keeps the
    // current selection, where setting index -1 would clear the combo box.
    const int fix = m_fix->findData(static_cast<int>(a.minGpsFixQuality));
    if (fix >= 0)
        m_fix->setCurrentIndex(fix);
}

void CDialogAdvanced::RestoreDefaults()
{
    Show(CAdvancedSettings());
    // Leaves the experimental filter off after a restore, whatever value the default record has
    // for filterCrossing.
    m_crossing->setChecked(false);
}

void CDialogAdvanced::accept()
{
    // The offsets are checked before anything is stored, and returning without QDialog::accept()
    // keeps the window open with the texts as typed. The limits themselves are allowed: 10.0
    // passes, 10.1 brings up the warning.
    const double lossHi = ReadDouble(m_lossHi->text());
    const double lossLo = ReadDouble(m_lossLo->text());
    if (lossHi < -10.0 || lossHi > 10.0 || lossLo < -10.0 || lossLo > 10.0) {
        QMessageBox::warning(this, kCaption, QStringLiteral("Please enter a value between -10.0...+10.0 dB."));
        return;
    }
    if (m_services.config) {
        // The stored record is read first because SetAdvanced() gets a whole record, not single
        // values. A member without a field in this dialog has to be carried over from here, or OK
        // would replace it with its default.
        CAdvancedSettings stored;
        m_services.config->GetAdvanced(stored);
        CAdvancedSettings a;
        a.maxGapPosition = ReadDouble(m_gapPosition->text());
        a.maxGapSounding = ReadDouble(m_gapSounding->text());
        a.maxGapBottom = ReadDouble(m_gapBottom->text());
        a.maxGapMotion = ReadDouble(m_gapMotion->text());
        a.maxTriangleSize = UnitsToMetres(m_unit, ReadDouble(m_triangle->text()));
        a.maxSoundingDistance = UnitsToMetres(m_unit, ReadDouble(m_distance->text()));
        a.bottomLossOffsetHi = lossHi;
        a.bottomLossOffsetLo = lossLo;
        a.maxSoundingRecords = ReadUnsigned(m_records->text());
        // Takes the fix number from the item data: index 3 stores 4.
        a.minGpsFixQuality = static_cast<std::uint32_t>(m_fix->currentData().toInt());
        a.filterCrossing = m_crossing->isChecked() ? 1 : 0;
        // Not shown here: it keeps what the other processing windows stored.
        a.stagesDepthFromBottom = stored.stagesDepthFromBottom;
        m_services.config->SetAdvanced(a);
    }
    // Reached without a configuration too; the dialog then closes as accepted with nothing
    // written.
    QDialog::accept();
}
