// The side-scan import worker: started with the program, fed by job files, posting its status
// records and add-layer requests to the main window; stopped without forcing when the program ends,
// or left to end on its own, cut off from the program, when a job does not end in time.
// The side-scan windows of the project explorer: the import wizard that writes the jobs, the file
// manager of the side-scan layers, their display options and the waterfall display.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "canvas/ShapePolygon.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFile.h"
#include "echogram/ui/Waterfall.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "processing/ui/DialogSideScanFiles.h"
#include "processing/ui/PropSheetSideScan.h"
#include "project/ui/ProjectDialogHooks.h"
#include "shell/preferences/PropertySheetPreferences.h"
#include "formats/SideScanReaders.h"
#include "project/Areas.h"
#include "platform/Messages.h"
#include "processing/ThreadSideScan.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// How long the program's end waits for the side-scan worker, all told.
constexpr long kSideScanEndWaitMs = 30000;

std::unique_ptr<CThreadSideScan>& SideScanWorker()
{
    static std::unique_ptr<CThreadSideScan> worker;
    return worker;
}

// Runs the work on the user-interface thread, which owns the project and its settings, and hands
// its result back to the worker. The worker waits for it but gives up when it is cancelled (as it
// is before the program ends), so the wait can never hold the program. False when it gave up.
template <typename T>
bool FromUiThread(const CThreadSideScan* worker, std::function<T()> work, T& out)
{
    auto result = std::make_shared<std::promise<T>>();
    std::future<T> ready = result->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [result, work = std::move(work)]() { result->set_value(work()); }, Qt::QueuedConnection);
    while (ready.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (worker->Cancelled())
            return false;
    try {
        out = ready.get();
    } catch (const std::future_error&) {
        return false;   // the program ended before the work ran
    }
    return true;
}

void WireSideScanWindows(CSurveyApp& app)
{
    CSurveyApp* a = &app;
    std::map<QString, std::function<int(QWidget*, const CDialogSubject&)>>& dialogs = app.shellSlots.dialogs;
    dialogs[QStringLiteral("CPropSheetSideScan")] = [a](QWidget* parent, const CDialogSubject&) {
        CPropSheetSideScan sheet(parent, a->cfg.get(), a->config.get(), ProjectLists().areas);
        sheet.hardwareSettings = [a](QWidget*) {
            if (CMainFrame* frame = a->GetMainFrame())
                frame->OnPreferences(CPropertySheetPreferences::SideScan);
        };
        sheet.jobsWritten = [a]() { a->SetModified(true); };
        return sheet.exec() == QDialog::Accepted ? 1 : 2;
    };
    dialogs[QStringLiteral("CDialogSideScanFiles")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogSideScanFiles dialog(MapContext().layers, GetProjectSideScanFolder(), parent);
        dialog.notify = [](unsigned code) {
            if (code == 1054)
                RefreshProjectTree();
            else if (ProjectDialogHooks().mapView)
                ProjectDialogHooks().mapView(code);
        };
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    dialogs[QStringLiteral("CDialogSidescanOptions")] = [a](QWidget* parent, const CDialogSubject&) {
        std::int32_t palette = a->options ? a->options->colorPalette : 12;
        CDialogSidescanOptions dialog(&palette, parent);
        if (dialog.exec() != QDialog::Accepted)
            return 2;
        if (a->options)
            a->options->colorPalette = palette;
        return 1;
    };
    // On a raw data file, or on a side-scan layer (by its index in the layer list).
    dialogs[QStringLiteral("CDialogWaterfall")] = [](QWidget* parent, const CDialogSubject& subject) {
        QString path;
        if (auto* const* file = std::get_if<CRawDataFile*>(&subject); file && *file)
            path = (*file)->path;
        else if (auto* const* index = std::get_if<int*>(&subject); index && *index && MapContext().layers)
            if (const CLayer* layer = MapContext().layers->GetAt(**index))
                path = layer->path;
        CDialogWaterfall dialog(path, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
}

const CWiring wireSideScan(
    [](CSurveyApp& app, CProjectObjects&) {
        WireSideScanWindows(app);
        RegisterSideScanReaders();
        auto worker = std::make_unique<CThreadSideScan>();
        const CThreadSideScan* raw = worker.get();
        worker->cfg = app.cfg.get();
        // Posted, never sent: the worker does not wait for the main window.
        worker->post = [&app](unsigned code, std::intptr_t payload) {
            CMainFrame* frame = app.GetMainFrame();
            return frame && PostMessageW(frame->WindowHandle(), WM_USER, code, payload);
        };
        worker->readSettings = [&app, raw](CSideScanSettings& settings) {
            return FromUiThread<CSideScanSettings>(
                raw,
                [&app]() {
                    CSideScanSettings s;
                    if (app.config)
                        app.config->GetSideScan(s);
                    return s;
                },
                settings);
        };
        worker->buildClipping = [raw](const QString& names, CShapePolygon& polygon) {
            std::shared_ptr<CShapePolygon> built;
            const bool ok = FromUiThread<std::shared_ptr<CShapePolygon>>(
                raw,
                [names]() {
                    auto made = std::make_shared<CShapePolygon>();
                    if (CAreas* areas = ProjectLists().areas)
                        BuildBoundaryPolygon(areas, names, *made);
                    return made;
                },
                built);
            if (!ok || !built || built->GetRingCount() == 0)
                return false;
            for (size_t i = 0; i < built->GetRingCount(); ++i)
                polygon.AddRing(static_cast<CShapePolygonRing*>(built->GetRing(i)->Clone()));
            return true;
        };
        // Output goes only into a side-scan folder of a project ("<project>/SideScan").
        worker->acceptFolder = [](const QString& folder) {
            const QFileInfo info(folder);
            return info.isDir() && QDir::cleanPath(info.absoluteFilePath()).endsWith(QLatin1String("/SideScan"));
        };
        worker->Start(0);
        SideScanWorker() = std::move(worker);
    },
    [](CSurveyApp&, CProjectObjects&) {
        // A job stuck on its source (a share that does not answer) is left to end on its own,
        // cut off from the program, which it then no longer reaches.
        EndSideScanWorker(std::move(SideScanWorker()), kSideScanEndWaitMs);
    });

} // namespace
