/*
 * Edits how recorded raw data is drawn, working on two targets: the raw data section of the
 * configuration and the visible flag of the file list. The constructor builds the groups, partly
 * with helpers shared with other display option windows, then calls Load() and UpdateControls().
 * Lists carry the stored number as item data, so neither loading nor storing depends on the order
 * of entries. The track colour has no control that holds its value; it lives in m_trackColor and
 * the button merely shows it. Both targets are written in accept(), so Cancel drops every change,
 * the colour included.
 */
#include "acquisition/ui/DialogRawDataOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "BathovistaVersion.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/DisplayOptionControls.h"
#include "foundation/Configuration.h"

using namespace dlgtext;

CDialogRawDataOptions::CDialogRawDataOptions(CConfiguration* config, CRawDataFiles* files, QWidget* parent)
    : QDialog(parent), m_config(config), m_files(files)
{
    setWindowTitle(QStringLiteral("Raw Data Display Options"));
    auto* top = new QVBoxLayout(this);
    m_display = Named(new QCheckBox(QStringLiteral("Display raw data")), 1486);
    top->addWidget(m_display);

    auto* fixes = new QGroupBox(QStringLiteral("Positions"));
    auto* fixGrid = new QGridLayout(fixes);
    m_positions = Named(new QCheckBox(QStringLiteral("Display GPS positions")), 1038);
    fixGrid->addWidget(m_positions, 0, 0, 1, 3);
    auto* shapeLabel = new QLabel(QStringLiteral("Fix shape:"));
    m_fixShape = NewDisplayOptionList(1017, {{"Square", 0}, {"Circle", 1}});
    auto* sizeLabel = new QLabel(QStringLiteral("Fix Size:"));
    m_fixSize = Named(new QLineEdit, 1078);
    m_fixUnits = NewDisplayOptionList(1526, {{"Pixels", 0}, {"Meter", 1}, {"Feet", 2}});
    fixGrid->addWidget(shapeLabel, 1, 0);
    fixGrid->addWidget(m_fixShape, 1, 1, 1, 2);
    fixGrid->addWidget(sizeLabel, 2, 0);
    fixGrid->addWidget(m_fixSize, 2, 1);
    fixGrid->addWidget(m_fixUnits, 2, 2);
    // Labels are listed with their fields so that the whole group greys out together; the check
    // box that governs it is left out.
    m_fixControls = {shapeLabel, m_fixShape, sizeLabel, m_fixSize, m_fixUnits};
    top->addWidget(fixes);

    // Creates the track check box and colour button and fills the three members passed by
    // reference, so it has to run before the connections and Load() below use them.
    top->addWidget(NewTrackGroup(1193, m_track, m_trackColorButton, m_trackControls));

    auto* values = new QGroupBox(QStringLiteral("Values"));
    auto* valueGrid = new QGridLayout(values);
    m_values = Named(new QCheckBox(QStringLiteral("Display depth or elevation values")), 1018);
    m_inColor = Named(new QCheckBox(QStringLiteral("Display depth values in color")), 1164);
    m_elevations = Named(new QCheckBox(QStringLiteral("Display elevations (RTK-only!)")), 1512);
    valueGrid->addWidget(m_values, 0, 0, 1, 3);
    valueGrid->addWidget(m_inColor, 1, 0, 1, 3);
    valueGrid->addWidget(m_elevations, 2, 0, 1, 3);
    auto* fontLabel = new QLabel(QStringLiteral("Font size:"));
    m_fontSize = Named(new QLineEdit, 1077);
    m_fontUnits = NewDisplayOptionList(1084, {{"Pixels", 0}, {"Meter", 1}, {"Feet", 2}});
    auto* resolutionLabel = new QLabel(QStringLiteral("Resolution:"));
    // The data is not the position: "Default" comes first but carries 4. A stored depthResolution
    // of 2 thus selects the fourth entry, "2 Decimals", and 4 selects the first.
    m_resolution = NewDisplayOptionList(1015, {{"Default", 4}, {"No Decimal", 0}, {"1 Decimal", 1},
                                               {"2 Decimals", 2}, {"3 Decimals", 3}});
    valueGrid->addWidget(fontLabel, 3, 0);
    valueGrid->addWidget(m_fontSize, 3, 1);
    valueGrid->addWidget(m_fontUnits, 3, 2);
    valueGrid->addWidget(resolutionLabel, 4, 0);
    valueGrid->addWidget(m_resolution, 4, 1, 1, 2);
    // The colour and elevation boxes are members of this group too, so they are usable only while
    // values are displayed.
    m_valueControls = {m_inColor, m_elevations, fontLabel, m_fontSize, m_fontUnits, resolutionLabel, m_resolution};
    top->addWidget(values);

    QPushButton* colors = AddColorsAndOkCancel(top, this);

    connect(colors, &QPushButton::clicked, this, [this] {
        // Looked up at the moment of the click, so the owner can set runDialog after constructing
        // the dialog.
        if (runDialog) {
            runDialog(QStringLiteral("CDialogColors"), QStringLiteral("Colors"), this);
            return;
        }
        QMessageBox box(QMessageBox::Information, QStringLiteral(BV_WINDOW_TITLE), QStringLiteral("Colors: not available yet."),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("NotAvailableYet"));
        // Object name and property let other code recognise the message and see which window was
        // asked for.
        box.setProperty("request", QStringLiteral("CDialogColors"));
        box.exec();
    });
    connect(m_trackColorButton, &QPushButton::clicked, this, [this] {
        PickSwatchColor(m_trackColorButton, m_trackColor, this);
    });
    for (QCheckBox* box : {m_display, m_positions, m_values, m_inColor, m_track})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });

    Load();
    UpdateControls();
}

void CDialogRawDataOptions::Load()
{
    // Without a file list the box stays unchecked, and UpdateControls() then disables the
    // positions, track and values groups.
    if (m_files)
        m_display->setChecked(m_files->visible != 0);
    // Without a configuration the controls are still filled, from the values a new
    // CRawDataSettings starts with.
    CRawDataSettings r;
    if (m_config)
        m_config->GetRawData(r);
    m_positions->setChecked(r.showPositions != 0);
    m_track->setChecked(r.showTrack != 0);
    m_values->setChecked(r.showValues != 0);
    m_inColor->setChecked(r.showTextInColor != 0);
    m_elevations->setChecked(r.showElevations != 0);
    // A working copy: the colour picker changes it, and only accept() passes it on.
    m_trackColor = r.trackColor;
    ShowColorSwatch(m_trackColorButton, m_trackColor);
    // A value that no entry carries leaves the first entry selected, and OK then stores that
    // entry's number. A fixShape of 7 would show "Square" and be stored as 0.
    SelectDisplayOption(m_fixShape, r.fixShape);
    SelectDisplayOption(m_fixUnits, r.fixShapeUnits);
    SelectDisplayOption(m_fontUnits, r.fontUnits);
    SelectDisplayOption(m_resolution, r.depthResolution);
    m_fixSize->setText(FormatLong("%ld", r.fixShapeSize));
    m_fontSize->setText(FormatLong("%ld", r.fontSize));
}

void CDialogRawDataOptions::UpdateControls()
{
    // Runs after loading and on clicks of the switches, since setChecked() in Load() does not emit
    // clicked.
    EnableDisplayOptionControls(m_display, m_positions, m_track, m_values, m_fixControls, m_trackControls,
                                m_valueControls);
}

void CDialogRawDataOptions::accept()
{
    if (m_config) {
        CRawDataSettings r;
        // Fetched again so that settings in this section without a control here survive the write.
        m_config->GetRawData(r);
        r.showPositions = m_positions->isChecked() ? 1 : 0;
        r.showTrack = m_track->isChecked() ? 1 : 0;
        r.showValues = m_values->isChecked() ? 1 : 0;
        r.showTextInColor = m_inColor->isChecked() ? 1 : 0;
        r.showElevations = m_elevations->isChecked() ? 1 : 0;
        r.trackColor = m_trackColor;
        r.fixShape = m_fixShape->currentData().toInt();
        // Reads the leading whole number: "12 px" gives 12, an empty field gives 0.
        r.fixShapeSize = ReadLong(m_fixSize->text());
        r.fixShapeUnits = m_fixUnits->currentData().toInt();
        r.fontSize = ReadLong(m_fontSize->text());
        r.fontUnits = m_fontUnits->currentData().toInt();
        r.depthResolution = m_resolution->currentData().toInt();
        m_config->SetRawData(r);
    }
    // The flag belongs to the file list and not to the settings, so it is stored even when there
    // is no configuration.
    if (m_files)
        m_files->visible = m_display->isChecked() ? 1 : 0;
    QDialog::accept();
}
