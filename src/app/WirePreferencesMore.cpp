// The advanced processing, matrix and raw data display options, the raw data file manager and
// the raw data file analyser, reached by class name from the windows that open them.
#include "app/Wiring.h"

#include "acquisition/ui/DialogAnalyze.h"
#include "acquisition/ui/DialogFiles.h"
#include "acquisition/ui/DialogRawDataOptions.h"
#include "shell/dialogs/DialogAdvanced.h"
#include "shell/dialogs/DialogMatrixOptions.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

int OptionsDialogResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

const CWiring wirePreferencesMore([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    app.shellSlots.dialogs[QStringLiteral("CDialogAdvanced")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogAdvanced dialog(parent);
        return OptionsDialogResult(dialog.exec());
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogMatrixOptions")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogMatrixOptions dialog(parent);
        return OptionsDialogResult(dialog.exec());
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogRawDataOptions")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogRawDataOptions dialog(a->config.get(), a->rawDataFiles.get(), parent);
        dialog.runDialog = [a](const QString& name, const QString& what, QWidget* p) {
            return a->RunDialog(name, p, what);
        };
        return OptionsDialogResult(dialog.exec());
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogFiles")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogFiles dialog(a->rawDataFiles.get(), a->options.get(), a->cfg.get(), parent);
        // The export gets the names selected in the list.
        dialog.runExport = [a](const QString& name, const QString& what, const QString& names, QWidget* p) {
            QString selection = names;
            a->RunDialog(name, p, what, &selection);
        };
        return OptionsDialogResult(dialog.exec());
    };
    // The records of one raw data file; it never changes the file.
    app.shellSlots.dialogs[QStringLiteral("CDialogAnalyze")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CRawDataFile* const* file = std::get_if<CRawDataFile*>(&subject);
        CDialogAnalyze dialog(file ? *file : nullptr, a->cfg.get(), parent);
        return OptionsDialogResult(dialog.exec());
    };
});

} // namespace
