// The side-scan import worker: started with the program, fed by job files, posting its status
// records and add-layer requests to the main window; stopped without forcing when the program ends.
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
#include "formats/SideScanReaders.h"
#include "project/Areas.h"
#include "platform/Messages.h"
#include "processing/ThreadSideScan.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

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

const CWiring wireSideScan(
    [](CSurveyApp& app, CProjectObjects&) {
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
        if (std::unique_ptr<CThreadSideScan>& worker = SideScanWorker()) {
            worker->Cancel();
            worker->Stop(30000);
            worker.reset();
        }
    });

} // namespace
