// The processing windows: matrix import from XYZ files, the instant cross section of the map.
#include "app/Wiring.h"
#include "map/ui/SurveyView.h"
#include "processing/ui/DialogCrossSection.h"
#include "processing/ui/DialogImportGrid.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const CWiring wireProcessing([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    CSurveyView::crossSectionWindowFactory = [](QWidget* parent) -> IMapToolWindow* {
        return new CDialogCrossSection(parent);
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogImportGrid")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogImportGrid dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
}, [](CSurveyApp&, CProjectObjects&) { CSurveyView::crossSectionWindowFactory = nullptr; });

} // namespace
