/*
 * Loads a form from two stores and writes it back on OK: the sounding settings, reached through
 * CConfiguration, and the visible flag of the sounding list. The constructor builds the widgets,
 * connects them, then runs Load and UpdateControls so that the first view matches the stored
 * values. Clicks on the check boxes only refresh which controls are enabled, and the form's own
 * values wait in the widgets and m_trackColor until accept. Either pointer may be null; that half
 * then shows its defaults and is not stored.
 */
#include "processing/ui/DialogSoundingOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/DisplayOptionControls.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;

CDialogSoundingOptions::CDialogSoundingOptions(CConfiguration* config, CSoundings* soundings, QWidget* parent)
    : QDialog(parent), m_config(config), m_soundings(soundings)
{
    setObjectName(QStringLiteral("CDialogSoundingOptions"));
    setWindowTitle(QStringLiteral("Sounding Display Options"));
    auto* top = new QVBoxLayout(this);
    m_display = Named(new QCheckBox(QStringLiteral("Display soundings")), 1193);
    top->addWidget(m_display);

    auto* fixes = new QGroupBox(QStringLiteral("Positions"));
    auto* fixGrid = new QGridLayout(fixes);
    m_positions = Named(new QCheckBox(QStringLiteral("Display GPS positions")), 1038);
    fixGrid->addWidget(m_positions, 0, 0, 1, 2);
    auto* shapeLabel = new QLabel(QStringLiteral("Fix shape:"));
    m_fixShape = NewDisplayOptionList(1017, {{QStringLiteral("Square"), 0}, {QStringLiteral("Circle"), 1}}, true);
    auto* sizeLabel = new QLabel(QStringLiteral("Fix Size:"));
    // The array behind a named initializer_list lives as long as the variable, so the list is
    // still valid in the call below.
    std::initializer_list<std::pair<QString, int>> sizes = {
        {QStringLiteral("1 px"), 1}, {QStringLiteral("2 px"), 2}, {QStringLiteral("3 px"), 3},
        {QStringLiteral("4 px"), 4}, {QStringLiteral("5 px"), 5}, {QStringLiteral("6 px"), 6},
        {QStringLiteral("7 px"), 7}, {QStringLiteral("8 px"), 8}, {QStringLiteral("9 px"), 9}};
    m_fixSize = NewDisplayOptionList(1175, sizes, true);
    // Index 2 is the third entry, "3 px", whose stored value is 3. It is only a starting choice;
    // Load selects the configured size afterwards.
    m_fixSize->setCurrentIndex(2);
    fixGrid->addWidget(shapeLabel, 1, 0);
    fixGrid->addWidget(m_fixShape, 1, 1);
    fixGrid->addWidget(sizeLabel, 2, 0);
    fixGrid->addWidget(m_fixSize, 2, 1);
    // Labels go in with their fields so that both are enabled or greyed together. The group's own
    // check box stays out, because UpdateControls passes it separately.
    m_fixControls = {shapeLabel, m_fixShape, sizeLabel, m_fixSize};
    top->addWidget(fixes);

    // Fills the three track members, which the connections below and Load use, so it has to come
    // before them.
    top->addWidget(NewTrackGroup(1195, m_track, m_trackColorButton, m_trackControls));

    auto* values = new QGroupBox(QStringLiteral("Values"));
    auto* valueGrid = new QGridLayout(values);
    m_values = Named(new QCheckBox(QStringLiteral("Display depth or elevation values")), 1018);
    m_inColor = Named(new QCheckBox(QStringLiteral("Display depth values in color")), 1164);
    valueGrid->addWidget(m_values, 0, 0, 1, 3);
    valueGrid->addWidget(m_inColor, 1, 0, 1, 3);
    auto* fontLabel = new QLabel(QStringLiteral("Font size:"));
    m_fontSize = Named(new QLineEdit(QStringLiteral("8")), 1077);
    m_fontUnits = NewDisplayOptionList(
        1083, {{QStringLiteral("Pixels"), 0}, {QStringLiteral("Meter"), 1}, {QStringLiteral("Feet"), 2}}, false);
    auto* resolutionLabel = new QLabel(QStringLiteral("Resolution:"));
    // The stored value is the item's data, not its position: "1 Decimal" stands at index 2 but
    // stores 1, and "Default" stands first but stores 4.
    m_resolution = NewDisplayOptionList(1015,
                                        {{QStringLiteral("Default"), 4}, {QStringLiteral("No Decimal"), 0},
                                         {QStringLiteral("1 Decimal"), 1}, {QStringLiteral("2 Decimals"), 2},
                                         {QStringLiteral("3 Decimals"), 3}},
                                        false);
    valueGrid->addWidget(fontLabel, 2, 0);
    valueGrid->addWidget(m_fontSize, 2, 1);
    valueGrid->addWidget(m_fontUnits, 2, 2);
    valueGrid->addWidget(resolutionLabel, 3, 0);
    valueGrid->addWidget(m_resolution, 3, 1, 1, 2);
    m_valueControls = {m_inColor, fontLabel, m_fontSize, m_fontUnits, resolutionLabel, m_resolution};
    top->addWidget(values);

    QPushButton* colors = AddColorsAndOkCancel(top, this);

    connect(colors, &QPushButton::clicked, this, [this] {
        if (CSurveyApp* app = CSurveyApp::GetApp())
            app->RunDialog(QStringLiteral("CDialogColors"), this, QStringLiteral("Colors"), std::monostate());
    });
    // The picked colour stays in m_trackColor until accept, so Cancel leaves the configured colour
    // as it was.
    connect(m_trackColorButton, &QPushButton::clicked, this, [this] {
        PickSwatchColor(m_trackColorButton, m_trackColor, this);
    });
    // The clicked signal comes from the user and not from setChecked, so Load can set the boxes
    // without triggering this. That is why the constructor calls UpdateControls itself.
    for (QCheckBox* box : {m_display, m_positions, m_values, m_inColor, m_track})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });

    // Load goes first because the enabled state is worked out from the check boxes it sets.
    Load();
    UpdateControls();
}

void CDialogSoundingOptions::Load()
{
    m_display->setChecked(m_soundings && m_soundings->visible);
    // Without a configuration the default values of this structure fill the form.
    CSoundingsSettings s;
    if (m_config)
        m_config->GetSoundings(s);
    m_positions->setChecked(s.showPositions != 0);
    m_track->setChecked(s.showTrack != 0);
    m_values->setChecked(s.showValues != 0);
    m_inColor->setChecked(s.showTextInColor != 0);
    m_trackColor = s.trackColor;
    ShowColorSwatch(m_trackColorButton, m_trackColor);
    m_fontSize->setText(FormatLong("%ld", s.fontSize));
    SelectDisplayOption(m_fontUnits, s.fontUnits);
    SelectDisplayOption(m_fixShape, s.fixShape);
    SelectDisplayOption(m_fixSize, s.fixShapeSize);
    SelectDisplayOption(m_resolution, s.depthResolution);
}

void CDialogSoundingOptions::UpdateControls()
{
    EnableDisplayOptionControls(m_display, m_positions, m_track, m_values, m_fixControls, m_trackControls,
                                m_valueControls);
}

void CDialogSoundingOptions::accept()
{
    if (m_config) {
        // Starts from the current settings, so any field without a control here keeps its value
        // when the whole structure is stored.
        CSoundingsSettings s;
        m_config->GetSoundings(s);
        s.showPositions = m_positions->isChecked() ? 1 : 0;
        s.showTrack = m_track->isChecked() ? 1 : 0;
        s.showValues = m_values->isChecked() ? 1 : 0;
        s.showTextInColor = m_inColor->isChecked() ? 1 : 0;
        s.trackColor = m_trackColor;
        s.fontSize = ReadLong(m_fontSize->text());
        // These four lists are read by item data, matching SelectDisplayOption in Load. With no
        // current entry the data is an invalid variant and toInt gives 0.
        s.fontUnits = m_fontUnits->currentData().toInt();
        s.fixShape = m_fixShape->currentData().toInt();
        s.fixShapeSize = m_fixSize->currentData().toInt();
        s.depthResolution = m_resolution->currentData().toInt();
        m_config->SetSoundings(s);
    }
    // The flag belongs to the sounding list and not to the settings, so it is stored even when
    // there is no configuration.
    if (m_soundings)
        m_soundings->visible = m_display->isChecked();
    QDialog::accept();
}
