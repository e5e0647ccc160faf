// Starting a project: the "Create new project" dialog behind New Project (Ctrl+N), the project
// properties, the coordinate system selection on its own and for a project without one, the unit
// converter, the vertex dialog and the projection picker.
#include <QDialog>

#include "app/Wiring.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "geodesy/ui/DialogProjection.h"
#include "geodesy/ui/DialogUnitConverter.h"
#include "project/ui/DialogNewProject.h"
#include "project/ui/DialogProject.h"
#include "project/ui/DialogVertex.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

int NewProjectDialogResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

const CWiring wireNewProject([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    CShellSlots& shell = app.shellSlots;

    shell.newProjectDialog = [](QWidget*) {
        // Made without a parent, as a project is started before anything else is shown.
        CDialogNewProject dialog(nullptr);
        return dialog.exec() == QDialog::Accepted ? dialog.GetProjectPath() : QString();
    };

    // The map coordinate system of the open project: chosen in a copy and handed over whole.
    shell.coordSysDialog = [a](QWidget* parent) {
        if (!a->cfg)
            return false;
        CCoordSys chosen = a->cfg->GetMapCoordSys();
        CDialogCoordSys dialog(&chosen, parent, a->cfg.get());
        if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedGrid() == 0)
            return false;
        a->cfg->SetMapCoordSys(chosen);
        return true;
    };

    shell.dialogs[QStringLiteral("CDialogProject")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogProject dialog(parent);
        return NewProjectDialogResult(dialog.exec());
    };
    // "Manage Coordinate Systems...": the selection dialog without a record.
    shell.dialogs[QStringLiteral("CDialogCoordSys")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogCoordSys dialog(nullptr, parent, a->cfg.get());
        return NewProjectDialogResult(dialog.exec());
    };
    shell.dialogs[QStringLiteral("CDialogUnitConverter")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogUnitConverter dialog(parent);
        return NewProjectDialogResult(dialog.exec());
    };

    shell.vertexDialog = [a](QWidget* parent, CShapeVertex& vertex) {
        CDialogVertex dialog(&vertex, parent, a->cfg.get(), a->config.get());
        return NewProjectDialogResult(dialog.exec());
    };
    shell.projectionDialog = [a](QWidget* parent, CCoordSys& record) {
        CDialogProjection dialog(&record, parent, a->cfg.get());
        return NewProjectDialogResult(dialog.exec());
    };
});

} // namespace
