/*
 * Downloads a map picture for a chosen area, warps it into the map grid and loads it as a raster
 * layer. The area is held in WGS84 degrees; ShowBounds and ReadBounds carry it to and from the
 * four fields, converting when grid coordinates are shown. accept saves the inputs and calls
 * RunDownload, which returns 0 for success, a positive message number for refused input, or -1
 * with the reason in failure. The transfer runs in a worker thread while a local event loop keeps
 * the dialog responsive; m_running and m_cancel tell accept and reject about it.
 */
#include "map/ui/DialogDownload.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <ogr_spatialref.h>
#include <ctime>

#include "acquisition/ui/DialogText.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "map/GeoReferencer.h"
#include "map/Layer.h"
#include "map/MapContext.h"
#include "map/TileDownloader.h"
#include "map/ui/DialogSelectDownload.h"
#include "map/ui/MapDialogHelpers.h"
#include "platform/Profile.h"
#include "project/MapFileCopy.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;
using bvplatform::CProfile;

namespace {

const QString kDownloadSection = QStringLiteral("Preferences\\Download");

double ProfileDouble(const QString& key, double def)
{
    QByteArray data;
    // A missing value, or one that is not exactly the size of a double, gives the default instead
    // of a partly filled number.
    if (!CProfile::GetBinary(kDownloadSection, key, data) || data.size() != sizeof(double))
        return def;
    double value = def;
    // The bytes are copied because the array's data need not be aligned for a double.
    std::memcpy(&value, data.constData(), sizeof(double));
    return value;
}

// What a download's box tells also goes into the general log.
void LogDownloadProblem(int level, const QString& text, const QString& detail)
{
    WriteLogText(static_cast<double>(std::time(nullptr)), level, QStringLiteral("General"),
                 QStringLiteral("[Download] ") + text + (detail.isEmpty() ? QString() : QStringLiteral(" ") + detail));
}

void WriteProfileDouble(const QString& key, double value)
{
    // The double is stored as its raw bytes, so it comes back from ProfileDouble without any
    // rounding.
    CProfile::WriteBinary(kDownloadSection, key, QByteArray(reinterpret_cast<const char*>(&value), sizeof(double)));
}

QString DownloadMessage(int id)
{
    // These are the positive results of RunDownload. A new result needs a case here, or accept
    // would show a box without text.
    switch (id) {
    case 506: return QStringLiteral("You did not specify a valid filename.");
    case 2069: return QStringLiteral("Failed to download map. The outputfile cannot be created. ");
    case 2070:
        return QStringLiteral("Failed to download map. One of the provided coordinates is invalid. Use WGS84 coordinates.");
    case 2066: return QStringLiteral("Failed to download map. The longitude coordinates are the same.");
    case 2067: return QStringLiteral("Failed to download map. The latitude coordinates are the same.");
    case 2068: return QStringLiteral("Failed to download map.  The area specified is to big. ");
    default: return QString();
    }
}

// The service image: a small globe.
QIcon ServiceIcon()
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it must be filled before the globe is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 70, 150), 1.2));
    p.setBrush(QColor(150, 200, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    return QIcon(pixmap);
}

} // namespace

CDialogDownload::CDialogDownload(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Download Background Map"));
    auto* top = new QVBoxLayout(this);

    auto* source = new QGroupBox(QStringLiteral("Information Source"));
    auto* sourceRow = new QHBoxLayout(source);
    m_service = Named(new QComboBox, 1212);
    sourceRow->addWidget(new QLabel(QStringLiteral("Source:")));
    sourceRow->addWidget(m_service, 1);
    top->addWidget(source);

    auto* bounds = new QGroupBox(QStringLiteral("Map Boundaries"));
    auto* grid = new QGridLayout(bounds);
    m_minX = Named(new CEditLatLon, 1077);
    m_maxX = Named(new CEditLatLon, 1393);
    m_minY = Named(new CEditLatLon, 1078);
    m_maxY = Named(new CEditLatLon, 1125);
    grid->addWidget(new QLabel(QStringLiteral("MinX:")), 0, 0);
    grid->addWidget(m_minX, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("MaxX:")), 0, 2);
    grid->addWidget(m_maxX, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("MinY:")), 1, 0);
    grid->addWidget(m_minY, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("MaxY:")), 1, 2);
    grid->addWidget(m_maxY, 1, 3);
    auto* calculate = Named(new QPushButton(QStringLiteral("Calculate...")), 1142);
    grid->addWidget(calculate, 2, 3);
    m_grid = Named(new QCheckBox(QStringLiteral("Show position in easting and northing coordinates")), 1098);
    grid->addWidget(m_grid, 2, 0, 1, 3);
    top->addWidget(bounds);

    auto* output = new QGroupBox(QStringLiteral("Output File"));
    auto* outputRow = new QHBoxLayout(output);
    m_output = Named(new QLineEdit(outputPath), 1179);
    // The path cannot be typed; it changes through SetOutputPath, which keeps the field and
    // outputPath equal.
    m_output->setReadOnly(true);
    auto* browse = Named(new QPushButton(QStringLiteral("Browse...")), 1097);
    outputRow->addWidget(new QLabel(QStringLiteral("File:")));
    outputRow->addWidget(m_output, 1);
    outputRow->addWidget(browse);
    top->addWidget(output);

    auto* notice = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* noticeText = new QLabel(QStringLiteral("Storing maps locally breaks the terms of service for a couple of popular "
                                                 "data providers like Google, Bing, and ArcGIS. Use this function at your "
                                                 "own risk !"));
    noticeText->setObjectName(QStringLiteral("notice"));
    noticeText->setWordWrap(true);
    notice->addWidget(icon, 0, Qt::AlignTop);
    notice->addWidget(noticeText, 1);
    top->addLayout(notice);

    m_status = new QLabel;
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);
    m_status->setVisible(false);
    top->addWidget(m_status);
    top->addWidget(m_progress);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Click here to open the documentation for the background map "
                                                     "downloader."),
                                      QStringLiteral("download-map"), this),
                      1);
    auto* buttons = mapui::OkCancel(this);
    // Both buttons are kept because their state changes around a download: OK is disabled while
    // one runs, Cancel once a stop has been requested.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);
    bottom->addWidget(buttons);
    top->addLayout(bottom);
    // The height of 0 is raised to the least height the layout needs.
    resize(560, 0);

    connect(calculate, &QPushButton::clicked, this, &CDialogDownload::OnCalculate);
    connect(browse, &QPushButton::clicked, this, &CDialogDownload::OnBrowse);
    connect(m_grid, &QCheckBox::toggled, this, [this](bool on) {
        gridDisplay = on;
        ShowBounds();
    });

    // The defaults span 0.05 degrees each way, well within the limit of one degree that
    // RunDownload sets.
    minLon = ProfileDouble(QStringLiteral("MinLon"), 4.2);
    maxLon = ProfileDouble(QStringLiteral("MaxLon"), 4.25);
    minLat = ProfileDouble(QStringLiteral("MinLat"), 51.9);
    maxLat = ProfileDouble(QStringLiteral("MaxLat"), 51.95);
    ShowBounds();
    const QIcon image = ServiceIcon();
    // The service id is stored as item data, so the saved provider does not depend on the order of
    // the services.
    for (const CMapTileService& s : CTileDownloader::Services())
        m_service->addItem(image, QString::fromLatin1(s.name), s.id);
    const int provider = CProfile::GetInt(kDownloadSection, QStringLiteral("Provider"), 1);
    // findData gives -1 for a provider that is not in the list; the first service is then
    // selected.
    const int index = m_service->findData(provider);
    m_service->setCurrentIndex(index >= 0 ? index : 0);
}

void CDialogDownload::SetOutputPath(const QString& path)
{
    outputPath = path;
    m_output->setText(path);
}

void CDialogDownload::ShowBounds()
{
    CMapContext& c = MapContext();
    if (!c.cfg || !c.config)
        return;
    CEditLatLon* edits[] = {m_minX, m_maxX, m_minY, m_maxY};
    if (gridDisplay) {
        for (CEditLatLon* e : edits)
            e->SetFormat(3);
        double n1 = 0, e1 = 0, n2 = 0, e2 = 0;
        // Only the lower-left and upper-right corners are converted. The grid may be turned
        // against the meridians, so the other two corners of the area need not match the shown
        // limits.
        c.cfg->WGS84ToMap(minLat, minLon, n1, e1);
        c.cfg->WGS84ToMap(maxLat, maxLon, n2, e2);
        // In grid display the longitude fields carry eastings and the latitude fields northings;
        // ReadBounds relies on the same assignment.
        m_minX->SetLongitude(e1);
        m_minY->SetLatitude(n1);
        m_maxX->SetLongitude(e2);
        m_maxY->SetLatitude(n2);
    } else {
        CUnitsSettings units;
        c.config->GetUnits(units);
        for (CEditLatLon* e : edits)
            e->SetFormat(units.displayFormat);
        m_minX->SetLongitude(minLon);
        m_minY->SetLatitude(minLat);
        m_maxX->SetLongitude(maxLon);
        m_maxY->SetLatitude(maxLat);
    }
}

void CDialogDownload::ReadBounds()
{
    CMapContext& c = MapContext();
    if (!c.cfg || !c.config)
        return;
    // gridDisplay must still be what it was when the fields were filled, since it decides whether
    // their numbers are taken as metres of the grid or as degrees.
    if (gridDisplay) {
        // Each corner is converted as a pair, because its latitude and its longitude both depend
        // on northing and easting together.
        c.cfg->MapToWGS84(m_minY->GetLatitude(), m_minX->GetLongitude(), minLat, minLon);
        c.cfg->MapToWGS84(m_maxY->GetLatitude(), m_maxX->GetLongitude(), maxLat, maxLon);
    } else {
        minLon = m_minX->GetLongitude();
        maxLon = m_maxX->GetLongitude();
        minLat = m_minY->GetLatitude();
        maxLat = m_maxY->GetLatitude();
    }
}

void CDialogDownload::OnBrowse()
{
    SFileRequest request;
    request.save = true;
    request.title = QStringLiteral("Save Background Map");
    request.defaultExtension = QStringLiteral("png");
    request.filter = QStringLiteral("Portable Network Graphics (*.png)|*.png||");
    request.folder = GetProjectMapsFolder();
    const QStringList files = ChooseFiles(this, request);
    // An empty answer keeps the path chosen before.
    if (!files.isEmpty())
        SetOutputPath(files.first());
}

void CDialogDownload::OnCalculate()
{
    CDialogSelectDownload dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The results come as longitude and latitude of the lower corner, then of the upper one. They
    // are stored as degrees, and ShowBounds converts them if the grid is shown.
    minLon = dialog.results[0];
    minLat = dialog.results[1];
    maxLon = dialog.results[2];
    maxLat = dialog.results[3];
    ShowBounds();
}

void CDialogDownload::reject()
{
    // While a download runs, Cancel stops it; the dialog stays open.
    if (m_running) {
        // m_cancel points to a flag inside the downloader, a local object of RunDownload. Setting
        // it only asks the worker to stop; RunDownload sees the end, clears the pointer and
        // enables the button again.
        if (m_cancel)
            *m_cancel = true;
        m_cancelButton->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void CDialogDownload::accept()
{
    // The event loop inside RunDownload goes on delivering input, so accept could otherwise be
    // entered a second time during a download.
    if (m_running)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int service = m_service->currentIndex() < 0 ? 0 : m_service->currentData().toInt();
    ReadBounds();
    // The area is saved before the download, since RunDownload later replaces the bounds by those
    // of the picture. The next dialog thus offers the area as it was entered, even after a
    // failure.
    WriteProfileDouble(QStringLiteral("MinLon"), minLon);
    WriteProfileDouble(QStringLiteral("MaxLon"), maxLon);
    WriteProfileDouble(QStringLiteral("MinLat"), minLat);
    WriteProfileDouble(QStringLiteral("MaxLat"), maxLat);
    CProfile::WriteInt(kDownloadSection, QStringLiteral("Provider"), service);
    m_ok->setEnabled(false);
    const int result = RunDownload();
    m_ok->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (result > 0) {
        Warn(QString::number(result), DownloadMessage(result));
        return;
    }
    // Here the result is -1. After a cancel failure is empty, and the dialog returns to the form
    // without a message.
    if (result != 0) {
        // The form is back as it was; without the box the reason would only be in the log.
        if (!failure.isEmpty()) {
            LogDownloadProblem(LOG_ERROR, failure, m_failureDetail);
            Warn(QStringLiteral("download-failed"), failure, m_failureDetail);
        }
        return;
    }
    // A shortfall is no failure: the map exists, so the user is told and the layer is still
    // loaded.
    if (!shortfall.isEmpty()) {
        LogDownloadProblem(LOG_WARNING, shortfall, m_failureDetail);
        Warn(QStringLiteral("download-incomplete"), shortfall, m_failureDetail);
    }
    CSurveyApp* app = CSurveyApp::GetApp();
    const int grid = MapContext().cfg ? MapContext().cfg->GetMapCoordSys().gridId : 0;
    // outputPath is read only now because RunDownload may have moved the map to a free name.
    CAppCommands::LoadMapLayer(app, outputPath, LAYER_RASTER, MAP_PNG, grid, true);
    QDialog::accept();
}

void CDialogDownload::Warn(const QString& name, const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(name);
    box.setInformativeText(detail);
    box.exec();
}

int CDialogDownload::RunDownload()
{
    // The dialog stays open after a failure, so the texts of an earlier attempt have to be removed
    // first.
    failure.clear();
    shortfall.clear();
    m_failureDetail.clear();
    const int service = m_service->currentIndex() < 0 ? 0 : m_service->currentData().toInt();
    CCfg* cfg = MapContext().cfg;
    if (service == 0) {
        failure = QStringLiteral("No map service is selected; no map is downloaded.");
        return -1;
    }
    if (!cfg) {
        failure = QStringLiteral("The geodesy configuration is not loaded, so the map cannot be placed in the project's map "
                                 "grid; no map is downloaded.");
        return -1;
    }
    if (outputPath.isEmpty() || outputPath.contains(QLatin1Char('<')) || outputPath.contains(QLatin1Char('>')))
        return 506;
    if (!IsFileWritable(outputPath))
        return 2069;
    ReadBounds();
    // The test is written as a negated range so that a NaN fails too: it compares false with both
    // limits and ends in 2070.
    for (double lat : {minLat, maxLat})
        if (!(lat >= -90.0 && lat <= 90.0))
            return 2070;
    for (double lon : {minLon, maxLon})
        if (!(lon >= -180.0 && lon <= 180.0))
            return 2070;
    // Equal limits enclose no area; the two cases have messages of their own.
    if (minLon == maxLon)
        return 2066;
    if (minLat == maxLat)
        return 2067;
    // The differences are taken without sign, so swapped limits are measured as well. From 4.0 to
    // 5.5 is 1.5 degrees and gives 2068; an area across the date line, from 179.9 to -179.9,
    // counts as 359.8 and is refused too.
    if (std::fabs(maxLon - minLon) > 1.0 || std::fabs(maxLat - minLat) > 1.0)
        return 2068;

    // The picture first goes to a temporary file, as it still lies in the projection of the tiles;
    // the output file is written by the warp step.
    const QString temporary = QDir(GetTempFolder()).filePath(QStringLiteral("Map.png"));
    QDir().mkpath(GetTempFolder());
    CTileDownloader job;
    job.SetService(service);
    job.SetArea(minLon, minLat, maxLon, maxLat);
    m_cancel = &job.cancel;
    // The progress calls are handed on as queued events, and the dialog could be gone when one is
    // delivered. The guarded pointer is null then.
    QPointer<CDialogDownload> self(this);
    job.progress = [self](const QString& text, int percent) {
        // Widgets may only be used in the main thread, so the work is queued there. Text and
        // percent are copied into the call, because the downloader goes on without waiting.
        QMetaObject::invokeMethod(
            qApp,
            [self, text, percent]() {
                if (!self)
                    return;
                if (!text.isEmpty()) {
                    self->m_status->setText(text);
                    // The status bar of the main window too; it frees the copy.
                    CSurveyApp* app = CSurveyApp::GetApp();
                    if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr)
                        frame->OnUser(UM_PROGRESS_LINE, reinterpret_cast<LPARAM>(strdup(text.toUtf8().constData())));
                }
                // A negative percent leaves the bar alone, just as an empty text leaves the status
                // line alone, so one call can report either or both.
                if (percent >= 0) {
                    self->m_progress->setValue(percent);
                    AppServices().NotifyMainFrame(UM_PROGRESS_PERCENT, percent);
                }
            },
            Qt::QueuedConnection);
    };
    // Set before the worker starts, so that accept and reject already see a running download when
    // the loop delivers their events.
    m_running = true;
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_status->setVisible(true);
    // The value counts as a failure until Download has returned its own result.
    int downloaded = -1;
    // The worker uses job and downloaded by reference. Both live on this function's stack, so the
    // function must not return before the thread has ended.
    QThread* worker = QThread::create([&job, &downloaded, temporary]() { downloaded = job.Download(temporary); });
    QEventLoop loop;
    // Connected before the start: if a very short download finished first, the signal would be
    // missed and the loop would never end.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // This removes the wait cursor that accept has set, since Cancel can be used during the loop.
    // It is set again afterwards, so that accept's own restore finds its match.
    QApplication::restoreOverrideCursor();
    loop.exec();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The finished signal is sent shortly before the thread really ends, and deleting a QThread
    // that still runs would abort the program.
    worker->wait();
    delete worker;
    // Delivers progress calls that are still queued. Otherwise a late percent could reach the main
    // frame after UM_PROGRESS_READY.
    QCoreApplication::sendPostedEvents();
    m_running = false;
    // The flag goes away with job at the end of this function, so the pointer must not outlive it.
    m_cancel = nullptr;
    m_cancelButton->setEnabled(true);
    m_progress->setVisible(false);
    m_status->setVisible(false);
    AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
    failedTiles = job.GetFailedTiles();
    m_failureDetail = job.GetFirstTileFailure().isEmpty()
        ? QString()
        : QStringLiteral("The first tile that failed: %1").arg(job.GetFirstTileFailure());
    if (downloaded != 0) {
        // A cancelled download leaves failure empty, which accept takes as the sign to show no
        // box.
        if (!job.cancel)
            failure = (job.GetFailure().isEmpty() ? QStringLiteral("The map could not be downloaded.") : job.GetFailure()) +
                QStringLiteral(" Nothing was written to [%1].").arg(outputPath);
        return -1;
    }
    shortfall = job.GetShortfall();
    // From here on the bounds are those the picture really covers; the corner points below must
    // belong to its edges, not to the area asked for.
    job.GetBounds(minLon, minLat, maxLon, maxLat);

    CGeoReferencer warp;
    // Each row holds pixel x, pixel y, latitude and longitude. Pixel rows count downwards, so y =
    // 0 goes with maxLat and y = 2304 with minLat.
    const double corners[4][4] = {{0, 0, maxLat, minLon},
                                  {CTileDownloader::kImageSize, 0, maxLat, maxLon},
                                  {CTileDownloader::kImageSize, 2304, minLat, maxLon},
                                  {0, 2304, minLat, minLon}};
    for (const auto& corner : corners) {
        double northing = 0.0, easting = 0.0;
        if (cfg->WGS84ToMap(corner[2], corner[3], northing, easting) != 0) {
            failure = QStringLiteral("The corners of the downloaded map cannot be converted into the map grid; no map is "
                                     "made.");
            return -1;
        }
        // The control point takes the easting before the northing, the reverse of the order in
        // which WGS84ToMap returns them.
        warp.AddControlPoint(corner[0], corner[1], easting, northing);
    }
    // A name is free for the map only when no file that a reader of the picture would take as its
    // own is beside it: a "harbour.prj" of "harbour.dxf" would otherwise be rewritten, and the
    // DXF read in the map grid. The picture itself may be replaced (its name was chosen); a taken
    // name gets " (n)", and the surveyor is told.
    const QString chosen = outputPath;
    const QFileInfo chosenInfo(chosen);
    // Hidden and system entries are listed too; without them a name could look free although a
    // file beside it uses it.
    QStringList entries =
        chosenInfo.dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.removeAll(chosenInfo.fileName());
    const QString takenBy = CMapFileCopy::NameTakenBy(chosen, chosenInfo.fileName(), entries);
    if (!takenBy.isEmpty()) {
        QString name = chosenInfo.fileName();
        // The chosen name is known to be taken, so counting starts at 2: "harbour.png" becomes
        // "harbour (2).png", then "harbour (3).png". completeBaseName drops only the last suffix,
        // so "a.b.png" becomes "a.b (2).png".
        for (int n = 2; !CMapFileCopy::NameIsFree(chosen, name, entries); ++n)
            name = chosenInfo.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
                   (chosenInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + chosenInfo.suffix());
        SetOutputPath(chosenInfo.dir().filePath(name));
        const QString renamed = QStringLiteral("The map is written as [%1]: [%2] beside [%3] may belong to another map and "
                                               "is left as it was.")
                                    .arg(outputPath, chosenInfo.dir().filePath(takenBy), chosen);
        // The new name is reported through shortfall, as the map is still made; an earlier remark
        // about the download is kept on its own line.
        shortfall = shortfall.isEmpty() ? renamed : shortfall + QLatin1Char('\n') + renamed;
    }
    // Called after the renaming, so that its log entry names the file that is really written. An
    // empty result means that no projection text is handed to the warp step.
    const QByteArray projection = ProjectionText(cfg->GetMapCoordSys().gridId, outputPath);
    if (warp.WarpImageFile(temporary, outputPath, projection) != 0) {
        failure = warp.WarpError().isEmpty()
            ? QStringLiteral("Warping the background map into [%1] failed; no map is made.").arg(outputPath)
            : QStringLiteral("The background map could not be written: %1; no map is made, and the files that were "
                             "there are left as they were.")
                  .arg(warp.WarpError());
        WriteLogText(static_cast<double>(std::time(nullptr)), LOG_ERROR, QStringLiteral("Processing"),
                     QStringLiteral("[GeoReferencer] Warping the background map into [%1] failed.").arg(outputPath));
        // A new name given above is taken back, so the field shows the user's choice again. This
        // comes after the messages, which name the path that was tried.
        SetOutputPath(chosen);
        return -1;
    }
    QFile::remove(temporary);
    return 0;
}

QByteArray CDialogDownload::ProjectionText(int grid, const QString& imagePath)
{
    // Grid ids of the catalogue are EPSG codes; a system of the user's own has none to write.
    OGRSpatialReference srs;
    char* wkt = nullptr;
    // The tests run from left to right: an id of 0 or less never reaches the EPSG lookup, and the
    // export is tried only on a system that was found.
    if (grid <= 0 || srs.importFromEPSG(grid) != OGRERR_NONE || srs.exportToWkt(&wkt) != OGRERR_NONE || !wkt) {
        // The export may have allocated a text before it failed; CPLFree accepts a null pointer
        // for the other cases.
        CPLFree(wkt);
        WriteLogText(static_cast<double>(std::time(nullptr)), LOG_WARNING, QStringLiteral("Processing"),
                     QStringLiteral("[GeoReferencer] No projection file is written beside [%1]: the map grid %2 has no "
                                    "EPSG definition.")
                         .arg(imagePath)
                         .arg(grid));
        return QByteArray();
    }
    // The text is copied before the buffer is released. The library allocated it, so it has to be
    // freed with CPLFree.
    const QByteArray text(wkt);
    CPLFree(wkt);
    return text;
}
