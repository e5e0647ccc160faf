/*
 * Turns the lines in chosen layers of a CAD drawing into a matrix file and loads that file as a
 * map layer. OnOK checks the entries, gathers the points through CollectPoints and hands them to a
 * gridding job; from then on a timer drives the run. OnTimer looks at the stage of the job, starts
 * the filling after the triangulation, and finishes by loading the layer or reporting the failure.
 * EndRun drops the job and restores the window. The job is given a pointer to m_clip, which must
 * stay unchanged while the job works.
 */
#include "processing/ui/DialogVectorToMatrix.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/GlobalOptions.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "map/Layer.h"
#include "map/readers/FileDxf.h"
#include "platform/Profile.h"
#include "processing/Grid.h"
#include "processing/VectorPoints.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

// The angle brackets matter: OnOK refuses a path with < or > in it, so this text left in the box
// counts as no file chosen.
const char* const CDialogVectorToMatrix::kNoOutput = "<click 'Browse...' to select an output file>";
// OnOK stores the boundaries box as it stands, so this text can end up in the options.
// LoadSettings sorts it out again by keeping only pieces that name an area of the project.
const char* const CDialogVectorToMatrix::kNoBoundaries = "<None selected, optional>";
const char* const CDialogVectorToMatrix::kSection = "Preferences\\VectorToMatrix";

namespace {

void VectorLog(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

} // namespace

// m_app may be null; the window then shows no unit beside the spacing. The boxes get their default
// texts before LoadSettings runs, because it falls back on those texts for values that were never
// stored.
CDialogVectorToMatrix::CDialogVectorToMatrix(CSurveyApp* app, const QString& drawingPath, QWidget* parent)
    : CProcessingRunDialog(parent), m_app(app), m_drawingPath(drawingPath), m_drawing(std::make_unique<CLayer>())
{
    setObjectName(QStringLiteral("CDialogVectorToMatrix"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Generate matrix from vector map"));
    auto* layout = new QVBoxLayout(this);
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* note = new QLabel(QStringLiteral(
        "Use this tool to generate a matrix (digital terrain model) from a CAD drawing (for instance AutoCAD). This "
        "can be used for volume calculations. Make sure the data contains elevation data."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* layersBox = new QGroupBox(QStringLiteral("Select the layers which include elevation information"));
    auto* layersGrid = new QGridLayout(layersBox);
    layersGrid->addWidget(new QLabel(QStringLiteral("Select Layers:")), 0, 0, 1, 2);
    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setMinimumHeight(160);
    layersGrid->addWidget(named(m_tree, IDC_LAYERS), 1, 0, 1, 2);
    auto* all = new QPushButton(QStringLiteral("Select &All"));
    auto* none = new QPushButton(QStringLiteral("Select &None"));
    layersGrid->addWidget(named(all, IDC_SELECT_ALL), 2, 0);
    layersGrid->addWidget(named(none, IDC_SELECT_NONE), 2, 1);
    layout->addWidget(layersBox);

    auto* outBox = new QGroupBox(QStringLiteral("Output File"));
    auto* outGrid = new QGridLayout(outBox);
    outGrid->addWidget(new QLabel(QStringLiteral("Matrix Spacing:")), 0, 0);
    m_spacing = new QLineEdit(QStringLiteral("1.000"));
    outGrid->addWidget(named(m_spacing, IDC_SPACING), 0, 1);
    m_spacingUnit = new QLabel;
    outGrid->addWidget(named(m_spacingUnit, IDC_SPACING_UNIT), 0, 2);
    outGrid->addWidget(new QLabel(QStringLiteral("Boundaries:")), 1, 0);
    m_boundaries = new QLineEdit(QString::fromLatin1(kNoBoundaries));
    m_boundaries->setReadOnly(true);
    outGrid->addWidget(named(m_boundaries, IDC_BOUNDARIES), 1, 1);
    auto* selectBoundaries = new QPushButton(QStringLiteral("&Select..."));
    outGrid->addWidget(named(selectBoundaries, IDC_SELECT_BOUNDARIES), 1, 2);
    outGrid->addWidget(new QLabel(QStringLiteral("Output File:")), 2, 0);
    m_output = new QLineEdit(QString::fromLatin1(kNoOutput));
    m_output->setReadOnly(true);
    m_output->setMinimumWidth(300);
    outGrid->addWidget(named(m_output, IDC_OUTPUT), 2, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    outGrid->addWidget(named(browse, IDC_BROWSE), 2, 2);
    layout->addWidget(outBox);

    layout->addWidget(named(NewProcessingHelpLink(QStringLiteral("Click here for detailed documentation on how matrix "
                                                                 "can be generated from vector data."),
                                                  QStringLiteral("vector-to-matrix"), this),
                            IDC_LINK));
    // Status, OnOK, OnTimer and EndRun use the label and the bar without a null test, so both must
    // be in place before a run can start.
    AddRunProgress(layout, m_status, m_progress);

    auto* buttons = new QDialogButtonBox;
    auto* advanced = buttons->addButton(QStringLiteral("Advanced Generation Options..."), QDialogButtonBox::ActionRole);
    named(advanced, IDC_ADVANCED);
    // OK is connected through its clicked signal, and the accepted signal of the button box is
    // left unconnected. So OK does not close the window by itself; OnTimer calls accept once the
    // layer is loaded.
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    layout->addWidget(buttons);

    connect(all, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(none, &QPushButton::clicked, this, [this] { OnSelectNone(); });
    connect(selectBoundaries, &QPushButton::clicked, this, [this] { OnSelectBoundaries(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvancedOptions(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The job is looked at every 50 ms, twenty times a second. The timer is only started at the
    // end of OnOK.
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });

    if (m_app && m_app->cfg) {
        QString unit;
        m_spacingUnit->setText(m_app->cfg->GetUnitShortName(m_app->cfg->GetHorizontalUnits(), unit));
    }
    LoadDrawingLayers();
    LoadSettings();
    m_output->setFocus();
    m_output->selectAll();
}

// A job still at work uses m_clip through a pointer, so it is told to stop and waited for before
// the members are destroyed.
CDialogVectorToMatrix::~CDialogVectorToMatrix()
{
    if (m_job) {
        m_job->Cancel();
        m_job->Wait();
    }
}

// CollectPoints later relies on what is set up here: the check marks in the tree and the shapes of
// m_drawing.
void CDialogVectorToMatrix::LoadDrawingLayers()
{
    ListDrawingLayers(m_drawingPath, m_drawing.get(), m_layerMap, m_tree, QStringLiteral("VectorToMatrix"));
}

// Restores the boundaries from the application's options, and the file name and spacing from the
// profile.
void CDialogVectorToMatrix::LoadSettings()
{
    QString text;
    CAreas* areas = ProjectLists().areas;
    if (m_app && m_app->options && areas) {
        // The lock is held only for the copy; the area look-ups below work on the copy with the
        // lock released.
        m_app->options->Lock();
        const QString kept = m_app->options->selectedBoundaries;
        m_app->options->Unlock();
        // Names that are no longer areas of the project are dropped: from "North; South;" with
        // only North left, the box shows "North;".
        for (const QString& piece : kept.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (areas->FindByName(piece.trimmed()))
                text += piece.trimmed() + QLatin1Char(';');
    }
    m_boundaries->setText(text.isEmpty() ? QString::fromLatin1(kNoBoundaries) : text);
    const QString section = QString::fromLatin1(kSection);
    // The text already in the box is passed as the default, so with nothing stored the placeholder
    // and the 1.000 stay.
    m_output->setText(bvplatform::CProfile::GetString(section, QStringLiteral("FileName"), m_output->text()));
    m_spacing->setText(bvplatform::CProfile::GetString(section, QStringLiteral("GridSpacing"), m_spacing->text()));
}

// The layers are the top-level items of the tree, and the check mark in column 0 is what
// CollectPoints reads.
void CDialogVectorToMatrix::OnSelectAll()
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void CDialogVectorToMatrix::OnSelectNone()
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void CDialogVectorToMatrix::OnSelectBoundaries()
{
    ChooseBoundaries(m_boundaries, kNoBoundaries, this);
}

void CDialogVectorToMatrix::OnBrowse()
{
    SFileRequest request;
    request.save = true;
    request.title = QStringLiteral("Save As");
    request.defaultExtension = QStringLiteral("mtx");
    request.filter = QStringLiteral("Bathovista Matrix Files (*.mtx)|*.mtx||");
    request.folder = GetProjectMatricesFolder();
    const QStringList files = ChooseFiles(this, request);
    // An empty list means that no file was chosen, and the box keeps its former text.
    if (!files.isEmpty())
        m_output->setText(EnsureFileExtension(files.first(), QStringLiteral("mtx")));
}

void CDialogVectorToMatrix::OnAdvancedOptions()
{
    if (m_app)
        m_app->RunDialog(QStringLiteral("CDialogAdvanced"), this, QStringLiteral("Advanced Data Processing Options"));
}

void CDialogVectorToMatrix::Status(const QString& text)
{
    m_status->setText(text);
}

// Fills m_clip from the boundaries box. It returns -1 only when the project has no area list; a
// box that names no area still gives 0, since boundaries are optional.
int CDialogVectorToMatrix::BuildClipPolygon()
{
    VectorLog(LOG_INFO, QStringLiteral("[VectorToMatrix] Building polygon shape used for data clipping..."));
    m_clip.RemoveAllRings();
    CAreas* areas = ProjectLists().areas;
    if (!areas)
        return -1;
    // This loop only writes the log; the polygon itself is made from the whole text by
    // BuildBoundaryPolygon below. Shorelines are left out of this log.
    for (const QString& piece : m_boundaries->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const CArea* area = areas->FindByName(piece);
        if (area && !area->isShoreLine)
            VectorLog(LOG_INFO, QStringLiteral("[VectorToMatrix] Including boundary: [%1].").arg(piece));
    }
    BuildBoundaryPolygon(areas, m_boundaries->text(), m_clip);
    VectorLog(LOG_INFO, QStringLiteral("[VectorToMatrix] Finished creating shape. Shape contains %1 polygon segments.")
                            .arg(m_clip.GetRingCount()));
    return 0;
}

// Gathers the data points into m_points: first the vertices of the checked layers, then the
// shoreline points. 0 means that the triangulation can start. After any other result OnOK calls
// EndRun, which also drops the points gathered so far. All this happens inside OnOK, before the
// job exists.
int CDialogVectorToMatrix::CollectPoints()
{
    CAdvancedSettings advanced;
    if (m_app && m_app->config)
        m_app->config->GetAdvanced(advanced);
    m_points.clear();
    // The clip polygon comes first because LoadLayerVertices is given it below.
    if (BuildClipPolygon() != 0)
        return -1;
    Status(QStringLiteral("Loading map objects, please wait..."));
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    if (!cfg || !m_drawing->shapes)
        return -1;
    // The setting is in metres, while the limit is needed in the map's horizontal unit: 100 m
    // becomes about 328.08 if that unit is the international foot.
    const double limit = cfg->MetresToHorizontalUnits(advanced.maxSoundingDistance);
    int checked = 0;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        ++checked;
        const QString name = item->text(0);
        VectorLog(LOG_INFO, QStringLiteral("[VectorToMatrix] Importing vertices using layer [%1]...").arg(name));
        // The count is that of the whole drawing, so an empty drawing ends the run at the first
        // checked layer.
        if (m_drawing->shapes->GetCount() == 0) {
            VectorLog(LOG_WARNING, QStringLiteral("[VectorToMatrix] Layer [%1] does not contain any shapes.").arg(name));
            return -1;
        }
        // One checked layer that yields nothing stops the whole run, even when the layers before
        // it gave points.
        if (LoadLayerVertices(*m_drawing->shapes, name, m_clip, limit, m_points) == 0) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The selected layer(s) do not contain (poly)lines suitable for conversion."));
            VectorLog(LOG_WARNING, QStringLiteral("[VectorToMatrix] Layer [%1] does not contain any polylines. Only "
                                                  "(poly)line shapes can be converted to sections.")
                                       .arg(name));
            return -1;
        }
    }
    // Without this test a run with no layer checked would go on with the shoreline points alone.
    if (checked == 0) {
        VectorLog(LOG_ERROR, QStringLiteral("[VectorToMatrix] Failed to create sections since no layer(s) have been selected."));
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Please select at least one layer to generate sections from."));
        return -1;
    }
    VectorLog(LOG_INFO, QStringLiteral("[VectorToMatrix] Collecting data points from shoreline data..."));
    // Neither m_clip nor the distance limit is passed here; in this method they are handed only to
    // the loading of the layer vertices.
    if (CAreas* areas = ProjectLists().areas)
        CollectShorelinePoints(*areas, m_boundaries->text(), m_points);
    VectorLog(LOG_INFO, QStringLiteral("[VectorToMatrix] Data points collected for matrix generation (so far): %1.")
                            .arg(m_points.size()));
    return 0;
}

// Checks the entries, gathers the points and starts the job; no job exists until all of that has
// succeeded. A refused entry leaves the window open and sends UM_PROGRESS_READY, as EndRun does
// for a run that had begun.
void CDialogVectorToMatrix::OnOK()
{
    if (IsRunning())
        return;
    const QString section = QString::fromLatin1(kSection);
    // The entries are stored before they are checked, so even refused ones are there again when
    // the window is next opened.
    if (m_app && m_app->options) {
        m_app->options->Lock();
        m_app->options->selectedBoundaries = m_boundaries->text();
        m_app->options->Unlock();
    }
    bvplatform::CProfile::WriteString(section, QStringLiteral("FileName"), m_output->text());
    bvplatform::CProfile::WriteString(section, QStringLiteral("GridSpacing"), m_spacing->text());

    QString path = m_output->text();
    if (path.isEmpty() || path.contains(QLatin1Char('<')) || path.contains(QLatin1Char('>'))) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("You did not specify a valid filename."));
        NotifyMainWindow(m_app, UM_PROGRESS_READY);
        return;
    }
    EnsureFileExtension(path, QStringLiteral("mtx"));
    bool number = false;
    m_spacingValue = m_spacing->text().trimmed().toDouble(&number);
    const QString notAccessible =
        QStringLiteral("Failed to open input file, please check filename and make sure it is accessible.");
    if (!number || !CGridding::IsValidSpacing(EGriddingVariant::Vector, m_spacingValue)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Invalid matrix spacing entered, please correct and try again."));
        NotifyMainWindow(m_app, UM_PROGRESS_READY);
        return;
    }
    // A bare name such as survey.mtx is placed in the project's matrices folder, which requires a
    // project folder. The two are joined with no separator added, so the folder has to end in one.
    if (!path.contains(QLatin1Char('/'))) {
        if (GetProjectFolder().isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Filename does not contain folder.\nDefault folder for this type of file "
                                                "has not been set.\nPlease select both folder and filename, or setup "
                                                "default folders first (Settings=>Misc=>Default Folders)."));
            NotifyMainWindow(m_app, UM_PROGRESS_READY);
            return;
        }
        path = GetProjectMatricesFolder() + path;
    }
    // Tested before the points are gathered, so that a file that cannot be written shows up before
    // the long work and not at its end.
    if (!IsFileWritable(path)) {
        QMessageBox::warning(this, windowTitle(), notAccessible);
        NotifyMainWindow(m_app, UM_PROGRESS_READY);
        return;
    }
    // Kept in a member because OnTimer needs the path after this method has returned: to start the
    // filling, to load the layer and to name the file in a failure.
    m_path = path;
    m_ok->setEnabled(false);
    setCursor(Qt::WaitCursor);
    // From here on a failure has to go through EndRun, which gives back the OK button and the
    // cursor changed just above.
    if (CollectPoints() != 0) {
        EndRun(false);
        return;
    }
    CAdvancedSettings advanced;
    if (m_app && m_app->config)
        m_app->config->GetAdvanced(advanced);
    SGriddingSettings settings;
    settings.variant = EGriddingVariant::Vector;
    settings.spacing = m_spacingValue;
    // The triangle size limit is in metres; the map may count in another unit.
    settings.maxTriangleSize = m_app && m_app->cfg ? m_app->cfg->MetresToHorizontalUnits(advanced.maxTriangleSize)
                                                   : advanced.maxTriangleSize;
    // This is a pointer, not a copy, so m_clip must not be rebuilt while the job works. The
    // IsRunning test at the top keeps a second OK from doing that.
    settings.clip = &m_clip;
    Status(QStringLiteral("Generating TIN model, please wait..."));
    // The bar is shared between the stages: 10 during the triangulation, 40 when the filling
    // starts and 100 on success.
    m_progress->setValue(10);
    m_job = std::make_unique<CGriddingJob>();
    // The points are moved to spare a copy. The clear that follows puts m_points into a known
    // empty state, which a move alone does not promise.
    m_job->StartTriangulation(std::move(m_points), settings);
    m_points.clear();
    m_timer.start();
}

// One step of the run. While the job is busy only the bar moves; once it rests, its stage decides
// what comes next. The ticks go on until EndRun stops the timer.
void CDialogVectorToMatrix::OnTimer()
{
    if (!m_job) {
        m_timer.stop();
        return;
    }
    if (m_job->IsBusy()) {
        // The filling has the upper 60 parts of the bar: a progress of 50 gives 40 + 50 * 60 / 100
        // = 70. During the triangulation the bar stays at 10.
        if (m_job->GetStage() == CGriddingJob::Filling)
            m_progress->setValue(40 + m_job->GetProgress() * 60 / 100);
        return;
    }
    m_job->Wait();
    switch (m_job->GetStage()) {
    case CGriddingJob::Triangulated: {
        Status(QStringLiteral("Calculate Matrix Boundaries, please wait..."));
        // The number of cells is asked for once the triangulation is done, so the pause between
        // the two stages is where the user can still decline. The question comes only above the
        // limit for this variant.
        if (m_job->CellCount() > CGridding::ConfirmationLimit(EGriddingVariant::Vector) && !ConfirmLargeMatrix(this)) {
            // Declined: nothing was made, and the window stays open for another spacing.
            EndRun(false);
            return;
        }
        Status(QStringLiteral("Generating Matrix, please wait..."));
        m_progress->setValue(40);
        // The same job goes on with its second stage and the timer keeps running, so the next
        // ticks follow the filling.
        m_job->StartFilling(m_path);
        return;
    }
    case CGriddingJob::Done: {
        Status(QStringLiteral("Writing matrix to disk, please wait..."));
        // The returned grid is not kept: the layer is loaded from the file at m_path, the path
        // that StartFilling was given.
        m_job->TakeGrid();
        const int grid = m_app && m_app->cfg ? m_app->cfg->GetMapCoordSys().gridId : 0;
        const int result = CAppCommands::LoadMapLayer(m_app, m_path, LAYER_MATRIX, MAP_MATRIX, grid, true);
        // EndRun comes before accept, so the job is gone and the cursor restored when the window
        // closes. With a result other than 0 the bar goes back to 0 and the window stays open.
        EndRun(result == 0);
        if (result == 0) {
            NotifyMainWindow(m_app, UM_REDRAW_MAP);
            NotifyMainWindow(m_app, UM_REFRESH_PROJECT);
            if (m_app)
                m_app->SetModified(true);
            accept();
        }
        return;
    }
    // A cancelled run is not a failure, so it ends without a message.
    case CGriddingJob::Cancelled: EndRun(false); return;
    default: break;
    }
    // The reason and the matrix size are copied first, because EndRun destroys the job. m_path is
    // a member that EndRun leaves alone, so the message can still use it.
    const CGriddingJob::Failure failure = m_job->GetFailure();
    const uint32_t columns = m_job->columns, rows = m_job->rows;
    EndRun(false);
    QString message;
    switch (failure) {
    case CGriddingJob::TooManyNodes:
        message = QStringLiteral("The matrix would have %1 columns and %2 rows, more than the 65535 a matrix can hold. "
                                 "Please select a larger matrix spacing.")
                      .arg(columns)
                      .arg(rows);
        break;
    case CGriddingJob::NoExtent:
        message = QStringLiteral("No triangle of the data is smaller than the maximum triangle diameter of the advanced "
                                 "options; no matrix was generated.");
        break;
    case CGriddingJob::OutOfMemory:
        message = QStringLiteral("Not enough memory for a matrix of %1 x %2 cells.").arg(columns).arg(rows);
        break;
    case CGriddingJob::WriteFailed:
        message = QStringLiteral("Failed to write the matrix file [%1].").arg(m_path);
        break;
    // Any failure not named above is reported as points that form no triangle; (0,0), (1,1) and
    // (2,2), for example, lie on one line.
    default:
        message = QStringLiteral("The data points could not be triangulated: at least three points that do not lie on "
                                 "one line are needed.");
        break;
    }
    VectorLog(LOG_ERROR, QStringLiteral("[VectorToMatrix] %1").arg(message));
    // The message box runs its own event loop. EndRun has stopped the timer by now, so no tick can
    // enter OnTimer while the box is open.
    QMessageBox::warning(this, windowTitle(), message);
}

// The common end of a run, good or bad. The job must no longer be at work when this is called,
// since reset destroys it. m_path and m_clip keep their values until the next run replaces them.
void CDialogVectorToMatrix::EndRun(bool success)
{
    m_timer.stop();
    m_job.reset();
    m_points.clear();
    Status(QString());
    m_progress->setValue(success ? 100 : 0);
    m_ok->setEnabled(true);
    unsetCursor();
    NotifyMainWindow(m_app, UM_PROGRESS_READY);
}

// During a run this stops only the run and keeps the window open; with no run it closes the
// window. Wait blocks until the job has stopped, and only then may EndRun destroy it.
void CDialogVectorToMatrix::OnCancel()
{
    if (!IsRunning()) {
        reject();
        return;
    }
    m_job->Cancel();
    m_job->Wait();
    EndRun(false);
}
