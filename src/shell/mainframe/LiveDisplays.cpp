/*
 * Supplies the shell's slots with factories for the live panes and their settings dialogs, so a
 * pane or dialog is built only when its slot is called. The factories and the navigation pane's
 * callbacks keep a plain pointer to the application, which must outlive them.
 */
#include "shell/mainframe/LiveDisplays.h"

#include "acquisition/ui/ViewData.h"
#include "shell/dialogs/DialogActivityView.h"
#include "shell/dialogs/DialogDataView.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/PropertyGridProperty.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/ViewHelmsman.h"
#include "shell/mainframe/ViewLog.h"

namespace livedisplays {

CViewData* CreateNavigationDataPane(CSurveyApp& app, QWidget* parent)
{
    CViewDataSlots callbacks;
    CSurveyApp* a = &app;
    // Collected anew on each call, so a collection replaced or a recording started since the last
    // call is picked up.
    callbacks.context = [a]() {
        CViewDataContext ctx;
        ctx.config = a->config.get();
        ctx.cfg = a->cfg.get();
        ctx.mobiles = a->mobiles.get();
        ctx.options = a->options.get();
        ctx.files = a->rawDataFiles.get();
        // Without a main window activeFile keeps its default.
        if (CMainFrame* frame = a->GetMainFrame())
            ctx.activeFile = frame->GetActiveRawDataFile();
        return ctx;
    };
    // The name must match the key that Plug registers below.
    callbacks.optionsDialog = [a](QWidget* p) {
        return a->RunDialog(QStringLiteral("CDialogDataView"), p, QStringLiteral("Data View Options"));
    };
    callbacks.newGroup = [](const QString& name) -> QTreeWidgetItem* { return new CPropertyGridProperty(name); };
    callbacks.newValue = [](const QString& name, int fontSize) -> QTreeWidgetItem* {
        return new CPropertyGridProperty(name, QString(), fontSize);
    };
    return new CViewData(std::move(callbacks), parent);
}

void Plug(CSurveyApp& app)
{
    // Captured by value, because the lambdas stay in the slots after this call returns.
    CSurveyApp* a = &app;
    app.shellSlots.panes[156] = [a](QWidget* parent) -> QWidget* { return CreateNavigationDataPane(*a, parent); };
    app.shellSlots.panes[158] = [a](QWidget* parent) -> QWidget* { return new CViewLog(a, parent); };
    app.shellSlots.panes[159] = [a](QWidget* parent) -> QWidget* { return new CViewHelmsman(a, parent); };
    app.shellSlots.dialogs[QStringLiteral("CDialogDataView")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogDataView dialog(a, parent);
        // QDialog::Rejected is 0, so a cancelled or closed dialog gives 2, not 0.
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogActivityView")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogActivityView dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
}

} // namespace livedisplays
