/*
 * Runs two modal-style option windows built on one pattern, for sections and for boundaries. Each
 * constructor builds the controls, keeps a backup of the configuration record and shows it through
 * Load(). Colours live in members beside their buttons, while the other values are read from the
 * controls on OK. Loading defaults writes to the configuration at once, which is why reject() has
 * to put the backup back. List visibility is separate from the record and changes on OK alone.
 */
#include "processing/ui/DialogDrawOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/DisplayOptionControls.h"
#include "foundation/Configuration.h"
#include "foundation/ui/FailureBox.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/Sections.h"

using namespace dlgtext;

namespace {

const char* const kOverwriteDefaults =
    "Are you sure you want to overwrite these settings with their default values ?";

// Fills a list with the numbers 1 to count and stores each number as the item's data. Index and
// value therefore differ by one: index 2 stands for 3. accept() reads the data, not the index.
QComboBox* NumberedList(int id, int count, const char* format)
{
    auto* list = Named(new QComboBox, id);
    for (int i = 1; i <= count; ++i)
        list->addItem(FormatInt(format, i), i);
    return list;
}

QPushButton* ColorButton(int id)
{
    auto* button = Named(new QPushButton, id);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could open the
    // colour picker instead of confirming the window.
    button->setAutoDefault(false);
    button->setMinimumWidth(60);
    return button;
}

// The "Load Defaults..." button and OK and Cancel, in a row added to the layout.
QPushButton* AddDefaultsAndOkCancel(QBoxLayout* layout, QDialog* dialog, int id)
{
    // The stretch after the defaults button pushes OK and Cancel to the far end of the row. The
    // button is returned unconnected, as each window has its own handler for it.
    auto* row = new QHBoxLayout;
    auto* defaults = Named(new QPushButton(QStringLiteral("Load Defaults...")), id);
    defaults->setAutoDefault(false);
    row->addWidget(defaults);
    row->addStretch();
    AddImageOkCancel(row, dialog);
    layout->addLayout(row);
    return defaults;
}

// Any answer but OK, closing the box included, counts as no.
bool ConfirmDefaults(QWidget* parent)
{
    return QMessageBox::question(parent, parent->windowTitle(), QString::fromLatin1(kOverwriteDefaults),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace

// The order matters towards the end: the controls must exist before Load() fills them, and the
// visibility box and label box must be set before UpdateControls() derives the enabled states from
// them.
CDialogSectionOptions::CDialogSectionOptions(CConfiguration* config, CSections* sections, QWidget* parent)
    : QDialog(parent), m_config(config), m_sections(sections)
{
    setObjectName(QStringLiteral("CDialogSectionOptions"));
    setWindowTitle(QStringLiteral("Section Display Options"));
    auto* top = new QVBoxLayout(this);
    m_display = Named(new QCheckBox(QStringLiteral("Display Sections")), IDC_DISPLAY);
    top->addWidget(m_display);
    auto* grid = new QGridLayout;
    m_labels = Named(new QCheckBox(QStringLiteral("Show Text Labels")), IDC_LABELS);
    auto* widthLabel = new QLabel(QStringLiteral("Line Width:"));
    m_width = NumberedList(IDC_LINE_WIDTH, 5, "%d px");
    auto* blobLabel = new QLabel(QStringLiteral("Blob Size:"));
    m_blob = NumberedList(IDC_BLOB, 9, "%d");
    auto* arrowLabel = new QLabel(QStringLiteral("Arrow Size:"));
    m_arrow = NumberedList(IDC_ARROW, 9, "%d");
    auto* lineColorLabel = new QLabel(QStringLiteral("Section Color:"));
    m_lineButton = ColorButton(IDC_LINE_COLOR);
    auto* fontLabel = new QLabel(QStringLiteral("Font Size:"));
    m_font = Named(new QLineEdit, IDC_FONT);
    m_units = NewDisplayOptionList(
        IDC_FONT_UNITS, {{QStringLiteral("Pixels"), 0}, {QStringLiteral("Meter"), 1}, {QStringLiteral("Feet"), 2}});
    auto* textColorLabel = new QLabel(QStringLiteral("Text Color:"));
    m_textButton = ColorButton(IDC_TEXT_COLOR);
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(m_width, 0, 1);
    grid->addWidget(blobLabel, 1, 0);
    grid->addWidget(m_blob, 1, 1);
    grid->addWidget(arrowLabel, 2, 0);
    grid->addWidget(m_arrow, 2, 1);
    grid->addWidget(lineColorLabel, 3, 0);
    grid->addWidget(m_lineButton, 3, 1);
    grid->addWidget(m_labels, 4, 0, 1, 3);
    grid->addWidget(fontLabel, 5, 0);
    grid->addWidget(m_font, 5, 1);
    grid->addWidget(m_units, 5, 2);
    grid->addWidget(textColorLabel, 6, 0);
    grid->addWidget(m_textButton, 6, 1);
    top->addLayout(grid);
    QPushButton* defaults = AddDefaultsAndOkCancel(top, this, IDC_DEFAULTS);
    // These follow the display box alone. The label box is among them, so it can be reached
    // whenever sections are displayed, even with the text controls below it disabled.
    m_shapeControls = {m_labels, widthLabel, m_width, blobLabel, m_blob, arrowLabel, m_arrow,
                       lineColorLabel, m_lineButton, defaults};
    m_textControls = {fontLabel, m_font, m_units, textColorLabel, m_textButton};

    // Starting choices made before the record is loaded: blob and arrow size 3, width 1 px, font
    // size in pixels.
    m_blob->setCurrentIndex(2);
    m_arrow->setCurrentIndex(2);
    m_width->setCurrentIndex(0);
    m_units->setCurrentIndex(0);

    // clicked fires for the user's clicks but not for setChecked(), so code that sets the boxes
    // itself must call UpdateControls() afterwards, as the constructor and OnLoadDefaults() do.
    connect(m_display, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_labels, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_textButton, &QPushButton::clicked, this, [this] { PickSwatchColor(m_textButton, m_textColor, this); });
    connect(m_lineButton, &QPushButton::clicked, this, [this] { PickSwatchColor(m_lineButton, m_lineColor, this); });
    connect(defaults, &QPushButton::clicked, this, &CDialogSectionOptions::OnLoadDefaults);

    // Without a configuration the backup keeps its default-constructed values, and those are what
    // the window shows.
    if (m_config)
        m_config->GetSections(m_backup);
    Load(m_backup);
    // With no section list the box starts ticked, so the controls are usable.
    m_display->setChecked(!m_sections || m_sections->visible);
    UpdateControls();
}

// Copies a record into the controls and the two colour members. It leaves the display box alone,
// since visibility is not part of the record, and it does not refresh the enabled states.
void CDialogSectionOptions::Load(const CSectionsSettings& s)
{
    m_labels->setChecked(s.displayTextLabels != 0);
    SelectDisplayOption(m_blob, s.sizeBlob);
    m_font->setText(FormatLong("%ld", s.sizeFont));
    SelectDisplayOption(m_arrow, s.sizeArrow);
    SelectDisplayOption(m_units, s.sizeUnits);
    m_textColor = s.textColor;
    m_lineColor = s.lineColor;
    ShowColorSwatch(m_textButton, m_textColor);
    ShowColorSwatch(m_lineButton, m_lineColor);
    SelectDisplayOption(m_width, s.lineWidth);
}

// The text controls need both boxes ticked. With sections displayed but labels off, the shape
// controls are enabled and the font and text colour ones are not.
void CDialogSectionOptions::UpdateControls()
{
    const bool display = m_display->isChecked();
    for (QWidget* w : m_shapeControls)
        w->setEnabled(display);
    for (QWidget* w : m_textControls)
        w->setEnabled(display && m_labels->isChecked());
}

// Puts the defaults into the configuration in memory straight away, without saving the file.
// Cancel can still undo this, because m_backup is not touched here.
void CDialogSectionOptions::OnLoadDefaults()
{
    if (!ConfirmDefaults(this))
        return;
    // A default-constructed record carries the default settings.
    const CSectionsSettings defaults;
    if (m_config)
        m_config->SetSections(defaults);
    Load(defaults);
    UpdateControls();
}

void CDialogSectionOptions::accept()
{
    // Starting from the configuration's present record keeps fields that this window does not
    // edit. After Load Defaults that record is the default one, so those fields are then defaults
    // too.
    CSectionsSettings s;
    if (m_config)
        m_config->GetSections(s);
    // Visibility is applied here and nowhere earlier, so reject() has nothing to restore for it.
    if (m_sections)
        m_sections->visible = m_display->isChecked();
    s.displayTextLabels = m_labels->isChecked() ? 1 : 0;
    s.sizeBlob = m_blob->currentData().toInt();
    s.sizeFont = ReadLong(m_font->text());
    s.sizeArrow = m_arrow->currentData().toInt();
    s.sizeUnits = m_units->currentData().toInt();
    s.textColor = m_textColor;
    s.lineColor = m_lineColor;
    s.lineWidth = m_width->currentData().toInt();
    if (m_config) {
        // The record must be in the configuration before the save, which is handed the
        // configuration and not the record. The window closes whatever the save's outcome.
        m_config->SetSections(s);
        SaveConfigurationTold(*m_config, this, QStringLiteral("section display settings"));
    }
    QDialog::accept();
}

// Escape ends up here as well as Cancel. The restore is needed even if no control was edited,
// since Load Defaults may already have replaced the record.
void CDialogSectionOptions::reject()
{
    if (m_config)
        m_config->SetSections(m_backup);
    QDialog::reject();
}

// Follows the same sequence as the section window: build, connect, take the backup, load it, then
// set the visibility box and the enabled states.
CDialogBoundaryOptions::CDialogBoundaryOptions(CConfiguration* config, CAreas* areas, QWidget* parent)
    : QDialog(parent), m_config(config), m_areas(areas)
{
    setObjectName(QStringLiteral("CDialogBoundaryOptions"));
    setWindowTitle(QStringLiteral("Boundary Display Options"));
    auto* top = new QVBoxLayout(this);
    m_display = Named(new QCheckBox(QStringLiteral("Display Boundaries")), IDC_DISPLAY);
    top->addWidget(m_display);
    auto* grid = new QGridLayout;
    auto* boundaryLabel = new QLabel(QStringLiteral("Boundary Color:"));
    m_boundaryButton = ColorButton(IDC_BOUNDARY_COLOR);
    auto* shorelineLabel = new QLabel(QStringLiteral("Shoreline Color:"));
    m_shorelineButton = ColorButton(IDC_SHORELINE_COLOR);
    auto* widthLabel = new QLabel(QStringLiteral("Line Width:"));
    m_width = NumberedList(IDC_LINE_WIDTH, 5, "%d px");
    m_points = Named(new QCheckBox(QStringLiteral("Show coordinates as points")), IDC_POINTS);
    auto* sizeLabel = new QLabel(QStringLiteral("Point Size:"));
    m_size = NumberedList(IDC_POINT_SIZE, 9, "%d");
    grid->addWidget(boundaryLabel, 0, 0);
    grid->addWidget(m_boundaryButton, 0, 1);
    grid->addWidget(shorelineLabel, 1, 0);
    grid->addWidget(m_shorelineButton, 1, 1);
    grid->addWidget(widthLabel, 2, 0);
    grid->addWidget(m_width, 2, 1);
    grid->addWidget(m_points, 3, 0, 1, 2);
    grid->addWidget(sizeLabel, 4, 0);
    grid->addWidget(m_size, 4, 1);
    top->addLayout(grid);
    QPushButton* defaults = AddDefaultsAndOkCancel(top, this, IDC_DEFAULTS);
    // Both colours, the width, the point box and the defaults button depend on the display box
    // alone; the point size also depends on the point box.
    m_lineControls = {m_points, widthLabel, m_width, boundaryLabel, m_boundaryButton,
                      shorelineLabel, m_shorelineButton, defaults};
    m_pointControls = {sizeLabel, m_size};

    // Starting choices before loading: point size 3 and width 1 px.
    m_size->setCurrentIndex(2);
    m_width->setCurrentIndex(0);

    connect(m_display, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_points, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_boundaryButton, &QPushButton::clicked, this,
            [this] { PickSwatchColor(m_boundaryButton, m_boundaryColor, this); });
    connect(m_shorelineButton, &QPushButton::clicked, this,
            [this] { PickSwatchColor(m_shorelineButton, m_shorelineColor, this); });
    connect(defaults, &QPushButton::clicked, this, &CDialogBoundaryOptions::OnLoadDefaults);

    if (m_config)
        m_config->GetBoundaries(m_backup);
    Load(m_backup);
    // A missing boundary list counts as visible, which leaves the controls enabled.
    m_display->setChecked(!m_areas || m_areas->visible);
    UpdateControls();
}

// The colours are kept in members because the buttons serve just as swatches; accept() stores the
// members.
void CDialogBoundaryOptions::Load(const CBoundariesSettings& s)
{
    m_boundaryColor = s.boundariesColor;
    m_shorelineColor = s.shorelinesColor;
    ShowColorSwatch(m_boundaryButton, m_boundaryColor);
    ShowColorSwatch(m_shorelineButton, m_shorelineColor);
    SelectDisplayOption(m_width, s.lineWidth);
    SelectDisplayOption(m_size, s.sizePoint);
    m_points->setChecked(s.displayCoordinates != 0);
}

// The point size is enabled when boundaries are displayed and their coordinates are shown as
// points; unticking either box disables it without losing the chosen size.
void CDialogBoundaryOptions::UpdateControls()
{
    const bool display = m_display->isChecked();
    for (QWidget* w : m_lineControls)
        w->setEnabled(display);
    for (QWidget* w : m_pointControls)
        w->setEnabled(display && m_points->isChecked());
}

void CDialogBoundaryOptions::OnLoadDefaults()
{
    if (!ConfirmDefaults(this))
        return;
    const CBoundariesSettings defaults;
    // Takes effect in memory before OK, so Cancel relies on reject() writing m_backup back.
    if (m_config)
        m_config->SetBoundaries(defaults);
    Load(defaults);
    UpdateControls();
}

void CDialogBoundaryOptions::accept()
{
    // Read first and then overwritten field by field, so that anything in the record without a
    // control here is carried over.
    CBoundariesSettings s;
    if (m_config)
        m_config->GetBoundaries(s);
    if (m_areas)
        m_areas->visible = m_display->isChecked();
    s.boundariesColor = m_boundaryColor;
    s.shorelinesColor = m_shorelineColor;
    s.lineWidth = m_width->currentData().toInt();
    s.sizePoint = m_size->currentData().toInt();
    s.displayCoordinates = m_points->isChecked() ? 1 : 0;
    if (m_config) {
        m_config->SetBoundaries(s);
        SaveConfigurationTold(*m_config, this, QStringLiteral("boundary display settings"));
    }
    QDialog::accept();
}

// Undoes a confirmed Load Defaults by writing back the record read at opening; the boundary list's
// visibility was never changed.
void CDialogBoundaryOptions::reject()
{
    if (m_config)
        m_config->SetBoundaries(m_backup);
    QDialog::reject();
}
