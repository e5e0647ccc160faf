// The advanced processing, matrix and raw data display options and the raw data file manager,
// reached by class name from the windows that open them.
#include "app/Wiring.h"

#include "acquisition/ui/DialogFiles.h"
#include "acquisition/ui/DialogRawDataOptions.h"
#include "shell/dialogs/DialogAdvanced.h"
#include "shell/dialogs/DialogMatrixOptions.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

int PreferencesResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

const CWiring preferencesWiring([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    app.shellSlots.dialogs[QStringLiteral("CDialogAdvanced")] = [](QWidget* parent) {
        CDialogAdvanced dialog(parent);
        return PreferencesResult(dialog.exec());
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogMatrixOptions")] = [](QWidget* parent) {
        CDialogMatrixOptions dialog(parent);
        return PreferencesResult(dialog.exec());
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogRawDataOptions")] = [a](QWidget* parent) {
        CDialogRawDataOptions dialog(a->config.get(), a->rawDataFiles.get(), parent);
        dialog.runDialog = [a](const QString& name, QWidget* p) { return a->RunDialog(name, p); };
        return PreferencesResult(dialog.exec());
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogFiles")] = [a](QWidget* parent) {
        CDialogFiles dialog(a->rawDataFiles.get(), a->options.get(), a->cfg.get(), parent);
        dialog.runExport = [a](const QString& name, const QString&, QWidget* p) { a->RunDialog(name, p); };
        return PreferencesResult(dialog.exec());
    };
});

} // namespace
