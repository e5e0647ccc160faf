// The side-scan import worker: started with the program, fed by job files, posting its status
// records and add-layer requests to the main window; stopped without forcing when the program ends.
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "formats/SideScanReaders.h"
#include "platform/Messages.h"
#include "processing/ThreadSideScan.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

std::unique_ptr<CThreadSideScan>& SideScanWorker()
{
    static std::unique_ptr<CThreadSideScan> worker;
    return worker;
}

const CWiring wireSideScan(
    [](CSurveyApp& app, CProjectObjects&) {
        RegisterSideScanReaders();
        auto worker = std::make_unique<CThreadSideScan>();
        worker->cfg = app.cfg.get();
        CSideScanSettings settings;
        app.config->GetSideScan(settings);
        worker->SetSideScanSettings(settings);
        // Posted, never sent: the worker does not wait for the main window.
        worker->post = [&app](unsigned code, std::intptr_t payload) {
            CMainFrame* frame = app.GetMainFrame();
            return frame && PostMessageW(frame->WindowHandle(), WM_USER, code, payload);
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
