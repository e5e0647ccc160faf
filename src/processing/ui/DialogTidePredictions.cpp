/*
 * Predicts the tide of one station for one day, draws it as a curve and writes it to a tide file.
 * The constructor fills the country and station boxes from the geodesy database, copies the
 * selected station's datum and time offset into the edit boxes and draws; later changes repeat
 * these steps from the point they affect. Curve and file both reload the station's constituents,
 * read datum and offset back from the edit boxes and take their levels from Level, so a typed
 * value counts in both. m_filling keeps the selection handlers quiet while the lists are rebuilt.
 */
#include "processing/ui/DialogTidePredictions.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "echogram/ui/MFCGraph.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "platform/PlatformPaths.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"
#include "platform/Profile.h"
#include "processing/TidalConstituentFile.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Tides.h"
#include "shell/dialogs/FileChooser.h"

const char* const CDialogTidePredictions::kSection = "Preferences\\TidePredictions";
const char* const CDialogTidePredictions::kHelpText =
    "Use the \"Tide Prediction\" tool to generate an estimate of the tide levels during your survey. To "
    "export the tidal curve as tide file for use in post processing, click the \"Save...\" button.";
std::function<int(QWidget*, std::int32_t)> CDialogTidePredictions::stationManager;

namespace {

// Degrees to radians: a phase of 90 in the database becomes 90 * pi / 180 = 1.5708.
constexpr double kTideDialogRad = 3.14159265358979323846 / 180.0;

// A number typed in a box, read as the C library reads it: empty or invalid text gives 0.
double TideDialogNumber(const QString& text)
{
    // strtod stops at the first character that does not fit, so a box holding 1.5m counts as 1.5.
    const QByteArray bytes = text.toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

// Opens geo.db as the geodesy settings do: the factory copy is put in place on first use and a
// missing database is never created empty. False, with the sentence that names the file and the
// reason in 'failure' when given, when it cannot be opened.
bool OpenGeoDb(CCfg* cfg, CSQLite& db, QString* failure = nullptr)
{
    // A null configuration gives false and leaves 'failure' as it was, so the caller then has no
    // reason to show.
    return cfg && OpenGeoDatabase(db, cfg->GetGeoDatabasePath(), failure);
}

} // namespace

// Builds the window, then brings it to the state the change handlers would leave: lists, station
// properties, button, curve. The signals are connected last, so nothing set here runs a handler.
CDialogTidePredictions::CDialogTidePredictions(CCfg* cfg, QWidget* parent) : QDialog(parent), m_cfg(cfg)
{
    setObjectName(QStringLiteral("CDialogTidePredictions"));
    setWindowTitle(QStringLiteral("Tide Predictions"));
    m_constituents.LoadTables();
    if (m_cfg)
        m_unitNames.LoadFrom(m_cfg->GetGeoDatabasePath());
    // The object name of a control is its id in decimal, so the date box is named 1238.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };

    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QString::fromLatin1(kHelpText));
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    // The size is fixed because the graph is created from frame->size() below, before the layout
    // has been applied, and is not resized here afterwards.
    frame->setFixedSize(560, 300);
    layout->addWidget(named(frame, IDC_FRAME));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Date:")), 0, 0);
    m_date = new QDateEdit(QDate::currentDate());
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    grid->addWidget(named(m_date, IDC_DATE), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Country:")), 1, 0);
    m_country = new QComboBox;
    grid->addWidget(named(m_country, IDC_COUNTRY), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Station:")), 2, 0);
    m_station = new QComboBox;
    m_station->setMinimumWidth(260);
    grid->addWidget(named(m_station, IDC_STATION), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Datum:")), 0, 2);
    m_datum = new QLineEdit(QStringLiteral("0.00"));
    grid->addWidget(named(m_datum, IDC_DATUM), 0, 3);
    m_unit = new QLabel(QStringLiteral("meters"));
    grid->addWidget(named(m_unit, IDC_UNIT), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Time zone:")), 1, 2);
    m_timeZone = new QLineEdit(QStringLiteral("0.0"));
    grid->addWidget(named(m_timeZone, IDC_TIME_ZONE), 1, 3);
    m_stations = new QPushButton(QIcon::fromTheme(QStringLiteral("view-list-details")), QStringLiteral("Tidal Stations..."));
    grid->addWidget(named(m_stations, IDC_STATIONS), 2, 2, 1, 3);
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(named(NewProcessingHelpLink(QStringLiteral("Click here for detailed documentation on tide "
                                                                 "predictions."),
                                                  QStringLiteral("tide-prediction"), this),
                            IDC_LINK));
    bottom->addStretch();
    m_save = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Save..."));
    bottom->addWidget(named(m_save, IDC_SAVE));
    auto* ok = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    bottom->addWidget(ok);
    layout->addLayout(bottom);

    // The graph lies over the frame.
    m_graph = new CMFCGraph;
    m_graph->Create(QRect(QPoint(0, 0), frame->size()), frame, IDC_GRAPH);
    m_graph->setObjectName(QString::number(IDC_GRAPH));
    m_graph->title = QStringLiteral("Water Levels");
    m_graph->xAxisTitle = QStringLiteral("Time (UTC)");
    m_graph->yAxisTitle = QStringLiteral("Level (m)");
    // UpdateCurve sets the x range to 0 to 24 hours, so twelve divisions are two hours each.
    m_graph->xDivisions = 12;
    m_graph->yDivisions = 5;

    const QString section = QString::fromLatin1(kSection);
    // Ids stored by the last OK; the numbers given here apply while nothing is stored. They are
    // read before the lists are filled because the filling looks for them.
    m_preferredCountry = bvplatform::CProfile::GetInt(section, QStringLiteral("PreferredCountry"), 1172);
    m_preferredStation = bvplatform::CProfile::GetInt(section, QStringLiteral("PreferredStation"), 29);

    m_filling = true;
    FillCountries();
    FillStations();
    m_filling = false;
    // This must come before UpdateCurve: it puts the datum and the offset into the boxes, and the
    // curve reads them from there.
    ReadStationProperties();
    UpdateStationsButton();
    UpdateCurve();

    connect(m_country, &QComboBox::currentIndexChanged, this, [this] { OnCountryChanged(); });
    connect(m_station, &QComboBox::currentIndexChanged, this, [this] { OnStationChanged(); });
    connect(m_date, &QDateEdit::dateChanged, this, [this] { OnDateChanged(); });
    connect(m_datum, &QLineEdit::textChanged, this, [this] { UpdateCurve(); });
    connect(m_timeZone, &QLineEdit::textChanged, this, [this] { UpdateCurve(); });
    connect(m_stations, &QPushButton::clicked, this, [this] { OnStations(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

CDialogTidePredictions::~CDialogTidePredictions() = default;

// Lists the countries that have at least one tidal station, by name, and selects the preferred
// one, or the first when it is not among them. When the database cannot be opened the box stays
// empty, which UpdateStationsButton and OnStations treat like a database without stations.
void CDialogTidePredictions::FillCountries()
{
    m_country->clear();
    CSQLite db;
    QString failure;
    if (!OpenGeoDb(m_cfg, db, &failure)) {
        // Without a reason (no configuration) nothing is reported. Otherwise the warning is
        // queued, because the constructor calls this before the window is shown; with the dialog
        // as context object, the queued call is dropped if the dialog is destroyed first.
        if (!failure.isEmpty()) {
            failure += QStringLiteral(" No tidal stations can be listed.");
            WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Tides] ") + failure);
            // Shown over this window once it is up.
            QMetaObject::invokeMethod(
                this, [this, failure] { QMessageBox::warning(this, windowTitle(), failure); }, Qt::QueuedConnection);
        }
        return;
    }
    QStringList flags;
    m_cfg->LoadCountryFlags(flags);
    int selected = 0;
    // The inner join drops countries without a station, and DISTINCT makes one row of a country
    // that has several. A result of 1 means that a row is there to be read.
    for (int row = db.QueryA("SELECT DISTINCT tblCountries.* ,tblTidalStations.numCountry  FROM ( tblTidalStations "
                             "INNER JOIN tblCountries ON tblCountries.numId = tblTidalStations.numCountry) ORDER by "
                             "tblCountries.strCountry");
         row == 1; row = db.NextRow()) {
        int id = 0;
        QString name;
        db.GetFieldInt("numId", id);
        db.GetFieldString("strCountry", name);
        const int flag = m_cfg->FindFlagIndex(id);
        // A flag index that is negative or beyond the loaded list only costs the icon; the country
        // is still listed.
        m_country->addItem(flag >= 0 && flag < flags.size() ? QIcon(flags[flag]) : QIcon(), name, id);
        // count() - 1 is the index of the item just added: if the preferred country is the third
        // row, count is 3 and index 2 gets selected.
        if (id == m_preferredCountry)
            selected = m_country->count() - 1;
    }
    db.Close();
    if (m_country->count() > 0)
        m_country->setCurrentIndex(selected);
}

// Lists the stations of the selected country by name and selects the preferred one, or else the
// first. The box is cleared before anything can fail, so no station of another country is left in
// it. Callers set m_filling, because adding the first item to an empty combo box already changes
// its current index and signals a selection.
void CDialogTidePredictions::FillStations()
{
    m_station->clear();
    const std::int32_t country = SelectedCountry();
    CSQLite db;
    if (m_country->currentIndex() < 0 || !OpenGeoDb(m_cfg, db))
        return;
    const QIcon flag = m_country->itemIcon(m_country->currentIndex());
    int selected = 0;
    if (db.PrepareA("SELECT numId, strStation FROM tblTidalStations WHERE numCountry = ?1 ORDER BY strStation") == 0 &&
        db.BindInt(1, country) == 0) {
        for (int row = db.Step(); row == 1; row = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strStation", name);
            m_station->addItem(flag, name, id);
            // The preferred station is the one read when the dialog was built, so coming back to
            // its country selects it again.
            if (id == m_preferredStation)
                selected = m_station->count() - 1;
        }
    }
    db.Close();
    if (m_station->count() > 0)
        m_station->setCurrentIndex(selected);
}

std::int32_t CDialogTidePredictions::SelectedCountry() const
{
    return m_country->currentIndex() < 0 ? 0 : m_country->currentData().toInt();
}

// The database id kept as item data, not the row in the box. 0 stands for no station, and the
// callers that need one test for a value above 0.
std::int32_t CDialogTidePredictions::SelectedStation() const
{
    return m_station->currentIndex() < 0 ? 0 : m_station->currentData().toInt();
}

void CDialogTidePredictions::UpdateStationsButton()
{
    // Without any station (a database that has none yet) the manager is the way to add the first.
    m_stations->setEnabled(SelectedStation() > 0 || m_country->count() == 0);
}

// Copies the station's unit, datum level and time offset into m_units and the boxes, replacing
// what the user typed. With no station, no database or no row the former values stay. It does not
// redraw; callers follow it with UpdateCurve.
void CDialogTidePredictions::ReadStationProperties()
{
    const std::int32_t station = SelectedStation();
    CSQLite db;
    if (station <= 0 || !OpenGeoDb(m_cfg, db))
        return;
    if (db.PrepareA("SELECT * FROM tblTidalStations WHERE numId = ?1") == 0 && db.BindInt(1, station) == 0 &&
        db.Step() == 1) {
        int units = 9001;
        double level = 0.0, offset = 0.0;
        db.GetFieldInt("numUnits", units);
        db.GetFieldDouble("dblLevel", level);
        db.GetFieldDouble("dblOffset", offset);
        m_units = units;
        QString unitName;
        m_unitNames.GetUnitShortName(m_units, unitName);
        // Without the blockers each setText would redraw through textChanged, the first time with
        // the new datum and the old offset.
        const QSignalBlocker blockDatum(m_datum), blockZone(m_timeZone);
        // DatumMetres reads this text back with the same m_units, so the curve uses the rounded
        // value: a level of 1.23456 in the station's unit is shown, and counts, as 1.235.
        m_datum->setText(QString::asprintf("%.3f", MetresToUnits(m_units, level)));
        m_timeZone->setText(QString::asprintf("%.2f", offset));
        m_unit->setText(unitName);
    }
    db.Close();
}

// The stations are refilled with m_filling set, so the changing station box does not run
// OnStationChanged half-way. What that handler does is done here once, for the final selection.
void CDialogTidePredictions::OnCountryChanged()
{
    if (m_filling)
        return;
    m_filling = true;
    FillStations();
    m_filling = false;
    UpdateStationsButton();
    ReadStationProperties();
    UpdateCurve();
}

void CDialogTidePredictions::OnStationChanged()
{
    if (m_filling)
        return;
    UpdateStationsButton();
    ReadStationProperties();
    UpdateCurve();
}

// The station's properties are not read again, so a datum or time offset typed by hand survives a
// change of date.
void CDialogTidePredictions::OnDateChanged()
{
    UpdateStationsButton();
    UpdateCurve();
}

// Starts from a freshly loaded table, so that a constituent without a row for this station does
// not keep the amplitude of the station before. m_constituentUnits is set even when the unit is
// then refused, because OnSave tests it to tell the user.
bool CDialogTidePredictions::LoadStationConstituents(std::int32_t station)
{
    m_constituents.RemoveAll();
    m_constituents.LoadTables();
    m_constituentUnits = 9001;
    CSQLite db;
    if (!OpenGeoDb(m_cfg, db))
        return false;
    // The amplitudes are in the station's unit, whatever the Datum box was last filled from.
    int units = 9001;
    if (db.PrepareA("SELECT numUnits FROM tblTidalStations WHERE numId = ?1") == 0 && db.BindInt(1, station) == 0 &&
        db.Step() == 1)
        db.GetFieldInt("numUnits", units);
    m_constituentUnits = units;
    double metresPerUnit = 0.0;
    // Only the success of the call matters here. The factor is not used, since Level hands the
    // unit code itself to the predictor.
    if (!MetresPerLinearUnit(m_constituentUnits, metresPerUnit)) {
        db.Close();
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[Tides] The unit (code %1) of tidal station %2 is no length: its levels cannot be "
                                    "predicted.")
                         .arg(m_constituentUnits)
                         .arg(station));
        return false;
    }
    bool matched = false;
    if (db.PrepareA("SELECT * FROM tblTidalConstituents WHERE numStation = ?1") == 0 && db.BindInt(1, station) == 0) {
        for (int row = db.Step(); row == 1; row = db.NextRow()) {
            QString name;
            double amplitude = 0.0, phase = 0.0;
            db.GetFieldString("strConstituent", name);
            db.GetFieldDouble("dblAmplitude", amplitude);
            db.GetFieldDouble("dblPhase", phase);
            // The database name goes through TidalConstituentName before the look-up. A row that
            // finds no constituent is skipped, and the other rows still count.
            CTideConstituent* c = m_constituents.FindByName(TidalConstituentName(name).toLatin1().constData());
            if (!c)
                continue;
            c->amplitude = amplitude;
            c->phase = phase * kTideDialogRad;
            matched = true;
        }
    }
    db.Close();
    return matched;
}

// Reverses the conversion made in ReadStationProperties. The number in the box only has a meaning
// together with m_units, so the two must change together.
double CDialogTidePredictions::DatumMetres() const
{
    return UnitsToMetres(m_units, TideDialogNumber(m_datum->text()));
}

double CDialogTidePredictions::OffsetHours() const
{
    return TideDialogNumber(m_timeZone->text());
}

// The struct is zeroed, so hour, minute and second are 0, and mktime reads it in the computer's
// time zone. Years count from 1900 and months from 0: 2024-03-31 is stored as 124, 2 and 31.
std::int64_t CDialogTidePredictions::DayStart() const
{
    const QDate date = m_date->date();
    std::tm local{};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_isdst = -1; // the daylight-saving time of that date, not of today
    return static_cast<std::int64_t>(std::mktime(&local));
}

double CDialogTidePredictions::Level(const CTidePredictor& predictor, std::int64_t time, double offset,
                                     double datumMetres) const
{
    // The cast is needed because this method is const while the predictor takes a pointer to a
    // non-const list.
    return predictor.GetLevelMetres(const_cast<CTideConstituents*>(&m_constituents), time, offset,
                                    m_constituentUnits) +
           datumMetres;
}

// Reads both boxes at each call; the loops of UpdateCurve and OnSave read them once and call Level
// directly.
double CDialogTidePredictions::LevelAt(std::int64_t time) const
{
    CTidePredictor predictor;
    return Level(predictor, time, OffsetHours(), DatumMetres());
}

// Redraws from scratch. With no station selected the graph is left as it is; with a station but no
// usable constituents it is emptied and gets the range 0 to 1.
void CDialogTidePredictions::UpdateCurve()
{
    const std::int32_t station = SelectedStation();
    if (station <= 0)
        return;
    CTidePredictor predictor;
    const bool matched = LoadStationConstituents(station);
    const double datum = DatumMetres();
    const double offset = OffsetHours();
    const std::int64_t midnight = DayStart();
    m_graph->RemoveAll();
    double least = 0.0, greatest = 0.0;
    if (matched) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The last step, i = 48, lies 48 * 1800 = 86400 seconds after midnight and stands at 24.0
        // on the axis. AddPoint3 adds a second series at level 0.
        for (int i = 0; i <= 48; ++i) {
            const double level = Level(predictor, midnight + 1800 * i, offset, datum);
            m_graph->AddPoint(i / 2.0, level);
            m_graph->AddPoint3(i / 2.0, 0.0);
            // The first level starts both extremes, so 0 is not forced into the range: levels from
            // 1.2 to 3.4 give an axis from 1 to 4.
            least = i == 0 ? level : std::min(least, level);
            greatest = i == 0 ? level : std::max(greatest, level);
        }
        QApplication::restoreOverrideCursor();
    }
    m_graph->SetRangeX(0.0, 24.0);
    // Rounded outwards to whole metres: -0.3 to 2.1 becomes -1 to 3. A flat curve at exactly 2.0
    // gives 2 for both ends, and the next step widens that to 2 to 3.
    double low = std::floor(least), high = std::ceil(greatest);
    if (high <= low) // an empty or flat curve still gets a range of one metre
        high = low + 1.0;
    m_graph->SetRangeY(low, high);
    m_graph->Redraw();
}

void CDialogTidePredictions::OnSave()
{
    SFileRequest request;
    request.save = true;
    request.defaultExtension = QStringLiteral("tid");
    request.filter = QStringLiteral("Tide Files (*.tid)|*.tid|");
    request.folder = GetTidesFolder();
    const QStringList chosen = ChooseFiles(this, request);
    const std::int32_t station = SelectedStation();
    if (chosen.isEmpty() || station <= 0)
        return;
    CTidePredictor predictor;
    CTides tides;
    // The list and its unit must belong to the selected station before Level uses them, so they
    // are loaded again here.
    LoadStationConstituents(station);
    double metresPerUnit = 0.0;
    // LoadStationConstituents only logs a unit that is no length. The test is repeated here to
    // refuse the file and tell the user which one was not written.
    if (!MetresPerLinearUnit(m_constituentUnits, metresPerUnit)) {
        const QString refused = QStringLiteral("The unit (code %1) of the tidal station is no length: the tide file %2 "
                                               "was not written.")
                                    .arg(m_constituentUnits)
                                    .arg(chosen.first());
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Tides] ") + refused);
        QMessageBox::warning(this, windowTitle(), refused);
        return;
    }
    const double datum = DatumMetres();
    const double offset = OffsetHours();
    const std::int64_t midnight = DayStart();
    // The last step, k = 96, lies 96 * 900 = 86400 seconds after the first, so both ends of the 24
    // hours are in the file. A double holds these whole seconds exactly.
    for (int k = 0; k <= 96; ++k) {
        const std::int64_t t = midnight + 900 * k;
        tides.Add(new CTide(static_cast<double>(t), Level(predictor, t, offset, datum)));
    }
    if (tides.SaveFile(chosen.first()) != 0)
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The tide file %1 could not be written.").arg(chosen.first()));
}

// Station 0 reaches the manager only when no country is listed, which is how a first station gets
// added. A result other than 1 leaves the boxes and the curve alone.
void CDialogTidePredictions::OnStations()
{
    const std::int32_t station = SelectedStation();
    const bool none = m_country->count() == 0;
    if ((station <= 0 && !none) || !stationManager)
        return;
    if (stationManager(this, station) != 1)
        return;
    if (none) {
        // The first stations were added: the boxes are filled now.
        m_filling = true;
        FillCountries();
        FillStations();
        m_filling = false;
        UpdateStationsButton();
    }
    // The manager may have changed the station's datum or unit.
    ReadStationProperties();
    UpdateCurve();
}

// The selection is stored only on this path, so leaving the dialog another way keeps the earlier
// preference. Ids are stored rather than rows, to match the look-up in the fill methods.
void CDialogTidePredictions::OnOK()
{
    const QString section = QString::fromLatin1(kSection);
    bvplatform::CProfile::WriteInt(section, QStringLiteral("PreferredCountry"), SelectedCountry());
    bvplatform::CProfile::WriteInt(section, QStringLiteral("PreferredStation"), SelectedStation());
    accept();
}
