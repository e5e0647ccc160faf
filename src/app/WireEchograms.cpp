// The three live echogram panes, the echogram display settings dialog, the echosounder display
// (Tools > Echosounder), the chart annotation settings, the sub-bottom values of a sounding and the
// echogram digitiser of a raw data file and the sounding echogram window.
#include <QPointer>

#include "app/Wiring.h"
#include "echogram/ui/DialogAnnotation.h"
#include "echogram/ui/DialogBottom.h"
#include "echogram/ui/DialogDigitizer.h"
#include "echogram/ui/DialogEchoSounder.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "echogram/ui/DialogProfile.h"
#include "echogram/ui/ViewEchogram.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The one echosounder display; forgotten by itself when its window goes.
QPointer<CDialogEchoSounder>& EchoSounderDisplay()
{
    static QPointer<CDialogEchoSounder> display;
    return display;
}

const CWiring wireEchograms(
    [](CSurveyApp& app, CProjectObjects&) {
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
        app.shellSlots.dialogs[QStringLiteral("CDialogAnnotation")] = [](QWidget* parent, const CDialogSubject&) {
            CSurveyApp* current = CSurveyApp::GetApp();
            CDialogAnnotation dialog(current ? current->config.get() : nullptr, parent);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogBottom")] = [](QWidget* parent, const CDialogSubject& subject) {
            const auto* record = std::get_if<CSoundingRecord*>(&subject);
            CDialogBottom dialog(record ? *record : nullptr, parent);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogDigitizer")] = [](QWidget* parent, const CDialogSubject& subject) {
            const auto* file = std::get_if<CRawDataFile*>(&subject);
            CDialogDigitizer dialog(file && *file ? (*file)->path : QString(), parent);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogProfile")] = [](QWidget* parent, const CDialogSubject& subject) {
            const auto* sounding = std::get_if<CSounding*>(&subject);
            CDialogProfile dialog(sounding ? *sounding : nullptr, parent);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        // The command opens the display when there is none and closes it when there is.
        app.shellSlots.commands[ID_ECHOSOUNDER] = [](QWidget* parent) {
            QPointer<CDialogEchoSounder>& display = EchoSounderDisplay();
            if (display) {
                display->close();
                return;
            }
            display = new CDialogEchoSounder(parent);
            display->show();
        };
    },
    [](CSurveyApp&, CProjectObjects&) {
        // The display goes with the window that owns it; one without an owner goes here.
        if (CDialogEchoSounder* display = EchoSounderDisplay(); display && !display->parent())
            delete display;
    });

} // namespace
