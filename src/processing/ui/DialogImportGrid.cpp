/*
 * Turns an ASCII file of XYZ points into a matrix file and adds it to the project as a layer. OnOK
 * checks the input and starts a thread that reads the points, reprojects them and converts their
 * heights; OnTimer then polls on the GUI thread and moves the run from Reading to Triangulating to
 * Filling, the last two done by a CGriddingJob. While the thread runs, m_xyz, m_points and
 * m_loadResult belong to it, and OnTimer takes them over after m_readerDone and the join. Success,
 * failure and cancelling all end in Finish, which makes the dialog ready for another run.
 */
#include "processing/ui/DialogImportGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/FailureBox.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogProjection.h"
#include "map/Layers.h"
#include "processing/Grid.h"
#include "foundation/ui/DialogNumericFormat.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

// The angle brackets matter: OnView and OnOK take a '<' in the field as a sign that no file has
// been chosen. A new wording has to keep them.
const char* const CDialogImportGrid::kNoInput = "<click 'Browse...' to select an ASCII file>";
const char* const CDialogImportGrid::kNoBoundaries = "<None selected, optional>";

namespace {

const char* const kImportCategory = "Processing";

// Called from the GUI thread and from the reader thread, so it must not touch widgets or other
// state of the dialog.
void ImportLog(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QString::fromLatin1(kImportCategory), text);
}

} // namespace

// Builds the controls first, then connects them, and last fills in what depends on the
// application. A null app or configuration is allowed: the dialog then opens with an empty unit
// list or without a projection name.
CDialogImportGrid::CDialogImportGrid(CSurveyApp* app, QWidget* parent) : CProcessingRunDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CDialogImportGrid"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Import Matrix or XYZ data"));
    auto* layout = new QVBoxLayout(this);
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };

    auto* note = new QLabel(QStringLiteral(
        "This tool generates Bathovista matrix files from ASCII data sources (XYZ files) by interpolation, using "
        "the cell spacing given below. Existing Bathovista matrix files are added to the project with the "
        "\"Add Matrix...\" option."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* inputBox = new QGroupBox(QStringLiteral("Input Filename"));
    auto* inputRow = new QHBoxLayout(inputBox);
    inputRow->addWidget(new QLabel(QStringLiteral("Filename:")));
    m_input = new QLineEdit(QString::fromLatin1(kNoInput));
    m_input->setReadOnly(true);
    m_input->setMinimumWidth(320);
    inputRow->addWidget(named(m_input, IDC_INPUT));
    auto* view = new QPushButton(QStringLiteral("&View..."));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    inputRow->addWidget(named(view, IDC_VIEW));
    inputRow->addWidget(named(browse, IDC_BROWSE));
    layout->addWidget(inputBox);

    auto* coordBox = new QGroupBox(QStringLiteral("Coordinate Options"));
    auto* coordGrid = new QGridLayout(coordBox);
    m_projected = new QRadioButton(QStringLiteral("Input file has easting and northing coordinates (projected)"));
    m_geographic = new QRadioButton(QStringLiteral("Input file has longitude and latitude coordinates (geographic)"));
    coordGrid->addWidget(named(m_projected, IDC_PROJECTED), 0, 0, 1, 2);
    coordGrid->addWidget(named(m_geographic, IDC_GEOGRAPHIC), 1, 0, 1, 2);
    coordGrid->addWidget(new QLabel(QStringLiteral("Coordinate Format:")), 2, 0);
    m_format = new QComboBox;
    // The index of the chosen entry goes to the reader as coordinateFormat, so the order of these
    // entries has to match the reader's numbering.
    m_format->addItems({QStringLiteral("DDD.DDDDDD"), QStringLiteral("DDD MM.MMM"), QStringLiteral("DDD MM SS.SS")});
    coordGrid->addWidget(named(m_format, IDC_FORMAT), 2, 1);
    layout->addWidget(coordBox);

    auto* fieldBox = new QGroupBox(QStringLiteral("Field Assignment"));
    auto* fieldGrid = new QGridLayout(fieldBox);
    // The order of the rows is fixed: OnOK reads m_fields[0] to m_fields[3] as x, y, z and tide.
    // Field numbers start at 1, so the first three cannot be switched off, while the tide row
    // admits 0, meaning that there is no tide field.
    const struct {
        const char* label;
        const char* hint;
        int id;
        int spin;
        int minimum;
        int value;
    } fields[4] = {
        {"Easting or Longitude field index:", "(default: 1st field)", IDC_X_FIELD, IDC_X_SPIN, 1, 1},
        {"Northing or Latitude field index:", "(default: 2nd field)", IDC_Y_FIELD, IDC_Y_SPIN, 1, 2},
        {"Depth or Elevation field index:", "(default: 3rd field)", IDC_Z_FIELD, IDC_Z_SPIN, 1, 3},
        {"Tide field index:", "(optional: 0 = ignore)", IDC_TIDE_FIELD, IDC_TIDE_SPIN, 0, 0},
    };
    for (int i = 0; i < 4; ++i) {
        fieldGrid->addWidget(new QLabel(QString::fromLatin1(fields[i].label)), i, 0);
        m_fields[i] = new QSpinBox;
        m_fields[i]->setRange(fields[i].minimum, 255);
        m_fields[i]->setValue(fields[i].value);
        fieldGrid->addWidget(named(m_fields[i], fields[i].id), i, 1);
        fieldGrid->addWidget(new QLabel(QString::fromLatin1(fields[i].hint)), i, 2);
    }
    fieldGrid->addWidget(new QLabel(QStringLiteral("Numeric values format (optional, default: en-US):")), 4, 0);
    m_numeric = new QLineEdit(QStringLiteral("en-US"));
    m_numeric->setReadOnly(true);
    fieldGrid->addWidget(named(m_numeric, IDC_NUMERIC), 4, 1);
    auto* selectNumeric = new QPushButton(QStringLiteral("Select..."));
    fieldGrid->addWidget(named(selectNumeric, IDC_SELECT_NUMERIC), 4, 2);
    layout->addWidget(fieldBox);

    auto* projBox = new QGroupBox(QStringLiteral("Projection and Units"));
    auto* projGrid = new QGridLayout(projBox);
    projGrid->addWidget(new QLabel(QStringLiteral("If the coordinates stored in the file are not in WGS84 geographic "
                                                  "coordinates,\nselect the projection used by clicking on the "
                                                  "'Select' button.")),
                        0, 0, 1, 3);
    projGrid->addWidget(new QLabel(QStringLiteral("Currently selected:")), 1, 0);
    m_projectionText = new QLabel;
    projGrid->addWidget(named(m_projectionText, IDC_PROJECTION_TEXT), 1, 1);
    auto* selectProjection = new QPushButton(QStringLiteral("Select..."));
    projGrid->addWidget(named(selectProjection, IDC_SELECT_PROJECTION), 1, 2);
    projGrid->addWidget(new QLabel(QStringLiteral("The depth, tide or elevation data in the file is stored in:")), 2, 0,
                        1, 2);
    m_units = new QComboBox;
    projGrid->addWidget(named(m_units, IDC_UNITS), 2, 2);
    layout->addWidget(projBox);

    auto* outBox = new QGroupBox(QStringLiteral("Output Options"));
    auto* outGrid = new QGridLayout(outBox);
    outGrid->addWidget(new QLabel(QStringLiteral("Cell Spacing:")), 0, 0);
    m_spacing = new QLineEdit(QStringLiteral("1.0"));
    outGrid->addWidget(named(m_spacing, IDC_SPACING), 0, 1);
    m_spacingUnit = new QLabel;
    outGrid->addWidget(named(m_spacingUnit, IDC_SPACING_UNIT), 0, 2);
    outGrid->addWidget(new QLabel(QStringLiteral("Clip data by using border(s):")), 1, 0);
    m_boundaries = new QLineEdit(QString::fromLatin1(kNoBoundaries));
    m_boundaries->setReadOnly(true);
    outGrid->addWidget(named(m_boundaries, IDC_BOUNDARIES), 1, 1);
    auto* selectBoundaries = new QPushButton(QStringLiteral("Select..."));
    outGrid->addWidget(named(selectBoundaries, IDC_SELECT_BOUNDARIES), 1, 2);
    m_inverse = new QCheckBox(QStringLiteral("Inverse depth / elevation values (inverse sign)"));
    outGrid->addWidget(named(m_inverse, IDC_INVERSE), 2, 0, 1, 3);
    layout->addWidget(outBox);

    layout->addWidget(named(NewProcessingHelpLink(
                                QStringLiteral("Click here for detailed documentation on how to import third party XYZ "
                                               "ASCII files."),
                                QStringLiteral("import-xyz"), this),
                            IDC_LINK));

    AddRunProgress(layout, m_status, m_progress);

    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    m_ok->setDefault(true);
    layout->addWidget(buttons);

    connect(m_projected, &QRadioButton::clicked, this, [this] { OnProjected(); });
    connect(m_geographic, &QRadioButton::clicked, this, [this] { OnGeographic(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(view, &QPushButton::clicked, this, [this] { OnView(); });
    connect(selectNumeric, &QPushButton::clicked, this, [this] { OnSelectNumericFormat(); });
    connect(selectProjection, &QPushButton::clicked, this, [this] { OnSelectProjection(); });
    connect(selectBoundaries, &QPushButton::clicked, this, [this] { OnSelectBoundaries(); });
    // OK and Cancel go to the dialog's own handlers and not to accept() and reject(), because OK
    // starts a run that outlasts the click and Cancel during a run has to stop it without closing
    // the dialog.
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Sets the polling pace; the timer itself is started by OnOK and stopped by Finish. At 50 ms
    // the progress bar is updated up to 20 times a second.
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });

    // The units of length, the map's vertical unit selected; the map's system as the file's.
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    // 9001 is the fallback unit without a configuration; OnOK uses the same value when no unit is
    // selected, so the two must stay equal.
    const int32_t vertical = cfg ? cfg->GetVerticalUnits() : 9001;
    if (m_app && m_app->units) {
        // GetNextUnit takes no argument, so the position is kept inside the converter: do not
        // start another walk over the units within this loop. An id already in the combo is
        // skipped, which leaves one entry per unit.
        for (const CUnitEntry* unit = m_app->units->GetFirstUnit(); unit; unit = m_app->units->GetNextUnit()) {
            if (unit->dimension != 1 || m_units->findData(unit->id) >= 0)
                continue;
            m_units->addItem(unit->name, unit->id);
        }
    }
    // When the unit is not in the list, findData returns -1 and the combo shows no selection.
    m_units->setCurrentIndex(m_units->findData(vertical));
    if (cfg) {
        // m_coordSys is the dialog's own copy, so choosing another system for the file leaves the
        // map's system unchanged.
        m_coordSys = cfg->GetMapCoordSys();
        QString unit;
        m_spacingUnit->setText(cfg->GetUnitShortName(cfg->GetHorizontalUnits(), unit));
    }
    // Needs m_coordSys, so it follows the assignment above. OnProjected then sets the starting
    // mode, with the radio button and the format combo to match.
    UpdateProjectionText();
    OnProjected();
}

// The worker uses members of this object, so it has to end before they are destroyed; besides,
// destroying a std::thread that is still joinable terminates the program. The flag is set before
// the join so that a long read stops early. The job is waited for as well, since its settings hold
// a pointer to m_clip.
CDialogImportGrid::~CDialogImportGrid()
{
    m_cancelRead = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_job) {
        m_job->Cancel();
        m_job->Wait();
    }
}

// Also called from the constructor, hence the setChecked. That call does not emit clicked, the
// signal this handler is connected to, so it does not call itself. The coordinate format matters
// for geographic input and is disabled here.
void CDialogImportGrid::OnProjected()
{
    m_mode = CXyzReader::MODE_PROJECTED;
    m_projected->setChecked(true);
    m_format->setEnabled(false);
}

void CDialogImportGrid::OnGeographic()
{
    m_mode = CXyzReader::MODE_GEOGRAPHIC;
    m_geographic->setChecked(true);
    m_format->setEnabled(true);
}

void CDialogImportGrid::OnBrowse()
{
    // A cancelled chooser returns an empty list, and a name that does not exist is ignored; in
    // both cases the earlier choice stays.
    SFileRequest request;
    request.title = QStringLiteral("Open");
    const QStringList files = ChooseFiles(this, request);
    if (!files.isEmpty() && QFileInfo::exists(files.first()))
        m_input->setText(files.first());
}

void CDialogImportGrid::OnView()
{
    const QString path = m_input->text();
    if (path.contains(QLatin1Char('<')))
        return;
    ShowTextFile(this, path, QStringLiteral("Grid-Import"));
}

// Just the locale name is kept here; whether it can be used is tested in OnOK, where the decimal
// character is taken from it.
void CDialogImportGrid::OnSelectNumericFormat()
{
    CDialogNumericFormat dialog(this);
    dialog.localeName = m_numeric->text();
    if (dialog.exec() == QDialog::Accepted)
        m_numeric->setText(dialog.localeName);
}

void CDialogImportGrid::OnSelectProjection()
{
    CDialogProjection dialog(&m_coordSys, this, m_app ? m_app->cfg.get() : nullptr);
    if (dialog.exec() == QDialog::Accepted)
        UpdateProjectionText();
}

// The names come from the database, which is opened for this lookup and closed again. If it cannot
// be opened, the label keeps its earlier text. A gridId of 0 means that there is no projected
// grid, so the datum is named instead.
void CDialogImportGrid::UpdateProjectionText()
{
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    if (!cfg || cfg->OpenDatabase() != 0)
        return;
    QString name;
    if (m_coordSys.gridId != 0)
        cfg->GetGridName(m_coordSys.gridId, name);
    else
        cfg->GetDatumName(m_coordSys.datumId, name);
    cfg->CloseDatabase();
    m_projectionText->setText(name);
}

void CDialogImportGrid::OnSelectBoundaries()
{
    ChooseBoundaries(m_boundaries, kNoBoundaries, this);
}

// Runs the checks that need no file content first, so a bad setting is told at once and not after
// a long read. A failed check returns before any run state is changed, and the user can correct
// the input and press OK again.
void CDialogImportGrid::OnOK()
{
    if (IsRunning())
        return;
    ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Matrix import process has been started..."));
    const QString input = m_input->text();
    if (input.isEmpty() || input.contains(QLatin1Char('<')) || input.contains(QLatin1Char('>'))) {
        ImportLog(LOG_ERROR, QStringLiteral("[Matrix-Import] Failed to open input file. Please make sure a valid file "
                                            "has been selected."));
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Failed to import ASCII data, please select a valid input file."));
        return;
    }
    if (!FileExists(input)) {
        ImportLog(LOG_ERROR, QStringLiteral("[Matrix-Import] Failed to open input file. Please make sure the selected "
                                            "file exists and is accessable."));
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to import ASCII data. Failed to open selected input file, make sure it "
                                            "exists and is accesible."));
        return;
    }
    // Without a Matrices folder the file would land in the root folder: refused instead.
    if (GetProjectFolder().isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Filename does not contain folder.\nDefault folder for this type of file has "
                                            "not been set.\nPlease select both folder and filename, or setup default "
                                            "folders first (Settings=>Misc=>Default Folders)."));
        return;
    }
    // The matrix takes the name of the input file: "survey.xyz" becomes "survey.mtx" in the
    // project's matrices folder, wherever the input itself lies.
    QString output = GetProjectMatricesFolder();
    AppendBackslash(output);
    output += ChangeFileExtension(QFileInfo(input).fileName(), QStringLiteral("mtx"));
    // No is the default button, so pressing Enter keeps the existing matrix.
    if (QFileInfo::exists(output) &&
        QMessageBox::question(this, windowTitle(),
                              QStringLiteral("The output file already exists in the 'Matrix' folder of the project. Do "
                                             "you want to overwrite this file ?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        ImportLog(LOG_ERROR, QStringLiteral("[Matrix-Import] Failed to generate matrix, the output file already exists "
                                            "in the 'Matrix' folder of the project: [%1].")
                                 .arg(output));
        return;
    }
    // Tested now because the file is written in the last step; otherwise the whole computation
    // could run before the user learns that its result cannot be stored.
    if (!IsFileWritable(output)) {
        ImportLog(LOG_ERROR,
                  QStringLiteral("[Matrix-Import] Failed to generate matrix, failed to create output file: [%1].").arg(output));
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to open input file, please check filename and make sure it is accessible."));
        return;
    }
    // The spacing is checked before the file is read.
    m_spacingValue = CGridding::ImportSpacing(m_spacing->text());
    if (!CGridding::IsValidSpacing(EGriddingVariant::Import, m_spacingValue)) {
        ImportLog(LOG_ERROR, QStringLiteral("[Matrix-Import] Failed to generate matrix, please select a valid spacing ( "
                                            ">= 0.20 )."));
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Invalid matrix spacing entered, please correct and try again."));
        return;
    }
    // Receives the decimal character of the chosen locale, a point for en-US. An unknown locale
    // stops the import, since its numbers could not be split reliably.
    char decimal = '.';
    if (!CXyzReader::DecimalOfLocale(m_numeric->text(), decimal)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to import ASCII data. The selected numeric format could not be "
                                            "loaded. Please try another setting which matches your input file."));
        ImportLog(LOG_ERROR, QStringLiteral("[Matrix-Import] Failed to load data points from file. The selected locale "
                                            "[%1] could not be find on this system.")
                                 .arg(m_numeric->text()));
        return;
    }
    m_output = output;
    // A new reader object drops the refused lines counted in an earlier run, which would otherwise
    // be told again at the end of this one.
    m_xyz = CXyzReader();
    m_xyz.xField = m_fields[0]->value();
    m_xyz.yField = m_fields[1]->value();
    m_xyz.zField = m_fields[2]->value();
    m_xyz.tideField = m_fields[3]->value();
    m_xyz.mode = m_mode;
    m_xyz.coordinateFormat = m_format->currentIndex();
    m_xyz.inverseSign = m_inverse->isChecked();
    m_xyz.decimal = decimal;
    // The delimiter is decided on each file read: another file, or another coordinate format,
    // may split at another.

    m_ok->setEnabled(false);
    setCursor(Qt::WaitCursor);
    m_progress->setValue(0);
    m_status->setText(QStringLiteral("Loading data points, please wait..."));
    ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Trying to load 3D data points from the selected file [%1].").arg(input));
    // The flags are reset before the thread exists. A cancel flag left over from an earlier run
    // would stop the new read at its first progress call, and a leftover m_readerDone would make
    // OnTimer join at once and block the window.
    m_step = Step::Reading;
    m_readerDone = false;
    m_cancelRead = false;
    m_readProgress = 0;
    m_points.clear();
    // Read here and passed by value, because widgets must not be used outside the GUI thread.
    const int32_t selectedUnit = m_units->currentIndex() >= 0 ? m_units->currentData().toInt() : 9001;
    // The thread collects points in a local vector and hands them over at the end. It reports
    // through m_readProgress and m_readerDone and shows no message itself; OnTimer does that from
    // m_loadResult.
    m_reader = std::thread([this, input, selectedUnit] {
        std::vector<CShapeVertex> loaded;
        // The callback serves both directions: it publishes the percentage for the progress bar,
        // and returning false asks the reader to stop.
        m_loadResult = m_xyz.ReadFile(input, loaded, [this](int percent) {
            m_readProgress = percent;
            return !m_cancelRead.load();
        });
        CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
        if (m_loadResult == 0 && cfg && !loaded.empty()) {
            const CCoordSys map = cfg->GetMapCoordSys();
            // Skipped when both systems are equal, which spares a transformation per point.
            if (!m_coordSys.IsEqual(map)) {
                ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Reprojecting coordinates of 3D data points (EPSG:%1 => "
                                                   "EPSG:%2)...")
                                        .arg(m_coordSys.gridId)
                                        .arg(map.gridId));
                for (CShapeVertex& v : loaded) {
                    // Leaving the loop halfway mixes points of both systems in the vector. That
                    // does no harm, because a cancelled run gets -2 below and its points are
                    // discarded.
                    if (m_cancelRead)
                        break;
                    cfg->Transform(v.x, v.y, m_coordSys, map);
                }
                ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Reprojecting has been completed."));
            }
            const int32_t mapUnit = cfg->GetVerticalUnits();
            // Heights are brought to the map's vertical unit, from the unit selected in the
            // dialog. The conversion is resolved once and then applied to each point; from
            // international feet to metres, 10 becomes 3.048.
            if (mapUnit != selectedUnit && m_app->units) {
                ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Performing unit conversion on 3D data points (EPSG:%1 "
                                                   "=> EPSG:%2)...")
                                        .arg(selectedUnit)
                                        .arg(mapUnit));
                const CUnitConversion conversion = m_app->units->Resolve(selectedUnit, mapUnit);
                for (CShapeVertex& v : loaded)
                    v.z = conversion.Apply(v.z);
                ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Unit conversion has been completed."));
            }
        }
        // Checked after all the work, so a cancel overrides whatever the read returned. OnTimer
        // treats -2 as cancelled and other nonzero values as a failed read.
        if (m_cancelRead)
            m_loadResult = -2;
        // The first point at a position keeps its height.
        InsertFirstWins(loaded, m_points);
        // Has to stay the last statement: once it is set, OnTimer joins the thread and uses
        // m_points, m_loadResult and m_xyz.
        m_readerDone = true;
    });
    m_timer.start();
}

// Finish comes before the message box because a modal box runs its own event loop, in which a
// timer still active would enter OnTimer again. Finish also destroys m_job, so callers build their
// texts from it in the arguments and return right after the call. An empty text skips the log line
// or the box.
void CDialogImportGrid::FailRun(const QString& log, const QString& message)
{
    if (!log.isEmpty())
        ImportLog(LOG_ERROR, log);
    Finish(false);
    if (!message.isEmpty())
        QMessageBox::warning(this, windowTitle(), message);
}

// One call looks at the current step, returns while its work is still going on, and otherwise
// evaluates the result and starts the next step. The work itself runs elsewhere, which keeps the
// window responsive. The paths that end the run call Finish.
void CDialogImportGrid::OnTimer()
{
    switch (m_step) {
    case Step::Idle: m_timer.stop(); return;
    case Step::Reading: {
        // Reading fills the first 30 percent of the bar: a file read halfway shows 15.
        m_progress->setValue(m_readProgress.load() * 30 / 100);
        if (!m_readerDone)
            return;
        // The thread has nothing left to do after setting the flag, so this returns quickly. It
        // also guarantees that what the thread wrote is visible here, and it leaves m_reader free
        // for the next run.
        m_reader.join();
        if (m_loadResult == -2) {
            ImportLog(LOG_WARNING, QStringLiteral("[Matrix-Import] Matrix import has been cancelled."));
            Finish(false);
            return;
        }
        if (m_loadResult != 0) {
            FailRun(QStringLiteral("[Matrix-Import] Failed to load data points from file. The selected file could not be read."),
                    QStringLiteral("Failed to import ASCII data. The contents of the file could not be read."));
            return;
        }
        ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Loaded [%1] data points from the input file.").arg(m_points.size()));
        // Lines that hold no point are left out and told, in the log now and in a box at the end.
        m_refused = m_xyz.refusals.Told();
        if (!m_refused.isEmpty()) {
            ImportLog(m_points.empty() ? LOG_ERROR : LOG_WARNING,
                      QStringLiteral("[Matrix-Import] %1 data point(s) read from [%2]; %3.")
                          .arg(m_points.size())
                          .arg(m_input->text(), m_refused));
        }
        // A file that was read without error can still yield no points, for instance with wrong
        // field indices. The refused lines are added to the message, as they often show the cause.
        if (m_points.empty()) {
            FailRun(QStringLiteral("[Matrix-Import] Failed to generate matrix, the input file holds no data points."),
                    QStringLiteral("Failed to import ASCII data. No data points could be read from the selected file; "
                                   "please check the field indices and the numeric format.")
                        + (m_refused.isEmpty() ? QString() : QStringLiteral("\n\n%1.").arg(m_refused)));
            return;
        }
        CConfiguration* config = m_app ? m_app->config.get() : nullptr;
        // Without a configuration the settings keep their default values.
        CAdvancedSettings advanced;
        if (config)
            config->GetAdvanced(advanced);
        CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
        // The member is reused between runs, so the rings of an earlier selection are removed
        // before the chosen boundaries are added.
        m_clip.RemoveAllRings();
        BuildBoundaryPolygon(ProjectLists().areas, m_boundaries->text(), m_clip);
        SGriddingSettings settings;
        settings.variant = EGriddingVariant::Import;
        settings.spacing = m_spacingValue;
        // The limit is kept in metres, while the points are in the map's horizontal unit by now,
        // so it is converted to match them.
        settings.maxTriangleSize = cfg ? cfg->MetresToHorizontalUnits(advanced.maxTriangleSize) : advanced.maxTriangleSize;
        // A pointer to the member and not to a local variable, since the job goes on after this
        // call has returned.
        settings.clip = &m_clip;
        ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Generating TIN model using data points..."));
        m_status->setText(QStringLiteral("Generating TIN model, please wait..."));
        m_job = std::make_unique<CGriddingJob>();
        // The points are moved, not copied, which matters for large files. clear() then brings the
        // moved-from vector into a known empty state.
        m_job->StartTriangulation(std::move(m_points), settings);
        m_points.clear();
        m_step = Step::Triangulating;
        m_progress->setValue(30);
        return;
    }
    case Step::Triangulating: {
        const CGriddingJob::Stage stage = m_job->GetStage();
        if (m_job->IsBusy())
            return;
        m_job->Wait();
        if (stage == CGriddingJob::Cancelled) {
            Finish(false);
            return;
        }
        if (stage == CGriddingJob::Failed) {
            switch (m_job->GetFailure()) {
            // The size follows from extent and spacing: an extent of 70000 units at a spacing of
            // 1.0 needs about 70000 columns and is refused, while a spacing of 2.0 needs about
            // 35000 and fits. Hence the advice to choose a larger spacing.
            case CGriddingJob::TooManyNodes:
                FailRun(QStringLiteral("[Matrix-Import] Failed to generate matrix, %1 columns and %2 rows exceed the "
                                       "matrix size limit of 65535.")
                            .arg(m_job->columns)
                            .arg(m_job->rows),
                        QStringLiteral("The matrix would have %1 columns and %2 rows, more than the 65535 a matrix can "
                                       "hold. Please select a larger cell spacing.")
                            .arg(m_job->columns)
                            .arg(m_job->rows));
                return;
            default:
                FailRun(QStringLiteral("[Matrix-Import] Failed to generate matrix, the data points could not be "
                                       "triangulated."),
                        QStringLiteral("Failed to import ASCII data. The data points could not be triangulated: at "
                                       "least three points that do not lie on one line are needed."));
                return;
            }
        }
        ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] TIN model generation completed, created [%1] triangles.")
                                .arg(m_job->Triangles().size()));
        ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Filling matrix cells. Spacing = [%1] units.")
                                .arg(QString::asprintf("%.2f", m_spacingValue)));
        if (m_job->CellCount() > CGridding::ConfirmationLimit(EGriddingVariant::Import) && !ConfirmLargeMatrix(this)) {
            ImportLog(LOG_WARNING, QStringLiteral("[Matrix-Import] Matrix generation declined, %1 x %2 cells.")
                                       .arg(m_job->columns)
                                       .arg(m_job->rows));
            Finish(false);
            return;
        }
        m_status->setText(QStringLiteral("Generating Matrix, please wait..."));
        // The same job goes on to fill the cells; it still holds the triangles and needs just the
        // output path.
        m_job->StartFilling(m_output);
        m_step = Step::Filling;
        return;
    }
    case Step::Filling: {
        // Filling covers the range from 40 to 100: job progress of 50 shows as 70.
        m_progress->setValue(40 + m_job->GetProgress() * 60 / 100);
        if (m_job->IsBusy())
            return;
        m_job->Wait();
        // Read after the wait, so this is the final stage of the job.
        const CGriddingJob::Stage stage = m_job->GetStage();
        if (stage == CGriddingJob::Cancelled) {
            ImportLog(LOG_WARNING, QStringLiteral("[Matrix-Import] Matrix import has been cancelled."));
            Finish(false);
            return;
        }
        // Whatever is neither cancelled nor done counts as a failure. Lack of memory gets its own
        // message, as a larger spacing can help there; the other failures are told as a write
        // error naming the file.
        if (stage != CGriddingJob::Done) {
            if (m_job->GetFailure() == CGriddingJob::OutOfMemory)
                FailRun(QStringLiteral("[Matrix-Import] Failed to generate matrix, out of memory."),
                        QStringLiteral("Not enough memory for a matrix of %1 x %2 cells.").arg(m_job->columns).arg(m_job->rows));
            else
                FailRun(QStringLiteral("[Matrix-Import] Failed to generate matrix, failed to write output file: [%1].").arg(m_output),
                        QStringLiteral("Failed to write the matrix file [%1].").arg(m_output));
            return;
        }
        ImportLog(LOG_INFO, QStringLiteral("[Matrix-Import] Adding matrix to your project..."));
        // The grid is taken out of the job here because Finish destroys the job.
        AddMatrixLayer(m_job->TakeGrid());
        ImportLog(LOG_SUCCESS, QStringLiteral("[Matrix-Import] Matrix generation completed."));
        // Finish leaves m_refused, m_xyz and the input field alone, so the message below can still
        // use them. The timer is stopped by then, and the dialog closes after the box has been
        // answered.
        Finish(true);
        if (!m_refused.isEmpty())
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The matrix was made from [%1]; %2.%3")
                                     .arg(m_input->text(), m_refused,
                                          m_xyz.refusals.Total() > 0 ? QStringLiteral("\n\nThe refused lines were left out.")
                                                                     : QString()));
        accept();
        return;
    }
    }
}

// Takes over the grid. If the project has no layer list of the expected type, no layer is made and
// the unique_ptr frees the grid on return; the matrix file on disk is not touched here.
void CDialogImportGrid::AddMatrixLayer(std::unique_ptr<CGrid> grid)
{
    CLayers* layers = dynamic_cast<CLayers*>(ProjectLists().layers);
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    if (layers && grid) {
        auto* layer = new CLayer;
        layer->kind = LAYER_MATRIX;
        layer->format = MAP_MATRIX;
        layer->path = m_output;
        layer->name = QFileInfo(m_output).fileName();
        // The map's system and not the file's, since the points were reprojected before gridding.
        if (cfg)
            layer->coordinateSystem = cfg->GetMapCoordSys();
        layer->sizeX = grid->GetColumns();
        layer->sizeY = grid->GetRows();
        // Cells are square, so the one spacing serves both directions.
        layer->scaleX = layer->scaleY = m_spacingValue;
        layer->minX = grid->GetMinX();
        layer->minY = grid->GetMinY();
        layer->maxX = grid->GetMaxX();
        layer->maxY = grid->GetMaxY();
        layer->visible = true;
        // Must precede release(), which empties the unique_ptr. From then on the layer holds the
        // grid through a plain pointer.
        grid->SetOwner(layer);
        layer->grid = grid.release();
        // Called once the fields above are filled and before the layer joins the list, so the list
        // receives a complete layer.
        layer->UpdateProperties();
        layers->Add(layer);
    }
    if (m_app) {
        NotifyMainWindow(m_app, UM_REDRAW_MAP);
        NotifyMainWindow(m_app, UM_REFRESH_PROJECT);
        m_app->SetModified(true);
    }
}

// The common end of a run, whether it succeeded, failed or was cancelled. The reader must have
// been joined and the job waited for beforehand, because m_points is cleared and the job destroyed
// here. The timer is stopped first, so no further poll is due for this run. The output path and
// the refused lines are kept.
void CDialogImportGrid::Finish(bool success)
{
    m_timer.stop();
    m_step = Step::Idle;
    m_job.reset();
    m_points.clear();
    unsetCursor();
    m_status->setText(QString());
    m_progress->setValue(success ? 100 : 0);
    m_ok->setEnabled(true);
}

// Without a run this closes the dialog; during one it stops the work and leaves the dialog open
// for another try.
void CDialogImportGrid::OnCancel()
{
    if (!IsRunning()) {
        reject();
        return;
    }
    // The window blocks until the workers have stopped. The reader notices the flag at its next
    // progress call or at the next point it reprojects, and the job is told through Cancel. Finish
    // must wait for both, since it clears the data they use.
    m_cancelRead = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_job) {
        m_job->Cancel();
        m_job->Wait();
    }
    ImportLog(LOG_WARNING, QStringLiteral("[Matrix-Import] Matrix import has been cancelled."));
    Finish(false);
}
