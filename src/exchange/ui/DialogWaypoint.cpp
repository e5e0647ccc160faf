/*
 * Edits one waypoint through a modal form: name, position in geographic or projected coordinates,
 * symbol, colours and photo path. The constructor builds the controls, loads the display settings
 * and ends in ShowWaypoint, which copies the waypoint into the fields; ApplyToWaypoint copies them
 * back on OK and before an address result is stored. Between the two, the colours live in members
 * and the position texts as first shown are remembered, so an untouched position is not rewritten
 * from its rounded display. The position held at opening is kept as well, for Cancel to restore.
 */
#include "exchange/ui/DialogWaypoint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/DisplayOptionControls.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogFindAddress.h"
#include "geodesy/ui/DialogImages.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"
#include "project/ui/ProjectDialogHooks.h"

using namespace dlgtext;

namespace {

// Stands in the photo field while no image is chosen. ApplyToWaypoint recognises it by its leading
// '<' and stores an empty path instead, and OnShowPhoto refuses it for the same character, so a
// reworded text must still begin with '<'.
const char kNoPhoto[] = "<Click the 'Browse...' button to select an image>";

// Auto-default is switched off, as for the other buttons beside OK, so that Enter in a field
// presses OK and does not open a colour picker.
QPushButton* WaypointColorButton(int id)
{
    auto* button = Named(new QPushButton, id);
    button->setAutoDefault(false);
    button->setMinimumWidth(60);
    return button;
}

} // namespace

// Returns a reference to one function shared by all instances, so a caller can assign its own
// search. While it is empty, OnFindAddress opens the address dialog; a replacement has to return
// true and fill latitude and longitude when it finds something.
std::function<bool(QWidget*, double&, double&)>& CDialogWaypoint::AddressSearch()
{
    static std::function<bool(QWidget*, double&, double&)> search;
    return search;
}

CDialogWaypoint::CDialogWaypoint(CWaypoint* waypoint, int mode, CWaypoints* list, CCfg* cfg,
                                 CConfiguration* configuration, QWidget* parent)
    : QDialog(parent), m_waypoint(waypoint), m_mode(mode), m_list(list), m_cfg(cfg), m_configuration(configuration)
{
    setObjectName(QStringLiteral("CDialogWaypoint"));
    setWindowTitle(QStringLiteral("Edit Waypoint(s)"));
    auto* top = new QVBoxLayout(this);

    auto* position = new QGroupBox(QStringLiteral("Waypoint"));
    auto* grid = new QGridLayout(position);
    m_label = Named(new QLineEdit, IDC_LABEL);
    m_firstLabel = Named(new QLabel(QStringLiteral("Latitude:")), IDC_FIRST_LABEL);
    m_secondLabel = Named(new QLabel(QStringLiteral("Longitude:")), IDC_SECOND_LABEL);
    m_first = Named(new CEditLatLon, IDC_FIRST);
    m_second = Named(new CEditLatLon, IDC_SECOND);
    m_find = Named(new QPushButton(DialogButtonImage(577), QStringLiteral("Find Address...")), IDC_FIND_ADDRESS);
    m_find->setAutoDefault(false);
    m_projection = Named(new QCheckBox(QStringLiteral("Show position in northing / easting coordinates")),
                         IDC_PROJECTION);
    grid->addWidget(new QLabel(QStringLiteral("Label:")), 0, 0);
    grid->addWidget(m_label, 0, 1, 1, 2);
    grid->addWidget(m_firstLabel, 1, 0);
    grid->addWidget(m_first, 1, 1);
    grid->addWidget(m_find, 1, 2, 2, 1);
    grid->addWidget(m_secondLabel, 2, 0);
    grid->addWidget(m_second, 2, 1);
    grid->addWidget(m_projection, 3, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 200);
    top->addWidget(position);

    auto* display = new QGroupBox(QStringLiteral("Display"));
    auto* dgrid = new QGridLayout(display);
    m_symbol = Named(new QComboBox, IDC_SYMBOL);
    m_symbol->setIconSize(QSize(16, 16));
    m_drawLabel = Named(new QCheckBox(QStringLiteral("Draw waypoint label")), IDC_DRAW_LABEL);
    m_textButton = WaypointColorButton(IDC_TEXT_COLOR);
    m_labelButton = WaypointColorButton(IDC_LABEL_COLOR);
    m_transparent = Named(new QCheckBox(QStringLiteral("Transparent label ")), IDC_TRANSPARENT);
    dgrid->addWidget(new QLabel(QStringLiteral("Symbol:")), 0, 0);
    dgrid->addWidget(m_symbol, 0, 1, 1, 3);
    dgrid->addWidget(m_drawLabel, 1, 0, 1, 4);
    dgrid->addWidget(new QLabel(QStringLiteral("Text Color:")), 2, 0);
    dgrid->addWidget(m_textButton, 2, 1);
    dgrid->addWidget(new QLabel(QStringLiteral("Label Color:")), 2, 2);
    dgrid->addWidget(m_labelButton, 2, 3);
    dgrid->addWidget(m_transparent, 3, 0, 1, 4);
    top->addWidget(display);

    auto* photoBox = new QGroupBox(QStringLiteral("Photo"));
    auto* prow = new QHBoxLayout(photoBox);
    m_photo = Named(new QLineEdit(QString::fromLatin1(kNoPhoto)), IDC_PHOTO);
    m_photo->setReadOnly(true);
    auto* browse = Named(new QPushButton(QStringLiteral("Browse...")), IDC_BROWSE);
    auto* show = Named(new QPushButton(QStringLiteral("Show...")), IDC_SHOW);
    browse->setAutoDefault(false);
    show->setAutoDefault(false);
    prow->addWidget(new QLabel(QStringLiteral("Image File:")));
    prow->addWidget(m_photo, 1);
    prow->addWidget(browse);
    prow->addWidget(show);
    top->addWidget(photoBox);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = Named(new QPushButton(DialogButtonImage(351), QStringLiteral("OK")), 1);
    auto* cancel = Named(new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel")), 2);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    top->addLayout(row);

    connect(ok, &QPushButton::clicked, this, &CDialogWaypoint::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialogWaypoint::reject);
    connect(m_find, &QPushButton::clicked, this, &CDialogWaypoint::OnFindAddress);
    connect(browse, &QPushButton::clicked, this, &CDialogWaypoint::OnBrowse);
    connect(show, &QPushButton::clicked, this, &CDialogWaypoint::OnShowPhoto);
    // Connected to clicked, which setChecked does not emit: setting the box from the stored
    // setting below therefore neither writes the configuration nor reloads the fields.
    connect(m_projection, &QCheckBox::clicked, this, &CDialogWaypoint::OnProjectionClicked);
    // Both colours stay in the members after a pick and reach the waypoint only through
    // ApplyToWaypoint.
    connect(m_textButton, &QPushButton::clicked, this, [this] { PickSwatchColor(m_textButton, m_textColor, this); });
    connect(m_labelButton, &QPushButton::clicked, this, [this] { PickSwatchColor(m_labelButton, m_labelColor, this); });

    if (m_configuration) {
        CGlobalSettings globals;
        m_configuration->GetGlobals(globals);
        m_useProjection = globals.useProjection != 0;
        CUnitsSettings units;
        m_configuration->GetUnits(units);
        // Formats 0 to 2 are accepted for geographic display and any other stored value falls back
        // to 0, so 5 becomes 0. ShowWaypoint uses format 3 for projected coordinates, which must
        // not come in through this setting.
        m_style = units.displayFormat >= 0 && units.displayFormat <= 2 ? units.displayFormat : 0;
    }
    m_projection->setChecked(m_useProjection);
    // Black on white gives the swatches a defined state even when ShowWaypoint returns early for
    // lack of a waypoint or configuration.
    SetColors(0x000000, 0xFFFFFF);
    CSymbolSet symbols;
    std::vector<QImage> images;
    symbols.CopyImageList(images);
    for (CSymbol* s = symbols.GetFirst(); s; s = symbols.GetNext()) {
        // Disabled symbols are not offered. A waypoint that already uses one finds no entry in the
        // list and keeps its symbol on OK, see ApplyToWaypoint.
        if (!s->enabled)
            continue;
        QIcon icon;
        if (s->imageIndex >= 0 && static_cast<std::size_t>(s->imageIndex) < images.size())
            icon = QIcon(QPixmap::fromImage(images[static_cast<std::size_t>(s->imageIndex)]));
        // The image index travels as item data, since the row number differs from it once a symbol
        // is skipped; ShowWaypoint searches by it and ApplyToWaypoint reads it back. A symbol
        // whose index lies outside the image list is still listed, without an icon.
        m_symbol->addItem(icon, s->name, s->imageIndex);
    }
    if (m_waypoint) {
        // Taken before anything can change the waypoint, because OnFindAddress writes a found
        // position into it while the window is still open.
        m_openLatitude = m_waypoint->latitude;
        m_openLongitude = m_waypoint->longitude;
    }
    // Mode 1 locks the name and position and leaves the display and photo settings editable. Mode
    // 0 matters in accept, where the waypoint is added to the list.
    if (m_mode == 1) {
        m_label->setEnabled(false);
        m_first->setEnabled(false);
        m_second->setEnabled(false);
        m_find->setEnabled(false);
    }
    // Has to come last: it needs the filled symbol list for its search, and the projection flag
    // and format read above.
    ShowWaypoint();
}

CDialogWaypoint::~CDialogWaypoint() = default;

// Drops the top byte of both values, because in a waypoint's backColor that byte carries the
// transparent flag and not a colour.
void CDialogWaypoint::SetColors(std::uint32_t text, std::uint32_t label)
{
    m_textColor = text & 0xFFFFFF;
    m_labelColor = label & 0xFFFFFF;
    ShowColorSwatch(m_textButton, m_textColor);
    ShowColorSwatch(m_labelButton, m_labelColor);
}

// Loads the fields from the waypoint, in the coordinate system currently selected. It runs at
// opening, after an address was found and after the projection box was clicked.
void CDialogWaypoint::ShowWaypoint()
{
    if (!m_cfg || !m_configuration || !m_waypoint)
        return;
    if (m_useProjection) {
        double northing = 0.0, easting = 0.0;
        // The two edit fields serve both systems: northing goes through the latitude setter and
        // easting through the longitude setter, and ApplyToWaypoint reads them back the same way.
        m_cfg->WGS84ToMap(m_waypoint->latitude, m_waypoint->longitude, northing, easting);
        m_firstLabel->setText(QStringLiteral("Northing:"));
        m_secondLabel->setText(QStringLiteral("Easting:"));
        m_first->SetFormat(3);
        m_second->SetFormat(3);
        m_first->SetLatitude(northing);
        m_second->SetLongitude(easting);
    } else {
        m_firstLabel->setText(QStringLiteral("Latitude:"));
        m_secondLabel->setText(QStringLiteral("Longitude:"));
        m_first->SetFormat(m_style);
        m_second->SetFormat(m_style);
        m_first->SetLatitude(m_waypoint->latitude);
        m_second->SetLongitude(m_waypoint->longitude);
    }
    // Remembers the texts exactly as displayed, after format and value are set. ApplyToWaypoint
    // compares against them to tell whether the user edited the position, so they must be renewed
    // whenever the fields are refilled.
    m_shownFirst = m_first->displayText();
    m_shownSecond = m_second->displayText();
    m_label->setText(m_waypoint->name);
    if (!m_waypoint->photoFile.isEmpty())
        m_photo->setText(m_waypoint->photoFile);
    // An unknown symbol gives index -1, which leaves the box without a selection.
    m_symbol->setCurrentIndex(m_symbol->findData(m_waypoint->symbol));
    SetColors(m_waypoint->textColor, m_waypoint->backColor);
    m_drawLabel->setChecked(m_waypoint->label);
    // Any nonzero top byte counts as transparent.
    m_transparent->setChecked((m_waypoint->backColor & 0xFF000000u) != 0);
}

// Writes the fields into the waypoint. Name, photo, symbol and colours are stored even when the
// position is rejected.
void CDialogWaypoint::ApplyToWaypoint()
{
    if (!m_cfg || !m_configuration || !m_waypoint)
        return;
    m_waypoint->name = m_label->text();
    m_waypoint->photoFile = m_photo->text().startsWith(QLatin1Char('<')) ? QString() : m_photo->text();
    double latitude = 0.0, longitude = 0.0;
    bool read = true;
    if (m_first->displayText() == m_shownFirst && m_second->displayText() == m_shownSecond) {
        // The fields still show the waypoint's own position, rounded: it stays where it is.
        latitude = m_waypoint->latitude;
        longitude = m_waypoint->longitude;
    } else if (m_useProjection) {
        const double northing = m_first->GetLatitude();
        const double easting = m_second->GetLongitude();
        // The finite test comes first, so an unreadable number never reaches the conversion; a
        // return value of 0 means it succeeded.
        read = std::isfinite(northing) && std::isfinite(easting) &&
               m_cfg->MapToWGS84(northing, easting, latitude, longitude) == 0;
    } else {
        latitude = m_first->GetLatitude();
        longitude = m_second->GetLongitude();
    }
    // A position that cannot be read (or converted) keeps the waypoint where it was.
    if (read && std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0) {
        // Both coordinates are taken or neither. The limits 90 and 180 themselves pass, while a
        // NaN fails the comparison, so the geographic branch needs no finite test of its own.
        m_waypoint->latitude = latitude;
        m_waypoint->longitude = longitude;
    }
    // Without a selection the waypoint keeps the symbol it had.
    if (m_symbol->currentIndex() >= 0)
        m_waypoint->symbol = m_symbol->currentData().toInt();
    m_waypoint->label = m_drawLabel->isChecked();
    m_waypoint->textColor = m_textColor & 0xFFFFFF;
    // Packs colour and flag into one value: label colour 0xFFFF00 is stored as 0xFFFFFF00 when
    // transparent and as 0x00FFFF00 when not.
    m_waypoint->backColor = (m_labelColor & 0xFFFFFF) | (m_transparent->isChecked() ? 0xFF000000u : 0u);
}

void CDialogWaypoint::OnFindAddress()
{
    double latitude = 0.0, longitude = 0.0;
    bool found = false;
    if (AddressSearch()) {
        found = AddressSearch()(this, latitude, longitude);
    } else {
        CDialogFindAddress search(this, m_cfg, m_configuration);
        found = search.exec() == QDialog::Accepted;
        latitude = search.GetLatitude();
        longitude = search.GetLongitude();
    }
    if (!found || !m_waypoint)
        return;
    // The order matters. The other fields are saved first, because ShowWaypoint reloads them all
    // from the waypoint; the found position follows, since ApplyToWaypoint could otherwise
    // overwrite it with what was typed.
    ApplyToWaypoint();
    m_waypoint->latitude = latitude;
    m_waypoint->longitude = longitude;
    ShowWaypoint();
}

void CDialogWaypoint::OnBrowse()
{
    const QString path = ChooseProjectFile(
        this, false, QString(), QStringLiteral("Image Files (*.png)(*.gif)(*.jpg)(*.bmp)(*.tif)|*.png;*.gif;*.jpg;*.bmp;*.tif||"));
    if (!path.isEmpty())
        m_photo->setText(path);
}

void CDialogWaypoint::OnShowPhoto()
{
    const QString path = m_photo->text();
    if (path.isEmpty() || path.contains(QLatin1Char('<')) || path.contains(QLatin1Char('>'))) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("You did not specify a valid filename."));
        return;
    }
    // The photo is shown here, as a picture: a path from a project made elsewhere is never handed
    // to the desktop to open (it could name a program).
    QImageReader reader(path);
    const QImage image = reader.read();
    // A missing file and one that is not a readable image both end here, as the reader returns a
    // null image for either.
    if (image.isNull()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Failed to display image file"));
        return;
    }
    // Lives on the heap because open() returns at once; it is deleted when closed, or with this
    // dialog as its parent.
    auto* viewer = new QDialog(this);
    viewer->setObjectName(QStringLiteral("photo"));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(path);
    auto* layout = new QVBoxLayout(viewer);
    auto* area = new QScrollArea;
    auto* picture = new QLabel;
    // Set before the label goes into the scroll area, which sizes the widget from its size hint at
    // that moment.
    picture->setPixmap(QPixmap::fromImage(image));
    area->setWidget(picture);
    layout->addWidget(area);
    // The 40 pixels leave room around the picture: 640 x 480 opens at 680 x 520, while 4000 x 3000
    // is held to 1000 x 800 and scrolls.
    viewer->resize(std::min(image.width() + 40, 1000), std::min(image.height() + 40, 800));
    viewer->open();
}

void CDialogWaypoint::OnProjectionClicked()
{
    m_useProjection = m_projection->isChecked();
    if (m_configuration) {
        CGlobalSettings globals;
        // The settings are read, changed in one member and written back whole, so the other global
        // settings keep their values.
        m_configuration->GetGlobals(globals);
        globals.useProjection = m_useProjection ? 1 : 0;
        m_configuration->SetGlobals(globals);
    }
    ShowWaypoint();
}

void CDialogWaypoint::accept()
{
    ApplyToWaypoint();
    // The waypoint is filled in before it joins the list, and the Contains test keeps one that is
    // already there from being added twice.
    if (m_mode == 0 && m_list && m_waypoint && !m_list->Contains(m_waypoint))
        m_list->Add(m_waypoint);
    QDialog::accept();
}

// Puts back the position held at opening, which undoes one that an address search had already
// written.
void CDialogWaypoint::reject()
{
    if (m_waypoint) {
        m_waypoint->latitude = m_openLatitude;
        m_waypoint->longitude = m_openLongitude;
    }
    QDialog::reject();
}
