// The project's manager windows (boundaries, comments), the comment editor and the address
// search, with what they need of the map, the vessels and the boundary editor.
#include <QDialog>

#include "acquisition/Mobiles.h"
#include "app/Wiring.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogFindAddress.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "map/ui/DialogSelectDownload.h"
#include "project/Comments.h"
#include "project/ui/DialogBounds.h"
#include "project/ui/DialogComment.h"
#include "project/ui/DialogComments.h"
#include "project/ui/ProjectDialogHooks.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Connects the project's windows to the rest of the program in two ways: hooks that they call for
// the map, the active vessel, the boundary editor and file selection, and dialog table entries
// that open them by class name. Modal results become 1 for accepted and 2 for anything else. The
// address search is one function shared by its own table entry and the download selection. The
// teardown clears the hooks, the four entries and the shared search.
int ProjectManagersResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

const CWiring wireProjectManagers(
    [](CSurveyApp& app, CProjectObjects&) {
        CSurveyApp* a = &app;
        SProjectDialogHooks& hooks = ProjectDialogHooks();
        hooks.editBoundary = [a](QWidget* parent, CArea* area) {
            // Goes through the dialog table by class name, with the area as the subject, so this
            // code does not depend on the editor's class.
            return a->RunDialog(QStringLiteral("CDialogBoundary"), parent, QStringLiteral("Edit Boundary"), area);
        };
        hooks.mapView = [a](unsigned code) {
            // The slot is tested at each call, not at wiring, so the order in which the parts are
            // wired does not matter.
            if (a->shellSlots.mapView)
                a->shellSlots.mapView(code, 0);
        };
        hooks.zoomToExtent = [](double minX, double minY, double maxX, double maxY) {
            // The chart is looked up at each call; without one the request is dropped.
            if (CChartView* chart = MapContext().chartView)
                chart->ZoomToExtent(minX, minY, maxX, maxY);
        };
        hooks.centerOnGeo = [](double latitude, double longitude) {
            if (CChartView* chart = MapContext().chartView)
                chart->CenterOnGeo(latitude, longitude);
        };
        hooks.vesselPosition = [a](double& latitude, double& longitude) {
            const CGlobalData* live = a->mobiles ? a->mobiles->GetActiveData() : nullptr;
            // With no vessel data the caller gets false and both outputs keep their old values.
            if (!live)
                return false;
            latitude = live->latitude;
            longitude = live->longitude;
            return true;
        };
        hooks.chooseFile = [](QWidget* parent, bool save, const QString& extension, const QString& filter) {
            SFileRequest request;
            request.save = save;
            request.defaultExtension = extension;
            request.filter = filter;
            const QStringList paths = ChooseFiles(parent, request);
            // An empty list becomes an empty string, which callers must take as no file chosen; of
            // several paths the first is used.
            return paths.isEmpty() ? QString() : paths.front();
        };

        CShellSlots& shell = app.shellSlots;
        shell.dialogs[QStringLiteral("CDialogBounds")] = [a](QWidget* parent, const CDialogSubject&) {
            CDialogBounds dialog(ProjectLists().areas, a->cfg.get(), parent);
            return ProjectManagersResult(dialog.exec());
        };
        shell.dialogs[QStringLiteral("CDialogComments")] = [a](QWidget* parent, const CDialogSubject&) {
            CDialogComments dialog(ProjectLists().comments, a->cfg.get(), a->config.get(), parent);
            return ProjectManagersResult(dialog.exec());
        };
        shell.dialogs[QStringLiteral("CDialogComment")] = [a](QWidget* parent, const CDialogSubject& subject) {
            auto* comment = std::get_if<CComment*>(&subject);
            if (!comment || !*comment)
                return 0;
            CDialogComment dialog(*comment, ProjectLists().comments, a->cfg.get(), a->config.get(), parent);
            return ProjectManagersResult(dialog.exec());
        };
        // The address search, for the windows that fill a position from it.
        const auto findAddress = [a](QWidget* parent, double& latitude, double& longitude) {
            CDialogFindAddress dialog(parent, a->cfg.get(), a->config.get());
            // The outputs are written after acceptance alone, so a cancelled search leaves the
            // caller's position as it was.
            if (dialog.exec() != QDialog::Accepted)
                return false;
            latitude = dialog.GetLatitude();
            longitude = dialog.GetLongitude();
            return true;
        };
        shell.dialogs[QStringLiteral("CDialogFindAddress")] = [findAddress](QWidget* parent, const CDialogSubject&) {
            // These only satisfy the shared function; a caller by class name learns whether an
            // address was accepted, not its position.
            double latitude = 0.0, longitude = 0.0;
            return findAddress(parent, latitude, longitude) ? 1 : 2;
        };
        CDialogSelectDownload::AddressSearch() = findAddress;
    },
    [](CSurveyApp& app, CProjectObjects&) {
        // Several hooks capture the application pointer, so all are replaced by empty ones here.
        ProjectDialogHooks() = SProjectDialogHooks();
        // The names must match the keys registered above, or an entry stays behind.
        for (const char* name : {"CDialogBounds", "CDialogComments", "CDialogComment", "CDialogFindAddress"})
            app.shellSlots.dialogs.erase(QString::fromLatin1(name));
        CDialogSelectDownload::AddressSearch() = nullptr;
    });

} // namespace
