// The sounding export with its column chooser, the raw data exports of the file manager (echo
// envelopes, HYPACK, SEG-Y, XTF), the echogram pictures, and the pickers other windows open by
// name: raw data files, cross sections, sounding sets and waypoints.
#include <QDialog>

#include "acquisition/GlobalOptions.h"
#include "app/Wiring.h"
#include "exchange/ui/DialogExportEchograms.h"
#include "exchange/ui/DialogExportEnvelope.h"
#include "exchange/ui/DialogExportHypack.h"
#include "exchange/ui/DialogExportSegY.h"
#include "exchange/ui/DialogExportXtf.h"
#include "geodesy/Cfg.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "processing/ui/DialogExportSoundings.h"
#include "processing/ui/DialogSelect.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Registers the export dialogs and name pickers in the shell's dialog table, keyed by class name.
// A caller passes a subject whose variant type says what it carries: a text of names that
// preselects items, or a place for one chosen waypoint. The exports only read that text, whereas
// the pickers write the new choice back through the same pointer once the dialog is accepted.
// Handlers fetch the application's collections and settings when a dialog opens, and they report 1
// for accepted and 2 otherwise.
int ExportsResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

// Copies the global settings out of the configuration on every call, so a dialog opened after the
// preference changes gets the new value. Without a configuration, comments stay hidden.
bool ExportsShowComments(const CSurveyApp& app)
{
    if (!app.config)
        return false;
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    return globals.projectViewComments != 0;
}

// A picker of names: the subject's text goes in and, after OK, comes back.
template <class Dialog>
int RunNamePicker(Dialog& dialog, const CDialogSubject& subject)
{
    // The variant holds a pointer, so there are two tests: names is null when the subject is of
    // another type, and *names is null when the caller passed no text. In both cases the dialog
    // still runs, but nothing goes in or comes back.
    QString* const* names = std::get_if<QString*>(&subject);
    if (names && *names)
        dialog.nameList = **names;
    const int result = ExportsResult(dialog.exec());
    // Only an accepted dialog writes back; after a cancel (result 2) the caller's text is as it
    // was.
    if (result == 1 && names && *names)
        **names = dialog.nameList;
    return result;
}

const CWiring wireExports([](CSurveyApp& app, CProjectObjects&) {
    CShellSlots& shell = app.shellSlots;
    CSurveyApp* a = &app;
    shell.dialogs[QStringLiteral("CDialogExportSoundings")] = [a](QWidget* parent, const CDialogSubject& subject) {
        // With no sounding collection no dialog is shown, and the 0 differs from both the accepted
        // (1) and cancelled (2) codes.
        if (!a->soundings)
            return 0;
        CDialogExportSoundings::Context context;
        context.soundings = a->soundings.get();
        context.cfg = a->cfg.get();
        context.units = a->units.get();
        // Without options the order counts as not reversed.
        context.reversed = a->options && a->options->reversed != 0;
        context.showComments = ExportsShowComments(*a);
        // Passes on the projection dialog slot as it stands when the export opens, so a slot
        // filled after this wiring ran is still picked up.
        context.projectionDialog = a->shellSlots.projectionDialog;
        CDialogExportSoundings dialog(context, parent);
        if (QString* const* selection = std::get_if<QString*>(&subject); selection && *selection)
            dialog.SetSelection(**selection);
        return ExportsResult(dialog.exec());
    };
    // The raw data exports: the subject holds the names chosen in the file manager.
    shell.dialogs[QStringLiteral("CDialogExportEnvelope")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogExportEnvelope dialog(a->rawDataFiles.get(), a->cfg.get(), ExportsShowComments(*a), parent);
        if (QString* const* names = std::get_if<QString*>(&subject); names && *names)
            dialog.SetSelection(**names);
        // This dialog has a separate Initialize step, run after the selection is set and before
        // the dialog is shown.
        dialog.Initialize();
        return ExportsResult(dialog.exec());
    };
    shell.dialogs[QStringLiteral("CDialogExportHypack")] = [a](QWidget* parent, const CDialogSubject& subject) {
        const QString project = a->options ? a->options->projectName : QString();
        CDialogExportHypack dialog(a->rawDataFiles.get(), a->cfg.get(), project, ExportsShowComments(*a), parent);
        if (QString* const* names = std::get_if<QString*>(&subject); names && *names)
            dialog.SetSelection(**names);
        return ExportsResult(dialog.exec());
    };
    shell.dialogs[QStringLiteral("CDialogExportSegY")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogExportSegY dialog(a->rawDataFiles.get(), a->cfg.get(), ExportsShowComments(*a), parent);
        if (QString* const* names = std::get_if<QString*>(&subject); names && *names)
            dialog.SetSelection(**names);
        return ExportsResult(dialog.exec());
    };
    shell.dialogs[QStringLiteral("CDialogExportXtf")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogExportXtf dialog(a->rawDataFiles.get(), a->cfg.get(), ExportsShowComments(*a), parent);
        if (QString* const* names = std::get_if<QString*>(&subject); names && *names)
            dialog.SetSelection(**names);
        return ExportsResult(dialog.exec());
    };
    shell.dialogs[QStringLiteral("CDialogExportEchograms")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogExportEchograms::Context context;
        context.soundings = a->soundings.get();
        context.files = a->rawDataFiles.get();
        context.config = a->config.get();
        // Unit code 9001 is the fallback when there is no geodetic configuration to ask.
        context.verticalUnit = a->cfg ? a->cfg->GetVerticalUnits() : 9001;
        context.showComments = ExportsShowComments(*a);
        CDialogExportEchograms dialog(context, parent);
        if (QString* const* names = std::get_if<QString*>(&subject); names && *names)
            dialog.SetSelection(**names);
        return ExportsResult(dialog.exec());
    };
    shell.dialogs[QStringLiteral("CDialogSelectFiles")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogSelectFiles dialog(a->rawDataFiles.get(), ExportsShowComments(*a), parent);
        return RunNamePicker(dialog, subject);
    };
    shell.dialogs[QStringLiteral("CDialogSelectSections")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogSelectSections dialog(a->sections.get(), parent);
        return RunNamePicker(dialog, subject);
    };
    shell.dialogs[QStringLiteral("CDialogSelectSoundings")] = [a](QWidget* parent, const CDialogSubject& subject) {
        CDialogSelectSoundings dialog(a->soundings.get(), ExportsShowComments(*a), parent);
        return RunNamePicker(dialog, subject);
    };
    // One waypoint for a CWaypoint** subject; several names for a QString* subject.
    shell.dialogs[QStringLiteral("CDialogSelectWaypoint")] = [](QWidget* parent, const CDialogSubject& subject) {
        // The variant holds a CWaypoint**, so chosen has one level more: *chosen is the caller's
        // variable and **chosen the waypoint pointer stored in it.
        auto* const chosen = std::get_if<CWaypoint**>(&subject);
        // The mode follows the subject's type: 0 when one waypoint is wanted, 1 for a list of
        // names.
        CDialogSelectWaypoint dialog(ProjectLists().waypoints, chosen ? 0 : 1, parent);
        if (chosen) {
            const int result = ExportsResult(dialog.exec());
            // The caller's pointer changes only on acceptance, and a null destination is skipped.
            if (result == 1 && *chosen)
                **chosen = dialog.GetSelectedWaypoint();
            return result;
        }
        return RunNamePicker(dialog, subject);
    };
});

} // namespace
