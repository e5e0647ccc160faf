// The three live echogram panes and the echogram display settings dialog.
#include "app/Wiring.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "echogram/ui/ViewEchogram.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const CWiring wireEchograms([](CSurveyApp& app, CProjectObjects&) {
    // Pane id -> channel: 162 high frequency, 161 low frequency, 163 sub-bottom.
    const std::pair<int, int> panes[] = {{162, 1}, {161, 2}, {163, 5}};
    for (const auto& [pane, channel] : panes) {
        const int c = channel;
        app.shellSlots.panes[pane] = [c](QWidget* parent) -> QWidget* { return new CViewEchogram(c, parent); };
    }
    app.shellSlots.dialogs[QStringLiteral("CDialogEchogramSettings")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogEchogramSettings dialog(parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
});

} // namespace
