/*
 * Builds the window that collects the settings of a text import and, on OK, hands them to the
 * CAsciiDataImport member that reads the points and builds the object. OnOK runs Import, which
 * works in a fixed order: copy the widgets into m_import, ReadPoints, gather the project's target
 * lists, Build, zoom, empty the points. m_input holds the file's coordinate system and is shared
 * by the constructor, the projection dialog and Import. The project can delete the route while a
 * modal step runs, so the handlers ask RouteGone when a file choice, a settings dialog or an error
 * box returns.
 */
#include "exchange/ui/DialogImportAscii.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "canvas/ViewPort.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "foundation/ui/DialogNumericFormat.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogProjection.h"
#include "map/Layers.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Waypoints.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

// The '<' matters: OnView and Import take a path containing that character to mean that no file is
// chosen, so a reworded text must keep it.
const char* const CDialogImportAscii::kNoFile = "<click 'Browse...' to select an ASCII file>";
// Shown as a second box after the hint about a coordinate order that does not fit the chosen
// system; the other read failures build their own text in Import.
const char* const CDialogImportAscii::kNoVertices =
    "Failed to import ASCII data, no vertices have been detected, please review the import settings and try again.";

namespace {

// A count edit with its spin arrows (0..255); any typed integer is accepted.
QLineEdit* ImportAsciiCount(QGridLayout* grid, int row, const QString& label, int editId, int spinId)
{
    grid->addWidget(new QLabel(label), row, 0);
    auto* edit = new QLineEdit(QStringLiteral("0"));
    edit->setObjectName(QString::number(editId));
    // The edit is the validator's parent and so deletes it. A negative number passes the
    // validator; Import takes the absolute value, so -3 skips 3.
    edit->setValidator(new QIntValidator(edit));
    auto* spin = new QSpinBox;
    spin->setObjectName(QString::number(spinId));
    spin->setRange(0, 255);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setMaximumWidth(48);
    // The link runs one way, from the arrows into the edit, which is the widget Import reads. The
    // limit of 255 therefore holds for the arrows and not for typed numbers.
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
    auto* row_ = new QHBoxLayout;
    row_->addWidget(edit);
    row_->addWidget(spin);
    grid->addLayout(row_, row, 1);
    return edit;
}

} // namespace

// The route is watched, not owned. m_forRoute records that one was given at all, which decides the
// initial kind further down.
CDialogImportAscii::CDialogImportAscii(int kind, CRoute* route, CSurveyApp* app, QWidget* parent)
    : QDialog(parent), m_app(app), m_route(route), m_forRoute(route != nullptr)
{
    setObjectName(QStringLiteral("CDialogImportAscii"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Import ASCII Data"));
    auto* layout = new QVBoxLayout(this);
    // Names a widget after its control id, so IDC_FILE gives the object name "1077", and returns
    // it so that the call can stand inside addWidget.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };

    layout->addWidget(new QLabel(QStringLiteral("You can use this tool to import data from generic ASCII files rather "
                                                "then formats supported\ndirectly by Bathovista. When importing, please "
                                                "make sure you select the projection used in the file.")));

    auto* fileBox = new QGroupBox(QStringLiteral("Input File"));
    auto* fileRow = new QHBoxLayout(fileBox);
    m_file = new QLineEdit(QString::fromLatin1(kNoFile));
    // Read-only, so the path changes only through OnBrowse and the placeholder cannot be edited
    // into something that looks like a path.
    m_file->setReadOnly(true);
    m_file->setMinimumWidth(320);
    fileRow->addWidget(named(m_file, IDC_FILE));
    auto* view = new QPushButton(QStringLiteral("&View..."));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    fileRow->addWidget(named(view, IDC_VIEW));
    fileRow->addWidget(named(browse, IDC_BROWSE));
    layout->addWidget(fileBox);

    auto* optionsBox = new QGroupBox(QStringLiteral("Import Options"));
    auto* grid = new QGridLayout(optionsBox);
    grid->addWidget(new QLabel(QStringLiteral("Import data as:")), 0, 0);
    m_kind = new QComboBox;
    const char* const kinds[] = {"Sounding", "Waypoints", "Boundary", "Matrix", "Route"};
    // Import passes on the item data, not the position: Sounding carries 1 and Route carries 5.
    for (int i = 0; i < 5; ++i)
        m_kind->addItem(QString::fromLatin1(kinds[i]), i + 1);
    grid->addWidget(named(m_kind, IDC_KIND), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Field Separator:")), 1, 0);
    m_separator = new QComboBox;
    const char* const separators[] = {"Auto", "Comma", "Tab", "Space", "Pipe", "SemiColon"};
    for (int i = 0; i < 6; ++i)
        m_separator->addItem(QString::fromLatin1(separators[i]), i);
    grid->addWidget(named(m_separator, IDC_SEPARATOR), 1, 1);
    m_headerLines = ImportAsciiCount(grid, 2, QStringLiteral("Header lines to skip:"), IDC_HEADER_LINES, IDC_HEADER_SPIN);
    m_skipFields = ImportAsciiCount(grid, 3, QStringLiteral("Fields to skip:"), IDC_SKIP_FIELDS, IDC_SKIP_SPIN);
    grid->addWidget(new QLabel(QStringLiteral("Coordinate field order:")), 4, 0);
    m_order = new QComboBox;
    const char* const orders[] = {"Longitude, Latitude", "Latitude, Longitude", "Easting, Northing", "Northing, Easting"};
    // The data of the orders starts at 1, which leaves 0 free to mean "no choice" in Import.
    // Separators and formats start at 0, so they use -1 for that.
    for (int i = 0; i < 4; ++i)
        m_order->addItem(QString::fromLatin1(orders[i]), i + 1);
    grid->addWidget(named(m_order, IDC_ORDER), 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Coordinate field format:")), 5, 0);
    m_format = new QComboBox;
    const char* const formats[] = {"Decimal", "DDMM.SSS", "DDMMSS.SS"};
    for (int i = 0; i < 3; ++i)
        m_format->addItem(QString::fromLatin1(formats[i]), i);
    grid->addWidget(named(m_format, IDC_FORMAT), 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Numeric format:")), 6, 0);
    auto* numericRow = new QHBoxLayout;
    m_numeric = new QLineEdit(QStringLiteral("en-US"));
    m_numeric->setReadOnly(true);
    numericRow->addWidget(named(m_numeric, IDC_NUMERIC));
    auto* selectNumeric = new QPushButton(QStringLiteral("Select..."));
    numericRow->addWidget(named(selectNumeric, IDC_SELECT_NUMERIC));
    grid->addLayout(numericRow, 6, 1);
    layout->addWidget(optionsBox);

    auto* projBox = new QGroupBox(QStringLiteral("Projection and Units"));
    auto* projGrid = new QGridLayout(projBox);
    projGrid->addWidget(new QLabel(QStringLiteral("If the coordinates stored in the file are not in WGS84 geographic "
                                                  "coordinates,\nselect the projection used by clicking on the "
                                                  "'Select' button.")),
                        0, 0, 1, 3);
    projGrid->addWidget(new QLabel(QStringLiteral("Currently selected:")), 1, 0);
    m_projectionText = new QLabel(QStringLiteral("WGS84"));
    projGrid->addWidget(named(m_projectionText, IDC_PROJECTION_TEXT), 1, 1);
    auto* selectProjection = new QPushButton(QStringLiteral("Select..."));
    projGrid->addWidget(named(selectProjection, IDC_SELECT_PROJECTION), 1, 2);
    m_unitsLabel = new QLabel(QStringLiteral("The depth data in the file (when available) is stored in:"));
    projGrid->addWidget(named(m_unitsLabel, IDC_UNITS_LABEL), 2, 0, 1, 2);
    m_units = new QComboBox;
    projGrid->addWidget(named(m_units, IDC_UNITS), 2, 2);
    layout->addWidget(projBox);

    layout->addWidget(named(NewProcessingHelpLink(QStringLiteral("Click here to open the documentation on ASCII data "
                                                                 "import."),
                                                  QStringLiteral("import-soundings"), this),
                            IDC_LINK));

    auto* buttons = new QDialogButtonBox;
    // The button box's accepted signal is not connected. OK runs OnOK instead, which calls accept
    // only after a successful import, so a failure leaves the window open with its settings.
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    m_ok->setDefault(true);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(view, &QPushButton::clicked, this, [this] { OnView(); });
    connect(selectNumeric, &QPushButton::clicked, this, [this] { OnSelectNumericFormat(); });
    connect(selectProjection, &QPushButton::clicked, this, [this] { OnSelectProjection(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after m_units and m_unitsLabel exist, because the initial choice below can run
    // OnKindChanged at once and that method uses both.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { OnKindChanged(); });

    // Initial choices: the kind (Route with a route to append to), Auto, Easting/Northing, Decimal.
    const int initialKind = m_forRoute ? ASCII_IMPORT_ROUTE : kind;
    // For a kind that is not in the list findData gives -1, which leaves the combo box without a
    // choice; Import then returns false before reading anything.
    m_kind->setCurrentIndex(m_kind->findData(initialKind));
    m_separator->setCurrentIndex(0);
    m_order->setCurrentIndex(m_order->findData(ASCII_ORDER_EAST_NORTH));
    m_format->setCurrentIndex(0);

    // The file's system starts as the map's; the depth units of length, its vertical unit chosen.
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    // Without a configuration or a unit table the depth unit list stays empty, and Import falls
    // back to unit 9001.
    if (cfg && m_app->units) {
        m_input = cfg->GetMapCoordSys();
        // The unit table itself keeps the position of this walk, as GetNextUnit takes no argument.
        // Units of another dimension are passed over, and an id that is already listed is not
        // added twice.
        for (const CUnitEntry* unit = m_app->units->GetFirstUnit(); unit; unit = m_app->units->GetNextUnit())
            if (unit->dimension == 1 && m_units->findData(unit->id) < 0)
                m_units->addItem(unit->name, unit->id);
        // A vertical unit of 0 or less counts as not set and becomes 9001. If the id is not in the
        // list, findData gives -1 and std::max turns that into 0, the first entry.
        const int32_t vertical = m_input.verticalUnit > 0 ? m_input.verticalUnit : 9001;
        m_units->setCurrentIndex(std::max(0, m_units->findData(vertical)));
    }
    UpdateProjectionText();
    // Called directly because the signal comes only when the index changes. Filling an empty combo
    // box already selects entry 0, so a start with Sounding changes nothing and would send no
    // signal.
    OnKindChanged();
}

CDialogImportAscii::~CDialogImportAscii() = default;

bool CDialogImportAscii::RouteGone()
{
    if (!m_route.Gone())
        return false;
    // One import can ask several times, so the flag keeps the log to a single line; reject and the
    // true answer are repeated each time.
    if (!m_routeGoneTold) {
        m_routeGoneTold = true;
        WriteLogText(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"),
                     QStringLiteral("[ASCII-Import] The route the points were to be appended to has been deleted; "
                                    "nothing was imported."));
    }
    // This closes the window but does not end the calling method, so a caller with work left must
    // return on true.
    reject();
    return true;
}

void CDialogImportAscii::OnKindChanged()
{
    const int kind = m_kind->currentData().toInt();
    const bool depth = kind == ASCII_IMPORT_SOUNDING || kind == ASCII_IMPORT_BOUNDARY || kind == ASCII_IMPORT_MATRIX;
    m_units->setVisible(depth);
    m_unitsLabel->setVisible(depth);
}

void CDialogImportAscii::OnBrowse()
{
    SFileRequest request;
    request.title = QStringLiteral("Open");
    // Only the first file is used. An empty list leaves the earlier path in place.
    const QStringList files = ChooseFiles(this, request);
    if (RouteGone())
        return;
    if (!files.isEmpty())
        m_file->setText(files.first());
}

void CDialogImportAscii::OnView()
{
    const QString path = m_file->text();
    if (path.contains(QLatin1Char('<')))
        return;
    if (QString why; !OpenInNotepad(path, &why)) {
        // Path and reason go in with one arg call, which fills both in a single pass. With two
        // chained calls a path such as a%2.txt would have the reason written into its name.
        const QString text = QStringLiteral("Failed to display ASCII file [%1]: %2.").arg(path, why);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[ASCII-Import] ") + text);
        QMessageBox::warning(this, windowTitle(), text);
    }
    // The warning box runs its own event loop, in which the route can be deleted. Nothing follows
    // here, so only the closing matters and the answer is dropped.
    RouteGone();
}

void CDialogImportAscii::OnSelectNumericFormat()
{
    CDialogNumericFormat dialog(this);
    // The dialog starts from the locale now in the field, and its choice goes back only on
    // Accepted. Import later takes the locale from that field.
    dialog.localeName = m_numeric->text();
    const int answer = dialog.exec();
    if (RouteGone())
        return;
    if (answer == QDialog::Accepted)
        m_numeric->setText(dialog.localeName);
}

void CDialogImportAscii::OnSelectProjection()
{
    // The dialog gets a pointer to m_input, so nothing is copied back afterwards and only the
    // label has to follow.
    CDialogProjection dialog(&m_input, this, m_app ? m_app->cfg.get() : nullptr);
    const int answer = dialog.exec();
    if (RouteGone())
        return;
    if (answer == QDialog::Accepted)
        UpdateProjectionText();
}

void CDialogImportAscii::UpdateProjectionText()
{
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    // If the database cannot be opened the label keeps its earlier text, "WGS84" at first. Past
    // this point CloseDatabase must be reached, so a return added below has to close it too.
    if (!cfg || cfg->OpenDatabase() != 0)
        return;
    QString name;
    // A grid id other than 0 takes precedence, and the label shows the grid's name; with 0 it
    // shows the datum's.
    if (m_input.gridId != 0)
        cfg->GetGridName(m_input.gridId, name);
    else
        cfg->GetDatumName(m_input.datumId, name);
    cfg->CloseDatabase();
    m_projectionText->setText(name);
}

bool CDialogImportAscii::Import()
{
    if (RouteGone() || m_kind->currentIndex() < 0)
        return false;
    const int kind = m_kind->currentData().toInt();
    const QString path = m_file->text();
    // The settings are copied anew on each attempt, so a changed choice takes effect on the next
    // OK.
    m_import.separator = m_separator->currentIndex() >= 0 ? m_separator->currentData().toInt() : -1;
    // An empty or unfinished number gives 0 from toInt, so nothing is skipped.
    m_import.headerLines = std::abs(m_headerLines->text().toInt());
    m_import.skipFields = std::abs(m_skipFields->text().toInt());
    m_import.order = m_order->currentIndex() >= 0 ? m_order->currentData().toInt() : 0;
    m_import.format = m_format->currentIndex() >= 0 ? m_format->currentData().toInt() : -1;
    m_import.locale = m_numeric->text();
    m_import.input = m_input;
    m_import.depthUnit = m_units->currentIndex() >= 0 ? m_units->currentData().toInt() : 9001;
    m_import.depths = kind == ASCII_IMPORT_SOUNDING || kind == ASCII_IMPORT_MATRIX;
    m_import.cfg = m_app ? m_app->cfg.get() : nullptr;
    m_import.units = m_app ? m_app->units.get() : nullptr;

    // Checked before ReadPoints, so the user is told to choose a file instead of getting a read
    // failure for the placeholder text.
    if (path.contains(QLatin1Char('<'))) {
        const QString text = QStringLiteral("Failed to import ASCII data: no file is chosen. Click 'Browse...' to "
                                            "select an ASCII file.");
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[ASCII-Import] ") + text);
        QMessageBox::warning(this, windowTitle(), text);
        RouteGone();
        return false;
    }
    const int read = m_import.ReadPoints(path);
    // Both results mean that the coordinate order and the file's system contradict each other:
    // geographic order with a projection, or projected order with a datum. The specific hint comes
    // first, then the general message.
    if (read == ASCII_READ_GEOGRAPHIC_ORDER || read == ASCII_READ_PROJECTED_ORDER) {
        if (read == ASCII_READ_GEOGRAPHIC_ORDER)
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("You are trying to import ASCII data in geographic format (longitude, "
                                                "latitude), but a map projection has been set. Please select a map "
                                                "datum instead by clicking the 'Select...' button."));
        else
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("You are trying to import ASCII data in projected format (easting, "
                                                "northing), but a map datum has been selected. Please select a map "
                                                "projection instead by clicking the 'Select...' button."));
        // If the route went while the first box was open, the window is closed already and the
        // second box is left out.
        if (RouteGone())
            return false;
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(kNoVertices));
        RouteGone();
        return false;
    }
    if (read != ASCII_READ_OK) {
        // Which failure it was, with the file: what kept the file from being read, or the lines
        // refused by reason, or that it holds no data lines at all.
        QString why = m_import.refusals.NothingRead();
        // A missing choice is named only when no fault of the file was recorded; otherwise the
        // file's fault stays as the reason.
        if (read == ASCII_READ_SETTINGS && m_import.refusals.fileFault.isEmpty())
            why = QStringLiteral("a choice of the import settings is missing");
        const QString text = QStringLiteral("Failed to import ASCII data from [%1]: %2.").arg(path, why);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[ASCII-Import] ") + text);
        QString advice;
        // The advice to look at the settings is added for these three results only; for others the
        // reason stands alone.
        if (read == ASCII_READ_NO_POINTS || read == ASCII_READ_LOCALE || read == ASCII_READ_SETTINGS)
            advice = QStringLiteral("\n\nNo vertices have been detected, please review the import settings and try "
                                    "again.");
        QMessageBox::warning(this, windowTitle(), text + advice);
        RouteGone();
        return false;
    }
    // Reading may take a while; the route is looked at again right before the points go in.
    if (RouteGone())
        return false;

    CAsciiDataImport::STargets targets;
    const QString project = GetProjectFolder();
    // The targets are plain pointers, and this one is null without an app. The layers pointer
    // below becomes null as well when the project's object is not a CLayers.
    targets.soundings = m_app ? m_app->soundings.get() : nullptr;
    targets.waypoints = ProjectLists().waypoints;
    targets.areas = ProjectLists().areas;
    targets.routes = ProjectLists().routes;
    // Fetched after the last RouteGone check, with no modal step in between, so Build does not get
    // a pointer from before the read.
    targets.route = m_route.Get();
    targets.layers = dynamic_cast<CLayers*>(ProjectLists().layers);
    if (!project.isEmpty()) {
        targets.soundingsFolder = project + QStringLiteral("/Soundings/");
        targets.matricesFolder = GetProjectMatricesFolder();
    }
    // The result is kept instead of acted on at once: the zoom and the emptying of the points
    // below also happen when nothing was built.
    const bool built = m_import.Build(kind, path, targets);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (m_import.GetExtent(minX, minY, maxX, maxY) && ProjectLists().viewPort)
        ProjectLists().viewPort->ZoomToExtent(minX, minY, maxX, maxY);
    // Counted before the points are emptied, because the message below needs the number. clear
    // alone keeps the memory, so shrink_to_fit asks for its release while m_import lives on. The
    // refusals stay for the message and for LastRun.
    const std::size_t count = m_import.points.size();
    m_import.points.clear();
    m_import.points.shrink_to_fit();
    // Lines left out, and a split the surveyor may not have meant, are told where the surveyor
    // looks, not only in the log.
    if (built && !m_import.refusals.Told().isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1 point(s) read from [%2]; %3.%4")
                                 .arg(count)
                                 .arg(path, m_import.refusals.Told(),
                                      m_import.refusals.Total() > 0 ? QStringLiteral("\n\nThe refused lines were left out.")
                                                                    : QString()));
    // Refused lines do not make the import fail: after the warning the result is still true, and
    // OnOK finishes as usual.
    return built;
}

void CDialogImportAscii::OnOK()
{
    setCursor(Qt::WaitCursor);
    // Import can take a while and opens message boxes, so OK is disabled to keep a second run from
    // starting. It is enabled again whatever the result, since the window may stay open.
    m_ok->setEnabled(false);
    const bool imported = Import();
    m_ok->setEnabled(true);
    unsetCursor();
    if (!imported)
        return;
    // Reached only when an object was built, so a failed import neither redraws the map nor marks
    // the project as modified.
    NotifyMainWindow(m_app, UM_REDRAW_MAP);
    NotifyMainWindow(m_app, UM_REFRESH_PROJECT);
    if (m_app)
        m_app->SetModified(true);
    WriteLogText(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"),
                 QStringLiteral("[ASCII-Import] Successfully imported ASCII data, file=[%1]").arg(m_file->text()));
    accept();
}
