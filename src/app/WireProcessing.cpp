// The processing windows: matrix import from XYZ files.
#include "app/Wiring.h"
#include "processing/ui/DialogImportGrid.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const CWiring wireProcessing([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    app.shellSlots.dialogs[QStringLiteral("CDialogImportGrid")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogImportGrid dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
});

} // namespace
