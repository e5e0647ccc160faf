/*
 * Edits how matrices are displayed: an on/off flag reached through a pointer in the page services,
 * and a matrix record in the configuration. Load copies both into the controls, UpdateControls
 * enables what the check boxes allow, and accept writes everything back. Intervals are held in
 * metres and shown in the horizontal unit chosen at construction, so Load and accept must convert
 * with the same m_unit. If the configuration or the flag pointer is missing, nothing is loaded or
 * stored.
 */
#include "shell/dialogs/DialogMatrixOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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
#include "geodesy/Projections.h"

using namespace dlgtext;

CDialogMatrixOptions::CDialogMatrixOptions(QWidget* parent) : CDialogMatrixOptions(CPageServices::FromApp(), parent)
{
}

// Takes the services as an argument so that a caller can supply its own set; the other constructor
// passes the application's. The set is copied, but the display flag stays a pointer that accept
// writes through, so its target must outlive the dialog.
CDialogMatrixOptions::CDialogMatrixOptions(const CPageServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setWindowTitle(QStringLiteral("Matrix Display Options"));
    QString unitName = QStringLiteral("meter");
    if (m_services.cfg) {
        m_unit = m_services.cfg->GetHorizontalUnits();   // intervals on the map plane
        // Zero or a negative code counts as no unit set and is replaced by 9001, the metre, which
        // is also the default without a geodesy object.
        if (m_unit <= 0)
            m_unit = 9001;
        m_services.cfg->GetUnitShortName(m_unit, unitName);
    }

    auto* top = new QVBoxLayout(this);
    // Widgets are made without a parent here; adding them to a layout installed on the dialog or
    // on the group box gives them one, and with it an owner.
    m_display = Named(new QCheckBox(QStringLiteral("Display Matrices")), 1193);
    m_colors = Named(new QCheckBox(QStringLiteral("Display matrix as colors (raster)")), 1019);
    m_text = Named(new QCheckBox(QStringLiteral("Display matrix as values (text)")), 1164);
    m_textColor = Named(new QCheckBox(QStringLiteral("Display values in color")), 1018);
    top->addWidget(m_display);
    top->addWidget(m_colors);
    top->addWidget(m_text);

    auto* values = new QGroupBox(QStringLiteral("Values"));
    auto* grid = new QGridLayout(values);
    grid->addWidget(m_textColor, 0, 0, 1, 3);
    auto* fontLabel = new QLabel(QStringLiteral("Font Size:"));
    m_fontSize = Named(new QLineEdit(QStringLiteral("8")), 1179);
    m_fontUnits = Named(new QComboBox, 1175);
    for (const auto& [text, value] : {std::pair{"Pixels", 0}, {"Meter", 1}, {"Feet", 2}})
        m_fontUnits->addItem(QString::fromLatin1(text), value);
    auto* resolutionLabel = new QLabel(QStringLiteral("Resolution:"));
    m_resolution = Named(new QComboBox, 1015);
    // The item data, not the position, is the stored value: "Default" is entry 0 but stores 4,
    // while "No Decimal" is entry 1 and stores 0. Entries can be reordered as long as each keeps
    // its number.
    for (const auto& [text, value] : {std::pair{"Default", 4}, {"No Decimal", 0}, {"1 Decimal", 1},
                                      {"2 Decimals", 2}, {"3 Decimals", 3}})
        m_resolution->addItem(QString::fromLatin1(text), value);
    m_resolution->setCurrentIndex(0);
    m_fontUnits->setCurrentIndex(0);
    auto* xLabel = new QLabel(QStringLiteral("Interval-X:"));
    auto* yLabel = new QLabel(QStringLiteral("Interval-Y:"));
    m_intervalX = Named(new QLineEdit(QStringLiteral("0.00")), 1077);
    m_intervalY = Named(new QLineEdit(QStringLiteral("0.00")), 1078);
    auto* xUnit = Named(new QLabel(unitName), 1253);
    auto* yUnit = Named(new QLabel(unitName), 1225);
    grid->addWidget(fontLabel, 1, 0);
    grid->addWidget(m_fontSize, 1, 1);
    grid->addWidget(m_fontUnits, 1, 2);
    grid->addWidget(resolutionLabel, 2, 0);
    grid->addWidget(m_resolution, 2, 1, 1, 2);
    grid->addWidget(xLabel, 3, 0);
    grid->addWidget(m_intervalX, 3, 1);
    grid->addWidget(xUnit, 3, 2);
    grid->addWidget(yLabel, 4, 0);
    grid->addWidget(m_intervalY, 4, 1);
    grid->addWidget(yUnit, 4, 2);
    // Holds the labels and unit texts as well as the inputs, so that whole rows grey out together.
    // A control added to the group box must be listed here to follow the text option.
    m_textControls = {m_textColor, fontLabel, m_fontSize, m_fontUnits, resolutionLabel, m_resolution,
                      xLabel, yLabel, m_intervalX, m_intervalY, xUnit, yUnit};
    top->addWidget(values);
    auto* note = new QLabel(QStringLiteral(
        "The intervals only change how the values are labelled; regenerate the matrix to change its cells."));
    note->setWordWrap(true);
    top->addWidget(note);

    auto* colors = Named(new QPushButton(QStringLiteral("Colors...")), 1250);
    colors->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(colors, QDialogButtonBox::ActionRole);
    // accept is virtual, so naming the QDialog member still reaches the override below, which
    // stores the settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colors, &QPushButton::clicked, this, [this] {
        // The callback is optional; without one the button does nothing.
        if (m_services.runDialog)
            m_services.runDialog(QStringLiteral("CDialogColors"), QStringLiteral("Colors"), this);
    });
    top->addWidget(buttons);

    connect(m_display, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_text, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // The raster and the coloured values exclude each other.
    connect(m_colors, &QCheckBox::clicked, this, [this](bool checked) {
        // Only ticking clears the other box, so both may be off. setChecked emits no clicked,
        // hence the two handlers do not call each other.
        if (checked)
            m_textColor->setChecked(false);
        UpdateControls();
    });
    connect(m_textColor, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            m_colors->setChecked(false);
        UpdateControls();
    });

    // Load sets the boxes without emitting clicked, so UpdateControls has to follow it to match
    // the enabled state to the loaded values.
    Load();
    UpdateControls();
}

void CDialogMatrixOptions::Load()
{
    if (!m_services.config || !m_services.displayMatrices)
        return;
    CMatrixSettings m;
    m_services.config->GetMatrix(m);
    m_display->setChecked(*m_services.displayMatrices);
    m_colors->setChecked(m.showAsColors != 0);
    m_text->setChecked(m.showAsText != 0);
    // If a record has both flags set, the raster wins, which keeps the two boxes exclusive from
    // the start.
    m_textColor->setChecked(m.showAsTextColor != 0 && m.showAsColors == 0);
    // A stored number without an entry, say 7, gives -1 and leaves "Default" selected; OK would
    // then store 4. The font units below work alike and fall back to "Pixels".
    const int resolution = m_resolution->findData(m.depthResolution);
    if (resolution >= 0)
        m_resolution->setCurrentIndex(resolution);
    const int units = m_fontUnits->findData(m.fontUnits);
    if (units >= 0)
        m_fontUnits->setCurrentIndex(units);
    m_fontSize->setText(FormatLong("%ld", m.fontSize));
    // Shown with two decimals in the current unit: 2.5 metres under unit 9001 reads "2.50".
    m_intervalX->setText(Format("%3.2lf", MetresToUnits(m_unit, m.intervalX)));
    m_intervalY->setText(Format("%3.2lf", MetresToUnits(m_unit, m.intervalY)));
}

// The value controls need both the display box and the text box; the raster and text boxes need
// only the first. Disabled boxes keep their ticks, so switching the display off and on again loses
// no choice.
void CDialogMatrixOptions::UpdateControls()
{
    const bool display = m_display->isChecked();
    m_colors->setEnabled(display);
    m_text->setEnabled(display);
    for (QWidget* w : m_textControls)
        w->setEnabled(display && m_text->isChecked());
}

void CDialogMatrixOptions::accept()
{
    if (m_services.config && m_services.displayMatrices) {
        CMatrixSettings m;
        // Reads the record before changing it, so any field without a control here is written back
        // as it was.
        m_services.config->GetMatrix(m);
        *m_services.displayMatrices = m_display->isChecked();
        m.showAsColors = m_colors->isChecked() ? 1 : 0;
        m.showAsText = m_text->isChecked() ? 1 : 0;
        m.showAsTextColor = m_textColor->isChecked() ? 1 : 0;
        m.depthResolution = m_resolution->currentData().toInt();
        m.fontUnits = m_fontUnits->currentData().toInt();
        m.fontSize = ReadLong(m_fontSize->text());
        m.intervalX = UnitsToMetres(m_unit, ReadDouble(m_intervalX->text()));
        m.intervalY = UnitsToMetres(m_unit, ReadDouble(m_intervalY->text()));
        m_services.config->SetMatrix(m);
    }
    QDialog::accept();
}
