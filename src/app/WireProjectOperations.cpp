// Project-wide operations of the project explorer's root item: cloning a part of the project into
// a new one and converting the project to another map projection.
#include <QDialog>

#include "app/Wiring.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "shell/dialogs/DialogCloneProject.h"
#include "shell/dialogs/DialogConvertProject.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const CWiring wireProjectOperations([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    app.shellSlots.dialogs[QStringLiteral("CDialogCloneProject")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogCloneProject dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogConvertProject")] = [a](QWidget* parent, const CDialogSubject&) {
        // The reference system selection on the dialog's record of the new system.
        auto select = [a](QWidget* owner, CCoordSys& record) {
            CDialogCoordSys dialog(&record, owner, a->cfg.get());
            return dialog.exec() == QDialog::Accepted && dialog.GetSelectedGrid() != 0;
        };
        CDialogConvertProject dialog(a, select, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
});

} // namespace
