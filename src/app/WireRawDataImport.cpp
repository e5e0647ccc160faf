// The raw data import wizard of the project explorer's raw data node: the new files join the
// project's raw data, the status bar shows the file being imported, and afterwards the chart
// fits the imported positions and the project is redrawn.
#include <QFileInfo>

#include "acquisition/RawDataFiles.h"
#include "app/Wiring.h"
#include "formats/ui/PropSheetImport.h"
#include "geodesy/Cfg.h"
#include "project/ui/ProjectDialogHooks.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const CWiring wireRawDataImport([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    app.shellSlots.dialogs[QStringLiteral("CPropSheetImport")] = [a](QWidget* parent, const CDialogSubject&) {
        const QString project = a->GetProjectPath().isEmpty() ? QString() : QFileInfo(a->GetProjectPath()).absolutePath();
        CPropSheetImport sheet(parent, a->cfg.get(), project.isEmpty() ? nullptr : a->rawDataFiles.get(), project);
        sheet.statusText = [a](const QString& text) {
            if (CMainFrame* frame = a->GetMainFrame(); frame && frame->StatusBar())
                frame->StatusBar()->SetPaneText(0, text);
        };
        sheet.afterImport = [](const CRawDataImport& run) {
            if (run.HasExtent() && ProjectDialogHooks().zoomToExtent)
                ProjectDialogHooks().zoomToExtent(run.minEasting, run.minNorthing, run.maxEasting, run.maxNorthing);
            if (ProjectDialogHooks().mapView)
                ProjectDialogHooks().mapView(1124);   // the whole map
            RefreshProjectTree();
        };
        return sheet.exec() == QDialog::Accepted ? 1 : 2;
    };
});

} // namespace
