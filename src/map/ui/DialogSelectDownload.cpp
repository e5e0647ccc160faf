/*
 * Turns one of seven ways of pointing at a place into two corners in longitude and latitude. Modes
 * 1 to 3 take a centre point and the typed size; modes 4 to 7 take the extent of a listed object
 * in map coordinates and convert it. A click on a mode button goes through SetMode, which stores
 * the mode and lets UpdateControls enable the inputs that go with it. OK runs ComputeArea, which
 * fills results and so decides whether the dialog closes. The lists are filled once, in the
 * constructor, so ComputeArea looks the chosen object up again before it reads it.
 */
#include "map/ui/DialogSelectDownload.h"

#include <QDialogButtonBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeVertex.h"
#include "foundation/HelperGeometry.h"
#include "geodesy/Cfg.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/MapDialogHelpers.h"
#include "project/Areas.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;

namespace {

// The element of the list whose address the box's current entry holds; null when it has left the
// list (or nothing is chosen).
template <class T> T* Listed(const std::vector<T*>& elements, const QComboBox* box)
{
    // An empty box has index -1 and no data to compare, so the answer is null.
    if (box->currentIndex() < 0)
        return nullptr;
    // The stored address is compared as a plain number and not followed, so an entry whose object
    // has been deleted since the box was filled does no harm here.
    const auto address = box->currentData().value<quintptr>();
    for (T* e : elements)
        if (reinterpret_cast<quintptr>(e) == address)
            return e;
    return nullptr;
}

} // namespace

// Hands out a reference to one function object shared by all dialogs. Assigning to the returned
// reference installs a search; until then it is empty and OnFindAddress takes its other path.
std::function<bool(QWidget*, double&, double&)>& CDialogSelectDownload::AddressSearch()
{
    static std::function<bool(QWidget*, double&, double&)> search;
    return search;
}

CDialogSelectDownload::CDialogSelectDownload(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Download Area"));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Map Area Selection"));
    auto* grid = new QGridLayout(group);
    // Makes the button of mode m and keeps it under that index, so the order of the rows on screen
    // is free: mode 6 sits in the fourth row. Qt emits clicked for a user's click but not for
    // setChecked, so the setChecked in SetMode does not call SetMode again.
    auto radio = [this](int m, int id, const char* text) {
        m_modes[m] = Named(new QRadioButton(QString::fromLatin1(text)), id);
        connect(m_modes[m], &QRadioButton::clicked, this, [this, m]() { SetMode(m); });
        return m_modes[m];
    };
    m_findAddress = Named(new QPushButton(QStringLiteral("Find Address..")), 1400);
    m_waypoints = Named(new QComboBox, 1399);
    m_rawData = Named(new QComboBox, 1495);
    m_soundings = Named(new QComboBox, 1312);
    m_boundaries = Named(new QComboBox, 1212);
    m_layers = Named(new QComboBox, 1746);
    grid->addWidget(radio(1, 1144, "Use current GPS position as center"), 0, 0, 1, 2);
    grid->addWidget(radio(2, 1145, "Use address as center:"), 1, 0);
    grid->addWidget(m_findAddress, 1, 1);
    grid->addWidget(radio(3, 1394, "Use waypoint coordinates as center:"), 2, 0);
    grid->addWidget(m_waypoints, 2, 1);
    grid->addWidget(radio(6, 1397, "Calculate map boundaries from raw data file:"), 3, 0);
    grid->addWidget(m_rawData, 3, 1);
    grid->addWidget(radio(4, 1395, "Calculate map boundaries from sounding:"), 4, 0);
    grid->addWidget(m_soundings, 4, 1);
    grid->addWidget(radio(5, 1396, "Calculate map boundaries from boundary:"), 5, 0);
    grid->addWidget(m_boundaries, 5, 1);
    grid->addWidget(radio(7, 1745, "Calculate map boundaries from map layer:"), 6, 0);
    grid->addWidget(m_layers, 6, 1);
    grid->setColumnStretch(1, 1);
    top->addWidget(group);

    auto* size = Named(new QGroupBox(QStringLiteral("Map Dimensions (approximately)")), 1259);
    auto* sizeGrid = new QGridLayout(size);
    // Without a configuration the label stays "m", which agrees with the factor of 1.0 ComputeArea
    // uses in that case.
    QString unit = QStringLiteral("m");
    if (CCfg* cfg = MapContext().cfg)
        cfg->GetUnitShortName(cfg->GetHorizontalUnits(), unit);
    auto* widthLabel = Named(new QLabel(QStringLiteral("Width:")), 1258);
    auto* heightLabel = Named(new QLabel(QStringLiteral("Height:")), 1275);
    m_width = Named(new QLineEdit(QStringLiteral("500.00")), 1077);
    m_height = Named(new QLineEdit(QStringLiteral("500.00")), 1078);
    auto* widthUnit = Named(new QLabel(unit), 1253);
    auto* heightUnit = Named(new QLabel(unit), 1225);
    sizeGrid->addWidget(widthLabel, 0, 0);
    sizeGrid->addWidget(m_width, 0, 1);
    sizeGrid->addWidget(widthUnit, 0, 2);
    sizeGrid->addWidget(heightLabel, 1, 0);
    sizeGrid->addWidget(m_height, 1, 1);
    sizeGrid->addWidget(heightUnit, 1, 2);
    top->addWidget(size);
    // The seven widgets UpdateControls switches together. Their number has to match the size of
    // m_sizeWidgets, because the copy below does not check it.
    QWidget* sizeWidgets[] = {size, widthLabel, heightLabel, m_width, m_height, widthUnit, heightUnit};
    std::copy(std::begin(sizeWidgets), std::end(sizeWidgets), m_sizeWidgets);

    auto* notice = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Use this tool to determine the approximate area of the data to be downloaded "
                                           "using existing project data, layers or a home address nearby."));
    text->setWordWrap(true);
    notice->addWidget(icon, 0, Qt::AlignTop);
    notice->addWidget(text, 1);
    top->addLayout(notice);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Click here to open the documentation for the background map "
                                                     "downloader."),
                                      QStringLiteral("download-map"), this),
                      1);
    bottom->addWidget(mapui::OkCancel(this));
    top->addLayout(bottom);

    // The project's objects.
    CProjectLists& lists = ProjectLists();
    CSurveyApp* app = CSurveyApp::GetApp();
    // The entries of soundings, boundaries, waypoints and raw data files carry the object's
    // address as a number, which Listed later matches against the live list.
    if (app && app->soundings)
        for (int i = 0; i < app->soundings->GetCount(); ++i)
            m_soundings->addItem(app->soundings->GetAt(i)->name, QVariant::fromValue(reinterpret_cast<quintptr>(app->soundings->GetAt(i))));
    if (lists.areas)
        for (int i = 0; i < lists.areas->GetCount(); ++i) {
            CArea* area = lists.areas->GetAt(i);
            m_boundaries->addItem(style()->standardIcon(area->active ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon),
                                  area->name, QVariant::fromValue(reinterpret_cast<quintptr>(area)));
        }
    if (lists.waypoints)
        for (int i = 0; i < lists.waypoints->GetCount(); ++i)
            m_waypoints->addItem(lists.waypoints->GetAt(i)->name,
                                 QVariant::fromValue(reinterpret_cast<quintptr>(lists.waypoints->GetAt(i))));
    if (app && app->rawDataFiles)
        for (CRawDataFile* file : app->rawDataFiles->Files())
            m_rawData->addItem(file->name, QVariant::fromValue(reinterpret_cast<quintptr>(file)));
    // Layers carry their path instead of an address. A layer replaced by another one of the same
    // file is therefore still found by ComputeArea.
    if (CLayers* layers = MapContext().layers)
        for (int i = 0; i < layers->GetCount(); ++i)
            m_layers->addItem(layers->GetAt(i)->name, layers->GetAt(i)->path);
    // An empty list is left at index -1, which ComputeArea answers with false when its mode is
    // chosen.
    for (QComboBox* box : {m_soundings, m_boundaries, m_waypoints, m_rawData, m_layers})
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);

    connect(m_findAddress, &QPushButton::clicked, this, &CDialogSelectDownload::OnFindAddress);
    // Checking the button in code does not emit clicked, so SetMode does not run. The mode is
    // already 1 from its initialiser, and the controls are brought in line by the direct call
    // below.
    m_modes[1]->setChecked(true);
    UpdateControls();
}

// Null for a number outside 1 to 7. Slot 0 of the array stays empty so that the mode can be the
// index.
QRadioButton* CDialogSelectDownload::ModeButton(int m) const
{
    return m >= 1 && m <= 7 ? m_modes[m] : nullptr;
}

// Switches the mode from a click or from code. The address found earlier is dropped on each call,
// even when mode 2 is chosen again, so the search has to run after the mode is set. The number
// indexes m_modes directly and has to lie between 1 and 7.
void CDialogSelectDownload::SetMode(int m)
{
    mode = m;
    addressLatitude = addressLongitude = 0.0;
    // Needed when the call comes from code; after a click the button is checked already.
    if (m_modes[m] && !m_modes[m]->isChecked())
        m_modes[m]->setChecked(true);
    UpdateControls();
}

// Enables the one input that belongs to the mode. Mode 1 has none, as it reads the live position.
void CDialogSelectDownload::UpdateControls()
{
    m_findAddress->setEnabled(mode == 2);
    m_waypoints->setEnabled(mode == 3);
    m_soundings->setEnabled(mode == 4);
    m_boundaries->setEnabled(mode == 5);
    m_rawData->setEnabled(mode == 6);
    m_layers->setEnabled(mode == 7);
    // The size counts for the centre modes alone; from mode 4 on the object's extent gives it.
    for (QWidget* w : m_sizeWidgets)
        w->setEnabled(mode >= 1 && mode <= 3);
}

void CDialogSelectDownload::OnFindAddress()
{
    auto& search = AddressSearch();
    // With no search installed the application runs its own dialog for the request, and the stored
    // address stays as it was.
    if (!search) {
        if (CSurveyApp* app = CSurveyApp::GetApp())
            app->RunDialog(QStringLiteral("CDialogFindAddress"), this, QStringLiteral("Find Address"));
        return;
    }
    double lat = 0.0, lon = 0.0;
    // The position is taken over only on true, so a search that fails or is cancelled leaves the
    // previous one in place.
    if (search(this, lat, lon)) {
        addressLatitude = lat;
        addressLongitude = lon;
    }
}

// Works in two branches: a centre with a size for modes 1 to 3, an object's extent for the others.
// The array results is written just before a return of true, so after a false it still holds its
// former values.
bool CDialogSelectDownload::ComputeArea()
{
    CCfg* cfg = MapContext().cfg;
    if (mode >= 1 && mode <= 3) {
        const double w = ReadDouble(m_width->text());
        const double h = ReadDouble(m_height->text());
        // Both sides must be greater than zero; a zero or negative one makes the area fail and
        // keeps the dialog open.
        if (w <= 0.0 || h <= 0.0)
            return false;
        double lat = 0.0, lon = 0.0;
        if (mode == 1) {
            CSurveyApp* app = CSurveyApp::GetApp();
            const CGlobalData* live = app && app->mobiles ? app->mobiles->GetActiveData() : nullptr;
            // Latitude and longitude both at exactly 0 stand for "no position", here as well as
            // for the address and the waypoint below. A position with just one of them at 0 is
            // accepted.
            if (!live || (live->latitude == 0.0 && live->longitude == 0.0))
                return false;
            lat = live->latitude;
            lon = live->longitude;
        } else if (mode == 2) {
            if (addressLatitude == 0.0 && addressLongitude == 0.0)
                return false;
            lat = addressLatitude;
            lon = addressLongitude;
        } else {
            const CProjectLists& lists = ProjectLists();
            CWaypoint* waypoint = lists.waypoints ? Listed(lists.waypoints->Elements(), m_waypoints) : nullptr;
            if (!waypoint || (waypoint->latitude == 0.0 && waypoint->longitude == 0.0))
                return false;
            lat = waypoint->latitude;
            lon = waypoint->longitude;
        }
        // The dimensions are in the horizontal unit, the distance to the corners in metres.
        const double toMetres = cfg ? cfg->HorizontalUnitsToMetres(1.0) : 1.0;
        // Half the diagonal of the rectangle is the distance from the centre to a corner. For 500
        // by 500 it is the root of 250² + 250², about 353.55, which the factor then turns into
        // metres.
        const double r = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2)) * toMetres;
        double nwLat = 0, nwLon = 0, seLat = 0, seLon = 0;
        // Bearing 315 leads to the north-west corner, and the opposite bearing 135 to the
        // south-east one.
        VincentyDirect(lat, lon, 315.0, r, nwLat, nwLon);
        VincentyDirect(lat, lon, 135.0, r, seLat, seLon);
        results[0] = nwLon;
        results[1] = nwLat;
        results[2] = seLon;
        results[3] = seLat;
        return true;
    }
    // The extents below are in map coordinates and cannot be converted without the configuration.
    // The centre modes above manage without it, because they start from latitude and longitude.
    if (!cfg)
        return false;
    // The limits start reversed so that the first vertex of a boundary replaces all four of them.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    // The choice is looked up in its list again: the lists may have changed while the window was open
    // (a job adding a map replaces a listed layer of the same file).
    CSurveyApp* app = CSurveyApp::GetApp();
    const CProjectLists& lists = ProjectLists();
    switch (mode) {
    case 4: {
        CSounding* sounding = app && app->soundings ? Listed(app->soundings->Elements(), m_soundings) : nullptr;
        if (!sounding)
            return false;
        sounding->GetBounds(minX, minY, maxX, maxY);
        break;
    }
    case 5: {
        CArea* area = lists.areas ? Listed(lists.areas->Elements(), m_boundaries) : nullptr;
        if (!area)
            return false;
        for (int i = 0; i < area->GetVertexCount(); ++i) {
            const CShapeVertex* v = area->GetVertex(i);
            minX = std::min(minX, v->x);
            maxX = std::max(maxX, v->x);
            minY = std::min(minY, v->y);
            maxY = std::max(maxY, v->y);
        }
        break;
    }
    case 6: {
        CRawDataFile* file = app && app->rawDataFiles ? Listed(app->rawDataFiles->Files(), m_rawData) : nullptr;
        if (!file)
            return false;
        file->GetGridExtent(minX, minY, maxX, maxY);
        break;
    }
    // Reached with mode 7. The layer is searched by the path stored in its entry, and its extent
    // is read from its own fields.
    default: {
        CLayers* layers = MapContext().layers;
        const CLayer* layer = layers && m_layers->currentIndex() >= 0 ? layers->Find(m_layers->currentData().toString()) : nullptr;
        if (!layer)
            return false;
        minX = layer->minX;
        minY = layer->minY;
        maxX = layer->maxX;
        maxY = layer->maxY;
        break;
    }
    }
    // The conversion takes y before x and gives latitude before longitude, while results holds
    // longitude first. That is why the indexes run 1, 0 and 3, 2.
    cfg->MapToWGS84(minY, minX, results[1], results[0]);
    cfg->MapToWGS84(maxY, maxX, results[3], results[2]);
    return true;
}

// Closes the dialog only with an area worked out. Otherwise it stays open without a message and
// the user can change the inputs.
void CDialogSelectDownload::accept()
{
    if (ComputeArea())
        QDialog::accept();
}
