/*
 * Edits how routes are drawn through one CRouteSettings record, plus the route list's visible
 * flag. The constructor reads the stored record into m_backup and Load copies a record into the
 * controls; accept goes the other way and writes the controls to the configuration. Load Defaults
 * writes to the configuration at once, before OK, which is why reject has to put m_backup back.
 * UpdateControls derives the enabled states from the three check boxes and has to run after code
 * has set them.
 */
#include "exchange/ui/DialogRouteOptions.h"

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
#include "project/Waypoints.h"

using namespace dlgtext;

namespace {

// The number is kept as item data, so accept reads currentData and never parses the text: with "%d
// px" the third entry reads "3 px" and carries 3.
QComboBox* RouteNumberList(int id, int count, const char* format)
{
    auto* list = Named(new QComboBox, id);
    for (int i = 1; i <= count; ++i)
        list->addItem(FormatInt(format, i), i);
    return list;
}

QPushButton* RouteColorButton(int id)
{
    auto* button = Named(new QPushButton, id);
    // Qt makes push buttons in a dialog auto-default; without this, Enter on a focused colour
    // button would open the picker.
    button->setAutoDefault(false);
    button->setMinimumWidth(60);
    return button;
}

} // namespace

CDialogRouteOptions::CDialogRouteOptions(CConfiguration* config, CRoutes* routes, QWidget* parent)
    : QDialog(parent), m_config(config), m_routes(routes)
{
    setObjectName(QStringLiteral("CDialogRouteOptions"));
    setWindowTitle(QStringLiteral("Route Display Options"));
    auto* top = new QVBoxLayout(this);
    m_display = Named(new QCheckBox(QStringLiteral("Display Routes")), IDC_DISPLAY);
    top->addWidget(m_display);
    auto* grid = new QGridLayout;
    m_labels = Named(new QCheckBox(QStringLiteral("Show Text Labels")), IDC_LABELS);
    m_blobAtStart = Named(new QCheckBox(QStringLiteral("Indicate start of route with a blob")), IDC_BLOB_AT_START);
    auto* widthLabel = new QLabel(QStringLiteral("Line Width:"));
    m_width = RouteNumberList(IDC_LINE_WIDTH, 5, "%d px");
    auto* blobLabel = new QLabel(QStringLiteral("Blob Size:"));
    m_blob = RouteNumberList(IDC_BLOB, 9, "%d");
    auto* arrowLabel = new QLabel(QStringLiteral("Arrow Size:"));
    m_arrow = RouteNumberList(IDC_ARROW, 9, "%d");
    auto* lineColorLabel = new QLabel(QStringLiteral("Route Color:"));
    m_lineButton = RouteColorButton(IDC_LINE_COLOR);
    auto* fontLabel = new QLabel(QStringLiteral("Font Size:"));
    m_font = Named(new QLineEdit, IDC_FONT);
    m_units = NewDisplayOptionList(
        IDC_FONT_UNITS, {{QStringLiteral("Pixels"), 0}, {QStringLiteral("Meter"), 1}, {QStringLiteral("Feet"), 2}});
    auto* textColorLabel = new QLabel(QStringLiteral("Text Color:"));
    m_textButton = RouteColorButton(IDC_TEXT_COLOR);
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(m_width, 0, 1);
    grid->addWidget(arrowLabel, 1, 0);
    grid->addWidget(m_arrow, 1, 1);
    grid->addWidget(lineColorLabel, 2, 0);
    grid->addWidget(m_lineButton, 2, 1);
    grid->addWidget(m_blobAtStart, 3, 0, 1, 3);
    grid->addWidget(blobLabel, 4, 0);
    grid->addWidget(m_blob, 4, 1);
    grid->addWidget(m_labels, 5, 0, 1, 3);
    grid->addWidget(fontLabel, 6, 0);
    grid->addWidget(m_font, 6, 1);
    grid->addWidget(m_units, 6, 2);
    grid->addWidget(textColorLabel, 7, 0);
    grid->addWidget(m_textButton, 7, 1);
    top->addLayout(grid);
    auto* row = new QHBoxLayout;
    auto* defaults = Named(new QPushButton(QStringLiteral("Load Defaults...")), IDC_DEFAULTS);
    defaults->setAutoDefault(false);
    row->addWidget(defaults);
    row->addStretch();
    AddImageOkCancel(row, this);
    top->addLayout(row);
    // UpdateControls greys a group as a whole, labels included. m_labels and m_blobAtStart belong
    // to this group, and each also steers one of the two groups below.
    m_routeControls = {m_labels, m_blobAtStart, widthLabel, m_width, arrowLabel, m_arrow,
                       lineColorLabel, m_lineButton, defaults};
    m_blobControls = {blobLabel, m_blob};
    m_textControls = {fontLabel, m_font, m_units, textColorLabel, m_textButton};

    // The choices a stored value outside the lists leaves shown.
    m_width->setCurrentIndex(0);
    // Index 2 is the number 3, since these lists count from 1.
    m_blob->setCurrentIndex(2);
    m_arrow->setCurrentIndex(2);
    m_units->setCurrentIndex(0);

    // clicked comes from the user, not from setChecked, so the states set by code below and in
    // Load do not arrive here; that is why UpdateControls is called by hand after them.
    for (QCheckBox* box : {m_display, m_labels, m_blobAtStart})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_textButton, &QPushButton::clicked, this, [this] { PickSwatchColor(m_textButton, m_textColor, this); });
    connect(m_lineButton, &QPushButton::clicked, this, [this] { PickSwatchColor(m_lineButton, m_lineColor, this); });
    connect(defaults, &QPushButton::clicked, this, &CDialogRouteOptions::OnLoadDefaults);

    // Without a configuration m_backup keeps its default-constructed values, and those are shown.
    if (m_config)
        m_config->GetRoute(m_backup);
    Load(m_backup);
    m_display->setChecked(!m_routes || m_routes->visible);
    UpdateControls();
}

// Leaves the Display Routes box alone: that flag lives in the route list and is not part of the
// record.
void CDialogRouteOptions::Load(const CRouteSettings& s)
{
    m_labels->setChecked(s.displayTextLabels != 0);
    m_blobAtStart->setChecked(s.displayBlobAtStart != 0);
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

// A group needs Display Routes and its own box: with routes shown and the blob box clear, the blob
// size is grey while the line width stays usable. Disabled boxes keep their check mark, so accept
// still stores it.
void CDialogRouteOptions::UpdateControls()
{
    const bool display = m_display->isChecked();
    for (QWidget* w : m_routeControls)
        w->setEnabled(display);
    for (QWidget* w : m_blobControls)
        w->setEnabled(display && m_blobAtStart->isChecked());
    for (QWidget* w : m_textControls)
        w->setEnabled(display && m_labels->isChecked());
}

void CDialogRouteOptions::OnLoadDefaults()
{
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Are you sure you want to overwrite these settings with their default values ?"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The defaults go into the configuration before OK is pressed. m_backup is not touched, so
    // Cancel can still undo this.
    const CRouteSettings defaults;
    if (m_config)
        m_config->SetRoute(defaults);
    Load(defaults);
    UpdateControls();
}

void CDialogRouteOptions::accept()
{
    if (!m_config || !m_routes) {
        QDialog::accept();
        return;
    }
    // The stored record is read again and then overwritten field by field, so a field without a
    // control here keeps its stored value.
    CRouteSettings s;
    m_config->GetRoute(s);
    m_routes->visible = m_display->isChecked();
    s.displayTextLabels = m_labels->isChecked() ? 1 : 0;
    s.displayBlobAtStart = m_blobAtStart->isChecked() ? 1 : 0;
    s.textColor = m_textColor;
    s.lineColor = m_lineColor;
    s.sizeFont = ReadLong(m_font->text());
    s.sizeUnits = m_units->currentData().toInt();
    s.sizeBlob = m_blob->currentData().toInt();
    s.sizeArrow = m_arrow->currentData().toInt();
    s.lineWidth = m_width->currentData().toInt();
    m_config->SetRoute(s);
    SaveConfigurationTold(*m_config, this, QStringLiteral("route display settings"));
    QDialog::accept();
}

// The visible flag needs no restoring, because accept is the one place here that writes it.
void CDialogRouteOptions::reject()
{
    if (m_config)
        m_config->SetRoute(m_backup);
    QDialog::reject();
}
